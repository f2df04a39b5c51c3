/*
 * Runs a piece-and-slot puzzle. PostChildrenInit builds shuffled pieces, numbered slots, playfield
 * rectangles and sounds from the style. If a required table or a starting piece is missing, it
 * sets m_broken, and drawing, animating and the mouse handlers then do nothing. A press picks the
 * topmost takeable piece, which follows the mouse through m_heldSpec until TileClick drops it into
 * a slot, back to its origin slot, home, or where it lies. Input is taken only while m_slideState
 * is 1; a slot drop sets it to 2 until the slide's callback restores it and checks whether every
 * slot holds a right piece, which starts the finale.
 */
#include "game/minigames/minigamejigsaw.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

#include "framework/audio/soundeffect.h"
#include "framework/core/descriptionkeys.h"
#include "framework/core/logerror.h"
#include "framework/core/settings.h"
#include "framework/motion/deltatime.h"
#include "nblib/lua/lua.h"
#include "nblib/render/renderer.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowstyle.h"

namespace {

// Passed to LogError as the source name of each error reported here.
char const* const kSourceFile = "minigamejigsaw";

using TablePtr = std::unique_ptr<TLuaTable>;

// Pieces are hit-tested in window coordinates under the identity.
TDrawSpec const kIdentity;

// With no Settings instance, the mouse reads as the default point and the event time as 0.
TPoint MousePosition() { return Settings::m_instance ? Settings::m_instance->m_mousePosition : TPoint(); }

// When the mouse event being handled happened.
unsigned int MouseEventTime() { return Settings::m_instance ? Settings::m_instance->m_mouseEventTime : 0; }

TVec2 ToVec(TPoint const& point) { return TVec2(static_cast<float>(point.x), static_cast<float>(point.y)); }

void Play(std::shared_ptr<SoundEffect> const& sound)
{
    if (sound)
        sound->Play(nullptr);
}

// Held at the top instead of wrapping.
unsigned int AddClamped(unsigned int a, unsigned int b) { return a > UINT_MAX - b ? UINT_MAX : a + b; }

// An edge of a playfield rectangle: x + w held within int.
int Edge(int origin, int size)
{
    // The sum is taken in long long, so it cannot overflow: x = INT_MAX - 5 with w = 10 gives
    // INT_MAX rather than a wrapped negative edge. A negative size gives right < left, a rectangle
    // no point falls in.
    long long const edge = static_cast<long long>(origin) + size;
    return static_cast<int>(std::clamp<long long>(edge, INT_MIN, INT_MAX));
}

bool IsTable(TLuaTable const& value)
{
    lua_State* L = value.GetState();
    // The value is pushed, its type is read, and it is popped again, so the Lua stack ends as it
    // began.
    value.Push();
    bool const table = lua_type(L, -1) == LUA_TTABLE;
    lua_pop(L, 1);
    return table;
}

// Calls f(element) for every element of the table that is a table, in
// the table's iteration order.
template <class F>
void ForEachTable(TLuaTable const& table, F const& f)
{
    TLuaObjectWrapper* key = nullptr;
    // GetNext advances the key each call and returns a new table object that this loop owns and
    // frees. Elements that are not tables are skipped without a message.
    while (TLuaTable* value = table.GetNext(&key)) {
        TablePtr owned(value);
        if (IsTable(*owned))
            f(owned.get());
    }
    // The key is freed only after the walk has ended.
    delete key;
}

}  // namespace

TWindow* MinigameJigsawDynamicCreate() { return new MinigameJigsaw(); }

intptr_t MinigameJigsaw::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("MinigameJigsaw", &MinigameJigsawDynamicCreate);
    return id;
}

// Both callbacks bind this object; their addresses are handed to slots and pieces, so any slide
// they start reports back here.
MinigameJigsaw::MinigameJigsaw()
    : m_slideCompleteCallback{this, &MinigameJigsaw::CallbackPieceSlideComplete},
      m_slideSkipCompleteCallback{this, &MinigameJigsaw::CallbackPieceSlideSkipComplete}
{
}

