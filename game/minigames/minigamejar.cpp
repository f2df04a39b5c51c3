/*
 * Adds a fly-in entrance to the jigsaw puzzle. StartMinigame moves each piece out from the screen
 * centre, and WindowEnterComplete starts one staggered move per piece back to its home. Only the
 * move started last carries a callback, and it runs Minigame's entrance end. All moves share one
 * duration and get growing delays, so that move also arrives last, and the intro dialog and play
 * wait for every piece.
 */
#include "game/minigames/minigamejar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/core/descriptionkeys.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformsets.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowstyle.h"

namespace {

// The middle of the 800 x 600 screen the pieces fly in from.
TVec2 const kCentre(400.0f, 300.0f);

}  // namespace

TWindow* MinigameJarDynamicCreate() { return new MinigameJar(); }

intptr_t MinigameJar::ClassId()
{
    // The static local registers the class on the first call only; later calls return the same id.
    static intptr_t const id = nbRegisterWindowClass("MinigameJar", &MinigameJarDynamicCreate);
    return id;
}

void MinigameJar::PostChildrenInit(TWindowStyle& style)
{
    MinigameJigsaw::PostChildrenInit(style);
    // A missing key reads as 0, so by default the pieces start at home and slide with no time and
    // no stagger.
    m_introSlideTime = LuaBind::ToUnsigned(style.GetNumber(str("introslidetime"), 0));
    m_introSlideTimeDelay = LuaBind::ToUnsigned(style.GetNumber(str("introslidetimedelay"), 0));
    m_introSlideDistance = LuaBind::ToUnsigned(style.GetNumber(str("introslidedistance"), 0));
}

TVec2 MinigameJar::IntroStart(TVec2 const& home, unsigned int distance)
{
    // Example: a home at (500, 300) gives d = (100, 0) and length 100; with distance 50, scale =
    // 150 / 100 = 1.5, so the start is (550, 300), 50 pixels beyond the home.
    TVec2 const d(home.x - kCentre.x, home.y - kCentre.y);
    float const length = std::sqrt(d.x * d.x + d.y * d.y);
    // A zero length gives no direction to push along, and a NaN length fails the first test too.
    if (!(length > 0.0f) || !std::isfinite(length))
        return home;
    float const scale = (static_cast<float>(distance) + length) / length;
    return TVec2(kCentre.x + d.x * scale, kCentre.y + d.y * scale);
}

void MinigameJar::StartMinigame()
{
    MinigameJigsaw::StartMinigame();
    // Only the position moves; m_home stays, and it is the target of the slide in
    // WindowEnterComplete.
    for (auto const& piece : m_pieces)
        piece->SetPosition(IntroStart(piece->m_home, m_introSlideDistance));
}

void MinigameJar::WindowEnterComplete(TM_Transform* transform)
{
    if (m_pieces.empty()) {
        // Nothing will arrive to end the entrance.
        Minigame::WindowEnterComplete(transform);
        return;
    }
    // The running delay is 64-bit so that many staggers cannot wrap; each one is held at
    // UINT32_MAX before it is passed on.
    uint64_t delay = 0;
    for (std::size_t k = 0; k < m_pieces.size(); ++k) {
        MinigameJigsawPiece* piece = m_pieces[k].get();
        bool const last = k + 1 == m_pieces.size();
        auto const held = static_cast<unsigned int>(std::min<uint64_t>(delay, UINT32_MAX));
        nbRunSet(piece->m_transform,
                 {new TM_Move(m_introSlideTime, piece->m_home, TM_Instruction::ms_useCurrentTVec2, false, held,
                              TM_Instruction::ms_introOutro, true)},
                 last ? &MinigameJar::CallbackIntroPieceSlideComplete : nullptr, last ? this : nullptr);
        delay += m_introSlideTimeDelay;
    }
}

void MinigameJar::CallbackIntroPieceSlideComplete(void* context, TM_Transform* transform)
{
    // The qualified call skips MinigameJar's own override, which would start every slide again.
    static_cast<MinigameJar*>(context)->Minigame::WindowEnterComplete(transform);
}

namespace {

using K = TKeyKind;

nbDescriptionSchemaRegistrar const s_keys({
    "MinigameJar", "MinigameJigsaw", "The piece-and-slot puzzle whose pieces fly in from outside when it opens.",
    {{"introslidetime", K::Number, false, "how long each piece takes to slide home after the entrance, ms"},
     {"introslidetimedelay", K::Number, false, "stagger between the starts of consecutive pieces, ms"},
     {"introslidedistance", K::Number, false,
      "how far beyond its home, away from the screen centre, each piece starts, pixels"}}});

}  // namespace
