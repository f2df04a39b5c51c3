/*
 * Builds tangram pieces and slots on top of the jigsaw puzzle and decides where a carried piece
 * may be dropped. Each piece reads its triangles from the description and, through MoveToOffset,
 * shifts them to a slot's triangle point whenever a placement is tried or made. Fits then checks
 * those moved triangles against the main triangle and against the triangles of pieces already
 * sitting in slots. PostChildrenInit must run before play: it breaks the window when a slot point
 * or either large triangle is missing, and it moves the triangles of pieces placed at the start
 * onto their slots.
 */
#include "game/minigames/minigametangram.h"

#include <algorithm>
#include <memory>

#include "framework/core/descriptionkeys.h"
#include "framework/core/logerror.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowstyle.h"

namespace {

using TablePtr = std::unique_ptr<TLuaTable>;

// Triangle corners and points are screen coordinates; held within this so
// that moving a triangle and the crossing test's differences stay far from
// the ends of int.
constexpr double kCoordinateLimit = 1000000.0;

// Reads a number, 0 when the key is absent, and clamps it to ±kCoordinateLimit before converting
// it to int, so a value of 2.5e9 becomes 1000000 rather than overflowing.
int Coordinate(TLuaTable const& table, char const* key)
{
    return LuaBind::ToInt(std::clamp(table.GetNumber(key, 0), -kCoordinateLimit, kCoordinateLimit));
}

// Each corner missing from the table reads as 0.
Triangle ReadTriangle(TLuaTable const& table)
{
    return Triangle{TPoint{Coordinate(table, "ax"), Coordinate(table, "ay")},
                    TPoint{Coordinate(table, "bx"), Coordinate(table, "by")},
                    TPoint{Coordinate(table, "cx"), Coordinate(table, "cy")}};
}

bool Same(TPoint const& a, TPoint const& b) { return a.x == b.x && a.y == b.y; }

// True when p equals some corner of t exactly; Overlaps uses it to compare triangles whatever the
// order of their corners.
bool IsCorner(TPoint const& p, Triangle const& t) { return Same(p, t.a) || Same(p, t.b) || Same(p, t.c); }

}  // namespace

// --- The piece ---

void MinigameTangramPiece::Initialize(TLuaTable* info, TLuaTable* entry)
{
    // The sprite checks below come after the base's set-up.
    MinigameJigsawPiece::Initialize(info, entry);
    if (m_sprite) {
        if (auto const texture = m_sprite->GetAnimatedTexture()) {
            TRect const r = texture->GetBoundingBox(m_sprite->GetCurrentFrame());
            // The negated middle of the current frame's bounding box, using integer halves: a box
            // with left 10, right 110, top 0 and bottom 50 gives (-60, -25).
            m_centreOffset = TVec2(static_cast<float>(-(r.left + (r.right - r.left) / 2)),
                                   static_cast<float>(-(r.top + (r.bottom - r.top) / 2)));
        }
    }
    // A piece without "triangles" keeps an empty list, so IsContained is true for it and neither
    // Overlaps is ever true.
    if (!entry)
        return;
    TablePtr triangles(entry->GetTable("triangles"));
    if (!triangles)
        return;
    // Stops at the first missing index, so triangle00 and triangle02 without triangle01 reads only
    // triangle00.
    for (int k = 0;; ++k) {
        TablePtr triangle(triangles->GetTable(str::getFormatted("triangle%02d", k).c_str()));
        if (!triangle)
            break;
        m_triangles.push_back(ReadTriangle(*triangle));
    }
}

void MinigameTangramPiece::MoveToOffset(TPoint const& offset)
{
    // Shifts by the difference from the last offset, so the moves do not add up: from (0,0) to
    // (100,40) shifts by (100,40), then to (120,40) shifts only by (20,0).
    TPoint const d{offset.x - m_offset.x, offset.y - m_offset.y};
    for (Triangle& t : m_triangles)
        t.Offset(d);
    m_offset = offset;
}

bool MinigameTangramPiece::IsContained(Triangle const* outer) const
{
    return std::all_of(m_triangles.begin(), m_triangles.end(), [outer](Triangle const& t) { return outer->Contains(t); });
}

bool MinigameTangramPiece::Overlaps(Triangle const* other) const
{
    // A triangle counts only when each of its corners is some corner of `other`, so the same
    // triangle written in another corner order still matches.
    return std::any_of(m_triangles.begin(), m_triangles.end(), [other](Triangle const& t) {
        return IsCorner(t.a, *other) && IsCorner(t.b, *other) && IsCorner(t.c, *other);
    });
}

