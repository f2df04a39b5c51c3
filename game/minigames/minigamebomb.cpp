/*
 * Runs the bomb puzzle: wires are swapped in pairs until each sits in the socket its index names.
 * PostChildrenInit reads the panel, clip rectangle, optional sounds and one MinigameBombWire per
 * wire1, wire2 entry, checks the indices and deals the sockets so that no wire starts home; any
 * failure sets m_broken. m_wires is kept in left-to-right socket order, so a wire is home when its
 * index equals its place. Two clicks start a swap, whose end returns through m_plugCallback to
 * PlugComplete, which marks every wire and starts the solved path once all are home.
 */
#include "game/minigames/minigamebomb.h"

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
#include "game/minigames/minigameclip.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowstyle.h"

namespace {

char const* const kSourceFile = "minigamebomb";

using TablePtr = std::unique_ptr<TLuaTable>;

// The origin when no Settings instance exists.
TPoint MousePosition() { return Settings::m_instance ? Settings::m_instance->m_mousePosition : TPoint(); }

void Play(std::shared_ptr<SoundEffect> const& sound)
{
    if (sound)
        sound->Play(nullptr);
}

// Whether the indices are 0 .. count - 1, each once.
bool IsPermutation(std::vector<std::shared_ptr<MinigameBombWire>> const& wires)
{
    // Indices 2, 0, 1 pass; 0, 0, 2 fail at the second 0; 0, 3 fail because 3 is not below the
    // count 2. An empty list passes.
    std::vector<bool> seen(wires.size(), false);
    for (auto const& wire : wires) {
        int const index = wire->m_index;
        if (index < 0 || static_cast<std::size_t>(index) >= wires.size() || seen[static_cast<std::size_t>(index)])
            return false;
        seen[static_cast<std::size_t>(index)] = true;
    }
    return true;
}

}  // namespace

TWindow* MinigameBombDynamicCreate() { return new MinigameBomb(); }

intptr_t MinigameBomb::ClassId()
{
    // The class registers once, on the first call, through the function-local static.
    static intptr_t const id = nbRegisterWindowClass("MinigameBomb", &MinigameBombDynamicCreate);
    return id;
}

// m_plugCallback is handed to each swap and brings its end back to PlugComplete.
MinigameBomb::MinigameBomb() : m_overlay(TSprite::Create(0)), m_plugCallback{this, &MinigameBomb::CallbackPlugComplete} {}

// The sounds, the panel, then the wires (whose transforms take their
// animations out of the manager uncalled); no sound is stopped here.
MinigameBomb::~MinigameBomb() = default;

bool MinigameBomb::MinigameBombWireSort(std::shared_ptr<MinigameBombWire> const& a,
                                        std::shared_ptr<MinigameBombWire> const& b)
{
    // Orders wires by x, left to right, so a place in m_wires is a socket counted from the left.
    return a->Position().x < b->Position().x;
}

// --- Building ---

