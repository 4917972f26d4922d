// vireo_eval FEN
// Prints every term of the static evaluation of a position, White's point
// of view, opening and endgame, then the phase, the draw factors and the
// final score as the search sees it with the full window (side to move's
// point of view) on the last line: "score N".

#include <cstdio>
#include <initializer_list>

#include "base/send.h"
#include "board/fen.h"
#include "eval/eval.h"
#include "shell/main.h"
#include "shell/protocol.h"

static void row(const char name[], const int term[2]) {
    printf("%-16s %7d %7d\n", name, term[0], term[1]);
}

int main(int argc, char* argv[]) {
    if (argc != 2) {
        fprintf(stderr, "usage: vireo_eval FEN\n");
        return 2;
    }
    main_init();
    // The engine's own first-use initialisation builds the tables the
    // evaluation reads; only its replies are not wanted here.
    send_set_output(fopen("/dev/null", "w"));
    for (const char* command : {"setoption name Hash value 4", "setoption name OwnBook value false",
                                "setoption name Number of Threads value 1", "isready"}) {
        char line[64];
        snprintf(line, sizeof(line), "%s", command);
        protocol_execute(line);
    }

    static board_t board;
    Chess960 = fen_is_chess960(argv[1]);
    board_from_fen(&board, argv[1]);
    static eval_state_t state;
    eval_state_alloc(&state);
    eval_settings_read(&state.settings);
    eval_terms_t terms;
    const int score = eval_explain(&board, &state, &terms);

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
