// The levels of play and the choice at the root of a limited search.

#include "strength.h"

#include <cmath>

#include "board/move.h"
#include "board/value.h"

namespace {

// The calibration: the ratings measured for internal levels (tools/
// calibration.sh: gauntlets at 10+0.1 against stockfish's levels and
// glaurung, rated on one scale by tools/calibrate.py, the confirming runs
// of earlier curves counted at the levels they played; neighbours that
// measured in the wrong order pooled into one point). A UCI_Elo value
// between two points plays the level interpolated between theirs; below
// the first, the first point's level.
struct curve_point_t {
    int elo;
    int level;
};
constexpr curve_point_t StrengthCurve[] = {
    {1315, 1350}, {1400, 1518}, {1416, 1550}, {1477, 1750}, {1560, 1800},
    {1681, 1968}, {1761, 2280}, {1850, 2328}, {1940, 2384}, {2017, 2394},
    {2067, 2400}, {2165, 2448}, {2183, 2475}, {2220, 2485}, {2342, 2500},
    {2362, 2550}, {2538, 2625}, {2544, 2642}, {2739, 2800},
};

// An internal level's work, lines and noise. Up to the top level a level
// compares StrengthLines lines, its budget doubling every LevelPerDoubling
// steps and its noise falling linearly (below the bottom level it goes on
// growing). Above the top level a level searches one line without noise,
// as at full strength, on a budget that starts at a quarter of the top
// level's (about the same work per line) and doubles at the same pace.
constexpr int LevelLow = 1350;
constexpr int LevelHigh = 2500;
constexpr double NodesLow = 256.0;
constexpr double NodesAboveHigh = 65536.0;
constexpr double LevelPerDoubling = 115.0;
constexpr int NoiseLow = 200;
constexpr int NoiseHigh = 20;

int level_of(int elo) {
    constexpr int last = sizeof(StrengthCurve) / sizeof(StrengthCurve[0]) - 1;
    if (elo <= StrengthCurve[0].elo) return StrengthCurve[0].level;
    for (int i = 1; i <= last; i++) {
        const curve_point_t a = StrengthCurve[i - 1], b = StrengthCurve[i];
        if (elo <= b.elo) return a.level + (elo - a.elo) * (b.level - a.level) / (b.elo - a.elo);
    }
    return StrengthCurve[last].level;
}

int64_t nodes_of(int level) {
    if (level > LevelHigh) {
        return std::llround(NodesAboveHigh * std::exp2((level - LevelHigh) / LevelPerDoubling));
    }
    return std::llround(NodesLow * std::exp2((level - LevelLow) / LevelPerDoubling));
}

int noise_of(int level) {
    if (level > LevelHigh) return 0;
    return NoiseLow + (level - LevelLow) * (NoiseHigh - NoiseLow) / (LevelHigh - LevelLow);
}

int lines_of(int level) { return level > LevelHigh ? 1 : StrengthLines; }

uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The perturbation of line `index`: uniform in 0..noise, fixed by the
// level, the seed and the position.
int noise_draw(const strength_t* strength, uint64_t key, int index) {
    const uint64_t draw =
        mix(mix(mix(strength->seed) ^ key) ^ (static_cast<uint64_t>(strength->level) << 8 | index));
    return static_cast<int>(draw % static_cast<uint64_t>(strength->noise + 1));
}

bool is_mated(int value) { return value_is_mate(value) && value < 0; }

// A line of the previous iteration may hold the move that an earlier,
// deeper line now plays: the earlier line is the one that counts.
bool counts(const search_best_t lines[], int index) {
    if (lines[index].move == NoMove) return false;
    for (int k = 0; k < index; k++) {
        if (lines[k].move == lines[index].move) return false;
    }
    return true;
}

} // namespace

strength_t strength_of_level(int level, uint64_t seed) {
    if (level < StrengthLevelMin) level = StrengthLevelMin;
    if (level > StrengthLevelMax) level = StrengthLevelMax;
    strength_t strength = {};
    strength.limited = true;
    strength.level = level;
    strength.nodes = nodes_of(level);
    strength.lines = lines_of(level);
    strength.noise = noise_of(level);
    strength.seed = seed;
    return strength;
}

strength_t strength_of(bool limited, int elo, uint64_t seed) {
    if (!limited) return strength_t{};
    if (elo < StrengthEloMin) elo = StrengthEloMin;
    if (elo > StrengthEloMax) elo = StrengthEloMax;
    return strength_of_level(level_of(elo), seed);
}

int strength_choose(const strength_t* strength, const search_best_t lines[], int count,
                    uint64_t key) {
    int top = 0;
    for (int i = 1; i < count; i++) {
        if (counts(lines, i) && lines[i].value > lines[top].value) top = i;
    }
    // A mate found is played: a level may blunder, not throw a won game.
    if (value_is_mate(lines[top].value) && lines[top].value > 0) return top;

    int chosen = top;
    int chosen_score = lines[top].value + noise_draw(strength, key, top);
    for (int i = 0; i < count; i++) {
        const search_best_t* line = &lines[i];
        if (i == top || !counts(lines, i)) continue;
        // A move that walks into a mate is never chosen over one that does not.
        if (is_mated(line->value) && !is_mated(lines[top].value)) continue;
        const int score = line->value + noise_draw(strength, key, i);
        if (score > chosen_score) {
            chosen = i;
            chosen_score = score;
        }
    }
    return chosen;
}
