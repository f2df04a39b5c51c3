// The location loader: runs the location's script and builds every object
// of the play screen from it and from the window description.

#include "framework/adventure/gameplayanimation.h"
#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayevent.h"
#include "framework/adventure/gameplayscene.h"
#include "framework/adventure/gameplaysound.h"
#include "framework/adventure/gameplaytooltip.h"
#include "framework/adventure/gameplaytutorial.h"
#include "framework/adventure/mapscript.h"
#include "framework/audio/audiomanager.h"
#include "framework/dialogue/characterdialogcontroller.h"
#include "framework/widgets/cursoroverlay.h"
#include "framework/core/frameworkutils.h"
#include "framework/core/logerror.h"
#include "framework/dialogue/modelportal.h"
#include "framework/screens/particlefunctions.h"
#include "framework/screens/screenutils.h"
#include "framework/audio/soundeffect.h"
#include "framework/widgets/tooltip.h"
#include "game/play/ewgameplayhud.h"
#include "game/play/ewgameplayinventory.h"
#include "game/play/gameplay.h"
#include "game/play/gameplayhintpenalty.h"
#include "game/playerdata.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/lua/lua.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowstyle.h"

namespace {

// The handles the loader takes, released however it ends.
struct Tables {
    nbHeldTable inventory;
    nbHeldTable scenes;
    nbHeldTable scriptDialogs;
    nbHeldTable events;
    nbHeldTable modifiers;
    nbHeldTable cursors;
    nbHeldTable tooltip;
    nbHeldTable inventorytooltip;
    nbHeldTable hinttooltip;
    nbHeldTable audio;
    nbHeldTable playlist;
    nbHeldTable playlistinfo;
    nbHeldTable iteminfo;
    nbHeldTable areainfo;
    nbHeldTable inventoryinfo;
    nbHeldTable styleDialogs;
    nbHeldTable minigames;
    nbHeldTable layerinfo;
    nbHeldTable sceneinfo;
    nbHeldTable animatedcursorinfo;
    nbHeldTable tutorials;
    nbHeldTable animations;
    nbHeldTable crazyclick;
    nbHeldTable hintpenalty;
    nbHeldTable soundeffects;
    nbHeldTable locationPlaylist;
};

// A script global's table; null when missing or not a table.
TLuaTable* ScriptTable(TScript& script, char const* name)
{
    return nbOnlyTable(script.GetGlobalTable(str(name)));
}

// Calls f with each value of the list (none when there is no list) in
// traversal order; the value handle lives for the one call.
template <class F>
void ForEach(TLuaTable* list, F f)
{
    if (list)
        nbForEachEntry(*list, [&f](TLuaObjectWrapper const&, TLuaTable& value) { f(&value); });
}

// A playlist table that gives each scene of the list the one track (an
// empty list for an empty name).
TLuaTable* OneTrackEach(lua_State* L, TLuaTable* scenes, str const& track)
{
    lua_newtable(L);
    ForEach(scenes, [L, &track](TLuaTable* entry) {
        str const scene = entry->AsString();
        lua_pushlstring(L, scene.c_str(), scene.length());
        lua_newtable(L);
        if (track.length()) {
            lua_pushlstring(L, track.c_str(), track.length());
            lua_rawseti(L, -2, 1);
        }
        lua_rawset(L, -3);
    });
    return new TLuaTable(L);
}

}  // namespace

bool Gameplay::Fail(char const* message)
{
    LogError(message, str(__FILE__), __LINE__, true);
    m_broken = true;
    return false;
}

void Gameplay::PostChildrenInit(TWindowStyle& style)
{
    GameWindow::PostChildrenInit(style);
    Load(style);
}

