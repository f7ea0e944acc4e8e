// Times per frame, in milliseconds, printed as median and worst.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

struct Figures {
    std::vector<double> ms;
    void add(double seconds) { ms.push_back(1e3 * seconds); }
    double median() {
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    }
    void print(const char* name) {
        const double m = median();
        std::printf("%-34s median %8.2f ms   worst %8.2f ms\n", name, m, ms.back());
    }
    // With the share of a whole (the median frame).
    void print_share(const char* name, double whole_ms) {
        const double m = median();
        std::printf("%-34s median %8.2f ms   worst %8.2f ms   %5.1f%%\n", name, m, ms.back(), 100.0 * m / whole_ms);
    }
};
