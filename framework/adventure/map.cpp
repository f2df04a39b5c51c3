/*
 * Implements the "Map" window, which shows the journey to the player's current location. SetUp
 * reads the style's tables to build the large map with a dot for each earlier location, the route
 * image, a MapTravel, caption texts, timings and music. The window then runs a chain of states
 * driven by animation callbacks: an optional screen fade that swaps out the play screen, an
 * overview of the large map, a zoom with a crossfade to the travel layers, the travel during which
 * the route is uncovered through its source rectangle, and the arrival, which runs the script's
 * ContinueMap. Pausing covers the three transforms, the travel and the music together.
 */
#include "framework/adventure/map.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "framework/adventure/mapprogress.h"
#include "framework/adventure/mapscript.h"
#include "framework/adventure/maptravel.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/audio/playlist.h"
#include "framework/widgets/qfbutton.h"
#include "framework/screens/screenutils.h"
#include "framework/widgets/textobject.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowstyle.h"
#include "framework/core/descriptionkeys.h"

namespace {

// The text as a Lua string literal: quotes, backslashes and line ends
// escaped, so that it stays one value inside the command it is put in.
std::string LuaQuoted(str const& text)
{
    // Example: the text a"b becomes "a\"b", outer quotes included.
    std::string out = "\"";
    // A null c_str is treated as an empty text.
    for (char const* p = text.c_str(); p && *p; ++p) {
        switch (*p) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += *p; break;
        }
    }
    return out + "\"";
}

// Example: 3 gives "location03" and 100 gives "location100"; the key names both the location table
// and its dot.
str LocationKey(unsigned int location) { return str::getFormatted("location%02u", location); }

// Runs a fatal report and answers false, for the set-up's early ends.
bool Fatal(char const* message, int line)
{
    LogError(message, str(__FILE__), line, true);
    return false;
}

}  // namespace

TWindow* MapDynamicCreate() { return new Map(); }

// The class is registered once, on the first call, and every call returns the same id.
intptr_t Map::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("Map", &MapDynamicCreate);
    return id;
}

// The three callback objects are bound to this map, so the travel can pass their addresses back in
// to report completion.
Map::Map()
    : m_largeMap(TSprite::Create(0)),
      m_route(TSprite::Create(0)),
      m_fadeInLayersDone{this, &CallbackFadeInLayersComplete},
      m_travelDone{this, &CallbackTravelComplete},
      m_fadeOutLayersDone{this, &CallbackFadeOutLayersComplete}
{
    m_screenFadeTransform = std::make_unique<TM_Transform2D>(m_screenFadeSpec);
    m_revealTransform = std::make_unique<TM_Transform2D>(m_revealSpec);
    // The zoom transform is bound to the large map's draw spec, so its scale animation resizes the
    // large map itself.
    m_zoomTransform = std::make_unique<TM_Transform2D>(m_largeMap->mDrawSpec);
    AddKindFlags(kCanFocus);
    if (TWindowManager* manager = TWindowManager::GetInstance())
        manager->SetFocusWindow(this);
}

Map::~Map()
{
    // The transforms take their animations and callbacks with them.
    m_zoomTransform.reset();
    m_revealTransform.reset();
    m_screenFadeTransform.reset();
    m_travel.reset();
    m_texts.clear();
    m_playlist.reset();
}

void Map::PostChildrenInit(TWindowStyle& style)
{
    GameWindow::PostChildrenInit(style);
    // m_setUp is false after any early end of SetUp, and OnTaskAnimate then never touches
    // m_travel.
    m_setUp = SetUp(style);
}

