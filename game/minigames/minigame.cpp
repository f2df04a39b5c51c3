/*
 * Minigame is the window base shared by the minigames. It reads its look and timing from its
 * style, fades in a scrim and window while the named buttons slide, runs an intro dialog, and lets
 * the player work while a skip bar fills. It then plays a finale and a completion dialog before
 * ending or fading out. m_state moves through entering, dialog, playing, finale, exiting and done.
 * Transform and dialog completions carry the flow from step to step through the static Callback
 * trampolines, with this as the context. PostChildrenInit must run before StartMinigame; a missing
 * required table sets m_broken, which stops drawing and animation.
 */
#include "game/minigames/minigame.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <memory>
#include <utility>

#include "framework/audio/audiomanager.h"
#include "framework/core/descriptionkeys.h"
#include "framework/core/logerror.h"
#include "framework/core/settings.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "framework/screens/screenutils.h"
#include "framework/widgets/cursoroverlay.h"
#include "framework/widgets/qfbutton.h"
#include "framework/widgets/textobject.h"
#include "game/minigames/minigametutorial.h"
#include "game/play/gameplayhintpenalty.h"
#include "game/playerdata.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/textsprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "nblib/window/windowstyle.h"

namespace {

// The source name given with every error this file logs.
char const* const kSourceFile = "minigame";
// The tutorial bit of the skip tutorial in the player's record.
unsigned int const kSkipTutorialBit = 7;

using TablePtr = std::unique_ptr<TLuaTable>;

unsigned int ReadUnsigned(TLuaTable const& table, char const* key)
{
    // A missing key reads as 0 before LuaBind::ToUnsigned converts it.
    return LuaBind::ToUnsigned(table.GetNumber(key, 0));
}

float ReadFloat(TLuaTable const& table, char const* key)
{
    return static_cast<float>(table.GetNumber(key, 0));
}

// Held at the top instead of wrapping.
unsigned int AddClamped(unsigned int a, unsigned int b) { return a > UINT_MAX - b ? UINT_MAX : a + b; }

// The texture of the image file; none for an empty name.
std::shared_ptr<TTexture> Texture(str const& name)
{
    // An empty name gives no texture instead of a lookup with an empty file name.
    return name.length() ? TTexture::Get(name, 0) : nullptr;
}

QFButton* FindButton(TWindow* root, char const* name)
{
    // Searches with depth -1 and returns null unless the window found is a QFButton. A misnamed or
    // mistyped child therefore leaves that button pointer null, and every use below checks for it.
    TWindow* found = root->GetChildWindow(str(name), -1);
    return found && found->IsKindOf(QFButton::ClassId()) ? static_cast<QFButton*>(found) : nullptr;
}

MinigameTutorial* FindTutorial(TWindow* root, char const* name)
{
    TWindow* found = root->GetChildWindow(str(name), -1);
    // Same rule as FindButton, for MinigameTutorial children.
    return found && found->IsKindOf(MinigameTutorial::ClassId()) ? static_cast<MinigameTutorial*>(found) : nullptr;
}

void SetGlobalNumber(TLuaParticleSystem& particles, char const* name, double value)
{
    // Does nothing while the particle system has no script, as when no particle script was given.
    if (TScript* script = particles.GetScript())
        script->SetGlobalNumber(str(name), value);
}

}  // namespace

// Members are built in declaration order, so each sprite must be declared before the transform
// bound to its spec. m_scrimTransform moves the scrim sprite's draw spec, m_windowTransform moves
// m_windowSpec and m_skipBarTransform moves m_skipBarSpec. Draw and DrawSkipBar read these specs,
// so animating a transform changes what is drawn.
Minigame::Minigame()
    : m_scrimSprite(TSprite::Create(0)),
      m_scrimTransform(m_scrimSprite->mDrawSpec),
      m_windowSprite(TSprite::Create(0)),
      m_windowTransform(m_windowSpec),
      m_dialogCompleteCallback{this, &Minigame::CallbackDialogComplete},
      m_skipBarTransform(m_skipBarSpec),
      m_frameLeft(TSprite::Create(0)),
      m_frameCenter(TSprite::Create(0)),
      m_frameRight(TSprite::Create(0)),
      m_fillLeft(TSprite::Create(0)),
      m_fillCenter(TSprite::Create(0)),
      m_fillRight(TSprite::Create(0))
{
}

Minigame::~Minigame()
{
    // Only the globals that still call this minigame: a newer one keeps its own.
    m_bindings.RemoveAll();
    // Zeroing the ids after release means SetPaused's sound lambda, which skips 0, never touches a
    // released sound.
    AudioManager::Release(m_music);
    AudioManager::Release(m_soundComplete);
    m_music = 0;
    m_soundComplete = 0;
}

