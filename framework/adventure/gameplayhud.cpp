/*
 * Builds the play screen's bottom bar from its window style, draws it, and manages the row of
 * inventories that scroll across it. PostChildrenInit reads the images, bounds, timings and
 * buttons once. UpdateInventoryPositions picks the contiguous run of m_inventories that fits the
 * bounds, and SlotPositions and ParkOutsideRun turn that run into positions; the start and end
 * flags then set the scroll buttons. Switching to the hint-selection layout takes three steps:
 * ShowHintableInventory or ShowNormalInventory slides the current run out, the last mover's
 * callback only records a pending reveal, and the next OnTaskAnimate runs that reveal, which swaps
 * the list and slides the new run in. Progress is a found/total count, shown by clipping the
 * progress bar's source rectangle and saved as two bytes.
 */
#include "framework/adventure/gameplayhud.h"

#include <algorithm>
#include <cstdint>

#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/widgets/qfbutton.h"
#include "framework/screens/screenutils.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/windowstyle.h"
#include "framework/core/descriptionkeys.h"

namespace {

// An image table of the style ("image", "x", "y") as a sprite whose position
// is its top-left corner; null (reported as fatal) when the table is absent.
std::shared_ptr<TSprite> ReadImage(TWindowStyle& style, char const* key, char const* missing)
{
    TLuaTable* table = style.GetTable(str(key));
    if (!table) {
        LogError(missing, str(__FILE__), __LINE__, true);
        return nullptr;
    }
    std::shared_ptr<TSprite> sprite = TSprite::Create(0, TTexture::Get(table->GetString("image", str()), 0));
    sprite->mDrawSpec.SetPosition(static_cast<float>(table->GetNumber("x", 0)),
                                  static_cast<float>(table->GetNumber("y", 0)));
    sprite->mDrawSpec.mFlags |= kDrawUseCenter;
    sprite->mDrawSpec.mCenter = TVec2(0, 0);
    // The table is deleted once its values are read; the sprite keeps only the texture and the
    // position.
    delete table;
    return sprite;
}

void EnableButton(QFButton* button, bool enable, bool animate)
{
    // A button may be missing from the description, so every enable goes through this null check.
    if (button)
        button->Enable(enable, animate);
}

}  // namespace

TWindow* GameplayHudDynamicCreate()
{
    return new GameplayHud();
}

intptr_t GameplayHud::ClassId()
{
    // The function-local static registers the class on the first call only; every later call
    // returns the same id.
    static intptr_t const id = nbRegisterWindowClass("GameplayHud", &GameplayHudDynamicCreate);
    return id;
}

GameplayHud::GameplayHud()
{
    // The hint transform is built on m_hintSpec, so its alpha fades change the spec that Draw
    // reads.
    m_hintTransform = std::make_unique<TM_Transform2D>(m_hintSpec);
    // Both callbacks carry this HUD as their context, which the static handlers cast back.
    m_hideNormalComplete = Callback{this, &GameplayHud::CallbackHideNormalInventoryComplete};
    m_hideHintableComplete = Callback{this, &GameplayHud::CallbackHideHintableInventoryComplete};
}

GameplayHud::~GameplayHud() {}

// --- Building ---

