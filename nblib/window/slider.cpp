/*
 * Implements the slider. Init reads orientation, textures, scale, knob offset and starting value
 * from the style. SetRailTexture and SetSliderTexture store textures and recompute the breadth,
 * and UpdateSliderPos places the knob child along the rail by mValue. Draw lays the three rail
 * pieces end to end; each quad is built by BuildTexture and MakeQuad2d, and the middle piece is
 * stretched to fill what the caps leave. The mouse handlers start a drag on the knob, page on a
 * rail click, and keep the slider registered as a manager mouse listener while the pointer is over
 * it or a drag is on.
 */
#include "nblib/window/slider.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "nblib/render/renderer.h"
#include "nblib/render/texture.h"
#include "nblib/render/vertex.h"
#include "nblib/script/luabind.h"
#include "nblib/window/image.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowstyle.h"

namespace {

// Indices into mRail, in drawing order along the rail.
enum { kStart = 0, kMiddle = 1, kEnd = 2 };
constexpr int kQuadVertices = 6;

// Half-open test: the right and bottom edges count as outside.
bool Inside(TRect const& r, TPoint const& p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// A missing texture counts as 0 long, so an absent cap subtracts nothing from the stretched
// middle.
int TextureHeight(std::shared_ptr<TTexture> const& texture) {
    return texture ? static_cast<int>(texture->GetHeight()) : 0;
}

} // namespace

TWindow* TSliderDynamicCreate() {
    return new TSlider();
}

intptr_t TSlider::ClassId() {
    static intptr_t const id = nbRegisterWindowClass("TSlider", &TSliderDynamicCreate);
    return id;
}

// The knob is created here but adopted as a child only later, in Init or SetSliderTexture; until
// then the slider alone holds it.
TSlider::TSlider() : mKnob(new TImage(true)) {}

TSlider::~TSlider() {
    // An adopted knob goes with the children.
    if (!mKnob->GetParent()) delete mKnob;
}

void TSlider::Init(TWindowStyle& style) {
    TWindow::Init(style);
    // TWindow::Init runs on every call, but the slider's own set-up happens once.
    if (mInitialised) return;
    mInitialised = true;

    // w and h only decide the orientation when hslider is absent or negative; for example, w 200
    // and h 20 give a horizontal slider.
    int const w = LuaBind::ToInt(style.GetNumber(str("w"), 0));
    int const h = LuaBind::ToInt(style.GetNumber(str("h"), 0));
    // Absent or negative: by the shape. A boolean reads as the number 0 here
    // and then counts by its truth.
    double const hslider = style.GetNumber(str("hslider"), -1);
    mHorizontal = hslider < 0 ? w > h : style.GetBool(str("hslider"), false);

    str const railTop = style.GetString(str("railtop"), str());
    str const railMid = style.GetString(str("railmid"), str());
    str const railBot = style.GetString(str("railbot"), str());
    str const knob = style.GetString(str("sliderimage"), str());
    str const knobRoll = style.GetString(str("sliderrollimage"), str());
    mScale = static_cast<float>(style.GetNumber(str("scale"), 1.0));
    mKnobOffset = LuaBind::ToInt(style.GetNumber(str("yoffset"), 0));

    // Quiet, so no parent hears of the starting value; the knob is placed again once its texture
    // has given it a size.
    SetValue(static_cast<float>(style.GetNumber(str("value"), 0)), true);

    // An empty name gives no texture instead of a lookup.
    std::shared_ptr<TTexture> knobTexture = knob.length() ? TTexture::Get(knob, 0) : nullptr;
    std::shared_ptr<TTexture> rollTexture = knobRoll.length() ? TTexture::Get(knobRoll, 0) : nullptr;
    SetRailTexture(railTop.length() ? TTexture::Get(railTop, 0) : nullptr,
                   railMid.length() ? TTexture::Get(railMid, 0) : nullptr,
                   railBot.length() ? TTexture::Get(railBot, 0) : nullptr);
    SetSliderTexture(knobTexture, rollTexture);
    UpdateSliderPos();
    // Adopts the knob only if no earlier step gave it a parent, then sizes the slider to it.
    if (!mKnob->GetParent()) {
        AdoptChild(mKnob, true);
        SetSliderSize();
    }
}

// --- Value and geometry ---

void TSlider::SetValue(float value, bool quiet) {
    // Out-of-range values are clamped, so 1.4 becomes 1 and -0.2 becomes 0. The knob moves even
    // when quiet.
    mValue = std::clamp(value, 0.0f, 1.0f);
    UpdateSliderPos();
    if (!quiet) SendToParent(TMessage::kSliderValChanged);
}

void TSlider::SendToParent(int type) {
    // The message carries the slider's name so the parent can tell its sliders apart; with no
    // parent, nothing is sent.
    if (TWindow* parent = GetParent()) parent->SendWindowMessage(new TMessage(type, GetName()));
}

void TSlider::UpdateSliderPos() {
    // The knob travels over the rail length minus its own length; for example, width 200, knob 20
    // and value 0.5 put its left edge at 90. The cross axis takes mKnobOffset.
    if (mHorizontal)
        mKnob->SetWindowPos(static_cast<int>(static_cast<float>(GetWindowWidth() - mKnob->GetWindowWidth()) * mValue),
                            mKnobOffset);
    else
        mKnob->SetWindowPos(mKnobOffset,
                            static_cast<int>(static_cast<float>(GetWindowHeight() - mKnob->GetWindowHeight()) * mValue));
}

void TSlider::SetSliderSize() {
    // The breadth is the larger of the widest scaled rail piece and the knob's cross size plus the
    // absolute offset. For example, a rail 16 wide at scale 1.5 gives 24, and a knob 20 with
    // offset -6 gives 26, so the breadth is 26. Only the cross axis is resized.
    int breadth = 0;
    for (auto const& piece : mRail)
        if (piece) breadth = std::max(breadth, static_cast<int>(static_cast<float>(piece->GetWidth()) * mScale));
    int const knobBreadth = mHorizontal ? mKnob->GetWindowHeight() : mKnob->GetWindowWidth();
    mBreadth = std::max(breadth, knobBreadth + std::abs(mKnobOffset));
    if (mHorizontal)
        SetWindowSize(static_cast<unsigned int>(GetWindowWidth()), static_cast<unsigned int>(mBreadth));
    else
        SetWindowSize(static_cast<unsigned int>(mBreadth), static_cast<unsigned int>(GetWindowHeight()));
}

// Any piece may be null; Draw skips null pieces.
void TSlider::SetRailTexture(std::shared_ptr<TTexture> start, std::shared_ptr<TTexture> middle,
                             std::shared_ptr<TTexture> end) {
    mRail[kStart] = std::move(start);
    mRail[kMiddle] = std::move(middle);
    mRail[kEnd] = std::move(end);
    SetSliderSize();
}

void TSlider::SetSliderTexture(std::shared_ptr<TTexture> knob, std::shared_ptr<TTexture> rollOver) {
    mKnobTexture = std::move(knob);
    mKnobRollTexture = std::move(rollOver);
    // The knob shows the normal texture here; the roll-over one is used only through ShowKnob.
    mKnob->SetTexture(mKnobTexture, mScale);
    if (!mKnob->GetParent()) AdoptChild(mKnob, true);
    SetSliderSize();
}

TRect TSlider::KnobRect() const {
    return mKnob->GetRect();
}

void TSlider::ShowKnob(bool rollOver) {
    // Without a roll-over picture the knob keeps its normal one.
    std::shared_ptr<TTexture> const& texture = rollOver && mKnobRollTexture ? mKnobRollTexture : mKnobTexture;
    mKnob->SetTexture(texture, mScale);
}

void TSlider::Listen(bool on) {
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!manager) return;
    if (on)
        manager->AddMouseListener(this);
    else
        manager->RemoveMouseListener(this);
}

