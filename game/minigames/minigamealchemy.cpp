/*
 * The alchemy minigame, which turns vial clicks into letters fed to a row of gems taken one at a
 * time. PostChildrenInit reads the style tables in a fixed order and stops at the first missing
 * one with m_broken set. Otherwise it builds the gems and vials, reads the optional sounds, places
 * the three fixed pictures and starts the glow's endless pulse. StartMinigame loads the textures,
 * resets every piece and activates the first gem. A click starts one vial's animation and sets
 * m_busy until that animation's callback clears it; each landing drop hands its vial's m_index to
 * the current gem, and m_currentGem moves past each completed gem until none is left.
 */
#include "game/minigames/minigamealchemy.h"

#include <functional>
#include <memory>
#include <utility>

#include "framework/audio/soundeffect.h"
#include "framework/core/descriptionkeys.h"
#include "framework/core/logerror.h"
#include "framework/core/settings.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "game/minigames/minigameclip.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowstyle.h"

namespace {

// Passed to LogError as the file name that goes with each report's own line number.
char const* const kSourceFile = "minigamealchemy";

using TablePtr = std::unique_ptr<TLuaTable>;

// Without a Settings instance the mouse reads as the default point, so hover tests still run.
TPoint MousePosition() { return Settings::m_instance ? Settings::m_instance->m_mousePosition : TPoint(); }

// A sound whose table was absent stays null and is skipped here, so callers need no checks.
void Play(std::shared_ptr<SoundEffect> const& sound)
{
    if (sound)
        sound->Play(nullptr);
}

// "x", "y" and "image" of a picture table: the sprite's top-left corner
// at (x, y); the image name is kept for LoadAssets.
void PlaceSprite(TSprite& sprite, str& image, TLuaTable const& table)
{
    sprite.mDrawSpec.SetPosition(static_cast<float>(table.GetNumber("x", 0)), static_cast<float>(table.GetNumber("y", 0)));
    sprite.mDrawSpec.mCenter = TVec2(0, 0);
    sprite.mDrawSpec.mFlags |= kDrawUseCenter;
    // Only the name is kept here; LoadAssets turns it into a texture once the minigame starts.
    image = table.GetString("image", str(""));
}

}  // namespace

// The factory that ClassId registers under the window class name.
TWindow* MinigameAlchemyDynamicCreate() { return new MinigameAlchemy(); }

intptr_t MinigameAlchemy::ClassId()
{
    // A function-local static: the class is registered on the first call only, and later calls
    // return that same id.
    static intptr_t const id = nbRegisterWindowClass("MinigameAlchemy", &MinigameAlchemyDynamicCreate);
    return id;
}

// The glow transform is built over the glow sprite's own draw spec, so the alpha pulse queued in
// PostChildrenInit fades that sprite. The two callbacks carry this object as their context to the
// static trampolines.
MinigameAlchemy::MinigameAlchemy()
    : m_standFront(TSprite::Create(0)),
      m_stand(TSprite::Create(0)),
      m_fireGlow(TSprite::Create(0)),
      m_fireGlowTransform(m_fireGlow->mDrawSpec),
      m_dropCallback{this, &MinigameAlchemy::CallbackVialDropComplete},
      m_animationCallback{this, &MinigameAlchemy::CallbackVialAnimationComplete}
{
}

// The sounds, the names, the glow's transform (its looping pulse goes
// uncalled), the sprites, the vials and gems (their transforms likewise);
// no sound is stopped here.
MinigameAlchemy::~MinigameAlchemy() = default;

// --- Building ---