void GameplayHud::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    m_background = ReadImage(style, "background", "No background table for GameplayHud!");
    // A missing required image returns at once. Everything read after it stays unset: the bounds,
    // the timings and the buttons, which stay null.
    if (!m_background)
        return;
    m_foreground = ReadImage(style, "foreground", "No foreground table for GameplayHud!");
    if (!m_foreground)
        return;
    m_progressBar = ReadImage(style, "progressbar", "No progressbar table for GameplayHud!");
    if (!m_progressBar)
        return;
    // The bar starts empty: only a source rectangle of no width is drawn.
    m_progressBar->mDrawSpec.mFlags |= kDrawUseSrcRect;
    // A sprite without a texture gets a zero-height rectangle instead of a null dereference.
    unsigned int const barHeight = m_progressBar->mTexture ? m_progressBar->mTexture->GetHeight() : 0;
    m_progressBar->mDrawSpec.mSrcRect = TRect{0, 0, 0, static_cast<int>(barHeight)};

    // The hint background is optional; without it Draw falls back to a tinted copy of the
    // background.
    if (TLuaTable* hint = style.GetTable(str("hintbackground"))) {
        m_hintBackground = TTexture::Get(hint->GetString("image", str()), 0);
        m_hintSpec.SetPosition(static_cast<float>(hint->GetNumber("x", 0)),
                               static_cast<float>(hint->GetNumber("y", 0)));
        m_hintSpec.mFlags |= kDrawUseCenter;
        m_hintSpec.mCenter = TVec2(0, 0);
        delete hint;
    }

    TLuaTable* bounds = style.GetTable(str("inventorybounds"));
    if (!bounds) {
        LogError("No inventorybounds table for GameplayHud!", str(__FILE__), __LINE__, true);
        return;
    }
    int const x = LuaBind::ToInt(bounds->GetNumber("x", 0));
    int const y = LuaBind::ToInt(bounds->GetNumber("y", 0));
    // x, y, w, h become left, top, right, bottom. Example: x 100, y 500, w 600, h 80 gives (100,
    // 500, 700, 580).
    m_bounds = TRect{x, y, x + LuaBind::ToInt(bounds->GetNumber("w", 0)), y + LuaBind::ToInt(bounds->GetNumber("h", 0))};
    delete bounds;

    // Each number is read from the style's top level, defaults to 0 and is converted to unsigned.
    auto number = [&](char const* key) { return LuaBind::ToUnsigned(style.GetNumber(str(key), 0)); };
    m_progressExtension = number("progressbarcollisionextension");
    m_hintFadeTime = number("hintbackgroundfadetime");
    m_minGap = number("inventoryminhorzgap");
    m_vertPlacement = number("inventoryvertplacement");
    m_hideDelay = number("inventoryhidedelay");
    m_minWidth = number("inventoryminwidth");

    auto button = [&](char const* name) -> QFButton* {
        // A child is kept only if it has this name and is a QFButton; otherwise the pointer stays
        // null, which EnableButton tolerates.
        TWindow* window = GetChildWindow(str(name), -1);
        return window && window->IsKindOf(QFButton::ClassId()) ? static_cast<QFButton*>(window) : nullptr;
    };
    m_leftButton = button("inventoryleft");
    m_rightButton = button("inventoryright");
    m_pauseButton = button("pause");

    // IsOverProgressBar reuses this translation to bring a screen point into the window's
    // coordinates.
    m_inventorySpec.SetPosition(static_cast<float>(-GetRect().left), static_cast<float>(-GetRect().top));
    // The glow starts invisible and only a fade-in raises it.
    m_hintTransform->SetAlpha(0.0f);
    m_hintColour = style.GetColor(str("colorhintbackground"), TColor{0, 0, 0, 1});
    // Both scroll buttons start disabled, without animation; the first layout pass enables them as
    // far as the run allows.
    EnableButton(m_leftButton, false, false);
    EnableButton(m_rightButton, false, false);
}

// --- Drawing and hit tests ---

void GameplayHud::Draw()
{
    TRenderer* renderer = TRenderer::GetInstance();
    // 2D mode is entered only when it is not already active, and it is ended only if this call
    // entered it. Draw therefore works both inside and outside a caller's 2D block.
    bool const entered = !renderer->In2d() && renderer->Begin2d();
    TDrawSpec const plain;
    if (m_background)
        m_background->Draw(plain, -1);
    // At alpha 0 the glow is skipped entirely.
    float const hintAlpha = m_hintSpec.mAlpha;
    if (hintAlpha > 0.0f) {
        if (m_hintBackground) {
            m_hintBackground->DrawSprite(m_hintSpec);
        } else if (m_background) {
            // No image: the background again, tinted and added over itself.
            TDrawSpec const kept = m_background->mDrawSpec;
            m_background->mDrawSpec.mColor = m_hintColour;
            m_background->mDrawSpec.mAlpha = hintAlpha * m_hintColour.a;
            m_background->mDrawSpec.mBlendMode = TRenderer::kBlendAdditiveAlpha;
            // The renderer's blend mode is set to match and is put back to normal after the draw.
            renderer->SetBlendMode(TRenderer::kBlendAdditiveAlpha);
            m_background->Draw(plain, -1);
            renderer->SetBlendMode(TRenderer::kBlendNormal);
            m_background->mDrawSpec = kept;
        }
    }
    // Equipped inventories are skipped. The rest are drawn after the glow and before the
    // foreground and the progress bar, which cover them.
    for (GameplayInventory* inventory : m_inventories)
        if (!(inventory->m_flags & GameplayInventory::kEquipped))
            inventory->Draw(m_inventorySpec);
    if (m_foreground)
        m_foreground->Draw(plain, -1);
    if (m_progressBar)
        m_progressBar->Draw(plain, -1);
    if (entered)
        renderer->End2d();
}

