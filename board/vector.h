// Direction steps on the mailbox and the king-distance table.
#pragma once

constexpr int DeltaBias = 119;
constexpr int DeltaNb = 239;
constexpr int IncBias = 17;
constexpr int IncNb = 35;

extern const int KnightInc[9];
extern const int BishopInc[5];
extern const int RookInc[5];
extern const int QueenInc[9];
extern const int KingInc[9];
constexpr int PawnMoveInc[2] = {+16, -16};

extern int Distance[DeltaNb];

void vector_init();

bool delta_is_ok(int delta);
bool inc_is_ok(int inc);

inline int distance(int from, int to) { return Distance[DeltaBias + to - from]; }
