// Play at a chosen strength (UCI_LimitStrength, UCI_Elo): the work a level
// may spend per move and how far its choice at the root may stray from the
// best line. A level is a node budget, so that it plays alike on any
// machine and at any time control, and a choice among its best few root
// moves by values perturbed with a noise that shrinks as the level rises.
#pragma once

#include <cstdint>

#include "tree/worker.h"

constexpr int StrengthEloMin = 1350;
constexpr int StrengthEloMax = 2500;
// The most root lines a limited search compares.
constexpr int StrengthLines = 4;
// A limited search completes this depth on every line whatever its budget:
// deep enough to see a mate in one, its own or its opponent's.
constexpr int StrengthDepthMin = 2;

struct strength_t {
    bool limited;
    int level;     // the internal level played (a UCI_Elo value's, through the curve)
    int64_t nodes; // the budget per move
    int lines;     // the root lines it searches and chooses among
    int noise;     // centipawns: the largest perturbation of a line's value
    uint64_t seed;
};

// The internal levels, the scale on which the weakening is defined and
// the calibration measured (the unlisted option "Strength Level").
constexpr int StrengthLevelMin = 500;
constexpr int StrengthLevelMax = 3500;

// The level of a UCI_Elo value (clamped to the range), through the
// calibration curve; unlimited when `limited` is false.
strength_t strength_of(bool limited, int elo, uint64_t seed);
// An internal level as it stands (clamped to its range), for calibration.
strength_t strength_of_level(int level, uint64_t seed);

// The line a limited search plays, among the `count` lines searched for the
// position of key `key`: the same level, seed, key and values give the same
// line.
int strength_choose(const strength_t* strength, const search_best_t lines[], int count,
                    uint64_t key);
