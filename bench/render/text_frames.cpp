// Frames of text on a real window, for bench/text.sh to time side by side
// with the peer's equivalent program (bench/love/text) on one X server.
//
//   text_frames static|changing [frames] [lines]
//
// The frames of bench/render/textscene.h, each presented. "lines" draws the
// glyphs as spans of lines instead of from the atlas. After 30 frames of
// warming up, prints the mean frame time and the main thread's CPU time per
// frame over the frames asked:
//   frame_ms=... main_cpu_ms=...
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "bench/render/textscene.h"
#include "nblib/assets/assetmanager.h"
#include "nblib/platform/glformat.h"
#include "nblib/render/gldisplay.h"
#include "nblib/render/minivecdraw.h"

namespace {

constexpr int kWarmUp = 30;

double Now(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    bool const changing = argc > 1 && std::strcmp(argv[1], "changing") == 0;
    int const frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    bool const lines = argc > 3 && std::strcmp(argv[3], "lines") == 0;
    int const width = TTextScene::kWidth, height = TTextScene::kHeight;

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "text_frames: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    nbRequestGLFormat();
    SDL_Window* window =
        SDL_CreateWindow("text_frames", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "text_frames: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(0);

    {
        auto assets = std::make_unique<TAssetManager>();
        TRenderer* renderer = TRenderer::GetInstance();
        TGLDisplayHandler::GetInstance()->SetDisplay(width, height, false, false, false, false);
        renderer->SetClippingRectangle(TURect{0, 0, TTextScene::kWidth, TTextScene::kHeight});
        TNbMiniVecDraw::CreateInstance()->mUseAtlas = !lines;
        auto scene = std::make_unique<TTextScene>();

        double wallStart = 0, cpuStart = 0;
        for (int frame = 0; frame < kWarmUp + frames; ++frame) {
            if (frame == kWarmUp) {
                wallStart = Now(CLOCK_MONOTONIC);
                cpuStart = Now(CLOCK_THREAD_CPUTIME_ID);
            }
            SDL_PumpEvents();
            scene->Draw(changing);
            SDL_GL_SwapWindow(window);
        }
        double const wall = Now(CLOCK_MONOTONIC) - wallStart;
        double const cpu = Now(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
        std::printf("frame_ms=%.3f main_cpu_ms=%.3f\n", wall / frames, cpu / frames);

        scene.reset();
        TNbMiniVecDraw::DeleteInstance();
        TRenderer::ShutDown();
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