bool GameplayHud::HitTest(TPoint const& point)
{
    TPoint const local{point.x - GetRect().left, point.y - GetRect().top};
    TDrawSpec const plain;
    // A pixel counts when its alpha is 127 or more. The foreground is tested first, but a hit on
    // either image gives true.
    if (m_foreground && m_foreground->HitTest(local, plain, 127))
        return true;
    return m_background && m_background->HitTest(local, plain, 127);
}

bool GameplayHud::IsOverProgressBar(TPoint const& point)
{
    if (!m_progressBar)
        return false;
    // The offset comes from the inventory spec's matrix, which PostChildrenInit translated by
    // minus the window's left and top.
    int const x = static_cast<int>(static_cast<float>(point.x) + m_inventorySpec.mMatrix.m[2][0]);
    int const y = static_cast<int>(static_cast<float>(point.y) + m_inventorySpec.mMatrix.m[2][1]);
    // The whole image counts, not only the part that shows the progress.
    m_progressBar->mDrawSpec.mFlags &= ~static_cast<unsigned int>(kDrawUseSrcRect);
    // The flag is cleared only for this measurement and set again at once, so drawing still clips
    // to the progress.
    TRect const r = m_progressBar->GetRect(TDrawSpec(), -1);
    m_progressBar->mDrawSpec.mFlags |= kDrawUseSrcRect;
    // The extension is capped at 0x3FFFFFFF before the cast so that it stays a positive int.
    // Example: extension 4 around a rectangle from left 10 to right 110 accepts x from 6 to 113.
    int const e = static_cast<int>(std::min(m_progressExtension, 0x3FFFFFFFu));
    return r.left - e <= x && x < r.right + e && r.top - e <= y && y < r.bottom + e;
}

// --- Progress and the save record ---

void GameplayHud::SetNumberOfItemPartsFound(unsigned int found)
{
    // The count is stored even without a bar, because the save record reads it.
    m_partsFound = found;
    if (!m_progressBar)
        return;
    unsigned int const width = m_progressBar->mTexture ? m_progressBar->mTexture->GetWidth() : 0;
    // A level without parts shows no progress (rather than dividing by 0).
    float const share = m_totalItemParts ? static_cast<float>(found) / static_cast<float>(m_totalItemParts) : 0.0f;
    // Example: 8 parts in all, 2 found and a 200-pixel image give a share of 0.25, so the source
    // rectangle is 50 wide.
    m_progressBar->mDrawSpec.mSrcRect.right = static_cast<int>(share * static_cast<float>(width));
}

void GameplayHud::GetSaveData(std::vector<unsigned char>& data)
{
    // Only the low byte of each count is kept: a total of 300 is saved as 44.
    data.push_back(static_cast<unsigned char>(m_totalItemParts & 0xFF));
    data.push_back(static_cast<unsigned char>(m_partsFound & 0xFF));
}

void GameplayHud::SetSaveData(unsigned char const* data)
{
    // data must hold at least GetSaveDataSize() bytes. The total is restored first, so the share
    // computed for the found count uses it.
    m_totalItemParts = data[0];
    SetNumberOfItemPartsFound(data[1]);
}

void GameplayHud::ActivateInventoryPart(GameplayItem* item)
{
    // The count rises even when item is null.
    SetNumberOfItemPartsFound(m_partsFound + 1);
    if (!item)
        return;
    for (GameplayInventory* inventory : m_inventories) {
        // Only the first inventory whose name matches is updated; when none matches, only the
        // progress changes.
        if (!(inventory->m_name == item->m_inventoryName))
            continue;
        for (size_t i = 0; i < item->m_inventoryParts.size(); ++i)
            inventory->ActivatePart(item->m_inventoryParts[i], i == 0);
        return;
    }
}

// --- Hint hooks the game's subclass fills in ---

bool GameplayHud::IsOverHint(TPoint const&, bool)
{
    // The base HUD has no hints: the point is never over one, clicks do nothing and the position
    // is (0, 0).
    return false;
}

void GameplayHud::ClickHint(TPoint const&) {}

void GameplayHud::RemoveClickedHint() {}

TPoint GameplayHud::GetClickedHintPosition()
{
    return TPoint{0, 0};
}