void MinigameAlchemy::PostChildrenInit(TWindowStyle& style)
{
    // The base set-up always runs first, even when a table checked below turns out to be missing.
    Minigame::PostChildrenInit(style);

    struct Lookup {
        TablePtr table;
        char const* message;
        int line;
    };
    // The number in each entry is the line reported to LogError, and these reports pass true; the
    // no-gems report below passes false and does not stop the set-up.
    Lookup stand{nullptr, "ERROR: No stand table for MinigameAlchemy!", 44};
    Lookup front{nullptr, "ERROR: No standfront table for MinigameAlchemy!", 49};
    Lookup vials{nullptr, "ERROR: No vials table for MinigameAlchemy!", 54};
    Lookup vialsInfo{nullptr, "ERROR: No info table for vials for MinigameAlchemy!", 59};
    Lookup gems{nullptr, "ERROR: No gems table for MinigameAlchemy!", 64};
    Lookup gemsInfo{nullptr, "ERROR: No info table for gems for MinigameAlchemy!", 69};
    Lookup clip{nullptr, "ERROR: No cliprect table for MinigameAlchemy!", 74};
    Lookup glow{nullptr, "ERROR: No fireglow table for MinigameAlchemy!", 79};
    // Each is looked up only once the one before it was found, so the
    // first one missing is the one reported.
    std::pair<Lookup*, std::function<TLuaTable*()>> const order[] = {
        {&stand, [&] { return style.GetTable(str("stand")); }},
        {&front, [&] { return style.GetTable(str("standfront")); }},
        {&vials, [&] { return style.GetTable(str("vials")); }},
        {&vialsInfo, [&] { return vials.table->GetTable("info"); }},
        {&gems, [&] { return style.GetTable(str("gems")); }},
        {&gemsInfo, [&] { return gems.table->GetTable("info"); }},
        {&clip, [&] { return style.GetTable(str("cliprect")); }},
        {&glow, [&] { return style.GetTable(str("fireglow")); }},
    };
    // The two info lookups dereference vials.table and gems.table. This is sound only because
    // those tables come earlier in the order and the loop returns as soon as one is missing.
    for (auto const& [lookup, get] : order) {
        // Each Lookup owns its table, and all of them are freed when this function returns.
        lookup->table.reset(get());
        if (!lookup->table) {
            LogError(lookup->message, str(kSourceFile), lookup->line, true);
            m_broken = true;
            // Nothing after this point runs, so the minigame has no gems, vials, sounds or glow
            // pulse. Draw, tick and mouse then return early because m_broken is set.
            return;
        }
    }

    // Numbering starts at gem1 and stops at the first gap. With gem1, gem2 and gem4 present, only
    // two gems are built and gem4 is never read.
    for (int n = 1;; ++n) {
        TablePtr gem(gems.table->GetTable(str::getFormatted("gem%d", n).c_str()));
        if (!gem)
            break;
        // The gem's table is freed at the end of this iteration, so the gem can read it only while
        // it is being constructed.
        m_gems.push_back(std::make_shared<MinigameAlchemyGem>(gem.get(), gemsInfo.table.get()));
    }
    for (int n = 1;; ++n) {
        TablePtr vial(vials.table->GetTable(str::getFormatted("vial%d", n).c_str()));
        if (!vial)
            break;
        auto made = std::make_shared<MinigameAlchemyVial>(vial.get(), vialsInfo.table.get());
        // One bad vial drops the vials built before it as well, while the gems are kept.
        if (!made->IsValid()) {
            // Reported by the vial; the game ends.
            m_vials.clear();
            m_broken = true;
            return;
        }
        m_vials.push_back(std::move(made));
    }
    // Not fatal: OnTaskAnimate starts the finale on the first tick of play.
    if (m_gems.empty())
        LogError("ERROR: No gems for MinigameAlchemy: it is solved as it starts!", str(kSourceFile), 90, false);

    // The sounds table and each of its three entries are optional; a missing one leaves its field
    // null.
    if (TablePtr sounds{style.GetTable(str("sounds"))}) {
        std::pair<char const*, std::shared_ptr<SoundEffect>*> const entries[] = {
            {"soundbottle", &m_soundBottle}, {"soundfire", &m_soundFire}, {"sounddrop", &m_soundDrop}};
        for (auto const& [name, field] : entries)
            if (TablePtr table{sounds->GetTable(name)})
                *field = SoundEffect::Create(table.get());
    }

    PlaceSprite(*m_stand, m_standImage, *stand.table);
    PlaceSprite(*m_standFront, m_standFrontImage, *front.table);
    PlaceSprite(*m_fireGlow, m_fireGlowImage, *glow.table);
    // Missing keys read as 0.
    m_clipRect = MinigameClipRect(clip.table->GetNumber("x", 0), clip.table->GetNumber("y", 0),
                                  clip.table->GetNumber("w", 0), clip.table->GetNumber("h", 0));
    // StartMinigame resets this again, so every start begins at the first gem.
    m_currentGem = 0;
    m_selectedVial = nullptr;

    // glowtime is each half of the pulse: with 500 the glow fades in over 500 ms and back out over
    // 500 ms, repeating. If no queue is made or there is no manager, the glow does not pulse.
    unsigned int const glowTime = LuaBind::ToUnsigned(glow.table->GetNumber("glowtime", 0));
    unsigned int const queue = nbAddQueue(
        &m_fireGlowTransform,
        nbInstructionSet({new TM_Alpha(glowTime, 0.0f, 1.0f, 0, TM_Instruction::ms_introOutro, true)}),
        nbInstructionSet({new TM_Alpha(glowTime, 1.0f, 0.0f, 0, TM_Instruction::ms_introOutro, true)}), nullptr);
    if (queue && TransformManager::m_instance)
        TransformManager::m_instance->Loop(queue, true);
}

