// The UCI command loop and the shell's state flags.
#pragma once

#include "board/board.h"

void loop();
void loop_step();
// The search's input service: serves one command waiting on standard
// input, if one is there and the engine is not detached; true when it did.
bool protocol_serve_waiting_line();
// The position of the last "position" command, which the next go searches.
const board_t* protocol_position();

// Executes one command line as the loop would (the line may be changed).
void protocol_execute(char line[]);
// While detached, searches neither read commands nor write protocol lines.
void protocol_detach(bool detached);