// --- Enabling and pausing ---

void GameplayHud::Pause()
{
    m_paused = true;
    // The hint fade pauses with the HUD; OnTaskAnimate also does nothing while m_paused is set.
    nbPauseTransform(true, m_hintTransform.get());
}

void GameplayHud::Resume()
{
    m_paused = false;
    nbPauseTransform(false, m_hintTransform.get());
}

void GameplayHud::UpdateScrollButtons(bool animate)
{
    // The HUD flag, together with the start and end flags, decides both buttons.
    EnableInventory(m_hudEnabled, animate);
}

void GameplayHud::EnableHud(bool enabled)
{
    // An unchanged flag returns before the buttons are touched.
    if (enabled == m_hudEnabled)
        return;
    m_hudEnabled = enabled;
    UpdateScrollButtons(true);
}

void GameplayHud::EnableInventory(bool enable, bool animate)
{
    // Left goes off at the start of the bar and right at its end; both go off whenever enable is
    // false.
    EnableButton(m_leftButton, enable && !m_startReached, animate);
    EnableButton(m_rightButton, enable && !m_endReached, animate);
}

void GameplayHud::EnablePause(bool enable)
{
    EnableButton(m_pauseButton, enable, true);
}

void GameplayHud::FadeInHintBackground()
{
    // Fades from the current alpha to 1 over m_hintFadeTime.
    nbRunSet(*m_hintTransform, {new TM_Alpha(m_hintFadeTime, 1.0f, TM_Instruction::ms_useCurrent, 0,
                                             TM_Instruction::ms_introOutro, true)});
}

void GameplayHud::FadeOutHintBackground()
{
    // Any running fade is cancelled first, so the fade-out starts from whatever alpha the glow has
    // reached.
    nbCancelTransform(*m_hintTransform);
    nbRunSet(*m_hintTransform, {new TM_Alpha(m_hintFadeTime, 0.0f, TM_Instruction::ms_useCurrent, 0,
                                             TM_Instruction::ms_introOutro, true)});
}

// --- Inventory lookups ---

GameplayInventory* GameplayHud::GetInventoryAtPoint(TPoint const& point)
{
    // Only the visible run is tested, in bar order; the size bound keeps a stale run from indexing
    // past the list.
    for (size_t i = m_firstVisible; i <= m_lastVisible && i < m_inventories.size(); ++i)
        if (m_inventories[i]->HitTest(point))
            return m_inventories[i];
    return nullptr;
}

bool GameplayHud::HasInventory(str const& name)
{
    for (GameplayInventory* inventory : m_inventories)
        if (inventory->m_name == name)
            return true;
    return false;
}

std::vector<str> GameplayHud::GetCompletedInventory()
{
    std::vector<str> names;
    for (GameplayInventory* inventory : m_inventories)
        if (inventory->m_partsFound == inventory->m_partCount)
            names.push_back(inventory->m_name);
    return names;
}

// --- The bar's layout ---

unsigned int GameplayHud::Width(GameplayInventory const* inventory)
{
    // An inventory without an image transform has width 0 and costs only the gap in the layout.
    return inventory->m_imageTransform ? inventory->m_imageTransform->m_width : 0;
}

unsigned int GameplayHud::BarWidth() const
{
    // Inverted or empty bounds give 0 rather than a wrapped, huge width.
    return m_bounds.right > m_bounds.left ? static_cast<unsigned int>(m_bounds.right - m_bounds.left) : 0;
}

int GameplayHud::LeftPark(GameplayInventory const* inventory) const
{
    // The sum is done in 64 bits so that the unsigned width and gap cannot wrap. Example: left
    // 100, width 80, gap 10 parks at 10; RightPark mirrors this from the right edge.
    return static_cast<int>(static_cast<int64_t>(m_bounds.left) - Width(inventory) - m_minGap);
}

int GameplayHud::RightPark(GameplayInventory const* inventory) const
{
    return static_cast<int>(static_cast<int64_t>(m_bounds.right) + Width(inventory) + m_minGap);
}

size_t GameplayHud::PlaceOf(GameplayInventory const* inventory) const
{
    auto const it = std::find(m_inventories.begin(), m_inventories.end(), inventory);
    // Gives size() when the inventory is absent; RemoveInventory tests for that, and ShowInventory
    // reads it as lying past the end.
    return static_cast<size_t>(it - m_inventories.begin());
}

