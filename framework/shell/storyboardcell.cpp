/*
 * Builds one story-panel cell from its script tables and draws it according to its state. The
 * constructor reads the timings and scales, then Build gathers the greyscale image, the colour
 * layers, the speech bubbles, the optional sound effects and the optional skip text. Build also
 * computes the cell's bounds and page location and places every sprite about one pivot. Drawing
 * goes through DrawControllers: one for the greyscale image, one for the bubbles, and one for each
 * run of colour layers that share a moving flag. Draw, PostDraw and DrawDialogs each choose what
 * to draw from m_state, and a bubble's voice ending is reported back through SoundComplete.
 */
#include "framework/shell/storyboardcell.h"

#include <cstdint>

#include "framework/audio/soundeffect.h"
#include "framework/core/frameworkutils.h"
#include "framework/core/logerror.h"
#include "framework/shell/storyboardbubble.h"
#include "framework/shell/storyboardlayout.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/textgraphic.h"
#include "nblib/render/textsprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"

namespace {

// Logs a fatal report for the given line and returns false, so a caller can write return
// Fail(...).
bool Fail(char const* message, int line)
{
    LogError(message, str(__FILE__), line, true);
    return false;
}

// Moves a spec up and to the left by the given vector. PlacePivot uses it to make the children
// relative to their controller's centre.
void Shift(TDrawSpec& spec, TVec2 const& by)
{
    TVec2 const at = spec.Position();
    spec.SetPosition(at.x - by.x, at.y - by.y);
}

}  // namespace

// --- Parts ---

StoryboardCell::DrawController::DrawController() : m_sprite(TSprite::Create(0)), m_transform(m_sprite->mDrawSpec) {}

// Each layer is drawn with the controller sprite's spec as its parent. Then the controller sprite
// itself is drawn; the grey image or the bubble sprites were added under it as children.
void StoryboardCell::DrawController::Draw()
{
    for (AnimatedBitmap* layer : m_layers)
        layer->Draw(m_sprite->mDrawSpec);
    m_sprite->Draw(TDrawSpec(), -1);
}

StoryboardCell::ColorLayer::ColorLayer(TLuaTable* description) : AnimatedBitmap(description)
{
    if (!description)
        return;
    // A layer counts as moving when its description has a "move" or a "rotate" table. Only the
    // table's presence matters, so each fetched table is deleted at once.
    for (char const* key : {"move", "rotate"})
        if (TLuaTable* table = description->GetTable(key)) {
            m_moving = true;
            delete table;
        }
}

void StoryboardCell::ColorLayer::Draw(TDrawSpec const& parent)
{
    // Own matrix first, alphas multiplied, the parent's mirrors toggling the
    // own ones, the parent's blend mode inherited.
    AnimatedBitmap::Draw(m_spec.Combine(parent));
}

// The sound objects are ignored; the only effect is to mark the cell's current bubble as ready.
void StoryboardCell::SoundComplete::OnComplete(std::shared_ptr<TSoundInstance>, std::shared_ptr<TSound>)
{
    m_cell->m_bubbleReady = true;
}

// --- Construction ---

