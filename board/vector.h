// Direction steps on the mailbox and the king-distance table.
#pragma once

constexpr int DeltaBias = 119;
constexpr int DeltaNb = 239;
constexpr int IncBias = 17;
constexpr int IncNb = 35;

// Direction tables, each closed by 0. Their entry order is the order in
// which the generators emit moves, which the search relies on. They are
// constants in the header so that a loop over one is unrolled with its
// steps built in.
inline constexpr int KnightInc[9] = {-33, -31, -18, -14, +14, +18, +31, +33, 0};
inline constexpr int BishopInc[5] = {-17, -15, +15, +17, 0};
inline constexpr int RookInc[5] = {-16, -1, +1, +16, 0};
inline constexpr int QueenInc[9] = {-17, -16, -15, -1, +1, +15, +16, +17, 0};
inline constexpr int KingInc[9] = {-17, -16, -15, -1, +1, +15, +16, +17, 0};
constexpr int PawnMoveInc[2] = {+16, -16};

extern int Distance[DeltaNb];

void vector_init();

bool delta_is_ok(int delta);
bool inc_is_ok(int inc);

inline int distance(int from, int to) { return Distance[DeltaBias + to - from]; }
