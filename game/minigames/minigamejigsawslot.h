// MinigameJigsawSlot: one target place of the piece-and-slot puzzle
// (MinigameJigsaw). A slot knows which pieces are correct for it, holds the
// pieces dropped into it (one, or several when allowed), may refuse wrong
// ones, may be locked so its pieces stay, tests whether a drop lands on it
// (by distance, by its picture's pixels or by rectangle overlap), slides
// received pieces into place and fades in a fill frame while it holds one.
// The puzzle is solved when every slot holds its correct set.
//
// Held by shared pointers made for the concrete class (the tangram's slot
// derives from it), so there is no virtual destructor.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/callback.h"
#include "framework/motion/transform.h"
#include "nblib/base/rect.h"
#include "nblib/render/drawspec.h"

class MinigameJigsawPiece;
class TAnimatedSprite;
class TLuaTable;
class TSprite;

class MinigameJigsawSlot {
public:
    MinigameJigsawSlot();
    MinigameJigsawSlot(MinigameJigsawSlot const&) = delete;
    MinigameJigsawSlot& operator=(MinigameJigsawSlot const&) = delete;

    // `info` is the window's "slotinfo" (shared by all slots), `entry` the
    // slot's own element of "slots". Reads the keys and loads the pictures.
    virtual void Initialize(TLuaTable* info, TLuaTable* entry);

    // The first piece in the slot, or null.
    MinigameJigsawPiece* GetPiece() const;
    // With a piece, whether it is here; with null, whether any piece is.
    bool HasPiece(MinigameJigsawPiece* piece) const;
    // The piece's index is in "correctindex", or, when that list is empty,
    // in "index"; an empty slot is tested as index -1.
    bool IsCorrectPiece(MinigameJigsawPiece* piece) const;
    bool CanReceivePiece(MinigameJigsawPiece* piece) const;
    // Empty: IsCorrectPiece(null); otherwise every piece held is correct.
    bool HasCorrectPiece() const;
    // Takes the piece (the caller has asked CanReceivePiece): it slides
    // here after `delay` ms and `callback` hears its arrival; the lock
    // becomes `lock`, whatever it was.
    void ReceivePiece(MinigameJigsawPiece* piece, Callback* callback, bool lock, unsigned int delay);
    // Nothing while locked. The piece keeps its place and its home.
    void ReleasePiece(MinigameJigsawPiece* piece);
    void ReleaseAllPieces();
    // The point test: within "validdistance" of the slot, or (without a
    // distance) on the picture's pixels scaled by "scalespritecollision".
    bool HitTest(TPoint const& point, TDrawSpec const& windowSpec);
    // The rectangle test: the piece's box under `pieceSpec` overlaps or
    // touches the slot picture's box.
    bool HitTest(MinigameJigsawPiece* piece, TDrawSpec const& windowSpec, TDrawSpec const& pieceSpec);
    // The picture, then its fill frame at the fill's alpha.
    void Draw(TDrawSpec const& spec);
    // The picture drawn over the pieces in slots.
    void PostDraw(TDrawSpec const& spec);
    void Pause() {}
    void Resume() {}

    // The slot's position (the translation of m_spec).
    TVec2 Position() const { return m_spec.Position(); }

    // --- Fields, in this order ---

    std::vector<MinigameJigsawPiece*> m_pieces;  // not owned, in the order received
    bool m_allowMultiplePieces = false;
    bool m_locked = false;
    bool m_rejectIncorrectPieces = false;
    std::vector<int> m_indices;
    std::vector<int> m_correctIndices;
    TDrawSpec m_spec;
    TDrawSpec m_fillSpec;
    TM_Transform2D m_fillTransform;
    unsigned int m_pieceHoldTimeFade = 0;
    float m_validDistance = 0.0f;
    float m_scaleSpriteCollision = 1.0f;
    // Frame 0 the picture, frame 1 its fill.
    std::shared_ptr<TAnimatedSprite> m_sprite;
    std::shared_ptr<TSprite> m_postSprite;

protected:
    // Whether the picture has a fill frame to fade.
    bool HasFillFrame() const;
    // Fades the fill from `from` to `to`.
    void FadeFill(float from, float to, unsigned int delay);
};
