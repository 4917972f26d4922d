// vireo_bench [-d DEPTH] [-t THREADS] [-h HASH] [-l]
// Searches a fixed set of positions to a fixed depth with the book off and
// a fresh table for every position, and prints the nodes per position, then
// the totals; the last line reads "N nodes N nps". With one thread the node
// count is the signature of the search: the same on every build and run.
// At the default depth it is pinned in tests/data/bench_signature.txt,
// which tests/e2e/test_bench.py holds the tool and every deliverable to; a
// change that moves the search updates that file in the same commit, whose
// message ends with "Bench: N".
// -l lists the positions (one FEN a line) instead. The engine's own
// "bench [DEPTH [THREADS [HASH_MB]]]" argument runs the same benchmark.

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "base/util.h"
#include "shell/bench.h"
#include "shell/main.h"

static void usage() {
    fprintf(stderr, "usage: vireo_bench [-d DEPTH] [-t THREADS] [-h HASH_MB] [-l]\n");
    exit(2);
}

int main(int argc, char* argv[]) {
    bench_args_t args;
    bool list = false;
    int opt;
    while ((opt = getopt(argc, argv, "d:t:h:l")) != -1) {
        switch (opt) {
            case 'd':
                if (!bench_set_arg(&args, 0, optarg)) usage();
                break;
            case 't':
                if (!bench_set_arg(&args, 1, optarg)) usage();
                break;
            case 'h':
                if (!bench_set_arg(&args, 2, optarg)) usage();
                break;
            case 'l': list = true; break;
            default: usage();
        }
    }
    if (optind != argc) usage();
    if (list) {
        bench_list();
        return 0;
    }
    util_init();
    main_init();
    bench_run(&args);
    return 0;
}
