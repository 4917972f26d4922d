// vireo_eval FEN
// Prints every term of the static evaluation of a position, White's point
// of view, opening and endgame, then the phase, the draw factors and the
// final score as the search sees it with the full window (side to move's
// point of view) on the last line: "score N".

#include <cstdio>

#include "board/fen.h"
#include "eval/eval.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/pst.h"
#include "search/search.h"
#include "shell/main.h"

static void row(const char name[], const int term[2]) {
    printf("%-16s %7d %7d\n", name, term[0], term[1]);
}

int main(int argc, char* argv[]) {
    if (argc != 2) {
        fprintf(stderr, "usage: vireo_eval FEN\n");
        return 2;
    }
    main_init();
    NumberThreads = 1;
    pawn_init();
    pawn_alloc();
    material_init();
    material_alloc();
    pst_init();
    eval_init();

    static board_t board;
    board_from_fen(&board, argv[1]);
    eval_terms_t terms;
    const int score = eval_explain(&board, 0, &terms);

    printf("%-16s %7s %7s\n", "term", "opening", "endgame");
    row("material", terms.material);
    row("piece-square", terms.pst);
    row("tempo", terms.tempo);
    row("patterns", terms.pattern);
    row("pawn structure", terms.pawn);
    row("king safety", terms.king);
    row("passed pawns", terms.passed);
    row("piece activity", terms.activity);
    printf("phase %d (0 opening .. 256 endgame)\n", terms.phase);
    printf("scale white %d black %d (sixteenths)\n", terms.scale[0], terms.scale[1]);
    printf("blended %d (White's point of view, before scaling)\n", terms.blended);
    printf("score %d\n", score);
    return 0;
}
