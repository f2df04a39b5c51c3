// The text frames of the text benchmarks (text_frames beside the peer,
// bench_glyphs offscreen): 200 text sprites of one 60-character line each,
// in a sprite tree over a white frame of 1220 x 820, in three columns of
// DejaVu Sans (the built-in font) at line height 12. Static frames draw the
// same texts every frame; changing frames give every sprite a new text each
// frame (the line turned by one more character).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nblib/render/drawspec.h"
#include "nblib/render/renderer.h"
#include "nblib/render/textsprite.h"

class TTextScene {
public:
    static constexpr int kWidth = 1220;
    static constexpr int kHeight = 820;
    static constexpr int kLines = 200;
    static constexpr int kPerColumn = 67;
    static constexpr int kLineHeight = 12;

    TTextScene() : mRoot(TSprite::Create(0)), mScreen(TVec2(0, 0), 1.0f, 1.0f, 0)
    {
        // Every turn of the line, made once: the frames only pick them.
        std::string const base("The lamp above the workbench flickered as Emberwick turned t");
        for (size_t i = 0; i < base.size(); ++i)
            mTurns.emplace_back((base.substr(i) + base.substr(0, i)).c_str());
        for (int i = 0; i < kLines; ++i) {
            auto text = TTextSprite::Create(400, 16, 0, "__DEFAULT", kLineHeight, TColor{0, 0, 0, 1}, 0);
            text->SetText(mTurns[static_cast<size_t>(i) % mTurns.size()]);
            float const x = static_cast<float>(10 + 400 * (i / kPerColumn));
            float const y = static_cast<float>(10 + kLineHeight * (i % kPerColumn));
            text->mDrawSpec = TDrawSpec(TVec2(x, y), 1.0f, 1.0f, 0);
            mRoot->AddChild(text);
            mTexts.push_back(text);
        }
    }

    // One frame, not presented.
    void Draw(bool changing)
    {
        if (changing) {
            ++mFrame;
            for (size_t i = 0; i < mTexts.size(); ++i)
                mTexts[i]->SetText(mTurns[(i + mFrame) % mTurns.size()]);
        }
        TRenderer* renderer = TRenderer::GetInstance();
        renderer->BeginDraw(false);
        renderer->Begin2d();
        renderer->FillRect(TURect{0, 0, kWidth, kHeight}, TColor{1, 1, 1, 1});
        renderer->SetBlendMode(TRenderer::kBlendNormal);
        mRoot->Draw(mScreen, -1);
        renderer->End2d();
        renderer->EndDraw(false);
    }

private:
    std::vector<str> mTurns;
    std::shared_ptr<TSprite> mRoot;
    std::vector<std::shared_ptr<TTextSprite>> mTexts;
    TDrawSpec mScreen;
    size_t mFrame = 0;
};