void GameplayHud::UpdateInventoryPositions(int shift)
{
    // The run is chosen in two passes: first a walk from one end, fixed by the shift, then a
    // widening that adds neighbours while they fit. The space used is a leading gap plus each
    // inventory's width and gap, summed in 64 bits.
    size_t const n = m_inventories.size();
    uint64_t const bar = BarWidth();
    uint64_t const gap = m_minGap;
    auto cost = [&](size_t i) { return static_cast<uint64_t>(Width(m_inventories[i])) + gap; };

    // An empty bar has both ends reached, so both scroll buttons go off.
    if (n == 0) {
        m_firstVisible = m_lastVisible = 0;
        m_startReached = m_endReached = true;
        UpdateScrollButtons(true);
        return;
    }
    // Stale indices are clamped into the list, with the last never before the first.
    m_firstVisible = std::min(m_firstVisible, n - 1);
    m_lastVisible = std::min(std::max(m_lastVisible, m_firstVisible), n - 1);
    uint64_t used = gap;
    if (n == 1) {
        m_firstVisible = m_lastVisible = 0;
        used += cost(0);
    } else if (shift <= 0) {
        size_t const oldFirst = std::min(m_firstVisible, m_lastVisible);
        m_lastVisible = std::min(m_lastVisible + static_cast<size_t>(-static_cast<int64_t>(shift)), n - 1);
        // Walk back from the last visible while the run fits. The run keeps
        // at least the inventory the walk starts from, even when that one
        // alone is wider than the bar.
        size_t i = m_lastVisible;
        for (;;) {
            used += cost(i);
            if (used > bar) {
                if (i != m_lastVisible) {
                    used -= cost(i);
                    ++i;
                }
                break;
            }
            // The walk never goes before the old first, so scrolling towards the end only drops
            // inventories from the start; the widening may add some back.
            if (i <= oldFirst || i == 0)
                break;
            --i;
        }
        m_firstVisible = i;
    } else {
        size_t const oldLast = std::max(m_lastVisible, m_firstVisible);
        // The first moves back by the shift, no further than 0.
        m_firstVisible = m_firstVisible > static_cast<size_t>(shift) ? m_firstVisible - static_cast<size_t>(shift) : 0;
        size_t i = m_firstVisible;
        for (;;) {
            used += cost(i);
            if (used > bar) {
                if (i != m_firstVisible) {
                    used -= cost(i);
                    --i;
                }
                break;
            }
            // Mirrors the walk above: it goes forwards, no further than the old last or the end of
            // the list.
            if (i >= oldLast || i + 1 == n)
                break;
            ++i;
        }
        m_lastVisible = i;
    }

    // Widen the run: the narrower neighbour is tried first (a side without
    // one counts as the whole bar; a tie goes right); the first that does
    // not fit ends the widening.
    while (n >= 2) {
        bool const hasLeft = m_firstVisible > 0;
        bool const hasRight = m_lastVisible + 1 < n;
        if (!hasLeft && !hasRight)
            break;
        uint64_t const leftWidth = hasLeft ? Width(m_inventories[m_firstVisible - 1]) : bar;
        uint64_t const rightWidth = hasRight ? Width(m_inventories[m_lastVisible + 1]) : bar;
        bool const tryLeft = hasLeft && (leftWidth < rightWidth || !hasRight);
        // Only the bare widths decide which side is tried; the gap is then added to the chosen
        // one.
        uint64_t const add = (tryLeft ? leftWidth : rightWidth) + gap;
        if (used + add > bar)
            break;
        used += add;
        if (tryLeft)
            --m_firstVisible;
        else
            ++m_lastVisible;
    }

    // These flags feed the scroll buttons: the left one goes off at the start and the right one at
    // the end.
    m_startReached = m_firstVisible == 0;
    m_endReached = m_lastVisible + 1 == n;
    UpdateScrollButtons(true);
}

