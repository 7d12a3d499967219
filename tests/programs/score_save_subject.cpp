// score_save_subject.cpp -- loads the score files of a folder, puts a new
// best count into the first table and saves; the write-protection tests run
// it as an ordinary user, because root may write any file.
//   score_save_subject DIR COUNT
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "game.h"

int main(int argc, char** argv) {
    if (argc != 3 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: score_save_subject DIR COUNT\n");
        return 2;
    }
    LoadScores();
    g_scoreCount[0][0] = std::atoi(argv[2]);
    SaveScores();
    return 0;
}
