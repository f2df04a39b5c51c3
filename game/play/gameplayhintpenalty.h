// GameplayHintPenalty: the price of help. Every Show adds a fixed time to the
// player's total playing time (the score: less is better) and floats a short
// text up from the mouse, swaying from side to side while it fades out. The
// play screen and the minigames own one each, draw it in their post-draw
// pass and pause and resume it with themselves.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/motion/transform.h"
#include "nblib/base/rect.h"

class TextObject;
class TLuaTable;
struct TDrawSpec;

class GameplayHintPenalty {
public:
    // More full swings than this would only queue work no one sees.
    static constexpr unsigned int kMaxCountWaver = 1000;

    // The text object and the six keys of the "hintpenalty" table.
    explicit GameplayHintPenalty(TLuaTable* table);
    ~GameplayHintPenalty();
    GameplayHintPenalty(GameplayHintPenalty const&) = delete;
    GameplayHintPenalty& operator=(GameplayHintPenalty const&) = delete;

    // Charges the penalty and starts the text's float from the point.
    void Show(TPoint const& point);
    void Draw(TDrawSpec const& spec);
    void Pause();
    void Resume();

    // The total after a penalty: held within 0 .. 4294967295.
    static uint32_t AddPenalty(uint32_t total, int32_t penalty);

    std::shared_ptr<TextObject> m_text;
    TM_Transform2D m_transform;  // over the text sprite's draw spec
    int32_t m_timePenalty = 0;
    unsigned int m_timeFloat = 0;
    unsigned int m_timeWaver = 0;
    unsigned int m_countWaver = 0;
    float m_distanceFloat = 0;
    float m_distanceWaver = 0;
};
