// The load check of a location: its script's globals and scene tables read
// against their key lists, then what one table names in another (an item's
// inventory, an event's areas, sounds of audio/snd.txt) and the files the
// tables name (images, masks and their sizes, particle scripts). Every
// problem is reported, each naming the script, the table's path and the key.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/descriptioncheck.h"
#include "nblib/base/str.h"

class TLuaTable;
class TScript;

// What the play screen's style adds to a location's check.
struct LocationCheckStyle {
    // The mask suffixes of items, areas and inventories.
    str itemMask;
    str areaMask;
    str inventoryMask;
    // The location's entry of the playlist ("location01"), or null.
    TLuaTable const* playlist = nullptr;
    str playlistPath;
    // The style's "dialogs" table (the speakers a line's "image" names), or
    // null; its path.
    TLuaTable const* speakers = nullptr;
    str speakersPath;
    // The style's "audio" table, or null; its script.
    TLuaTable const* audio = nullptr;
    str styleScript;
    str stylePath;
    // The style's particle descriptions: (path of the key, description).
    std::vector<std::pair<str, str>> particles;
    // The top of the play screen's bar: an item wholly below it cannot be
    // clicked. 0 when there is no bar.
    int hudTop = 0;
    // The location's number; 0 when not known.
    unsigned int location = 0;
};

// The game's locations, one place each on the map: the end of the last one
// leads to the credits.
constexpr unsigned int kLocationCount = 9;

// The words an event's action may hold to leave the location on purpose
// (any other name that is not a scene leaves it too, and is reported).
bool nbIsLeavingAction(str const& action);

struct LocationCheckResult {
    int problems = 0;
    // Problems that leave the location unplayable (a required key missing):
    // the loader stops.
    int blocking = 0;
    // The texts of those problems, without the script's name.
    std::vector<str> blockingTexts;
    // The report given for each name that an entry named but the location
    // does not hold: a later use of the name says the same.
    std::map<std::string, str> unknownNames;
};

// What the check of the location loaded last said of the names it did not
// find (one play screen plays at a time), and that location's script: a use
// of such a name that stops the game says the same.
struct LocationCheckedNames {
    str script;
    std::map<std::string, str> reports;
};
LocationCheckedNames& nbLocationCheckedNames();

// Checks the location whose script has run in the script state.
LocationCheckResult nbCheckLocation(TScript& script, char const* scriptName, LocationCheckStyle const& style,
                                    TDescriptionReport const& report);

// What is wrong with a line's speaker (its "image"): empty when the play
// screen's dialogs hold it.
str nbSpeakerProblem(LocationCheckStyle const& style, std::string const& speaker);
// Checks the speaker of every line of a dialogs table that a script other
// than the location's adds (a minigame's), as the location's own lines are
// checked; the number of problems.
int nbCheckDialogSpeakers(TLuaTable const& dialogs, char const* scriptName, LocationCheckStyle const& style,
                          TDescriptionReport const& report);
