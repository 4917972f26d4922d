// The king-distance table and the direction checks.

#include "vector.h"

#include <cstdlib>

// Maps a square difference, offset by 119 to stay non-negative, to the larger of its rank and file
// distances; vector_init must fill it before distance() is used.
int Distance[DeltaNb];

void vector_init() {
    for (int delta = 0; delta < DeltaNb; delta++) Distance[delta] = -1;
    for (int dy = -7; dy <= 7; dy++) {
        for (int dx = -7; dx <= 7; dx++) {
            const int ax = abs(dx), ay = abs(dy);
            Distance[DeltaBias + dy * 16 + dx] = ax > ay ? ax : ay;
        }
    }
}

// File differences run from -7 to 7, so the low digit of a real difference is never 8.
bool delta_is_ok(int delta) { return delta >= -119 && delta <= 119 && (delta & 0xF) != 8; }

bool inc_is_ok(int inc) {
    for (int dir = 0; KingInc[dir] != 0; dir++) {
        if (KingInc[dir] == inc) return true;
    }
    return false;
}