// --- Set-up ---

void Minigame::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);

    // Each table is held by a unique_ptr and freed when set-up returns.
    TablePtr const modifiers(style.GetTable(str("modifiers")));
    TablePtr const windowSprite(style.GetTable(str("windowsprite")));
    TablePtr const finale(style.GetTable(str("finale")));
    TablePtr const hintPenalty(style.GetTable(str("hintpenalty")));
    TablePtr const completionBonus(style.GetTable(str("completionbonus")));
    // The modifiers, finale and hintpenalty tables are required. The first one missing is logged
    // and sets m_broken, after which Draw, PostDraw and OnTaskAnimate return at once and the rest
    // of set-up is skipped. The windowsprite and completionbonus tables are optional.
    char const* missing = !modifiers     ? "ERROR: No modifier table in Minigame!"
                          : !finale      ? "ERROR: No finale table in Minigame!"
                          : !hintPenalty ? "ERROR: No hintpenalty table in Minigame!"
                                         : nullptr;
    if (missing) {
        LogError(missing, str(kSourceFile), __LINE__, true);
        m_broken = true;
        return;
    }

    // Times are in ms and distances in pixels, per the description keys below; a missing key reads
    // as 0.
    m_scrimFadeTime = ReadUnsigned(*modifiers, "scrimfadetime");
    m_scrimFadeMax = ReadFloat(*modifiers, "scrimfademax");
    m_windowFadeTime = ReadUnsigned(*modifiers, "windowfadetime");
    m_buttonMoveDelay = ReadUnsigned(*modifiers, "buttonmovedelay");
    m_buttonMoveDistance = ReadUnsigned(*modifiers, "buttonmovedistance");
    m_buttonMoveTime = ReadUnsigned(*modifiers, "buttonmovetime");
    m_dialogSpec = TDrawSpec(TVec2(ReadFloat(*modifiers, "dialogxoffset"), ReadFloat(*modifiers, "dialogyoffset")));

    str const scrim = style.GetString(str("scrim"), str());
    if (scrim.length()) {
        m_scrimSprite->SetTexture(TTexture::Get(scrim, 0));
        // A center of (0, 0) puts the image's top-left corner at the draw position.
        m_scrimSprite->mDrawSpec.mCenter = TVec2(0, 0);
        m_scrimSprite->mDrawSpec.mFlags |= kDrawUseCenter;
    }
    if (windowSprite) {
        m_windowSprite->SetTexture(Texture(windowSprite->GetString("sprite", str())));
        // The image's (xcenter, ycenter) point is placed at (400, 300), the middle of the 800 x
        // 600 display that InitGameSettings sets.
        m_windowSprite->mDrawSpec.SetPosition(400.0f, 300.0f);
        m_windowSprite->mDrawSpec.mCenter = TVec2(ReadFloat(*windowSprite, "xcenter"), ReadFloat(*windowSprite, "ycenter"));
        m_windowSprite->mDrawSpec.mFlags |= kDrawUseCenter;
    }

    // The check above guarantees the table exists here.
    m_hintPenalty = std::make_shared<GameplayHintPenalty>(hintPenalty.get());

    m_helpButton = FindButton(this, "help");
    m_exitButton = FindButton(this, "exit");
    m_menuButton = FindButton(this, "menu");

    m_fadeOnComplete = style.GetBool(str("fadeoncomplete"), false);
    m_cursorDefault = style.GetString(str("cursordefault"), str());
    m_cursorPickup = style.GetString(str("cursorpickup"), str());
    m_cursorRollover = style.GetString(str("cursorrollover"), str());

    m_tutorial = FindTutorial(this, "tutorial");
    m_tutorialSkip = FindTutorial(this, "tutorialskip");

    str const name = style.GetString(str("name"), str());
    // A dialog name is the style's "name" followed by each suffix: name "forge" with dialogintro
    // "_intro" gives "forge_intro".
    m_dialogIntro = name + style.GetString(str("dialogintro"), str());
    m_dialogComplete = name + style.GetString(str("dialogcomplete"), str());

    // Each button found gets a transform over its position spec; MoveButtons and SetPaused skip
    // buttons that were not found.
    if (m_helpButton)
        m_helpButtonTransform = std::make_shared<TM_Transform2D>(m_helpButton->m_positionSpec);
    if (m_exitButton)
        m_exitButtonTransform = std::make_shared<TM_Transform2D>(m_exitButton->m_positionSpec);
    if (m_menuButton)
        m_menuButtonTransform = std::make_shared<TM_Transform2D>(m_menuButton->m_positionSpec);

    // Sounds are added only when an audio manager exists. Otherwise their ids stay 0, and
    // StartFinale and SetPaused skip them.
    if (AudioManager* audio = AudioManager::m_instance) {
        str const music = style.GetString(str("music"), str());
        if (music.length())
            m_music = audio->Add(music, false);
        str const sound = style.GetString(str("soundcomplete"), str());
        if (sound.length())
            m_soundComplete = audio->Add(sound, false);
    }

    // The finale.
    str const particleScript = finale->GetString("particlescript", str());
    if (particleScript.length())
        m_finaleParticles.Init(particleScript);
    // particlelength is how long the finale state lasts, counted by OnTaskAnimate.
    m_particleLength = ReadUnsigned(*finale, "particlelength");
    m_finaleTextTime = ReadUnsigned(*finale, "timefinaletext");
    if (completionBonus) {
        // The text starts fully transparent and fades in only after a solve, not after a skip. A
        // text object without a text sprite is dropped.
        std::shared_ptr<TextObject> text = TextObject::Create(completionBonus.get());
        if (text && text->m_textSprite) {
            m_finaleText = std::move(text);
            m_finaleTextTransform = std::make_shared<TM_Transform2D>(m_finaleText->m_textSprite->mDrawSpec);
            m_finaleTextTransform->SetAlpha(0.0f);
        }
    }

    TablePtr const skipBar(style.GetTable(str("skipbar")));
    if (!skipBar) {
        // Everything else stands; the window stays as it is.
        LogError("Cannot find skipbar table in Minigame!", str(kSourceFile), __LINE__, true);
        return;
    }
    // For a fresh minigame with a nonzero fill time, UpdateSkipBar puts the fill at 0 and returns
    // false.
    SetUpSkipBar(*skipBar);
    UpdateSkipBar();
    // The window stays hidden until StartMinigame sets kVisible.
    SetFlags(GetFlags() & ~kVisible);
}

