/*
 * Runs the combination-lock minigame on top of Minigame. PostChildrenInit reads the description
 * and builds one MinigameSafeKeySection per combination entry, placed along the key position and
 * offsets between the head and tail images. It marks the game broken when a required table is
 * missing or the symbol count is out of range. Each tick hands the frame time to every wheel.
 * While playing, it hilights the last-drawn wheel under the pointer and, once no wheel turns,
 * starts the finale if every wheel's symbol equals its entry. A click turns a still wheel by one
 * symbol; a skip queues the turns that reach the combination.
 */
#include "game/minigames/minigamesafe.h"

#include <climits>
#include <string>

#include "framework/audio/soundeffect.h"
#include "framework/core/descriptionkeys.h"
#include "framework/core/logerror.h"
#include "framework/core/settings.h"
#include "framework/motion/deltatime.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowstyle.h"

namespace {

char const* const kSourceFile = "minigamesafe";
// More symbols than this on one wheel is a broken description, not a lock.
constexpr unsigned int kMaxSymbols = 256;

using TablePtr = std::unique_ptr<TLuaTable>;

// The line reported is always this one, not the caller's; only the message tells the errors apart.
void Report(char const* message, bool fatal) { LogError(message, str(kSourceFile), __LINE__, fatal); }

// The image drawn with its top-left corner at the position.
void PlaceImage(TSprite& sprite, TLuaTable const& table, float x, float y)
{
    str const image = table.GetString("image", str());
    // An empty name leaves the sprite's texture as it was.
    if (image.length())
        sprite.SetTexture(TTexture::Get(image, 0));
    sprite.mDrawSpec.SetPosition(x, y);
    sprite.mDrawSpec.mCenter = TVec2(0, 0);
    sprite.mDrawSpec.mFlags |= kDrawUseCenter;
}

}  // namespace

TWindow* MinigameSafeDynamicCreate() { return new MinigameSafe(); }

intptr_t MinigameSafe::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("MinigameSafe", &MinigameSafeDynamicCreate);
    return id;
}

MinigameSafe::MinigameSafe() : m_head(TSprite::Create(0)), m_tail(TSprite::Create(0)) {}

// Tail, head and sound, the combination, then the wheels (their hilight
// transforms leave the manager with them), then the base.
MinigameSafe::~MinigameSafe() = default;

// --- Building ---