// Runs on every StartMinigame, using the image names stored during set-up.
void MinigameAlchemy::LoadAssets()
{
    m_stand->SetTexture(TTexture::Get(m_standImage, 0));
    m_standFront->SetTexture(TTexture::Get(m_standFrontImage, 0));
    m_fireGlow->SetTexture(TTexture::Get(m_fireGlowImage, 0));
    for (auto const& gem : m_gems)
        gem->LoadAssets();
    for (auto const& vial : m_vials)
        vial->LoadAssets();
}

MinigameAlchemyGem* MinigameAlchemy::CurrentGem() const
{
    // After the last gem completes, m_currentGem equals the gem count, and the null returned here
    // is how VialDropComplete tells that every gem is done.
    return m_currentGem < m_gems.size() ? m_gems[m_currentGem].get() : nullptr;
}

// --- Drawing ---

void MinigameAlchemy::Draw()
{
    if (m_broken)
        return;
    // Opens a 2D pass only when none is open, and closes it when this function returns.
    MinigamePass2d const pass;
    // Layers from the bottom up: scrim and window, gems, glow, vials, stand, the vials' PostDraw,
    // then the stand front. Each clip is scoped to its own block, so the stand and its front are
    // drawn unclipped.
    Minigame::Draw();
    for (auto const& gem : m_gems)
        gem->Draw(m_windowSpec);
    m_fireGlow->Draw(m_windowSpec, -1);
    {
        MinigameClip const clip(m_clipRect);
        for (auto const& vial : m_vials)
            vial->Draw(m_windowSpec);
    }
    m_stand->Draw(m_windowSpec, -1);
    {
        MinigameClip const clip(m_clipRect);
        for (auto const& vial : m_vials)
            vial->PostDraw(m_windowSpec);
    }
    m_standFront->Draw(m_windowSpec, -1);
}

// --- Per tick ---

bool MinigameAlchemy::OnTaskAnimate()
{
    if (m_broken)
        return true;
    // The pieces update only during unpaused play, while the base below still runs every tick.
    if (!m_paused && m_state == kMinigamePlaying) {
        // Without gems there is nothing to pour for: solved as play begins.
        if (m_gems.empty() && !m_completed)
            StartFinale(false);
        TPoint const mouse = MousePosition();
        for (auto const& vial : m_vials) {
            // Hover effects start only while no pour is running, but every vial is still updated.
            if (!m_busy && vial->HitTest(mouse, m_windowSpec))
                vial->Rollover();
            vial->Update();
        }
        for (auto const& gem : m_gems)
            gem->Update();
        // With no DeltaTime instance the sounds advance by 0.
        unsigned int const elapsed = DeltaTime::m_instance ? DeltaTime::m_instance->m_delta : 0;
        for (SoundEffect* sound : {m_soundBottle.get(), m_soundFire.get(), m_soundDrop.get()})
            if (sound)
                sound->Update(elapsed);
    }
    return Minigame::OnTaskAnimate();
}