// Slots only point at pieces: they go first, then the pieces (whose
// transforms take their animations out of the manager), then the rest.
MinigameJigsaw::~MinigameJigsaw() = default;

// --- Building ---

void MinigameJigsaw::PostChildrenInit(TWindowStyle& style)
{
    // The base is set up first; every later early return leaves the base's state in place.
    Minigame::PostChildrenInit(style);

    m_lockInitialPieces = style.GetBool(str("lockinitialpieces"), false);
    m_lockCorrectPieces = style.GetBool(str("lockcorrectpieces"), false);
    m_returnPiecesOnMiss = style.GetBool(str("returnpiecesonmiss"), false);
    m_slotPieceSpriteCollision = style.GetBool(str("slotpiecespritecollision"), false);
    m_timeToHoldPiece = LuaBind::ToUnsigned(style.GetNumber(str("timetoholdpiece"), 0));
    m_skipPieceDelay = LuaBind::ToUnsigned(style.GetNumber(str("skippiecedelay"), 0));

    TablePtr pieces(style.GetTable(str("pieces")));
    TablePtr slots(style.GetTable(str("slots")));
    TablePtr pieceInfo(style.GetTable(str("pieceinfo")));
    TablePtr slotInfo(style.GetTable(str("slotinfo")));
    TablePtr playfield(style.GetTable(str("playfield")));
    // Each entry refers to one of the owning pointers above. The first missing table in this order
    // is logged, the game is marked broken, and nothing more is read.
    struct Required {
        TablePtr const& table;
        char const* message;
        int line;
    };
    for (Required const& r : {Required{pieces, "ERROR: No pieces tabiel in MinigameJigsaw!", 60},
                              Required{slots, "ERROR: No slots table in MinigameJigsaw!", 63},
                              Required{pieceInfo, "ERROR: No pieceinfo tabiel in MinigameJigsaw!", 66},
                              Required{slotInfo, "ERROR: No slotinfo table in MinigameJigsaw!", 69},
                              Required{playfield, "ERROR: No playfield table in MinigameJigsaw!", 72}}) {
        if (!r.table) {
            LogError(r.message, str(kSourceFile), r.line, true);
            m_broken = true;
            return;
        }
    }

    // On failure the game is already marked broken; the playfield and sounds are then left unread.
    if (!AddPiecesAndSlots(*pieces, *slots, pieceInfo.get(), slotInfo.get()))
        return;

    ForEachTable(*playfield, [&](TLuaTable* element) {
        int const x = LuaBind::ToInt(element->GetNumber("x", 0));
        int const y = LuaBind::ToInt(element->GetNumber("y", 0));
        int const w = LuaBind::ToInt(element->GetNumber("w", 0));
        int const h = LuaBind::ToInt(element->GetNumber("h", 0));
        // Stored as edges, not sizes: x 10, w 100 gives left 10 and right 110.
        m_playfield.push_back(TRect{x, y, Edge(x, w), Edge(y, h)});
    });

    std::pair<char const*, std::shared_ptr<SoundEffect>*> const sounds[] = {
        {"soundplace", &m_soundPlace}, {"sounddrop", &m_soundDrop},
        {"soundpickup", &m_soundPickup}, {"soundrollover", &m_soundRollover}};
    // An absent sound key leaves its pointer empty; Play and the per-frame update skip empty
    // sounds.
    for (auto const& [name, field] : sounds)
        if (TablePtr table{style.GetTable(str(name))})
            *field = SoundEffect::Create(table.get());
}

