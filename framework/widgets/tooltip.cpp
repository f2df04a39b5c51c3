/*
 * Runs a hover label as a state machine over kHidden, kFadingIn, kShown and kFadingOut. The
 * owner's per-frame ShowToolTip and HideToolTip calls drive it, together with the transform
 * manager's fade callbacks. ShowToolTip adds DeltaTime's frame deltas to m_timer, and
 * InitializeToolTip measures the text, places the box around the point with Place and starts a
 * fade in. Fades run on m_transform, built on the root sprite's draw spec, and the static
 * callbacks send their end back to ShowToolTipComplete or HideToolTipComplete. Update copies the
 * root's alpha, scaled by m_alphaScrimMax, into the four background vertices that Draw draws
 * before the sprites.
 */
#include "framework/widgets/tooltip.h"

#include <algorithm>
#include <cmath>

#include "framework/motion/deltatime.h"
#include "framework/widgets/fonttable.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/motion/transformmanager.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/textsprite.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "framework/core/descriptionkeys.h"

namespace {

// Text and shadow sprites share the box size w x h and the fixed flags; only the font differs.
std::shared_ptr<TTextSprite> MakeText(unsigned int w, unsigned int h, FontTable const& font)
{
    return TTextSprite::Create(w, h, 5, font.name.c_str(), font.size, font.colour, 0);
}

// One axis of the placement: the centre of a box of size plus twice the
// border, after (flag after), centred on (flag centred) or before the point,
// kept inside [low, high].
int Place(int point, int size, int border, int low, int high, bool after, bool centred)
{
    // Returns a centre. Example with size 40, border 5 and point 100: after gives min(150, high) -
    // 25 = 125, a box from 100 to 150 starting at the point, and before gives max(50, low) + 25 =
    // 75, a box from 50 to 100 ending at it. After clamps only at high and before only at low, and
    // odd sizes lose half a pixel to size / 2.
    int const half = size / 2;
    if (after)
        return std::min(point + size + 2 * border, high) - half - border;
    // Centred keeps the point unless the box would cross an edge. Example: point 10, half 20,
    // border 5 and low 0 give 0 + 25 = 25.
    if (centred) {
        if (point - half - border < low)
            return low + border + half;
        if (point + half + border > high)
            return high - border - half;
        return point;
    }
    return std::max(point - size - 2 * border, low) + border + half;
}

}  // namespace

ToolTip::ToolTip(TLuaTable* description)
{
    for (TTransformedLitVert& v : m_background)
        v = TTransformedLitVert{0, 0, 0, 0.5f, TColor32(), TColor32(0xFF000000u), 0, 0};
    m_rootSprite = TSprite::Create(0);
    m_transform = std::make_unique<TM_Transform2D>(m_rootSprite->mDrawSpec);
    // The root starts fully transparent, so the first fade in starts from alpha 0.
    m_rootSprite->mDrawSpec.mAlpha = 0;
    // Without a description every setting stays 0 and no text sprite exists, so ShowToolTip
    // returns at once.
    if (!description)
        return;
    TLuaTable& d = *description;
    m_position = LuaBind::ToUnsigned(d.GetNumber("position", 0));
    m_alphaScrimMax = static_cast<float>(d.GetNumber("alphascrimmax", 0));
    m_borderWidth = LuaBind::ToInt(d.GetNumber("borderwidth", 0));
    m_borderHeight = LuaBind::ToInt(d.GetNumber("borderheight", 0));
    m_timeInitialWait = LuaBind::ToUnsigned(d.GetNumber("timeinitialwait", 0));
    m_timeVisible = LuaBind::ToUnsigned(d.GetNumber("timevisible", 0));
    m_timer = 0;
    m_timeFade = LuaBind::ToUnsigned(d.GetNumber("timefade", 0));
    m_minX = LuaBind::ToInt(d.GetNumber("minx", 0));
    m_minY = LuaBind::ToInt(d.GetNumber("miny", 0));
    m_maxX = LuaBind::ToInt(d.GetNumber("maxx", 0));
    m_maxY = LuaBind::ToInt(d.GetNumber("maxy", 0));
    TColor32 const background(d.GetColor(str("backgroundcolor"), TColor{0, 0, 0, 0}));
    for (TTransformedLitVert& v : m_background)
        v.color = background;

    // On a missing font the constructor returns before any text sprite exists, with the background
    // colour and timings already set.
    TLuaTable* font = d.GetTable("font");
    if (!font) {
        LogError("fontTable", str(__FILE__), __LINE__, true);
        return;
    }
    TLuaTable* shadowFont = d.GetTable("fontdropshadow");
    unsigned int const w = LuaBind::ToUnsigned(d.GetNumber("w", 0));
    unsigned int const h = LuaBind::ToUnsigned(d.GetNumber("h", 0));
    // The shadow is added to the root before the text and shifted through its matrix by the
    // thickness on both axes.
    if (shadowFont) {
        int const thickness = LuaBind::ToInt(d.GetNumber("dropshadowthickness", 0));
        m_shadowSprite = MakeText(w, h, ReadFontTable(shadowFont));
        m_rootSprite->AddChild(m_shadowSprite);
        m_shadowSprite->mDrawSpec.mMatrix.m[2][0] += static_cast<float>(thickness);
        m_shadowSprite->mDrawSpec.mMatrix.m[2][1] += static_cast<float>(thickness);
    }
    m_textSprite = MakeText(w, h, ReadFontTable(font));
    m_rootSprite->AddChild(m_textSprite);
    // Both tables from GetTable are deleted here once read; deleting a null shadow table does
    // nothing.
    delete shadowFont;
    delete font;
}