std::vector<int> GameplayHud::SlotPositions() const
{
    std::vector<int> slots;
    if (m_inventories.empty())
        return slots;
    // The free space is split into count + 1 equal parts: one before each slot and one after the
    // last. Example: a bar 300 wide from x 0, gap 10 and three inventories 80 wide give a total of
    // 280, an extra of 5, and slots at 55, 150 and 245.
    uint64_t total = m_minGap;
    for (size_t i = m_firstVisible; i <= m_lastVisible; ++i)
        total += static_cast<uint64_t>(Width(m_inventories[i])) + m_minGap;
    uint64_t const count = m_lastVisible - m_firstVisible + 1;
    // A run wider than the bar gets no extra room rather than a wrapped one.
    uint64_t const bar = BarWidth();
    uint64_t const extra = bar > total ? (bar - total) / (count + 1) : 0;
    int64_t x = static_cast<int64_t>(m_bounds.left) + m_minGap + static_cast<int64_t>(extra);
    for (size_t i = m_firstVisible; i <= m_lastVisible; ++i) {
        unsigned int const w = Width(m_inventories[i]);
        // Each slot's x is the middle of its inventory's width.
        slots.push_back(static_cast<int>(x + w / 2));
        x += static_cast<int64_t>(w) + m_minGap + static_cast<int64_t>(extra);
    }
    return slots;
}

void GameplayHud::ParkOutsideRun(bool animated)
{
    int const y = static_cast<int>(m_vertPlacement);
    for (size_t i = 0; i < m_inventories.size(); ++i) {
        if (i >= m_firstVisible && i <= m_lastVisible)
            continue;
        GameplayInventory* inventory = m_inventories[i];
        // Inventories before the run go left and those after it go right; animated moves have no
        // callback and no delay.
        int const x = i < m_firstVisible ? LeftPark(inventory) : RightPark(inventory);
        if (animated)
            inventory->MoveToPosition(x, y, nullptr, 0);
        else
            inventory->SetPosition(x, y);
    }
}

void GameplayHud::UpdateAndShiftInventory(bool animated, int shift, Callback* callback)
{
    // The run is chosen first, so parking and slots use the new indices.
    UpdateInventoryPositions(shift);
    // An empty bar only updates the buttons; the callback is not passed on.
    if (m_inventories.empty())
        return;
    int const y = static_cast<int>(m_vertPlacement);
    ParkOutsideRun(animated);
    std::vector<int> const slots = SlotPositions();
    for (size_t k = 0; k < slots.size(); ++k) {
        GameplayInventory* inventory = m_inventories[m_firstVisible + k];
        // Only the last visible inventory's move carries the callback, so it fires when that move
        // ends.
        if (animated)
            inventory->MoveToPosition(slots[k], y, k + 1 == slots.size() ? callback : nullptr, 0);
        else
            inventory->SetPosition(slots[k], y);
    }
}

void GameplayHud::ShowInventory(GameplayInventory* inventory)
{
    size_t const place = PlaceOf(inventory);
    // A positive shift of first minus place makes place the new first; a negative shift of place
    // minus last makes it the new last. Nothing moves when the inventory is already visible.
    if (place < m_firstVisible)
        UpdateAndShiftInventory(true, static_cast<int>(m_firstVisible - place), nullptr);
    else if (place > m_lastVisible)
        UpdateAndShiftInventory(true, -static_cast<int>(place - m_lastVisible), nullptr);
}

void GameplayHud::RemoveInventory(GameplayInventory* inventory)
{
    size_t const place = PlaceOf(inventory);
    if (place == m_inventories.size()) {
        // The error is not fatal, and the call is ignored.
        LogError("Attempted to remove inventory from HUD that wasn't in HUD.", str(__FILE__), __LINE__, false);
        return;
    }
    // The indices shift down before the erase, so the run keeps the same inventories, except that
    // removing the first visible one pulls in its left neighbour. The pointer is only dropped from
    // the list, not deleted.
    if (place <= m_firstVisible && m_firstVisible > 0)
        --m_firstVisible;
    if (place <= m_lastVisible && m_lastVisible > 0)
        --m_lastVisible;
    m_inventories.erase(m_inventories.begin() + static_cast<long>(place));
    UpdateAndShiftInventory(true, 0, nullptr);
}

