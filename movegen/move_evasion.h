// Answers to a check: king steps, captures of a single checker and
// interpositions on the line of a checking slider.
#pragma once

#include "board/attack.h"
#include "board/board.h"
#include "board/list.h"

void gen_legal_evasions(list_t* list, board_t* board, const attack_t* attack);
void gen_pseudo_evasions(list_t* list, board_t* board, const attack_t* attack);
bool legal_evasion_exist(board_t* board, const attack_t* attack);
