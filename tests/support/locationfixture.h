// A location for the play screen's tests, written into a test's assets
// folder: the location script (three scenes, "hall" with 4 items, "cellar"
// with none, "attic" with 7; inventories, areas, layers, events, scripted
// animations, dialogues, minigames and sound effects), the play screen's
// window description with its style tables and its "hud" child, tiny flat
// images and masks made with the animation writer, and minigame scripts
// that build the test doubles. An option leaves out one required key of the
// script or of the style, so a test sees the loader's report for it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace locationtest {

struct LocationOptions {
    // scripts/locations/<location>.lua, playlist entry "location%02d".
    int location = 3;
    // A global of the location script ("inventory", "scenes", "dialogs",
    // "events", "animations", "minigames", "soundeffects", ...) left out.
    std::string omitScriptGlobal;
    // A key of the play screen's description ("modifiers", "cursors",
    // "playlist", "hintpenalty", "audio", ...) left out. "location" leaves
    // out only the location's entry of the playlist table.
    std::string omitStyleKey;
    std::string activeScene = "hall";
    std::string initialEvent = "start";
    // The description's "soundeffectsgroupid".
    int soundEffectsGroupId = 0;
    // Minigame scripts: "safe" builds a MinigameDouble, "journal" a
    // MinigameJournalDouble (register them first: RegisterMinigameDoubles).
    bool withMinigames = true;
    // The seven tutorials of the play screen in "tutorials" (always: its
    // "info" table).
    bool withTutorials = false;
    // When not empty, the whole "tutorials" table of the description.
    std::string tutorials;
};

// What the written location holds, for the tests' expectations.
struct LocationShape {
    static constexpr int kSceneCount = 3;
    static constexpr int kItemCounts[kSceneCount] = {4, 0, 7};
    static constexpr int kTotalItems = 11;
    static constexpr int kInventoryCount = 3;
    static constexpr int kAnimationCount = 5;
    static constexpr int kSoundEffectCount = 2;
    // The sound effect "chime" names group 1000 itself; "bell" names none.
    static constexpr int kChimeGroup = 1000;
    // The sounds of audio/snd.txt (dialogue voices, the sound effects'
    // sounds), ids from 1 in this order.
    static std::vector<std::string> const& SoundNames();
    // Every event's name, in script order.
    static std::vector<std::string> EventNames();
    // Every animation's name, in script order (index = place).
    static std::vector<std::string> AnimationNames();
    // Where things are on the 800 x 600 screen (centres).
    struct Spot {
        char const* name;
        int x, y;
        std::string image;  // its animation
    };
    // The hall's items, the attic's first item, the areas.
    static std::vector<Spot> Spots();
    // The centre of a named spot; (-1, -1) when there is none.
    static Spot Find(char const* name);
};

// Writes everything under assets (the folder the game reads as its
// assets), the string table with the location's ids and the harness's
// window title included; folders are made as needed.
void WriteLocation(std::filesystem::path const& assets, LocationOptions const& options = {});

// The Lua text that builds the play screen from its description (run it
// in the window script, e.g. after PushModal): MakeDialog{ Gameplay{ ... } }.
std::string GameplayDescription(LocationOptions const& options = {});

// A flat-coloured animation (one frame per colour, w x h, registered at its
// centre) as <name>.png and <name>.anm, and its all-opaque hit mask
// <name>_mask.png.
void WriteFlatAnimation(std::filesystem::path const& assets, std::string const& name,
                        std::vector<unsigned int> const& colours, int w, int h, bool mask = true);
// A w x h PNG of one colour (0xAARRGGBB).
void WriteFlatPng(std::filesystem::path const& assets, std::string const& name, unsigned int colour, int w,
                  int h);

}  // namespace locationtest
