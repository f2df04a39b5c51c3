// The play screen's hints: the search for an item of an inventory over the
// scenes reachable through exits, the hint's flight from the gauge through
// the inventory to the item, and the mini hint.
#include <algorithm>

#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayevent.h"
#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/adventure/gameplayscene.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/core/settings.h"
#include "framework/audio/soundeffect.h"
#include "framework/motion/transformmanager.h"
#include "game/play/ewgameplayhud.h"
#include "game/play/gameplay.h"
#include "game/play/gameplayhint.h"
#include "game/play/gameplayhintpenalty.h"
#include "game/playerdata.h"
#include "nblib/render/animsprite.h"

namespace {

// The item found for a hint and the scene that holds it. Both are null when there is none.
struct HintTarget {
    GameplayItem* item = nullptr;
    GameplayScene* scene = nullptr;
};

// Breadth-first from the current scene over active exits: the first active
// item of the inventory, nearest scene first, then area order, then item
// order. An examined scene is never queued again, so cycles of exits end.
HintTarget FindHintTarget(Gameplay const& screen, GameplayInventory const* inventory)
{
    HintTarget target;
    if (!inventory || !screen.m_currentScene)
        return target;
    std::vector<GameplayScene*> examined;
    std::vector<GameplayScene*> queue{screen.m_currentScene};
    // Exits are areas that hold an event for this inventory name; the event's action names the
    // next scene.
    static str const exitName("default");
    for (size_t front = 0; front < queue.size(); ++front) {
        GameplayScene* scene = queue[front];
        examined.push_back(scene);
        for (std::shared_ptr<GameplayItem> const& item : scene->m_items)
            if (item->IsActive() && item->m_inventoryName == inventory->m_name) {
                target.item = item.get();
                target.scene = scene;
                return target;
            }
        for (std::shared_ptr<GameplayArea> const& area : scene->m_areas) {
            if (!area->IsActive() || !area->HasEventForInventory(exitName))
                continue;
            GameplayEvent const* event = screen.GetEvent(area->GetEventForInventory(exitName));
            GameplayScene* next = event ? screen.GetScene(event->m_action) : nullptr;
            // Only scenes already taken from the queue are skipped. A scene that two exits reach
            // before it is examined can be queued twice.
            if (next && std::find(examined.begin(), examined.end(), next) == examined.end())
                queue.push_back(next);
        }
    }
    return target;
}

TVec2 ItemPosition(GameplayItem const* item)
{
    return item->m_sprite ? item->m_sprite->mDrawSpec.Position() : TVec2();
}

}  // namespace

bool Gameplay::IsInventoryHintable(GameplayInventory* inventory)
{
    // Runs the whole scene search on each call, so the checks below cost one search per inventory
    // in the bar.
    return FindHintTarget(*this, inventory).item != nullptr;
}

bool Gameplay::HasHintableInventory()
{
    if (!m_hud)
        return false;
    // The bar's order is kept, so the hintable list follows it.
    std::vector<GameplayInventory*> const& bar = m_hud->m_inventories;
    return std::any_of(bar.begin(), bar.end(), [this](GameplayInventory* i) { return IsInventoryHintable(i); });
}

std::vector<GameplayInventory*> Gameplay::GetHintableInventory()
{
    std::vector<GameplayInventory*> hintable;
    if (!m_hud)
        return hintable;
    for (GameplayInventory* inventory : m_hud->m_inventories)
        if (IsInventoryHintable(inventory))
            hintable.push_back(inventory);
    return hintable;
}

void Gameplay::ShowHintSelect()
{
    std::vector<GameplayInventory*> hintable = GetHintableInventory();
    // The state stays as it was when nothing can be hinted.
    if (hintable.empty() || !m_hud)
        return;
    m_hud->ShowHintableInventory(hintable, &m_hintHudIntroCallback);
    m_state = kStateHintSelectIntro;
}

