#pragma once

#include <cstdio>
#include <cstdlib>

// A rule a harness checks beyond the sanitizers. A broken rule is a finding: its text goes to the
// report, then the run stops as on a crash (libFuzzer keeps the input).
inline void require(bool condition, const char* rule) {
    if (condition)
        return;
    std::fprintf(stderr, "broken: %s\n", rule);
    std::abort();
}
