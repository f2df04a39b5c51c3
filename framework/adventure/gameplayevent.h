// GameplayEvent: what one story event of a location does, read from an
// entry of the location script's "events" list. It holds names only; the
// play screen looks them up and carries the event out.
#pragma once

#include <vector>

#include "nblib/base/str.h"

class TLuaTable;

class GameplayEvent {
public:
    // Nothing in the entry is required: a missing key gives "" or an empty
    // list. Every list keeps its table's traversal order.
    explicit GameplayEvent(TLuaTable* table);

    str m_name;
    std::vector<str> m_areasToActivate;
    std::vector<str> m_areasToMakeVisible;
    std::vector<str> m_areasToComplete;
    std::vector<str> m_inventory;
    std::vector<str> m_layersToActivate;
    std::vector<str> m_layersToDeactivate;
    std::vector<str> m_particlesToActivate;
    std::vector<str> m_particlesToDeactivate;
    std::vector<str> m_areasToDeactivate;
    std::vector<str> m_preAnimations;
    std::vector<str> m_animations;
    std::vector<str> m_postAnimations;
    std::vector<str> m_soundsToActivate;
    std::vector<str> m_soundsToDeactivate;
    str m_action;
    // Emptied by the play screen once it has shown the dialog.
    str m_dialog;
    str m_minigame;
};
