// The search threads: how many the engine may run and how many it runs.
// Every per-thread table (the search records, the move-ordering and
// evaluation tables, the transposition table's counters) is an array of
// MaxThreads indexed by the thread number.
#pragma once

constexpr int MaxThreads = 16;

// The threads of the next search, 1 to MaxThreads; set from the thread
// option by the command loop, between searches only.
extern int NumberThreads;
