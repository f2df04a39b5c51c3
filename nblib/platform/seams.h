// The subsystems that sit above the platform layer (the window system, the
// renderer, sound, the game-state store) are reached through
// this one interface. The platform data owns their objects and decides when
// they are made, run and destroyed; what they are is theirs. Until a
// subsystem joins the program the defaults below stand in (nothing is made,
// nothing is drawn, there is no sound).
//
// Each subsystem fills its own group in a class that derives virtually from
// TEngineSeams and overrides that group only (class TRendererSeams : public
// virtual TEngineSeams). The program joins the groups it links into one
// class (class TProgramSeams : public TRendererSeams, public TSoundSeams ...)
// and installs an instance before it calls the engine entry.
#pragma once

#include <memory>

#include "nblib/base/rect.h"

class TWindowManager;
class TSoundManager;
class TTexture;

class TEngineSeams {
public:
    virtual ~TEngineSeams();

    // The implementation in use; never null (the defaults when none was installed).
    static TEngineSeams& Get();
    // Installs an implementation, not owned; null goes back to the defaults.
    static void Install(TEngineSeams* seams);

    // --- Window system ---
    virtual TWindowManager* NewWindowManager() { return nullptr; }
    virtual void DeleteWindowManager(TWindowManager*) {}
    // Creates the window script on a new script state and attaches it.
    virtual void AttachWindowScript(TWindowManager*) {}
    virtual void EnableStringTable(TWindowManager*, bool) {}
    // A quit request from the system reaches the window script first.
    virtual void CloseRequested(TWindowManager*) {}
    virtual void InvalidateScreen(TWindowManager*) {}
    // First display set-up: the root screen window of width x height.
    virtual void CreateScreen(TWindowManager*, unsigned int, unsigned int) {}

    // --- Renderer and display handler ---
    virtual void CreateRenderer() {}
    virtual void ShutDownRenderer() {}
    // The display configuration changed.
    virtual void RebuildDisplay() {}
    // The renderer's side of a new drawing surface: handler set-up, and on
    // the first call the surface cleared to black (not presented: the first
    // frame shown is the first one drawn), the default cursor and the
    // vector-drawing object; then the clipping rectangle. The default clears
    // the surface to black.
    virtual void DisplaySet(unsigned int width, unsigned int height, bool fullscreen, bool first);
    virtual bool BeginDraw(bool /*keepFrame*/) { return true; }
    // The handler's end of frame; presenting shows the frame through
    // TPlatformData::SwapBuffers.
    virtual void EndDraw(bool present);
    virtual void SetCursor(std::shared_ptr<TTexture> const&, TPoint, bool /*hardware*/) {}
    virtual bool HasHardwareCursor() { return false; }
    // True while the renderer draws the engine's own cursor; the system
    // cursor is then hidden over the window, so the two never both show.
    virtual bool DrawsCursor() { return false; }
    virtual void ToggleHUD() {}
    virtual void DeleteVectorDraw() {}

    // --- Sound ---
    virtual TSoundManager* NewSoundManager() { return nullptr; }
    virtual bool InitSound(TSoundManager*) { return false; }
    virtual void HandleNotifications(TSoundManager*) {}
    virtual void AppActivate(TSoundManager*, bool) {}
    virtual void DeleteSoundManager(TSoundManager*) {}
    virtual void RegisterOggDataSource() {}

    // --- Game state and metrics ---
    // Creates the game-state store and registers the handler the settings ask for.
    virtual void StartGameState(bool /*vantor*/, bool /*postMetrics*/) {}
    // Destroys the store first thing at tear-down, while the window script
    // still runs: its handlers write their last lines and the time file
    // before the metrics are posted.
    virtual void StopGameState() {}
    virtual void PostMetrics() {}
};
