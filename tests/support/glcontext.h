// An OpenGL 2.1-compatible context on a hidden window of SDL's offscreen
// driver (real Mesa frames without a display), and reading its pixels back.
#pragma once

#include <vector>

#include "nblib/base/colour.h"

struct SDL_Window;

class TOffscreenGL {
public:
    TOffscreenGL(int width, int height);
    ~TOffscreenGL();
    TOffscreenGL(TOffscreenGL const&) = delete;
    TOffscreenGL& operator=(TOffscreenGL const&) = delete;

    bool Ready() const { return mContext != nullptr; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    // The back buffer's pixel at (x, y), y counted from the top.
    TColor32 Pixel(int x, int y) const;
    // Presents the back buffer.
    void Swap();
    // A block of the back buffer, rows from the top.
    std::vector<TColor32> Pixels(int x, int y, int width, int height) const;

private:
    SDL_Window* mWindow = nullptr;
    void* mContext = nullptr;
    int mWidth;
    int mHeight;
    bool mStartedVideo = false;
};
