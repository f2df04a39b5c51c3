// One frame of a 40-piece jigsaw (the workshop's art, its pieces strewn
// over the whole window, eight by five slots) with its skip bar half full:
// the minigame drawn through its window (scrim, tray, slots, pieces, the
// three buttons, the bar drawn one column per pixel), against the same
// frame with the skip button hidden (no bar) and the slots and pieces drawn
// alone. Every frame ends with the swap and glFinish, so the software
// rasteriser's work (on threads of its own) is inside the time: the times
// are wall-clock. The game runs in the harness over
// a folder of its own holding the staged art the jigsaw names.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/widgets/qfbutton.h"
#include "game/minigames/minigamejigsaw.h"
#include "game/playerdata.h"
#include "nblib/platform/platform.h"
#include "nblib/render/renderer.h"
#include "nblib/script/script.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscriptlink.h"
#include "tests/support/gameharness.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPieces = 40;
constexpr int kBarWidth = 160;

MinigameJigsaw* gJigsaw = nullptr;

std::string Description()
{
    std::string pieces, slots;
    for (int i = 0; i < kPieces; ++i) {
        int const frame = i % 9;
        int const column = i % 8, row = i / 8;
        // Nine painted pieces, each shown several times.
        pieces += "{ index = " + std::to_string(frame) + ", x = " + std::to_string(60 + (i * 97) % 680) +
                  ", y = " + std::to_string(60 + (i * 53) % 420) + " },\n";
        slots += "slot" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " = { x = " +
                 std::to_string(70 + column * 95) + ", y = " + std::to_string(60 + row * 95) + ", index = { " +
                 std::to_string(frame) + " }, sprite = { image = 'minigames/jigsaw/slot' } },\n";
    }
    std::string const art = "minigames/jigsaw/";
    auto button = [&](char const* name, int x) {
        return std::string("Button{ name = '") + name + "', x = " + std::to_string(x) + ", y = 540, "
               "buttongraphics = { '" + art + name + ".png', '" + art + name + "_down.png', '" + art + name +
               "_over.png' } },\n";
    };
    return "MakeDialog{ MinigameJigsaw{ name = 'jigsaw', x = 0, y = 0, w = 800, h = 600,\n"
           "modifiers = { scrimfademax = 0.85 }, scrim = '" + art + "scrim.png',\n"
           "windowsprite = { sprite = '" + art + "board.png', xcenter = 198, ycenter = 238 },\n"
           "hintpenalty = { timepenalty = 1000, font = { 'fonts/sans.mvec', 16, { 1, 1, 1, 1 } }, w = 100, h = 20 },\n"
           "finale = { particlelength = 100 },\n"
           "skipbar = { barx = 31, bary = -16, barwidth = " + std::to_string(kBarWidth) + ", barfilly = 3, "
           "timetofillmin = 1000000, frameleft = '" + art + "bar_frameleft.png', framecenter = '" + art +
           "bar_framecenter.png', frameright = '" + art + "bar_frameright.png', fillleft = '" + art +
           "bar_fillleft.png', fillcenter = '" + art + "bar_fillcenter.png', fillright = '" + art +
           "bar_fillright.png' },\n"
           "pieceinfo = { image = '" + art + "pieces', indexpreoffset = 9 },\n"
           "slotinfo = { validdistance = 45 },\n"
           "playfield = { { x = 0, y = 0, w = 800, h = 530 } },\n"
           "pieces = {\n" + pieces + "},\nslots = {\n" + slots + "},\n" +
           button("help", 586) + button("exit", 660) + button("menu", 734) + "} }\n";
}

// Draws one frame as the window stack would and waits for it: windows
// open their own 2D state (buttons always do), a bare sprite draw needs it
// opened for it.
template <class F>
void Frame(F const& draw, bool open2d)
{
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer->BeginDraw(false))
        return;
    if (renderer->Begin2d()) {
        renderer->FillRect(TURect{0, 0, 800, 600}, TColor{0, 0, 0, 1});
        renderer->End2d();
    }
    if (!open2d || renderer->Begin2d()) {
        draw();
        if (open2d)
            renderer->End2d();
    }
    renderer->EndDraw(true);
    glFinish();
}

