// The piece-square table, filled by the evaluation's start-up routine.

#include "pst.h"

int16_t Pst[12][64][StageNb];