StoryboardCell::StoryboardCell(TLuaTable* description, TLuaTable* cellInfo, TLuaTable* progression)
    : m_soundListener(this)
{
    // All three tables are optional here, and missing ones leave the defaults. Build then reports
    // a missing description or cellInfo.
    if (description) {
        m_name = description->GetString("name", str());
        m_alwaysOnTop = description->GetBoolean("alwaysontop", false);
        m_ignoreScaleEffects = description->GetBoolean("ignorescaleeffects", false);
    }
    if (progression)
        m_crossfade = progression->GetBoolean("crossfade", false);
    if (cellInfo)
        m_bubbleDelay = LuaBind::ToUnsigned(cellInfo->GetNumber("timebubbleenddelay", 0));

    m_greyController = std::make_shared<DrawController>();
    m_bubbleController = std::make_shared<DrawController>();
    m_greySprite = TSprite::Create(0);
    // The four skip-box vertices are opaque black with rhw 0.5. Their positions are filled in
    // later by AdjustSkipText.
    for (TTransformedLitVert& v : m_skipBox) {
        v = TTransformedLitVert{};
        v.rhw = 0.5f;
        v.color = TColor32(0, 0, 0, 255);
    }
    if (cellInfo) {
        m_scaleActive = static_cast<float>(cellInfo->GetNumber("scaleactive", 0));
        m_scaleIntro = static_cast<float>(cellInfo->GetNumber("scaleintro", 0));
        m_timeMinimum = LuaBind::ToUnsigned(cellInfo->GetNumber("timeminimum", 0));
        m_timeBubbleEndDelay = LuaBind::ToUnsigned(cellInfo->GetNumber("timebubbleenddelay", 0));
        m_timeIntro = LuaBind::ToUnsigned(cellInfo->GetNumber("timeintro", 0));
        m_timeColorFade = LuaBind::ToUnsigned(cellInfo->GetNumber("timecolorfade", 0));
        m_timeSwitch = LuaBind::ToUnsigned(cellInfo->GetNumber("timeswitch", 0));
    }
    // Build's result is dropped, so after a fatal report the cell stays partly built.
    Build(description, cellInfo);
}