void Minigame::SetUpSkipBar(TLuaTable const& table)
{
    float const barX = ReadFloat(table, "barx");
    float const barY = ReadFloat(table, "bary");
    m_barWidth = ReadFloat(table, "barwidth");
    // DrawSkipBar draws one column per pixel, so the width is capped at kMaxBarWidth.
    if (m_barWidth > kMaxBarWidth) {
        LogError("skipbar: barwidth above 800, held at 800", str(kSourceFile), __LINE__, false);
        m_barWidth = kMaxBarWidth;
    }
    double const fillMin = table.GetNumber("timetofillmin", 0);
    // The fill time grows with the player's progress. With timetofillmin 30000 and timetofillinc
    // 5000, location 4 gives 50000 ms; without player data the location is 0.
    double const location = PlayerData::m_instance ? PlayerData::m_instance->GetCurrentLocation(true) : 0;
    double const fillInc = table.GetNumber("timetofillinc", 0);
    m_skipFillTime = LuaBind::ToUnsigned(fillMin + fillInc * location);
    m_skipBarFadeTime = ReadUnsigned(table, "timebarfade");

    float const fillY = barY + ReadFloat(table, "barfilly");
    float const half = m_barWidth / 2;
    // One table of the six sprites, so the frame and the fill share a single placement rule.
    struct Part {
        std::shared_ptr<TSprite>& sprite;
        char const* key;
        int side;  // -1 left cap, 0 middle, 1 right cap
        float y;
    };
    Part const parts[] = {
        {m_frameLeft, "frameleft", -1, barY}, {m_frameCenter, "framecenter", 0, barY},
        {m_frameRight, "frameright", 1, barY}, {m_fillLeft, "fillleft", -1, fillY},
        {m_fillCenter, "fillcenter", 0, fillY}, {m_fillRight, "fillright", 1, fillY},
    };
    for (Part const& part : parts) {
        part.sprite->SetTexture(Texture(table.GetString(part.key, str())));
        TDrawSpec& spec = part.sprite->mDrawSpec;
        spec.mCenter = TVec2(0, 0);
        spec.mFlags |= kDrawUseCenter;
        // A sprite with no texture counts as 0 wide.
        float const width = part.sprite->mTexture ? static_cast<float>(part.sprite->mTexture->GetWidth()) : 0.0f;
        // Left caps end at the bar's left edge, the middle starts there, and right caps start at
        // its right edge. With barx 100, barwidth 60 and a 10-pixel cap, the left cap goes at 60,
        // the middle at 70 and the right cap at 130.
        float const x = part.side < 0 ? barX - half - width : part.side == 0 ? barX - half : barX + half;
        spec.SetPosition(x, part.y);
    }
}

