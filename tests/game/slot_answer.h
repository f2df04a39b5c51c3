// The answer to a puzzle of pieces carried to their slots (jigsaw, jar,
// chest, tangram), played as a player who knows it: each slot in turn
// takes the first piece its list names that is not placed yet (the tangram
// leaves one place empty).
#pragma once

#include <set>

#include "game/minigames/minigamejigsaw.h"
#include "game/minigames/minigametangram.h"

namespace slotanswer {

// Calls carry(piece, slot, from, to) for each piece to move, in order:
// from where the piece stands now, to the point a click must drop it at
// (the slot's, less a tangram piece's centre offset). Returns the number
// of pieces carried.
template <class Carry>
size_t CarryPiecesHome(MinigameJigsaw* puzzle, Carry carry)
{
    std::set<int> placed;
    for (auto const& slot : puzzle->m_slots) {
        MinigameJigsawPiece* piece = nullptr;
        for (int index : slot->m_indices) {
            if (placed.count(index))
                continue;
            for (auto const& p : puzzle->m_pieces)
                if (p->m_index == index)
                    piece = p.get();
            if (piece)
                break;
        }
        if (!piece)
            continue;  // a place the solution leaves empty
        placed.insert(piece->m_index);
        TVec2 offset;
        if (auto* tangram = dynamic_cast<MinigameTangramPiece*>(piece))
            offset = tangram->m_centreOffset;
        TVec2 const from(piece->m_transform.GetX(), piece->m_transform.GetY());
        TVec2 const at = slot->Position();
        carry(piece, slot.get(), from, TVec2(at.x - offset.x, at.y - offset.y));
    }
    return placed.size();
}

}  // namespace slotanswer