bool Map::SetUp(TWindowStyle& style)
{
    unsigned int const location = PlayerProgress::CurrentLocation(false);
    std::shared_ptr<TTexture> const dotImage = TTexture::Get(style.GetString(str("dot"), str()), 0);

    // The handles the set-up reads, released however it ends.
    struct {
        nbHeldTable dots, locations, travel, modifiers, entry, journey;
    } t;
    // Each missing table is a fatal report and SetUp returns false; the handles already held in t
    // are released on that return.
    if (!(t.dots = nbStyleTable(style, "dots")))
        return Fatal("ERROR: No dots table for Map!", __LINE__);
    if (!(t.locations = nbStyleTable(style, "locations")))
        return Fatal("ERROR: No locations table for Map!", __LINE__);
    if (!(t.travel = nbStyleTable(style, "travel")))
        return Fatal("ERROR: No travel table for Map!", __LINE__);
    if (!(t.modifiers = nbStyleTable(style, "modifiers")))
        return Fatal("ERROR: No modifiers table for Map!", __LINE__);
    // Example: location 3 looks up "location03" in the locations table.
    if (!(t.entry = t.locations->GetTable(LocationKey(location).c_str()))) {
        str const message = str::getFormatted("ERROR: No location data for location %02u!", location);
        return Fatal(message.c_str(), __LINE__);
    }
    str const journeyName = t.entry->GetString("travel", str());
    // The entry's "travel" string names a journey in the travel table; if it is missing, only that
    // name is reported.
    if (!(t.journey = t.travel->GetTable(journeyName.c_str())))
        return Fatal(journeyName.c_str(), __LINE__);

    // The large map lies at its natural place and scales about the point
    // of the coming location.
    m_largeMap->SetTexture(TTexture::Get(style.GetString(str("largemap"), str()), 0));
    TVec2 const centre(static_cast<float>(t.entry->GetNumber("largecenterx", 0)),
                       static_cast<float>(t.entry->GetNumber("largecentery", 0)));
    m_largeMap->mDrawSpec.mCenter = centre;
    m_zoomTransform->SetX(centre.x);
    m_zoomTransform->SetY(centre.y);
    m_largeMap->mDrawSpec.mFlags |= kDrawUseCenter;

    // Dots are made for locations 1 to location - 1, so location 1 gets none; a missing dot is
    // reported and skipped, and the error is not fatal.
    for (unsigned int i = 1; i < location; ++i) {
        TLuaTable* dot = t.dots->GetTable(LocationKey(i).c_str());
        if (!dot) {
            str const message = str::getFormatted("No dot for location %02u on the map", i);
            LogError(message.c_str(), str(__FILE__), __LINE__, false);
            continue;
        }
        std::shared_ptr<TSprite> sprite = TSprite::Create(1, dotImage);
        // Dots are children of the large map, so their positions are made relative to its centre
        // and they scale along with it.
        sprite->mDrawSpec.SetPosition(static_cast<float>(dot->GetNumber("x", 0)) - centre.x,
                                      static_cast<float>(dot->GetNumber("y", 0)) - centre.y);
        m_largeMap->AddChild(sprite);
        delete dot;
    }

    m_travel = std::make_shared<MapTravel>(t.journey);

    // The route is hidden until the travel widens its source rectangle.
    str routeName;
    str const routeFormat = style.GetString(str("path"), str());
    // The route image is numbered by location - 1, so location 3 uses the name formatted with 2;
    // without a "path" format the route has no texture.
    if (routeFormat.length() &&
        nbFormatNumberedName(routeFormat, static_cast<int>(location) - 1, "Route image", &routeName))
        m_route->SetTexture(TTexture::Get(routeName, 0));
    m_route->mDrawSpec.mCenter = TVec2(0, 0);
    m_route->mDrawSpec.SetPosition(static_cast<float>(t.entry->GetNumber("pathx", 0)),
                                   static_cast<float>(t.entry->GetNumber("pathy", 0)));
    // An empty source rectangle draws nothing until RevealRoute widens it.
    m_route->mDrawSpec.mSrcRect = TRect{0, 0, 0, 0};
    m_route->mDrawSpec.mFlags |= kDrawUseSrcRect | kDrawUseCenter;

    // Selects RouteReveal's case; only 0 to 7 change the route.
    m_direction = static_cast<unsigned int>(LuaBind::ToInt(t.entry->GetNumber("direction", 0)));

    if (TLuaTable* texts = t.entry->GetTable("text")) {
        // Every table in "text" becomes a TextObject; any other value is skipped.
        nbForEachEntry(*texts, [this](TLuaObjectWrapper const&, TLuaTable& description) {
            if (nbHoldsTable(&description)) {
                auto text = std::make_shared<TextObject>();
                text->Initialize(&description);
                m_texts.push_back(text);
            }
        });
        delete texts;
    }

    m_overviewDuration = LuaBind::ToUnsigned(t.modifiers->GetNumber("timeshowlargemap", 0));
    m_zoomTime = LuaBind::ToUnsigned(t.modifiers->GetNumber("timemapcrossfade", 0));
    m_screenFadeTime = LuaBind::ToUnsigned(t.modifiers->GetNumber("timescreenfade", 0));
    m_musicFadeToRegional = LuaBind::ToUnsigned(t.modifiers->GetNumber("musicfadetosmallmap", 0));
    m_musicFadeToTravel = LuaBind::ToUnsigned(t.modifiers->GetNumber("musicfadetotravel", 0));
    m_musicVolume = static_cast<float>(t.modifiers->GetNumber("musicfadevolume", 0));
    m_zoomScale = static_cast<float>(t.entry->GetNumber("scalemaplarge", 0));

    if (DeltaTime::m_instance)
        DeltaTime::m_instance->ResetTime();
    if (PlayerProgress* progress = PlayerProgress::ms_instance) {
        progress->SetGameState(1);
        progress->SaveProfile();
    }

    TModalWindow* own = FindParentModal();
    TModalWindow* outer = own ? own->FindParentModal() : nullptr;
    // The map counts as inside the play screen when the modal above its own is named "gameplay";
    // it then fades in from alpha 0 with its buttons transparent and disabled, and the fade's end
    // pops the play screen.
    if (outer && outer->GetName() == str("gameplay")) {
        m_mapState = kScreenFade;
        m_screenFadeSpec.mAlpha = 0.0f;
        DisableButtons(true, 0.0f);
        nbAddQueue(m_screenFadeTransform.get(),
                   nbInstructionSet({new TM_Alpha(m_screenFadeTime, 1.0f, m_screenFadeTransform->GetAlpha(), 0,
                                                  TM_Instruction::ms_introOutro, true)}),
                   nullptr, new TM_TransformCallback{this, &CallbackScreenFadeComplete});
    } else {
        m_standalone = true;
    }

    if (TLuaTable* playlist = nbStyleTable(style, "playlist")) {
        str const track = playlist->GetString("playlisttrack", str());
        // Music plays only when "playlisttrack" is non-empty.
        if (track.length()) {
            m_playlist = std::make_shared<Playlist>(playlist);
            m_playlist->AddTrack(track);
            m_playlist->Play();
        }
        delete playlist;
    }

    if (TScript* script = nbWindowScript()) {
        lua_State* L = script->GetState();
        // These names are bound in the window script's Lua state, so scripts can advance, pause
        // and resume the map.
        m_mapBindings.Register(L, "MapButtonPress", this, &Map::MapButtonPress);
        m_mapBindings.Register(L, "PauseMap", this, &Map::PauseMap);
        m_mapBindings.Register(L, "ResumeMap", this, &Map::ResumeMap);
    }

    str const fadeout = style.GetString(str("fadeout"), str());
    if (fadeout.length())
        GameWindow::FadeOut(fadeout);
    return true;
}