// --- Drawing ---

void Minigame::Draw()
{
    if (m_broken)
        return;
    // MinigamePass2d opens a 2D pass only if none is open, and closes only the pass it opened.
    MinigamePass2d pass;
    // The scrim is drawn first and the window over it; the window uses m_windowSpec, which
    // m_windowTransform fades.
    m_scrimSprite->Draw(TDrawSpec(), -1);
    m_windowSprite->Draw(m_windowSpec, -1);
}

void Minigame::PostDraw()
{
    if (m_broken)
        return;
    MinigamePass2d pass;
    // The bar sits at the exit button, so it is drawn only while that button is visible.
    if (m_exitButton && m_exitButton->IsVisible())
        DrawSkipBar();
    if (m_hintPenalty)
        m_hintPenalty->Draw(m_windowSpec);
    // The hint penalty, finale particles and bonus text are drawn after the skip bar, in that
    // order.
    m_finaleParticles.Draw(TVec3(0, 0, 0));
    if (m_finaleText)
        m_finaleText->Draw(m_windowSpec);
}

void Minigame::DrawSkipBar()
{
    TRect const& rect = m_exitButton->GetRect();
    // The bar is placed from the exit button's top-left corner and takes the alpha that
    // UpdateSkipBar fades out.
    TDrawSpec bar(TVec2(static_cast<float>(rect.left), static_cast<float>(rect.top)), m_skipBarSpec.mAlpha);
    // The fill length in pixels is stored as the x of m_skipBarSpec, which UpdateSkipBar sets.
    float const fill = m_skipBarSpec.Position().x;
    float const width = std::min(m_barWidth, kMaxBarWidth);

    m_frameLeft->Draw(bar, -1);
    // The fill's left cap shows as soon as there is any fill.
    if (fill > 0)
        m_fillLeft->Draw(bar, -1);
    // One column per pixel; an integer counter always reaches the end.
    for (unsigned int i = 0; static_cast<float>(i) < width; ++i) {
        TDrawSpec column = bar;
        column.SetPosition(bar.Position().x + static_cast<float>(i), bar.Position().y);
        m_frameCenter->Draw(column, -1);
        // Column i is filled when the fill passes it: a fill of 12.5 fills columns 0 to 12.
        if (fill > static_cast<float>(i))
            m_fillCenter->Draw(column, -1);
    }
    m_frameRight->Draw(bar, -1);
    if (fill == m_barWidth)
        m_fillRight->Draw(bar, -1);
}

bool Minigame::DrawTextures() { return true; }

// --- Per tick ---

bool Minigame::OnTaskAnimate()
{
    if (m_broken)
        return true;
    // Time elapsed this tick; without a DeltaTime instance it is 0 and nothing advances.
    unsigned int const t = DeltaTime::m_instance ? DeltaTime::m_instance->m_delta : 0;
    float const alpha = m_windowSpec.mAlpha;
    // Every button child takes the window's fade alpha each tick, so the buttons fade with the
    // window.
    ForEachButtonChild([alpha](QFButton* button) { button->SetAlpha(alpha); });

    // A solve reported outside play (see SolvedWhenPlaying) starts its finale on the first tick
    // that is both unpaused and playing.
    if (m_finalePending && !m_paused && m_state == kMinigamePlaying) {
        m_finalePending = false;
        StartFinale(false);
    }
    if (m_state == kMinigameFinale) {
        // Clamped sums keep a long run from wrapping around to small values.
        m_finaleTime = AddClamped(m_finaleTime, t);
        // Once the finale has run for particlelength, FinaleComplete moves on to the completion
        // dialog.
        if (m_finaleTime >= m_particleLength)
            FinaleComplete();
    } else if (m_state == kMinigamePlaying && m_skipElapsed < m_skipFillTime) {
        m_skipElapsed = AddClamped(m_skipElapsed, t);
        // A true result means the bar has just become full, which enables the exit (skip) button.
        // After a dialog, DialogComplete enables it again if the bar is already full.
        if (UpdateSkipBar() && m_exitButton)
            m_exitButton->Enable(true, true);
    }
    // The particle update takes an int, so the tick is held at INT_MAX.
    m_finaleParticles.Update(static_cast<int>(std::min<unsigned int>(t, INT_MAX)));
    return true;
}

