// The rows of a score store's current table as "name=score", best first, in
// one line: what the profile and score tests compare.
#pragma once

#include <string>

#include "nblib/store/hiscore.h"

namespace testsupport {

inline std::string ScoreRows(TNbHiscores& scores)
{
    std::string out;
    for (int i = 0, n = scores.GetScoreCount(true); i < n; ++i) {
        char name[64] = {};
        int score = 0;
        if (scores.GetScore(true, i, nullptr, name, sizeof name, nullptr, &score, nullptr, 0))
            out += std::string(out.empty() ? "" : " ") + name + "=" + std::to_string(score);
    }
    return out;
}

}  // namespace testsupport
