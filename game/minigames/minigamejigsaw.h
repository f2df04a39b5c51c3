// MinigameJigsaw: the piece-and-slot puzzle window. Pieces
// (MinigameJigsawPiece) lie on the screen; the player picks one up, carries
// it and drops it onto a slot (MinigameJigsawSlot) or elsewhere; when every
// slot holds its correct set the finale starts. Everything else (fades,
// dialogs, skip bar, help, finale, cursors) is Minigame's.
//
// A press picks a piece up; a press held longer than "timetoholdpiece" is a
// drag that drops on release, a shorter click leaves the piece on the
// mouse until the next press. A drop outside the playfield leaves the
// piece where it is; inside, the first slot (in "slot%02d" order) that
// takes the piece and is hit gets it; a piece taken out of a slot that no
// slot takes goes back into that slot.
//
// The chest, gears, jar, tile-matching and tangram puzzles and the journal
// derive from it: the virtual operations after Minigame's and the fields
// below are their contract.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/callback.h"
#include "game/minigames/minigame.h"
#include "game/minigames/minigamejigsawpiece.h"
#include "game/minigames/minigamejigsawslot.h"
#include "nblib/base/rect.h"
#include "nblib/render/drawspec.h"

class SoundEffect;
class TLuaTable;

TWindow* MinigameJigsawDynamicCreate();

class MinigameJigsaw : public Minigame {
public:
    static intptr_t ClassId();

