// Static exchange evaluation: the material outcome of a move on its
// destination square, both sides recapturing with their least valuable man.
#pragma once

#include "board.h"

int see_move(int move, const board_t* board);
// Whether see_move(move, board) >= limit, found with no more of the
// exchange than it takes to decide.
bool see_at_least(int move, const board_t* board, int limit);
