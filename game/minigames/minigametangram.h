// MinigameTangram: the piece-and-slot puzzle in which pieces made of
// triangles fill a large triangle. A slot takes a piece only when, placed
// at that slot's triangle point, all the piece's triangles lie inside the
// main triangle and none of them is the very triangle of a piece already
// placed; the puzzle is solved when every piece lies in a slot, whichever.
// Drops count only inside the playfield triangle, and a carried piece hangs
// from the middle of its frame. MinigameTangramPiece and
// MinigameTangramSlot carry the triangles and the slots' triangle points.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/widgets/triangle.h"
#include "game/minigames/minigamejigsaw.h"
#include "game/minigames/minigamejigsawpiece.h"
#include "game/minigames/minigamejigsawslot.h"

class TLuaTable;

// A piece with its triangles, in piece coordinates moved to where the piece
// was last tried or placed.
class MinigameTangramPiece : public MinigameJigsawPiece {
public:
    // The base's, then the centre of the frame and the triangles
    // ("triangles": triangle00, triangle01, ... up to the first gap).
    void Initialize(TLuaTable* info, TLuaTable* entry) override;

    // Moves every triangle so that their origin lies at `offset`.
    void MoveToOffset(TPoint const& offset);
    // Every triangle inside `outer` (edges counting); true with none.
    bool IsContained(Triangle const* outer) const;
    // Some triangle of the piece has the same three corners as `other`, in
    // any order. Triangles that only share area do not count.
    bool Overlaps(Triangle const* other) const;
    // Some triangle of this piece is one of `other`'s.
    bool Overlaps(MinigameTangramPiece const* other) const;

    // Minus the middle of the frame's rectangle: added to the mouse, the
    // origin at which the carried piece shows.
    TVec2 m_centreOffset;
    TPoint m_offset{0, 0};
    std::vector<Triangle> m_triangles;
};

// A slot with the point at which a piece's triangle origin lies once the
// piece sits in it.
class MinigameTangramSlot : public MinigameJigsawSlot {
public:
    // The base's, then "trianglepoint" (required).
    void Initialize(TLuaTable* info, TLuaTable* entry) override;

    TPoint m_trianglePoint{0, 0};
    // "trianglepoint" was missing (reported): the window is then broken.
    bool m_missingPoint = false;
};

TWindow* MinigameTangramDynamicCreate();

class MinigameTangram : public MinigameJigsaw {
public:
    static intptr_t ClassId();

    char const* GetTypeName() const override { return "MinigameTangram"; }
    // Never Minigame's id: the play screen finds minigames by dynamic_cast.
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || MinigameJigsaw::IsKindOf(id); }

    // MinigameJigsaw's (building tangram pieces and slots), then the main
    // and playfield triangles; a missing table is reported fatally and
    // breaks the window.
    void PostChildrenInit(TWindowStyle& style) override;
    // The carried piece shows the middle of its frame at the mouse.
    bool OnMouseMove(TPoint const& point) override;
    std::shared_ptr<MinigameJigsawPiece> CreateNewPiece(TLuaTable* pieceinfo, TLuaTable* piece) override;
    std::shared_ptr<MinigameJigsawSlot> CreateNewSlot(TLuaTable* slotinfo, TLuaTable* slot) override;
    // The playfield triangle, then the first slot whose placement fits the
    // main triangle and repeats no placed triangle.
    void TileClick(TPoint const& point) override;
    // Solved when every piece lies in a slot.
    void CheckPuzzle() override;

    Triangle m_playfieldTriangle{};
    Triangle m_mainTriangle{};

private:
    MinigameTangramPiece* Held() const { return static_cast<MinigameTangramPiece*>(m_heldPiece); }
    // Whether the carried piece, its triangles placed at the slot's point,
    // fits the main triangle and repeats no placed piece's triangle.
    bool Fits(MinigameTangramPiece* piece, MinigameTangramSlot* slot);
};
