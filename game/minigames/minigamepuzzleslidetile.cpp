/*
 * Builds and moves the pieces of the sliding-tile board. A TileSlot takes its area from the
 * board's width and height, gets four neighbour pointers, and, when its solution index is 0 or
 * more, makes a Tile showing that frame. A click is meant to pass HitTest, which needs the point
 * inside the area and an empty neighbour. MoveTile then hands the shared tile to that neighbour
 * and asks the tile to slide to the neighbour's corner. An animated slide runs in the transform
 * manager, and at its end CallbackTileMoveComplete calls the callback the tile stored for it.
 */
#include "game/minigames/minigamepuzzleslidetile.h"

#include <climits>

#include "framework/motion/instruction.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/drawspec.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"

namespace {

// Zero when there is no table; otherwise the key's number, with 0 as the default, converted by
// LuaBind::ToInt.
int Number(TLuaTable* table, char const* key) { return table ? LuaBind::ToInt(table->GetNumber(key, 0)) : 0; }

// x + size held within int: a cell at the far end of the coordinates
// still has right >= left.
int Edge(int origin, int size)
{
    // Summed in 64 bits, so origin INT_MAX - 10 with size 100 gives INT_MAX instead of wrapping to
    // a negative edge.
    long long const edge = static_cast<long long>(origin) + size;
    return edge > INT_MAX ? INT_MAX : edge < INT_MIN ? INT_MIN : static_cast<int>(edge);
}

}  // namespace

// --- Tile ---

Tile::Tile(TLuaTable* slots, int index, int x, int y)
    : m_sprite(TAnimatedSprite::Create(0)), m_index(index), m_transform(m_sprite->mDrawSpec)
{
    m_moveTime = slots ? LuaBind::ToUnsigned(slots->GetNumber("movetime", 0)) : 0;
    str const image = slots ? slots->GetString("image", str("")) : str("");
    if (std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get(image, str(""), str("")))
        m_sprite->SetTexture(texture);
    // The frame is the tile's index, so tile n shows frame n of the board image.
    m_sprite->SetCurrentFrame(index);
    // Placed by its top-left corner, whatever the frame's registration point.
    m_sprite->mDrawSpec.mCenter = TVec2(0, 0);
    m_sprite->mDrawSpec.mFlags |= kDrawUseCenter;
    m_transform.SetX(static_cast<float>(x));
    m_transform.SetY(static_cast<float>(y));
}

void Tile::MoveToPoint(TPoint const& point, Callback* callback, bool animate)
{
    TVec2 const target(static_cast<float>(point.x), static_cast<float>(point.y));
    if (!animate) {
        m_transform.SetX(target.x);
        m_transform.SetY(target.y);
        return;
    }
    // Kept on the tile rather than handed to the motion set: the completion hook reads it back
    // through the tile pointer.
    m_pendingCallback = callback;
    // Moves from the current position to the target over m_moveTime; when the set ends,
    // CallbackTileMoveComplete receives this tile.
    nbRunSet(m_transform,
             {new TM_Move(m_moveTime, target, TM_Instruction::ms_useCurrentTVec2, false, 0,
                          TM_Instruction::ms_introOutro, true)},
             &Tile::CallbackTileMoveComplete, this);
}

void Tile::CallbackTileMoveComplete(void* tile, TM_Transform* t)
{
    auto* self = static_cast<Tile*>(tile);
    // Forgotten before the call: the callee may start the next slide.
    Callback* callback = self->m_pendingCallback;
    self->m_pendingCallback = nullptr;
    if (callback)
        callback->Call(t);
}

// --- TileSlot ---

TileSlot::TileSlot(TLuaTable* slots, int solutionIndex, int x, int y) : m_solutionIndex(solutionIndex)
{
    if (solutionIndex >= 0)
        m_tile = std::make_shared<Tile>(slots, solutionIndex, x, y);
    // Right and bottom are the corner plus width and height, clamped by Edge. For example, x 100
    // with width 64 gives right 164, a point HitTest excludes.
    m_area = TRect{x, y, Edge(x, Number(slots, "width")), Edge(y, Number(slots, "height"))};
}

void TileSlot::SetTile(std::shared_ptr<Tile> tile)
{
    m_tile = std::move(tile);
    if (m_tile)
        m_tile->MoveToPoint(Corner(), nullptr, false);
}

TileSlot* TileSlot::EmptyNeighbour() const
{
    // When more than one neighbour is empty, this order decides which one wins.
    for (TileSlot* n : {m_left, m_up, m_right, m_down})
        if (n && !n->m_tile)
            return n;
    return nullptr;
}

void TileSlot::MoveTile(Callback* callback, bool animate)
{
    TileSlot* target = EmptyNeighbour();
    // With no empty neighbour nothing moves and the callback is never called.
    if (!target)
        return;
    target->m_tile = std::move(m_tile);
    m_tile.reset();
    if (target->m_tile)
        target->m_tile->MoveToPoint(target->Corner(), callback, animate);
}

bool TileSlot::HitTest(TPoint const& point) const
{
    return m_area.left <= point.x && point.x < m_area.right && m_area.top <= point.y && point.y < m_area.bottom &&
           EmptyNeighbour() != nullptr;
}

void TileSlot::Draw(TDrawSpec const& spec) const
{
    if (m_tile)
        m_tile->m_sprite->Draw(spec, -1);
}
