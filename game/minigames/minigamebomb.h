// MinigameBomb: the bomb puzzle. Wires (MinigameBombWire) hang from a bomb
// panel, each plugged into a socket that is not its own, while the bomb
// beeps. The player picks one wire and then another; the two are pulled,
// carried over and plugged into each other's socket. When every wire sits
// in its home socket the beep stops and the finale starts. Everything else
// (fades, dialogs, skip bar, help, finale) is Minigame's.
//
// The wire list is kept in socket order: the wire at place k sits in
// socket k, and a swap exchanges two places. A skip sends the misplaced
// wires home one after another.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/callback.h"
#include "game/minigames/minigame.h"
#include "game/minigames/minigamebombwire.h"
#include "nblib/base/rect.h"

class SoundEffect;
class TSprite;

TWindow* MinigameBombDynamicCreate();

class MinigameBomb : public Minigame {
public:
    static intptr_t ClassId();

    MinigameBomb();
    ~MinigameBomb() override;
    char const* GetTypeName() const override { return "MinigameBomb"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    // Minigame's set-up, then the panel, the wires (laid out so that none
    // starts home), the clip rectangle and the sounds.
    void PostChildrenInit(TWindowStyle& style) override;
    // Minigame's drawing, then inside the clip rectangle the tips, the
    // panel and the wire bodies with their LEDs.
    void Draw() override;
    // Hover and wire updates while playing; then Minigame's tick.
    bool OnTaskAnimate() override;
    // Selects, deselects or swaps; true when the click was used.
    bool OnMouseDown(TPoint const& point) override;

    // Textures loaded, Minigame's start, the beep armed.
    void StartMinigame() override;
    void Pause() override;
    void Resume() override;
    // A skip first settles a running swap, then sends the misplaced wires
    // home, staggered by "skipdelay"; then Minigame's finale.
    void StartFinale(bool skipped) override;
    // Textures released, then Minigame's.
    void WindowExitComplete(TM_Transform* transform) override;

    // --- Not virtual ---

    void LoadAssets();
    void ReleaseAssets();
    // A swap has ended: every LED set again; the finale once every wire is
    // home.
    void PlugComplete(TM_Transform* transform);
    // Whether every wire sits at the place of its index.
    bool AllHome() const;

    static void CallbackPlugComplete(void* context, TM_Transform* transform);
    // Wire a goes before wire b when its body lies further left.
    static bool MinigameBombWireSort(std::shared_ptr<MinigameBombWire> const& a,
                                     std::shared_ptr<MinigameBombWire> const& b);

    // A wire layout is given up after this many shuffles.
    static constexpr int kMaxLayoutTries = 1000;

    // --- Fields, in this order ---

    unsigned int m_swapping = 0;
    // In socket order, left to right.
    std::vector<std::shared_ptr<MinigameBombWire>> m_wires;
    // A place in m_wires; -1 for none.
    int m_selected = -1;
    std::shared_ptr<TSprite> m_overlay;
    str m_overlayImage;
    int m_skipDelay = 0;
    TURect m_clipRect;
    std::shared_ptr<SoundEffect> m_soundCablePull;
    std::shared_ptr<SoundEffect> m_soundCablePush;
    std::shared_ptr<SoundEffect> m_soundBombBeep;
    Callback m_plugCallback;

private:
    // Shuffles the sockets among the wires until none is home; false when
    // no such layout turned up.
    bool LayOut();
};