void MinigameBomb::PostChildrenInit(TWindowStyle& style)
{
    // Each required table is checked before any wire is built; a missing one logs, marks the game
    // broken and leaves it without wires, and Draw, OnTaskAnimate and OnMouseDown then do nothing
    // of their own.
    Minigame::PostChildrenInit(style);

    TablePtr overlay(style.GetTable(str("overlay")));
    if (!overlay) {
        LogError("ERROR: No overlay table for MinigameBomb!", str(kSourceFile), 39, true);
        m_broken = true;
        return;
    }
    TablePtr wires(style.GetTable(str("wires")));
    if (!wires) {
        LogError("ERROR: No wires table for MinigameBomb!", str(kSourceFile), 44, true);
        m_broken = true;
        return;
    }
    TablePtr info(wires->GetTable("info"));
    if (!info) {
        LogError("ERROR: No info table for wires for MinigameBomb!", str(kSourceFile), 49, true);
        m_broken = true;
        return;
    }
    TablePtr clip(style.GetTable(str("cliprect")));
    if (!clip) {
        LogError("ERROR: No cliprect table for MinigameBomb!", str(kSourceFile), 54, true);
        m_broken = true;
        return;
    }

    // Sounds are optional; a missing table leaves the pointer null, and every use checks it.
    std::pair<char const*, std::shared_ptr<SoundEffect>*> const sounds[] = {
        {"soundcablepull", &m_soundCablePull}, {"soundcablepush", &m_soundCablePush}, {"soundbombbeep", &m_soundBombBeep}};
    for (auto const& [name, field] : sounds)
        if (TablePtr table{style.GetTable(str(name))})
            *field = SoundEffect::Create(table.get());

    // Reads wire1, wire2 and on until the first missing number: with wire3 absent, a wire4 is
    // never read.
    for (int d = 1;; ++d) {
        TablePtr wire(wires->GetTable(str::getFormatted("wire%d", d).c_str()));
        if (!wire)
            break;
        m_wires.push_back(std::make_shared<MinigameBombWire>(wire.get(), info.get()));
    }

    // One wire has no layout without its home socket, and a list that is
    // not a permutation of the sockets can never be solved.
    if (m_wires.size() == 1 || !IsPermutation(m_wires)) {
        // The list is cleared so a broken game holds no half-checked wires.
        LogError("ERROR: The wires of MinigameBomb need indices 0 to count - 1, each once, and two wires or more!",
                 str(kSourceFile), 60, true);
        m_wires.clear();
        m_broken = true;
        return;
    }
    if (!LayOut()) {
        LogError("ERROR: No wire layout without a wire in its home socket for MinigameBomb!", str(kSourceFile), 66, true);
        m_wires.clear();
        m_broken = true;
        return;
    }

    m_overlayImage = overlay->GetString("image", str(""));
    m_overlay->mDrawSpec.SetPosition(static_cast<float>(overlay->GetNumber("x", 0)),
                                     static_cast<float>(overlay->GetNumber("y", 0)));
    m_overlay->mDrawSpec.mCenter = TVec2(0, 0);
    m_overlay->mDrawSpec.mFlags |= kDrawUseCenter;
    // Entries 1 to 4 of the cliprect array, in the order the schema gives as x, y, w, h.
    m_clipRect = MinigameClipRect(clip->GetNumber(1.0, 0), clip->GetNumber(2.0, 0), clip->GetNumber(3.0, 0),
                                  clip->GetNumber(4.0, 0));
    // -1 means no wire is selected.
    m_selected = -1;
    m_skipDelay = LuaBind::ToInt(style.GetNumber(str("skipdelay"), 0));
}

bool MinigameBomb::LayOut()
{
    // The sockets are the positions each wire read from its table; the layout deals them out
    // again.
    std::vector<TVec2> sockets;
    for (auto const& wire : m_wires) {
        TVec3 const p = wire->Position();
        sockets.emplace_back(p.x, p.y);
    }
    for (int attempt = 0; attempt < kMaxLayoutTries; ++attempt) {
        // A Fisher-Yates shuffle: each position i swaps with a random one from 0 to i.
        for (std::size_t i = 1; i < sockets.size(); ++i)
            std::swap(sockets[i], sockets[static_cast<std::size_t>(std::rand()) % (i + 1)]);
        for (std::size_t k = 0; k < m_wires.size(); ++k) {
            m_wires[k]->m_image->mDrawSpec.SetPosition(sockets[k].x, sockets[k].y);
            m_wires[k]->m_travelEnd = sockets[k];
        }
        // After sorting, place k holds the k-th socket from the left, and a try fails if any
        // wire's index equals its place: with three wires, indices 1, 2, 0 in socket order pass,
        // while 2, 1, 0 fail at place 1. Each later try starts from this order.
        std::stable_sort(m_wires.begin(), m_wires.end(), &MinigameBombWireSort);
        bool anyHome = false;
        for (std::size_t k = 0; k < m_wires.size() && !anyHome; ++k)
            anyHome = m_wires[k]->m_index == static_cast<int>(k);
        if (!anyHome)
            return true;
    }
    return false;
}

// --- Assets ---

void MinigameBomb::LoadAssets()
{
    // Loaded at StartMinigame and released in WindowExitComplete.
    for (auto const& wire : m_wires)
        wire->LoadAssets();
    m_overlay->SetTexture(TTexture::Get(m_overlayImage, 0));
}

void MinigameBomb::ReleaseAssets()
{
    for (auto const& wire : m_wires)
        wire->ReleaseAssets();
    m_overlay->SetTexture(nullptr);
}

// --- Drawing ---

void MinigameBomb::Draw()
{
    if (m_broken)
        return;
    // pass and clip live to the end of the method, so wires and panel are drawn while both are in
    // force; Minigame's own drawing comes before the clip.
    MinigamePass2d const pass;
    Minigame::Draw();
    MinigameClip const clip(m_clipRect);
    for (auto const& wire : m_wires)
        wire->Draw(m_windowSpec);
    m_overlay->Draw(m_windowSpec, -1);
    // Each wire's PostDraw goes over the panel, its Draw under it.
    for (auto const& wire : m_wires)
        wire->PostDraw(m_windowSpec);
}

// --- Per tick ---

