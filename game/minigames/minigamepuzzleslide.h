// MinigamePuzzleSlide: the sliding-tile puzzle window. A four-by-four board
// of cells (TileSlot) holds fifteen picture tiles (Tile) and one empty
// cell; a click on a tile beside the empty cell slides it there, and the
// finale starts when every cell holds the tile the "solution" names for it.
// The board is built solved and shuffled by 1000 random legal moves from a
// generator seeded with the frame clock.
//
// One slide at a time: a click while a tile slides is refused. A skip fades
// the board out, puts every tile into its cell (a slide still running is
// dropped first) and fades it back in while the base runs its finale.
// Everything else (fades, dialogs, skip bar, help, finale) is Minigame's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/callback.h"
#include "game/minigames/minigame.h"
#include "game/minigames/minigamepuzzleslidetile.h"
#include "nblib/render/drawspec.h"

class SoundEffect;

TWindow* MinigamePuzzleSlideDynamicCreate();

class MinigamePuzzleSlide : public Minigame {
public:
    static constexpr int kRows = 4;
    static constexpr int kColumns = 4;
    static constexpr int kShuffleMoves = 1000;

    static intptr_t ClassId();

    MinigamePuzzleSlide();
    ~MinigamePuzzleSlide() override;
    char const* GetTypeName() const override { return "MinigamePuzzleSlide"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    // Minigame's set-up, then the board, built solved and shuffled.
    void PostChildrenInit(TWindowStyle& style) override;
    // Minigame's drawing, then the cells under the window and board specs.
    void Draw() override;
    bool OnTaskAnimate() override;
    // Slides the tile of the cell under the stored mouse position.
    bool OnMouseDown(TPoint const& point) override;
    void Pause() override;
    void Resume() override;
    void StartFinale(bool skipped) override;

    // A slide the player made has ended: the solved test.
    void TileSlideComplete(TM_Transform* t);
    // The skip's fade-out has ended: tiles placed, fade back in.
    void TileFadeComplete(TM_Transform* t);
    // Every cell holds the tile that belongs there (or is empty and
    // belongs empty).
    bool IsSolved() const;

    static void CallbackTileSlideComplete(void* context, TM_Transform* t);
    static void CallbackTileFadeComplete(void* context, TM_Transform* t);

    // --- Fields, in this order ---

    std::shared_ptr<SoundEffect> m_soundSlide;
    // Its alpha is what the skip fades.
    TDrawSpec m_boardSpec;
    TM_Transform2D m_boardTransform;
    unsigned int m_tileFadeTime = 0;
    // Row-major.
    std::vector<std::shared_ptr<TileSlot>> m_cells;
    Callback m_slideCallback;
    // 1 ready; 2 from a click until its slide ends, when clicks are refused.
    int m_slideState = 1;

private:
    void Shuffle();
    // The board's fades and the tiles' slides; Pause and Resume share it.
    void SetPartsPaused(bool paused);
};
