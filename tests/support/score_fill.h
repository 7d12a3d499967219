// score_fill.h -- fills the score tables with values distinct per seed,
// table and entry, so a test can tell one saved set from another and a
// row whose columns come from different saves.
#pragma once

#include <cstdio>

#include "game.h"

inline void FillTables(int seed) {
    for (int t = 0; t < kTables; t++) {
        for (int i = 0; i < kEntries; i++) {
            g_scoreCount[t][i] = seed + t * 100 + i;
            g_scoreAverage[t][i] = float(seed + t) + i * 0.25f;
            g_scoreTop[t][i] = float(seed) / 8 + i;
            std::snprintf(g_scoreName[t][i], kNameSlot, "s%d-%d-%d", seed % 100, t, i);
        }
    }
}
