// The shape of a location as the saved game record sees it, and the check
// that a record read back fits it whole. The record names nothing: every
// piece belongs to an object by its position, so a record written by
// another location (or another version of one) would be applied to the
// wrong objects, or read past its end. Nothing of a record is applied
// before this check has passed.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "nblib/base/str.h"

struct GameRecordLayout {
    struct Scene {
        size_t entityBytes = 0;  // the records of its draw list
        size_t areas = 0;        // its areas, for the selected-area byte
        size_t tailBytes = 0;    // its particles' and sounds' records
    };
    size_t hudBytes = 0;
    size_t inventories = 0;  // 2 bytes each
    size_t events = 0;
    std::vector<Scene> scenes;
    std::function<bool(unsigned char)> hasAnimation;
    std::function<bool(str const&)> hasDialog;
};

// Where the pieces of a record that fits lie.
struct GameRecordPieces {
    size_t hud = 7;
    size_t completed = 0;  // the count byte of the completed animations
    size_t dialog = 0;     // the first character of the pending dialogue
};

// True when every read of the record stays inside it and everything it
// names exists; otherwise false with the reason.
bool nbGameRecordFits(GameRecordLayout const& layout, unsigned char const* record, size_t size, str& why,
                      GameRecordPieces* pieces = nullptr);
