// score_save_subject.cpp -- the score files of a folder in a process of
// their own: the tests run it as an ordinary user (root may write any
// file) or kill it at a chosen step (see kill_at_step.c).
//   score_save_subject DIR SEED   loads, fills the tables from SEED, saves
//   score_save_subject DIR        loads and prints every entry
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "game.h"
#include "score_fill.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: score_save_subject DIR [SEED]\n");
        return 2;
    }
    LoadScores();
    if (argc == 2) {
        for (int t = 0; t < kTables; t++)
            for (int i = 0; i < kEntries; i++)
                std::printf("%d %d: %d %s %f %f\n", t, i, g_scoreCount[t][i], g_scoreName[t][i],
                            (double)g_scoreAverage[t][i], (double)g_scoreTop[t][i]);
        return 0;
    }
    FillTables(std::atoi(argv[2]));
    SaveScores();
    return 0;
}
