// Pseudo-legality of moves that did not come from a generator (table moves,
// killers) and the step from pseudo-legal to legal.
#pragma once

#include "board/board.h"

bool move_is_pseudo(int move, board_t* board);
bool quiet_is_pseudo(int move, board_t* board);
bool pseudo_is_legal(int move, board_t* board);
bool move_is_pseudo_debug(int move, board_t* board);
