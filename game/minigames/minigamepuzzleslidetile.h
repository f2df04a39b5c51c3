// The pieces of the sliding-tile board (MinigamePuzzleSlide): TileSlot, one
// cell of the four-by-four grid, and Tile, one picture tile. A cell holds
// at most one tile and knows its four neighbours; a tile passes from cell
// to cell by its shared pointer and slides there through its transform.
//
// The board owns its cells by shared pointers; a cell shares its tile.
// Neighbour links and a tile's pending callback own nothing.
#pragma once

#include <memory>

#include "framework/core/callback.h"
#include "framework/motion/transform.h"
#include "nblib/base/rect.h"
#include "nblib/base/vec.h"

class TAnimatedSprite;
class TLuaTable;
struct TDrawSpec;

class Tile {
public:
    // Shows frame `index` of the board's "image" with its top-left corner
    // at (x, y); slides take the board's "movetime".
    Tile(TLuaTable* slots, int index, int x, int y);
    Tile(Tile const&) = delete;
    Tile& operator=(Tile const&) = delete;

    // Not animated: the tile is there at once and no callback is touched.
    // Animated: a slide over the move time, calling `callback` (not owned)
    // at its end.
    void MoveToPoint(TPoint const& point, Callback* callback, bool animate);

    static void CallbackTileMoveComplete(void* tile, TM_Transform* t);

    std::shared_ptr<TAnimatedSprite> m_sprite;
    unsigned int m_moveTime = 0;
    // The frame shown and the identity the solved test compares.
    int m_index = 0;
    // Declared after the sprite: it leaves the transform manager first.
    TM_Transform2D m_transform;
    Callback* m_pendingCallback = nullptr;  // not owned
};

class TileSlot {
public:
    // A cell at (x, y) of the board's "width" and "height"; it holds the
    // tile numbered `solutionIndex` when that is 0 or more.
    TileSlot(TLuaTable* slots, int solutionIndex, int x, int y);
    TileSlot(TileSlot const&) = delete;
    TileSlot& operator=(TileSlot const&) = delete;

    // Holds `tile` (which may be empty) and puts it on the cell's corner.
    void SetTile(std::shared_ptr<Tile> tile);
    // Hands the tile to the first empty neighbour (left, up, right, down)
    // and sends it there. Only after a HitTest that succeeded.
    void MoveTile(Callback* callback, bool animate);
    // The point is inside the cell (right and bottom edges excluded) and a
    // neighbour is empty.
    bool HitTest(TPoint const& point) const;
    void Draw(TDrawSpec const& spec) const;

    // The first neighbour, in the order left, up, right, down, that exists
    // and holds no tile; null when none.
    TileSlot* EmptyNeighbour() const;
    TPoint Corner() const { return TPoint{m_area.left, m_area.top}; }

    TRect m_area{};
    std::shared_ptr<Tile> m_tile;
    TileSlot* m_left = nullptr;
    TileSlot* m_up = nullptr;
    TileSlot* m_right = nullptr;
    TileSlot* m_down = nullptr;
    // The tile that belongs here; negative when the cell belongs empty.
    int m_solutionIndex = -1;
};
