// The commands that show a position rather than search it, as the field's
// engines answer them on the protocol's input: "d" (the board, its FEN, key
// and checkers), "go perft N" (the move generator's count per root move)
// and "eval" (the static evaluation term by term).
#pragma once

#include "board/board.h"

// "d": the board from rank 8 down, the side to move, then the lines
// "Fen: ...", "Key: ..." and "Checkers: ..." that scripts read. The FEN
// carries `move_number`, which the board does not keep.
void inspect_board(const board_t* board, int move_number);

// "go perft N": "move: count" for each legal move, a blank line and
// "Nodes searched: total". `stop` is asked now and then whether to give up
// (it serves the input that waits); a count given up says so and no total.
void inspect_perft(const board_t* board, int depth, bool (*stop)());
