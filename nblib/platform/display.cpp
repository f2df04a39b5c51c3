// The display half of the platform object: the window, its OpenGL context,
// full screen, the cursor, the platform side of a frame, the timer, the
// title and the browser.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "nblib/base/clock.h"
#include "nblib/platform/browser.h"
#include "nblib/platform/glformat.h"
#include "nblib/platform/platform.h"
#include "nblib/platform/platformdata.h"
#include "nblib/platform/seams.h"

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
}

bool TPlatformData::SetFullscreen(bool fullscreen) {
    if (fullscreen == mFullscreen) return true;
    // Before the first SetDisplay there is nothing to switch; that call
    // decides the state.
    if (!mWindow) {
        mFullscreen = fullscreen;
        return true;
    }
    SetDisplay(mWidth, mHeight, fullscreen);
    return true;
}

// Full screen never switches the display's mode, so there is none to leave
// while the application is out of sight, nor to re-enter.
void TPlatformData::SwapDisplayMode() {}

TLetterbox TPlatformData::GetLetterbox() const {
    TLetterbox whole;
    whole.width = static_cast<int>(mWidth);
    whole.height = static_cast<int>(mHeight);
    if (!mFullscreen || !mWindow) return whole;
    int w = 0, h = 0;
    SDL_GetWindowSize(mWindow, &w, &h);
    TLetterbox box = nbLetterbox(whole.width, whole.height, w, h);
    return box.width > 0 ? box : whole;
}

bool TPlatformData::GetPresentation(TLetterbox* box, int* drawableWidth, int* drawableHeight) const {
    if (!mFullscreen || !mWindow || !mContext) return false;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(mWindow, &w, &h);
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
    if (mWindow && mContext) SDL_GL_SwapWindow(mWindow);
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