bool MinigameTangramPiece::Overlaps(MinigameTangramPiece const* other) const
{
    // Compares every triangle of this piece with every triangle of `other`.
    return std::any_of(m_triangles.begin(), m_triangles.end(), [other](Triangle const& t) { return other->Overlaps(&t); });
}

// --- The slot ---

void MinigameTangramSlot::Initialize(TLuaTable* info, TLuaTable* entry)
{
    MinigameJigsawSlot::Initialize(info, entry);
    // A null entry is treated like a missing table.
    TablePtr point(entry ? entry->GetTable("trianglepoint") : nullptr);
    if (!point) {
        LogError("ERORR: No trianglepoint table for MinigameTangramSlot!", str("minigametangramslot"), 32, true);
        // Initialize cannot break the window, so the flag is left for
        // MinigameTangram::PostChildrenInit to find.
        m_missingPoint = true;
        return;
    }
    m_trianglePoint = TPoint{Coordinate(*point, "x"), Coordinate(*point, "y")};
}

// --- The window ---

TWindow* MinigameTangramDynamicCreate() { return new MinigameTangram(); }

intptr_t MinigameTangram::ClassId()
{
    // Registered once, on the first call, through the function-local static.
    static intptr_t const id = nbRegisterWindowClass("MinigameTangram", &MinigameTangramDynamicCreate);
    return id;
}

std::shared_ptr<MinigameJigsawPiece> MinigameTangram::CreateNewPiece(TLuaTable* pieceinfo, TLuaTable* piece)
{
    return MakeInitialized<MinigameTangramPiece>(pieceinfo, piece);
}

std::shared_ptr<MinigameJigsawSlot> MinigameTangram::CreateNewSlot(TLuaTable* slotinfo, TLuaTable* slot)
{
    return MakeInitialized<MinigameTangramSlot>(slotinfo, slot);
}

void MinigameTangram::PostChildrenInit(TWindowStyle& style)
{
    // The base builds the pieces and slots through CreateNewPiece and CreateNewSlot, so every slot
    // and piece below is a tangram one, which the casts rely on.
    MinigameJigsaw::PostChildrenInit(style);
    if (m_broken)
        return;
    // A slot without its point has been reported; it would take pieces at
    // the board's corner.
    for (auto const& slot : m_slots) {
        if (static_cast<MinigameTangramSlot*>(slot.get())->m_missingPoint) {
            m_broken = true;
            return;
        }
    }
    // Pieces a slot took at the start lie there with their triangles, or a
    // drop would be compared with triangles at the pieces' own origins.
    for (auto const& slot : m_slots)
        for (MinigameJigsawPiece* piece : slot->m_pieces)
            static_cast<MinigameTangramPiece*>(piece)->MoveToOffset(
                static_cast<MinigameTangramSlot*>(slot.get())->m_trianglePoint);
    // Both tables must exist; when the main table is present but the playfield table is not,
    // neither triangle is stored and both stay default.
    TablePtr main(style.GetTable(str("maintriangle")));
    if (!main) {
        LogError("ERROR: No maintriangle table for MinigameTangram!", str("minigametangram"), 33, true);
        m_broken = true;
        return;
    }
    TablePtr playfield(style.GetTable(str("playfieldtriangle")));
    if (!playfield) {
        LogError("ERROR: No playfieldtriangle table for MinigameTangram!", str("minigametangram"), 36, true);
        m_broken = true;
        return;
    }
    m_mainTriangle = ReadTriangle(*main);
    m_playfieldTriangle = ReadTriangle(*playfield);
}

bool MinigameTangram::OnMouseMove(TPoint const& point)
{
    if (m_broken || !m_heldPiece)
        return false;
    MinigameTangramPiece* piece = Held();
    // The mouse minus the piece's home plus the centre offset: with home (200,100), centre offset
    // (-60,-25) and the mouse at (300,150), the spec goes to (40,25).
    m_heldSpec.SetPosition(static_cast<float>(point.x) - piece->m_home.x + piece->m_centreOffset.x,
                           static_cast<float>(point.y) - piece->m_home.y + piece->m_centreOffset.y);
    return false;
}

bool MinigameTangram::Fits(MinigameTangramPiece* piece, MinigameTangramSlot* slot)
{
    // Leaves the triangles at this slot's point even when the fit fails; TileClick moves them
    // back.
    piece->MoveToOffset(slot->m_trianglePoint);
    if (!piece->IsContained(&m_mainTriangle))
        return false;
    // Only pieces sitting in slots are compared, and the tested piece is skipped so it is not
    // compared with itself.
    for (auto const& other : m_pieces)
        if (other.get() != piece && other->m_inSlot &&
            static_cast<MinigameTangramPiece*>(other.get())->Overlaps(piece))
            return false;
    return true;
}

