// Frames of text on a real window, for bench/text.sh to time side by side
// with the peer's equivalent program (bench/love/text) on one X server.
//
//   text_frames static|changing [frames] [lines]
//
// 200 text sprites of one 60-character line each, in a sprite tree over a
// white frame of 1220 x 820, in three columns of DejaVu Sans (the built-in
// font) at line height 12. "static" draws the same texts every frame;
// "changing" gives every sprite a new text each frame (the line turned by
// one more character). "lines" draws the glyphs as spans of lines instead
// of from the atlas. After 30 frames of warming up, prints the mean frame
// time and the main thread's CPU time per frame over the frames asked:
//   frame_ms=... main_cpu_ms=...
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "nblib/assets/assetmanager.h"
#include "nblib/platform/glformat.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/gldisplay.h"
#include "nblib/render/minivecdraw.h"
#include "nblib/render/renderer.h"
#include "nblib/render/textsprite.h"

namespace {

constexpr int kWidth = 1220;
constexpr int kHeight = 820;
constexpr int kLines = 200;
constexpr int kPerColumn = 67;
constexpr int kLineHeight = 12;
constexpr int kWarmUp = 30;

char const kBase[] = "The lamp above the workbench flickered as Emberwick turned t";
static_assert(sizeof kBase == 61, "sixty characters");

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

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "text_frames: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    nbRequestGLFormat();
    SDL_Window* window = SDL_CreateWindow("text_frames", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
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
        TGLDisplayHandler::GetInstance()->SetDisplay(kWidth, kHeight, false, false, false, false);
        renderer->SetClippingRectangle(TURect{0, 0, kWidth, kHeight});
        TNbMiniVecDraw::CreateInstance()->mUseAtlas = !lines;

        // Every turn of the line, made once: the frames only pick them.
        std::string const base(kBase);
        std::vector<str> turns;
        for (size_t i = 0; i < base.size(); ++i)
            turns.emplace_back((base.substr(i) + base.substr(0, i)).c_str());

        std::shared_ptr<TSprite> root = TSprite::Create(0);
        std::vector<std::shared_ptr<TTextSprite>> texts;
        for (int i = 0; i < kLines; ++i) {
            auto text = TTextSprite::Create(400, 16, 0, "__DEFAULT", kLineHeight, TColor{0, 0, 0, 1}, 0);
            text->SetText(turns[static_cast<size_t>(i) % turns.size()]);
            float const x = static_cast<float>(10 + 400 * (i / kPerColumn));
            float const y = static_cast<float>(10 + kLineHeight * (i % kPerColumn));
            text->mDrawSpec = TDrawSpec(TVec2(x, y), 1.0f, 1.0f, 0);
            root->AddChild(text);
            texts.push_back(text);
        }
        TDrawSpec const screen(TVec2(0, 0), 1.0f, 1.0f, 0);

        double wallStart = 0, cpuStart = 0;
        for (int frame = 0; frame < kWarmUp + frames; ++frame) {
            if (frame == kWarmUp) {
                wallStart = Now(CLOCK_MONOTONIC);
                cpuStart = Now(CLOCK_THREAD_CPUTIME_ID);
            }
            SDL_PumpEvents();
            if (changing) {
                for (size_t i = 0; i < texts.size(); ++i)
                    texts[i]->SetText(turns[(i + static_cast<size_t>(frame)) % turns.size()]);
            }
            renderer->BeginDraw(false);
            renderer->Begin2d();
            renderer->FillRect(TURect{0, 0, kWidth, kHeight}, TColor{1, 1, 1, 1});
            renderer->SetBlendMode(TRenderer::kBlendNormal);
            root->Draw(screen, -1);
            renderer->End2d();
            renderer->EndDraw(false);
            SDL_GL_SwapWindow(window);
        }
        double const wall = Now(CLOCK_MONOTONIC) - wallStart;
        double const cpu = Now(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
        std::printf("frame_ms=%.3f main_cpu_ms=%.3f\n", wall / frames, cpu / frames);

        texts.clear();
        root.reset();
        TNbMiniVecDraw::DeleteInstance();
        TRenderer::ShutDown();
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