// --- Mouse ---

bool MinigameAlchemy::OnMouseDown(TPoint const& point)
{
    // m_busy blocks a second click until the current vial's animation ends; with no vials a click
    // is never handled.
    if (m_broken || m_busy || m_state != kMinigamePlaying || m_paused || m_vials.empty())
        return false;
    // When vials overlap, the first one in list order that is hit takes the click.
    for (auto const& vial : m_vials) {
        if (!vial->HitTest(point, m_windowSpec))
            continue;
        // Its last drop still falls (a slow drop outlasting the pour): a
        // second pour would merge the two landings into one letter.
        if (vial->IsDropFalling())
            return false;
        // The drop callback fires when the drop lands (VialDropComplete); the animation callback
        // fires when the vial's animation ends and clears m_busy.
        vial->StartAnimation(&m_dropCallback, &m_animationCallback);
        m_selectedVial = vial.get();
        m_busy = 1;
        Play(m_soundBottle);
        return true;
    }
    return false;
}

// --- Landing ---

void MinigameAlchemy::VialDropComplete(TM_Transform* transform)
{
    // Each drop carries its own vial's letter: drops of two pours may be
    // in the air at once.
    MinigameAlchemyVial* vial = m_selectedVial;
    // The landing drop is matched by its transform's address. When the transform is null or
    // matches no vial, the selected vial is used. Example: vial A pours and its animation ends,
    // then vial B is clicked while A's drop still falls. A's landing finds A, adds A's letter, and
    // leaves B selected.
    for (auto const& candidate : m_vials)
        if (transform && &candidate->m_dropTransform == transform)
            vial = candidate.get();
    MinigameAlchemyGem* gem = CurrentGem();
    // After a skip or the last gem a late drop changes nothing; one that
    // lands while the help is up counts.
    if (vial && gem && !m_completed) {
        // A result of 0 makes the gem pulse and 1 completes it. Any other value resets the gem
        // with false and activates it again.
        int const result = gem->AddIndex(vial->m_index);
        if (result == 0) {
            gem->Pulse();
        } else if (result == 1) {
            gem->Complete();
            // After the last gem this index equals the gem count, so CurrentGem returns null and
            // the solve goes through SolvedWhenPlaying. That defers the finale while a dialog is
            // up.
            ++m_currentGem;
            if (MinigameAlchemyGem* next = CurrentGem())
                next->Activate();
            else
                SolvedWhenPlaying();
        } else {
            gem->Reset(false);
            gem->Activate();
        }
    }
    // Only the selected vial's own drop clears the selection, so a late drop from another vial
    // leaves it in place.
    if (vial == m_selectedVial)
        m_selectedVial = nullptr;
    // Plays on every landing, even when the letter is ignored.
    Play(m_soundDrop);
}

void MinigameAlchemy::CallbackVialDropComplete(void* context, TM_Transform* transform)
{
    // The context is the object that m_dropCallback was built with.
    static_cast<MinigameAlchemy*>(context)->VialDropComplete(transform);
}

void MinigameAlchemy::CallbackVialAnimationComplete(void* context, TM_Transform*)
{
    // Clicks are accepted again once the animation ends, even if the drop is still falling;
    // OnMouseDown checks that falling drop for each vial.
    static_cast<MinigameAlchemy*>(context)->m_busy = 0;
}

// --- The flow ---

void MinigameAlchemy::StartMinigame()
{
    // The base runs even when set-up failed; only the minigame's own reset is skipped.
    Minigame::StartMinigame();
    if (m_broken)
        return;
    LoadAssets();
    for (auto const& vial : m_vials)
        vial->Reset();
    for (auto const& gem : m_gems)
        gem->Reset(true);
    m_currentGem = 0;
    if (MinigameAlchemyGem* gem = CurrentGem())
        gem->Activate();
    // The fire sound starts with each start and follows Pause and Resume; the destructor does not
    // stop it.
    Play(m_soundFire);
}