bool MinigameJigsaw::AddPiecesAndSlots(TLuaTable const& pieces, TLuaTable const& slots, TLuaTable* pieceInfo,
                                       TLuaTable* slotInfo)
{
    // Pieces are made in the table's iteration order, then shuffled below.
    ForEachTable(pieces, [&](TLuaTable* element) { m_pieces.push_back(CreateNewPiece(pieceInfo, element)); });
    // Decides the stacking and picking order, the skip's order and which
    // piece a "startindex" finds first; no piece moves.
    for (std::size_t i = 1; i < m_pieces.size(); ++i)
        std::swap(m_pieces[i], m_pieces[static_cast<std::size_t>(std::rand()) % (i + 1)]);

    // Slots are read as slot00, slot01, ... up to the first missing name: slot00, slot01 and
    // slot03 give two slots, and slot03 is never read.
    for (int k = 0;; ++k) {
        TablePtr element(slots.GetTable(str::getFormatted("slot%02d", k).c_str()));
        if (!element)
            break;
        // The default -1 means the slot starts empty.
        int const startIndex = LuaBind::ToInt(element->GetNumber("startindex", -1));
        m_slots.push_back(CreateNewSlot(slotInfo, element.get()));
        if (startIndex == -1)
            continue;
        // A piece already lying in a slot is not given to a second one: it
        // would sit in both lists at once.
        auto const found = std::find_if(m_pieces.begin(), m_pieces.end(), [startIndex](auto const& piece) {
            // The first match in the shuffled order wins, so two slots with the same startindex
            // need two pieces with that index.
            return piece && piece->m_index == startIndex && !piece->m_inSlot;
        });
        if (found == m_pieces.end()) {
            LogError(str::getFormatted("ERROR: Couldn't assign starting index '%d'", startIndex).c_str(),
                     str(kSourceFile), 115, true);
            m_broken = true;
            return false;
        }
        // The start piece goes in with the same completion callback as a drop, and is locked only
        // when lockinitialpieces is set.
        m_slots.back()->ReceivePiece(found->get(), &m_slideCompleteCallback, m_lockInitialPieces, 0);
    }
    return true;
}

std::shared_ptr<MinigameJigsawPiece> MinigameJigsaw::CreateNewPiece(TLuaTable* pieceinfo, TLuaTable* piece)
{
    return MakeInitialized<MinigameJigsawPiece>(pieceinfo, piece);
}

std::shared_ptr<MinigameJigsawSlot> MinigameJigsaw::CreateNewSlot(TLuaTable* slotinfo, TLuaTable* slot)
{
    return MakeInitialized<MinigameJigsawSlot>(slotinfo, slot);
}

// --- Drawing ---

void MinigameJigsaw::Draw()
{
    // A broken game draws nothing, not even the base window.
    if (m_broken)
        return;
    TRenderer* renderer = TRenderer::PeekInstance();
    // 2D mode is opened only when it is not already open, and closed only by the call that opened
    // it, so a caller's 2D pass stays open.
    bool const opened = renderer && !renderer->In2d() && renderer->Begin2d();
    Minigame::Draw();
    DrawPieces(kIdentity);
    if (opened)
        renderer->End2d();
}

void MinigameJigsaw::DrawPieces(TDrawSpec const& spec)
{
    TDrawSpec const base = m_windowSpec.Combine(spec);
    DrawPlacedPieces(base);
    DrawLoosePieces(base);
}

void MinigameJigsaw::DrawPlacedPieces(TDrawSpec const& base)
{
    // Slot pictures go under the placed pieces, then the pieces' overlays, then the slot overlays
    // on top of everything placed.
    for (auto const& slot : m_slots)
        slot->Draw(base);
    for (auto const& piece : m_pieces)
        if (piece->m_inSlot)
            piece->Draw(base);
    for (auto const& piece : m_pieces)
        if (piece->m_inSlot)
            piece->PostDraw(base);
    for (auto const& slot : m_slots)
        slot->PostDraw(base);
}

