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
#include "framework/core/descriptioncheck.h"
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
#include "game/play/locationcheck.h"
#include "game/playerdata.h"
#include "nblib/files/file.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/lua/lua.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowstyle.h"
#include "framework/core/descriptionkeys.h"

namespace {

// The handles the loader takes, released however it ends.
struct Tables {
    // Each handle is filled from the location script or from the style before any check runs. Null
    // means the key was missing or held no table.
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
    // This is read from neither source directly. It holds the style playlist's entry for this
    // location or, when that is absent, a table built by OneTrackEach.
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
    // A null list makes no calls. That is how the optional script lists, such as soundeffects and
    // minigames, are skipped.
    if (list)
        nbForEachEntry(*list, [&f](TLuaObjectWrapper const&, TLuaTable& value) { f(&value); });
}

// A playlist table that gives each scene of the list the one track (an
// empty list for an empty name).
TLuaTable* OneTrackEach(lua_State* L, TLuaTable* scenes, str const& track)
{
    // The table is built on the given state's stack. Each scene pushes its name and a fresh inner
    // list, and these are stored into the outer table, which is left on top when the TLuaTable is
    // made. For example, scenes {"hall", "attic"} with track "location07" give {hall =
    // {"location07"}, attic = {"location07"}}.
    lua_newtable(L);
    ForEach(scenes, [L, &track](TLuaTable* entry) {
        str const scene = entry->AsString();
        lua_pushlstring(L, scene.c_str(), scene.length());
        lua_newtable(L);
        if (track.length()) {
            lua_pushlstring(L, track.c_str(), track.length());
            // The track becomes index 1 of the inner list; at -2 the inner table sits below the
            // pushed string.
            lua_rawseti(L, -2, 1);
        }
        // The scene name at -2 and the inner list at -1 are stored into the outer table at -3, and
        // both are popped, ready for the next scene.
        lua_rawset(L, -3);
    });
    return new TLuaTable(L);
}

}  // namespace

// This logs the error, marks the screen broken and returns false, so each caller can write return
// Fail(...) and leave Load at once.
bool Gameplay::Fail(char const* message, char const* file, int line)
{
    LogError(message, str(file), line, true);
    m_broken = true;
    return false;
}

// The children exist by this point, so Load can find the "hud" bar among them.
void Gameplay::PostChildrenInit(TWindowStyle& style)
{
    GameWindow::PostChildrenInit(style);
    Load(style);
}

