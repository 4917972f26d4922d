// Building the piece-square table of the board from the option weights.
#pragma once

#include "board/pst.h"

void pst_init();