bool StoryboardCell::Build(TLuaTable* description, TLuaTable* cellInfo)
{
    if (!description)
        return Fail("boundsTable", __LINE__);
    // Every handle read here goes however the set-up ends.
    struct {
        nbHeldTable bounds, location, colors, speech, colorOrder, speechOrder, speechInfo, skip, sounds;
    } t;
    if (!(t.bounds = description->GetTable("bounds")))
        return Fail("boundsTable", __LINE__);
    if (!(t.location = description->GetTable("location")))
        return Fail("locationTable", __LINE__);
    if (!(t.colors = description->GetTable("colorlayers")))
        return Fail("colorTable", __LINE__);
    if (!(t.speech = description->GetTable("speechbubbles")))
        return Fail("speechTable", __LINE__);
    if (!(t.colorOrder = t.colors->GetTable("order")))
        return Fail("colorOrderTable", __LINE__);
    if (!(t.speechOrder = t.speech->GetTable("order")))
        return Fail("speechOrderTable", __LINE__);
    if (!cellInfo || !(t.speechInfo = cellInfo->GetTable("speechinfo")))
        return Fail("speechInfoTable", __LINE__);
    // skiptext and sounds are optional; a null handle just skips its part below.
    t.skip = cellInfo->GetTable("skiptext");
    t.sounds = description->GetTable("sounds");

    if (t.sounds) {
        // The group is read once. With groupid 2, each sound table gets groupid=2 before
        // SoundEffect::Create reads it. Entries that are not tables are skipped, and an effect
        // that fails to create is silently left out.
        double const group = cellInfo->GetNumber("groupid", 0);
        nbForEachEntry(*t.sounds, [this, group](TLuaObjectWrapper const&, TLuaTable& value) {
            if (!nbHoldsTable(&value))
                return;
            // The panel's group is written into the script's own table.
            if (LuaBind::ToInt(group) != 0)
                value.Assign(str("groupid"), static_cast<double>(LuaBind::ToInt(group)));
            if (std::shared_ptr<SoundEffect> effect = SoundEffect::Create(&value))
                m_soundEffects.push_back(effect);
        });
    }

    int const x = LuaBind::ToInt(t.bounds->GetNumber("x", 0));
    int const y = LuaBind::ToInt(t.bounds->GetNumber("y", 0));
    // Right and bottom are saturated sums: x=100, w=200 gives right 300.
    m_bounds = TRect{x, y, nbSaturateInt(int64_t(x) + LuaBind::ToInt(t.bounds->GetNumber("w", 0))),
                     nbSaturateInt(int64_t(y) + LuaBind::ToInt(t.bounds->GetNumber("h", 0)))};

    str const grey = description->GetString("greyscale", str());
    if (grey.length())
        m_greySprite->SetTexture(TTexture::Get(grey, 0));
    // The centre flag is set even when there is no greyscale texture.
    m_greySprite->mDrawSpec.mFlags |= kDrawUseCenter;

    int const layers = t.colorOrder->GetSize();
    // Layers are taken in the order table's sequence, from 1 to n. A name with no matching layer
    // table fails the build, and the layers read before it are kept. Each layer starts paused.
    for (int i = 1; i <= layers; ++i) {
        str const name = t.colorOrder->GetString(static_cast<double>(i), str());
        nbHeldTable layer;
        if (!(layer = t.colors->GetTable(name.c_str())))
            return Fail("layerTable", __LINE__);
        auto colour = std::make_shared<ColorLayer>(layer);
        colour->AnimatedBitmap::Pause();
        m_colorLayers.push_back(colour);
    }
    int const bubbles = t.speechOrder->GetSize();
    for (int i = 1; i <= bubbles; ++i) {
        str const name = t.speechOrder->GetString(static_cast<double>(i), str());
        nbHeldTable bubble;
        if (!(bubble = t.speech->GetTable(name.c_str())))
            return Fail("speechBubbleTable", __LINE__);
        // Every bubble gets the same speechinfo table; neither table is kept by the bubble.
        m_bubbles.push_back(std::make_shared<StoryboardBubble>(bubble, t.speechInfo));
    }
    m_nextBubble = 0;

    m_greyController->m_sprite->AddChild(m_greySprite);
    // The groups must exist before PlacePivot, which positions each group's controller.
    BuildColorGroups();
    for (auto const& bubble : m_bubbles) {
        m_bubbleController->m_sprite->AddChild(bubble->GetImageSprite());
        m_bubbleController->m_sprite->AddChild(bubble->GetTextSprite());
    }

    int const dx = LuaBind::ToInt(t.location->GetNumber("x", 0));
    int const dy = LuaBind::ToInt(t.location->GetNumber("y", 0));
    // The location is the bounds moved by the location offset: bounds (10,20,110,70) with offset
    // (5,-5) give (15,15,115,65).
    m_location = TRect{nbSaturateInt(int64_t(m_bounds.left) + dx), nbSaturateInt(int64_t(m_bounds.top) + dy),
                       nbSaturateInt(int64_t(m_bounds.right) + dx), nbSaturateInt(int64_t(m_bounds.bottom) + dy)};
    // PlacePivot needs both m_bounds and m_location. m_home then records the resting location.
    PlacePivot();
    m_home = m_location;

    if (t.skip) {
        nbHeldTable font;
        if (!(font = t.skip->GetTable("font")))
            return Fail("No font table for skipText!", __LINE__);
        str const fontName = font->GetString(1, str());
        m_skipText = TTextSprite::Create(LuaBind::ToUnsigned(t.skip->GetNumber("w", 0)),
                                         LuaBind::ToUnsigned(t.skip->GetNumber("h", 0)),
                                         TTextGraphic::kRight | TTextGraphic::kBottom, fontName.c_str(),
                                         LuaBind::ToUnsigned(font->GetNumber(2, 0)), font->GetColor(3, TColor()), 0);
        m_skipText->SetText(t.skip->GetString("text", str()));
        m_skipOffset = LuaBind::ToUnsigned(t.skip->GetNumber("offset", 0));
        m_skipColor = t.skip->GetColor(str("color"), TColor());
        m_skipHilight = t.skip->GetColor(str("hilight"), TColor());
    }
    return true;
}

void StoryboardCell::BuildColorGroups()
{
    // Runs of layers with the same moving flag share a controller; with no
    // layer at all there is one empty group.
    auto first = std::make_shared<DrawController>();
    // Moving flags F, F, T, F give three groups: [F,F], [T], [F].
    first->m_moving = !m_colorLayers.empty() && m_colorLayers.front()->m_moving;
    m_colorGroups.push_back(first);
    for (auto const& layer : m_colorLayers) {
        if (layer->m_moving != m_colorGroups.back()->m_moving) {
            auto group = std::make_shared<DrawController>();
            group->m_moving = layer->m_moving;
            m_colorGroups.push_back(group);
        }
        m_colorGroups.back()->m_layers.push_back(layer.get());
    }
}