void MinigameJigsaw::DrawLoosePieces(TDrawSpec const& base)
{
    // Loose pieces draw over the placed ones. The held piece is skipped here and drawn last,
    // offset by m_heldSpec, so it lies on top.
    for (auto const& piece : m_pieces)
        if (!piece->m_inSlot && piece.get() != m_heldPiece)
            piece->Draw(base);
    for (auto const& piece : m_pieces)
        if (!piece->m_inSlot && piece.get() != m_heldPiece)
            piece->PostDraw(base);
    if (m_heldPiece) {
        TDrawSpec const carried = base.Combine(m_heldSpec);
        m_heldPiece->Draw(carried);
        m_heldPiece->PostDraw(carried);
    }
}

// --- Per frame ---

bool MinigameJigsaw::OnTaskAnimate()
{
    if (m_broken)
        return true;
    // With no DeltaTime instance the sounds advance by 0.
    unsigned int const t = DeltaTime::m_instance ? DeltaTime::m_instance->m_delta : 0;
    for (SoundEffect* sound : {m_soundPlace.get(), m_soundDrop.get(), m_soundPickup.get(), m_soundRollover.get()})
        if (sound)
            sound->Update(t);

    // Sounds advance every frame; the cursor and hilights change only while playing, unpaused and
    // with no slot slide running.
    if (!m_paused && m_slideState == 1 && m_state == kMinigamePlaying) {
        TPoint const mouse = MousePosition();
        if (m_heldPiece) {
            SetPickupCursor();
        } else {
            bool rollover = false;
            for (auto const& piece : m_pieces) {
                if (!piece->HitTest(mouse, kIdentity))
                    continue;
                // A loose piece is takeable. A piece in a slot is takeable only when
                // lockcorrectpieces is off and none of the slots holding it is locked, so with
                // that key set no placed piece shows the rollover cursor.
                bool takeable = !piece->m_inSlot;
                if (!takeable && !m_lockCorrectPieces) {
                    takeable = true;
                    for (auto const& slot : m_slots)
                        if (slot->HasPiece(piece.get()) && slot->m_locked)
                            takeable = false;
                }
                if (takeable) {
                    rollover = true;
                    break;
                }
            }
            rollover ? SetRolloverCursor() : SetDefaultCursor();
        }

        // Only the topmost hovered piece hilights.
        bool allow = !m_heldPiece;
        // The walk runs from the last piece, drawn on top, down. The first piece whose Update
        // reports a hover takes the hilight from all below it, and holding a piece hilights none.
        for (auto it = m_pieces.rbegin(); it != m_pieces.rend(); ++it) {
            MinigameJigsawPiece* piece = it->get();
            bool const wasOn = piece->m_hilightOn;
            if (piece->Update(mouse, allow)) {
                allow = false;
                // The sound plays only when a hilight has just come on on a piece that is not
                // moving.
                if (!wasOn && piece->m_hilightOn && !piece->m_moving)
                    Play(m_soundRollover);
            }
        }
    }
    return Minigame::OnTaskAnimate();
}

// --- Mouse ---

bool MinigameJigsaw::OnMouseDown(TPoint const& point)
{
    // The same checks as the hover code: no pick while a slot slide runs.
    if (m_broken || m_paused || m_state != kMinigamePlaying || m_slideState != 1)
        return false;
    if (m_heldPiece) {
        // A second click puts the piece down.
        m_holdTime = 0;
        TileClick(point);
        return false;
    }
    // Walked from the top down, so the piece drawn uppermost at the point is the one picked.
    for (auto it = m_pieces.rbegin(); it != m_pieces.rend(); ++it) {
        MinigameJigsawPiece* piece = it->get();
        if (!piece->HitTest(point, kIdentity))
            continue;
        m_holdTime = 0;
        // Kept for OnMouseUp, which measures the hold with the events' own times.
        m_pressTime = MouseEventTime();
        m_heldPiece = piece;
        m_originSlot = nullptr;
        for (auto const& slot : m_slots) {
            if (!slot->HasPiece(piece))
                continue;
            // A locked slot clears the pick, and the loop goes on to the next piece below the
            // point.
            if (slot->m_locked) {
                // Locked in: the pick passes to the next piece down.
                m_heldPiece = nullptr;
            } else {
                // The piece leaves its slot, and the slot is kept so that a miss can send the
                // piece back there.
                m_originSlot = slot.get();
                slot->ReleasePiece(piece);
            }
            break;
        }
        if (m_heldPiece) {
            Play(m_soundPickup);
            piece->PickedUp();
            // The carry offset is set at once, so the piece is drawn under the mouse from the
            // first frame.
            OnMouseMove(point);
            SetPickupCursor();
            break;
        }
    }
    return false;
}