bool Gameplay::Load(TWindowStyle& style)
{
    TWindow* hud = GetChildWindow(str("hud"), -1);
    if (!hud || !hud->IsKindOf(EWGameplayHud::ClassId()))
        return Fail("Cannot find GameplayHud!");
    m_hud = static_cast<EWGameplayHud*>(hud);

    PlayerData* player = PlayerData::m_instance;
    unsigned int const location = player ? player->GetCurrentLocation(false) : 1u;
    if (!m_locationScript->RunScript(str::getFormatted("scripts/locations/%u.lua", location))) {
        str const message = str::getFormatted("ERROR: Failed at running script 'scripts/locations/%u.lua'!", location);
        return Fail(message.c_str());
    }

    TScript& script = *m_locationScript;
    Tables t;
    t.inventory = ScriptTable(script, "inventory");
    t.scenes = ScriptTable(script, "scenes");
    t.scriptDialogs = ScriptTable(script, "dialogs");
    t.events = ScriptTable(script, "events");
    t.modifiers = nbStyleTable(style, "modifiers");
    t.cursors = nbStyleTable(style, "cursors");
    t.tooltip = nbStyleTable(style, "tooltip");
    t.inventorytooltip = nbStyleTable(style, "inventorytooltip");
    t.hinttooltip = nbStyleTable(style, "hinttooltip");
    t.audio = nbStyleTable(style, "audio");
    t.playlist = nbStyleTable(style, "playlist");
    t.playlistinfo = nbStyleTable(style, "playlistinfo");
    t.iteminfo = nbStyleTable(style, "iteminfo");
    t.areainfo = nbStyleTable(style, "areainfo");
    t.inventoryinfo = nbStyleTable(style, "inventoryinfo");
    t.styleDialogs = nbStyleTable(style, "dialogs");
    t.minigames = ScriptTable(script, "minigames");
    t.layerinfo = nbStyleTable(style, "layerinfo");
    t.sceneinfo = nbStyleTable(style, "sceneinfo");
    t.animatedcursorinfo = nbStyleTable(style, "animatedcursorinfo");
    t.tutorials = nbStyleTable(style, "tutorials");
    t.animations = ScriptTable(script, "animations");
    t.crazyclick = nbStyleTable(style, "crazyclick");
    t.hintpenalty = nbStyleTable(style, "hintpenalty");
    t.soundeffects = ScriptTable(script, "soundeffects");

    struct Required {
        TLuaTable* table;
        char const* message;
    } const required[] = {
        {t.inventory, "ERROR: inventory table"},
        {t.scenes, "ERROR: scenes table"},
        {t.scriptDialogs, "ERROR: dialogs table"},
        {t.modifiers, "ERROR: modifier table"},
        {t.cursors, "ERROR: curors table"},
        {t.tooltip, "ERROR: tooltip table"},
        {t.inventorytooltip, "ERROR: inventorytooltip table"},
        {t.hinttooltip, "ERROR: hinttooltip table"},
        {t.events, "ERROR: events table"},
        {t.playlist, "ERROR: playlist table"},
        {t.playlistinfo, "ERROR: playlistinfo table"},
        {t.iteminfo, "ERROR: iteminfo table"},
        {t.areainfo, "ERROR: areainfo table"},
        {t.inventoryinfo, "ERROR: inventoryinfo table"},
        {t.styleDialogs, "ERROR: dialogs table"},
        {t.layerinfo, "ERROR: layerinfo table"},
        {t.sceneinfo, "ERROR: sceneinfo table"},
        {t.animatedcursorinfo, "No animatedcursorinfo table in Gameplay!"},
        {t.tutorials, "No tutorials table in Gameplay!"},
        {t.animations, "ERROR: animations table"},
        {t.crazyclick, "Cannot find crazy click table"},
        {t.hintpenalty, "Cannot find hintpenalty table!"},
    };
    for (Required const& r : required)
        if (!r.table)
            return Fail(r.message);

    m_inventoryToolTip = std::make_shared<GameplayToolTip>(t.inventorytooltip);
    m_hintToolTip = std::make_shared<ToolTip>(t.hinttooltip);
    m_toolTip = std::make_shared<ToolTip>(t.tooltip);
    m_tutorials = std::make_shared<GameplayTutorialController>(t.tutorials);
    m_hintPenalty = std::make_shared<GameplayHintPenalty>(t.hintpenalty);

    ForEach(t.cursors, [this](TLuaTable* entry) {
        if (m_cursorOverlay && nbHoldsTable(entry))
            m_cursorOverlay->AddCursorFromTable(entry);
    });

    ForEach(t.animations, [this](TLuaTable* entry) {
        unsigned char const index = static_cast<unsigned char>(m_animations.size());
        m_animations.push_back(std::make_shared<GameplayAnimation>(entry, index));
    });

    if (t.audio) {
        TLuaTable* itemclick = nbOnlyTable(t.audio->GetTable("itemclick"));
        if (!itemclick)
            return Fail("Cannot find item click sounds!");
        m_itemClickSound = std::make_shared<SoundEffect>(itemclick);
        delete itemclick;
        TLuaTable* hintclick = nbOnlyTable(t.audio->GetTable("hintclick"));
        if (!hintclick)
            return Fail("Cannot find hint click sounds!");
        m_hintClickSound = std::make_shared<SoundEffect>(hintclick);
        delete hintclick;
        static char const* const names[kSoundCount] = {"itemmiss",     "itemappear",  "itemhover",
                                                        "itemdrop",     "areaclick",   "areahilight",
                                                        "areacomplete", "crazyclick",  "journalclick"};
        for (int i = 0; i < kSoundCount; ++i) {
            str const name = t.audio->GetString(names[i], str());
            if (name.length() && AudioManager::m_instance)
                m_soundIds[i] = AudioManager::m_instance->Add(name, false);
        }
    }

    ForEach(t.events, [this](TLuaTable* entry) { m_events.push_back(std::make_shared<GameplayEvent>(entry)); });

    m_cursorDefault = style.GetString(str("cursordefault"), str());
    m_cursorPickup = style.GetString(str("cursorpickup"), str());
    m_cursorRollover = style.GetString(str("cursorrollover"), str());
    m_cursorInfo = style.GetString(str("cursorinfo"), str());
    m_cursorHint = style.GetString(str("cursorhint"), str());
    m_hintToolTipWait = style.GetString(str("hinttooltipwait"), str());
    m_hintToolTipCharged = style.GetString(str("hinttooltipcharged"), str());
    m_hintToolTipNoItem = style.GetString(str("hinttooltipnoitem"), str());
    m_journalToolTip = style.GetString(str("journaltooltip"), str());
    m_progressBarLevelToolTip = style.GetString(str("progressbarleveltooltip"), str());
    m_completionBonus = LuaBind::ToUnsigned(style.GetNumber(str("completionbonus"), 0));
    m_sceneTransition = LuaBind::ToUnsigned(t.modifiers->GetNumber("scenetransition", 0));
    m_distanceHintToInventoryArc = static_cast<float>(t.modifiers->GetNumber("distancehinttoinventoryarc", 0));
    m_distanceHintToItemArc = static_cast<float>(t.modifiers->GetNumber("distancehinttoitemarc", 0));
    m_timeHintToDestination = LuaBind::ToUnsigned(t.modifiers->GetNumber("timehinttodestination", 0));
    m_timeHintShowDestination = LuaBind::ToUnsigned(t.modifiers->GetNumber("timehintshowdestination", 0));
    m_timeHintMiniShow = LuaBind::ToUnsigned(t.modifiers->GetNumber("timehintminishow", 0));
    m_timeHintTutorialShow = LuaBind::ToUnsigned(t.modifiers->GetNumber("timehinttutorialshow", 0));
    m_hintToolTipX = LuaBind::ToUnsigned(style.GetNumber(str("hinttooltipx"), 0));
    m_hintToolTipY = LuaBind::ToUnsigned(style.GetNumber(str("hinttooltipy"), 0));

    struct HintParticles {
        TLuaParticleSystem* system;
        char const* key;
    } const hintParticles[] = {
        {&m_hud->m_hintToDestinationParticles, "particlehinttodestination"},
        {&m_hud->m_destinationParticles, "particlehintshowdestination"},
        {&m_hud->m_smallDestinationParticles, "particlehintshowdestinationmini"},
    };
    for (HintParticles const& p : hintParticles) {
        p.system->RegisterDataSource(str("dLocus"), &m_hintLocus);
        p.system->RegisterFunction(str("fRandom"), ParticleRandom::ClassId());
        p.system->Init(style.GetString(str(p.key), str()));
    }

    m_dialogs = std::make_shared<CharacterDialogController>(t.scriptDialogs, t.styleDialogs);

    m_timePlaylistDialogFade = LuaBind::ToUnsigned(style.GetNumber(str("timeplaylistdialogfade"), 0));
    m_volumePlaylistDialogFade = static_cast<float>(style.GetNumber(str("volumeplaylistdialogfade"), 0));
    m_inventoryHoverPosition = TVec2(static_cast<float>(style.GetNumber(str("inventoryhoverpositionx"), 0)),
                                     static_cast<float>(style.GetNumber(str("inventoryhoverpositiony"), 0)));

    if (t.soundeffects) {
        double const group = style.GetNumber(str("soundeffectsgroupid"), 0);
        ForEach(t.soundeffects, [this, group](TLuaTable* entry) {
            if (!nbHoldsTable(entry))
                return;
            if (group != 0)
                entry->Assign(str("groupid"), group);
            m_soundEffects.push_back(std::make_shared<GameplaySound>(entry));
        });
    }

    ForEach(t.inventory, [this, &t](TLuaTable* entry) {
        m_inventories.push_back(std::make_shared<EWGameplayInventory>(entry, t.inventoryinfo));
    });

    m_crazyClickCursor = std::make_shared<CursorOverlay>(t.crazyclick);
    m_crazyClickTransform = std::make_shared<TM_Transform2D>(m_crazyClickCursor->m_spec);
    m_crazyClickDuration = LuaBind::ToUnsigned(style.GetNumber(str("crazyclickduration"), 0));
    m_crazyClickPath = style.GetString(str("crazyclickpath"), str());
    m_crazyClickAmount = LuaBind::ToUnsigned(style.GetNumber(str("cracyclickamount"), 0));
    m_crazyClickTime = LuaBind::ToUnsigned(style.GetNumber(str("crazyclicktime"), 0));

    ForEach(t.minigames, [this, &t](TLuaTable* entry) {
        str const name = entry->AsString();
        // A minigame name becomes a script path inside the minigame folder.
        if (!nbIsPlainName(name)) {
            LogError(str::getFormatted("Minigame name refused: '%s'", name.c_str()).c_str(), str(__FILE__),
                     __LINE__, false);
            return;
        }
        TWindowManager* manager = TWindowManager::GetInstance();
        if (!manager)
            return;
        str const file = str::getFormatted("scripts/minigames/%s.lua", name.c_str());
        manager->RunScript(this, file.c_str());
        TWindow* child = GetChildWindow(name, -1);
        // Its events then play on as if it had been won.
        if (!child)
            LogError(str::getFormatted("Minigame script '%s' built no window '%s'", file.c_str(), name.c_str()).c_str(),
                     str(__FILE__), __LINE__, false);
        if (name == str("journal")) {
            m_journal = child && child->IsKindOf(MinigameJournal::ClassId()) ? static_cast<MinigameJournal*>(child)
                                                                              : nullptr;
            if (m_journal)
                m_journal->m_dialogHook = &m_minigameDialogHook;
        } else {
            Minigame* minigame = dynamic_cast<Minigame*>(child);
            if (child && !minigame)
                LogError(str::getFormatted("Minigame '%s' is no minigame window", name.c_str()).c_str(),
                         str(__FILE__), __LINE__, false);
            m_minigames[name] = minigame;
            if (minigame)
                minigame->m_dialogHook = &m_minigameDialogHook;
        }
        if (TScript* gui = nbWindowScript()) {
            TLuaTable* dialogs = nbOnlyTable(gui->GetGlobalTable(str("dialogs")));
            if (dialogs)
                m_dialogs->AddDialogs(dialogs, t.styleDialogs);
            delete dialogs;
        }
    });
    ClearActiveMinigame();

    str const playlistName = str::getFormatted("location%02u", location);
    t.locationPlaylist = nbOnlyTable(t.playlist->GetTable(playlistName.c_str()));
    if (!t.locationPlaylist) {
        // A location the style does not list yet (an author's new one) is
        // still playable: every scene plays the music of the location's name
        // when the sound list has it. One report either way (each scene's
        // own Add would repeat an unlisted name's).
        bool const listed = AudioManager::m_instance && AudioManager::m_instance->Lists(playlistName);
        LogError(str::getFormatted(listed ? "No location playlist \"%s\" in the play screen's style: every scene "
                                            "plays the music \"%s\""
                                          : "No location playlist \"%s\" in the play screen's style, and no sound "
                                            "\"%s\" in audio/snd.txt: the location plays no music",
                                   playlistName.c_str(), playlistName.c_str()).c_str(),
                 str(__FILE__), __LINE__, false);
        // In the playlist's first volume group, as a listed scene's music is.
        str track = listed ? playlistName : str();
        TLuaTable* groups = listed && t.playlistinfo ? nbOnlyTable(t.playlistinfo->GetTable("groupid")) : nullptr;
        if (groups && groups->GetSize() >= 1)
            track = str::getFormatted("%s?group=%d", playlistName.c_str(), int(groups->GetNumber(1.0, 1000.0)));
        delete groups;
        t.locationPlaylist = OneTrackEach(t.playlist->GetState(), t.scenes, track);
    }

    ForEach(t.scenes, [this, &t, &script](TLuaTable* entry) {
        str const name = entry->AsString();
        TLuaTable* table = ScriptTable(script, name.c_str());
        m_scenes.push_back(std::make_shared<GameplayScene>(name, table, t.iteminfo, t.areainfo, t.locationPlaylist,
                                                           t.playlistinfo, t.layerinfo, t.sceneinfo));
        delete table;
    });

    m_modelPortals = std::make_shared<ModelPortalController>();
    for (std::shared_ptr<GameplayScene> const& scene : m_scenes)
        for (std::shared_ptr<GameplayArea> const& area : scene->m_areas)
            if (area->m_cursor.length())
                m_modelPortals->Load(area->m_cursor, t.animatedcursorinfo);

    if (!CheckRecordLimits())
        return false;
    if (LoadGame()) {
        str const name = m_currentScene ? m_currentScene->m_name : str();
        m_currentScene = nullptr;
        ShowScene(name);
    } else {
        str const active = script.GetGlobalString(str("active_scene"));
        unsigned int count = 0;
        for (std::shared_ptr<GameplayScene> const& scene : m_scenes) {
            if (scene->m_name == active)
                ShowScene(scene->m_name);
            count += static_cast<unsigned int>(scene->m_items.size());
        }
        // A first scene that names no scene would leave every frame without
        // a current scene: refused like a missing table.
        if (!m_currentScene)
            return Fail(active.c_str());
        m_hud->m_totalItemParts = count;
        ActivateEvent(script.GetGlobalString(str("initial_event")), true, false);
    }
    if (player)
        player->m_gameState = 3;
    return true;
}
