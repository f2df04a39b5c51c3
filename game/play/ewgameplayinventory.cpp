/*
 * Gives the game's inventory two extra flights beyond the base. One goes to a hover place and then
 * bobs there in an endless loop. The other turns, shrinks and flies into the journal, then calls
 * back a stored callback. The constructor reads the timings, distances and the trail's particle
 * script from the shared info table. A per-inventory subtable can override the journal scale. The
 * trail follows the image because Update copies the image's position into m_locus, the data source
 * registered with the particles. That copy runs only once SendToHover has set kSubclass.
 */
#include "game/play/ewgameplayinventory.h"

#include <memory>

#include "framework/motion/instruction.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "game/play/hudmotion.h"
#include "nblib/platform/platform.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "framework/core/descriptionkeys.h"

namespace {

// The ease-in and ease-out amount shared by every move of both flights.
float const kSmooth = TM_Instruction::ms_introOutro;

}  // namespace

EWGameplayInventory::EWGameplayInventory(TLuaTable* inventory, TLuaTable* inventoryInfo)
    : GameplayInventory(inventory, inventoryInfo)
{
    if (inventory) {
        // Missing strings stay empty.
        m_journalEntry = inventory->GetString("journalentry", str());
        m_goalText = inventory->GetString("goaltext", str());
    }
    if (inventoryInfo) {
        m_particleJournal = inventoryInfo->GetString("particlejournal", str());
        m_timeToJournal = LuaBind::ToUnsigned(inventoryInfo->GetNumber("timetojournal", 0));
        m_scaleToJournal = static_cast<float>(inventoryInfo->GetNumber("scaletojournal", 0));
        m_timeHover = LuaBind::ToUnsigned(inventoryInfo->GetNumber("timehover", 0));
        m_timeToHoverPosition = LuaBind::ToUnsigned(inventoryInfo->GetNumber("timetohoverposition", 0));
        m_distanceHover = static_cast<float>(inventoryInfo->GetNumber("distancehover", 0));
        // An inventory of its own in the info table shrinks by its own scale.
        std::unique_ptr<TLuaTable> own(m_name.length() ? inventoryInfo->GetTable(m_name.c_str()) : nullptr);
        if (own)
            m_scaleToJournal = static_cast<float>(own->GetNumber("scaletojournal", 0));
    }
    if (m_journalEntry.length())
        m_journalEntry = nbLocalisedText(m_journalEntry);
}

EWGameplayInventory::~EWGameplayInventory()
{
    delete m_trail;
}

void EWGameplayInventory::SendToHover(TVec2 const& target)
{
    // Setting this flag makes Update copy the image's position into m_locus from now on, so the
    // trail follows the flight.
    m_flags |= kSubclass;
    // The hover place sits half the bob distance above the target. For a target at (400, 300) with
    // distancehover 20, the place is (400, 290).
    TVec2 const place(target.x, target.y - m_distanceHover / 2);
    nbRunSet(*m_imageTransform,
             {new TM_Move(m_timeToHoverPosition, place, TM_Instruction::ms_useCurrentTVec2, false, 0, kSmooth, true)},
             &EWGameplayInventory::CallbackToHoverComplete, this);
    StartParticleJournalSystem();
}

// Only the first call builds the trail, so sending the same inventory to hover twice makes no
// second system.
void EWGameplayInventory::StartParticleJournalSystem()
{
    if (m_trail)
        return;
    m_trail = new TLuaParticleSystem(nullptr);
    // The particle script reads "dLocus", so its emitters follow m_locus.
    m_trail->RegisterDataSource(str("dLocus"), &m_locus);
    m_trail->Init(m_particleJournal);
    adventure::SetParticlesActive(*m_trail, true);
}

void EWGameplayInventory::ToHoverComplete(TM_Transform*)
{
    unsigned int const queue =
        nbRunSet(*m_imageTransform,
                 {new TM_Move(m_timeHover, TVec2(0, m_distanceHover), TVec2(0, 0), false, 0, kSmooth, false)});
    // The second move is appended after the first: down by distancehover, then back up by the same
    // amount. Looped, these keep the image swinging about the hover place.
    nbAppendSet(queue, {new TM_Move(m_timeHover, TVec2(0, -m_distanceHover), TVec2(0, 0), false, 0, kSmooth, false)});
    // The loop starts only when a set was actually started (non-zero id) and a transform manager
    // exists.
    if (TransformManager* manager = TransformManager::m_instance; manager && queue)
        manager->Loop(queue, true);
}