bool MinigameBomb::OnTaskAnimate()
{
    if (m_broken)
        return true;
    if (!m_paused && m_state == kMinigamePlaying) {
        TPoint const mouse = MousePosition();
        unsigned int const elapsed = DeltaTime::m_instance ? DeltaTime::m_instance->m_delta : 0;
        for (auto const& wire : m_wires) {
            // No hover while a swap travels; every wire under the pointer is flagged, and each
            // wire updates every tick whether hovered or not.
            if (!m_swapping && wire->HitTest(mouse, m_windowSpec))
                wire->Rollover();
            wire->Update();
        }
        for (SoundEffect* sound : {m_soundCablePull.get(), m_soundCablePush.get(), m_soundBombBeep.get()})
            if (sound)
                sound->Update(elapsed);
    }
    return Minigame::OnTaskAnimate();
}

// --- Mouse ---

bool MinigameBomb::OnMouseDown(TPoint const& point)
{
    if (m_broken || m_swapping || m_state != kMinigamePlaying || m_paused)
        return false;
    int hit = -1;
    // The hit is the first wire, in left-to-right order, that holds the point.
    for (std::size_t k = 0; k < m_wires.size(); ++k) {
        if (m_wires[k]->HitTest(point, m_windowSpec)) {
            hit = static_cast<int>(k);
            break;
        }
    }
    if (hit < 0)
        return false;
    MinigameBombWire* wire = m_wires[static_cast<std::size_t>(hit)].get();
    // No selection: this wire becomes selected. Same wire: deselected. Another wire: the two swap.
    if (m_selected < 0) {
        m_selected = hit;
        wire->Selected();
        return true;
    }
    if (hit == m_selected) {
        wire->UnSelected();
        m_selected = -1;
        return true;
    }
    // The entries are swapped at once, before the travel ends, so m_wires already matches the
    // sockets the wires are heading for; m_swapping blocks clicks and hover until PlugComplete
    // clears it.
    wire->SwapWithWire(m_wires[static_cast<std::size_t>(m_selected)].get(), &m_plugCallback);
    std::swap(m_wires[static_cast<std::size_t>(hit)], m_wires[static_cast<std::size_t>(m_selected)]);
    m_swapping = 1;
    m_selected = -1;
    Play(m_soundCablePull);
    return true;
}

// --- Completion ---

bool MinigameBomb::AllHome() const
{
    // Solved when every place k holds the wire whose index is k.
    for (std::size_t k = 0; k < m_wires.size(); ++k)
        if (m_wires[k]->m_index != static_cast<int>(k))
            return false;
    return true;
}

void MinigameBomb::PlugComplete(TM_Transform*)
{
    m_swapping = 0;
    // Every wire is told whether it sits home, not just the two that moved.
    for (std::size_t k = 0; k < m_wires.size(); ++k)
        m_wires[k]->m_index == static_cast<int>(k) ? m_wires[k]->CorrectSlot() : m_wires[k]->InCorrectSlot();
    Play(m_soundCablePush);
    // Defused: the finale (which silences the beep), held while the help
    // is up. After a finale, nothing.
    if (AllHome())
        SolvedWhenPlaying();
}

void MinigameBomb::CallbackPlugComplete(void* context, TM_Transform* transform)
{
    static_cast<MinigameBomb*>(context)->PlugComplete(transform);
}

void MinigameBomb::StartFinale(bool skipped)
{
    if (m_completed)
        return;
    if (skipped) {
        // A swap still travelling is finished first, so every wire starts
        // home from a socket and not from mid-air beside a second travel.
        if (m_swapping) {
            // FinishTravel ends any swap in flight before positions are read.
            for (auto const& wire : m_wires)
                wire->FinishTravel();
            m_swapping = 0;
        }
        // places[k] is the socket at place k, read after any travel has finished.
        std::vector<TVec3> places;
        for (auto const& wire : m_wires)
            places.push_back(wire->Position());
        // Only misplaced wires count toward the stagger: with skipdelay 150 and indices 1, 0, 2, 3
        // in socket order, the wire at place 0 leaves at 0 for socket 1 and the one at place 1 at
        // 150 for socket 0. Clamping turns a negative total into 0.
        long long delay = 0;
        for (std::size_t k = 0; k < m_wires.size(); ++k) {
            MinigameBombWire* wire = m_wires[k].get();
            if (wire->m_index == static_cast<int>(k))
                continue;
            wire->StartTravel(places[static_cast<std::size_t>(wire->m_index)],
                              static_cast<unsigned int>(std::clamp<long long>(delay, 0, UINT_MAX)));
            wire->CorrectSlot();
            delay += m_skipDelay;
        }
        m_selected = -1;
    }
    Minigame::StartFinale(skipped);
    // The beep is stopped here only for a finale that was not skipped.
    if (!skipped && m_soundBombBeep)
        m_soundBombBeep->Stop();
}