void MinigameTangram::TileClick(TPoint const& point)
{
    MinigameTangramPiece* piece = Held();
    if (!piece)
        return;
    // Where the piece's origin lies while the middle of its frame is at the mouse.
    TVec2 const position(static_cast<float>(point.x) + piece->m_centreOffset.x,
                         static_cast<float>(point.y) + piece->m_centreOffset.y);
    // The test uses the raw mouse point, not the piece's position.
    if (!m_playfieldTriangle.Contains(point, true)) {
        DropOffBoard(position);
        EndCarry();
        return;
    }
    auto* origin = static_cast<MinigameTangramSlot*>(m_originSlot);
    // Slots are tried in list order, and the first that accepts the piece, is hit and fits takes
    // it.
    for (auto const& s : m_slots) {
        auto* slot = static_cast<MinigameTangramSlot*>(s.get());
        if (!slot->CanReceivePiece(piece) || !SlotHitTest(slot, piece, position))
            continue;
        if (Fits(piece, slot)) {
            DropIntoSlot(slot, position);
            EndCarry();
            return;
        }
        // Refused: its triangles lie where the slot it came from holds them.
        if (origin)
            piece->MoveToOffset(origin->m_trianglePoint);
    }
    // Reached when no slot both accepted the piece and fitted it.
    DropOnNoSlot(position);
    EndCarry();
}

void MinigameTangram::CheckPuzzle()
{
    // Any slot counts; nothing checks which piece lies in which slot.
    for (auto const& piece : m_pieces)
        if (!piece->m_inSlot)
            return;
    StartFinale(false);
}

// --- Description keys ---

namespace {

using K = TKeyKind;

// The key schemas register once at static initialisation and describe the keys that the code above
// reads.
nbDescriptionSchemaRegistrar const s_keys({
    "MinigameTangram", "MinigameJigsaw",
    "The piece-and-slot puzzle with triangle pieces that must fill a main triangle without repeating one.",
    {{"pieces", K::Table, true, "the pieces, one table each, with their triangles", "MinigameTangram.piece[]"},
     {"slots", K::Table, true, "the slots under slot00, slot01, ..., each with its triangle point",
      "MinigameTangram.slots"},
     {"maintriangle", K::Table, true, "the triangle every placed piece's triangles must lie in",
      "MinigameTangram.triangle"},
     {"playfieldtriangle", K::Table, true, "drops whose mouse point lies outside leave the piece there",
      "MinigameTangram.triangle"}}});

nbDescriptionSchemaRegistrar const s_triangleKeys({
    "MinigameTangram.triangle", nullptr, "A triangle by its three corners a, b, c.",
    {{"ax", K::Number, false, "corner a, x, pixels"},
     {"ay", K::Number, false, "corner a, y, pixels"},
     {"bx", K::Number, false, "corner b, x, pixels"},
     {"by", K::Number, false, "corner b, y, pixels"},
     {"cx", K::Number, false, "corner c, x, pixels"},
     {"cy", K::Number, false, "corner c, y, pixels"}}});

nbDescriptionSchemaRegistrar const s_pieceKeys({
    "MinigameTangram.piece", "MinigameJigsaw.piece", "One tangram piece.",
    {{"triangles", K::Table, false, "its triangles, relative to its origin", "MinigameTangram.triangles"}}});

nbDescriptionSchemaRegistrar const s_trianglesKeys({
    "MinigameTangram.triangles", nullptr, "A piece's triangles, triangle00, triangle01, ... up to the first gap.",
    {{"triangle%02d", K::Table, false, "one triangle", "MinigameTangram.triangle"}}});

nbDescriptionSchemaRegistrar const s_slotsKeys({
    "MinigameTangram.slots", nullptr, "The slots, numbered from slot00 up to the first gap.",
    {{"slot%02d", K::Table, false, "one slot", "MinigameTangram.slot"}}});

nbDescriptionSchemaRegistrar const s_slotKeys({
    "MinigameTangram.slot", "MinigameJigsaw.slot", "One tangram slot.",
    {{"trianglepoint", K::Table, true, "where a piece's triangle origin lies when it sits here",
      "MinigameTangram.point"}}});

nbDescriptionSchemaRegistrar const s_pointKeys({
    "MinigameTangram.point", nullptr, "A point.",
    {{"x", K::Number, false, "x, pixels"}, {"y", K::Number, false, "y, pixels"}}});

}  // namespace
