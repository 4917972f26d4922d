// The static evaluation explained, term by term, as a table a person reads
// in a terminal: the protocol's "eval" and the vireo_eval tool print it.
#pragma once

#include "board/board.h"
#include "eval.h"

// Sends the table of the board's evaluation under the settings: a row per
// term with each side's own part and their difference (White's point of
// view), opening and endgame; the phase, the endgame scaling, what the
// search would make of the position, and last the line "Final evaluation:
// ... (white side), ... (side to move)" in centipawns. Returns the final
// value, the side to move's: the search's static value of the position
// with the full window (its lazy exits kept out). The caches are fresh,
// so every term follows the settings given.
int explain_send(const board_t* board, const eval_settings_t* settings);