void BM_JigsawFrameWithSkipBar(benchmark::State& state)
{
    if (!gJigsaw)
        return state.SkipWithError("no jigsaw");
    gJigsaw->m_exitButton->SetFlags(gJigsaw->m_exitButton->GetFlags() | TWindow::kVisible);
    for (auto _ : state)
        Frame([] { gJigsaw->DoDraw(TWindow::kDrawNormal); }, false);
    state.counters["bar_columns"] = kBarWidth;
}
BENCHMARK(BM_JigsawFrameWithSkipBar)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_JigsawFrameWithoutSkipBar(benchmark::State& state)
{
    if (!gJigsaw)
        return state.SkipWithError("no jigsaw");
    gJigsaw->m_exitButton->SetFlags(gJigsaw->m_exitButton->GetFlags() & ~TWindow::kVisible);
    for (auto _ : state)
        Frame([] { gJigsaw->DoDraw(TWindow::kDrawNormal); }, false);
    gJigsaw->m_exitButton->SetFlags(gJigsaw->m_exitButton->GetFlags() | TWindow::kVisible);
}
BENCHMARK(BM_JigsawFrameWithoutSkipBar)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_JigsawPiecesAlone(benchmark::State& state)
{
    if (!gJigsaw)
        return state.SkipWithError("no jigsaw");
    for (auto _ : state)
        Frame([] { gJigsaw->DrawPieces(TDrawSpec()); }, true);
    state.counters["pieces"] = static_cast<double>(gJigsaw->m_pieces.size());
}
BENCHMARK(BM_JigsawPiecesAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The staged files the jigsaw names, in an assets folder of the bench's own
// with a main script that only waits.
fs::path MakeAssets()
{
    char pattern[] = "/tmp/nbminigamebenchXXXXXX";
    fs::path const root = mkdtemp(pattern);
    fs::path const staged = fs::path(NB_BIN_DIR) / "assets";
    fs::create_directories(root / "assets" / "scripts");
    for (char const* folder : {"minigames", "fonts"})
        fs::copy(staged / folder, root / "assets" / folder, fs::copy_options::recursive);
    fs::copy_file(staged / "strings.xml", root / "assets" / "strings.xml");
    // The sound list alone: the game reads it at start-up; nothing here plays.
    fs::create_directories(root / "assets" / "audio");
    fs::copy_file(staged / "audio" / "snd.txt", root / "assets" / "audio" / "snd.txt");
    std::ofstream(root / "assets" / "scripts" / "mainloop.lua")
        << "return function() while true do WaitForMessage() end end\n";
    return root;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    fs::path const root = MakeAssets();
    int status = 0;
    {
        GameHarness harness(root);
        harness.Run([&](GameHarness& game) {
            game.Step(2);
            TWindowManager* manager = TWindowManager::GetInstance();
            auto* modal = new TModalWindow();
            modal->SetName(str("bench"));
            modal->SetWindowSize(800, 600);
            manager->PushModal(modal);
            if (PlayerData::m_instance)
                PlayerData::m_instance->m_tutorialsShown = 0x80;
            TScript* script = manager->GetScript()->GetScript();
            if (script->DoLuaString(str(Description().c_str())) != 0) {
                status = 1;
                return;
            }
            TWindow* found = modal->GetChildWindow(str("jigsaw"), -1);
            if (!found || !found->IsKindOf(MinigameJigsaw::ClassId())) {
                status = 1;
                return;
            }
            gJigsaw = static_cast<MinigameJigsaw*>(found);
            // In play, every fade done, the bar half full.
            gJigsaw->StartMinigame();
            game.Step(120);
            gJigsaw->m_skipElapsed = 500000;
            gJigsaw->UpdateSkipBar();
            game.Step(2);
            benchmark::RunSpecifiedBenchmarks();
            gJigsaw = nullptr;
        });
    }
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(root, ec);
    return status;
}