void Map::DisableButtons(bool fade, float alpha)
{
    // Only QFButton children are affected; with fade false their alpha is left as it was.
    for (TWindow* child : GetChildren())
        if (child->IsKindOf(QFButton::ClassId())) {
            auto* button = static_cast<QFButton*>(child);
            if (fade)
                button->SetAlpha(alpha);
            button->Enable(false, true);
        }
}

void Map::SetMapPaused(bool paused)
{
    m_mapPaused = paused;
    // Transforms, travel and music are paused or resumed together so that the timed steps stay in
    // step.
    nbPauseTransforms(paused, {m_screenFadeTransform.get(), m_revealTransform.get(), m_zoomTransform.get()});
    if (m_travel) {
        if (paused)
            m_travel->Pause();
        else
            m_travel->Resume();
    }
    if (m_playlist) {
        if (paused)
            m_playlist->Pause();
        else
            m_playlist->Resume();
    }
}

void Map::PauseMap() { SetMapPaused(true); }
void Map::ResumeMap() { SetMapPaused(false); }

void Map::FadeOut(str command)
{
    // During the screen fade the command is not run here: it is kept for the re-opened map dialog
    // as its fadeout, and the map is resumed.
    if (m_mapState == kScreenFade) {
        m_storedCommand = command;
        ResumeMap();
        return;
    }
    if (m_playlist)
        m_playlist->FadeOut();
    GameWindow::FadeOut(command);
}

