// vireo_eval FEN
// Prints the static evaluation of a position term by term, the table of
// the protocol's "eval" (eval/explain.h), with the options at their
// defaults; its last line is "Final evaluation: ... (white side), ...
// (side to move)".

#include <cstdio>
#include <initializer_list>

#include "base/send.h"
#include "board/fen.h"
#include "eval/eval.h"
#include "eval/explain.h"
#include "shell/main.h"
#include "shell/protocol.h"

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
    send_set_output(stdout);

    static board_t board;
    Chess960 = fen_is_chess960(argv[1]);
    board_from_fen(&board, argv[1]);
    eval_settings_t settings;
    eval_settings_read(&settings);
    explain_send(&board, &settings);
    return 0;
}
