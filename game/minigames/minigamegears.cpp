/*
 * The gears puzzle: after MinigameJigsaw's set-up, PostChildrenInit reads the allow tables, the
 * three layer pictures and the turning sound, and breaks the window on the first missing table.
 * TileClick drops the held gear into the first slot in order that passes the hit test and Allows.
 * Allows checks the target's slotallows list, then, through pieceallows, what each occupied inner
 * slot holds. Draw puts the bars and overlay between the placed and the loose gears. StartFinale
 * queues the gears' turn and the bars' slide with FinaleTiming's delay and duration, then hands
 * over to MinigameJigsaw's finale.
 */
#include "game/minigames/minigamegears.h"

#include <algorithm>
#include <memory>

#include "framework/audio/soundeffect.h"
#include "framework/core/descriptionkeys.h"
#include "framework/core/logerror.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowstyle.h"

namespace {

char const* const kSourceFile = "minigamegears";

using TablePtr = std::unique_ptr<TLuaTable>;

// The numbers of a Lua list (keys 1 up to its length), cut toward zero; an
// absent table gives an empty list.
std::vector<int> ReadList(TLuaTable const* table)
{
    std::vector<int> list;
    if (!table)
        return list;
    // A key that gives no number adds 0 to the list, as the default passed here.
    int const n = table->GetSize();
    for (int i = 1; i <= n; ++i)
        list.push_back(LuaBind::ToInt(table->GetNumber(static_cast<double>(i), 0)));
    return list;
}

// A plain linear membership test, used for both the slot lists and the per-slot rule lists.
bool Holds(std::vector<int> const& list, int value) { return std::find(list.begin(), list.end(), value) != list.end(); }

// Slot names count from zero, matching the index into m_slots: slot 3 is "slot03", slot 12 is
// "slot12".
str SlotName(std::size_t s) { return str::getFormatted("slot%02d", static_cast<int>(s)); }

// A layer picture hung from its top-left corner at ("x", "y").
void PlaceLayer(TSprite& sprite, TLuaTable const& table)
{
    // Without an image the sprite keeps the texture it has; only its placement is set.
    str const image = table.GetString("image", str(""));
    if (image.length())
        sprite.SetTexture(TTexture::Get(image, 0));
    sprite.mDrawSpec.mCenter = TVec2(0.0f, 0.0f);
    sprite.mDrawSpec.mFlags |= kDrawUseCenter;
    sprite.mDrawSpec.SetPosition(static_cast<float>(table.GetNumber("x", 0)),
                                 static_cast<float>(table.GetNumber("y", 0)));
}

}  // namespace

// The factory handed to the window-class registration in ClassId under the name "MinigameGears".
TWindow* MinigameGearsDynamicCreate() { return new MinigameGears(); }

intptr_t MinigameGears::ClassId()
{
    // Registered on the first call only; later calls return the same id.
    static intptr_t const id = nbRegisterWindowClass("MinigameGears", &MinigameGearsDynamicCreate);
    return id;
}

// Each transform is built on its sprite's draw spec, so the sprite must exist first; members
// initialise in declaration order, and each sprite is declared before its transform.
MinigameGears::MinigameGears()
    : m_leftBarSprite(TSprite::Create(0)),
      m_leftBarTransform(m_leftBarSprite->mDrawSpec),
      m_rightBarSprite(TSprite::Create(0)),
      m_rightBarTransform(m_rightBarSprite->mDrawSpec),
      m_overlaySprite(TSprite::Create(0))
{
}

MinigameGears::~MinigameGears() = default;

// --- Building ---

