// The play screen's whole visit: the fixture location with a player whose
// profile takes the saved game, the record read and written as the profile
// holds it, the screen closed and built again, and a description that may
// carry tutorials.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "tests/game/play/gameplay_fixture.h"

namespace gameplaytest {

class VisitTest : public GameplayTest {
protected:
    using Bytes = std::vector<unsigned char>;

    // Lua appended to the location script (it may change the globals the
    // screen reads).
    void AppendToLocation(std::string const& lua, int location = 3)
    {
        std::ofstream(root / "assets" / "scripts" / "locations" / (std::to_string(location) + ".lua"),
                      std::ios::app)
            << "\n" << lua << "\n";
    }

    // The screen built from a description with this "tutorials" table.
    Gameplay* OpenWithTutorials(std::string const& tutorials, LocationOptions options = {})
    {
        options.tutorials = tutorials;
        return Open(options);
    }
    // A tutorials table with the given entries; the pop-up's pictures are
    // the fixture's bubble.
    static std::string Tutorials(std::string const& entries)
    {
        return "{ info = { fadetime = 48, arrowtime = 400, arrowdist = 20, bounds = { w = 180, h = 80 },"
               " font = { 'fonts/sans.mvec', 14, { 1, 1, 1, 1 } }, arrowimage = 'loc/bubble.png',"
               " dialog = 'loc/bubble.png' }, " +
               entries + " }";
    }
    // Every one of the seven tutorials, each with its bit as index.
    static std::string AllTutorials()
    {
        char const* names[] = {"tutorial_item",       "tutorial_portal",    "tutorial_inventory",
                               "tutorial_itemonarea", "tutorial_hintjewel", "tutorial_journal",
                               "tutorial_hintselect"};
        std::string entries;
        for (int i = 0; i < 7; ++i)
            entries += std::string("t") + std::to_string(i) + " = { name = '" + names[i] +
                       "', index = " + std::to_string(i) + " }, ";
        return Tutorials(entries);
    }

    // Closes the screen's modal (its destructor runs) and lets the frames
    // that delete it pass.
    static void Close()
    {
        Manager()->PopModal(str("playtest"));
        Tick(2);
    }

    static bool HasRecord()
    {
        return PlayerData::m_instance->LoadGame(nullptr, 0) > 1;
    }
    // The profile's "gamedata" block as it is stored.
    static Bytes Stored()
    {
        int const n = PlayerData::m_instance->LoadGame(nullptr, 0);
        Bytes bytes(n > 0 ? static_cast<size_t>(n) : 0);
        if (n > 0)
            PlayerData::m_instance->LoadGame(bytes.data(), static_cast<unsigned int>(n));
        return bytes;
    }
    static void Store(Bytes const& bytes)
    {
        PlayerData::m_instance->SaveGame(bytes.data(), static_cast<unsigned int>(bytes.size()));
    }
    // The record as the screen would build it now.
    static Bytes Rebuilt(Gameplay* screen)
    {
        screen->UpdateSavedGameData(false);
        return screen->m_savedGameData;
    }
};

}  // namespace gameplaytest