void Map::MapButtonPress()
{
    // An inactive map ignores the press, and its buttons stay as they were.
    if (!IsActive())
        return;
    if (TScript* script = nbWindowScript())
        script->DoLuaString(str("ContinueMap();"), -1, 0);
    // The buttons are disabled after ContinueMap runs, with their alpha unchanged.
    DisableButtons(false, 0.0f);
}

bool Map::OnTaskAnimate()
{
    // ScreenFadeComplete is tried again on every frame until this map's modal is the top one.
    if (m_swapWaiting) {
        ScreenFadeComplete();
        if (!m_swapWaiting)
            return true;  // this window is gone with the play screen
    }
    if (m_setUp && IsActive() && !m_mapPaused) {
        m_travel->Update();
        if (m_mapState == kOverview) {
            // Example: with m_overviewDuration 3000 and 16 ms frames, the zoom starts on frame 188
            // (188 x 16 = 3008).
            m_overviewTime += static_cast<unsigned int>(nbFrameDelta());
            if (m_overviewTime >= m_overviewDuration) {
                m_overviewTime = 0;
                m_mapState = kZoom;
                m_travel->StartCrossfade(m_zoomTime);
                // The large map scales from its current scale to m_zoomScale over the same time as
                // the travel's crossfade; the state stays kZoom until FadeInLayersComplete sets
                // kTravel.
                TVec3 const scale(m_zoomScale, m_zoomScale, m_zoomScale);
                nbAddQueue(m_zoomTransform.get(),
                           nbInstructionSet({new TM_Scale(m_zoomTime, scale, m_zoomTransform->GetXYZscale(), 0,
                                                          TM_Instruction::ms_introOutro, true)}),
                           nullptr, new TM_TransformCallback{this, &CallbackFadeToSmallMapComplete});
            }
        } else if (m_mapState == kTravel) {
            // The route's source rectangle is recomputed on every travel frame from where the
            // reveal transform is now.
            RevealRoute();
        }
    }
    return GameWindow::OnTaskAnimate();
}

void Map::FadeToSmallMapComplete()
{
    // Music fades between full volume and m_musicVolume over "musicfadetosmallmap" as the travel
    // layers appear.
    m_travel->StartFadeInLayers(&m_fadeInLayersDone);
    if (m_playlist)
        m_playlist->Fade(1.0f, m_musicVolume, m_musicFadeToRegional);
}

void Map::FadeInLayersComplete()
{
    // The reveal moves, over the travel animation's own duration, between the route's position and
    // that position plus the route's size, so the route is fully uncovered when the travel ends.
    unsigned int const duration = m_travel->StartTravelAnimation(&m_travelDone);
    TVec2 const position(m_route->mDrawSpec.mMatrix.m[2][0], m_route->mDrawSpec.mMatrix.m[2][1]);
    std::shared_ptr<TTexture> const& image = m_route->mTexture;
    float const width = image ? static_cast<float>(image->GetWidth()) : 0.0f;
    float const height = image ? static_cast<float>(image->GetHeight()) : 0.0f;
    m_revealTransform->SetX(position.x);
    m_revealTransform->SetY(position.y);
    nbAddQueue(m_revealTransform.get(),
               nbInstructionSet({new TM_Move(duration, position + TVec2(width, height), position, false, 0,
                                             TM_Instruction::ms_none, true)}),
               nullptr, nullptr);
    m_mapState = kTravel;
    if (m_playlist)
        m_playlist->Fade(m_musicVolume, 1.0f, m_musicFadeToTravel);
}

bool Map::RouteReveal(unsigned int direction, int w, int h, int a, int b, TRect* source, TVec2* centre)
{
    // a and b are how far the reveal point has moved from the route's position on each axis; left
    // and top shift the centre for the cases that reveal from the far side. Example, case 1 with w
    // 200, h 100, a 50, b 40: source {0, 60, 200, 160} and centre.y -60.
    float const left = static_cast<float>(-(w - a));
    float const top = static_cast<float>(-(h - b));
    switch (direction) {
    case 0: *source = TRect{w - a, h - b, 2 * w - a, 2 * h - b}; *centre = TVec2(left, top); return true;
    case 1: *source = TRect{0, h - b, w, 2 * h - b}; centre->y = top; return true;
    case 2: *source = TRect{w - a, 0, w, b}; centre->x = left; return true;
    case 3: *source = TRect{0, 0, a, b}; return true;
    case 4: *source = TRect{0, h - b, w, h}; centre->y = top; return true;
    case 5: *source = TRect{0, 0, w, b}; return true;
    case 6: *source = TRect{0, 0, a, h}; return true;
    case 7: *source = TRect{w - a, 0, w, h}; centre->x = left; return true;
    // For any other direction nothing is written and false is returned; cases that set only one
    // centre coordinate keep the other from earlier (0 after SetUp).
    default: return false;
    }
}

