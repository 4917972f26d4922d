// vireo_perft [--divide] [--time] FEN DEPTH
// Counts the leaf nodes of the legal move tree with the engine's own
// generator, make and unmake. The count is alone on the last line; with
// --divide, the count under each root move comes first, in move text; with
// --time, the speed goes to standard error. Chess960 FENs (X-FEN,
// Shredder-FEN) are read as they are.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/util.h"
#include "board/fen.h"
#include "board/move.h"
#include "movegen/perft.h"
#include "shell/main.h"

static void print_root_move(int move, int64_t nodes) {
    char text[8];
    move_to_string(move, text, sizeof(text));
    printf("%s: %lld\n", text, static_cast<long long>(nodes));
}

static void usage() {
    fprintf(stderr, "usage: vireo_perft [--divide] [--time] FEN DEPTH\n");
    exit(2);
}

int main(int argc, char* argv[]) {
    bool divide = false, timed = false;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-' && argv[arg][1] == '-'; arg++) {
        if (strcmp(argv[arg], "--divide") == 0) {
            divide = true;
        } else if (strcmp(argv[arg], "--time") == 0) {
            timed = true;
        } else {
            usage();
        }
    }
    if (argc - arg != 2) usage();
    const char* fen = argv[arg];
    const int depth = atoi(argv[arg + 1]);
    if (depth < 0) usage();

    main_init();
    // A Chess960 FEN is counted and written (castling as the king taking its
    // rook) as Chess960 without being told.
    Chess960 = fen_is_chess960(fen);
    static board_t board;
    board_from_fen(&board, fen);

    my_timer_t timer;
    my_timer_reset(&timer);
    my_timer_start(&timer);
    perft_t perft;
    perft_start(&perft, nullptr);
    const long long total = divide && depth >= 1
                                ? perft_divide(&board, depth, &perft, print_root_move)
                                : perft_count(&board, depth, &perft);
    if (timed) {
        const double seconds = my_timer_elapsed_real(&timer);
        fprintf(stderr, "%lld nodes in %.3f s: %.0f nps\n", total, seconds,
                seconds > 0.0 ? total / seconds : 0.0);
    }
    printf("%lld\n", total);
    return 0;
}
