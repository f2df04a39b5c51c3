// MinigameMahjong: the piece-and-slot puzzle played with tiles. The loose
// tiles are dealt onto the script's tile places in random order, and the
// piece list is kept sorted by home, top to bottom and right to left within
// a row, so a tile lower on the screen (and of equal height, the one further
// left) is drawn over and picked before its neighbours. Picking, dropping,
// completion, skip and finale are MinigameJigsaw's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/minigames/minigamejigsaw.h"

TWindow* MinigameMahjongDynamicCreate();

class MinigameMahjong : public MinigameJigsaw {
public:
    static intptr_t ClassId();

    char const* GetTypeName() const override { return "MinigameMahjong"; }
    // Never Minigame's id: the play screen finds minigames by dynamic_cast.
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || MinigameJigsaw::IsKindOf(id); }

    // MinigameJigsaw's, then the deal.
    void PostChildrenInit(TWindowStyle& style) override;
    // Sorts, then MinigameJigsaw's.
    void StartMinigame() override;
    // Sorts, then MinigameJigsaw's (ready again, the puzzle checked).
    void PieceSlideComplete(TM_Transform* transform) override;
    // Sorts.
    void PieceSlideSkipComplete(TM_Transform* transform) override;

    // Whether a comes before b: the smaller home y, or of equal y the
    // greater home x. A coordinate that is not a number counts as the
    // smallest, so the order stays a strict one whatever the script gave.
    static bool MahjongPieceSort(std::shared_ptr<MinigameJigsawPiece> const& a,
                                 std::shared_ptr<MinigameJigsawPiece> const& b);

    // Sorts m_pieces by MahjongPieceSort.
    void SortPieces();
    // The loose tiles trade homes at random (rand()); tiles in slots keep theirs.
    void Deal();
};