bool MinigameJigsaw::OnMouseMove(TPoint const& point)
{
    if (m_broken || !m_heldPiece)
        return false;
    TVec2 const home = m_heldPiece->m_home;
    // The offset is mouse minus home: home (100, 50) and mouse (130, 80) give (30, 30).
    m_heldSpec.SetPosition(static_cast<float>(point.x) - home.x, static_cast<float>(point.y) - home.y);
    return false;
}

bool MinigameJigsaw::OnMouseUp(TPoint const& point)
{
    if (m_broken || m_paused || !m_heldPiece)
        return false;
    // Held for as long as the two events' own times say: a slow frame
    // between them lengthens no click. A limit of 0 never drops, and a
    // hold of exactly the limit does not either.
    m_holdTime = MouseEventTime() - m_pressTime;
    if (m_timeToHoldPiece == 0 || m_holdTime <= m_timeToHoldPiece)
        return false;
    m_holdTime = 0;
    TileClick(point);
    return false;
}

// --- Dropping ---

bool MinigameJigsaw::WithinPlayfieldBounds(TPoint const& point)
{
    // Rectangles are half-open, so the right and bottom edges are outside. With no rectangles at
    // all, every drop is off the board.
    for (TRect const& r : m_playfield)
        if (r.left <= point.x && point.x < r.right && r.top <= point.y && point.y < r.bottom)
            return true;
    return false;
}

bool MinigameJigsaw::SlotHitTest(MinigameJigsawSlot* slot, MinigameJigsawPiece* piece, TVec2 const& position)
{
    if (!slot)
        return false;
    // With sprite collision the held piece's own placement is tested against the slot; otherwise
    // only the drop point is.
    if (m_slotPieceSpriteCollision)
        return slot->HitTest(piece, m_windowSpec, m_heldSpec.Combine(m_windowSpec));
    return slot->HitTest(TPoint{LuaBind::ToInt(position.x), LuaBind::ToInt(position.y)}, m_windowSpec);
}

void MinigameJigsaw::ReturnToOriginSlot(TVec2 const& position, Callback* callback)
{
    // The drop point becomes the piece's home before the slot takes it back, and the slot locks it
    // only when lockcorrectpieces is set.
    m_heldPiece->SetNewHome(position, true);
    m_originSlot->ReceivePiece(m_heldPiece, callback, m_lockCorrectPieces, 0);
}

void MinigameJigsaw::TileClick(TPoint const& point)
{
    MinigameJigsawPiece* piece = m_heldPiece;
    if (!piece)
        return;
    TVec2 const position = ToVec(point);
    // Outside every playfield rectangle the slots are not tried at all.
    if (!WithinPlayfieldBounds(point)) {
        DropOffBoard(position);
    } else {
        MinigameJigsawSlot* target = nullptr;
        // The first slot in slot order that can take the piece and is hit wins.
        for (auto const& slot : m_slots) {
            if (slot->CanReceivePiece(piece) && SlotHitTest(slot.get(), piece, position)) {
                target = slot.get();
                break;
            }
        }
        if (target)
            DropIntoSlot(target, position);
        else
            DropOnNoSlot(position);
    }
    // Every branch ends the carry, whatever the drop did.
    EndCarry();
}

