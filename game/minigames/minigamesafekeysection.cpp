/*
 * Implements one wheel of the safe. The constructor builds one animated sprite per symbol from the
 * numbered sprite pattern and reads the timings and hilight settings. RotateSection only counts
 * turns. Update, fed the frame time by the safe, advances the current symbol's frames; past the
 * last frame it moves to the next symbol and resets that one to frame 0. The hilight sprite's
 * alpha is driven by m_hilightTransform. ShowHilight and EndHilight each cancel the other's fades,
 * and two flags keep either from restarting itself.
 */
#include "game/minigames/minigamesafekeysection.h"

#include <algorithm>

#include "framework/adventure/mapscript.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"

namespace {

// A pixel with any opacity at all belongs to the symbol.
constexpr int kHitThreshold = 1;

// A linear fade of the hilight: absolute, no delay.
TM_Alpha* HilightFade(unsigned int duration, float to, float from)
{
    // Fades alpha from `from` to `to` over the duration; ms_useCurrent as the start means the
    // alpha the hilight has at that moment.
    return new TM_Alpha(duration, to, from, 0, TM_Instruction::ms_none, true);
}

}  // namespace

MinigameSafeKeySection::MinigameSafeKeySection(TLuaTable* description)
    : m_hilight(TSprite::Create(0)), m_hilightTransform(m_hilight->mDrawSpec)
{
    m_hilightTransform.SetXYZscale(1.0f, 1.0f, 1.0f);
    m_hilightTransform.SetXYZrotation(0.0f, 0.0f, 0.0f);
    // Without a description the ring is empty, and Draw, HitTest, Update and SetSymbol all treat
    // it as such.
    if (!description)
        return;
    m_hilightTime = LuaBind::ToUnsigned(description->GetNumber("hilighttime", 0));
    m_hilightMinAlpha = static_cast<float>(description->GetNumber("hilightminalpha", 0));
    m_timePerFrame = LuaBind::ToUnsigned(description->GetNumber("timeperframe", 0));

    // The safe refuses a wheel without symbols and holds the count within
    // reason before it builds any.
    unsigned int const count = LuaBind::ToUnsigned(description->GetNumber("numberofsymbols", 0));
    str const pattern = description->GetString("sprite", str());
    // Numbered from 1 in the pattern but stored from 0, so pattern number k is symbol k - 1.
    for (unsigned int k = 1; k <= count; ++k) {
        auto symbol = TAnimatedSprite::Create(0);
        str name;
        // A name that cannot be formatted, or a texture that is not found, leaves the symbol
        // untextured. It still keeps its place in the ring, so indices stay aligned.
        if (nbFormatNumberedName(pattern, static_cast<int>(k), "keysection sprite", &name))
            if (auto texture = TAnimatedTexture::Get(name, str(), str()))
                symbol->SetTexture(texture);
        symbol->mDrawSpec.mCenter = TVec2(0, 0);
        symbol->mDrawSpec.mFlags |= kDrawUseCenter;
        m_symbols.push_back(symbol);
    }

    str const hilight = description->GetString("hilight", str());
    if (hilight.length())
        m_hilight->SetTexture(TTexture::Get(hilight, 0));
    // Starts invisible; since m_hilightEnded starts true, EndHilight does nothing before the first
    // ShowHilight.
    m_hilightTransform.SetAlpha(0.0f);
    m_hilight->mDrawSpec.mCenter = TVec2(static_cast<float>(description->GetNumber("hilightxoffset", 0)),
                                         static_cast<float>(description->GetNumber("hilightyoffset", 0)));
    m_hilight->mDrawSpec.mFlags |= kDrawUseCenter;
}

// The hilight transform goes first (its member order), taking its fades out
// of the manager; then the sprites.
MinigameSafeKeySection::~MinigameSafeKeySection() = default;

void MinigameSafeKeySection::SetPosition(int x, int y)
{
    m_spec.SetPosition(static_cast<float>(x), static_cast<float>(y));
}

void MinigameSafeKeySection::SetSymbol(unsigned int index)
{
    // Wraps round the ring; for example, 10 symbols and index 23 show symbol 3.
    m_current = m_symbols.empty() ? 0 : index % static_cast<unsigned int>(m_symbols.size());
}

void MinigameSafeKeySection::RotateSection()
{
    // Stops at the largest unsigned value instead of wrapping to 0.
    if (m_turnsPending < ~0u)
        ++m_turnsPending;
}

unsigned int MinigameSafeKeySection::GetSymbolAfterTurns() const
{
    auto const n = static_cast<unsigned long long>(m_symbols.size());
    // Summed in 64 bits so a huge pending count cannot wrap. For example, current 8 with 5 pending
    // on 10 symbols gives 3.
    return n ? static_cast<unsigned int>((m_current + static_cast<unsigned long long>(m_turnsPending)) % n) : 0;
}

void MinigameSafeKeySection::Update(unsigned int elapsed)
{
    if (m_turnsPending == 0 || m_symbols.empty())
        return;
    // A saturating add of the elapsed time.
    m_elapsed = elapsed > ~0u - m_elapsed ? ~0u : m_elapsed + elapsed;
    TAnimatedSprite& symbol = *m_symbols[m_current];
    // Strictly greater: at 50 ms per frame, 50 ms collected advances nothing, while 51 advances
    // one frame and keeps 1.
    while (m_elapsed > m_timePerFrame) {
        int const frame = symbol.GetCurrentFrame();
        if (frame + 1 < symbol.GetNumFrames()) {
            symbol.SetCurrentFrame(frame + 1);
            m_elapsed -= m_timePerFrame;
        } else {
            // The turn is over: what is left of the time is dropped.
            m_elapsed = 0;
            --m_turnsPending;
            // The next symbol starts from its rest frame as it becomes current.
            m_current = (m_current + 1) % static_cast<unsigned int>(m_symbols.size());
            m_symbols[m_current]->SetCurrentFrame(0);
        }
    }
}

void MinigameSafeKeySection::Draw(TDrawSpec const& parent)
{
    if (!m_symbols.empty())
        m_symbols[m_current]->Draw(m_spec.Combine(parent), -1);
}

void MinigameSafeKeySection::PostDraw(TDrawSpec const& parent) { m_hilight->Draw(m_spec.Combine(parent), -1); }

bool MinigameSafeKeySection::HitTest(TPoint const& point)
{
    return !m_symbols.empty() && m_symbols[m_current]->HitTest(point, m_spec, kHitThreshold, -1);
}

void MinigameSafeKeySection::ShowHilight()
{
    if (m_hilightShown)
        return;
    // Stops any running fade-out before the new fades are queued.
    nbCancelTransform(m_hilightTransform);
    m_hilightShown = true;
    m_hilightEnded = false;
    // Two sets in sequence: up from the current alpha to 1, then down to the minimum, where the
    // hilight rests while hovered.
    nbAddQueue(&m_hilightTransform, nbInstructionSet({HilightFade(m_hilightTime, 1.0f, TM_Instruction::ms_useCurrent)}),
               nbInstructionSet({HilightFade(m_hilightTime, m_hilightMinAlpha, 1.0f)}), nullptr);
}

void MinigameSafeKeySection::EndHilight()
{
    if (m_hilightEnded)
        return;
    m_hilightShown = false;
    m_hilightEnded = true;
    nbCancelTransform(m_hilightTransform);
    // Starts from the current alpha, so an interrupted fade-in ends without a jump.
    nbRunSet(m_hilightTransform, {HilightFade(m_hilightTime, 0.0f, TM_Instruction::ms_useCurrent)});
}
