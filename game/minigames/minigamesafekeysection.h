// MinigameSafeKeySection: one symbol wheel of the safe (MinigameSafe). A
// ring of symbols, one shown at a time; each symbol is an animation whose
// frame 0 is the symbol at rest and whose further frames show it turning
// towards the next. RotateSection asks for one more turn; Update plays the
// asked turns frame by frame with the time the safe hands it (the wheel has
// no clock of its own). A hilight image fades in while the pointer is over
// the wheel and out when it leaves; the fades run in the transform manager.
#pragma once

#include <memory>
#include <vector>

#include "framework/motion/transform.h"
#include "nblib/base/rect.h"
#include "nblib/render/drawspec.h"

class TAnimatedSprite;
class TLuaTable;
class TSprite;

class MinigameSafeKeySection {
public:
    // Reads the description (not taken over): the symbols from the "sprite"
    // pattern, numbered from 1, and the hilight.
    explicit MinigameSafeKeySection(TLuaTable* description);
    ~MinigameSafeKeySection();
    MinigameSafeKeySection(MinigameSafeKeySection const&) = delete;
    MinigameSafeKeySection& operator=(MinigameSafeKeySection const&) = delete;

    // The top-left corner of the symbol images, in screen coordinates.
    void SetPosition(int x, int y);
    // Shows the symbol at once, its frame untouched. An index past the
    // ring wraps round it (the safe logs such a description).
    void SetSymbol(unsigned int index);
    // The symbol shown; during a turn, the one being turned away from.
    unsigned int GetSymbol() const { return m_current; }
    // One more forward turn, played by later updates.
    void RotateSection();
    // Plays the pending turns with the elapsed ms: a frame each time the
    // collected time passes the time per frame (strictly); at most one turn
    // ends per call and its leftover time is dropped.
    void Update(unsigned int elapsed);
    // The current symbol, then (PostDraw) the hilight, under the parent.
    void Draw(TDrawSpec const& parent);
    void PostDraw(TDrawSpec const& parent);
    // Whether the point lies on a pixel of the symbol shown (alpha at
    // least 1), under the wheel's own draw spec alone.
    bool HitTest(TPoint const& point);
    // Fades the hilight up to 1 and down to its minimum; nothing while shown.
    void ShowHilight();
    // Fades the hilight out; nothing once it has ended.
    void EndHilight();

    bool IsTurning() const { return m_turnsPending > 0; }
    unsigned int GetTurnsPending() const { return m_turnsPending; }
    unsigned int GetNumberOfSymbols() const { return static_cast<unsigned int>(m_symbols.size()); }
    // The symbol shown once the pending turns have been played.
    unsigned int GetSymbolAfterTurns() const;

    // --- Fields, in this order ---

    unsigned int m_turnsPending = 0;
    TDrawSpec m_spec;
    std::vector<std::shared_ptr<TAnimatedSprite>> m_symbols;
    unsigned int m_current = 0;
    std::shared_ptr<TSprite> m_hilight;
    // Declared after the hilight sprite whose draw spec it drives: it leaves the
    // transform manager first.
    TM_Transform2D m_hilightTransform;
    unsigned int m_hilightTime = 0;
    float m_hilightMinAlpha = 0.0f;
    bool m_hilightShown = false;
    bool m_hilightEnded = true;
    unsigned int m_elapsed = 0;
    unsigned int m_timePerFrame = 0;
};