void MinigameJigsaw::DropOffBoard(TVec2 const& position)
{
    // Off the board a piece stays where it is put.
    m_heldPiece->SetNewHome(position, true);
    Play(m_soundDrop);
}

void MinigameJigsaw::DropIntoSlot(MinigameJigsawSlot* slot, TVec2 const& position)
{
    m_heldPiece->SetNewHome(position, true);
    slot->ReceivePiece(m_heldPiece, &m_slideCompleteCallback, m_lockCorrectPieces, 0);
    // Picking and hovering stay blocked until the slide's callback sets this back to 1.
    m_slideState = 2;
    Play(m_soundPlace);
}

void MinigameJigsaw::DropOnNoSlot(TVec2 const& position)
{
    // A piece taken from a slot always goes back into that slot, whatever returnpiecesonmiss says.
    if (m_originSlot) {
        ReturnToOriginSlot(position, &m_slideCompleteCallback);
        m_slideState = 2;
        Play(m_soundPlace);
        return;
    }
    // The slide home reports to the completion callback, but input is not blocked while it runs.
    if (m_returnPiecesOnMiss) {
        m_heldPiece->SetPosition(position);
        m_heldPiece->ReturnToHome(&m_slideCompleteCallback, 0);
    } else {
        m_heldPiece->SetNewHome(position, true);
    }
    Play(m_soundDrop);
}

void MinigameJigsaw::EndCarry()
{
    // The piece is told it is released before the pointer is cleared.
    if (m_heldPiece)
        m_heldPiece->Released();
    m_heldPiece = nullptr;
    m_originSlot = nullptr;
    SetDefaultCursor();
}

// Puts the piece down without looking for a target slot: no sound, no completion callback, and
// m_slideState left as it is.
void MinigameJigsaw::PutDownHeldPiece()
{
    if (!m_heldPiece)
        return;
    TVec2 const position = ToVec(MousePosition());
    if (m_originSlot) {
        ReturnToOriginSlot(position, nullptr);
    } else if (m_returnPiecesOnMiss) {
        m_heldPiece->SetPosition(position);
        m_heldPiece->ReturnToHome(nullptr, 0);
    } else {
        m_heldPiece->SetNewHome(position, true);
    }
    EndCarry();
}

// --- Completion ---

void MinigameJigsaw::PieceSlideComplete(TM_Transform*)
{
    // Reached from every slide started with the completion callback: a drop into a slot, a return
    // to the origin slot, a slide home, or a start piece.
    m_slideState = 1;
    CheckPuzzle();
}

// Skip slides end silently; the finale is already running when they start.
void MinigameJigsaw::PieceSlideSkipComplete(TM_Transform*) {}

void MinigameJigsaw::CheckPuzzle()
{
    // One slot without its right piece stops the check; with no slots at all the finale starts at
    // once.
    for (auto const& slot : m_slots)
        if (!slot->HasCorrectPiece())
            return;
    StartFinale(false);
}

void MinigameJigsaw::CallbackPieceSlideComplete(void* context, TM_Transform* transform)
{
    static_cast<MinigameJigsaw*>(context)->PieceSlideComplete(transform);
}

void MinigameJigsaw::CallbackPieceSlideSkipComplete(void* context, TM_Transform* transform)
{
    static_cast<MinigameJigsaw*>(context)->PieceSlideSkipComplete(transform);
}

// --- The flow ---

void MinigameJigsaw::StartMinigame() { Minigame::StartMinigame(); }

void MinigameJigsaw::Pause()
{
    Minigame::Pause();
    for (auto const& piece : m_pieces)
        piece->Pause();
    for (auto const& slot : m_slots)
        slot->Pause();
}

void MinigameJigsaw::Resume()
{
    Minigame::Resume();
    for (auto const& piece : m_pieces)
        piece->Resume();
    for (auto const& slot : m_slots)
        slot->Resume();
}

