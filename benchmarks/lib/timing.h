// The clock and the statistics every C++ benchmark times with.  Figures are
// medians (and bests) of repeated samples; calls compared with each other
// are timed in alternation, so that all see the same machine load.
#ifndef OMBRIX_BENCH_TIMING_H
#define OMBRIX_BENCH_TIMING_H

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

// Seconds on a monotonic clock.
inline double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The median and the smallest of some samples.
struct Stat {
    double median, best;
};
inline Stat stats(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return {t[t.size() / 2], t[0]};
}
inline double median(std::vector<double> t) { return stats(std::move(t)).median; }

// Seconds per call of fn: `samples` samples of `reps` calls each, after one
// warm-up call (page faults, caches).
template <class F> Stat perCall(F &&fn, int samples, int reps) {
    std::vector<double> t;
    fn();
    for (int s = 0; s < samples; s++) {
        double t0 = now();
        for (int r = 0; r < reps; r++) fn();
        t.push_back((now() - t0) / reps);
    }
    return stats(std::move(t));
}

// Median seconds of each of several calls, timed in alternation; one
// untimed round first.
template <class... F> std::vector<double> alternating(int reps, F &&...f) {
    std::vector<std::vector<double>> ts(sizeof...(F));
    for (int r = 0; r <= reps; r++) {
        size_t i = 0;
        auto one = [&](auto &fn) {
            double t0 = now();
            fn();
            if (r > 0) ts[i].push_back(now() - t0);
            i++;
        };
        (one(f), ...);
    }
    std::vector<double> med;
    for (auto &t : ts) med.push_back(median(t));
    return med;
}

// Median seconds of a call, over enough calls to take about budget seconds
// (3 to 25 of them).
template <class F> double timeIt(F &&f, double budget = 1.5) {
    double t0 = now();
    f();
    double once = now() - t0;
    int reps = std::max(3, std::min(25, (int) (budget / std::max(once, 1e-6))));
    std::vector<double> ts;
    for (int r = 0; r < reps; r++) {
        t0 = now();
        f();
        ts.push_back(now() - t0);
    }
    return median(ts);
}

} // namespace bench

#endif
