// The search benchmark: a fixed set of positions searched to a fixed depth.
// With one thread its node total is the signature of the search, the same
// on every build and every run.
#pragma once

struct bench_args_t {
    int depth = 10;
    int threads = 1;
    int hash_mb = 16;
};

// Sets argument `index` (0 depth, 1 threads, 2 table size in MB) from its
// text; false, changing nothing, unless it is a whole number in range.
bool bench_set_arg(bench_args_t* args, int index, const char text[]);
// Reads "[DEPTH [THREADS [HASH_MB]]]"; false when an argument does not read.
bool bench_parse_args(int argc, const char* const argv[], bench_args_t* args);
// Prints the positions, one FEN a line.
void bench_list();
// Searches every position with the book off and a fresh table, without
// reading standard input or printing protocol lines; prints the nodes per
// position and the totals, the last line being "N nodes N nps". Needs the
// start-up routines (main_init) to have run.
void bench_run(const bench_args_t* args);