// --- The flow ---

void MinigameBomb::StartMinigame()
{
    // Assets load before Minigame's start and the beep starts after it; a broken game loads and
    // plays nothing.
    if (!m_broken)
        LoadAssets();
    Minigame::StartMinigame();
    if (!m_broken)
        Play(m_soundBombBeep);
}

void MinigameBomb::Pause()
{
    // Of the sounds only the beep is paused; the pull and push sounds are not.
    Minigame::Pause();
    for (auto const& wire : m_wires)
        wire->Pause();
    if (m_soundBombBeep)
        m_soundBombBeep->Pause();
}

void MinigameBomb::Resume()
{
    Minigame::Resume();
    for (auto const& wire : m_wires)
        wire->Resume();
    if (m_soundBombBeep)
        m_soundBombBeep->Resume();
}

void MinigameBomb::WindowExitComplete(TM_Transform* transform)
{
    // Assets are released before the base completes the exit.
    ReleaseAssets();
    Minigame::WindowExitComplete(transform);
}

// --- Description keys ---

namespace {

using K = TKeyKind;

// Describes the style keys read above; a fifth field names the schema of a nested table.
nbDescriptionSchemaRegistrar const s_keys({
    "MinigameBomb", "Minigame", "The bomb: wires swapped pairwise until each sits in its home socket.",
    {{"overlay", K::Table, true, "the bomb panel drawn over the wire tips", "MinigameBomb.overlay"},
     {"wires", K::Table, true, "the shared settings and the wires under wire1, wire2, ...", "MinigameBomb.wires"},
     {"cliprect", K::Table, true, "{ x, y, w, h }: wires and panel are drawn inside it, pixels"},
     {"soundcablepull", K::Table, false, "sound effect: a swap starts"},
     {"soundcablepush", K::Table, false, "sound effect: a swap has ended"},
     {"soundbombbeep", K::Table, false, "sound effect: the beep, from the start until the bomb is defused"},
     {"skipdelay", K::Number, false, "stagger of the wires a skip sends home, ms"}}});

nbDescriptionSchemaRegistrar const s_overlayKeys({
    "MinigameBomb.overlay", nullptr, "The bomb panel.",
    {{"image", K::String, false, "the panel's image"},
     {"x", K::Number, false, "left of the image, pixels"},
     {"y", K::Number, false, "top of the image, pixels"}}});

// wire%d stands for wire1, wire2 and on, as PostChildrenInit reads them.
nbDescriptionSchemaRegistrar const s_wiresKeys({
    "MinigameBomb.wires", nullptr, "The wires, numbered from wire1 up to the first gap, and what they share.",
    {{"info", K::Table, true, "what every wire shares", "MinigameBomb.info"},
     {"wire%d", K::Table, false, "one wire; indices are 0 to count - 1, each once, two wires or more",
      "MinigameBomb.wire"}}});

nbDescriptionSchemaRegistrar const s_wireKeys({
    "MinigameBomb.wire", nullptr, "One wire.",
    {{"index", K::Number, false, "the home socket counted from the left from 0, and the wire's frame"},
     {"x", K::Number, false, "x of a socket, pixels (the layout deals the sockets out)"},
     {"y", K::Number, false, "y of the wire body, pixels"}}});

nbDescriptionSchemaRegistrar const s_infoKeys({
    "MinigameBomb.info", nullptr, "What every wire of the bomb shares.",
    {{"image", K::String, false, "animation of the wire bodies, one frame per wire"},
     {"led", K::String, false, "animation of the LED: frame 0 away from home, frame 1 home"},
     {"tip", K::String, false, "image of the plug tip"},
     {"timerollovermove", K::Number, false, "highlight slide in and out and fade-out, ms"},
     {"timerolloveralpha", K::Number, false, "highlight fade-in and each half of its pulse, ms"},
     {"timelift", K::Number, false, "lift out of and drop into a socket, ms"},
     {"timetravel", K::Number, false, "sideways travel between sockets, ms"},
     {"distancerollover", K::Number, false, "vertical offset of a highlighted wire, pixels"},
     {"distancelift", K::Number, false, "vertical offset of a lifted wire, pixels"},
     {"alpharollover", K::Number, false, "top alpha of the highlight glow, 0 to 1"},
     {"ledxoffset", K::Number, false, "LED x from the wire body, pixels"},
     {"ledyoffset", K::Number, false, "LED y from the wire body, pixels"},
     {"tipxoffset", K::Number, false, "tip left from the wire body, pixels"},
     {"tipyoffset", K::Number, false, "tip top from the wire body, pixels"}}});

}  // namespace
