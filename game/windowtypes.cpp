/*
 * Holds the table of window type names and class-id functions that the window manager is given,
 * and the loop that registers them. Each row pairs the name a window description uses with a
 * function that returns the class's id. RegisterWindowTypes calls that function only when it
 * registers the row, and passes the id to AddWindowType under the row's name. The table itself
 * builds nothing, so it can be a constant array that the caller hands to the manager at startup.
 */
#include "game/windowtypes.h"

#include "framework/adventure/map.h"
#include "framework/widgets/animatedbitmapwindow.h"
#include "framework/widgets/customtextedit.h"
#include "framework/screens/dialogwindow.h"
#include "framework/screens/gamewindow.h"
#include "framework/screens/particlewindow.h"
#include "framework/shell/storyboard.h"
#include "framework/widgets/qfbutton.h"
#include "framework/widgets/slider.h"
#include "framework/shell/mainmenu.h"
#include "framework/shell/selectplayer.h"
#include "framework/shell/splashscreen.h"
#include "framework/shell/textscroll.h"
#include "framework/shell/highscore.h"
#include "game/minigames/minigamealchemy.h"
#include "game/minigames/minigamebomb.h"
#include "game/minigames/minigamechest.h"
#include "game/minigames/minigamegears.h"
#include "game/minigames/minigamegridcircuit.h"
#include "game/minigames/minigamejadecoin.h"
#include "game/minigames/minigamejar.h"
#include "game/minigames/minigamejigsaw.h"
#include "game/minigames/minigamejournal.h"
#include "game/minigames/minigamemahjong.h"
#include "game/minigames/minigamemeditate.h"
#include "game/minigames/minigamepuzzleslide.h"
#include "game/minigames/minigamesafe.h"
#include "game/minigames/minigamespyglass.h"
#include "game/minigames/minigametangram.h"
#include "game/minigames/minigametutorial.h"
#include "game/play/ewgameplayhud.h"
#include "game/play/gameplay.h"

#include "nblib/window/windowmanager.h"

// There are 33 rows and every one is filled. They register in this order, so if a name appeared
// twice, the later row would win. A new class joins by adding one row here.
WindowTypeRow const g_windowTypes[] = {
    {"Button", &QFButton::ClassId},   // QFButton
    {"OptionsWindow", &Options::ClassId}, // Options
    {"SelectPlayerWindow", &TSelectPlayer::ClassId}, // TSelectPlayer
    {"SplashScreen", &SplashScreen::ClassId}, // SplashScreen
    {"GameWindow", &GameWindow::ClassId}, // GameWindow
    {"MainMenu", &TMainMenu::ClassId}, // TMainMenu
    {"TextEdit", &CustomTextEdit::ClassId}, // CustomTextEdit
    {"Storyboard", &Storyboard::ClassId}, // Storyboard
    {"DialogWindow", &DialogWindow::ClassId}, // DialogWindow
    {"Map", &Map::ClassId},           // Map
    {"Gameplay", &Gameplay::ClassId},  // Gameplay
    {"GameplayHud", &EWGameplayHud::ClassId}, // EWGameplayHud
    {"Slider", &Slider::ClassId},     // Slider
    {"AnimatedBitmap", &AnimatedBitmapWindow::ClassId}, // AnimatedBitmapWindow
    {"ParticleWindow", &ParticleSystemWindow::ClassId}, // ParticleSystemWindow
    {"TextScroll", &TextScroll::ClassId}, // TextScroll
    {"MinigameSafe", &MinigameSafe::ClassId}, // MinigameSafe
    {"MinigamePuzzleSlide", &MinigamePuzzleSlide::ClassId}, // MinigamePuzzleSlide
    {"MinigameJigsaw", &MinigameJigsaw::ClassId}, // MinigameJigsaw
    {"MinigameGears", &MinigameGears::ClassId}, // MinigameGears
    {"MinigameTangram", &MinigameTangram::ClassId}, // MinigameTangram
    {"MinigameJournal", &MinigameJournal::ClassId}, // MinigameJournal
    {"MinigameMeditate", &MinigameMeditate::ClassId}, // MinigameMeditate
    {"MinigameSpyglass", &MinigameSpyglass::ClassId}, // MinigameSpyglass
    {"MinigameGridCircuit", &MinigameGridCircuit::ClassId}, // MinigameGridCircuit
    {"MinigameAlchemy", &MinigameAlchemy::ClassId}, // MinigameAlchemy
    {"MinigameMahjong", &MinigameMahjong::ClassId}, // MinigameMahjong
    {"MinigameBomb", &MinigameBomb::ClassId}, // MinigameBomb
    {"MinigameJar", &MinigameJar::ClassId}, // MinigameJar
    {"MinigameTutorial", &MinigameTutorial::ClassId}, // MinigameTutorial
    {"MinigameJadeCoin", &MinigameJadeCoin::ClassId}, // MinigameJadeCoin
    {"MinigameChest", &MinigameChest::ClassId}, // MinigameChest
    {"HighscoreWindow", &Highscore::ClassId}, // Highscore
};

// The count comes from the array itself, so adding a row needs no other change. With 33 rows it is
// 33, which matches the figure the header states.
std::size_t const g_windowTypeCount = sizeof g_windowTypes / sizeof g_windowTypes[0];

// A null manager returns without registering anything. Rows and count are passed separately, so a
// caller may register part of the table or another table.
void RegisterWindowTypes(TWindowManager* manager, WindowTypeRow const* rows, std::size_t count)
{
    if (!manager)
        return;
    for (std::size_t i = 0; i < count; ++i)
        if (rows[i].classId)
            manager->AddWindowType(str(rows[i].typeName), rows[i].classId());
}