void MinigameGears::PostChildrenInit(TWindowStyle& style)
{
    // m_slots, which sizes m_slotAllows below, is in place only after the base has run; a base
    // failure leaves m_broken set and stops here.
    MinigameJigsaw::PostChildrenInit(style);
    if (m_broken)
        return;

    // layers and slotallows are read only during set-up and freed on return; pieceallows is kept
    // in m_pieceAllows because Allows looks it up on every drop.
    TablePtr layers(style.GetTable(str("layers")));
    TablePtr slotAllows(style.GetTable(str("slotallows")));
    m_pieceAllows.reset(style.GetTable(str("pieceallows")));
    m_skipDelayTime = LuaBind::ToUnsigned(style.GetNumber(str("skipdelaytime"), 0));

    // A missing layers table leaves all three empty; the checks below then report the layers table
    // first.
    TablePtr leftBar(layers ? layers->GetTable("leftbar") : nullptr);
    TablePtr rightBar(layers ? layers->GetTable("rightbar") : nullptr);
    TablePtr overlay(layers ? layers->GetTable("overlay") : nullptr);
    struct Required {
        bool present;
        char const* message;
        int line;
    };
    // Checked in order, so only the first missing table is reported, each with its own number for
    // LogError. The layer tables are dereferenced below only because this loop returns when any is
    // missing.
    for (Required const& r : {Required{slotAllows != nullptr, "ERROR: No slotallows table for MinigameGears!", 43},
                              Required{m_pieceAllows != nullptr, "ERROR: No pieceallows table for MinigameGears!", 46},
                              Required{layers != nullptr, "ERROR: No layers table for MinigameGears!", 49},
                              Required{leftBar != nullptr, "ERROR: No leftbar table in layers for MinigameGears!", 56},
                              Required{rightBar != nullptr, "ERROR: No rightbar table in layers for MinigameGears!", 59},
                              Required{overlay != nullptr, "ERROR: No overlay table in layers for MinigameGears!", 62}}) {
        if (!r.present) {
            LogError(r.message, str(kSourceFile), r.line, true);
            m_broken = true;
            return;
        }
    }

    // StartFinale reads the bars' positions back through their transforms, so this placement is
    // where their slide starts.
    PlaceLayer(*m_leftBarSprite, *leftBar);
    PlaceLayer(*m_rightBarSprite, *rightBar);
    PlaceLayer(*m_overlaySprite, *overlay);

    // The keys are spelled "barfinalemovex"/"barfinalemovey" here and in the schema below; both
    // must change together.
    m_barFinalMove = TVec2(static_cast<float>(style.GetNumber(str("barfinalemovex"), 0)),
                           static_cast<float>(style.GetNumber(str("barfinalemovey"), 0)));
    // Optional: the finale, pause, resume and per-frame paths each skip the sound when it is
    // absent.
    if (TablePtr sound{style.GetTable(str("soundgearsturning"))})
        m_soundGearsTurning = SoundEffect::Create(sound.get());

    // One list per slot, in slot order, so m_slotAllows[s] matches m_slots[s]. A slot with no
    // slotNN entry gets an empty list, and Allows then refuses every gear there. Example:
    // slotallows.slot00 = {2, 5} lets slot 0 take only pieces 2 and 5.
    for (std::size_t s = 0; s < m_slots.size(); ++s) {
        TablePtr entry(slotAllows->GetTable(SlotName(s).c_str()));
        m_slotAllows.push_back(ReadList(entry.get()));
    }
}

// --- Drawing ---

void MinigameGears::Draw()
{
    // A broken window draws nothing, not even the base window.
    if (m_broken)
        return;
    TRenderer* renderer = TRenderer::PeekInstance();
    // A 2D pass is opened only when none is open, and ended below only if opened here, so the
    // caller's pass stays open.
    bool const opened = renderer && !renderer->In2d() && renderer->Begin2d();
    // Only the base window comes from Minigame::Draw; the pieces are drawn here in two halves so
    // that the layers fall between them.
    Minigame::Draw();
    DrawPlacedPieces(m_windowSpec);
    // Left bar, right bar, then overlay, each placed in the window's space.
    for (TSprite* layer : {m_leftBarSprite.get(), m_rightBarSprite.get(), m_overlaySprite.get()})
        layer->Draw(m_windowSpec, -1);
    DrawLoosePieces(m_windowSpec);
    if (opened)
        renderer->End2d();
}

// --- Per frame, pause ---

bool MinigameGears::OnTaskAnimate()
{
    if (m_broken)
        return true;
    if (m_soundGearsTurning)
        m_soundGearsTurning->Update(DeltaTime::m_instance ? DeltaTime::m_instance->m_delta : 0);
    return MinigameJigsaw::OnTaskAnimate();
}

void MinigameGears::Pause()
{
    MinigameJigsaw::Pause();
    // Only the bars' transforms are paused here; the rest is left to MinigameJigsaw::Pause.
    nbPauseTransforms(true, {&m_leftBarTransform, &m_rightBarTransform});
    if (m_soundGearsTurning)
        m_soundGearsTurning->Pause();
}

