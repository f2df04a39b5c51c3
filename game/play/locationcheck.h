// The load check of a location: its script's globals and scene tables read
// against their key lists, then what one table names in another (an item's
// inventory, an event's areas, sounds of audio/snd.txt) and the files the
// tables name (images, masks and their sizes, particle scripts). Every
// problem is reported, each naming the script, the table's path and the key.
#pragma once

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
    // The style's "audio" table, or null; its script.
    TLuaTable const* audio = nullptr;
    str styleScript;
    str stylePath;
    // The style's particle descriptions: (path of the key, description).
    std::vector<std::pair<str, str>> particles;
};

struct LocationCheckResult {
    int problems = 0;
    // Problems that leave the location unplayable (a required key missing):
    // the loader stops.
    int blocking = 0;
};

// Checks the location whose script has run in the script state.
LocationCheckResult nbCheckLocation(TScript& script, char const* scriptName, LocationCheckStyle const& style,
                                    TDescriptionReport const& report);
