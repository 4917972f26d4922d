// Static exchange evaluation: the material outcome of a move on its
// destination square, both sides recapturing with their least valuable man.
#pragma once

#include "board.h"

int see_move(int move, const board_t* board);