bool Minigame::UpdateSkipBar()
{
    // The fill is elapsed time over fill time, times the width: 15000 of 60000 ms on a 200-pixel
    // bar gives 50.
    m_skipBarTransform.SetX(static_cast<float>(m_skipElapsed) / static_cast<float>(m_skipFillTime) * m_barWidth);
    if (m_skipElapsed < m_skipFillTime)
        return false;
    // A full bar fades to alpha 0 over timebarfade from its current alpha. OnTaskAnimate stops
    // calling this once the bar is full, so the fade starts once.
    nbRunSet(m_skipBarTransform, {new TM_Alpha(m_skipBarFadeTime, 0.0f, TM_Instruction::ms_useCurrent, 0,
                                               TM_Instruction::ms_introOutro, true)});
    return true;
}

// --- The flow ---

void Minigame::StartMinigame()
{
    // Drops this minigame's earlier registrations, then registers SkipMinigame and ShowHelp as
    // globals in the window script's Lua state. Without a window script nothing is registered.
    m_bindings.RemoveAll();
    if (TScript* gui = nbWindowScript()) {
        lua_State* L = gui->GetState();
        m_bindings.Register(L, "SkipMinigame", this, &Minigame::SkipMinigame);
        m_bindings.Register(L, "ShowHelp", this, &Minigame::ShowHelp);
    }

    float const smooth = TM_Instruction::ms_introOutro;
    // Both alphas restart at 0, so each start fades in from transparent.
    m_scrimTransform.SetAlpha(0.0f);
    nbRunSet(m_scrimTransform, {new TM_Alpha(m_scrimFadeTime, m_scrimFadeMax, TM_Instruction::ms_useCurrent, 0, smooth, true)});
    m_windowTransform.SetAlpha(0.0f);
    // When the window's fade ends, CallbackWindowEnterComplete goes on to the intro dialog.
    nbRunSet(m_windowTransform, {new TM_Alpha(m_windowFadeTime, 1.0f, 0.0f, 0, smooth, true)},
             &Minigame::CallbackWindowEnterComplete, this);
    // The buttons rise by buttonmovedistance (negative y is up) while the window fades in.
    MoveButtons(-static_cast<float>(m_buttonMoveDistance));

    SetFlags(GetFlags() | kVisible);
    m_state = kMinigameEntering;
    // The buttons stay disabled until DialogComplete enters play.
    DisableButtons();
}

void Minigame::MoveButtons(float dy)
{
    std::pair<QFButton*, TM_Transform2D*> const buttons[] = {{m_helpButton, m_helpButtonTransform.get()},
                                                             {m_exitButton, m_exitButtonTransform.get()},
                                                             {m_menuButton, m_menuButtonTransform.get()}};
    // Each slide starts buttonmovedelay after the one before, counted over all three slots even
    // when a button is missing. A 100 ms delay starts help at 0, exit at 100 and menu at 200.
    unsigned int delay = 0;
    for (auto const& [button, transform] : buttons) {
        if (button && transform) {
            // Targets are relative to the current position, so the exit slide by +distance undoes
            // the entry slide by -distance.
            TVec2 const target(transform->GetX(), transform->GetY() + dy);
            nbRunSet(*transform, {new TM_Move(m_buttonMoveTime, target, TM_Instruction::ms_useCurrentTVec2, false,
                                              delay, TM_Instruction::ms_introOutro, true)});
        }
        delay = AddClamped(delay, m_buttonMoveDelay);
    }
}

void Minigame::WindowEnterComplete(TM_Transform*)
{
    // Buttons go to full alpha once the window is in, then the intro dialog starts.
    ForEachButtonChild([](QFButton* button) { button->SetAlpha(1.0f); });
    ShowDialog(m_dialogIntro);
}

void Minigame::ShowDialog(str const& name)
{
    // With a dialog hook the dialog is shown and DialogComplete runs later through
    // m_dialogCompleteCallback; without one the flow goes straight on.
    if (m_dialogHook && m_dialogHook->function) {
        m_dialogHook->function(m_dialogHook->context, name, &m_dialogCompleteCallback);
        m_state = kMinigameDialog;
        return;
    }
    DialogComplete(nullptr);
}

// The one continuation after every dialog and tutorial; its checks run in priority order.
void Minigame::DialogComplete(TM_Transform*)
{
    PlayerData* player = PlayerData::m_instance;
    // The skip tutorial comes before play or the end of the minigame, for a player whose record
    // lacks that tutorial bit.
    if (player && !(player->m_tutorialsShown & (1u << kSkipTutorialBit))) {
        ShowSkipTutorial();
        return;
    }
    // Reached after the completion dialog, since StartFinale sets m_completed.
    if (m_completed) {
        FinishMinigame();
        return;
    }
    // A skip tutorial closed with its "skip" choice skips the minigame.
    if (m_tutorialSkip && m_tutorialSkip->m_closedBy == str("skip")) {
        SkipMinigame();
        return;
    }
    // Otherwise play starts or resumes; the exit button waits for a full skip bar.
    m_state = kMinigamePlaying;
    if (m_helpButton)
        m_helpButton->Enable(true, true);
    if (m_exitButton && IsSkipBarFull())
        m_exitButton->Enable(true, true);
    if (m_menuButton)
        m_menuButton->Enable(true, true);
}

