// The rows of the high-score list: the description's default entries and
// the stored rows of the current score mode, merged and sorted shortest
// time first. Kept apart from the window so that the fuzz target can run
// any score file through it.
#pragma once

#include <vector>

#include "nblib/base/str.h"

class TNbHiscores;

struct HighscoreEntry {
    str name;
    unsigned int score = 0;  // playing time, ms

    // The sort's order: the shorter time first.
    bool operator()(HighscoreEntry const& a, HighscoreEntry const& b) const { return a.score < b.score; }
};

// Stored names are cut to this many bytes; default names are not.
constexpr unsigned int kHighscoreNameBytes = 63;

// The defaults (kept whatever their time) and every stored local row of the
// store's current score mode whose score, read as signed, is above 0 (a new
// profile stores a 0 row), names cut; sorted by time, at most `count` rows.
std::vector<HighscoreEntry> nbHighscoreRows(std::vector<HighscoreEntry> defaults, TNbHiscores* store,
                                            unsigned int count);
