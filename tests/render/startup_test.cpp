// The renderer joined to the engine entry on SDL's offscreen driver: the
// first display set-up leaves the surface black without presenting a frame,
// and makes the engine's own arrow the cursor, in place of the system's.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <GL/gl.h>

#include "nblib/platform/cursorimage.h"
#include "nblib/platform/entry.h"
#include "nblib/platform/letterbox.h"
#include "nblib/platform/platform.h"
#include "nblib/platform/platformdata.h"
#include "nblib/render/gldisplay.h"
#include "nblib/render/renderer.h"
#include "nblib/render/rendererseams.h"
#include "nblib/render/texture.h"
#include "tests/platform/platform_fakes.h"

namespace {

// The renderer's seams, counting the frames the platform presents.
class CountingSeams : public TRendererSeams {
public:
    void EndDraw(bool present) override
    {
        if (present)
            ++presented;
        TRendererSeams::EndDraw(present);
    }
    int presented = 0;
};

CountingSeams* gSeams = nullptr;

struct Seen {
    int presentedAfterSetDisplay = -1;
    unsigned char front[4] = {1, 1, 1, 1};
    unsigned char keptFrame[4] = {1, 1, 1, 1};
    unsigned char firstShown[4] = {};
    int presentedAfterFirstFrame = -1;
    bool cursorIsTheSystemArrow = false;
    TPoint hotSpot;
    bool drawsCursor = false;
    int systemCursor = -1;
    int systemCursorAfterScriptCursor = -1;
} gSeen;

void ReadCentre(GLenum buffer, unsigned char* out)
{
    glReadBuffer(buffer);
    glReadPixels(400, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
    glReadBuffer(GL_BACK);
}

void GameMain(TPlatform* platform, char const*)
{
    platform->SetDisplay(800, 600, false);
    if (!platform->GetPlatformData()->GetWindow())
        return;
    gSeen.presentedAfterSetDisplay = gSeams->presented;
    ReadCentre(GL_FRONT, gSeen.front);

    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    gSeen.cursorIsTheSystemArrow =
        handler->GetCursor() && handler->GetCursor() == TTexture::GetSimple(str(kSystemCursorName));
    gSeen.hotSpot = handler->GetCursorHotSpot();
    gSeen.drawsCursor = gSeams->DrawsCursor();
    gSeen.systemCursor = SDL_ShowCursor(SDL_QUERY);

    // The game's first frame keeps the previous one (black) and paints a
    // red corner; it is the first frame shown.
    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(true));
    ReadCentre(GL_BACK, gSeen.keptFrame);
    ASSERT_TRUE(renderer->Begin2d());
    renderer->FillRect(TURect{0, 0, 500, 400}, TColor{1, 0, 0, 1});
    renderer->End2d();
    renderer->EndDraw(true);
    gSeen.presentedAfterFirstFrame = gSeams->presented;
    ReadCentre(GL_FRONT, gSeen.firstShown);

    // A script's cursor replaces the arrow; the system pointer stays hidden.
    std::shared_ptr<TTexture> own = TTexture::Create(8, 8, true);
    platform->SetCursor(own, TPoint{0, 0}, false);
    gSeen.systemCursorAfterScriptCursor = SDL_ShowCursor(SDL_QUERY);
}

}  // namespace

TEST(RendererStartUp, FirstFrameShownIsTheFirstDrawnAndTheArrowIsTheCursor)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platformtest::TempFolders folders;
    CountingSeams seams;
    gSeams = &seams;
    TEngineSeams::Install(&seams);
    char arg0[] = "emberwick";
    char* argv[] = {arg0, nullptr};
    int result = NimbrelExec(1, argv, &GameMain, false);
    TEngineSeams::Install(nullptr);
    gSeams = nullptr;
    ASSERT_EQ(result, 0);

    // Nothing is presented by the set-up, yet what shows and what a kept
    // frame starts from is black.
    EXPECT_EQ(gSeen.presentedAfterSetDisplay, 0);
    EXPECT_EQ(gSeen.front[0] + gSeen.front[1] + gSeen.front[2], 0);
    EXPECT_EQ(gSeen.keptFrame[0] + gSeen.keptFrame[1] + gSeen.keptFrame[2], 0);
    EXPECT_EQ(gSeen.presentedAfterFirstFrame, 1);
    EXPECT_EQ(gSeen.firstShown[0], 255);
    EXPECT_EQ(gSeen.firstShown[1] + gSeen.firstShown[2], 0);

    // The built-in arrow with hot spot (1, 1), drawn by the engine, so the
    // system cursor is hidden over the window, also after a script's cursor.
    EXPECT_TRUE(gSeen.cursorIsTheSystemArrow);
    EXPECT_EQ(gSeen.hotSpot.x, 1);
    EXPECT_EQ(gSeen.hotSpot.y, 1);
    EXPECT_TRUE(gSeen.drawsCursor);
    EXPECT_EQ(gSeen.systemCursor, SDL_DISABLE);
    EXPECT_EQ(gSeen.systemCursorAfterScriptCursor, SDL_DISABLE);
}

