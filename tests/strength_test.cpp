// The levels of play and the choice among root lines: the range, the work
// and noise of each level, and the rules no noise may break.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "board/move.h"
#include "board/value.h"
#include "search/strength.h"

namespace {

// Root lines with these values, moves 1, 2, 3... (any distinct numbers do:
// the choice reads only the values and tells the lines apart by move).
std::vector<search_best_t> lines_of(const std::vector<int>& values) {
    std::vector<search_best_t> lines;
    for (size_t i = 0; i < values.size(); i++) {
        search_best_t line = {};
        line.move = static_cast<int>(i) + 1;
        line.value = values[i];
        lines.push_back(line);
    }
    return lines;
}

int choose(const strength_t& s, const std::vector<search_best_t>& lines, uint64_t key) {
    return strength_choose(&s, lines.data(), static_cast<int>(lines.size()), key);
}

constexpr int MateIn1 = ValueMate - 1;   // the side to move mates with its move
constexpr int MatedIn1 = -ValueMate + 2; // the move lets the opponent mate

} // namespace

// The work per line: a level that searches fewer lines spends its budget on
// fewer root moves.
double work_per_line(const strength_t& s) { return static_cast<double>(s.nodes) / s.lines; }

TEST(StrengthTest, LevelsSpanTheRangeWithMoreWorkAndLessNoiseAsTheyRise) {
    EXPECT_FALSE(strength_of(false, 2000, 0).limited);
    EXPECT_EQ(strength_of(true, 1000, 0).level, strength_of(true, StrengthEloMin, 0).level);
    EXPECT_EQ(strength_of(true, 9999, 0).level, strength_of(true, StrengthEloMax, 0).level);
    strength_t last = strength_of(true, StrengthEloMin, 0);
    for (int elo = StrengthEloMin + 50; elo <= StrengthEloMax; elo += 50) {
        const strength_t s = strength_of(true, elo, 0);
        EXPECT_TRUE(s.limited);
        EXPECT_GE(work_per_line(s), work_per_line(last)) << elo;
        EXPECT_LE(s.lines, last.lines) << elo;
        EXPECT_LE(s.noise, last.noise) << elo;
        last = s;
    }
    const strength_t bottom = strength_of(true, StrengthEloMin, 0);
    EXPECT_GT(work_per_line(last), 100 * work_per_line(bottom));
    EXPECT_GT(bottom.noise, 3 * last.noise);
}

TEST(StrengthTest, InternalLevelsBelowAndAboveTheTopRegime) {
    // Up to the top level four lines with noise; above it one line without,
    // at the same work per line where the two meet.
    const strength_t top = strength_of_level(2500, 0), above = strength_of_level(2501, 0);
    EXPECT_EQ(top.lines, StrengthLines);
    EXPECT_GT(top.noise, 0);
    EXPECT_EQ(above.lines, 1);
    EXPECT_EQ(above.noise, 0);
    EXPECT_NEAR(work_per_line(above), work_per_line(top), 0.01 * work_per_line(top));
    EXPECT_EQ(strength_of_level(0, 0).nodes, strength_of_level(StrengthLevelMin, 0).nodes);
    EXPECT_EQ(strength_of_level(99999, 0).nodes, strength_of_level(StrengthLevelMax, 0).nodes);
}

TEST(StrengthTest, ChoiceKeepsTheRulesNoNoiseBreaks) {
    struct {
        const char* what;
        std::vector<int> values;
        std::set<int> allowed; // the lines that may be chosen
    } const cases[] = {
        {"a mate found is played", {MateIn1, 50, 40, 30}, {0}},
        {"a later line's mate is played", {ValueMate - 5, ValueMate - 3, 10}, {1}},
        {"a move into mate is never chosen", {20, MatedIn1, MatedIn1, 15}, {0, 3}},
        {"when every move is mated, any may be", {MatedIn1, MatedIn1 - 2}, {0, 1}},
        {"a line further below the best than the noise is never chosen", {0, -500, -900}, {0}},
        {"a single line is the choice", {-30}, {0}},
    };
    for (const auto& c : cases) {
        const std::vector<search_best_t> lines = lines_of(c.values);
        for (int elo : {StrengthEloMin, 1800, StrengthEloMax}) {
            for (uint64_t key = 0; key < 200; key++) {
                const strength_t s = strength_of(true, elo, key % 7);
                EXPECT_EQ(c.allowed.count(choose(s, lines, key * 0x9E3779B97F4A7C15ull)), 1u)
                    << c.what << ", elo " << elo << ", key " << key;
            }
        }
    }
}

TEST(StrengthTest, ChoiceIsFixedBySeedAndPositionAndStraysMoreAtLowLevels) {
    const std::vector<search_best_t> lines = lines_of({30, 10, -20, -60});
    auto strays = [&lines](int elo, uint64_t seed) {
        const strength_t s = strength_of(true, elo, seed);
        int count = 0;
        for (uint64_t key = 1; key <= 1000; key++) {
            const int chosen = choose(s, lines, key * 0x2545F4914F6CDD1Dull);
            EXPECT_EQ(chosen, choose(s, lines, key * 0x2545F4914F6CDD1Dull));
            count += chosen != 0;
        }
        return count;
    };
    const int low = strays(StrengthEloMin, 1);
    EXPECT_GT(low, 300);
    EXPECT_LT(strays(StrengthEloMax, 1), low / 4);
    // Another seed, other choices, about as many.
    const strength_t a = strength_of(true, StrengthEloMin, 1),
                     b = strength_of(true, StrengthEloMin, 2);
    int differ = 0;
    for (uint64_t key = 1; key <= 1000; key++)
        differ += choose(a, lines, key) != choose(b, lines, key);
    EXPECT_GT(differ, 100);
    EXPECT_NEAR(strays(StrengthEloMin, 2), low, 150);
}

TEST(StrengthTest, RepeatedMoveInAStaleLineCountsOnce) {
    // A line left from the previous iteration may hold the move a deeper
    // line 0 now plays; its older, higher value must not win the choice.
    std::vector<search_best_t> lines = lines_of({0, 100, -10});
    lines[1].move = lines[0].move;
    for (uint64_t key = 0; key < 500; key++) {
        EXPECT_NE(choose(strength_of(true, StrengthEloMin, 3), lines, key), 1) << key;
    }
}
