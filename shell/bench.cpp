// The search benchmark, run by the engine's "bench" argument and the bench
// tool alike.

#include "bench.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/platform.h"
#include "protocol.h"
#include "search/search.h"

namespace {

// Runs the benchmark by feeding text commands to the protocol's own dispatcher, so a search here
// takes the same path as one asked for on standard input. The argument readers fill a
// bench_args_t, which bench_run turns into setoption lines before the first search. Each position
// then goes through a cleared table, a position command and a go to a fixed depth, after which its
// node count is read back from the search.
const char* const BenchPositions[] = {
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

// Limits that keep a mistyped argument from starting a search of days.
constexpr int BenchDepthMax = 40;
constexpr int BenchHashMax = 1024;

// Declared apart from its definition because GCC does not accept an attribute in this place on a
// definition.
void execute(const char format[], ...) __attribute__((format(printf, 1, 2)));
void execute(const char format[], ...) {
    // The buffer must be writable: the command parsers cut the line up in place. Text beyond 511
    // characters would be truncated.
    char line[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof(line), format, ap);
    va_end(ap);
    protocol_execute(line);
}

} // namespace

bool bench_set_arg(bench_args_t* args, int index, const char text[]) {
    int* const fields[] = {&args->depth, &args->threads, &args->hash_mb};
    // The table's minimum of 4 fits the protocol, which resizes only for a Hash above 3.
    const int low[] = {1, 1, 4};
    const int high[] = {BenchDepthMax, PlatformThreadLimit, BenchHashMax};
    char* end;
    const long n = strtol(text, &end, 10);
    // The index is tested first, so the bounds arrays are never read outside their three entries.
    // Text without digits leaves end at text, and "10x" leaves it at the x.
    if (index < 0 || index > 2 || end == text || *end != '\0' || n < low[index] ||
        n > high[index]) {
        return false;
    }
    *fields[index] = static_cast<int>(n);
    return true;
}

// Arguments left out keep their values: "12 2" sets depth 12 and 2 threads and leaves the table at
// 16 MB. On failure, arguments before the bad one are already stored.
bool bench_parse_args(int argc, const char* const argv[], bench_args_t* args) {
    if (argc > 3) return false;
    for (int i = 0; i < argc; i++) {
        if (!bench_set_arg(args, i, argv[i])) return false;
    }
    return true;
}

void bench_list() {
    for (const char* fen : BenchPositions) printf("%s\n", fen);
}

void bench_run(const bench_args_t* args) {
    protocol_detach(true);
    execute("setoption name Hash value %d", args->hash_mb);
    execute("setoption name OwnBook value false");
    execute("setoption name Number of Threads value %d", args->threads);
    // Makes the first-use initialisation happen now, with the options above in place and outside
    // the timed part.
    execute("isready");

    int64_t total = 0;
    double seconds = 0.0;
    int index = 0;
    for (const char* fen : BenchPositions) {
        // Clears the table, so that a position's count does not depend on the ones before it.
        execute("ucinewgame");
        execute("position fen %s", fen);
        const double start = now_real();
        execute("go depth %d", args->depth);
        seconds += now_real() - start;
        const int64_t nodes = search_total_nodes();
        total += nodes;
        // Uses printf because send is muted while detached.
        printf("position %2d: %" PRId64 " nodes\n", ++index, nodes);
    }
    protocol_detach(false);
    printf("total time %.3f s, %d thread%s, depth %d\n", seconds, args->threads,
           args->threads == 1 ? "" : "s", args->depth);
    printf("%" PRId64 " nodes %.0f nps\n", total, seconds > 0.0 ? total / seconds : 0.0);
}