void Minigame::ShowSkipTutorial()
{
    // The bit is set before the tutorial is shown, so returning to DialogComplete does not show it
    // again.
    if (PlayerData* player = PlayerData::m_instance)
        player->AddTutorialShown(kSkipTutorialBit);
    if (!m_tutorialSkip) {
        // Nothing to show: the bit stays set and play goes on.
        DialogComplete(nullptr);
        return;
    }
    m_tutorialSkip->Show(&m_dialogCompleteCallback);
    m_state = kMinigameDialog;
}

void Minigame::ShowHelp()
{
    if (!m_tutorial)
        return;
    m_tutorial->Show(&m_dialogCompleteCallback);
    m_state = kMinigameDialog;
    // Buttons stay disabled while help is up; DialogComplete enables them again when it closes.
    DisableButtons();
}

void Minigame::SkipMinigame()
{
    // A finished minigame is not charged again.
    if (m_completed)
        return;
    // The penalty is shown at the current mouse position, or at a default TPoint without Settings.
    if (m_hintPenalty)
        m_hintPenalty->Show(Settings::m_instance ? Settings::m_instance->m_mousePosition : TPoint());
    DisableButtons();
    // Passing true marks the finale as skipped, so the bonus text does not fade in.
    StartFinale(true);
}

void Minigame::StartFinale(bool skipped)
{
    // One finale: a second would clear the skip and earn the bonus.
    if (m_completed)
        return;
    m_completed = true;
    m_state = kMinigameFinale;
    // gActive 1 tells the particle script that the finale runs; FinaleComplete sets it back to 0.
    SetGlobalNumber(m_finaleParticles, "gActive", 1);
    m_skipped = skipped;
    DisableButtons();
    SetDefaultCursor();
    if (m_soundComplete && AudioManager::m_instance)
        AudioManager::m_instance->Play(m_soundComplete);
    // A skipped finale leaves the bonus text transparent.
    if (m_finaleTextTransform && !skipped)
        nbRunSet(*m_finaleTextTransform, {new TM_Alpha(m_finaleTextTime, 1.0f, 0.0f, 0, TM_Instruction::ms_introOutro, true)});
}

void Minigame::SolvedWhenPlaying()
{
    if (m_completed)
        return;
    // A solve while entering or in a dialog is held in m_finalePending, which OnTaskAnimate acts
    // on once playing and unpaused.
    if (m_state == kMinigamePlaying)
        StartFinale(false);
    else
        m_finalePending = true;
}

void Minigame::FinaleComplete()
{
    SetGlobalNumber(m_finaleParticles, "gActive", 0);
    ShowDialog(m_dialogComplete);
}

void Minigame::FinishMinigame()
{
    // Without fadeoncomplete the minigame is done at once. With it, the scrim and window fade to
    // 0, the buttons sink back, and WindowExitComplete hides the window.
    if (!m_fadeOnComplete) {
        m_state = kMinigameDone;
    } else {
        float const smooth = TM_Instruction::ms_introOutro;
        nbRunSet(m_scrimTransform, {new TM_Alpha(m_scrimFadeTime, 0.0f, TM_Instruction::ms_useCurrent, 0, smooth, true)});
        nbRunSet(m_windowTransform, {new TM_Alpha(m_windowFadeTime, 0.0f, TM_Instruction::ms_useCurrent, 0, smooth, true)},
                 &Minigame::CallbackWindowExitComplete, this);
        MoveButtons(static_cast<float>(m_buttonMoveDistance));
        m_state = kMinigameExiting;
    }
    DisableButtons();
}

void Minigame::WindowExitComplete(TM_Transform*)
{
    // The buttons are made transparent before the window is hidden.
    ForEachButtonChild([](QFButton* button) { button->SetAlpha(0.0f); });
    m_state = kMinigameDone;
    SetFlags(GetFlags() & ~kVisible);
}

// --- Pause ---

void Minigame::Pause() { SetPaused(true); }

void Minigame::Resume() { SetPaused(false); }