void EWGameplayInventory::SendToJournal(TVec2 const& target, Callback* callback)
{
    // Clears kFollows and sets kEquipped in one step; the cast keeps the result in the one-byte
    // flag field.
    m_flags = static_cast<unsigned char>((m_flags & ~kFollows) | kEquipped);
    m_kept = callback;
    // Cancels the endless bob, or any earlier flight, so no running move fights the flight into
    // the journal.
    nbCancelTransform(*m_imageTransform);
    float const r = m_rotateToUse;
    float const s = m_scaleToJournal;
    // All three moves share one duration and start from the current values, so they end together
    // and the completion callback fires once.
    nbRunSet(*m_imageTransform,
             {new TM_Move(m_timeToJournal, target, TM_Instruction::ms_useCurrentTVec2, false, 0, kSmooth, true),
              new TM_Rotate(m_timeToJournal, TVec3(r, r, r), TM_Instruction::ms_useCurrentTVec3, 0, kSmooth, true),
              new TM_Scale(m_timeToJournal, TVec3(s, s, s), TM_Instruction::ms_useCurrentTVec3, 0, kSmooth, true)},
             &EWGameplayInventory::CallbackToJournalComplete, this);
    if (m_trail)
        adventure::SetParticlesActive(*m_trail, false);
}

void EWGameplayInventory::Update(unsigned int elapsed)
{
    GameplayInventory::Update(elapsed);
    if (m_flags & kSubclass) {
        // m_locus is refreshed every frame only after SendToHover; before that it keeps its
        // earlier value.
        m_locus.m_value.x = m_imageTransform->GetX();
        m_locus.m_value.y = m_imageTransform->GetY();
    }
    adventure::UpdateParticles(m_trail, elapsed);
}

void EWGameplayInventory::Draw(TDrawSpec const& spec)
{
    // The trail is drawn before the inventory, so it stays under the image, offset by the spec's
    // translation.
    if (m_trail)
        m_trail->Draw(TVec3(spec.mMatrix.m[2][0], spec.mMatrix.m[2][1], 0));
    GameplayInventory::Draw(spec);
}

void EWGameplayInventory::CallbackToHoverComplete(void* context, TM_Transform* transform)
{
    // The context is the inventory that SendToHover registered, and its bob starts when it reaches
    // the hover place.
    static_cast<EWGameplayInventory*>(context)->ToHoverComplete(transform);
}

void EWGameplayInventory::CallbackToJournalComplete(void* context, TM_Transform* transform)
{
    // Taken out of its slot before the call: the callback may hand over another.
    static_cast<EWGameplayInventory*>(context)->CallKept(transform);
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// Lists the keys read from an inventory's own table, including the per-inventory scaletojournal
// subtable key.
nbDescriptionSchemaRegistrar const s_inventoryKeys({"GameplayInventory", "GameplayInventoryBase", "An object assembled from the items of the location (an entry of \"inventory\").",
        {{"journalentry", TKeyKind::String, false, "the journal entry it writes when complete"},
         {"goaltext", TKeyKind::String, false, "the string-table name of its goal in the journal"},
         {"scaletojournal", TKeyKind::Number, false, "its size on the way into the journal, times"}}});

// Lists the keys read from the shared info table in the constructor.
nbDescriptionSchemaRegistrar const s_inventoryInfoKeys({"Gameplay.inventoryinfo", "GameplayInventoryBase.info", "What every inventory of the play screen shares.",
        {{"particlejournal", TKeyKind::String, false, "particle script of the flight into the journal, a file name"},
         {"timetojournal", TKeyKind::Number, false, "the flight into the journal, ms"},
         {"scaletojournal", TKeyKind::Number, false, "the size on the way into the journal, times"},
         {"timehover", TKeyKind::Number, false, "a hover over the scene, ms"},
         {"timetohoverposition", TKeyKind::Number, false, "the move to the hover place, ms"},
         {"distancehover", TKeyKind::Number, false, "how far it bobs while hovering, pixels"}}});

}  // namespace
