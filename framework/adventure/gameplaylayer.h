// GameplayLayer: an animated image placed over a scene's painted background
// (a door that opens, smoke, a character). Scripted animations move and
// change its picture; activation and deactivation may fade it in or out.
#pragma once

#include <memory>

#include "framework/adventure/gameplayentity.h"
#include "framework/motion/transform.h"
#include "nblib/render/drawspec.h"

class AnimatedBitmap;

class GameplayLayer : public GameplayEntity {
public:
    // The layer's own table (its picture's keys too) and the location's
    // "layerinfo" table ("fadetime"; may be null). Every layer starts loaded,
    // active, visible and opaque.
    GameplayLayer(TLuaTable* table, TLuaTable* info);
    ~GameplayLayer();

    // Steps the picture while active.
    void Update(unsigned int elapsed) override;
    // While visible: the picture under the layer's own spec within parent.
    void Draw(TDrawSpec const& parent) override;
    void PostDraw(TDrawSpec const& parent) override;
    void Pause() override;
    void Resume() override;
    // The record is the flags byte; a restore brings the layer into line
    // with its visible bit at once.
    void SetSaveData(unsigned char const* data) override;
    // Cancels a running fade first, loads the picture and sets the active
    // and visible bits; with fade the opacity eases to 1 over fadetime.
    void Activate(bool fade) override;
    // Without fade: transparent, both bits cleared, picture released at
    // once. With fade: both bits stay set until the fade to 0 has ended.
    void Deactivate(bool fade) override;
    // The picture, then the frame time starts over (loading may be slow).
    void LoadAssets() override;
    void ReleaseAssets() override;

    // The fade-out's end: clears the active and visible bits, releases the picture.
    static void CallbackDeactivateComplete(void* context, TM_Transform* transform);
    void DeactivateComplete();

    std::shared_ptr<AnimatedBitmap> m_bitmap;
    TDrawSpec m_drawSpec;
    // Over m_drawSpec; destroyed first, which drops the layer's fades.
    TM_Transform2D m_transform;
    unsigned int m_fadetime = 0;

private:
    // An opacity fade from the current value to target over fadetime.
    void Fade(float target, bool notify);
    void CancelFade();
};
