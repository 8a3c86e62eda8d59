// bench_support.h - what the benchmark programs share: timing, running a peer tool in
// a shell, and printing the median, min and max of several runs.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// Seconds from start until now.
inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The text in single quotes, safe as one word of a shell command.
inline std::string shellQuoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Runs one shell command and gives its seconds, or -1 when it could not be run or
// failed. ncompress's exit code 2 (output not smaller) still counts as a run.
inline double timeCommand(const std::string& command) {
    auto start = Clock::now();
    int status = std::system(command.c_str());
    double seconds = secondsSince(start);
    if (status == -1 || (status != 0 && status != 512)) return -1;
    return seconds;
}

struct Stats {
    double median = 0, min = 0, max = 0;
};

// Median, min and max of the values (all 0 for none).
inline Stats statsOf(std::vector<double> values) {
    Stats s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.min = values.front();
    s.max = values.back();
    return s;
}

// One line of median, min and max, or "n/a" when there are no values.
inline void printRow(const char* label, const std::vector<double>& values, const char* unit) {
    if (values.empty()) {
        std::printf("  %-30s %10s\n", label, "n/a");
        return;
    }
    Stats s = statsOf(values);
    std::printf("  %-30s median %10.3f  min %10.3f  max %10.3f %s\n", label, s.median, s.min, s.max, unit);
}

}  // namespace bench
