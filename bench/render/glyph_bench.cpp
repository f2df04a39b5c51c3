// The glyph rasteriser: a paragraph of 2,000 glyphs of the built-in font
// (DejaVu Sans at 16 pixels), rasterised cold against the same renditions
// replayed from the span cache. Every glyph of the cold paragraph is a
// distinct rendition (its scale differs in the sixth decimal), so each is
// rasterised; the cached run draws those same renditions again.
//
// Output: "spans" builds the spans and their vertices and drops them (no
// renderer exists yet: the rasteriser's own work); "texture" writes them
// into a locked 1024 x 512 texture, uploaded when the paragraph ends;
// "screen" draws them from the glyph atlas and "lines" as spans of lines, in
// one 2D frame of the offscreen context, ending with glFinish so that the
// software GL's work is inside the time. "rasterised" counts rasterisations
// per paragraph and "allocs_per_frame" the C++ allocations of one paragraph.
//
// Then the frames of bench/render/textscene.h (200 text sprites of 60
// characters, static and changing), from the atlas against lines, with the
// main thread's CPU time per frame; bench/text.sh sets them beside the peer.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <ctime>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/render/benchsupport.h"
#include "bench/render/textscene.h"
#include "nblib/assets/assetmanager.h"
#include "nblib/render/builtinfont.h"
#include "nblib/render/gldisplay.h"
#include "nblib/render/minivecdraw.h"
#include "nblib/render/mvecfont.h"
#include "nblib/render/renderer.h"
#include "nblib/render/texture.h"
#include "tests/support/glcontext.h"

namespace {

constexpr int kGlyphs = 2000;
constexpr int kTextureWidth = 1024;
constexpr int kTextureHeight = 512;
constexpr float kPixels = 16;

struct Placed {
    int glyph;
    int x, y; // quarter pixels
    float scale;
};

enum Output { kSpans = 0, kTexture = 1, kScreen = 2, kLines = 3 };

// The font, the paragraph laid out in lines, and (from the first run that
// needs it) the offscreen context with a texture to draw into.
struct Scene {
    std::unique_ptr<TOffscreenGL> gl;
    std::unique_ptr<TAssetManager> assets;
    std::unique_ptr<TMvecFont> font;
    std::shared_ptr<TTexture> texture;
    std::vector<Placed> paragraph;

    bool StartGL()
    {
        if (gl)
            return texture != nullptr;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The size of the text frames; the paragraph lies in its top left.
        int const width = TTextScene::kWidth, height = TTextScene::kHeight;
        gl = std::make_unique<TOffscreenGL>(width, height);
        if (gl->Ready()) {
            assets = std::make_unique<TAssetManager>();
            TRenderer* renderer = TRenderer::GetInstance();
            TGLDisplayHandler::GetInstance()->SetDisplay(width, height, false, false, false, false);
            renderer->SetClippingRectangle(TURect{0, 0, width, height});
            texture = TTexture::Create(kTextureWidth, kTextureHeight, true);
        }
        return texture != nullptr;
    }