void MinigameSafe::PostChildrenInit(TWindowStyle& style)
{
    Minigame::PostChildrenInit(style);
    // A game already marked broken builds nothing more.
    if (m_broken)
        return;

    // The tables are released on return. Only the key section's table is passed on, to each
    // wheel's constructor, which reads it without taking it over.
    TablePtr const combination(style.GetTable(str("combination")));
    TablePtr const keySection(style.GetTable(str("keysection")));
    TablePtr const keyPosition(style.GetTable(str("keyposition")));
    TablePtr const startPosition(style.GetTable(str("startposition")));
    TablePtr const head(keySection ? keySection->GetTable("head") : nullptr);
    TablePtr const tail(keySection ? keySection->GetTable("tail") : nullptr);
    // Only the first missing table, in this order, is reported; the game is then broken, so later
    // gaps go unmentioned.
    char const* missing = !combination     ? "ERROR: No combination table for MinigameSafe!"
                          : !keySection    ? "ERROR: No keysection table for MinigameSafe!"
                          : !keyPosition   ? "ERROR: No keyposition table for MinigameSafe!"
                          : !startPosition ? "ERROR: No startposition table for MinigameSafe!"
                          : !head          ? "ERROR: No head table for keysection!"
                          : !tail          ? "ERROR: No tail table for keysection!"
                                           : nullptr;
    if (missing) {
        Report(missing, true);
        m_broken = true;
        return;
    }

    // The combination's size is the wheel count; entries are read by index from 1 to count.
    int const count = combination->GetSize();
    // Read from the key section every wheel shares; each wheel reads the same count again when it
    // builds its symbols.
    unsigned int const symbols = LuaBind::ToUnsigned(keySection->GetNumber("numberofsymbols", 0));
    // A wheel needs a symbol to show; the wheels are only built when there
    // are any, so an empty combination stands without one.
    if (count > 0 && (symbols == 0 || symbols > kMaxSymbols)) {
        Report(symbols == 0 ? "ERROR: keysection numberofsymbols is 0 for MinigameSafe!"
                            : "ERROR: keysection numberofsymbols above 256 for MinigameSafe!",
               true);
        m_broken = true;
        return;
    }

    int const x = LuaBind::ToInt(keyPosition->GetNumber("x", 0));
    int const y = LuaBind::ToInt(keyPosition->GetNumber("y", 0));
    int const xOffset = LuaBind::ToInt(keyPosition->GetNumber("xoffset", 0));
    int const yOffset = LuaBind::ToInt(keyPosition->GetNumber("yoffset", 0));
    // Wheel i's place, held within int for any offsets a script gives.
    auto place = [](int origin, int step, int i) {
        // Multiplied in 64 bits before clamping. For example, x 100 with xoffset 60 puts wheel 0
        // at 100 and wheel 2 at 220.
        long long const v = static_cast<long long>(origin) + static_cast<long long>(step) * i;
        return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
    };

    // Lua indices run from 1, so wheel i - 1 takes entry i of both the combination and the start
    // positions.
    for (int i = 1; i <= count; ++i) {
        unsigned int const wanted = LuaBind::ToUnsigned(combination->GetNumber(i, 0));
        // Symbols run from 0 to symbols - 1, so such a wheel can never show the entry and the win
        // test cannot pass. The entry is still kept; StartFinale wraps it for a skip.
        if (wanted >= symbols)
            Report(("combination entry " + std::to_string(i) + " is past the wheel's symbols: only a skip opens the safe")
                       .c_str(),
                   false);
        m_combination.push_back(wanted);
        // Every wheel is built from the same key-section table, so all share symbols, timings and
        // hilight.
        auto wheel = std::make_shared<MinigameSafeKeySection>(keySection.get());
        m_keySections.push_back(wheel);
        wheel->SetPosition(place(x, xOffset, i - 1), place(y, yOffset, i - 1));
        unsigned int const start = LuaBind::ToUnsigned(startPosition->GetNumber(i, 0));
        // SetSymbol wraps it: with 10 symbols, a start of 12 shows symbol 2.
        if (start >= symbols)
            Report(("startposition entry " + std::to_string(i) + " is past the wheel's symbols: wrapped round").c_str(),
                   false);
        wheel->SetSymbol(start);
    }

    float const fx = static_cast<float>(x);
    float const fy = static_cast<float>(y);
    PlaceImage(*m_head, *head, fx + static_cast<float>(head->GetNumber("x", 0)),
               fy + static_cast<float>(head->GetNumber("y", 0)));
    // With no wheels the tail falls back to the first wheel's place, which is the key position
    // itself.
    int const last = count > 0 ? count - 1 : 0;
    // The tail is offset from the last wheel's place, while the head above is offset from the
    // first wheel's.
    PlaceImage(*m_tail, *tail, static_cast<float>(place(x, xOffset, last)) + static_cast<float>(tail->GetNumber("x", 0)),
               static_cast<float>(place(y, yOffset, last)) + static_cast<float>(tail->GetNumber("y", 0)));

    // A missing click sound is logged but is not fatal; every use checks m_soundClick first.
    if (TablePtr const click{style.GetTable(str("soundclick"))})
        m_soundClick = SoundEffect::Create(click.get());
    else
        Report("Cannot find soundclick table for MinigameSafe", false);
}

// --- Drawing ---

