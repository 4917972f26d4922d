// Pseudo-legality of moves that did not come from a generator (table moves,
// killers) and the step from pseudo-legal to legal.
#pragma once

#include "board/attack.h"
#include "board/board.h"
#include "board/list.h"

bool move_is_pseudo(int move, board_t* board);
bool quiet_is_pseudo(int move, board_t* board);
bool pseudo_is_legal(int move, board_t* board);
// Drops the moves from `begin` on of a pseudo-legal list (not in check) that
// leave the king attacked, `pins` the mover's; the rest keep their order
// (their values are not kept).
void list_keep_legal(list_t* list, int begin, board_t* board, const pins_t* pins);
bool move_is_pseudo_debug(int move, board_t* board);
