/*
 * Registers the tile puzzle's window class, deals the loose tiles and keeps m_pieces sorted by
 * home. The deal shuffles the homes of the pieces not in a slot and hands them back in piece
 * order. The sort runs before the base starts the game and after each slide or skip slide, because
 * a slide can change the order of homes.
 */
#include "game/minigames/minigamemahjong.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "framework/core/descriptionkeys.h"
#include "nblib/window/windowclass.h"

namespace {

// Mapping NaN to minus infinity keeps std::sort's ordering strict; NaN compared with 3 becomes
// minus infinity < 3.
float Key(float v) { return std::isnan(v) ? -std::numeric_limits<float>::infinity() : v; }

}  // namespace

TWindow* MinigameMahjongDynamicCreate() { return new MinigameMahjong(); }

intptr_t MinigameMahjong::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("MinigameMahjong", &MinigameMahjongDynamicCreate);
    return id;
}

bool MinigameMahjong::MahjongPieceSort(std::shared_ptr<MinigameJigsawPiece> const& a,
                                       std::shared_ptr<MinigameJigsawPiece> const& b)
{
    // Example: homes (20, 5) and (10, 5) have equal y, so the greater x, (20, 5), sorts first.
    float const ay = Key(a->m_home.y);
    float const by = Key(b->m_home.y);
    if (ay != by)
        return ay < by;
    return Key(a->m_home.x) > Key(b->m_home.x);
}

void MinigameMahjong::SortPieces() { std::sort(m_pieces.begin(), m_pieces.end(), &MahjongPieceSort); }

void MinigameMahjong::Deal()
{
    std::vector<TVec2> homes;
    for (auto const& piece : m_pieces)
        if (!piece->m_inSlot)
            homes.push_back(piece->m_home);
    // A Fisher-Yates shuffle driven by rand(); with zero or one loose tile the loop never runs.
    for (std::size_t i = 1; i < homes.size(); ++i)
        std::swap(homes[i], homes[static_cast<std::size_t>(std::rand()) % (i + 1)]);
    std::size_t next = 0;
    // The second pass uses the same filter in the same order as the first, so each loose piece
    // takes exactly one of the collected homes.
    for (auto const& piece : m_pieces)
        if (!piece->m_inSlot)
            piece->SetNewHome(homes[next++], true);
}

void MinigameMahjong::PostChildrenInit(TWindowStyle& style)
{
    MinigameJigsaw::PostChildrenInit(style);
    // m_broken means the base could not build the puzzle, so there is nothing to deal.
    if (m_broken)
        return;
    Deal();
}

void MinigameMahjong::StartMinigame()
{
    SortPieces();
    MinigameJigsaw::StartMinigame();
}

void MinigameMahjong::PieceSlideComplete(TM_Transform* transform)
{
    SortPieces();
    MinigameJigsaw::PieceSlideComplete(transform);
}

void MinigameMahjong::PieceSlideSkipComplete(TM_Transform* transform)
{
    SortPieces();
    MinigameJigsaw::PieceSlideSkipComplete(transform);
}

namespace {

nbDescriptionSchemaRegistrar const s_keys({
    "MinigameMahjong", "MinigameJigsaw",
    "The piece-and-slot puzzle with tiles: loose tiles dealt at random onto the given places, lower tiles on top.",
    {}});

}  // namespace