void MinigameSafe::Draw()
{
    if (m_broken)
        return;
    TRenderer* renderer = TRenderer::PeekInstance();
    // Opens a 2D pass only when none is open, and closes only a pass it opened, so a caller's pass
    // keeps running.
    bool const opened = renderer && !renderer->In2d() && renderer->Begin2d();
    Minigame::Draw();
    m_head->Draw(m_windowSpec, -1);
    // Every symbol is drawn before any hilight, so a hilight reaching past its wheel also lies
    // over the neighbouring symbols.
    for (auto const& wheel : m_keySections)
        wheel->Draw(m_windowSpec);
    for (auto const& wheel : m_keySections)
        wheel->PostDraw(m_windowSpec);
    // The tail goes last, over the wheels and their hilights.
    m_tail->Draw(m_windowSpec, -1);
    if (opened)
        renderer->End2d();
}

// --- Per frame ---

bool MinigameSafe::OnTaskAnimate()
{
    // A broken game does nothing and returns true without running Minigame's tick.
    if (m_broken)
        return true;
    // While paused, the wheels, the click sound and the hover all stand still; only Minigame's
    // tick runs.
    if (m_paused)
        return Minigame::OnTaskAnimate();

    // Without a DeltaTime instance the elapsed time is 0, so no frame advances.
    unsigned int const dt = DeltaTime::m_instance ? DeltaTime::m_instance->m_delta : 0;
    if (m_soundClick)
        m_soundClick->Update(dt);
    // In every state: a turn that has begun runs to its end.
    for (auto it = m_keySections.rbegin(); it != m_keySections.rend(); ++it)
        (*it)->Update(dt);
    // Outside play, for example during the finale, there is no hover and no win test.
    if (m_state != kMinigamePlaying)
        return Minigame::OnTaskAnimate();

    TPoint const mouse = Settings::m_instance ? Settings::m_instance->m_mousePosition : TPoint();
    bool hovered = false;
    bool turning = false;
    // Back to front, so the last-drawn wheel under the pointer takes the hilight. Every other
    // wheel ends its hilight, which does nothing once it has already ended.
    for (auto it = m_keySections.rbegin(); it != m_keySections.rend(); ++it) {
        MinigameSafeKeySection& wheel = **it;
        if (!hovered && wheel.HitTest(mouse)) {
            hovered = true;
            wheel.ShowHilight();
        } else {
            wheel.EndHilight();
        }
        // Every wheel is checked for turning, whether it is hovered or not.
        turning |= wheel.IsTurning();
    }

    // The win test waits until no wheel turns, since GetSymbol reports the symbol a wheel is
    // turning away from.
    if (!turning) {
        bool solved = true;
        // Index i of the wheels matches index i of the combination, because both were filled in
        // the same loop.
        for (std::size_t i = 0; i < m_keySections.size() && solved; ++i)
            solved = m_keySections[i]->GetSymbol() == m_combination[i];
        if (solved)
            StartFinale(false);
    }
    return Minigame::OnTaskAnimate();
}

// --- Mouse ---

bool MinigameSafe::OnMouseDown(TPoint const& point)
{
    // Clicks count only while playing and not paused; false means the click was not taken.
    if (m_broken || m_paused || m_state != kMinigamePlaying)
        return false;
    // Back to front, the same order as the hover test, so the wheel drawn on top takes the click.
    for (auto it = m_keySections.rbegin(); it != m_keySections.rend(); ++it) {
        MinigameSafeKeySection& wheel = **it;
        if (!wheel.HitTest(point))
            continue;
        // One turn at a time: a click on a turning wheel is taken and dropped.
        if (wheel.IsTurning())
            return true;
        if (m_soundClick)
            m_soundClick->Play(nullptr);
        // Only queues one turn; the following ticks play it.
        wheel.RotateSection();
        return true;
    }
    return false;
}

// --- Skip ---