void MinigameJigsaw::ShowSkipTutorial()
{
    Minigame::ShowSkipTutorial();
    PutDownHeldPiece();
}

void MinigameJigsaw::StartFinale(bool skipped)
{
    // m_completed makes repeated calls, from a later check or a second skip, do nothing.
    if (m_completed)
        return;
    // A piece still on the mouse would be drawn there through the finale
    // (and, for a skip, placed into a slot yet shown at the mouse).
    PutDownHeldPiece();
    Minigame::StartFinale(skipped);
    if (!skipped)
        return;
    // Slots holding wrong pieces give them all up first, so those pieces count as loose below.
    for (auto const& slot : m_slots)
        if (!slot->HasCorrectPiece())
            slot->ReleaseAllPieces();
    unsigned int delay = 0;
    // Each loose piece goes to the first slot that can take it and is right for it. With
    // skippiecedelay 200 the delays run 0, 200, 400, ...; a piece with no such slot stays where it
    // lies.
    for (auto const& piece : m_pieces) {
        if (piece->m_inSlot)
            continue;
        for (auto const& slot : m_slots) {
            if (slot->CanReceivePiece(piece.get()) && slot->IsCorrectPiece(piece.get())) {
                piece->SetNewHome(piece->m_home, true);
                slot->ReceivePiece(piece.get(), &m_slideSkipCompleteCallback, false, delay);
                delay = AddClamped(delay, m_skipPieceDelay);
                break;
            }
        }
    }
}

void MinigameJigsaw::DialogComplete(TM_Transform* transform)
{
    // Not yet completed: the board is checked again when a dialog closes, so a board that is
    // already right then starts the finale.
    if (!m_completed)
        CheckPuzzle();
    Minigame::DialogComplete(transform);
}

// --- Description keys ---