void Minigame::SetPaused(bool paused)
{
    // m_paused also holds back a pending finale in OnTaskAnimate.
    m_paused = paused;
    AudioManager* audio = AudioManager::m_instance;
    // Skips an id of 0 (no sound added) and a missing audio manager.
    auto sound = [audio, paused](unsigned int id) {
        if (id && audio)
            paused ? audio->Pause(id) : audio->Resume(id);
    };
    nbPauseTransforms(paused, {&m_scrimTransform, &m_windowTransform});
    sound(m_music);
    // Transforms of buttons that were not found are passed as null.
    nbPauseTransforms(paused, {m_helpButton ? m_helpButtonTransform.get() : nullptr,
                               m_exitButton ? m_exitButtonTransform.get() : nullptr,
                               m_menuButton ? m_menuButtonTransform.get() : nullptr});
    sound(m_soundComplete);
    nbPauseTransforms(paused, {m_finaleTextTransform.get()});
    if (m_hintPenalty)
        paused ? m_hintPenalty->Pause() : m_hintPenalty->Resume();
    // Pausing returns the overlay cursor to the default.
    if (paused)
        SetDefaultCursor();
}

// --- Buttons and cursors ---

void Minigame::DisableButtons()
{
    for (QFButton* button : {m_helpButton, m_exitButton, m_menuButton})
        if (button)
            button->Enable(false, true);
}

template <class F>
void Minigame::ForEachButtonChild(F const& f)
{
    // Visits each child that is a QFButton, not only help, exit and menu, and skips null children.
    for (TWindow* child : GetChildren())
        if (child && child->IsKindOf(QFButton::ClassId()))
            f(static_cast<QFButton*>(child));
}

void Minigame::ShowCursor(str const& name)
{
    // No name: the cursor stays as it is.
    if (name.length() == 0)
        return;
    Settings* settings = Settings::m_instance;
    if (!settings)
        return;
    // The cursor overlay is found by the name "cursoroverlay" in Settings' window map; nothing
    // happens if it is absent, null or not a CursorOverlayController.
    auto const found = settings->m_windowMap.find(str("cursoroverlay"));
    if (found == settings->m_windowMap.end() || !found->second ||
        !found->second->IsKindOf(CursorOverlayController::ClassId()))
        return;
    auto* controller = static_cast<CursorOverlayController*>(found->second);
    // A name is set only if one of the controller's cursors has it.
    bool const known = std::any_of(controller->m_cursors.begin(), controller->m_cursors.end(),
                                   [&name](auto const& cursor) { return cursor && cursor->m_name == name; });
    if (known) {
        controller->SetCurrentCursor(name);
        return;
    }
    // Asked for every tick: each missing name is reported once.
    if (std::find(m_missingCursors.begin(), m_missingCursors.end(), name) != m_missingCursors.end())
        return;
    // m_missingCursors keeps every name already reported, so each missing name is logged once for
    // this minigame.
    m_missingCursors.push_back(name);
    LogError(str::getFormatted("Cannot find cursor '%s'", name.c_str()).c_str(), str(kSourceFile), __LINE__, false);
}

void Minigame::SetDefaultCursor() { ShowCursor(m_cursorDefault); }

void Minigame::SetPickupCursor() { ShowCursor(m_cursorPickup); }

void Minigame::SetRolloverCursor() { ShowCursor(m_cursorRollover); }

// Static trampolines for the transform and dialog callbacks; the context must be the live Minigame
// that registered them.
void Minigame::CallbackWindowEnterComplete(void* context, TM_Transform* t)
{
    static_cast<Minigame*>(context)->WindowEnterComplete(t);
}

void Minigame::CallbackWindowExitComplete(void* context, TM_Transform* t)
{
    static_cast<Minigame*>(context)->WindowExitComplete(t);
}

void Minigame::CallbackDialogComplete(void* context, TM_Transform* t)
{
    static_cast<Minigame*>(context)->DialogComplete(t);
}

MinigamePass2d::MinigamePass2d() : m_renderer(TRenderer::PeekInstance())
{
    // Opens a 2D pass only when a renderer exists and none is open. A pass opened by a caller is
    // left for that caller to close, and m_opened tells the destructor whether to close one.
    m_opened = m_renderer && !m_renderer->In2d() && m_renderer->Begin2d();
}

MinigamePass2d::~MinigamePass2d()
{
    if (m_opened)
        m_renderer->End2d();
}

// --- Description keys ---