void MinigameGears::Resume()
{
    MinigameJigsaw::Resume();
    nbPauseTransforms(false, {&m_leftBarTransform, &m_rightBarTransform});
    if (m_soundGearsTurning)
        m_soundGearsTurning->Resume();
}

// --- Dropping ---

bool MinigameGears::Allows(int p, std::size_t s) const
{
    // Cheap refusals come first: a slot out of range, a gear not in the slot's slotallows list, or
    // no pieceallows table.
    if (s >= m_slotAllows.size() || !Holds(m_slotAllows[s], p) || !m_pieceAllows)
        return false;
    // Both levels must exist: a gear with no pieceNN entry, or no slotNN rules for this target, is
    // refused.
    TablePtr piece(m_pieceAllows->GetTable(str::getFormatted("piece%02d", p).c_str()));
    TablePtr rules(piece ? piece->GetTable(SlotName(s).c_str()) : nullptr);
    if (!rules)
        return false;
    // The end places never constrain a drop.
    for (std::size_t j = 1; j + 1 < m_slots.size(); ++j) {
        // Only occupied inner slots are checked; an empty one passes whatever its list says.
        MinigameJigsawPiece* there = m_slots[j]->GetPiece();
        if (!there)
            continue;
        TablePtr allowed(rules->GetTable(SlotName(j).c_str()));
        // An absent list reads as empty, so an occupied slot without a list refuses the drop.
        // Example: rules {slot01 = {4}}, with piece 4 in slot 1 and the other inner slots empty,
        // allow the drop; piece 6 in slot 2 then refuses it, since slot02 has no list.
        if (!Holds(ReadList(allowed.get()), there->m_index))
            return false;
    }
    return true;
}

void MinigameGears::TileClick(TPoint const& point)
{
    // With nothing held a click does nothing, not even EndCarry.
    MinigameJigsawPiece* piece = m_heldPiece;
    if (!piece)
        return;
    TVec2 const position(static_cast<float>(point.x), static_cast<float>(point.y));
    // Outside the play area the gear goes to DropOffBoard and no slot is tried.
    if (!WithinPlayfieldBounds(point)) {
        DropOffBoard(position);
    } else {
        MinigameJigsawSlot* target = nullptr;
        // Slots are tried in order and the first that passes stops the loop, so overlapping hit
        // areas go to the lower-numbered slot.
        for (std::size_t s = 0; s < m_slots.size() && !target; ++s) {
            MinigameJigsawSlot* slot = m_slots[s].get();
            // The hit test runs before Allows, so the table lookups are made only for slots under
            // the gear.
            if (!slot->HasPiece(nullptr) && SlotHitTest(slot, piece, position) && Allows(piece->m_index, s))
                target = slot;
        }
        if (target)
            DropIntoSlot(target, position);
        else
            DropOnNoSlot(position);
    }
    // Reached on every path once a piece was held, whichever drop ran.
    EndCarry();
}

// --- Finale ---

void MinigameGears::FinaleTiming(unsigned int length, unsigned int skipDelay, bool skipped, unsigned int* delay,
                                 unsigned int* duration)
{
    // A delay past the finale's end would leave a wrapped, weeks-long
    // duration: the motions then start and end at the finale's end.
    *delay = skipped ? std::min(skipDelay, length) : 0;
    *duration = length - *delay;
}

void MinigameGears::StartFinale(bool skipped)
{
    // A second call adds no second set of motions or sound.
    if (m_completed)
        return;
    unsigned int delay = 0;
    unsigned int duration = 0;
    // m_particleLength is the finale's length, and delay plus duration always equal it. Example:
    // length 2000 and skip delay 500 give 500 and 1500 when skipped, 0 and 2000 when not; a skip
    // delay of 3000 gives 2000 and 0.
    FinaleTiming(m_particleLength, m_skipDelayTime, skipped, &delay, &duration);
    float const smooth = TM_Instruction::ms_introOutro;
    float const current = TM_Instruction::ms_useCurrent;

    // Targets alternate 1 and -1 in piece order, so consecutive gears turn opposite ways; each
    // starts from its current rotation.
    float turn = 1.0f;
    for (auto const& piece : m_pieces) {
        nbRunSet(piece->m_transform, {new TM_Rotate(duration, TVec3(turn, turn, turn), TVec3(current, current, current),
                                                    delay, smooth, true)});
        turn = -turn;
    }
    // Targets are relative to where the bars stand now: a move of (40, 0) takes a left bar at
    // (100, 200) to (140, 200) and a right bar at (500, 200) to (460, 200).
    TVec2 const left(m_leftBarTransform.GetX() + m_barFinalMove.x, m_leftBarTransform.GetY() + m_barFinalMove.y);
    nbRunSet(m_leftBarTransform,
             {new TM_Move(duration, left, TM_Instruction::ms_useCurrentTVec2, false, delay, smooth, true)});
    TVec2 const right(m_rightBarTransform.GetX() - m_barFinalMove.x, m_rightBarTransform.GetY() - m_barFinalMove.y);
    nbRunSet(m_rightBarTransform,
             {new TM_Move(duration, right, TM_Instruction::ms_useCurrentTVec2, false, delay, smooth, true)});

    // The motions are queued before the base's finale runs; the sound starts after it.
    MinigameJigsaw::StartFinale(skipped);
    if (m_soundGearsTurning)
        m_soundGearsTurning->Play(nullptr);
}