namespace {

using K = TKeyKind;

// Describes the style keys. The five tables marked required are the ones PostChildrenInit refuses
// to run without.
nbDescriptionSchemaRegistrar const s_keys({
    "MinigameJigsaw", "Minigame", "The piece-and-slot puzzle: pieces carried by the mouse into slots.",
    {{"lockinitialpieces", K::Boolean, false, "start pieces lock their slots"},
     {"lockcorrectpieces", K::Boolean, false, "every drop into a slot locks it (right or wrong)"},
     {"returnpiecesonmiss", K::Boolean, false, "a loose piece dropped on the board but on no slot slides home"},
     {"slotpiecespritecollision", K::Boolean, false, "drops test the piece's box against the slot's, not the point"},
     {"timetoholdpiece", K::Number, false, "a press held longer than this drops on release, ms"},
     {"skippiecedelay", K::Number, false, "stagger of the pieces a skip places, ms"},
     {"pieces", K::Table, true, "the pieces, one table each", "MinigameJigsaw.piece[]"},
     {"slots", K::Table, true, "the slots under slot00, slot01, ...", "MinigameJigsaw.slots"},
     {"pieceinfo", K::Table, true, "what all pieces share", "MinigameJigsaw.pieceinfo"},
     {"slotinfo", K::Table, true, "what all slots share", "MinigameJigsaw.slotinfo"},
     {"playfield", K::Table, true, "the board's rectangles; drops outside leave the piece there",
      "MinigameJigsaw.playfield[]"},
     {"soundplace", K::Table, false, "sound effect: a piece goes into a slot"},
     {"sounddrop", K::Table, false, "sound effect: a piece is put down elsewhere"},
     {"soundpickup", K::Table, false, "sound effect: a piece is picked up"},
     {"soundrollover", K::Table, false, "sound effect: a piece's hilight comes on"}}});

nbDescriptionSchemaRegistrar const s_pieceKeys({
    "MinigameJigsaw.piece", nullptr, "One piece of the puzzle.",
    {{"index", K::Number, false, "the piece's frame in the shared image, and its identity for the slots"},
     {"x", K::Number, false, "home x, pixels"},
     {"y", K::Number, false, "home y, pixels"}}});

nbDescriptionSchemaRegistrar const s_pieceInfoKeys({
    "MinigameJigsaw.pieceinfo", nullptr, "What every piece of the puzzle shares.",
    {{"image", K::String, false, "the animation all pieces show a frame of"},
     {"maxalphahilight", K::Number, false, "top alpha of the hover pulse, 0 to 1"},
     {"minalphahilight", K::Number, false, "bottom alpha of the hover pulse, 0 to 1"},
     {"timehilight", K::Number, false, "each half of the pulse, and its fade-out, ms"},
     {"hidewheninslot", K::Boolean, false, "a piece fades out once it has slid into a slot"},
     {"indexpostoffset", K::Number, false, "frame offset of a picture drawn over the pieces, 0 for none"},
     {"indexpreoffset", K::Number, false, "frame offset of a picture drawn under the piece, 0 for none"},
     {"movetime", K::Number, false, "duration of a piece's slides and in-slot fades, ms"}}});

// The name pattern is the same format AddPiecesAndSlots uses to look each slot up.
nbDescriptionSchemaRegistrar const s_slotsKeys({
    "MinigameJigsaw.slots", nullptr, "The slots, numbered from slot00 up to the first gap.",
    {{"slot%02d", K::Table, false, "one slot", "MinigameJigsaw.slot"}}});

nbDescriptionSchemaRegistrar const s_slotKeys({
    "MinigameJigsaw.slot", nullptr, "One slot of the puzzle.",
    {{"x", K::Number, false, "slot x, pixels"},
     {"y", K::Number, false, "slot y, pixels"},
     {"index", K::Table, false, "piece indices of the slot (-1: right while empty)"},
     {"correctindex", K::Table, false, "piece indices that are right here; when given, \"index\" is not asked"},
     {"startindex", K::Number, false, "index of the piece lying here at the start, -1 for none"},
     {"sprite", K::Table, false, "the slot picture (frame 1 of an animation is its fill)",
      "MinigameJigsaw.slotsprite"},
     {"postsprite", K::Table, false, "a picture drawn over the pieces in slots", "MinigameJigsaw.slotsprite"}}});

nbDescriptionSchemaRegistrar const s_slotSpriteKeys({
    "MinigameJigsaw.slotsprite", nullptr, "A slot picture.",
    {{"image", K::String, false, "an animation, or a plain image file"},
     {"x", K::Number, false, "x of the plain image's point placed on the slot, pixels"},
     {"y", K::Number, false, "y of the plain image's point placed on the slot, pixels"}}});

nbDescriptionSchemaRegistrar const s_slotInfoKeys({
    "MinigameJigsaw.slotinfo", nullptr, "What every slot of the puzzle shares.",
    {{"allowmultiplepieces", K::Boolean, false, "a slot takes a piece while it holds one"},
     {"rejectincorrectpieces", K::Boolean, false, "a slot takes only its right pieces"},
     {"validdistance", K::Number, false, "a drop this near the slot lands on it, pixels; 0: the picture's pixels"},
     {"scalespritecollision", K::Number, false, "scale of the slot picture in the pixel test (1 by default)"},
     {"pieceholdtimefade", K::Number, false, "delay and duration of the fill's fade, ms"}}});

// The width and height are added to x and y to give the right and bottom edges.
nbDescriptionSchemaRegistrar const s_playfieldKeys({
    "MinigameJigsaw.playfield", nullptr, "One rectangle of the board.",
    {{"x", K::Number, false, "left, pixels"},
     {"y", K::Number, false, "top, pixels"},
     {"w", K::Number, false, "width, pixels"},
     {"h", K::Number, false, "height, pixels"}}});

}  // namespace
