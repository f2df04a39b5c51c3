/*
 * Runs the spyglass search: a viewfinder follows the pointer and the sightings are clicked in
 * their listed order. Each tick places the viewfinder and derives the clear rectangle from its
 * frame. It also moves the mask vertices round that rectangle and sets their alpha, and while
 * playing shows frame 1 when the viewfinder touches the current target. Only the first remaining
 * target is drawn and clickable. A hit removes it, counts it, plays the shutter, and then starts
 * the finale or shows the dialog listed for that count. Draw puts the mask in its own pass over
 * the viewfinder.
 */
#include "game/minigames/minigamespyglass.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "framework/audio/soundeffect.h"
#include "framework/core/descriptionkeys.h"
#include "framework/core/logerror.h"
#include "framework/core/settings.h"
#include "framework/motion/deltatime.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowstyle.h"

namespace {

char const* const kSourceFile = "minigamespyglass";

using TablePtr = std::unique_ptr<TLuaTable>;

// Four bands round the clear rectangle: left, top, bottom, right.
unsigned short const kMaskIndices[24] = {0, 1, 2, 1, 2, 3, 1, 4, 5, 4, 5, 6, 7, 8, 3, 8, 3, 9, 4, 10, 9, 10, 9, 11};

// Held within int: the clear rectangle follows a mouse a script cannot
// steer, but its size and the art's registration point come from data.
int Clamp(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// Edges are inclusive, so rectangles that only share an edge or a corner count as touching.
bool Touch(TRect const& a, TRect const& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace

TWindow* MinigameSpyglassDynamicCreate() { return new MinigameSpyglass(); }

intptr_t MinigameSpyglass::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("MinigameSpyglass", &MinigameSpyglassDynamicCreate);
    return id;
}

MinigameSpyglass::MinigameSpyglass() : m_viewfinder(TAnimatedSprite::Create(0))
{
    for (TTransformedLitVert& v : m_maskVertices) {
        v = TTransformedLitVert{};
        v.rhw = 0.5f;
        v.color = TColor32(0, 0, 0, 0);
    }
    // Vertices 0, 2, 10 and 11 are set only here and stay fixed; SetMaskPositions rewrites the
    // other eight each tick.
    for (int i : {2, 3, 9, 11})
        m_maskVertices[i].y = kMaskBottom;
    for (int i : {10, 11})
        m_maskVertices[i].x = kMaskRight;
    // Copied into the member the draw call reads.
    std::memcpy(m_maskIndices, kMaskIndices, sizeof m_maskIndices);
}

MinigameSpyglass::~MinigameSpyglass() = default;

// --- Building ---

void MinigameSpyglass::PostChildrenInit(TWindowStyle& style)
{
    Minigame::PostChildrenInit(style);
    if (m_broken)
        return;

    TablePtr const viewfinder(style.GetTable(str("viewfinder")));
    // Both tables are required; a missing one is logged as fatal and leaves a broken game that
    // neither animates nor draws.
    if (!viewfinder) {
        LogError("Cannot find 'viewfinder' table in MinigameSpyglass!", str(kSourceFile), __LINE__, true);
        m_broken = true;
        return;
    }
    TablePtr const sightings(style.GetTable(str("sightings")));
    if (!sightings) {
        LogError("Cannot find 'sightings' table in MinigameSpyglass!", str(kSourceFile), __LINE__, true);
        m_broken = true;
        return;
    }

    str const image = viewfinder->GetString("image", str());
    if (image.length())
        if (auto texture = TAnimatedTexture::Get(image, str(), str()))
            m_viewfinder->SetTexture(texture);

    // Defaults to 0. It caps both the viewfinder's lowest position and the clear band of the mask.
    m_maxY = LuaBind::ToInt(style.GetNumber(str("maxy"), 0));
    m_maskAlpha = static_cast<float>(viewfinder->GetNumber("alpha", 0));
    // Only the width and height matter here; OnTaskAnimate moves the rectangle every tick.
    m_clear = TRect{0, 0, LuaBind::ToInt(viewfinder->GetNumber("w", 0)), LuaBind::ToInt(viewfinder->GetNumber("h", 0))};

    if (TablePtr const shutter{style.GetTable(str("soundshutter"))})
        m_soundShutter = SoundEffect::Create(shutter.get());

    // Listed order is finding order: the front of m_targets is always the one to find next.
    int const count = sightings->GetSize();
    for (int i = 1; i <= count; ++i) {
        TablePtr const entry(sightings->GetTable(i));
        // A non-table entry is skipped, so later sightings move up one place.
        if (!entry) {
            LogError("MinigameSpyglass: a sighting that is not a table is left out", str(kSourceFile), __LINE__, false);
            continue;
        }
        auto target = TSprite::Create(0);
        str const name = entry->GetString("image", str());
        if (name.length())
            target->SetTexture(TTexture::Get(name, 0));
        target->mDrawSpec.SetPosition(static_cast<float>(entry->GetNumber("x", 0)),
                                      static_cast<float>(entry->GetNumber("y", 0)));
        target->mDrawSpec.mCenter = TVec2(0, 0);
        target->mDrawSpec.mFlags |= kDrawUseCenter;
        m_targets.push_back(target);
    }

    if (TablePtr const dialogs{style.GetTable(str("dialogsonfound"))}) {
        int const n = dialogs->GetSize();
        for (int i = 1; i <= n; ++i)
            m_foundDialogs.push_back(LuaBind::ToUnsigned(dialogs->GetNumber(i, 0)));
    }
}

// --- Per frame ---

bool MinigameSpyglass::OnTaskAnimate()
{
    if (m_broken)
        return true;

    TPoint const mouse = Settings::m_instance ? Settings::m_instance->m_mousePosition : TPoint();
    std::shared_ptr<TAnimatedTexture> const texture = m_viewfinder->GetAnimatedTexture();
    TPoint const reg = texture ? texture->GetRegistrationPoint(0) : TPoint();
    TRect const frame = texture ? texture->GetFrameRect(0) : TRect();
    long long const frameWidth = static_cast<long long>(frame.right) - frame.left;
    long long const width = static_cast<long long>(m_clear.right) - m_clear.left;
    // Width and height come from the previous tick's rectangle, which keeps its size. For example,
    // clear width 100 in a frame 120 wide gives inset -10, so the clear view starts 10 px inside
    // the frame's left and top.
    long long const height = static_cast<long long>(m_clear.bottom) - m_clear.top;
    // The same inset on both axes: centred across the frame, as far below
    // its top edge as in from its left.
    long long const inset = (width - frameWidth) / 2;

    // The eyepiece looks at the bay only: with the pointer down among the
    // buttons it rests on the bay's lowest row instead of covering them.
    long long y = mouse.y;
    // The frame's bottom lies frame height minus reg.y below the pointer. For example, a frame 200
    // tall with reg.y 100 and maxY 600 keeps y at 500 or above none.
    if (texture)
        y = std::min(y, static_cast<long long>(m_maxY) - (static_cast<long long>(frame.bottom) - frame.top - reg.y));
    m_viewfinder->mDrawSpec.SetPosition(static_cast<float>(mouse.x), static_cast<float>(y));
    // Clamped to int; right and bottom keep the width and height unless they too are clamped.
    m_clear.left = Clamp(static_cast<long long>(mouse.x) - reg.x - inset);
    m_clear.top = Clamp(y - reg.y - inset);
    m_clear.right = Clamp(m_clear.left + width);
    m_clear.bottom = Clamp(m_clear.top + height);

    // The darkness fades in and out with the window.
    auto const alpha = static_cast<unsigned char>(LuaBind::ToInt(m_maskAlpha * 255.0f * m_windowSpec.mAlpha) & 0xff);
    // For example, mask alpha 0.6 with the window fully shown gives 153.
    for (TTransformedLitVert& v : m_maskVertices)
        v.color.SetAlpha(alpha);
    // Moves the mask corners onto the rectangle just computed.
    SetMaskPositions();

    if (m_soundShutter)
        m_soundShutter->Update(DeltaTime::m_instance ? DeltaTime::m_instance->m_delta : 0);

    if (m_state == kMinigamePlaying) {
        if (TSprite* target = CurrentTarget()) {
            // Both rectangles are taken under the window spec; any contact shows frame 1.
            bool const inView = Touch(m_viewfinder->GetRect(m_windowSpec, -1), target->GetRect(m_windowSpec, -1));
            m_viewfinder->SetCurrentFrame(inView ? 1 : 0);
        } else {
            // Nothing to look for: the search is over before it began.
            StartFinale(false);
        }
    }
    return Minigame::OnTaskAnimate();
}

void MinigameSpyglass::SetMaskPositions()
{
    auto const f = [](int v) { return static_cast<float>(v); };
    float const l = f(m_clear.left), r = f(m_clear.right);
    // Both band edges stop at maxY. For example, top 580 and bottom 680 with maxY 600 give 580 and
    // 600, so below 600 the mask stays closed.
    float const y1 = f(std::min(m_clear.top, m_maxY));
    float const y2 = f(std::min(m_clear.bottom, m_maxY));
    struct Corner {
        int vertex;
        float x, y;
    } const corners[] = {{1, l, 0},  {3, l, kMaskBottom}, {4, r, 0},  {5, l, y1},
                         {6, r, y1}, {7, l, y2},          {8, r, y2}, {9, r, kMaskBottom}};
    for (Corner const& c : corners) {
        m_maskVertices[c.vertex].x = c.x;
        m_maskVertices[c.vertex].y = c.y;
    }
}

// --- Mouse ---

bool MinigameSpyglass::OnMouseDown(TPoint const& point)
{
    if (m_broken || m_state != kMinigamePlaying)
        return false;
    TSprite* target = CurrentTarget();
    // Only the current target is clickable; a click on empty space or on a later sighting is not
    // taken.
    if (!target || !target->HitTest(point, m_windowSpec, -1, -1))
        return false;
    // The next sighting becomes current for drawing, the view test and clicks.
    m_targets.erase(m_targets.begin());
    ++m_foundCount;
    if (m_soundShutter)
        m_soundShutter->Play(nullptr);
    if (m_targets.empty()) {
        StartFinale(false);
    } else if (std::find(m_foundDialogs.begin(), m_foundDialogs.end(), m_foundCount) != m_foundDialogs.end()) {
        // For example, a window named Bay after its third find shows Bay_dialog_found3.
        ShowDialog(str::getFormatted("%s_dialog_found%d", GetName().c_str(), static_cast<int>(m_foundCount)));
    }
    return false;
}

// --- Drawing ---

void MinigameSpyglass::Draw()
{
    if (m_broken)
        return;
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer)
        return;
    bool const opened = !renderer->In2d() && renderer->Begin2d();
    Minigame::Draw();
    if (TSprite* target = CurrentTarget())
        target->Draw(m_windowSpec, -1);
    m_viewfinder->Draw(m_windowSpec, -1);
    // The mask goes over the viewfinder, darkening what reaches outside
    // the clear rectangle, untextured in a pass of its own.
    if (opened) {
        renderer->End2d();
        renderer->Begin2d();
    }
    renderer->SetTexture(nullptr);
    // Twelve vertices and twenty-four indices, making eight triangles.
    renderer->DrawIndexedVertices(TRenderer::kDrawTriangleList, TVertexSet(m_maskVertices, 12), m_maskIndices, 24);
    // A pass that was already open is left open for the caller.
    if (opened)
        renderer->End2d();
}

// --- Description keys ---

namespace {

using K = TKeyKind;

// Marks viewfinder and sightings as required, matching the two fatal checks in PostChildrenInit.
nbDescriptionSchemaRegistrar const s_keys({
    "MinigameSpyglass", "Minigame", "The spyglass search: targets found in order through a moving clear view.",
    {{"viewfinder", K::Table, true, "the viewfinder and the clear view", "MinigameSpyglass.viewfinder"},
     {"sightings", K::Table, true, "the targets in finding order", "MinigameSpyglass.sighting[]"},
     {"maxy", K::Number, false, "the clear view is cut off at this row; below it the mask stays closed, pixels"},
     {"soundshutter", K::Table, false, "sound effect: a target is found"},
     {"dialogsonfound", K::Table, false, "find counts after which \"<name>_dialog_found<count>\" is shown"}}});

nbDescriptionSchemaRegistrar const s_viewfinderKeys({
    "MinigameSpyglass.viewfinder", nullptr, "The viewfinder and the clear view through it.",
    {{"image", K::String, false, "animation: frame 0 searching, frame 1 a target in view"},
     {"alpha", K::Number, false, "darkness of the mask, 0 to 1"},
     {"w", K::Number, false, "width of the clear view, pixels"},
     {"h", K::Number, false, "height of the clear view, pixels"}}});

nbDescriptionSchemaRegistrar const s_sightingKeys({
    "MinigameSpyglass.sighting", nullptr, "One target to find.",
    {{"image", K::String, false, "image file"},
     {"x", K::Number, false, "left edge, pixels"},
     {"y", K::Number, false, "top edge, pixels"}}});

}  // namespace
