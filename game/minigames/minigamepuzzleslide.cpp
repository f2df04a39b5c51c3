/*
 * Reads the board from the window description, builds sixteen linked cells in the solved layout
 * and shuffles them. It then turns clicks into slides and tests for the solution when each slide
 * ends. A failed description check logs an error and sets m_broken; after that, drawing, ticking
 * and clicks do nothing. m_slideState gates clicks: OnMouseDown sets it to 2 and TileSlideComplete
 * sets it back to 1. A skip runs a board fade-out whose callback, TileFadeComplete, places every
 * tile and fades the board back in.
 */
#include "game/minigames/minigamepuzzleslide.h"

#include <memory>

#include "framework/audio/soundeffect.h"
#include "framework/core/descriptionkeys.h"
#include "framework/core/logerror.h"
#include "framework/core/settings.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformsets.h"
#include "nblib/base/random.h"
#include "nblib/render/renderer.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowstyle.h"

namespace {

char const* const kSourceFile = "minigamepuzzleslide";

using TablePtr = std::unique_ptr<TLuaTable>;

// Logs through LogError with this file's name and the caller's line; callers then set m_broken and
// return.
void Fatal(char const* message, int line) { LogError(message, str(kSourceFile), line, true); }

// The generator's 53-bit real in [0, 1) from two outputs.
double Real53(TRandom& random)
{
    // a keeps 27 bits and b 26, so a * 2^26 + b lies in [0, 2^53), and scaling by 2^-53 gives a
    // value below 1. An index taken from it therefore stays below the cell count.
    unsigned int const a = random.Rand32() >> 5;
    unsigned int const b = random.Rand32() >> 6;
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

// Fades from the current alpha, so a fade-in started at the end of the fade-out starts from 0.
TM_Alpha* BoardFade(unsigned int duration, float to)
{
    return new TM_Alpha(duration, to, TM_Instruction::ms_useCurrent, 0, TM_Instruction::ms_introOutro, true);
}

}  // namespace

TWindow* MinigamePuzzleSlideDynamicCreate() { return new MinigamePuzzleSlide(); }

intptr_t MinigamePuzzleSlide::ClassId()
{
    // The function-local static registers the class once, on the first call.
    static intptr_t const id = nbRegisterWindowClass("MinigamePuzzleSlide", &MinigamePuzzleSlideDynamicCreate);
    return id;
}

// The board transform drives m_boardSpec; the slide callback is bound to this window once and
// shared by every click.
MinigamePuzzleSlide::MinigamePuzzleSlide()
    : m_boardTransform(m_boardSpec), m_slideCallback{this, &MinigamePuzzleSlide::CallbackTileSlideComplete}
{
    m_boardSpec.mCenter = TVec2(0, 0);
}

// The cells go first to last (their tiles' transforms leave the manager
// with their moves, calling nothing), then the board transform, the sound
// and the base.
MinigamePuzzleSlide::~MinigamePuzzleSlide()
{
    for (auto& cell : m_cells)
        cell.reset();
    m_cells.clear();
}

// --- Building ---

void MinigamePuzzleSlide::PostChildrenInit(TWindowStyle& style)
{
    Minigame::PostChildrenInit(style);
    m_tileFadeTime = LuaBind::ToUnsigned(style.GetNumber(str("tilefadetime"), 0));

    // The table pointer owns what GetTable returns and frees it on every return path.
    TablePtr slots(style.GetTable(str("slots")));
    if (!slots) {
        Fatal("ERROR: No slots table for MinigamePuzzleSlide!", __LINE__);
        m_broken = true;
        return;
    }
    TablePtr solution(style.GetTable(str("solution")));
    if (!solution) {
        Fatal("ERROR: No solution table for MinigamePuzzleSlide!", __LINE__);
        m_broken = true;
        return;
    }

    int const startX = LuaBind::ToInt(slots->GetNumber("startx", 0));
    int const startY = LuaBind::ToInt(slots->GetNumber("starty", 0));
    int const width = LuaBind::ToInt(slots->GetNumber("width", 0));
    int const height = LuaBind::ToInt(slots->GetNumber("height", 0));

    // The moves need one empty cell and cells that a point can lie in;
    // other boards could never be shuffled or played.
    int solutionIndex[kRows * kColumns];
    int empty = 0;
    for (int k = 0; k < kRows * kColumns; ++k) {
        // The solution is 1-based. Any entry of 0 or less becomes negative and counts as the empty
        // cell. For example, {1, ..., 15, 0} gives indexes 0..14 and -1.
        solutionIndex[k] = LuaBind::ToInt(solution->GetNumber(k + 1, 0)) - 1;
        empty += solutionIndex[k] < 0 ? 1 : 0;
    }
    if (empty != 1) {
        Fatal(str::getFormatted("ERROR: The solution of MinigamePuzzleSlide has %d empty cells, not one!", empty)
                  .c_str(),
              __LINE__);
        m_broken = true;
        return;
    }
    if (width <= 0 || height <= 0) {
        Fatal(str::getFormatted("ERROR: MinigamePuzzleSlide cells of %d x %d pixels!", width, height).c_str(),
              __LINE__);
        m_broken = true;
        return;
    }

    // Cell (r, c) sits at (startX + width * c, startY + height * r). With startX 50 and width 100,
    // column 2 is at x = 250. Each cell gets the index it should hold, so the board starts solved.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            m_cells.push_back(std::make_shared<TileSlot>(slots.get(), solutionIndex[r * kColumns + c],
                                                         startX + width * c, startY + height * r));
    // Linked only after every cell exists, since a cell points at cells created after it; edge
    // cells get null.
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            TileSlot* cell = m_cells[r * kColumns + c].get();
            cell->m_left = c > 0 ? m_cells[r * kColumns + c - 1].get() : nullptr;
            cell->m_right = c < kColumns - 1 ? m_cells[r * kColumns + c + 1].get() : nullptr;
            cell->m_up = r > 0 ? m_cells[(r - 1) * kColumns + c].get() : nullptr;
            cell->m_down = r < kRows - 1 ? m_cells[(r + 1) * kColumns + c].get() : nullptr;
        }
    }
    // Runs after the cells and their links exist.
    Shuffle();

    if (TablePtr sound{style.GetTable(str("soundslide"))})
        m_soundSlide = SoundEffect::Create(sound.get());
}