// --- Drawing ---

void TSlider::MakeQuad2d(TTransformedLitVert* vertices, TVec2 const& position, TVec2 const& size,
                         TVec2 const& extra, TVec2 const& textureScale, bool transposed, float alpha) {
    // Unit corners of the two triangles (0,0),(1,0),(0,1) and (1,0),(1,1),(0,1), scaled by the
    // quad's size.
    static float const kCorners[kQuadVertices][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    float const w = size.x + extra.x;
    float const h = size.y + extra.y;
    // Alpha is clamped and scaled to a byte, so 0.5 gives 127.
    TColor32 const diffuse(255, 255, 255, static_cast<unsigned char>(255.0f * std::clamp(alpha, 0.0f, 1.0f)));
    TColor32 const specular(0, 0, 0, 255);
    for (int i = 0; i < kQuadVertices; ++i) {
        float const ox = kCorners[i][0];
        float const oy = kCorners[i][1];
        TTransformedLitVert& v = vertices[i];
        // Transposed swaps the axes: the size's y, the piece's length along the rail, runs across
        // the screen, so pieces lie along a horizontal rail.
        if (transposed) {
            v.x = position.x + oy * h;
            v.y = position.y + ox * w;
        } else {
            v.x = position.x + ox * w;
            v.y = position.y + oy * h;
        }
        v.z = 0.1f;
        v.rhw = 0.5f;
        v.color = diffuse;
        v.specular = specular;
        // Dividing by textureScale keeps u and v inside the used part of a larger internal
        // surface. For example, a 100-wide image in a 128-wide surface gives scale.x 1.28 and u up
        // to about 0.78.
        v.u = ox / textureScale.x;
        v.v = oy / textureScale.y;
    }
}

int TSlider::BuildTexture(std::shared_ptr<TTexture> const& texture, int offset, TTransformedLitVert* vertices,
                          bool stretch) {
    if (!texture) return 0;
    float const width = static_cast<float>(texture->GetWidth());
    float length = static_cast<float>(texture->GetHeight());
    TVec2 scale(1, 1);
    auto const internal = texture->GetInternalSize();
    // The scale stays 1 when the sizes match or the logical size is zero, which avoids dividing by
    // zero.
    if (internal.first != texture->GetWidth() && texture->GetWidth())
        scale.x = static_cast<float>(internal.first) / width;
    if (internal.second != texture->GetHeight() && texture->GetHeight())
        scale.y = static_cast<float>(internal.second) / length;
    int const across = static_cast<int>(width);
    // The piece is centred across the slider by integer division, so a window 24 across and a
    // piece 16 across give (24-16)/2 = 4.
    TVec2 const position = mHorizontal ? TVec2(static_cast<float>(offset), static_cast<float>((GetWindowHeight() - across) / 2))
                                       : TVec2(static_cast<float>((GetWindowWidth() - across) / 2), static_cast<float>(offset));
    // Only the middle piece stretches: its length becomes the rail length minus both caps'
    // heights, for example 200 - 10 - 10 = 180. The caps keep their texture height.
    if (stretch) {
        int const rail = mHorizontal ? GetWindowWidth() : GetWindowHeight();
        length = static_cast<float>(rail - TextureHeight(mRail[kStart]) - TextureHeight(mRail[kEnd]));
    }
    MakeQuad2d(vertices, position, TVec2(width, length), TVec2(0, 0), scale, mHorizontal, 1.0f);
    // The returned length advances Draw's offset, so the next piece starts where this one ends.
    return static_cast<int>(length);
}

void TSlider::Draw() {
    TRenderer* renderer = TRenderer::PeekInstance();
    // Draws only while the renderer is inside a frame.
    if (!renderer || !renderer->InDraw()) return;
    renderer->Begin2d();
    TTransformedLitVert vertices[kQuadVertices];
    // One vertex array serves every piece; each piece is drawn before BuildTexture overwrites the
    // array for the next.
    TVertexSet const set(vertices, kQuadVertices);
    int offset = 0;
    for (int piece = kStart; piece <= kEnd; ++piece) {
        // A missing piece adds no length and draws nothing.
        if (!mRail[piece]) continue;
        // The offset grows by each drawn piece, so the start cap, middle and end cap meet without
        // gaps.
        offset += BuildTexture(mRail[piece], offset, vertices, piece == kMiddle);
        renderer->SetBlendMode(TRenderer::kBlendNormal);
        renderer->SetCullMode(TRenderer::kCullNone);
        renderer->SetTexture(mRail[piece]);
        renderer->DrawVertices(TRenderer::kDrawTriangleList, set);
    }
    renderer->End2d();
}

// --- The mouse ---

bool TSlider::OnMouseDown(TPoint const& point) {
    if (!mKnob) return false;
    TRect const knob = KnobRect();
    // A press on the knob starts a drag and registers with the manager, so moves outside the
    // slider still arrive.
    if (Inside(knob, point)) {
        mDragging = true;
        Listen(true);
        return true;
    }
    // A press elsewhere pages up when it lands before the knob's leading edge and pages down
    // otherwise; the value itself does not change.
    bool const before = mHorizontal ? point.x < knob.left : point.y < knob.top;
    SendToParent(before ? TMessage::kSliderPageUp : TMessage::kSliderPageDown);
    return true;
}

bool TSlider::OnMouseMove(TPoint const& point) {
    // Shows the roll-over picture while the pointer is on the knob or a drag is on.
    ShowKnob(Inside(KnobRect(), point) || mDragging);
    TRect client;
    GetClientRect(&client);
    // Listening continues while the pointer is inside or a drag is on; leaving without a drag
    // stops it and restores the normal knob.
    if (Inside(client, point)) {
        Listen(true);
    } else if (!mDragging) {
        Listen(false);
        ShowKnob(false);
    }
    if (!mDragging) return false;
    // The value is the pointer's position over the whole window length, not over the knob's
    // travel. For example, x 50 on a 200-wide rail gives 0.25; SetValue clamps positions past
    // either end.
    int const length = mHorizontal ? GetWindowWidth() : GetWindowHeight();
    // A rail without length has nowhere to go but the start.
    float const value = length > 0 ? static_cast<float>(mHorizontal ? point.x : point.y) / static_cast<float>(length) : 0.0f;
    // Not quiet, so each move during a drag notifies the parent.
    SetValue(value, false);
    return true;
}

bool TSlider::OnMouseUp(TPoint const& point) {
    if (!mDragging) return false;
    // Ends the drag. Listening stops only if the button is released outside the slider.
    mDragging = false;
    ShowKnob(Inside(KnobRect(), point));
    TRect client;
    GetClientRect(&client);
    if (!Inside(client, point)) {
        Listen(false);
        ShowKnob(false);
    }
    // Tells the parent that the drag ended, after the value changes already sent during it.
    SendToParent(TMessage::kSliderMouseUp);
    return true;
}

bool TSlider::OnMouseLeave() {
    // During a drag, leaving keeps the listener and the roll-over picture so the drag can go on.
    if (mDragging) return true;
    ShowKnob(false);
    Listen(false);
    return true;
}