void StoryboardCell::PlacePivot()
{
    // centre is the pivot relative to the location, and translation is the pivot relative to the
    // bounds. With location left 15, bounds left 10 and pivot x 65, centre is 50 and translation
    // is 55.
    TVec2 const pivot = nbStoryboardPivot(m_location, m_scaleActive);
    TVec2 const centre(pivot.x - static_cast<float>(m_location.left), pivot.y - static_cast<float>(m_location.top));
    TVec2 const translation(pivot.x - static_cast<float>(m_bounds.left), pivot.y - static_cast<float>(m_bounds.top));
    auto place = [&](DrawController& controller) {
        TDrawSpec spec;
        spec.SetPosition(translation.x, translation.y);
        spec.mCenter = centre;
        spec.mFlags |= kDrawUseCenter;
        controller.m_sprite->mDrawSpec = spec;
    };
    place(*m_greyController);
    place(*m_bubbleController);
    for (auto const& group : m_colorGroups)
        place(*group);
    // Everything under the controllers grows about the same point.
    Shift(m_greySprite->mDrawSpec, centre);
    for (auto const& bubble : m_bubbles) {
        Shift(bubble->GetImageSprite()->mDrawSpec, centre);
        Shift(bubble->GetTextSprite()->mDrawSpec, centre);
    }
    for (auto const& layer : m_colorLayers)
        layer->m_spec.SetPosition(-centre.x, -centre.y);
}

StoryboardCell::~StoryboardCell() = default;

// --- Queries ---

bool StoryboardCell::CreateTextures()
{
    for (auto const& bubble : m_bubbles)
        if (!bubble->CreateTextures())
            return false;
    return true;
}

// A hit counts only while skip text exists, inside the rectangle AdjustSkipText last computed.
bool StoryboardCell::HitTest(TPoint const& point) const { return m_skipText && m_skipRect.Contains(point); }

float StoryboardCell::GetCenterX() const
{
    // The grey controller's centre is the pivot relative to the cell's location.
    return m_greyController ? m_greyController->m_sprite->mDrawSpec.mCenter.x : 0.0f;
}

float StoryboardCell::GetCenterY() const
{
    return m_greyController ? m_greyController->m_sprite->mDrawSpec.mCenter.y : 0.0f;
}

void StoryboardCell::HideSkipBox() { m_skipText.reset(); }

TVec2 StoryboardCell::TargetPosition() const
{
    TVec2 const centre = m_greyController->m_sprite->mDrawSpec.mCenter;
    // centre + (location - bounds) equals the pivot relative to the bounds, the translation
    // PlacePivot used: in that example, 50 + 5 = 55.
    return TVec2(centre.x + static_cast<float>(int64_t(m_location.left) - m_bounds.left),
                 centre.y + static_cast<float>(int64_t(m_location.top) - m_bounds.top));
}

// --- Skip text ---