bool GameplayHud::ProcessNewInventory(bool animated, Callback* callback)
{
    if (m_newInventories.empty())
        return false;
    for (GameplayInventory* inventory : m_newInventories)
        inventory->LoadAssets();
    m_inventories.insert(m_inventories.end(), m_newInventories.begin(), m_newInventories.end());
    // The shift puts the last visible on the final index. Example: with 6 inventories after the
    // append and the last visible at 2, toEnd is 4, and a shift of -3 moves the last to 5.
    size_t const toEnd = m_inventories.size() - std::min(m_lastVisible, m_inventories.size() - 1);
    UpdateAndShiftInventory(animated, 1 - static_cast<int>(toEnd), nullptr);
    bool callbackGiven = false;
    for (size_t i = 0; i < m_inventories.size(); ++i) {
        GameplayInventory* inventory = m_inventories[i];
        if (std::find(m_newInventories.begin(), m_newInventories.end(), inventory) == m_newInventories.end())
            continue;
        bool const visible = i >= m_firstVisible && i <= m_lastVisible;
        // When animated, visible new inventories activate with animation and only the first of
        // them gets the callback; if none is visible, the callback is never passed on.
        if (animated && visible) {
            inventory->Activate(callbackGiven ? nullptr : callback, true);
            callbackGiven = true;
        } else {
            inventory->Activate(nullptr, false);
        }
    }
    // The list is cleared after activation, so another call returns false until more inventories
    // wait.
    m_newInventories.clear();
    return true;
}

// --- The hint-selection layout ---

void GameplayHud::ShowHintableInventory(std::vector<GameplayInventory*> hintable, Callback* callback)
{
    // The normal bar is copied so that RevealNormalInventory can restore it.
    m_savedNormal = m_inventories;
    m_hintable = std::move(hintable);
    m_storedCallback = callback;
    if (!m_inventories.empty()) {
        int const y = static_cast<int>(m_vertPlacement);
        // The visible run slides left, each one hideDelay after the previous. The last visible
        // carries the completion that queues the hintable reveal; with an empty bar nothing
        // carries it and no reveal is queued.
        for (size_t i = m_firstVisible; i <= m_lastVisible && i < m_inventories.size(); ++i)
            m_inventories[i]->MoveToPosition(LeftPark(m_inventories[i]), y,
                                             i == m_lastVisible ? &m_hideNormalComplete : nullptr,
                                             static_cast<unsigned int>(i - m_firstVisible) * m_hideDelay);
        // Inventories before the run jump straight to the left park; those after it keep the right
        // park the last layout gave them.
        for (size_t i = 0; i < m_firstVisible && i < m_inventories.size(); ++i)
            m_inventories[i]->SetPosition(LeftPark(m_inventories[i]), y);
    }
    // Disabling the HUD turns off both scroll buttons while the layout changes.
    EnableHud(false);
}

void GameplayHud::CallbackHideNormalInventoryComplete(void* context, TM_Transform*)
{
    // The handlers only record the reveal; OnTaskAnimate runs it on its next unpaused frame,
    // outside the transform's completion.
    static_cast<GameplayHud*>(context)->m_pendingReveal = kRevealHintable;
}

void GameplayHud::CallbackHideHintableInventoryComplete(void* context, TM_Transform*)
{
    static_cast<GameplayHud*>(context)->m_pendingReveal = kRevealNormal;
}

void GameplayHud::SlideRunIn(bool fromRight)
{
    // Inventories outside the run are placed beside the bar at once.
    ParkOutsideRun(false);
    int const y = static_cast<int>(m_vertPlacement);
    std::vector<int> const slots = SlotPositions();
    for (size_t k = 0; k < slots.size(); ++k) {
        GameplayInventory* inventory = m_inventories[m_firstVisible + k];
        inventory->SetPosition(fromRight ? RightPark(inventory) : LeftPark(inventory), y);
        // From the right the first starts first; from the left the first
        // starts last, so that the run comes in from its side as one.
        size_t const order = fromRight ? k : slots.size() - 1 - k;
        // Example: three slots and a delay of 100 give delays 0, 100, 200 from the right and 200,
        // 100, 0 from the left.
        inventory->MoveToPosition(slots[k], y, k + 1 == slots.size() ? m_storedCallback : nullptr,
                                  static_cast<unsigned int>(order) * m_hideDelay);
    }
    // The callback is forgotten so that a later slide cannot fire it again.
    m_storedCallback = nullptr;
}

void GameplayHud::RevealHintableInventory()
{
    m_inventories = m_hintable;
    // The run restarts at the beginning of the new list.
    m_firstVisible = m_lastVisible = 0;
    // EnableHud runs before the layout, which then recomputes the reached flags and sets the
    // buttons again.
    EnableHud(true);
    UpdateInventoryPositions(0);
    for (GameplayInventory* inventory : m_inventories)
        inventory->m_hintLook = true;
    SlideRunIn(true);
    FadeInHintBackground();
}

