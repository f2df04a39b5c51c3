// Drawing a laid-out text block through the glyph rasteriser.
#include <cmath>
#include <cstdint>

#include "nblib/render/minivecdraw.h"
#include "nblib/render/mvecfont.h"
#include "nblib/render/renderer.h"
#include "nblib/render/textgraphic.h"
#include "nblib/render/texture.h"

namespace {

TColor ToColour(float const* c)
{
    return TColor{c[0], c[1], c[2], c[3]};
}

void PutCoord(unsigned char*& p, int v)
{
    // The value in 128ths, stored as a little-endian 16-bit word: v = 3 gives 384, bytes 0x80
    // 0x01; v = -1 gives -128, bytes 0x80 0xFF. Only v from -256 to 255 fits.
    auto s = static_cast<uint16_t>(static_cast<int16_t>(v * 128));
    *p++ = static_cast<unsigned char>(s & 0xFF);
    *p++ = static_cast<unsigned char>(s >> 8);
}

} // namespace

void TTextGraphic::DrawBox(TNbMiniVecDraw* draw, int x0, int y0, int x1, int y1, int x, int y)
{
    // Region header (2 bytes), five points of one opcode and two 2-byte coordinates each (25
    // bytes), and the end opcode: 28 bytes, all filled.
    unsigned char program[2 + 5 * 5 + 1];
    unsigned char* p = program;
    *p++ = TMvecFont::kOpRegion;
    *p++ = 1;
    // The fifth point repeats the first so the outline closes; callers set mScaleX and mScaleY
    // beforehand to size the box.
    int const points[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int i = 0; i < 5; ++i) {
        *p++ = i == 0 ? TMvecFont::kOpMove : TMvecFont::kOpLine;
        PutCoord(p, points[i][0]);
        PutCoord(p, points[i][1]);
    }
    *p++ = TMvecFont::kOpEnd;
    draw->DrawTransient(program, static_cast<size_t>(p - program), x, y);
}