void Gameplay::ShowHint(GameplayInventory* inventory, bool penalty)
{
    HintTarget const target = FindHintTarget(*this, inventory);
    if (!target.item) {
        LogError(str::getFormatted("Cannot find something to hint for inventory '%s'",
                                   inventory ? inventory->m_name.c_str() : "")
                     .c_str(),
                 str(__FILE__), __LINE__, false);
        return;
    }
    if (target.scene != m_currentScene) {
        // The request is repeated once the scene change is over.
        m_pendingHint = true;
        m_pendingHintPenalty = penalty;
        m_pendingHintInventory = inventory;
        ShowScene(target.scene->m_name);
        return;
    }

    GameplayHint* gauge = m_hud ? m_hud->m_hint.get() : nullptr;
    TVec2 const g = gauge && gauge->m_sprite ? gauge->m_sprite->mDrawSpec.Position() : TVec2();
    TVec2 const i = inventory->m_homePosition;
    TVec2 const p = ItemPosition(target.item);
    // d1 runs from the gauge to the inventory's home, and d2 from that home to the item.
    TVec2 const d1(i.x - g.x, i.y - g.y);
    TVec2 const d2(p.x - i.x, p.y - i.y);
    float const h = m_distanceHintToInventoryArc;
    float const b = m_distanceHintToItemArc;
    unsigned int const t = m_timeHintToDestination;
    TVec2 const origin(0, 0);

    m_hintTransform->SetX(g.x);
    m_hintTransform->SetY(g.y);
    // To the inventory: an even pace across, rising first and dropping onto it.
    auto* toInventory = new TM_InstructionSet();
    // These two moves run together: x travels d1.x at a steady pace, and y first lifts by h, then
    // eases by d1.y + h. Example: gauge (100, 500), inventory (300, 550), h 80 gives x +200, and y
    // -80 then +130, a net +50.
    toInventory->m_instructions.push_back(
        new TM_Move(t, TVec2(d1.x, -h), origin, false, 0, TM_Instruction::ms_none, false));
    toInventory->m_instructions.push_back(
        new TM_Move(t, TVec2(0, d1.y + h), origin, false, 0, TM_Instruction::ms_intro, false));
    // On to the item along a bow.
    auto* toItem = new TM_InstructionSet();
    toItem->m_instructions.push_back(
        new TM_Move(t, TVec2(d2.x, d2.y), origin, false, 0, TM_Instruction::ms_introOutro, false));
    toItem->m_instructions.push_back(new TM_Move(t / 2, TVec2(0, -b), origin, false, 0, TM_Instruction::ms_intro, false));
    toItem->m_instructions.push_back(new TM_Move(t, TVec2(0, b), origin, false, 0, TM_Instruction::ms_intro, false));
    if (TransformManager* manager = TransformManager::m_instance) {
        // CallbackHintToDestination comes at the end of the first set. The second set is appended
        // to the same queue, so it starts on arrival at the inventory.
        unsigned int const queue = manager->Add(m_hintTransform.get(), toInventory,
                                                new TM_TransformCallback{this, &CallbackHintToDestination}, nullptr);
        manager->Add(queue, toItem, nullptr);
    } else {
        // No manager took the sets, so they are deleted here, and the arrival callback never
        // comes.
        delete toInventory;
        delete toItem;
    }

    m_pendingHint = false;
    m_state = kStateHint;
    if (m_hud)
        adventure::SetParticlesActive(m_hud->m_hintToDestinationParticles, true);
    if (m_hintClickSound)
        m_hintClickSound->Play(nullptr);
    // The penalty text starts at the mouse, or at the origin without settings. The gauge is
    // drained whether or not a penalty was charged.
    if (PlayerData* player = PlayerData::m_instance)
        player->AddTutorialShown(4);
    if (penalty && m_hintPenalty) {
        Settings* settings = Settings::m_instance;
        TPoint const at = settings ? settings->m_mousePosition : TPoint();
        m_hintPenalty->Show(at);
    }
    if (gauge)
        gauge->RemoveCharge();
}

void Gameplay::HintToDestination(TM_Transform*)
{
    if (m_hud) {
        // The flight's trail is turned off and the destination burst turned on.
        adventure::SetParticlesActive(m_hud->m_hintToDestinationParticles, false);
        adventure::SetParticlesActive(m_hud->m_destinationParticles, true);
    }
    m_destinationShown = true;
    if (m_hud)
        m_hud->ShowNormalInventory(&m_hintCompleteCallback);
}

void Gameplay::ShowHintMini()
{
    if (!m_currentScene)
        return;
    std::vector<GameplayItem*> active;
    for (std::shared_ptr<GameplayItem> const& item : m_currentScene->m_items)
        if (item->IsActive())
            active.push_back(item.get());
    if (active.empty())
        return;
    // The generator's 53-bit real in [0, 1).
    unsigned int const a = m_random.Rand32() >> 5;
    unsigned int const b = m_random.Rand32() >> 6;
    // a keeps 27 bits and b keeps 26. a × 2^26 + b is a 53-bit integer, and dividing by 2^53 gives
    // a value in [0, 1).
    double const u = (static_cast<double>(a) * 67108864.0 + static_cast<double>(b)) * (1.0 / 9007199254740992.0);
    // Example: three active items and u = 0.7 give 2.1, so item 2. The min keeps the index in
    // range if rounding ever gives the size.
    size_t const chosen = std::min(static_cast<size_t>(u * static_cast<double>(active.size())), active.size() - 1);
    TVec2 const p = ItemPosition(active[chosen]);
    m_hintTransform->SetX(p.x);
    m_hintTransform->SetY(p.y);
    if (m_hud)
        adventure::SetParticlesActive(m_hud->m_smallDestinationParticles, true);
    // The mini hint's timer restarts at 0, with the hint transform on the chosen item and the
    // small particles on.
    m_miniHintShowTime = 0;
}
