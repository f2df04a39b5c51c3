// MapTravel: the journey animation of the location map. The regional map
// of one journey fades in, its decorations fade in, a marker (a carriage, a
// boat) enters from the left, slows into a midpoint, waits there and speeds
// off to the right, rocking and bobbing all the way, with an optional
// travel sound; then the decorations fade out. The map drives it and hears
// back through its Callback records.
#pragma once

#include <memory>

#include "framework/core/callback.h"
#include "framework/motion/transform.h"
#include "nblib/render/drawspec.h"

class AnimatedBitmap;
class TLuaTable;
class TSprite;

class MapTravel {
public:
    // The width of the screen the marker crosses.
    static constexpr float ms_screenWidth = 800.0f;

    // From the journey's description; a description without "travel" is a
    // fatal error that leaves the marker without an image.
    explicit MapTravel(TLuaTable* description);
    ~MapTravel();
    MapTravel(MapTravel const&) = delete;
    MapTravel& operator=(MapTravel const&) = delete;

    // Per tick while the map runs: the bitmaps, and the next cycle of the
    // marker's rocking when one is due.
    void Update();
    // The regional map.
    void Draw();
    // The decorations and the marker, over the map.
    void PostDraw();
    void Pause();
    void Resume();

    // Fades the regional map in over the duration (ms).
    void StartCrossfade(unsigned int duration);
    // Fade the decorations in or out; done (not owned) is called at the end.
    void StartFadeInLayers(Callback* done);
    void StartFadeOutLayers(Callback* done);
    // Starts the marker's journey; done is called when it arrives. Its
    // length: travel time and travel delay, in ms.
    unsigned int StartTravelAnimation(Callback* done);

    // The end of a layer fade or of the journey: the pending record hears.
    static void CallbackReportCompletion(void* context, TM_Transform* transform);
    static void CallbackRestartSecondary(void* context, TM_Transform* transform);

    // --- Read by the map and tests ---
    float GetMapAlpha() const { return m_mapSpec.mAlpha; }
    float GetLayerAlpha() const { return m_layerSpec.mAlpha; }
    TDrawSpec const& GetMarkerPosition() const { return m_markerPosition; }
    TDrawSpec const& GetMarkerMotion() const { return m_markerMotion; }
    TM_Transform2D& GetMarkerMotionTransform() { return m_markerMotionTransform; }
    std::shared_ptr<TSprite> const& GetMarker() const { return m_marker; }
    std::shared_ptr<TSprite> const& GetMapSprite() const { return m_map; }
    std::shared_ptr<AnimatedBitmap> const& GetBackground() const { return m_background; }
    std::shared_ptr<AnimatedBitmap> const& GetForeground() const { return m_foreground; }
    std::shared_ptr<AnimatedBitmap> const& GetChildren() const { return m_children; }
    bool IsPaused() const { return m_paused; }
    bool IsRestartDue() const { return m_restart; }
    bool IsSoundPlaying() const { return m_soundPlaying; }
    unsigned int GetSoundId() const { return m_soundId; }

private:
    // Fades the decorations to the alpha; done is called at the end.
    void FadeLayers(float to, Callback* done);
    // Calls the pending record once and forgets it, unless the call stored
    // another.
    void ReportCompletion(TM_Transform* transform);
    // One cycle of rocking and bobbing: there and back.
    void StartRocking();
    // Pause or resume the transforms, bitmaps and sound.
    void SetPaused(bool paused);

    bool m_paused = false;
    bool m_restart = false;
    bool m_soundPlaying = false;
    unsigned int m_soundId = 0;
    TDrawSpec m_mapSpec;
    TDrawSpec m_markerPosition;
    TDrawSpec m_layerSpec;
    TDrawSpec m_markerMotion;
    std::shared_ptr<TSprite> m_marker;
    std::shared_ptr<TSprite> m_map;
    std::shared_ptr<AnimatedBitmap> m_children;
    std::shared_ptr<AnimatedBitmap> m_background;
    std::shared_ptr<AnimatedBitmap> m_foreground;
    TM_Transform2D m_mapTransform;
    TM_Transform2D m_markerPositionTransform;
    TM_Transform2D m_layerTransform;
    TM_Transform2D m_markerMotionTransform;
    Callback* m_pending = nullptr;
    unsigned int m_travelTime = 0;
    unsigned int m_travelDelay = 0;
    unsigned int m_layerFadeTime = 0;
    float m_bobDistance = 0.0f;
    float m_rockAmount = 0.0f;
    unsigned int m_rockTime = 0;
    float m_midpointX = 0.0f;
    float m_markerY = 0.0f;
    unsigned int m_travelMargin = 0;
    unsigned int m_soundFadeTime = 0;
    unsigned int m_soundGroup = 0;
};