void TTextGraphic::Draw(TVec2 const& position, unsigned int clipBottom, float scale, int spacing, float alpha,
                        std::shared_ptr<TTexture> target)
{
    // Nothing to draw at no size (and nothing to divide by in sprite mode).
    if (!(scale > 0) || mLines.empty())
        return;
    TNbMiniVecDraw* draw = TNbMiniVecDraw::CreateInstance();
    TVec2 origin = position;
    TDrawKey key;
    // Without a target the text goes to the screen through a recording: the origin moves by the
    // viewport's top-left, and the key gathers every input that changes the output. An equal key
    // replays the stored quads; a failed replay or a changed key records afresh into the same
    // recording.
    if (!target) {
        if (TRenderer* renderer = TRenderer::PeekInstance()) {
            renderer->GetViewport(&key.viewport);
            origin.x += static_cast<float>(key.viewport.left);
            origin.y += static_cast<float>(key.viewport.top);
        }
        // mContentStamp rises on every text, font, flag, line height, colour or turn change, so it
        // stands for the laid-out lines.
        key.content = mContentStamp;
        key.x = position.x;
        key.y = position.y;
        key.scale = scale;
        key.alpha = alpha;
        key.scroll = mScroll;
        key.clipBottom = clipBottom;
        key.spacing = spacing;
        key.legacyWrap = mLegacyLineWrap;
        key.spriteRender = mSpriteRender;
        key.rollover = mRolloverLink;
        if (mDrawn && key == mDrawnKey && draw->Replay(*mDrawn))
            return;
        if (!mDrawn)
            mDrawn = std::make_unique<TQuadRecording>();
        draw->BeginRecording(mDrawn.get());
    }
    float const g = scale;
    draw->mNoBlend = mNoBlend;
    draw->mCos = mCos;
    draw->mSin = mSin;

    // Top of the first line: in sprite mode in unscaled units (scaled later in bottom and py),
    // otherwise already scaled. With mTop 100, mYOffset -20 and scale 2 it is 30 in sprite mode
    // and 60 otherwise.
    float y0 = mSpriteRender ? static_cast<float>(mTop) / scale + mYOffset : scale * mYOffset + static_cast<float>(mTop);
    size_t const first = mScroll > 0 ? static_cast<size_t>(mScroll) : 0;
    float const baseY = origin.y - (mScroll - static_cast<float>(first)) * static_cast<float>(mLineHeight) * scale;
    float const ox = static_cast<float>(mOriginX);
    float const oy = static_cast<float>(mOriginY);

    for (size_t i = first; i < mLines.size(); ++i) {
        TTextLine const& line = *mLines[i];
        float const bottom = mSpriteRender ? (y0 + static_cast<float>(mLineHeight)) * scale
                                           : static_cast<float>(line.mSize) * scale + y0;
        // Lines whose bottom falls outside 0..clipBottom are skipped, but still move y0 so later
        // lines keep their place.
        if (bottom > static_cast<float>(clipBottom) || bottom < 0) {
            y0 += static_cast<float>(spacing + line.mSize);
            continue;
        }
        float px = scale * line.mXFraction + static_cast<float>(line.mX);
        // mBaseline is in quarter pixels, hence the 0.25.
        float py = (static_cast<float>(line.mBaseline) * 0.25f + y0) * scale;
        // Turns the line start about the origin point; SetRotation snaps an unturned angle to sine
        // 0 so this is skipped.
        if (mSin != 0) {
            float const rx = (px - ox) * mCos - mSin * (py - oy) + ox;
            float const ry = mSin * (px - ox) + mCos * (py - oy) + oy;
            px = rx;
            py = ry;
        }
        float const startX = origin.x + px;
        float const startY = baseY + py;

        float penX = 0, penY = 0;
        bool prevItalic = false;
        for (TTextRun const& run : line.mRuns) {
            TMvecFont const& font = *run.mFont;
            draw->mItalic = run.mItalic;
            draw->mStrokeWidth[0] = draw->mStrokeWidth[1] = 0;
            // A run takes its rollover colour only when it carries the link under the pointer; an
            // empty rollover link never matches.
            bool const rolled = mRolloverLink.length() && mRolloverLink == run.mLink;
            TColor const colour = ToColour(rolled ? run.mRolloverColor : run.mColor);
            int nextStroke = 0;
            // Stroke slots: an outline goes in slot 0 with colour 255; bold then takes slot 1 with
            // colour 254 and slot 0 widens to outline plus bold, or without an outline bold takes
            // slot 0 with colour 255.
            if (run.mOutlineWidth > 0) {
                draw->mStrokeWidth[0] = run.mOutlineWidth;
                draw->SetColor(255, ToColour(run.mOutlineColor), alpha);
                nextStroke = 1;
            }
            if (run.mBold || font.GetForceBold()) {
                // Size 20, scale 1 and bold scale 1 give a bold width of 0.25.
                float const bold = static_cast<float>(run.mSize) * g * 0.0125f * font.GetBoldScale();
                draw->mStrokeWidth[nextStroke] = bold;
                draw->SetColor(nextStroke ? 254 : 255, colour, alpha);
                if (nextStroke)
                    draw->mStrokeWidth[0] = run.mOutlineWidth + bold;
            }
            draw->Start(startX, startY, target);
            draw->SetColor(1, colour, alpha);

            float const unit = g * run.mScale;
            // The same italic shift RenderText adds to its pen, so drawn glyphs line up with the
            // measured run positions.
            if (run.mItalic != prevItalic) {
                float d = unit / 3.0f * (run.mItalic ? font.GetDescent() : font.GetAscent());
                penX += d * mCos;
                penY += d * mSin;
            }
            prevItalic = run.mItalic;
            float const runX = penX, runY = penY;
            float advances = 0;

            char const* text = mText.c_str();
            int const length = static_cast<int>(mText.length());
            // mEnd is inclusive and is capped to the last byte of the text.
            int const end = std::min(run.mEnd, length - 1);
            for (int pos = run.mStart; pos <= end;) {
                int bytes = 1;
                bool escaped = false;
                unsigned long code = nbTextDecodeChar(text + pos, length - pos, &bytes, &escaped);
                pos += bytes;
                int glyph = font.GetGlyphIndex(code);
                // Glyphs the font lacks are skipped without moving the pen, as in layout.
                if (glyph < 0)
                    continue;
                draw->mScaleX = unit;
                draw->mScaleY = unit * font.GetGlyphScaleY(glyph);
                draw->DrawGlyph(font, glyph, static_cast<int>(std::lround(penX)), static_cast<int>(penY));
                float const advance = font.GetGlyphAdvance(glyph);
                advances += advance;
                penX += advance * unit * mCos;
                penY += advance * unit * mSin;
            }
            // A tab sets the pen to its absolute position along the text direction.
            if (run.mTab) {
                penX = static_cast<float>(run.mTab) * mCos;
                penY = static_cast<float>(run.mTab) * mSin;
            }
            // The cursor is a box 3 units wide from descent up to ascent at the pen's end, scaled
            // vertically by the run's unit.
            if (run.mCursor) {
                draw->mScaleX = 1;
                draw->mScaleY = unit;
                DrawBox(draw, 0, static_cast<int>(std::lround(font.GetDescent())), 3,
                        static_cast<int>(std::lround(-font.GetAscent())), static_cast<int>(std::lround(penX)),
                        static_cast<int>(penY));
            }
            // The underline starts at the run's first pen position and is stretched over the
            // summed advances; strokes and italics are cleared so it is drawn plain and upright.
            if (run.mUnderline && advances > 0) {
                draw->mScaleX = unit * advances;
                draw->mScaleY = 1;
                draw->mStrokeWidth[0] = draw->mStrokeWidth[1] = 0;
                draw->mItalic = false;
                DrawBox(draw, 0, 8, 1, 11, static_cast<int>(std::lround(runX)), static_cast<int>(runY));
            }
        }
        y0 += static_cast<float>(spacing + line.mSize);
    }
    draw->Stop();
    // The key is stored only after a full recording, so a later equal key replays it.
    if (!target) {
        draw->EndRecording();
        mDrawnKey = key;
    }
}
