// vireo_bench [-d DEPTH] [-t THREADS] [-h HASH] [-l]
// Searches a fixed set of positions to a fixed depth with the book off and
// a fresh table for every position, and prints the nodes per position, then
// the totals; the last line reads "N nodes N nps". With one thread the node
// count is the signature of the search: the same on every build and run.
// At the default depth it is pinned in tests/data/bench_signature.txt,
// which tests/e2e/test_bench.py holds the tool and every deliverable to; a
// change that moves the search updates that file in the same commit, whose
// message ends with "Bench: N".
// -l lists the positions (one FEN a line) instead.

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "search/search.h"
#include "shell/main.h"
#include "shell/posix.h"
#include "shell/protocol.h"
#include "shell/util.h"

static const char* const BenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
    "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 3",
    "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16",
    "r2q1rk1/pb2bppp/1pn1pn2/2pp4/3P4/1PN1PN2/PBQ1BPPP/R4RK1 w - - 0 11",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 9 13",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 1 14",
    "3r1rk1/p1q2ppp/1pn1p3/2b5/2P1P3/P1N1B3/1PQ2PPP/3R1RK1 w - - 0 18",
    "r4rk1/pp3ppp/2n1b3/q1pp2B1/8/P1Q2NP1/1PP1PP1P/2KR3R w - - 0 15",
    "2kr3r/pp1q1ppp/5n2/1Nb5/2Pp1B2/7Q/P4PPP/1R3RK1 w - - 1 19",
    "1rbqr1k1/2p2ppp/p1np1b2/1p2p3/4P3/1BPP1N1P/PP3PP1/RNBQR1K1 w - - 1 11",
    "r1bqk2r/pp2bppp/2p5/3pP3/P2Q1P2/2N1B3/1PP3PP/R4RK1 b kq - 0 13",
    "6k1/6p1/6Pp/ppp5/3pn2P/1P3K2/1PP2P2/3N4 b - - 0 1",
    "3b4/5kp1/1p1p1p1p/pP1PpP1P/P1P1P3/3KN3/8/8 w - - 0 1",
    "2K5/p7/7P/5pR1/8/5k2/r7/8 w - - 0 1",
    "8/6pk/1p6/8/PP3p1p/5P2/4KP1q/3Q4 w - - 0 1",
    "7k/3p2pp/4q3/8/4Q3/5Kp1/P6b/8 w - - 0 1",
    "8/2p5/8/2kPKp1p/2p4P/2P5/3P4/8 w - - 0 1",
    "8/1p3pp1/7p/5P1P/2k3P1/8/2K2P2/8 w - - 0 1",
    "8/pp2r1k1/2p1p3/3pP2p/1P1P1P1P/P5KR/8/8 w - - 0 1",
    "5k2/7R/4P2p/5K2/p1r2P1p/8/8/8 b - - 0 1",
    "6k1/6p1/P6p/r1N5/5p2/7P/1b3PP1/4R1K1 w - - 0 1",
    "1r3k2/4q3/2Pp3b/3Bp3/2Q2p2/1p1P2P1/1P2KP2/3N4 w - - 0 1",
    "6k1/4pp1p/3p2p1/P1pPb3/R7/1r2P1PP/3B1P2/6K1 w - - 0 1",
    "8/3p3B/5p2/5P2/p7/PP5b/k7/6K1 w - - 0 1",
    "8/8/8/8/5kp1/P7/8/1K1N4 w - - 0 1",
    "8/8/1P6/5pr1/8/4R3/7k/2K5 w - - 0 1",
};

static void usage() {
    fprintf(stderr, "usage: vireo_bench [-d DEPTH] [-t THREADS] [-h HASH_MB] [-l]\n");
    exit(2);
}

static void execute(const char format[], ...) __attribute__((format(printf, 1, 2)));
static void execute(const char format[], ...) {
    char line[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof(line), format, ap);
    va_end(ap);
    protocol_execute(line);
}

// The search polls standard input for commands; the bench gives it a pipe
// that stays open and empty, so that nothing it reads can end it early.
static void detach_input() {
    int fds[2];
    if (pipe(fds) != 0 || dup2(fds[0], STDIN_FILENO) < 0) {
        fprintf(stderr, "vireo_bench: cannot detach standard input\n");
        exit(1);
    }
}

int main(int argc, char* argv[]) {
    int depth = 10, threads = 1, hash = 16;
    bool list = false;
    int opt;
    while ((opt = getopt(argc, argv, "d:t:h:l")) != -1) {
        switch (opt) {
            case 'd': depth = atoi(optarg); break;
            case 't': threads = atoi(optarg); break;
            case 'h': hash = atoi(optarg); break;
            case 'l': list = true; break;
            default: usage();
        }
    }
    if (optind != argc || depth < 1 || threads < 1) usage();
    const int count = static_cast<int>(sizeof(BenchPositions) / sizeof(BenchPositions[0]));
    if (list) {
        for (int i = 0; i < count; i++) printf("%s\n", BenchPositions[i]);
        return 0;
    }

    detach_input();
    util_init();
    main_init();
    FILE* null_output = fopen("/dev/null", "w");
    send_set_output(null_output);
    execute("setoption name Hash value %d", hash);
    execute("setoption name OwnBook value false");
    execute("setoption name Number of Threads value %d", threads);
    execute("isready");

    int64_t total = 0;
    double seconds = 0.0;
    for (int i = 0; i < count; i++) {
        execute("ucinewgame");
        execute("position fen %s", BenchPositions[i]);
        const double start = now_real();
        execute("go depth %d", depth);
        seconds += now_real() - start;
        int64_t nodes = 0;
        for (int t = 0; t < NumberThreads; t++) nodes += search_nodes(t);
        total += nodes;
        printf("position %2d: %" PRId64 " nodes\n", i + 1, nodes);
    }
    printf("total time %.3f s, %d thread%s, depth %d\n", seconds, threads, threads == 1 ? "" : "s",
           depth);
    printf("%" PRId64 " nodes %.0f nps\n", total, seconds > 0.0 ? total / seconds : 0.0);
    return 0;
}