// Load works in a fixed order. It finds the bar, runs the location script, gathers the tables,
// checks the whole location, and requires every needed table. Then it builds the controllers,
// sounds, events, inventories, minigames, scenes and portals, and finally restores a saved game or
// starts a fresh visit. Most failures return through Fail, leaving in place whatever was built so
// far.
bool Gameplay::Load(TWindowStyle& style)
{
    // The description's script and path, for the reports: the file that
    // built this screen and its name.
    TLuaTable const* description = style.GetDescription();
    // Without a description the script name is empty. An unnamed window is reported under the path
    // "Gameplay".
    str const styleScript = description ? nbCallingScriptName(description->GetState()) : str();
    str const stylePath = GetName().length() ? GetName() : str("Gameplay");
    auto styleText = [&](str const& what) { return nbDescriptionProblemText(styleScript.c_str(), stylePath, nullptr, what); };

    TWindow* hud = GetChildWindow(str("hud"), -1);
    // The pointer is cast below and used throughout the load, so its class is tested here first.
    if (!hud || !hud->IsKindOf(EWGameplayHud::ClassId()))
        return Fail(styleText(str("no GameplayHud window named \"hud\" among its children")).c_str());
    m_hud = static_cast<EWGameplayHud*>(hud);

    PlayerData* player = PlayerData::m_instance;
    // Without player data the location defaults to 1, giving scripts/locations/1.lua. Location 12
    // gives scripts/locations/12.lua.
    unsigned int const location = player ? player->GetCurrentLocation(false) : 1u;
    str const scriptName = str::getFormatted("scripts/locations/%u.lua", location);
    if (!m_locationScript->RunScript(scriptName)) {
        // A script that failed to run is told apart from a missing file, so the report says which
        // of the two happened.
        str const message = TFile::Exists(scriptName)
                                ? scriptName + ": the location script failed to run (its error is above)"
                                : scriptName + ": the location script is missing";
        return Fail(message.c_str());
    }

    TScript& script = *m_locationScript;
    // The handles in t are released when Load returns by any path, including every Fail below.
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
    // %02u pads to two digits: location 3 looks up "location03" and location 12 looks up
    // "location12".
    str const playlistKey = str::getFormatted("location%02u", location);
    // Without a playlist table this lookup is skipped, and the required check below then stops the
    // load.
    if (t.playlist)
        t.locationPlaylist = nbOnlyTable(t.playlist->GetTable(playlistKey.c_str()));

    // Every problem of the location at once, before anything is built; one
    // that leaves it unplayable stops the load.
    LocationCheckStyle checkStyle;
    // A missing info table gives an empty mask name instead of a dereference of null.
    auto mask = [](TLuaTable* info) { return info ? info->GetString("imagemask", str()) : str(); };
    checkStyle.itemMask = mask(t.iteminfo);
    checkStyle.areaMask = mask(t.areainfo);
    checkStyle.inventoryMask = mask(t.inventoryinfo);
    checkStyle.playlist = t.locationPlaylist;
    // Report paths nest: the style path, then "playlist", then the location key, for example
    // Gameplay, playlist, location03.
    checkStyle.playlistPath = nbDescriptionPath(nbDescriptionPath(stylePath, "playlist"), playlistKey.c_str());
    checkStyle.audio = t.audio;
    checkStyle.speakers = t.styleDialogs;
    checkStyle.speakersPath = nbDescriptionPath(stylePath, "dialogs");
    checkStyle.styleScript = styleScript;
    checkStyle.stylePath = stylePath;
    struct StyleParticles {
        TLuaTable* table;
        char const* name;
        std::vector<char const*> keys;
    } const styleParticles[] = {
        {t.iteminfo, "iteminfo", {"particles", "particlesplash"}},
        {t.areainfo, "areainfo", {"particlecomplete1", "particlecomplete2", "hilightparticles"}},
        {t.inventoryinfo, "inventoryinfo", {"particles", "particlejournal"}},
    };
    // Each particle key becomes one pair of report path and file name. A missing info table adds
    // none of its keys, while the three hint keys below are always added, with an empty name when
    // the style lacks them.
    for (StyleParticles const& p : styleParticles)
        for (char const* key : p.keys)
            if (p.table)
                checkStyle.particles.emplace_back(nbDescriptionPath(nbDescriptionPath(stylePath, p.name), key),
                                                  p.table->GetString(key, str()));
    for (char const* key : {"particlehinttodestination", "particlehintshowdestination", "particlehintshowdestinationmini"})
        checkStyle.particles.emplace_back(nbDescriptionPath(stylePath, key), style.GetString(str(key), str()));
    TRect hudRect, screenRect;
    m_hud->GetWindowRect(&hudRect);
    GetWindowRect(&screenRect);
    // This is the bar's top relative to the screen's. For example, a screen at y 0 and a bar at y
    // 520 give 520.
    checkStyle.hudTop = hudRect.top - screenRect.top;
    checkStyle.location = location;
    // The check logs every problem through the given logger and returns the ones that block play,
    // together with the names it did not know.
    LocationCheckResult checked =
        nbCheckLocation(script, scriptName.c_str(), checkStyle, nbLogDescriptionProblems(__FILE__, __LINE__));
    if (checked.blocking) {
        str problems;
        for (str const& text : checked.blockingTexts)
            problems = problems + (problems.length() ? "; " : "") + text;
        str const message =
            str::getFormatted("%s: the location cannot be played: %s", scriptName.c_str(), problems.c_str());
        return Fail(message.c_str());
    }
    // The unknown names are moved into the shared record, together with the script they came from.
    nbLocationCheckedNames() = LocationCheckedNames{scriptName, std::move(checked.unknownNames)};

    // The tables are tested in this order, and the first missing one ends the load. styleKey
    // decides whether the report names the style path or the location script.
    struct Required {
        TLuaTable* table;
        char const* key;
        bool styleKey;
    } const required[] = {
        {t.inventory, "inventory", false},
        {t.scenes, "scenes", false},
        {t.scriptDialogs, "dialogs", false},
        {t.modifiers, "modifiers", true},
        {t.cursors, "cursors", true},
        {t.tooltip, "tooltip", true},
        {t.inventorytooltip, "inventorytooltip", true},
        {t.hinttooltip, "hinttooltip", true},
        {t.events, "events", false},
        {t.playlist, "playlist", true},
        {t.playlistinfo, "playlistinfo", true},
        {t.iteminfo, "iteminfo", true},
        {t.areainfo, "areainfo", true},
        {t.inventoryinfo, "inventoryinfo", true},
        {t.styleDialogs, "dialogs", true},
        {t.layerinfo, "layerinfo", true},
        {t.sceneinfo, "sceneinfo", true},
        {t.animatedcursorinfo, "animatedcursorinfo", true},
        {t.tutorials, "tutorials", true},
        {t.animations, "animations", false},
        {t.crazyclick, "crazyclick", true},
        {t.hintpenalty, "hintpenalty", true},
    };
    for (Required const& r : required)
        if (!r.table) {
            str const what = str::getFormatted("no \"%s\" table, the play screen cannot load", r.key);
            str const message = r.styleKey ? styleText(what) : scriptName + ": " + what;
            return Fail(message.c_str());
        }

    // Every required table is known to be non-null from here on, so the builders below dereference
    // them freely.
    m_inventoryToolTip = std::make_shared<GameplayToolTip>(t.inventorytooltip);
    m_hintToolTip = std::make_shared<ToolTip>(t.hinttooltip);
    m_toolTip = std::make_shared<ToolTip>(t.tooltip);
    m_tutorials = std::make_shared<GameplayTutorialController>(t.tutorials);
    m_hintPenalty = std::make_shared<GameplayHintPenalty>(t.hintpenalty);

    ForEach(t.cursors, [this](TLuaTable* entry) {
        // Without a cursor overlay every cursor entry is skipped silently, and so is any entry
        // that is not a table.
        if (m_cursorOverlay && nbHoldsTable(entry))
            m_cursorOverlay->AddCursorFromTable(entry);
    });

    ForEach(t.animations, [this](TLuaTable* entry) {
        // The index is the animation's place in the list: 0 for the first, 1 for the second, and
        // so on.
        unsigned char const index = static_cast<unsigned char>(m_animations.size());
        m_animations.push_back(std::make_shared<GameplayAnimation>(entry, index));
    });

    // audio is optional, but when it is present both click effects must be tables, or the load
    // stops.
    if (t.audio) {
        TLuaTable* itemclick = nbOnlyTable(t.audio->GetTable("itemclick"));
        if (!itemclick)
            return Fail(styleText(str("audio: no \"itemclick\" sound effect")).c_str());
        m_itemClickSound = std::make_shared<SoundEffect>(itemclick);
        // The handle GetTable returned is deleted here once the effect has been built from it.
        delete itemclick;
        TLuaTable* hintclick = nbOnlyTable(t.audio->GetTable("hintclick"));
        if (!hintclick)
            return Fail(styleText(str("audio: no \"hintclick\" sound effect")).c_str());
        m_hintClickSound = std::make_shared<SoundEffect>(hintclick);
        delete hintclick;
        // Slot i of m_soundIds takes the sound named names[i], so this order must match the slots.
        static char const* const names[kSoundCount] = {"itemmiss",     "itemappear",  "itemhover",
                                                        "itemdrop",     "areaclick",   "areahilight",
                                                        "areacomplete", "crazyclick",  "journalclick"};
        for (int i = 0; i < kSoundCount; ++i) {
            str const name = t.audio->GetString(names[i], str());
            // An empty name, or a missing audio manager, leaves that slot's id as it was.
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
    // modifiers is known to be non-null here because the required check has passed.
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
    // Each hint particle system has the hint locus registered as dLocus and the fRandom function
    // registered before Init reads its script file.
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
        // A group of 0 leaves each entry's own groupid. Any other number overwrites groupid in the
        // script's entry before the sound is built; for example, 4 sets groupid 4 on every table
        // entry.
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
        // Every inventory is built with the same shared inventoryinfo style.
        m_inventories.push_back(std::make_shared<EWGameplayInventory>(entry, t.inventoryinfo));
    });

    m_crazyClickCursor = std::make_shared<CursorOverlay>(t.crazyclick);
    // The transform drives the padlock cursor's spec, so the cursor must be built first.
    m_crazyClickTransform = std::make_shared<TM_Transform2D>(m_crazyClickCursor->m_spec);
    m_crazyClickDuration = LuaBind::ToUnsigned(style.GetNumber(str("crazyclickduration"), 0));
    m_crazyClickPath = style.GetString(str("crazyclickpath"), str());
    m_crazyClickAmount = LuaBind::ToUnsigned(style.GetNumber(str("cracyclickamount"), 0));
    m_crazyClickTime = LuaBind::ToUnsigned(style.GetNumber(str("crazyclicktime"), 0));

    // The lines a minigame's script adds are checked as the location's own;
    // a script that adds none leaves the last one's table, checked once.
    void const* checkedDialogs = nullptr;
    // Each name runs its script, which should build a child window of that name. The journal is
    // kept apart, and every other name goes into m_minigames, storing null when the window is
    // missing or of the wrong class.
    ForEach(t.minigames, [this, &t, &checkStyle, &checkedDialogs](TLuaTable* entry) {
        str const name = entry->AsString();
        // A minigame name becomes a script path inside the minigame folder.
        if (!nbIsPlainName(name)) {
            // A refused name is logged and skipped, and the load carries on.
            LogError(str::getFormatted("Minigame name refused: '%s'", name.c_str()).c_str(), str(__FILE__),
                     __LINE__, false);
            return;
        }
        TWindowManager* manager = TWindowManager::GetInstance();
        // Without a window manager the minigame is skipped without a report.
        if (!manager)
            return;
        str const file = str::getFormatted("scripts/minigames/%s.lua", name.c_str());
        manager->RunScript(this, file.c_str());
        TWindow* child = GetChildWindow(name, -1);
        // Its events then play on as if it had been won.
        if (!child)
            LogError(str::getFormatted("Minigame script '%s' built no window '%s'", file.c_str(), name.c_str()).c_str(),
                     str(__FILE__), __LINE__, false);
        // The journal window must be a MinigameJournal. Any other class leaves m_journal null
        // without a report.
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
            // A null entry is stored under the name all the same.
            m_minigames[name] = minigame;
            if (minigame)
                minigame->m_dialogHook = &m_minigameDialogHook;
        }
        // After each minigame script runs, the window script's dialogs global is checked and
        // merged into the location's dialogs.
        if (TScript* gui = nbWindowScript()) {
            TLuaTable* dialogs = nbOnlyTable(gui->GetGlobalTable(str("dialogs")));
            if (dialogs) {
                dialogs->Push();
                // The raw pointer of the pushed table serves as its identity, and the pop leaves
                // the stack as it was.
                void const* const identity = lua_topointer(dialogs->GetState(), -1);
                lua_pop(dialogs->GetState(), 1);
                if (identity != checkedDialogs)
                    nbCheckDialogSpeakers(*dialogs, file.c_str(), checkStyle, nbLogDescriptionProblems(__FILE__, __LINE__));
                // For example, take minigames a and b where only a sets dialogs. Then b finds a's
                // table with the same identity, so it is merged again but not checked again.
                checkedDialogs = identity;
                m_dialogs->AddDialogs(dialogs, t.styleDialogs);
            }
            // The handle is deleted whether or not it held a table; deleting null does nothing.
            delete dialogs;
        }
    });
    ClearActiveMinigame();

    str const& playlistName = playlistKey;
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
        // A group is added only for a listed name when playlistinfo has a groupid list, and the
        // first entry of that list gives it.
        TLuaTable* groups = listed && t.playlistinfo ? nbOnlyTable(t.playlistinfo->GetTable("groupid")) : nullptr;
        if (groups && groups->GetSize() >= 1)
            track = str::getFormatted("%s?group=%d", playlistName.c_str(), int(groups->GetNumber(1.0, 1000.0)));
        delete groups;
        // t.playlist is non-null here because it passed the required check. The built table then
        // reaches every scene in the same way a listed one would.
        t.locationPlaylist = OneTrackEach(t.playlist->GetState(), t.scenes, track);
    }

    ForEach(t.scenes, [this, &t, &script](TLuaTable* entry) {
        str const name = entry->AsString();
        // Each scene name should name a global table of the script. A missing one reaches
        // GameplayScene as null, and the handle is deleted after the scene is built.
        TLuaTable* table = ScriptTable(script, name.c_str());
        m_scenes.push_back(std::make_shared<GameplayScene>(name, table, t.iteminfo, t.areainfo, t.locationPlaylist,
                                                           t.playlistinfo, t.layerinfo, t.sceneinfo));
        delete table;
    });

    m_modelPortals = std::make_shared<ModelPortalController>();
    // Only areas with a cursor name load a portal, with one Load call per such area.
    for (std::shared_ptr<GameplayScene> const& scene : m_scenes)
        for (std::shared_ptr<GameplayArea> const& area : scene->m_areas)
            if (area->m_cursor.length())
                m_modelPortals->Load(area->m_cursor, t.animatedcursorinfo);

    // A failure here returns false directly, without going through Fail.
    if (!CheckRecordLimits())
        return false;
    // The saved scene's name is kept and m_currentScene is cleared, so ShowScene is called with no
    // current scene set.
    if (LoadGame()) {
        str const name = m_currentScene ? m_currentScene->m_name : str();
        m_currentScene = nullptr;
        ShowScene(name);
    } else {
        // This branch is a fresh visit. The scene named by active_scene is shown, and items are
        // counted over every scene, not only the shown one.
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
            return Fail((scriptName + ": no scene to start in (active_scene \"" + active +
                         "\"), the location cannot be played")
                            .c_str());
        // For example, scenes with 12 and 8 items give a total of 20.
        m_hud->m_totalItemParts = count;
        ActivateEvent(script.GetGlobalString(str("initial_event")), true, false);
    }
    if (player)
        player->m_gameState = 3;
    return true;
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// The keys marked true here are the style tables that Load's required list demands. audio, marked
// false, is read only when it is present.
nbDescriptionSchemaRegistrar const s_gameplayKeys({"Gameplay", "GameWindow", "The play screen: the location's scenes, the bar and the screen's own style.",
        {{"modifiers", TKeyKind::Table, true, "times and distances of the screen's own moves", "Gameplay.modifiers"},
         {"cursors", TKeyKind::Table, true, "the game's pointers", "CursorOverlay[]"},
         {"animatedcursorinfo", TKeyKind::Table, true, "the 3D portal pointers by name"},
         {"tooltip", TKeyKind::Table, true, "the tool tip over the scene", "ToolTip"},
         {"inventorytooltip", TKeyKind::Table, true, "the tool tip of an object in the bar", "GameplayToolTip"},
         {"hinttooltip", TKeyKind::Table, true, "the hint jar's tool tip", "ToolTip"},
         {"audio", TKeyKind::Table, false, "the screen's sounds", "Gameplay.audio"},
         {"playlist", TKeyKind::Table, true, "the music: \"location01\" ... each mapping scene names to lists of sound names", "Gameplay.playlist{}"},
         {"playlistinfo", TKeyKind::Table, true, "the music's fades and volume groups", "Playlist"},
         {"iteminfo", TKeyKind::Table, true, "what every hidden object shares", "Gameplay.iteminfo"},
         {"areainfo", TKeyKind::Table, true, "what every area shares", "Gameplay.areainfo"},
         {"inventoryinfo", TKeyKind::Table, true, "what every inventory shares", "Gameplay.inventoryinfo"},
         {"dialogs", TKeyKind::Table, true, "the dialogue style: \"info\" and one entry per character", "Gameplay.dialogs"},
         {"layerinfo", TKeyKind::Table, true, "what every layer shares", "Gameplay.layerinfo"},
         {"sceneinfo", TKeyKind::Table, true, "what every scene shares", "Gameplay.sceneinfo"},
         {"tutorials", TKeyKind::Table, true, "the tips for a new player", "Gameplay.tutorials"},
         {"crazyclick", TKeyKind::Table, true, "the padlock pointer shown when the player clicks wildly", "CursorOverlay"},
         {"hintpenalty", TKeyKind::Table, true, "the time penalty text of a hint taken too early", "GameplayHintPenalty"},
         {"cursordefault", TKeyKind::String, false, "the name of the normal pointer"},
         {"cursorpickup", TKeyKind::String, false, "the pointer while an object is carried"},
         {"cursorrollover", TKeyKind::String, false, "the pointer over an area"},
         {"cursorinfo", TKeyKind::String, false, "the pointer over an area with words"},
         {"cursorhint", TKeyKind::String, false, "the pointer over the hint jar"},
         {"hinttooltipwait", TKeyKind::String, false, "string-table name of the jar's tip while it fills"},
         {"hinttooltipcharged", TKeyKind::String, false, "string-table name of the jar's tip when full"},
         {"hinttooltipnoitem", TKeyKind::String, false, "string-table name of the jar's tip with nothing to show"},
         {"journaltooltip", TKeyKind::String, false, "string-table name of the journal's tip"},
         {"progressbarleveltooltip", TKeyKind::String, false, "string-table name of the progress bar's tip"},
         {"completionbonus", TKeyKind::Number, false, "time taken off the location's time when it is finished, ms"},
         {"hinttooltipx", TKeyKind::Number, false, "the jar's tip, pixels"},
         {"hinttooltipy", TKeyKind::Number, false, "the jar's tip, pixels"},
         {"particlehinttodestination", TKeyKind::String, false, "particle script of the hint's sparks on their way, a file name"},
         {"particlehintshowdestination", TKeyKind::String, false, "particle script at what the hint shows, a file name"},
         {"particlehintshowdestinationmini", TKeyKind::String, false, "particle script of a small hint, a file name"},
         {"timeplaylistdialogfade", TKeyKind::Number, false, "the music's fade under a dialogue, ms"},
         {"volumeplaylistdialogfade", TKeyKind::Number, false, "the music's volume under a dialogue, 0 to 1"},
         {"inventoryhoverpositionx", TKeyKind::Number, false, "where an object hovers over the scene, pixels"},
         {"inventoryhoverpositiony", TKeyKind::Number, false, "where an object hovers over the scene, pixels"},
         {"soundeffectsgroupid", TKeyKind::Number, false, "volume group of the location's \"soundeffects\", when not 0"},
         {"crazyclickduration", TKeyKind::Number, false, "how long the pointer stays locked, ms"},
         {"crazyclickpath", TKeyKind::String, false, "the padlock's shake, a path file"},
         {"cracyclickamount", TKeyKind::Number, false, "missed clicks that lock the pointer"},
         {"crazyclicktime", TKeyKind::Number, false, "the time in which they count, ms"}}});