namespace {

struct FullSeen {
    int windowWidth = 0, windowHeight = 0;
    unsigned char topLeft[4] = {};   // inside the frame's red quarter, scaled
    unsigned char topRight[4] = {};  // the same row, past the scaled quarter
    unsigned char kept[4] = {};      // a kept frame starts from the last one, unscaled
    TPoint pointer{-1, -1};
} gFull;

void ReadAt(GLenum buffer, int x, int yFromTop, int drawableHeight, unsigned char* out)
{
    glReadBuffer(buffer);
    glReadPixels(x, drawableHeight - 1 - yFromTop, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
    glReadBuffer(GL_BACK);
}

void FullScreenMain(TPlatform* platform, char const*)
{
    platform->SetDisplay(800, 600, true);
    SDL_Window* window = platform->GetPlatformData()->GetWindow();
    if (!window)
        return;
    for (int i = 0; i < 5; ++i) {
        TEvent e;
        platform->GetEvent(&e);
    }
    SDL_GL_GetDrawableSize(window, &gFull.windowWidth, &gFull.windowHeight);

    // The frame: its top-left quarter red, the rest green.
    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    renderer->FillRect(TURect{0, 0, 800, 600}, TColor{0, 1, 0, 1});
    renderer->FillRect(TURect{0, 0, 400, 300}, TColor{1, 0, 0, 1});
    renderer->End2d();
    renderer->EndDraw(true);
    TLetterbox const box = nbLetterbox(800, 600, gFull.windowWidth, gFull.windowHeight);
    // Frame column 380 and 420 on frame row 150, where the window shows them.
    TPoint const red = nbWindowPoint(box, 800, 600, TPoint{380, 150});
    TPoint const green = nbWindowPoint(box, 800, 600, TPoint{420, 150});
    ReadAt(GL_FRONT, red.x, red.y, gFull.windowHeight, gFull.topLeft);
    ReadAt(GL_FRONT, green.x, green.y, gFull.windowHeight, gFull.topRight);

    ASSERT_TRUE(renderer->BeginDraw(true));
    ReadAt(GL_BACK, 380, 150, 600, gFull.kept);
    renderer->EndDraw(false);

    // A click at the window's middle lands in the frame's middle.
    TPoint const middle{gFull.windowWidth / 2, gFull.windowHeight / 2};
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = SDL_GetWindowID(window);
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = SDL_PRESSED;
    click.button.x = middle.x;
    click.button.y = middle.y;
    SDL_PushEvent(&click);
    for (int i = 0; i < 20; ++i) {
        TEvent e;
        platform->GetEvent(&e);
        if (e.type == TEvent::kMouseDown) {
            gFull.pointer = e.point;
            break;
        }
    }
    platform->SetFullscreen(false);
}

}  // namespace

// Full screen on the desktop's own size: the frame is scaled to fill it.
TEST(RendererStartUp, FullScreenScalesTheFrameAndMapsThePointer)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platformtest::TempFolders folders;
    TRendererSeams seams;
    TEngineSeams::Install(&seams);
    char arg0[] = "emberwick";
    char* argv[] = {arg0, nullptr};
    int const result = NimbrelExec(1, argv, &FullScreenMain, false);
    TEngineSeams::Install(nullptr);
    ASSERT_EQ(result, 0);
    if (gFull.windowWidth == 800 && gFull.windowHeight == 600)
        GTEST_SKIP() << "the offscreen desktop is the frame's own size";
    EXPECT_EQ(gFull.topLeft[0], 255);
    EXPECT_EQ(gFull.topLeft[1], 0);
    EXPECT_EQ(gFull.topRight[0], 0);
    EXPECT_EQ(gFull.topRight[1], 255);
    EXPECT_EQ(gFull.kept[0], 255);
    EXPECT_EQ(gFull.kept[1], 0);
    EXPECT_EQ(gFull.pointer.x, 400);
    EXPECT_EQ(gFull.pointer.y, 300);
}
