// MinigameJigsawPiece: one movable piece of the piece-and-slot puzzle
// (MinigameJigsaw). A piece shows one frame of an animated image that all
// pieces of a puzzle share; it has a home it slides back to, can be carried
// by the mouse, can sit in a slot (MinigameJigsawSlot), pulses an additive
// hilight while hovered, and may fade out while it sits in a slot.
//
// The window creates, orders, draws and hit-tests the pieces; slots move
// them into place through SetNewHome, ReturnToHome and SetInSlot. Variants
// (the journal's torn pieces, the tangram's triangles) derive from it and
// override the virtual operations. Held by shared pointers made for the
// concrete class, so there is no virtual destructor.
#pragma once

#include <memory>

#include "framework/core/callback.h"
#include "framework/motion/transform.h"
#include "nblib/base/rect.h"
#include "nblib/base/vec.h"
#include "nblib/render/drawspec.h"

class TAnimatedSprite;
class TLuaTable;

class MinigameJigsawPiece {
public:
    MinigameJigsawPiece();
    MinigameJigsawPiece(MinigameJigsawPiece const&) = delete;
    MinigameJigsawPiece& operator=(MinigameJigsawPiece const&) = delete;

    // --- Virtual operations, in this slot order ---

    // `info` is the window's "pieceinfo" (shared by all pieces), `entry` the
    // piece's own element of "pieces". Loads the shared image, shows frame
    // "index" at the home ("x", "y") and sizes the transform to the frame.
    virtual void Initialize(TLuaTable* info, TLuaTable* entry);
    // The pre-offset frame (when set), the piece, and its hilight pass.
    virtual void Draw(TDrawSpec const& spec);
    // The post-offset frame, when set (the window's second pass).
    virtual void PostDraw(TDrawSpec const& spec);
    virtual void PickedUp();
    virtual void Released();

    // --- Not virtual ---

    // The piece alone (no children) under `spec`, opacity threshold 127.
    bool HitTest(TPoint const& point, TDrawSpec const& spec);
    // The per-frame hover step: whether the mouse is on the piece (never
    // while carried); the hilight pulses while hovered and allowed, fades
    // out otherwise and is off while the piece sits in a slot.
    bool Update(TPoint const& mouse, bool allowHilight);
    // Moves the piece at once; the home stays.
    void SetPosition(TVec2 const& position);
    void SetNewHome(TVec2 const& home, bool moveNow);
    // Slides to the home after `delay` ms over the move time; `callback`
    // (replacing one not yet called) is called once the piece's transform
    // is idle, so after an in-slot fade running beside the move.
    void ReturnToHome(Callback* callback, unsigned int delay);
    // With "hidewheninslot" the piece fades out after sliding in, and back
    // in after the move time when it leaves.
    void SetInSlot(bool inSlot);
    // The piece's moves and fades; the hilight keeps running.
    void Pause();
    void Resume();

    static void CallbackMoveComplete(void* context, TM_Transform* transform, unsigned int queueId);
    static void CallbackReturnHomeCompleted(void* context, TM_Transform* transform);
    static void CallbackHilightComplete(void* context, TM_Transform* transform);

    // --- Fields, in this order ---

    std::shared_ptr<TAnimatedSprite> m_sprite;
    // Over the sprite's own draw spec; sized to the piece's frame.
    TM_Transform2D m_transform;
    bool m_inSlot = false;
    bool m_hideWhenInSlot = false;
    bool m_pickedUp = false;
    // A return move or an in-slot fade is running.
    bool m_moving = false;
    // The frame in the shared image, and the piece's identity for slots.
    int m_index = 0;
    // Frame offsets of the extra pictures drawn over (PostDraw) and under
    // the piece; 0 for none.
    int m_indexPostOffset = 0;
    int m_indexPreOffset = 0;
    unsigned int m_moveTime = 0;
    TVec2 m_home;
    Callback* m_returnCallback = nullptr;  // not owned
    TDrawSpec m_hilightSpec;
    TM_Transform2D m_hilightTransform;
    bool m_hilightOn = false;
    bool m_hilightRestart = false;
    float m_maxAlphaHilight = 0.0f;
    float m_minAlphaHilight = 0.0f;
    unsigned int m_timeHilight = 0;

protected:
    // Draws the sprite showing `frame` and shows m_index again.
    void DrawFrame(int frame, TDrawSpec const& spec);
};