nbDescriptionSchemaRegistrar const s_modifierKeys({"Gameplay.modifiers", nullptr, "The play screen's own moves.",
        {{"scenetransition", TKeyKind::Number, false, "the fade between two scenes, ms"},
         {"distancehinttoinventoryarc", TKeyKind::Number, false, "how high the hint's sparks rise on the way to the bar, pixels"},
         {"distancehinttoitemarc", TKeyKind::Number, false, "how high they rise on the way to an item, pixels"},
         {"timehinttodestination", TKeyKind::Number, false, "the sparks' way, ms"},
         {"timehintshowdestination", TKeyKind::Number, false, "how long the hint shows its goal, ms"},
         {"timehintminishow", TKeyKind::Number, false, "between two small hints, ms"},
         {"timehinttutorialshow", TKeyKind::Number, false, "before the hint tip, ms"}}});

// itemclick and hintclick are marked true, and Load stops without them whenever audio is present.
// The string keys fill the sound slots in the order of Load's names array.
nbDescriptionSchemaRegistrar const s_audioKeys({"Gameplay.audio", nullptr, "The play screen's sounds: sound names of audio/snd.txt.",
        {{"itemclick", TKeyKind::Table, true, "a click on a hidden object", "SoundEffect"},
         {"hintclick", TKeyKind::Table, true, "a click on the hint jar", "SoundEffect"},
         {"itemmiss", TKeyKind::String, false, "a click that finds nothing"},
         {"itemappear", TKeyKind::String, false, "an item made active"},
         {"itemhover", TKeyKind::String, false, "the pointer over an object in the bar"},
         {"itemdrop", TKeyKind::String, false, "an object dropped back"},
         {"areaclick", TKeyKind::String, false, "a click on an area"},
         {"areahilight", TKeyKind::String, false, "an area's hilight"},
         {"areacomplete", TKeyKind::String, false, "an area completed"},
         {"crazyclick", TKeyKind::String, false, "the pointer locked"},
         {"journalclick", TKeyKind::String, false, "a click on the journal"}}});

