// The display half of the platform object: the window, its OpenGL context,
// full screen, the cursor, the platform side of a frame, the timer, the
// title and the browser.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "nblib/base/clock.h"
#include "nblib/platform/browser.h"
#include "nblib/platform/glformat.h"
#include "nblib/platform/platform.h"
#include "nblib/platform/platformdata.h"
#include "nblib/platform/seams.h"
#include "nblib/platform/windowsize.h"

// A failing windowing or context call leaves the program without a display
// to draw on: say where, and end.
void TPlatformData::Fatal(char const* call, int line) {
    fprintf(stderr, "SDL error %s: %s in file %s at line %d\n", call, SDL_GetError(), __FILE__, line);
    fflush(stderr);
    exit(-2);
}

void TPlatformData::SetDisplay(unsigned int width, unsigned int height, bool fullscreen) {
    if (!mVideoReady) Fatal("SDL_InitSubSystem", __LINE__);
    bool isNew = false;
    if (!mWindow) {
        nbRequestGLFormat();
        mWindow = SDL_CreateWindow(mWindowTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   static_cast<int>(width), static_cast<int>(height),
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!mWindow) Fatal("SDL_CreateWindow", __LINE__);
        isNew = true;
    }

    // Going to full screen fades the picture shown to black first (not on
    // the first call: nothing is shown yet; refused while a switch holds the
    // fader).
    bool const faded = fullscreen && !isNew && mFader.Reserve(FaderAvailable());
    if (faded) FadeToBlack();

    // Full screen covers the desktop at its own resolution and never
    // switches the monitor's mode: the frame is scaled into it when shown.
    if (fullscreen) {
        SDL_SetWindowFullscreen(mWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(mWindow, 0);
        SDL_SetWindowSize(mWindow, static_cast<int>(width), static_cast<int>(height));
        SDL_SetWindowPosition(mWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }

    SDL_ShowWindow(mWindow);
    if (isNew) SDL_RaiseWindow(mWindow);
    mWidth = width;
    mHeight = height;
    mFullscreen = fullscreen;
    TPoint const middle = nbWindowPoint(GetLetterbox(), static_cast<int>(width), static_cast<int>(height),
                                        TPoint{static_cast<int>(width / 2), static_cast<int>(height / 2)});
    SDL_WarpMouseInWindow(mWindow, middle.x, middle.y);

    if (!mContext) {
        mContext = SDL_GL_CreateContext(mWindow);
        if (!mContext) Fatal("SDL_GL_CreateContext", __LINE__);
        int r = 0, g = 0, b = 0, a = 0;
        SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &r);
        SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &g);
        SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b);
        SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &a);
        mPixelSize = r + g + b + a;
    }
    if (SDL_GL_MakeCurrent(mWindow, mContext) != 0) Fatal("SDL_GL_MakeCurrent", __LINE__);
    // Swapping in step with the display's refresh, where the driver can.
    SDL_GL_SetSwapInterval(1);

    UpdateSystemCursor();
    bool first = !mDisplayInited;
    mDisplayInited = true;
    TEngineSeams::Get().DisplaySet(width, height, fullscreen, first);
    if (faded) FadeFromBlack();
}

bool TPlatformData::SetFullscreen(bool fullscreen) {
    if (fullscreen == mFullscreen) return true;
    // Before the first SetDisplay there is nothing to switch; that call
    // decides the state.
    if (!mWindow) {
        mFullscreen = fullscreen;
        return true;
    }
    bool const faded = mFader.Reserve(FaderAvailable());
    if (faded) FadeToBlack();
    SetDisplay(mWidth, mHeight, fullscreen);
    if (faded) FadeFromBlack();
    return true;
}

// The fader needs a picture on a screen: not before the window is made, nor
// on SDL's drivers that show nothing to anyone.
bool TPlatformData::FaderAvailable() const {
    if (!mWindow || !mContext) return false;
    char const* driver = SDL_GetCurrentVideoDriver();
    return driver && strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0;
}