// --- Description keys ---

namespace {

using K = TKeyKind;

// The schema names match the keys read above; the nested names link the sub-tables to their
// schemas, and "slot%02d"/"piece%02d" follow SlotName and the piece lookup in Allows.
nbDescriptionSchemaRegistrar const s_keys({
    "MinigameGears", "MinigameJigsaw",
    "The piece-and-slot puzzle with gears: allow tables decide the drops; gears turn and bars slide at the finale.",
    {{"layers", K::Table, true, "the two bars and the overlay, drawn over the placed gears", "MinigameGears.layers"},
     {"slotallows", K::Table, true, "per slot (slot00, slot01, ...) the list of piece indices it may take",
      "MinigameGears.slotallows"},
     {"pieceallows", K::Table, true,
      "per piece (piece00, ...) and target slot (slot00, ...): per inner slot the pieces it may then hold",
      "MinigameGears.pieceallows"},
     {"skipdelaytime", K::Number, false, "after a skip, delay of the gears' turn and the bars' slide, ms"},
     {"barfinalemovex", K::Number, false, "the left bar's travel at the finale, x (the right bar's is opposite), pixels"},
     {"barfinalemovey", K::Number, false, "the left bar's travel at the finale, y (the right bar's is opposite), pixels"},
     {"soundgearsturning", K::Table, false, "sound effect: the gears turning at the finale", "SoundEffect"}}});

nbDescriptionSchemaRegistrar const s_layersKeys({
    "MinigameGears.layers", nullptr, "The pictures over the placed gears.",
    {{"leftbar", K::Table, true, "the left bar", "MinigameGears.layer"},
     {"rightbar", K::Table, true, "the right bar", "MinigameGears.layer"},
     {"overlay", K::Table, true, "the overlay picture", "MinigameGears.layer"}}});

nbDescriptionSchemaRegistrar const s_layerKeys({
    "MinigameGears.layer", nullptr, "One picture, hung from its top-left corner.",
    {{"image", K::String, false, "the image file"},
     {"x", K::Number, false, "left edge in the window, pixels"},
     {"y", K::Number, false, "top edge in the window, pixels"}}});

nbDescriptionSchemaRegistrar const s_slotAllowsKeys({
    "MinigameGears.slotallows", nullptr, "Which pieces each slot may take; an absent slot takes none.",
    {{"slot%02d", K::Table, false, "list of piece indices"}}});

nbDescriptionSchemaRegistrar const s_pieceAllowsKeys({
    "MinigameGears.pieceallows", nullptr, "Per piece, the target slots it may go into and what they ask of the others.",
    {{"piece%02d", K::Table, false, "per target slot the rules", "MinigameGears.pieceallowsslots"}}});

nbDescriptionSchemaRegistrar const s_pieceAllowsSlotsKeys({
    "MinigameGears.pieceallowsslots", nullptr, "The target slots one piece may go into; an absent one refuses it.",
    {{"slot%02d", K::Table, false, "per inner slot the pieces it may hold then", "MinigameGears.pieceallowsrules"}}});

nbDescriptionSchemaRegistrar const s_pieceAllowsRulesKeys({
    "MinigameGears.pieceallowsrules", nullptr,
    "Per inner slot (not the first or last), the piece indices it may hold for the drop to be taken.",
    {{"slot%02d", K::Table, false, "list of piece indices; absent: the slot must be empty"}}});

}  // namespace