void MinigamePuzzleSlide::Shuffle()
{
    TRandom random;
    random.Seed(DeltaTime::Now());
    int moves = 0;
    while (moves < kShuffleMoves) {
        double const u = Real53(random);
        // Picks a cell by floor(u * 16); u = 0.7 gives index 11, row 2, column 3. Only picks that
        // pass the cell's own hit test count toward the 1000 moves, and each move runs without a
        // callback.
        TileSlot* cell = m_cells[static_cast<std::size_t>(u * static_cast<double>(m_cells.size()))].get();
        if (cell->HitTest(cell->Corner())) {
            cell->MoveTile(nullptr, false);
            ++moves;
        }
    }
}

// --- Drawing and ticks ---

void MinigamePuzzleSlide::Draw()
{
    if (m_broken)
        return;
    TRenderer* renderer = TRenderer::PeekInstance();
    // Opens 2D drawing only when it is not open already, and closes only what it opened.
    bool const opened = renderer && !renderer->In2d() && renderer->Begin2d();
    // The board under the window: the window's matrix applied after the
    // board's, both fades multiplied.
    TDrawSpec const combined = m_windowSpec.Combine(m_boardSpec);
    Minigame::Draw();
    for (auto const& cell : m_cells)
        cell->Draw(combined);
    if (opened)
        renderer->End2d();
}

bool MinigamePuzzleSlide::OnTaskAnimate()
{
    if (m_broken)
        return true;
    // Advances the slide sound only while unpaused; with no DeltaTime instance it advances by 0.
    if (!m_paused && m_soundSlide)
        m_soundSlide->Update(DeltaTime::m_instance ? DeltaTime::m_instance->m_delta : 0);
    return Minigame::OnTaskAnimate();
}

bool MinigamePuzzleSlide::OnMouseDown(TPoint const&)
{
    if (m_broken || m_paused || m_state != kMinigamePlaying || m_slideState != 1)
        return false;
    // The position of the last mouse move, as the hover sees it.
    TPoint const mouse = Settings::m_instance ? Settings::m_instance->m_mousePosition : TPoint();
    for (auto const& cell : m_cells) {
        if (!cell->HitTest(mouse))
            continue;
        // Set before MoveTile, so a completion callback that fires at once still leaves the state
        // at 1.
        m_slideState = 2;
        cell->MoveTile(&m_slideCallback, true);
        if (m_soundSlide)
            m_soundSlide->Play(nullptr);
        return true;
    }
    return false;
}

void MinigamePuzzleSlide::Pause()
{
    Minigame::Pause();
    SetPartsPaused(true);
}

void MinigamePuzzleSlide::Resume()
{
    Minigame::Resume();
    SetPartsPaused(false);
}