void MinigameSafe::StartFinale(bool skipped)
{
    // Once completed, a further call does nothing.
    if (m_completed)
        return;
    if (skipped) {
        for (std::size_t i = 0; i < m_keySections.size(); ++i) {
            MinigameSafeKeySection& wheel = *m_keySections[i];
            unsigned int const n = wheel.GetNumberOfSymbols();
            // A wheel without symbols has no ring to turn.
            if (n == 0)
                continue;
            // A symbol past the ring is reached where the ring shows it, so
            // the wheel never turns more than once round.
            unsigned int const c = m_combination[i] % n;
            // Counted from where the already-queued turns will leave the wheel, so those turns are
            // not repeated.
            unsigned int const s = wheel.GetSymbolAfterTurns();
            // Forward turns only. For example, with n 10 and target 3: from 7 it takes 10 - 7 + 3
            // = 6 turns, from 1 it takes 2, and from 3 it takes none.
            unsigned int const turns = s < c ? c - s : s > c ? n - s + c : 0;
            for (unsigned int t = 0; t < turns; ++t)
                wheel.RotateSection();
        }
    }
    // The queued turns play during the finale, because Update runs in every state that is not
    // paused.
    Minigame::StartFinale(skipped);
}

// --- Description keys ---

namespace {

using K = TKeyKind;

// Describes the keys PostChildrenInit reads, which ones are required, and the named schemas for
// their sub-tables.
nbDescriptionSchemaRegistrar const s_keys({
    "MinigameSafe", "Minigame", "The combination lock: wheels of symbols turned by clicks.",
    {{"combination", K::Table, true, "for each wheel, the symbol (from 0) it must show; its length is the wheel count"},
     {"keysection", K::Table, true, "what every wheel shares, with the head and tail", "MinigameSafe.keysection"},
     {"keyposition", K::Table, true, "where the wheels stand", "MinigameSafe.keyposition"},
     {"startposition", K::Table, true, "for each wheel, the symbol (from 0) it shows at the start"},
     {"soundclick", K::Table, false, "sound effect: a wheel is turned"}}});

// Head and tail share the MinigameSafe.image schema by name.
nbDescriptionSchemaRegistrar const s_keySectionKeys({
    "MinigameSafe.keysection", nullptr, "One wheel's symbols and hilight, shared by every wheel.",
    {{"numberofsymbols", K::Number, false, "symbols on the wheel, 1 to 256"},
     {"sprite", K::String, false, "animation name with one integer conversion, numbered from 1 (frame 0 at rest)"},
     {"timeperframe", K::Number, false, "how long each frame of a turn shows, ms"},
     {"hilight", K::String, false, "image file of the hover hilight"},
     {"hilighttime", K::Number, false, "each fade of the hilight, ms"},
     {"hilightminalpha", K::Number, false, "alpha the hilight settles at while hovered, 0 to 1"},
     {"hilightxoffset", K::Number, false, "how far the hilight reaches left of the wheel, pixels"},
     {"hilightyoffset", K::Number, false, "how far the hilight reaches above the wheel, pixels"},
     {"head", K::Table, true, "the image before the first wheel", "MinigameSafe.image"},
     {"tail", K::Table, true, "the image after the last wheel", "MinigameSafe.image"}}});

nbDescriptionSchemaRegistrar const s_imageKeys({
    "MinigameSafe.image", nullptr, "The head or tail image of the lock.",
    {{"image", K::String, false, "image file"},
     {"x", K::Number, false, "left edge from the first (head) or last (tail) wheel, pixels"},
     {"y", K::Number, false, "top edge from the first (head) or last (tail) wheel, pixels"}}});

nbDescriptionSchemaRegistrar const s_keyPositionKeys({
    "MinigameSafe.keyposition", nullptr, "Where the wheels stand.",
    {{"x", K::Number, false, "left edge of the first wheel, pixels"},
     {"y", K::Number, false, "top edge of the first wheel, pixels"},
     {"xoffset", K::Number, false, "step right from one wheel to the next, pixels"},
     {"yoffset", K::Number, false, "step down from one wheel to the next, pixels"}}});

}  // namespace
