// MinigameJournalPiece: a torn piece of the journal page in the journal's
// puzzle. It is an ordinary piece of the piece-and-slot engine that lifts
// when picked up: the drawn piece glides to an offset while a dark copy of
// it, its shadow, stays at the piece's own place; when let go it glides
// back, and only once it has settled does it count as released. The lift
// moves the drawing only: position, home and hit tests stay the piece's.
#pragma once

#include "framework/motion/transform.h"
#include "game/minigames/minigamejigsawpiece.h"
#include "nblib/base/vec.h"
#include "nblib/render/drawspec.h"

class MinigameJournalPiece : public MinigameJigsawPiece {
public:
    MinigameJournalPiece();

    // The base's keys, then "timepickedup", "xoffsetpickedup",
    // "yoffsetpickedup" and "shadowalpha" from the shared `info`.
    void Initialize(TLuaTable* info, TLuaTable* entry) override;
    // The shadow while picked up, then the piece under its lift offset.
    void Draw(TDrawSpec const& spec) override;
    // Lifts; picked up at once.
    void PickedUp() override;
    // Settles; released only when the settle ends.
    void Released() override;

    static void CallbackPickedUpComplete(void* context, TM_Transform* transform);

    // --- Fields, in this order ---

    // Only its position changes: the lift offset.
    TDrawSpec m_liftSpec;
    TM_Transform2D m_liftTransform;
    unsigned int m_timePickedUp = 0;
    TVec2 m_pickedUpOffset;
    float m_shadowAlpha = 0.0f;
};