void Map::RevealRoute()
{
    TDrawSpec& spec = m_route->mDrawSpec;
    // The route's screen position is the translation row of its draw matrix.
    float const px = spec.mMatrix.m[2][0];
    float const py = spec.mMatrix.m[2][1];
    // The reveal position is truncated before the distance is taken, so a and b are whole pixels
    // that never go below zero.
    int const a = static_cast<int>(std::fabs(px - std::trunc(m_revealTransform->GetX())));
    int const b = static_cast<int>(std::fabs(py - std::trunc(m_revealTransform->GetY())));
    std::shared_ptr<TTexture> const& image = m_route->mTexture;
    // A missing route texture gives w = h = 0.
    int const w = image ? static_cast<int>(image->GetWidth()) : 0;
    int const h = image ? static_cast<int>(image->GetHeight()) : 0;
    RouteReveal(m_direction, w, h, a, b, &spec.mSrcRect, &spec.mCenter);
}

void Map::ScreenFadeComplete()
{
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!manager)
        return;
    // Popping the play screen closes whatever stands over this map too: a
    // question the player has just been asked (Escape's) is answered first.
    TModalWindow* own = FindParentModal();
    if (own && manager->GetTopModalWindow() != own) {
        m_swapWaiting = true;
        return;
    }
    m_swapWaiting = false;
    // Popping the play screen takes this map's modal with it: keep what is
    // needed first.
    str const command = m_storedCommand;
    manager->PopModal(str("gameplay"));
    // Example: with the stored command x, the Lua run is DisplayDialog{ 'scripts/map.lua', body =
    // 'startfull', fadeout = "x" }; LuaQuoted keeps the command a single string.
    std::string text = "DisplayDialog{ 'scripts/map.lua', body = 'startfull'";
    if (command.length())
        text += ", fadeout = " + LuaQuoted(command);
    text += " }";
    // The command runs in whichever modal is on top once the play screen is gone.
    manager->DoLuaString(manager->GetTopModalWindow(), str(text.c_str()));
}

void Map::Draw()
{
    TRenderer* renderer = TRenderer::PeekInstance();
    // End2d is called only when this call opened the 2D pass.
    bool const opened = renderer && renderer->Begin2d();
    GameWindow::Draw();
    if (m_mapState == kScreenFade) {
        // During the screen fade the buttons follow the fade's alpha on every frame, and the large
        // map is drawn under the same spec.
        for (TWindow* child : GetChildren())
            if (child->IsKindOf(QFButton::ClassId()))
                static_cast<QFButton*>(child)->SetAlpha(m_screenFadeSpec.mAlpha);
        m_largeMap->Draw(m_screenFadeSpec, -1);
    } else {
        if (m_mapState == kOverview || m_mapState == kZoom)
            m_largeMap->Draw(TDrawSpec(), -1);
        // Travel and captions are drawn for every state from kZoom to kArrived in the enum's
        // order; the route is left out while zooming.
        if (m_travel && m_mapState >= kZoom && m_mapState <= kArrived) {
            m_travel->Draw();
            TDrawSpec captions;
            captions.mAlpha = m_travel->GetMapAlpha();
            for (auto const& text : m_texts)
                text->Draw(captions);
            if (m_mapState != kZoom)
                m_route->Draw(TDrawSpec(), -1);
            m_travel->PostDraw();
        }
    }
    if (opened)
        renderer->End2d();
}