    MinigameJigsaw();
    ~MinigameJigsaw() override;
    char const* GetTypeName() const override { return "MinigameJigsaw"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    // Minigame's set-up, then the pieces (shuffled), the slots with their
    // start pieces, the playfield and the sounds.
    void PostChildrenInit(TWindowStyle& style) override;
    // Minigame's drawing, then the slots and pieces.
    void Draw() override;
    // Sounds, cursor and hover while playing; then Minigame's tick.
    bool OnTaskAnimate() override;
    // Picks up the topmost piece under the point, or drops the carried one.
    bool OnMouseDown(TPoint const& point) override;
    // Drops the carried piece when the press was held long enough.
    bool OnMouseUp(TPoint const& point) override;
    // The carried piece follows the mouse.
    bool OnMouseMove(TPoint const& point) override;

    void StartMinigame() override;
    void Pause() override;
    void Resume() override;
    // Minigame's, then a carried piece is put down.
    void ShowSkipTutorial() override;
    // Minigame's finale (a carried piece put down first); a skip then
    // places the pieces into their slots one after another.
    void StartFinale(bool skipped) override;
    // Checks the puzzle first (unless completed), then Minigame's.
    void DialogComplete(TM_Transform* transform) override;

    // --- Added virtual operations, in this slot order ---

    // A slide into a slot (or home) has ended: ready again; check.
    virtual void PieceSlideComplete(TM_Transform* transform);
    // A piece placed by a skip has arrived.
    virtual void PieceSlideSkipComplete(TM_Transform* transform);
    virtual std::shared_ptr<MinigameJigsawPiece> CreateNewPiece(TLuaTable* pieceinfo, TLuaTable* piece);
    virtual std::shared_ptr<MinigameJigsawSlot> CreateNewSlot(TLuaTable* slotinfo, TLuaTable* slot);
    // Drops the carried piece at the point; only while one is carried.
    virtual void TileClick(TPoint const& point);
    // Every slot holds its correct set (also with no slots): the finale.
    virtual void CheckPuzzle();
    virtual bool WithinPlayfieldBounds(TPoint const& point);

    // --- Not virtual ---

    // The slots, the pieces in slots, their post pictures, the slots'
    // overlays, the loose pieces and the carried one, under `spec`
    // combined with the window's fade.
    void DrawPieces(TDrawSpec const& spec);
    // Whether the carried `piece` dropped at `position` lands on `slot`:
    // the slot's point test, or with "slotpiecespritecollision" the
    // rectangle test of the piece as carried.
    bool SlotHitTest(MinigameJigsawSlot* slot, MinigameJigsawPiece* piece, TVec2 const& position);

    static void CallbackPieceSlideComplete(void* context, TM_Transform* transform);
    static void CallbackPieceSlideSkipComplete(void* context, TM_Transform* transform);

    // --- Fields, in this order ---

    bool m_lockCorrectPieces = false;
    bool m_returnPiecesOnMiss = false;
    bool m_lockInitialPieces = false;
    bool m_slotPieceSpriteCollision = false;
    unsigned int m_timeToHoldPiece = 0;
    // How long the button that picked the carried piece up was held, from
    // the times its press and release events report (a slow frame
    // lengthens no click); set on the release.
    unsigned int m_holdTime = 0;
    // When that press happened, ms of the platform timer.
    unsigned int m_pressTime = 0;
    unsigned int m_skipPieceDelay = 0;
    // 1 ready; 2 a dropped piece slides into a slot and input waits.
    int m_slideState = 1;
    MinigameJigsawPiece* m_heldPiece = nullptr;  // not owned
    MinigameJigsawSlot* m_originSlot = nullptr;  // not owned
    // The carried piece's offset from its home: set by the mouse.
    TDrawSpec m_heldSpec;
    std::shared_ptr<SoundEffect> m_soundPlace;
    std::shared_ptr<SoundEffect> m_soundDrop;
    std::shared_ptr<SoundEffect> m_soundPickup;
    std::shared_ptr<SoundEffect> m_soundRollover;
    std::vector<TRect> m_playfield;
    // Every piece, in shuffled order: later ones lie on top and are picked
    // first.
    std::vector<std::shared_ptr<MinigameJigsawPiece>> m_pieces;
    // In the order of their keys slot00, slot01, ...
    std::vector<std::shared_ptr<MinigameJigsawSlot>> m_slots;
    Callback m_slideCompleteCallback;
    Callback m_slideSkipCompleteCallback;

protected:
    // Appends the pieces of `pieces` (the whole list then shuffled) and the
    // slots "slot00", "slot01", ... of `slots`, each slot's start piece put
    // into it; false, the window broken, after the fatal report of a start
    // index no loose piece has.
    bool AddPiecesAndSlots(TLuaTable const& pieces, TLuaTable const& slots, TLuaTable* pieceInfo,
                           TLuaTable* slotInfo);
    // A piece, or a slot, of the concrete class T (the shared pointer made
    // for T) initialized from the shared and its own table: what
    // CreateNewPiece and CreateNewSlot return.
    template <class T>
    static std::shared_ptr<T> MakeInitialized(TLuaTable* info, TLuaTable* entry)
    {
        auto made = std::make_shared<T>();
        made->Initialize(info, entry);
        return made;
    }

    // Puts the carried piece down at the mouse without a sound: back into
    // the slot it came from, home (with "returnpiecesonmiss") or where it
    // is. Nothing when none is carried.
    void PutDownHeldPiece();
    // Ends the carrying: released, no origin, default cursor.
    void EndCarry();
    // The carried piece goes back into the slot it was taken from.
    void ReturnToOriginSlot(TVec2 const& position, Callback* callback);

    // The outcomes of a drop of the carried piece at `position`, for the
    // variants' own drop rules; EndCarry follows each.
    // Off the board: it stays where it is put.
    void DropOffBoard(TVec2 const& position);
    // The slot takes it: it slides in while input waits.
    void DropIntoSlot(MinigameJigsawSlot* slot, TVec2 const& position);
    // No slot took it: back into its origin slot, home with
    // "returnpiecesonmiss", or left where it was put.
    void DropOnNoSlot(TVec2 const& position);

    // DrawPieces' two halves under the combined draw spec: the slots with the
    // pieces in them and their overlays, then the loose and carried pieces.
    void DrawPlacedPieces(TDrawSpec const& base);
    void DrawLoosePieces(TDrawSpec const& base);
};
