// MinigameSafe: the combination lock. A row of symbol wheels
// (MinigameSafeKeySection) sits between a head and a tail image; a click on
// a wheel that stands still turns it on by one symbol, and the wheel under
// the pointer is hilighted. Once every wheel rests on its symbol of the
// "combination" the finale starts; a skip turns the wheels on to the
// combination while the finale plays. Everything else (fades, dialogs,
// skip bar, help, finale) is Minigame's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/minigames/minigame.h"
#include "game/minigames/minigamesafekeysection.h"

class SoundEffect;
class TSprite;

TWindow* MinigameSafeDynamicCreate();

class MinigameSafe : public Minigame {
public:
    static intptr_t ClassId();

    MinigameSafe();
    ~MinigameSafe() override;
    char const* GetTypeName() const override { return "MinigameSafe"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    // Minigame's set-up, then the wheels, head, tail and click sound.
    void PostChildrenInit(TWindowStyle& style) override;
    // Minigame's drawing, the head, the symbols, the hilights, the tail.
    void Draw() override;
    // Unless paused: the wheels turn in every state; while playing, the
    // hover hilight and the win test. Then Minigame's tick.
    bool OnTaskAnimate() override;
    // True when the click fell on a wheel; a still wheel turns on by one.
    bool OnMouseDown(TPoint const& point) override;
    // A skip first queues the turns that bring every wheel to the
    // combination; then Minigame's finale.
    void StartFinale(bool skipped) override;

    // --- Fields, in this order ---

    std::vector<std::shared_ptr<MinigameSafeKeySection>> m_keySections;
    std::vector<unsigned int> m_combination;
    std::shared_ptr<SoundEffect> m_soundClick;
    std::shared_ptr<TSprite> m_head;
    std::shared_ptr<TSprite> m_tail;
};
