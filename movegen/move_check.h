// Quiet moves that give check, and whether a move gives check.
#pragma once

#include "board/board.h"
#include "board/list.h"

void gen_quiet_checks(list_t* list, board_t* board);
bool move_is_check(int move, board_t* board);
