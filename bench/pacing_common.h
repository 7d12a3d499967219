// pacing_common.h -- the clock, the sleep and the interval statistics that the
// benchmark programs share, so their figures compare like with like.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

inline int64_t PacingNowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Sleeps until the monotonic clock reads ns.
inline void PacingSleepUntilNs(int64_t ns) {
    timespec ts{time_t(ns / 1000000000), long(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// One line: "intervals N mean_ms M sd_ms S min_ms A max_ms B".
inline void PrintIntervals(const std::vector<int64_t>& stampsNs) {
    std::vector<double> ms;
    for (size_t i = 1; i < stampsNs.size(); i++) ms.push_back((stampsNs[i] - stampsNs[i - 1]) / 1e6);
    if (ms.empty()) {
        std::printf("intervals 0\n");
        return;
    }
    double sum = 0, lo = ms[0], hi = ms[0];
    for (double d : ms) {
        sum += d;
        lo = d < lo ? d : lo;
        hi = d > hi ? d : hi;
    }
    double mean = sum / double(ms.size()), sq = 0;
    for (double d : ms) sq += (d - mean) * (d - mean);
    double sd = std::sqrt(sq / double(ms.size()));
    std::printf("intervals %zu mean_ms %.4f sd_ms %.4f min_ms %.4f max_ms %.4f\n", ms.size(), mean, sd, lo, hi);
    std::fflush(stdout);
}