    Scene()
    {
        font.reset(nbNewBuiltinFont());
        std::string text =
            "The lamp above the workbench flickered as Emberwick turned the brass key, and somewhere in the "
            "clockwork a spring sighed. Seven drawers, each with a letter burnt into its front, waited for the "
            "word that would open them all: quiet, patient, and a little dusty. ";
        float scale = 0.8f * kPixels * 4 / (font->GetAscent() + font->GetDescent());
        int lineHeight = static_cast<int>(kPixels * 1.25f * 4);
        float penX = 0;
        int penY = lineHeight;
        for (size_t i = 0; paragraph.size() < kGlyphs; ++i) {
            int glyph = font->GetGlyphIndex(static_cast<unsigned char>(text[i % text.size()]));
            if (glyph < 0)
                continue;
            float advance = font->GetGlyphAdvance(glyph) * scale;
            if (penX + advance > (kTextureWidth - 16) * 4) {
                penX = 0;
                penY += lineHeight;
            }
            float distinct = scale * (1.0f + 1e-6f * static_cast<float>(paragraph.size()));
            paragraph.push_back(Placed{glyph, static_cast<int>(penX + 0.5f), penY, distinct});
            penX += advance;
        }
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void DrawParagraph(TNbMiniVecDraw& draw, Scene& scene, int output)
{
    bool toTexture = output == kTexture;
    bool const screen = output == kScreen || output == kLines;
    draw.mUseAtlas = output != kLines;
    TRenderer* renderer = TRenderer::PeekInstance();
    if (screen) {
        renderer->BeginDraw(false);
        renderer->Begin2d();
        renderer->SetBlendMode(TRenderer::kBlendNormal);
    }
    draw.Start(4, 0, toTexture ? scene.texture : nullptr);
    for (Placed const& p : scene.paragraph) {
        draw.mScaleX = p.scale;
        draw.mScaleY = p.scale * scene.font->GetGlyphScaleY(p.glyph);
        draw.DrawGlyph(*scene.font, p.glyph, p.x, p.y);
    }
    draw.Stop();
    if (screen) {
        renderer->End2d();
        renderer->EndDraw(false);
        glFinish();
    }
}

void Report(benchmark::State& state, unsigned long rasterised, long allocations)
{
    long frames = static_cast<long>(state.iterations());
    state.counters["rasterised"] = static_cast<double>(rasterised) / static_cast<double>(frames);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["glyphs_per_s"] =
        benchmark::Counter(static_cast<double>(kGlyphs) * static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// False (the run skipped) when the output needs GL and there is none.
bool Ready(benchmark::State& state, Scene& scene, int output)
{
    if (output == kSpans || scene.StartGL())
        return true;
    state.SkipWithError("no offscreen context");
    return false;
}

void BM_ParagraphCold(benchmark::State& state)
{
    Scene& scene = TheScene();
    int output = static_cast<int>(state.range(0));
    if (!Ready(state, scene, output))
        return;
    unsigned long rasterised = 0;
    long allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto draw = std::make_unique<TNbMiniVecDraw>();
        draw->Calibrate();
        draw->SetColor(1, TColor{0.1f, 0.1f, 0.1f, 1}, 1.0f);
        long before = nbBenchAllocations();
        state.ResumeTiming();
        DrawParagraph(*draw, scene, output);
        state.PauseTiming();
        allocations += nbBenchAllocations() - before;
        rasterised += draw->GetRasterizeCount();
        draw.reset();
        state.ResumeTiming();
    }
    Report(state, rasterised, allocations);
}

void BM_ParagraphCached(benchmark::State& state)
{
    Scene& scene = TheScene();
    int output = static_cast<int>(state.range(0));
    if (!Ready(state, scene, output))
        return;
    TNbMiniVecDraw draw;
    draw.Calibrate();
    draw.SetColor(1, TColor{0.1f, 0.1f, 0.1f, 1}, 1.0f);
    DrawParagraph(draw, scene, output);
    unsigned long warm = draw.GetRasterizeCount();
    long before = nbBenchAllocations();
    for (auto _ : state)
        DrawParagraph(draw, scene, output);
    Report(state, draw.GetRasterizeCount() - warm, nbBenchAllocations() - before);
}

// The span runs come first, before any renderer exists.
BENCHMARK(BM_ParagraphCold)->ArgName("spans")->Arg(kSpans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphCached)->ArgName("spans")->Arg(kSpans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphCold)->ArgName("texture")->Arg(kTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphCached)->ArgName("texture")->Arg(kTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphCold)->ArgName("screen")->Arg(kScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphCached)->ArgName("screen")->Arg(kScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphCold)->ArgName("lines")->Arg(kLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphCached)->ArgName("lines")->Arg(kLines)->Unit(benchmark::kMillisecond);

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Args: changing (0 static, 1 changing), lines (0 atlas, 1 spans of lines).
void BM_TextFrame(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!Ready(state, scene, kScreen))
        return;
    bool const changing = state.range(0) != 0;
    TNbMiniVecDraw* draw = TNbMiniVecDraw::CreateInstance();
    draw->mUseAtlas = state.range(1) == 0;
    TTextScene text;
    text.Draw(changing);
    text.Draw(changing);
    double const cpu = ThreadCpuMs();
    for (auto _ : state) {
        text.Draw(changing);
        glFinish();
    }
    double const frames = static_cast<double>(state.iterations());
    state.counters["main_cpu_ms"] = (ThreadCpuMs() - cpu) / frames;
    state.counters["draw_calls"] = TRenderer::GetInstance()->GetDrawStatistics().drawCalls;
    draw->mUseAtlas = true;
}

BENCHMARK(BM_TextFrame)
    ->ArgNames({"changing", "lines"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