namespace {

using K = TKeyKind;

// Registers the style keys that PostChildrenInit reads. The required flags match the tables whose
// absence it logs, and a fifth field names the schema registered below for that nested table.
nbDescriptionSchemaRegistrar const s_keys({
    "Minigame", "Window", "The base of every minigame: fades, buttons, dialogs, help, skip bar and finale.",
    {{"modifiers", K::Table, true, "the timing of fades and button slides", "Minigame.modifiers"},
     {"scrim", K::String, false, "image file of the scrim behind the minigame"},
     {"windowsprite", K::Table, false, "the minigame's window image", "Minigame.windowsprite"},
     {"hintpenalty", K::Table, true, "the skip's time penalty and its floating text (as the play screen's)"},
     {"fadeoncomplete", K::Boolean, false, "fade out at the end instead of ending at once"},
     {"cursordefault", K::String, false, "overlay-cursor name while nothing is held"},
     {"cursorpickup", K::String, false, "overlay-cursor name while a piece is held"},
     {"cursorrollover", K::String, false, "overlay-cursor name over something that can be picked up"},
     {"dialogintro", K::String, false, "second half of the intro dialog's name (the first is \"name\")"},
     {"dialogcomplete", K::String, false, "second half of the completion dialog's name"},
     {"music", K::String, false, "sound name the minigame pauses, resumes and releases"},
     {"soundcomplete", K::String, false, "sound name played when the finale starts"},
     {"finale", K::Table, true, "the finale's particles and times", "Minigame.finale"},
     {"completionbonus", K::Table, false, "the completion-bonus text (a text object's keys)"},
     {"skipbar", K::Table, true, "the skip bar at the \"exit\" button", "Minigame.skipbar"}}});

// Keys of the modifiers table, read in PostChildrenInit.
nbDescriptionSchemaRegistrar const s_modifierKeys({
    "Minigame.modifiers", nullptr, "Timing of a minigame's entry and exit.",
    {{"scrimfadetime", K::Number, false, "scrim fade in and out, ms"},
     {"scrimfademax", K::Number, false, "scrim alpha while the minigame is up, 0 to 1"},
     {"windowfadetime", K::Number, false, "window fade in and out, ms"},
     {"buttonmovedelay", K::Number, false, "stagger between the three button slides, ms"},
     {"buttonmovedistance", K::Number, false, "how far the buttons rise on entry and sink on exit, pixels"},
     {"buttonmovetime", K::Number, false, "duration of one button slide, ms"},
     {"dialogxoffset", K::Number, false, "moves the minigame's character dialogs right, pixels"},
     {"dialogyoffset", K::Number, false, "moves the minigame's character dialogs down, pixels"}}});

nbDescriptionSchemaRegistrar const s_windowSpriteKeys({
    "Minigame.windowsprite", nullptr, "The minigame's window image.",
    {{"sprite", K::String, false, "image file"},
     {"xcenter", K::Number, false, "x of the image point placed at (400, 300), pixels"},
     {"ycenter", K::Number, false, "y of the image point placed at (400, 300), pixels"}}});

// Keys of the finale table; particlelength and timefinaletext are counted by OnTaskAnimate and
// StartFinale.
nbDescriptionSchemaRegistrar const s_finaleKeys({
    "Minigame.finale", nullptr, "The finale after a solve or a skip.",
    {{"particlescript", K::String, false, "particle description (Lua text or file); \"gActive\" is 1 while it runs"},
     {"particlelength", K::Number, false, "how long the finale lasts, ms"},
     {"timefinaletext", K::Number, false, "fade-in of the completion-bonus text, ms"}}});

// SetUpSkipBar combines timetofillmin and timetofillinc as min plus inc times the player's current
// location.
nbDescriptionSchemaRegistrar const s_skipBarKeys({
    "Minigame.skipbar", nullptr, "The skip bar that fills while the player works.",
    {{"barx", K::Number, false, "x of the bar's middle from the skip button's left edge, pixels"},
     {"bary", K::Number, false, "y of the frame images from the skip button's top edge, pixels"},
     {"barwidth", K::Number, false, "length of the bar between its caps, pixels (at most 800)"},
     {"barfilly", K::Number, false, "how far below \"bary\" the fill images sit, pixels"},
     {"timetofillmin", K::Number, false, "fill time at the first location, ms"},
     {"timetofillinc", K::Number, false, "fill time added per location, ms"},
     {"timebarfade", K::Number, false, "fade-out of the full bar, ms"},
     {"frameleft", K::String, false, "image file of the frame's left cap"},
     {"framecenter", K::String, false, "image file of one column of the frame's middle"},
     {"frameright", K::String, false, "image file of the frame's right cap"},
     {"fillleft", K::String, false, "image file of the fill's left cap"},
     {"fillcenter", K::String, false, "image file of one column of the fill"},
     {"fillright", K::String, false, "image file of the fill's right cap, shown when full"}}});

}  // namespace