// Fades the picture on the screen to black and waits for the end: the
// picture is read back once and shown under ever more black. The wait is
// real time, as the game stands still meanwhile.
void TPlatformData::FadeToBlack() {
    int w = 0, h = 0;
    if (!nbWindowPixelSize(mWindow, &w, &h) || SDL_GL_MakeCurrent(mWindow, mContext) != 0) return;
    std::vector<unsigned char> picture(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    TPlainDrawing plain(w, h);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glReadBuffer(GL_FRONT);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    glDrawBuffer(GL_BACK);
    auto const start = std::chrono::steady_clock::now();
    for (;;) {
        auto const elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        float const level = std::min(1.0f, static_cast<float>(elapsed) / static_cast<float>(TFader::kToBlackMs));
        glRasterPos2f(-1.0f, -1.0f);
        glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
        TFader::DrawBlack(level, w, h);
        SDL_GL_SwapWindow(mWindow);
        if (level >= 1.0f) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    glPopClientAttrib();
}

// The fade back runs while the game draws: each frame shown until it ends
// is laid under its share of black (SwapBuffers). The fader is free again.
void TPlatformData::FadeFromBlack() {
    mFader.StartFromBlack(Timer());
    mFader.Release();
    TEngineSeams::Get().InvalidateScreen(mWindowManager);
}

// Full screen never switches the display's mode, so there is none to leave
// while the application is out of sight, nor to re-enter.
void TPlatformData::SwapDisplayMode() {}

// The window's size on the screen in full screen. What SDL reports is what
// it asked for; without a window manager to carry the request out the
// window keeps its size, and the frame is then shown as it is drawn.
bool TPlatformData::FullscreenSize(int* width, int* height) const {
    if (!mFullscreen || !mWindow || !mSource) return false;
    return mSource->WindowSize(mWindow, width, height);
}

TLetterbox TPlatformData::GetLetterbox() const {
    TLetterbox whole;
    whole.width = static_cast<int>(mWidth);
    whole.height = static_cast<int>(mHeight);
    int w = 0, h = 0;
    if (!FullscreenSize(&w, &h)) return whole;
    TLetterbox box = nbLetterbox(whole.width, whole.height, w, h);
    return box.width > 0 ? box : whole;
}

bool TPlatformData::GetPresentation(TLetterbox* box, int* drawableWidth, int* drawableHeight) const {
    if (!mContext) return false;
    int w = 0, h = 0;
    if (!FullscreenSize(&w, &h)) return false;
    if (w == static_cast<int>(mWidth) && h == static_cast<int>(mHeight)) return false;
    TLetterbox scaled = nbLetterbox(static_cast<int>(mWidth), static_cast<int>(mHeight), w, h);
    if (scaled.width <= 0) return false;
    *box = scaled;
    *drawableWidth = w;
    *drawableHeight = h;
    return true;
}

TPoint TPlatformData::GetMouse() const {
    if (!mSource) return TPoint();
    return nbFramePoint(GetLetterbox(), static_cast<int>(mWidth), static_cast<int>(mHeight), mSource->Mouse());
}

SDL_Event TPlatformData::ToFrame(SDL_Event const& event) const {
    SDL_Event out = event;
    if (!mFullscreen || !mWindow) return out;
    TLetterbox const box = GetLetterbox();
    int const w = static_cast<int>(mWidth), h = static_cast<int>(mHeight);
    auto map = [&](Sint32* x, Sint32* y) {
        TPoint const p = nbFramePoint(box, w, h, TPoint{*x, *y});
        *x = p.x;
        *y = p.y;
    };
    switch (event.type) {
    case SDL_MOUSEMOTION:
        map(&out.motion.x, &out.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        map(&out.button.x, &out.button.y);
        break;
    case SDL_MOUSEWHEEL:
        map(&out.wheel.mouseX, &out.wheel.mouseY);
        break;
    default:
        break;
    }
    return out;
}

void TPlatformData::GetDisplay(unsigned int* width, unsigned int* height, bool* fullscreen) const {
    if (width) *width = mWidth;
    if (height) *height = mHeight;
    if (fullscreen) *fullscreen = mFullscreen;
}

bool TPlatformData::GetViewPortScale(float* scale) const {
    if (scale) *scale = 1.0f;
    return false;
}

bool TPlatformData::BeginDraw(bool keepFrame) {
    if (mWindow && mContext) SDL_GL_MakeCurrent(mWindow, mContext);
    return TEngineSeams::Get().BeginDraw(keepFrame);
}

void TPlatformData::EndDraw(bool present) {
    TEngineSeams::Get().EndDraw(present);
    mFrameRate.FrameAndReport(Timer());
}

void TPlatformData::SwapBuffers() {
    if (!mWindow || !mContext) return;
    if (mFader.IsFadingFromBlack()) {
        int w = 0, h = 0;
        float const level = mFader.FromBlackLevel(Timer());
        if (level > 0.0f && nbWindowPixelSize(mWindow, &w, &h)) TFader::DrawBlack(level, w, h);
        // Every frame of the fade is drawn, changed or not.
        if (mFader.IsFadingFromBlack()) TEngineSeams::Get().InvalidateScreen(mWindowManager);
    }
    SDL_GL_SwapWindow(mWindow);
}

// The window shows black until the first frame is drawn, and a frame that
// keeps the previous one starts from black, yet no frame is presented: the
// first frame shown is the first one drawn.
void TPlatformData::ClearFrontBuffer() {
    if (!mWindow || !mContext) return;
    GLint drawBuffer = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glDrawBuffer(GL_FRONT);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawBuffer(static_cast<GLenum>(drawBuffer));
    glPopAttrib();
    glFlush();
}

// The system cursor is hidden over the drawing area while the engine draws
// its own there, and shown everywhere else (SDL hides it only over the
// window, so the rule needs no tracking of the pointer).
void TPlatformData::UpdateSystemCursor() {
    if (!mVideoStarted || mCursorRuledByGame) return;
    SDL_ShowCursor(mWindow && TEngineSeams::Get().DrawsCursor() ? SDL_DISABLE : SDL_ENABLE);
}

void TPlatformData::SetCursor(std::shared_ptr<TTexture> const& image, TPoint hotSpot, bool hardware) {
    TEngineSeams& seams = TEngineSeams::Get();
    if (!image || (hardware && !seams.HasHardwareCursor())) return;
    // The renderer takes the image first, so that the system cursor gives
    // way as soon as the engine draws one.
    seams.SetCursor(image, hotSpot, hardware);
    UpdateSystemCursor();
}

void TPlatformData::ShowCursor(bool show) {
    mCursorShown = show;
    UpdateSystemCursor();
}

void TPlatformData::ShowSystemCursor(bool show) {
    mCursorRuledByGame = true;
    if (mVideoStarted) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void TPlatformData::WarpCursor(TPoint point) {
    mWarpPending = true;
    mWarpTarget = point;
    if (!mWindow) return;
    TPoint const at = nbWindowPoint(GetLetterbox(), static_cast<int>(mWidth), static_cast<int>(mHeight), point);
    SDL_WarpMouseInWindow(mWindow, at.x, at.y);
}

bool TPlatformData::FilterPointerEvent(SDL_Event const& event) {
    if (event.type == SDL_MOUSEMOTION) {
        TPoint const at{event.motion.x, event.motion.y};
        if (mWarpPending) {
            mWarpPending = false;
            if (at.x == mWarpTarget.x && at.y == mWarpTarget.y) return false;
        }
        if (mPointerListener) mPointerListener->PointerMoved(at);
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_ENTER) {
        if (mPointerListener) mPointerListener->PointerEntered();
    }
    return true;
}

bool TPlatformData::IsMouseInContent() const {
    if (!mWindow || SDL_GetMouseFocus() != mWindow) return false;
    TPoint p = GetMouse();
    return p.x >= 0 && p.x < static_cast<int>(mWidth) && p.y >= 0 && p.y < static_cast<int>(mHeight);
}

void TPlatformData::SetWindowTitle(char const* title) {
    mWindowTitle = str(title);
    if (mWindow) SDL_SetWindowTitle(mWindow, mWindowTitle.c_str());
}

void TPlatformData::OpenBrowser(char const* url) {
    nbOpenBrowser(url);
}

// On the engine's monotonic timer, so that every clock of the engine (and a
// test's fake time source) moves together.
unsigned int TPlatformData::Timer() const {
    return nbPlatformTimer();
}

void TPlatformData::Sleep(unsigned int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