void MinigameAlchemy::Pause()
{
    // The pieces and the glow pulse are frozen before the base pause, and the fire sound after it;
    // Resume follows the same order.
    for (auto const& gem : m_gems)
        gem->Pause();
    for (auto const& vial : m_vials)
        vial->Pause();
    nbPauseTransform(true, &m_fireGlowTransform);
    Minigame::Pause();
    if (m_soundFire)
        m_soundFire->Pause();
}

void MinigameAlchemy::Resume()
{
    for (auto const& gem : m_gems)
        gem->Resume();
    for (auto const& vial : m_vials)
        vial->Resume();
    nbPauseTransform(false, &m_fireGlowTransform);
    Minigame::Resume();
    if (m_soundFire)
        m_soundFire->Resume();
}

void MinigameAlchemy::StartFinale(bool skipped)
{
    // The early return keeps a second call from reaching the base or completing the gems again.
    if (m_completed)
        return;
    Minigame::StartFinale(skipped);
    // On a skip every gem is completed, including gems already completed by play, so the whole row
    // shows as finished.
    if (skipped)
        for (auto const& gem : m_gems)
            gem->Complete();
}

// --- Description keys ---

namespace {

using K = TKeyKind;

// Registered during static initialisation. The required flags match the lookups that
// PostChildrenInit treats as fatal, and only "sounds" is optional.
nbDescriptionSchemaRegistrar const s_keys({
    "MinigameAlchemy", "Minigame", "The alchemy: vials pour letters onto gems served one at a time.",
    {{"stand", K::Table, true, "the stand, drawn between the drops and the vials", "MinigameAlchemy.picture"},
     {"standfront", K::Table, true, "the front of the stand, drawn over the vials", "MinigameAlchemy.picture"},
     {"vials", K::Table, true, "the shared vial settings and the vials under vial1, vial2, ...", "MinigameAlchemy.vials"},
     {"gems", K::Table, true, "the shared gem settings and the gems under gem1, gem2, ...", "MinigameAlchemy.gems"},
     {"cliprect", K::Table, true, "all vial drawing is clipped to it", "MinigameAlchemy.cliprect"},
     {"fireglow", K::Table, true, "the pulsing fire glow", "MinigameAlchemy.fireglow"},
     {"sounds", K::Table, false, "the minigame's sound effects", "MinigameAlchemy.sounds"}}});

nbDescriptionSchemaRegistrar const s_pictureKeys({
    "MinigameAlchemy.picture", nullptr, "A picture placed by its top-left corner.",
    {{"image", K::String, false, "the image"},
     {"x", K::Number, false, "left, pixels"},
     {"y", K::Number, false, "top, pixels"}}});

nbDescriptionSchemaRegistrar const s_fireglowKeys({
    "MinigameAlchemy.fireglow", nullptr, "The fire glow, fading out and in for as long as the minigame lasts.",
    {{"image", K::String, false, "the image"},
     {"x", K::Number, false, "left, pixels"},
     {"y", K::Number, false, "top, pixels"},
     {"glowtime", K::Number, false, "each half of the pulse, ms"}}});

nbDescriptionSchemaRegistrar const s_clipKeys({
    "MinigameAlchemy.cliprect", nullptr, "The rectangle the vials, drops and splashes are drawn in.",
    {{"x", K::Number, false, "left, pixels"},
     {"y", K::Number, false, "top, pixels"},
     {"w", K::Number, false, "width, pixels"},
     {"h", K::Number, false, "height, pixels"}}});

nbDescriptionSchemaRegistrar const s_soundsKeys({
    "MinigameAlchemy.sounds", nullptr, "The alchemy's sound effects.",
    {{"soundbottle", K::Table, false, "sound effect: a vial is clicked"},
     {"soundfire", K::Table, false, "sound effect: the fire, from the start"},
     {"sounddrop", K::Table, false, "sound effect: a drop lands"}}});

// "gem%d" is the pattern that the numbered loop in PostChildrenInit reads, from gem1 up to the
// first gap.
nbDescriptionSchemaRegistrar const s_gemsKeys({
    "MinigameAlchemy.gems", nullptr, "The gems, numbered from gem1 up to the first gap, and what they share.",
    {{"info", K::Table, true, "what every gem shares", "MinigameAlchemy.gemsinfo"},
     {"gem%d", K::Table, false, "one gem, served in this order", "MinigameAlchemy.gem"}}});

nbDescriptionSchemaRegistrar const s_gemsInfoKeys({
    "MinigameAlchemy.gemsinfo", nullptr, "What every gem shares.",
    {{"timeactivate", K::Number, false, "fade-in of a gem being reached, ms"},
     {"timepulse", K::Number, false, "each half of a gem's pulse, and its rise to complete, ms"},
     {"soundpulse", K::Table, false, "sound effect: each pulse of a gem"}}});

// Each character of "needed" is a letter that AddIndex takes from the vials' "index".
nbDescriptionSchemaRegistrar const s_gemKeys({
    "MinigameAlchemy.gem", nullptr, "One gem.",
    {{"image", K::String, false, "animation: frame 0 not reached, 1 served, 2 its highlight"},
     {"needed", K::String, false, "the letters it needs, one character each, in any order"},
     {"x", K::Number, false, "x, pixels"},
     {"y", K::Number, false, "y, pixels"}}});

// "vial%d" follows the same numbering rule as the gems; a vial that fails its own check breaks the
// whole minigame.
nbDescriptionSchemaRegistrar const s_vialsKeys({
    "MinigameAlchemy.vials", nullptr, "The vials, numbered from vial1 up to the first gap, and what they share.",
    {{"info", K::Table, true, "what every vial shares", "MinigameAlchemy.vialsinfo"},
     {"vial%d", K::Table, false, "one vial", "MinigameAlchemy.vial"}}});

nbDescriptionSchemaRegistrar const s_vialsInfoKeys({
    "MinigameAlchemy.vialsinfo", nullptr, "What every vial shares.",
    {{"timeviallift", K::Number, false, "lift of vial and stopper, and their descent, ms"},
     {"timevialrotate", K::Number, false, "the vial's tilt, and its tilt back, ms"},
     {"timedroprotate", K::Number, false, "the drop's turn to upright, ms"},
     {"timedropmove", K::Number, false, "the drop's fall, ms"},
     {"timerolloveralpha", K::Number, false, "the hover glow's fade-in and each half of its flashing, ms"},
     {"timerollovermove", K::Number, false, "the hover rise, and the fall back when it ends, ms"},
     {"distanceviallift", K::Number, false, "added to y for the lifted vial and the drop's start, pixels"},
     {"distancestopperlift", K::Number, false, "added to y for the lifted stopper, pixels"},
     {"distancedrop", K::Number, false, "the drop's fall, pixels"},
     {"distancerollover", K::Number, false, "y of the hover offset, pixels"},
     {"distancedropoffset", K::Number, false, "the drop's x from the vial, times the turn direction, pixels"},
     {"alpharollover", K::Number, false, "alpha of the hover glow, 0 to 1"},
     {"rotatevial", K::Number, false, "the vial's tilt, times the turn direction, turns"},
     {"rotatedrop", K::Number, false, "the drop's start angle, times the turn direction, turns"}}});

// A vial's "index" string is stored as its m_index, the letter that each of its drops adds to the
// current gem.
nbDescriptionSchemaRegistrar const s_vialKeys({
    "MinigameAlchemy.vial", nullptr, "One vial.",
    {{"image", K::String, false, "animation: frames 0 and 2 the body, 1 the stopper, 3 the drop"},
     {"index", K::String, false, "the letter it pours"},
     {"x", K::Number, false, "x, pixels"},
     {"y", K::Number, false, "y, pixels"},
     {"turndirection", K::Number, false, "multiplies tilt, drop angle and drop offset (0: straight)"},
     {"particle", K::Table, true, "the splash on landing, a particle effect", "GameplayParticle"}}});

}  // namespace