void StoryboardCell::AdjustSkipText()
{
    // Clearing the flag lets PostDraw draw the box, even when there is no skip text to place.
    m_skipTextPending = false;
    if (!m_skipText)
        return;
    TRect const text = m_skipText->GetTextBounds(TDrawSpec());
    int64_t const w = int64_t(text.right) - text.left;
    int64_t const h = int64_t(text.bottom) - text.top;
    int64_t const offset = m_skipOffset;
    // The box is anchored at the grey controller's rect, widened by 2 pixels. With right 300,
    // bottom 200, an 80 by 20 text and offset 4: right becomes 302 and bottom 202, the text sits
    // at (298,198), and the box's left and top are 214 and 174.
    m_skipRect = m_greyController->m_sprite->GetRect(TDrawSpec(), -1);
    m_skipRect.right = nbSaturateInt(int64_t(m_skipRect.right) + 2);
    m_skipRect.bottom = nbSaturateInt(int64_t(m_skipRect.bottom) + 2);
    int64_t const right = m_skipRect.right;
    int64_t const bottom = m_skipRect.bottom;
    m_skipText->mDrawSpec.SetPosition(static_cast<float>(right - offset), static_cast<float>(bottom - offset));
    float const left = static_cast<float>(right - w - 2 * offset);
    float const top = static_cast<float>(bottom - h - 2 * offset);
    float const corners[4][2] = {{left, top},
                                 {static_cast<float>(right), top},
                                 {static_cast<float>(right), static_cast<float>(bottom)},
                                 {left, static_cast<float>(bottom)}};
    for (int i = 0; i < 4; ++i) {
        m_skipBox[i].x = corners[i][0];
        m_skipBox[i].y = corners[i][1];
    }
    m_skipRect.left = nbSaturateInt(right - w - 2 * offset);
    m_skipRect.top = nbSaturateInt(bottom - h - 2 * offset);
}

// --- Drawing ---

void StoryboardCell::Draw()
{
    // This pass covers the grey states and the settled colour state. The other states are drawn in
    // PostDraw.
    if (m_state == kGreyIntro || m_state == kGreyShown)
        m_greyController->Draw();
    else if (m_state == kNormal)
        DrawColorLayers();
}

void StoryboardCell::PostDraw()
{
    switch (m_state) {
    case kColorIntro:
    case kTalking:
    case kFinished:
    case kFadingAway:
    case kFadingIn:
        DrawColorLayers();
        break;
    case kGreyToColor:
        DrawColorLayers();
        m_greyController->Draw();
        break;
    default:
        break;
    }
    TRenderer* renderer = TRenderer::PeekInstance();
    // The skip box is shown only while the cell is talking and after AdjustSkipText has placed it.
    if (!renderer || !m_skipText || m_state != kTalking || m_skipTextPending)
        return;
    // A fresh 2D batch, so the box lies over everything drawn so far.
    renderer->End2d();
    renderer->Begin2d();
    // With no texture, the vertex colour, black, fills the box.
    renderer->SetTexture(nullptr);
    renderer->DrawIndexedVertices(TRenderer::kDrawTriangleList, TVertexSet(m_skipBox, 4), m_skipIndices, 6);
    m_skipText->Draw(TDrawSpec(), -1);
}

void StoryboardCell::DrawDialogs()
{
    // The bubbles are drawn only in the states from talking onward, and in the normal state.
    if (m_state == kTalking || m_state == kFinished || m_state == kNormal || m_state == kFadingAway)
        m_bubbleController->Draw();
}

void StoryboardCell::DrawColorLayers()
{
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer)
        return;
    // The renderer's clip is restored after each group, so every group starts from the caller's
    // clip.
    TURect const saved = renderer->GetClippingRectangle();
    for (auto const& group : m_colorGroups) {
        // The clip is the grey sprite's rect under the controller's current spec, inset by 1 pixel
        // on each side and limited to the page.
        TRect clip = m_greySprite->GetRect(m_greyController->m_sprite->mDrawSpec, -1);
        clip = TRect{nbSaturateInt(int64_t(clip.left) + 1), nbSaturateInt(int64_t(clip.top) + 1),
                     nbSaturateInt(int64_t(clip.right) - 1), nbSaturateInt(int64_t(clip.bottom) - 1)};
        clip.Intersect(clip, TRect{0, 0, kStoryboardPageWidth, kStoryboardPageHeight});
        // Nothing of the group can show outside the cell.
        if (clip.left >= clip.right || clip.top >= clip.bottom)
            continue;
        // After the intersection with a page that starts at 0, none of the coordinates is negative
        // when cast to unsigned.
        renderer->SetClippingRectangle(TURect{static_cast<unsigned int>(clip.left), static_cast<unsigned int>(clip.top),
                                              static_cast<unsigned int>(clip.right),
                                              static_cast<unsigned int>(clip.bottom)});
        group->Draw();
        renderer->SetClippingRectangle(saved);
    }
}
