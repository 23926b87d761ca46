#pragma once

// INVARIANT(cond): a fuzz target's check. A violation is reported with its
// place and condition and traps, so that both libFuzzer and the corpus
// replay stop on the input that caused it.

#include <cstdio>

[[noreturn]] inline void fuzzInvariantViolated(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant violated: %s\n", file, line, what);
    std::fflush(stderr);
    __builtin_trap();
}

#define INVARIANT(cond)                                          \
    do {                                                         \
        if (!(cond))                                             \
            fuzzInvariantViolated(#cond, __FILE__, __LINE__);    \
    } while (0)
