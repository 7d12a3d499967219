// timer_floor.cpp -- the machine's own floor for any sleeping pacer: sleeps
// to the same 1/60 s grid as the kit's host with clock_nanosleep and nothing
// else, and prints the intervals' mean and spread like the pacing programs.
#include <cstdlib>
#include <vector>

#include "pacing_common.h"

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    std::vector<int64_t> stamps;
    int64_t grid = PacingNowNs();
    stamps.push_back(grid);
    for (int k = 1; k <= frames; k++) {
        int64_t t = grid + int64_t(k) * 1000000000 / 60;
        PacingSleepUntilNs(t);
        stamps.push_back(PacingNowNs());
    }
    PrintIntervals(stamps);
}
