/*
 * Merges the default entries with the store's readable rows of the current score mode whose score
 * is above 0, sorts them by time so that equal times keep the defaults first, then the store's
 * order, and cuts the result to `count` rows.
 */
#include "framework/shell/highscorerows.h"

#include <algorithm>

#include "nblib/store/hiscore.h"

std::vector<HighscoreEntry> nbHighscoreRows(std::vector<HighscoreEntry> defaults, TNbHiscores* store,
                                            unsigned int count)
{
    std::vector<HighscoreEntry> rows = std::move(defaults);
    int const stored = store ? store->GetScoreCount(true) : 0;
    for (int r = 0; r < stored; ++r) {
        char name[kHighscoreNameBytes + 1] = {};
        int score = 0;
        if (!store->GetScore(true, r, nullptr, name, sizeof name, nullptr, &score, nullptr, 0))
            continue;
        if (score <= 0)
            continue;
        // The cast cannot change the value, since only scores above 0 reach it.
        rows.push_back(HighscoreEntry{str(name), static_cast<unsigned int>(score)});
    }
    // Stable: equal times keep the defaults' order, then the store's.
    std::stable_sort(rows.begin(), rows.end(), HighscoreEntry());
    if (rows.size() > count)
        rows.resize(count);
    return rows;
}