nbDescriptionSchemaRegistrar const s_locationPlaylistKeys({"Gameplay.playlist", nullptr, "One location's music: scene name to its tracks.",
        {{"{}", TKeyKind::Table, false, "a scene's tracks, a list of sound names"}}});

// These match what Load reads from the location script. minigames and soundeffects are the
// optional lists that ForEach skips when null, and a fresh visit without active_scene naming a
// scene fails the load.
nbDescriptionSchemaRegistrar const s_locationKeys({"Location", nullptr, "The globals of a location script (scripts/locations/N.lua).",
        {{"inventory", TKeyKind::Table, true, "the objects to assemble, in the bar's order", "GameplayInventory[]"},
         {"scenes", TKeyKind::Table, true, "the scenes' names, a list of strings; each names a global table of the script"},
         {"dialogs", TKeyKind::Table, true, "the dialogue lines by name", "CharacterDialog{}"},
         {"events", TKeyKind::Table, true, "the events", "GameplayEvent[]"},
         {"animations", TKeyKind::Table, true, "the scripted animations", "GameplayAnimation[]"},
         {"minigames", TKeyKind::Table, false, "the minigames' names (scripts/minigames/NAME.lua), a list of strings"},
         {"soundeffects", TKeyKind::Table, false, "the play screen's own sound effects", "GameplaySound[]"},
         {"active_scene", TKeyKind::String, true, "the scene a fresh visit starts in"},
         {"initial_event", TKeyKind::String, false, "the event a fresh visit starts with"}}});

}  // namespace