void GameplayHud::ShowNormalInventory(Callback* callback)
{
    if (!m_inventories.empty()) {
        int const y = static_cast<int>(m_vertPlacement);
        unsigned int order = 0;
        // Walks the run from the last visible down to the first. The last leaves first, and the
        // first visible, leaving last, carries the completion that queues the normal reveal. The
        // bound on the start guards against a last index past the list.
        for (size_t i = std::min(m_lastVisible, m_inventories.size() - 1) + 1; i-- > m_firstVisible; ++order)
            m_inventories[i]->MoveToPosition(RightPark(m_inventories[i]), y,
                                             i == m_firstVisible ? &m_hideHintableComplete : nullptr,
                                             order * m_hideDelay);
        for (size_t i = 0; i < m_firstVisible && i < m_inventories.size(); ++i)
            m_inventories[i]->SetPosition(RightPark(m_inventories[i]), y);
    }
    // Stored for the slide-in of RevealNormalInventory, not for this slide-out.
    m_storedCallback = callback;
    FadeOutHintBackground();
}

void GameplayHud::RevealNormalInventory()
{
    // The saved list comes back with its run restarted at the beginning.
    m_inventories = m_savedNormal;
    m_firstVisible = m_lastVisible = 0;
    UpdateInventoryPositions(0);
    for (GameplayInventory* inventory : m_inventories)
        inventory->m_hintLook = false;
    SlideRunIn(false);
}

bool GameplayHud::OnTaskAnimate()
{
    if (m_paused)
        return false;
    // The pending reveal is cleared before it runs, so each queued reveal runs once.
    int const reveal = m_pendingReveal;
    m_pendingReveal = kRevealNone;
    if (reveal == kRevealHintable)
        RevealHintableInventory();
    else if (reveal == kRevealNormal)
        RevealNormalInventory();
    // Every inventory in the bar gets the frame's delta, also during a slide.
    unsigned int const delta = static_cast<unsigned int>(nbFrameDelta());
    for (GameplayInventory* inventory : m_inventories)
        inventory->Update(delta);
    return false;
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// The registrars run at static initialisation. The four required keys are the tables whose absence
// PostChildrenInit reports as fatal, and the image and rect entries refer to the two schemas below
// by name.
nbDescriptionSchemaRegistrar const s_hudBaseKeys({"GameplayHud.base", "Window", "The keys every play screen's bar reads.",
        {{"background", TKeyKind::Table, true, "the bar's back: image, x, y", "GameplayHud.image"},
         {"foreground", TKeyKind::Table, true, "the bar's front: image, x, y", "GameplayHud.image"},
         {"progressbar", TKeyKind::Table, true, "the progress bar: image, x, y", "GameplayHud.image"},
         {"hintbackground", TKeyKind::Table, false, "the glow behind the hint jar: image, x, y", "GameplayHud.image"},
         {"hintbackgroundfadetime", TKeyKind::Number, false, "the glow's fade, ms"},
         {"colorhintbackground", TKeyKind::Table, false, "the glow's colour: red, green, blue, alpha from 0 to 1"},
         {"progressbarcollisionextension", TKeyKind::Number, false, "the progress bar's hit margin, pixels"},
         {"inventorybounds", TKeyKind::Table, true, "the tray's rectangle: x, y, w, h in pixels", "GameplayHud.rect"},
         {"inventoryminhorzgap", TKeyKind::Number, false, "least space between two objects, pixels"},
         {"inventoryvertplacement", TKeyKind::Number, false, "the objects' centre line, pixels"},
         {"inventoryhidedelay", TKeyKind::Number, false, "before a scrolled-out object hides, ms"},
         {"inventoryminwidth", TKeyKind::Number, false, "an object's least width, pixels"}}});

nbDescriptionSchemaRegistrar const s_hudImageKeys({"GameplayHud.image", nullptr, "A picture of the bar.",
        {{"image", TKeyKind::String, false, "the picture, a file name"},
         {"x", TKeyKind::Number, false, "its place in the bar, pixels"},
         {"y", TKeyKind::Number, false, "its place in the bar, pixels"}}});

nbDescriptionSchemaRegistrar const s_hudRectKeys({"GameplayHud.rect", nullptr, "A rectangle.",
        {{"x", TKeyKind::Number, false, "left, pixels"},
         {"y", TKeyKind::Number, false, "top, pixels"},
         {"w", TKeyKind::Number, false, "width, pixels"},
         {"h", TKeyKind::Number, false, "height, pixels"}}});

}  // namespace