ToolTip::~ToolTip()
{
    // The fade callback carries this object as its context, so the manager's entry must go before
    // the object does.
    if (TransformManager::m_instance && m_transform)
        TransformManager::m_instance->Delete(m_transform.get());
}

void ToolTip::ShowToolTip(str const& text, TPoint const& point, bool immediately)
{
    // Without its text (a description without a font) the tip never shows.
    if (!m_textSprite)
        return;
    // Without DeltaTime the timer never advances, so a tip that is not shown immediately never
    // appears.
    unsigned int const delta = DeltaTime::m_instance ? DeltaTime::m_instance->m_delta : 0;
    bool const hidden = m_state == kHidden;
    // With immediately the wait is skipped. A visible tip with other text only fades out here, and
    // the new text shows on a later call once the tip is hidden.
    if (immediately) {
        if (hidden)
            InitializeToolTip(text, point);
        else if (text != m_text)
            HideToolTip(false);
        return;
    }
    if (hidden) {
        // After a timeout or an immediate hide, the tip stays away until HideToolTip clears
        // m_dismissed.
        if (m_dismissed)
            return;
        // Example: with a 500 ms wait at 16 ms a frame, 32 calls bring the timer to 512, and the
        // 33rd call shows the tip.
        if (m_timer < m_timeInitialWait)
            m_timer += delta;
        else
            InitializeToolTip(text, point);
        return;
    }
    // Any state other than hidden, fading in included, fades out when the text changes.
    if (text != m_text) {
        HideToolTip(false);
        return;
    }
    if (m_state != kShown)
        return;
    // An m_timeVisible of 0 keeps the tip up for as long as the calls go on.
    if (m_timeVisible == 0 || m_timer < m_timeVisible) {
        m_timer += delta;
    } else {
        HideToolTip(false);
        // m_dismissed is set after HideToolTip because HideToolTip clears it.
        m_dismissed = true;
    }
}

void ToolTip::HideToolTip(bool immediately)
{
    // Clearing m_dismissed is what lets the next hover show the tip again.
    m_dismissed = false;
    // When the tip is already going or gone, only the wait restarts.
    if (m_state == kFadingOut || m_state == kHidden) {
        m_timer = 0;
        return;
    }
    if (immediately) {
        // The immediate path drops the fade and its callback. The root's alpha stays where it was,
        // and the next fade in starts from that value.
        if (TransformManager::m_instance)
            TransformManager::m_instance->Delete(m_transform.get());
        m_state = kHidden;
        // Unlike the fading path, an immediate hide leaves the tip dismissed.
        m_dismissed = true;
        m_timer = 0;
        return;
    }
    m_state = kFadingOut;
    StartFade(0.0f, &ToolTip::CallbackHideToolTipComplete);
    m_timer = 0;
}

void ToolTip::StartFade(float target, void (*done)(void*, TM_Transform*))
{
    TransformManager* manager = TransformManager::m_instance;
    if (!manager)
        return;
    // Deleting the running entry first lets a fade out interrupt a fade in, starting from the
    // current alpha.
    manager->Delete(m_transform.get());
    // The instruction set, the alpha step and the callback are allocated here and passed to Add;
    // nothing in this class frees them.
    auto* set = new TM_InstructionSet();
    set->m_instructions.push_back(
        new TM_Alpha(m_timeFade, target, m_transform->GetAlpha(), 0, TM_Instruction::ms_introOutro, true));
    manager->Add(m_transform.get(), set, new TM_TransformCallback{this, done}, nullptr);
}

void ToolTip::Update(unsigned int)
{
    // The frame time is ignored, and the box alpha is worked out on each call from the root's
    // current alpha. Example: 0.5 × 0.8 × 255 truncates to 102.
    if (m_state == kHidden)
        return;
    // Above 1 the opacity is held at full rather than wrapping round.
    float const level = 255.0f * m_rootSprite->mDrawSpec.mAlpha * m_alphaScrimMax;
    unsigned char const alpha = level >= 255.0f ? 255 : level > 0.0f ? static_cast<unsigned char>(level) : 0;
    for (TTransformedLitVert& v : m_background)
        v.color.SetAlpha(alpha);
}

void ToolTip::Draw()
{
    if (m_state == kHidden || !m_textSprite)
        return;
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->End2d();
    renderer->Begin2d();
    // The box is drawn untextured, as the two triangles m_indices gives, before the sprites, so
    // the text lies over it.
    renderer->SetTexture(nullptr);
    renderer->DrawIndexedVertices(TRenderer::kDrawTriangleList, TVertexSet(m_background, 4), m_indices, 6);
    // An identity spec is enough here, because the root's own draw spec, moved by m_transform,
    // places the text.
    m_rootSprite->Draw(TDrawSpec(), -1);
}

