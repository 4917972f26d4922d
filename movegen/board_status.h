// The position status queries that need the move generator: mate,
// stalemate, and the draw by the 50-move rule or by repetition (which a
// mate on the hundredth reversible ply overrides). Check and legality need
// only the attack tables and stay with the board.
#pragma once

#include "board/board.h"

bool board_is_mate(board_t* board);
bool board_is_stalemate(board_t* board);
bool board_is_repetition(board_t* board);
// How many times the position occurred before since the last capture or
// pawn move: two makes it a threefold repetition.
int board_repetition_count(const board_t* board);
