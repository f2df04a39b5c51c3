// Map: the screen of the journey between two locations (window type "Map").
// It shows the large map with a dot on every finished location, zooms in on
// the coming location while the journey's regional map fades in, lets the
// travel animation carry its marker across while the route is drawn in
// step, and then calls the script's ContinueMap. Opened over the play
// screen, it only fades the large map in, closes the play screen and opens
// itself again as a full map screen.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/callback.h"
#include "framework/screens/gamewindow.h"
#include "framework/motion/transform.h"
#include "nblib/render/drawspec.h"
#include "nblib/script/luabind.h"

class MapTravel;
class Playlist;
class TextObject;
class TSprite;

TWindow* MapDynamicCreate();

class Map : public GameWindow {
public:
    enum MapState { kOverview = 0, kZoom = 1, kTravel = 2, kArrived = 3, kScreenFade = 4 };

    Map();
    ~Map() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "Map"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || GameWindow::IsKindOf(id); }

    void PostChildrenInit(TWindowStyle& style) override;
    void Draw() override;
    bool OnMessage(TMessage* message) override;
    bool OnTaskAnimate() override;
    bool OnKeyDown(char, unsigned int) override { return false; }
    // While the large map fades in over the play screen the command is kept
    // for the full map screen; otherwise the screen fades out with it.
    void FadeOut(str command) override;

    void PauseMap();
    void ResumeMap();
    // Runs "ContinueMap();" and disables the map's buttons; only while the
    // screen is active.
    void MapButtonPress();

    static void CallbackFadeToSmallMapComplete(void* context, TM_Transform* transform);
    static void CallbackScreenFadeComplete(void* context, TM_Transform* transform);
    static void CallbackFadeInLayersComplete(void* context, TM_Transform* transform);
    static void CallbackTravelComplete(void* context, TM_Transform* transform);
    static void CallbackFadeOutLayersComplete(void* context, TM_Transform* transform);

    // The route's source rectangle and draw centre for the direction, with
    // (a, b) of the (width, height) image revealed; false for a direction
    // that leaves them as they are. The centre changes only along the axes
    // the direction moves.
    static bool RouteReveal(unsigned int direction, int width, int height, int a, int b, TRect* source,
                            TVec2* centre);

    // --- Read by tests ---
    unsigned int GetMapState() const { return m_mapState; }
    bool IsMapPaused() const { return m_mapPaused; }
    bool IsStandalone() const { return m_standalone; }
    bool IsSetUp() const { return m_setUp; }
    str const& GetStoredCommand() const { return m_storedCommand; }
    MapTravel* GetTravel() const { return m_travel.get(); }
    std::shared_ptr<TSprite> const& GetLargeMap() const { return m_largeMap; }
    std::shared_ptr<TSprite> const& GetRoute() const { return m_route; }
    std::vector<std::shared_ptr<TextObject>> const& GetTexts() const { return m_texts; }
    Playlist* GetPlaylist() const { return m_playlist.get(); }
    float GetScreenFadeAlpha() const { return m_screenFadeSpec.mAlpha; }

private:
    // Reads the description; false after a fatal report.
    bool SetUp(TWindowStyle& style);
    void FadeToSmallMapComplete();
    void ScreenFadeComplete();
    void FadeInLayersComplete();
    void RevealRoute();
    // Pause or resume the transforms, the travel animation and the music.
    void SetMapPaused(bool paused);
    // Disables the map's own buttons, fading them to alpha first when asked.
    void DisableButtons(bool fade, float alpha);
    bool IsActive() const { return GetState() == kActive; }

    str m_storedCommand;
    bool m_mapPaused = false;
    bool m_standalone = false;
    // The swap to the full map, held while a dialog stands over this one.
    bool m_swapWaiting = false;
    unsigned int m_mapState = kOverview;
    std::shared_ptr<MapTravel> m_travel;
    TDrawSpec m_screenFadeSpec;
    TDrawSpec m_revealSpec;
    std::shared_ptr<TSprite> m_largeMap;
    std::shared_ptr<TSprite> m_route;
    std::unique_ptr<TM_Transform2D> m_screenFadeTransform;
    std::unique_ptr<TM_Transform2D> m_revealTransform;
    std::unique_ptr<TM_Transform2D> m_zoomTransform;
    unsigned int m_direction = 0;
    std::vector<std::shared_ptr<TextObject>> m_texts;
    Callback m_fadeInLayersDone;
    Callback m_travelDone;
    Callback m_fadeOutLayersDone;
    std::shared_ptr<Playlist> m_playlist;
    unsigned int m_overviewTime = 0;
    unsigned int m_overviewDuration = 0;
    unsigned int m_zoomTime = 0;
    unsigned int m_screenFadeTime = 0;
    float m_zoomScale = 0.0f;
    unsigned int m_musicFadeToRegional = 0;
    unsigned int m_musicFadeToTravel = 0;
    float m_musicVolume = 0.0f;
    // False when set-up stopped at a fatal report: nothing runs then while
    // the quit is on its way.
    bool m_setUp = false;
    // "MapButtonPress", "PauseMap", "ResumeMap": each removed with the map
    // while it still calls this map.
    TLuaBindings m_mapBindings;
};
