// GameplayJournalHud: the journal button of the heads-up display. Hidden and
// inert until the journal is unlocked; then it lights up under the mouse,
// flies to the middle of the screen, growing and fading, when the journal
// opens, and is back home at once when it closes. Completed inventories fly
// into it.
#pragma once

#include <memory>

#include "framework/motion/transform.h"
#include "nblib/base/rect.h"
#include "nblib/base/vec.h"
#include "nblib/render/drawspec.h"

class TAnimatedSprite;
class TLuaTable;

class GameplayJournalHud {
public:
    enum { kStateIdle = 0, kStateHilight = 1, kStateOpened = 2 };
    enum { kFrameButton = 0, kFrameHilight = 1 };
    // A pixel hits when its alpha reaches this.
    static constexpr int kAlphaThreshold = 127;
    // Where the opening flight ends: the middle of the 800 x 600 screen.
    static constexpr float kOpenX = 400;
    static constexpr float kOpenY = 300;

    // Builds the button from the display's "journal" table: invisible at its
    // home position, with the sounds the table names.
    explicit GameplayJournalHud(TLuaTable* table);
    // Deletes the sounds it added.
    ~GameplayJournalHud();
    GameplayJournalHud(GameplayJournalHud const&) = delete;
    GameplayJournalHud& operator=(GameplayJournalHud const&) = delete;

    // Shows the button at once; the flag is not used.
    void Activate(bool justUnlocked);
    // Whether the point hits an opaque pixel of the current frame; false
    // while inactive.
    bool HitTest(TPoint const& point, TDrawSpec const& spec);
    // The hover: lights up under the mouse, not while the journal is open.
    void Update(TPoint const& mouse);
    void Draw(TDrawSpec const& spec);
    void ShowHilight();
    void HideHilight();
    void OpenJournal();
    void CloseJournal();
    void Pause();
    void Resume();

    bool m_active = false;
    unsigned int m_state = kStateIdle;
    std::shared_ptr<TAnimatedSprite> m_sprite;
    TDrawSpec m_hilightSpec;
    // Both drive specs the sprite and this object hold, so they come after.
    TM_Transform2D m_buttonTransform;
    TM_Transform2D m_hilightTransform;
    unsigned int m_soundHover = 0;
    unsigned int m_soundScaleUp = 0;
    unsigned int m_soundScaleDown = 0;
    unsigned int m_timeHilight = 0;
    unsigned int m_timeOpen = 0;
    unsigned int m_timeClose = 0;
    float m_scaleOpen = 0;
    TVec2 m_position;

private:
    void FadeHilight(float to);
};
