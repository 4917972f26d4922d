// Direction tables. Their entry order is the order in which the generators
// emit moves, which the search relies on.

#include "vector.h"

#include <cstdlib>

const int KnightInc[9] = {-33, -31, -18, -14, +14, +18, +31, +33, 0};
const int BishopInc[5] = {-17, -15, +15, +17, 0};
const int RookInc[5] = {-16, -1, +1, +16, 0};
const int QueenInc[9] = {-17, -16, -15, -1, +1, +15, +16, +17, 0};
const int KingInc[9] = {-17, -16, -15, -1, +1, +15, +16, +17, 0};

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

bool delta_is_ok(int delta) { return delta >= -119 && delta <= 119 && (delta & 0xF) != 8; }

bool inc_is_ok(int inc) {
    for (int dir = 0; KingInc[dir] != 0; dir++) {
        if (KingInc[dir] == inc) return true;
    }
    return false;
}