void MinigamePuzzleSlide::SetPartsPaused(bool paused)
{
    nbPauseTransform(paused, &m_boardTransform);
    // The empty cell has no tile to pause.
    for (auto const& cell : m_cells)
        if (cell->m_tile)
            nbPauseTransform(paused, &cell->m_tile->m_transform);
}

// --- Completion ---

bool MinigamePuzzleSlide::IsSolved() const
{
    for (auto const& cell : m_cells) {
        // A cell is right when its tile's index matches, or when it has no tile and its solution
        // index is negative.
        bool const right = cell->m_tile ? cell->m_tile->m_index == cell->m_solutionIndex : cell->m_solutionIndex < 0;
        if (!right)
            return false;
    }
    return true;
}

void MinigamePuzzleSlide::TileSlideComplete(TM_Transform*)
{
    // Clicks are allowed again before the solved test; SolvedWhenPlaying is Minigame's.
    m_slideState = 1;
    if (IsSolved())
        SolvedWhenPlaying();
}

void MinigamePuzzleSlide::StartFinale(bool skipped)
{
    // Once completed, a second finale request does nothing.
    if (m_completed)
        return;
    // A finale that is not a skip goes straight to the base; a skip also fades the board out, and
    // the fade's callback places the tiles.
    if (skipped) {
        nbRunSet(m_boardTransform, {BoardFade(m_tileFadeTime, 0.0f)}, &MinigamePuzzleSlide::CallbackTileFadeComplete,
                 this);
    }
    Minigame::StartFinale(skipped);
}

void MinigamePuzzleSlide::TileFadeComplete(TM_Transform*)
{
    // The fade-in starts first and runs while the tiles are placed.
    nbRunSet(m_boardTransform, {BoardFade(m_tileFadeTime, 1.0f)});
    // A snapshot of every tile pointer, with null for the empty cell, keeps the tiles alive and
    // findable while SetTile moves them between cells.
    std::vector<std::shared_ptr<Tile>> snapshot;
    for (auto const& cell : m_cells) {
        snapshot.push_back(cell->m_tile);
        // A slide still running would carry its tile away from the cell
        // it is placed in; it ends here without its callback.
        if (cell->m_tile) {
            nbCancelTransform(cell->m_tile->m_transform);
            cell->m_tile->m_pendingCallback = nullptr;
        }
    }
    m_slideState = 1;
    // Each cell takes the first snapshot entry that belongs to it; the empty cell takes the null
    // entry.
    for (auto const& cell : m_cells) {
        for (auto& entry : snapshot) {
            bool const belongs = entry ? entry->m_index == cell->m_solutionIndex : cell->m_solutionIndex < 0;
            if (belongs) {
                cell->SetTile(entry);
                break;
            }
        }
    }
}

void MinigamePuzzleSlide::CallbackTileSlideComplete(void* context, TM_Transform* t)
{
    static_cast<MinigamePuzzleSlide*>(context)->TileSlideComplete(t);
}

void MinigamePuzzleSlide::CallbackTileFadeComplete(void* context, TM_Transform* t)
{
    static_cast<MinigamePuzzleSlide*>(context)->TileFadeComplete(t);
}

// --- Description keys ---

namespace {

using K = TKeyKind;

// Static objects that register the key descriptions when the program starts; the slots key points
// to the nested schema below by its name.
nbDescriptionSchemaRegistrar const s_keys({
    "MinigamePuzzleSlide", "Minigame", "The sliding-tile puzzle: fifteen tiles and a gap on a four-by-four board.",
    {{"tilefadetime", K::Number, false, "each of the skip's two board fades, ms"},
     {"slots", K::Table, true, "the board", "MinigamePuzzleSlide.slots"},
     {"solution", K::Table, true,
      "16 numbers, row by row: the 1-based tile that belongs in each cell, 0 for the one empty cell"},
     {"soundslide", K::Table, false, "sound effect: a tile slides"}}});

nbDescriptionSchemaRegistrar const s_slotsKeys({
    "MinigamePuzzleSlide.slots", nullptr, "The board's cells and tiles.",
    {{"startx", K::Number, false, "left of the first cell, pixels"},
     {"starty", K::Number, false, "top of the first cell, pixels"},
     {"width", K::Number, false, "width of a cell and step to the next column, pixels (more than 0)"},
     {"height", K::Number, false, "height of a cell and step to the next row, pixels (more than 0)"},
     {"image", K::String, false, "the animation whose frame n is the tile numbered n + 1"},
     {"movetime", K::Number, false, "duration of a slide, ms"}}});

}  // namespace