void ToolTip::InitializeToolTip(str const& text, TPoint const& point)
{
    if (!m_textSprite)
        return;
    m_textSprite->SetText(text);
    // Bounds are measured with an identity spec after the new text is set, so placement follows
    // the text's own size rather than w and h.
    TRect const bounds = m_textSprite->GetTextBounds(TDrawSpec());
    int const tw = bounds.right - bounds.left;
    int const th = bounds.bottom - bounds.top;
    int const x = Place(point.x, tw, m_borderWidth, m_minX, m_maxX, (m_position & kRight) != 0,
                        (m_position & kCentreX) != 0);
    int const y = Place(point.y, th, m_borderHeight, m_minY, m_maxY, (m_position & kBelow) != 0,
                        (m_position & kCentreY) != 0);
    // The centre worked out by Place becomes the root's position.
    m_transform->SetX(static_cast<float>(x));
    m_transform->SetY(static_cast<float>(y));

    // Edges are truncated toward zero after halving the text size in integers. Example: centre
    // 125, border 5 and width 40 give left 100 and right 150.
    auto edge = [](double v) { return static_cast<float>(static_cast<int>(v)); };
    float const left = edge(static_cast<double>(x) - m_borderWidth - tw / 2);
    float const right = edge(static_cast<double>(x) + m_borderWidth + tw / 2);
    float const top = edge(static_cast<double>(y) - m_borderHeight - th / 2);
    float const bottom = edge(static_cast<double>(y) + m_borderHeight + th / 2);
    // Corners go top-left, top-right, bottom-right, bottom-left, the order the triangles in
    // m_indices are built on.
    float const xs[4] = {left, right, right, left};
    float const ys[4] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; ++i) {
        m_background[i].x = xs[i];
        m_background[i].y = ys[i];
    }

    if (m_shadowSprite)
        m_shadowSprite->SetText(text);
    // m_text is what ShowToolTip compares later calls against.
    m_text = text;
    m_state = kFadingIn;
    StartFade(1.0f, &ToolTip::CallbackShowToolTipComplete);
}

void ToolTip::ShowToolTipComplete(TM_Transform*)
{
    // The timer restarts here, so m_timeVisible counts from the end of the fade in.
    m_state = kShown;
    m_timer = 0;
}

void ToolTip::HideToolTipComplete(TM_Transform*)
{
    // Returning to hidden with a zero timer restarts the initial wait for the next hover.
    m_state = kHidden;
    m_timer = 0;
}

void ToolTip::CallbackShowToolTipComplete(void* context, TM_Transform* transform)
{
    // context is the this pointer that StartFade registered.
    static_cast<ToolTip*>(context)->ShowToolTipComplete(transform);
}

void ToolTip::CallbackHideToolTipComplete(void* context, TM_Transform* transform)
{
    static_cast<ToolTip*>(context)->HideToolTipComplete(transform);
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// ToolTip.common lists the keys for text, shadow, box size, background, border and timing, and
// every key of both lists is one the constructor reads.
nbDescriptionSchemaRegistrar const s_commonToolTipKeys({"ToolTip.common", nullptr, "What every tool tip reads.",
        {{"font", TKeyKind::Table, false, "its font: file, size, colour"},
         {"fontdropshadow", TKeyKind::Table, false, "its shadow's font"},
         {"dropshadowthickness", TKeyKind::Number, false, "its shadow, pixels"},
         {"w", TKeyKind::Number, false, "its width, pixels"},
         {"h", TKeyKind::Number, false, "its height, pixels"},
         {"backgroundcolor", TKeyKind::Table, false, "its box's colour: red, green, blue, alpha from 0 to 1"},
         {"borderwidth", TKeyKind::Number, false, "space beside the text, pixels"},
         {"borderheight", TKeyKind::Number, false, "space above and below the text, pixels"},
         {"timeinitialwait", TKeyKind::Number, false, "the wait before it shows, ms"},
         {"timevisible", TKeyKind::Number, false, "how long it shows, ms"}}});

// The ToolTip set adds the placement, scrim, fade and area keys, and names ToolTip.common in its
// second field.
nbDescriptionSchemaRegistrar const s_toolTipKeys({"ToolTip", "ToolTip.common", "A tool tip.",
        {{"position", TKeyKind::Number, false, "where it stands by the pointer"},
         {"alphascrimmax", TKeyKind::Number, false, "its box's opacity against the text's, 0 to 1"},
         {"timefade", TKeyKind::Number, false, "its fade, ms"},
         {"minx", TKeyKind::Number, false, "the area it stays in, pixels"},
         {"miny", TKeyKind::Number, false, "the area it stays in, pixels"},
         {"maxx", TKeyKind::Number, false, "the area it stays in, pixels"},
         {"maxy", TKeyKind::Number, false, "the area it stays in, pixels"}}});

}  // namespace