bool Map::OnMessage(TMessage* message)
{
    // When the app goes to the background while running, the "menu" button is pressed; the message
    // counts as handled even if no such button is found.
    if (message->mType == TMessage::kAppBackground && !m_mapPaused) {
        TWindow* menu = GetChildWindow(str("menu"), 1);
        if (menu && menu != this && menu->IsKindOf(QFButton::ClassId()))
            static_cast<QFButton*>(menu)->DoCommand();
        return true;
    }
    // On return to the foreground while paused, the pause is applied again.
    if (message->mType == TMessage::kAppForeground && m_mapPaused) {
        PauseMap();
        return true;
    }
    return false;
}

void Map::CallbackFadeToSmallMapComplete(void* context, TM_Transform*)
{
    static_cast<Map*>(context)->FadeToSmallMapComplete();
}
void Map::CallbackScreenFadeComplete(void* context, TM_Transform*) { static_cast<Map*>(context)->ScreenFadeComplete(); }
void Map::CallbackFadeInLayersComplete(void* context, TM_Transform*)
{
    static_cast<Map*>(context)->FadeInLayersComplete();
}
void Map::CallbackTravelComplete(void* context, TM_Transform*)
{
    // The travel's end starts the layer fade-out, whose callback finishes the map.
    auto* map = static_cast<Map*>(context);
    map->m_travel->StartFadeOutLayers(&map->m_fadeOutLayersDone);
}
void Map::CallbackFadeOutLayersComplete(void* context, TM_Transform*)
{
    auto* map = static_cast<Map*>(context);
    // On arrival ContinueMap runs only if the window is active, as MapButtonPress checks that.
    map->m_mapState = kArrived;
    map->MapButtonPress();
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

nbDescriptionSchemaRegistrar const s_mapKeys({"Map", "GameWindow", "The map of locations and the travel between them.",
        {{"dot", TKeyKind::String, false, "the picture of a location's dot, a file name"},
         {"dots", TKeyKind::Table, true, "the dots of each location"},
         {"locations", TKeyKind::Table, true, "per location (\"location01\" ...): its place on the large map, route and travel", "Map.location{}"},
         {"travel", TKeyKind::Table, true, "the journeys by name", "Map.travel{}"},
         {"modifiers", TKeyKind::Table, true, "the map's times and music fades", "Map.modifiers"},
         {"largemap", TKeyKind::String, false, "the large map's picture, a file name"},
         {"path", TKeyKind::String, false, "the route picture's file name, with %02d for the location"},
         {"fadeout", TKeyKind::String, false, "what the screen fades to"},
         {"playlist", TKeyKind::Table, false, "the map's music: a playlist\'s keys and \"playlisttrack\", its one track", "Map.playlist"}}});

nbDescriptionSchemaRegistrar const s_mapLocationKeys({"Map.location", nullptr, "A location on the map.",
        {{"travel", TKeyKind::String, false, "the journey to it, an entry of \"travel\""},
         {"largecenterx", TKeyKind::Number, false, "its place on the large map, pixels"},
         {"largecentery", TKeyKind::Number, false, "its place on the large map, pixels"},
         {"pathx", TKeyKind::Number, false, "the route picture's place, pixels"},
         {"pathy", TKeyKind::Number, false, "the route picture's place, pixels"},
         {"direction", TKeyKind::Number, false, "which way the journey runs"},
         {"scalemaplarge", TKeyKind::Number, false, "the large map's size when shown, times"},
         {"text", TKeyKind::Table, false, "texts shown on the map"}}});

nbDescriptionSchemaRegistrar const s_mapModifierKeys({"Map.modifiers", nullptr, "The map's times and music fades.",
        {{"timeshowlargemap", TKeyKind::Number, false, "how long the large map shows, ms"},
         {"timemapcrossfade", TKeyKind::Number, false, "the change between the maps, ms"},
         {"timescreenfade", TKeyKind::Number, false, "the screen's fade, ms"},
         {"musicfadetosmallmap", TKeyKind::Number, false, "the music's fade to the small map, ms"},
         {"musicfadetotravel", TKeyKind::Number, false, "the music's fade to the journey, ms"},
         {"musicfadevolume", TKeyKind::Number, false, "the music's volume while faded, 0 to 1"}}});

nbDescriptionSchemaRegistrar const s_mapPlaylistKeys({"Map.playlist", "Playlist", "The map's music.",
        {{"playlisttrack", TKeyKind::String, false, "its one track, a sound name"}}});

}  // namespace
