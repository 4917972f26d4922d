// Difference tables, king-zone tables and the attack queries, checked
// against small examples and against a plain 8x8 reading of the position.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/board.h"
#include "board/fen.h"
#include "engine_fixture.h"

namespace {

// Checks the engine's attack tables and attack queries against hand-written positions and against
// a deliberately simple second reading of the board. The helpers at the top turn a FEN string into
// an 8x8 grid and work out attackers, pins and king-zone rays from plain file and rank steps,
// without the engine's tables. The example tests pin down single rules, and the random-position
// tests then compare engine and helper on thousands of boards. The engine speaks in mailbox
// squares and the grid in file and rank, so the tests convert between them. Several random tests
// also count their hits, so that a sample without pins or checks cannot pass unnoticed.
int sq(const char* name) { return 16 * (4 + name[1] - '1') + 4 + name[0] - 'a'; }

// The position as an 8x8 grid of FEN letters ('.' empty), [file][rank].
struct grid_t {
    // Both indices start at 0, so at[4][0] is e1 and at[0][7] is a8.
    char at[8][8];

    // Reads only the piece placement, the part before the first space. FEN starts at the eighth
    // rank, hence rank 7 first and counting down at each slash.
    explicit grid_t(const std::string& fen) {
        // Every square starts empty, so a digit in the FEN only has to move the file on: in "4k3"
        // the 4 skips a to d and the king lands on file 4, the e-file.
        memset(at, '.', sizeof(at));
        int file = 0, rank = 7;
        for (char c : fen.substr(0, fen.find(' '))) {
            if (c == '/') {
                rank--;
                file = 0;
            } else if (c >= '1' && c <= '8') {
                file += c - '0';
            } else {
                at[file++][rank] = c;
            }
        }
    }
    static bool inside(int file, int rank) {
        return file >= 0 && file < 8 && rank >= 0 && rank < 8;
    }
    // Off the board the answer is '#', which is neither empty nor a man. The ray walks below loop
    // while they see '.', so this border mark is what ends them at the edge.
    char get(int file, int rank) const { return inside(file, rank) ? at[file][rank] : '#'; }
};

bool is_white(char c) { return c >= 'A' && c <= 'Z'; }
// The two marks must be ruled out first: neither is a capital letter, so is_white alone would
// count an empty square or the border as Black.
bool of_colour(char c, int colour) {
    return c != '.' && c != '#' && is_white(c) == (colour == White);
}
// Setting bit 0x20 turns a capital into its small letter, 'N' (0x4E) into 'n' (0x6E). The marks
// '.' and '#' already have that bit and stay as they are.
char kind(char c) { return static_cast<char>(c | 0x20); }
// Whether the man moves along a ray of this direction: a queen on both sorts, a bishop on
// diagonals, a rook on files and ranks. Only the signs of dx and dy matter, and both zero would be
// taken for a straight line.
bool slides(char c, int dx, int dy) {
    const bool diagonal = dx != 0 && dy != 0;
    return kind(c) == 'q' || kind(c) == (diagonal ? 'b' : 'r');
}
// The square number the engine uses, from file and rank counted from 0: rank plus 4 in the high
// four bits, file plus 4 in the low four. So a1 is 0x44, h4 is 0x7B and h8 is 0xBB, and the
// difference of two squares is 16 * dy + dx.
int mailbox(int file, int rank) { return 16 * (4 + rank) + 4 + file; }

const int Directions[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
const int Jumps[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};

// Men of `colour` that attack (file, rank), with their squares (mailbox).
std::vector<int> attackers(const grid_t& g, int file, int rank, int colour) {
    std::vector<int> found;
    // The search runs from the target outwards, so the pawn step is reversed: a White pawn that
    // attacks e4 stands on d3 or f3, one rank below.
    const int back = colour == White ? -1 : 1; // pawns attack forward
    for (int dx : {-1, 1}) {
        const char c = g.get(file + dx, rank + back);
        if (of_colour(c, colour) && kind(c) == 'p')
            found.push_back(mailbox(file + dx, rank + back));
    }
    for (const auto& j : Jumps) {
        const char c = g.get(file + j[0], rank + j[1]);
        if (of_colour(c, colour) && kind(c) == 'n')
            found.push_back(mailbox(file + j[0], rank + j[1]));
    }
    for (const auto& d : Directions) {
        const char c = g.get(file + d[0], rank + d[1]);
        if (of_colour(c, colour) && kind(c) == 'k')
            found.push_back(mailbox(file + d[0], rank + d[1]));
        // The walk stops at the first man or at the border, and only that man can be a sliding
        // attacker. What stands on the target itself is not looked at, so a man defended by its
        // own side counts as attacked.
        int f = file + d[0], r = rank + d[1];
        while (g.get(f, r) == '.') f += d[0], r += d[1];
        const char s = g.get(f, r);
        if (of_colour(s, colour) && slides(s, d[0], d[1])) found.push_back(mailbox(f, r));
    }
    return found;
}

// Looks from the king outwards: the first man met must be the one asked about, and the next one
// behind it an enemy slider fit for that line. With a king on g7 and a knight on e5 the step is
// (-1, -1): f6 is empty, e5 is the man, d4 and c3 are empty, and a bishop on b2 pins. Exactly one
// king of the colour is expected on the grid.
bool pinned(const grid_t& g, int file, int rank, int colour) {
    const char own_king = colour == White ? 'K' : 'k';
    int kf = -1, kr = -1;
    for (int f = 0; f < 8; f++) {
        for (int r = 0; r < 8; r++) {
            if (g.at[f][r] == own_king) kf = f, kr = r;
        }
    }
    const int dx = file - kf, dy = rank - kr;
    // The king's own square gives a zero step, with which the walk below would get nowhere, and a
    // square off the king's lines cannot be pinned. Both leave here.
    if ((dx == 0 && dy == 0) || !(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy))) return false;
    const int ux = (dx > 0) - (dx < 0), uy = (dy > 0) - (dy < 0);
    int f = kf + ux, r = kr + uy;
    while (g.get(f, r) == '.') f += ux, r += uy;
    // Another man stands nearer to the king and shields this one, so it is not pinned even with a
    // slider behind it.
    if (f != file || r != rank) return false;
    f += ux, r += uy;
    while (g.get(f, r) == '.') f += ux, r += uy;
    const char beyond = g.get(f, r);
    return of_colour(beyond, colour ^ 1) && slides(beyond, ux, uy);
}

// The number of king moves between two squares on an empty board: 1 means next to each other, 0
// the same square.
int king_distance(int dx, int dy) { return std::max(std::abs(dx), std::abs(dy)); }

// Unit steps (dx, dy) of a knight-free piece kind: 1 bishop, 2 rook, 3 queen.
std::vector<std::pair<int, int>> slider_steps(int code) {
    std::vector<std::pair<int, int>> steps;
    for (const auto& d : Directions) {
        const bool diagonal = d[0] != 0 && d[1] != 0;
        // Code 1 takes the diagonals, code 2 the straight lines, code 3 both. The knight's code 0
        // must not be passed: it would get the rook's steps.
        if (code == 3 || (code == 1) == diagonal) steps.emplace_back(d[0], d[1]);
    }
    return steps;
}

// The steps whose ray from the origin passes a square next to a king that
// stands (dx, dy) away.
std::vector<std::pair<int, int>> zone_steps(int code, int dx, int dy) {
    // Works on differences alone, with no board edge and no blockers, as the tables do. For a rook
    // with the king directly in front, (0, 1), three rays qualify: right and left at their first
    // square, and straight ahead at the second, beyond the king. The king's own square is at
    // distance 0 and does not count.
    std::vector<std::pair<int, int>> found;
    for (const auto& s : slider_steps(code)) {
        for (int m = 1; m <= 7; m++) {
            if (king_distance(m * s.first - dx, m * s.second - dy) == 1) {
                found.push_back(s);
                // One hit is enough, so a ray that passes several squares next to the king is
                // listed once.
                break;
            }
        }
    }
    return found;
}

std::vector<std::string> fields_of(const std::string& fen) {
    std::vector<std::string> fields;
    std::stringstream stream(fen);
    for (std::string field; stream >> field;) fields.push_back(field);
    return fields;
}

} // namespace

// ---------------------------------------------------------------------------
// Tables

TEST(AttackTables, DifferenceTables) {
    // The expected tables start at zero and are filled only for differences that can occur between
    // two board squares. The comparison then runs over the whole index range, so entries for
    // impossible differences must be zero too.
    std::vector<int> mask(DeltaNb, 0), line(DeltaNb, 0), all(DeltaNb, 0);
    for (int dy = -7; dy <= 7; dy++) {
        for (int dx = -7; dx <= 7; dx++) {
            // Negative differences are shifted by DeltaBias into the index range. With dx between
            // -7 and 7 and a stride of 16, no two pairs (dx, dy) share an entry.
            const int i = DeltaBias + 16 * dy + dx;
            const int ax = std::abs(dx), ay = std::abs(dy);
            const int unit = 16 * ((dy > 0) - (dy < 0)) + ((dx > 0) - (dx < 0));
            if ((ax == 1 && ay == 2) || (ax == 2 && ay == 1)) {
                mask[i] |= KnightBit;
                // A knight jump has no squares between its ends, so it is its own step in the
                // table of all increments and stays 0 in the table of lines.
                all[i] = 16 * dy + dx;
            }
            if (ax == ay && ax > 0) {
                mask[i] |= BishopBit;
                line[i] = all[i] = unit;
            }
            if ((ax == 0) != (ay == 0)) {
                mask[i] |= RookBit;
                line[i] = all[i] = unit;
            }
            if (std::max(ax, ay) == 1) mask[i] |= KingBit;
            // The difference is target minus origin: a White pawn attacks one rank up, a Black
            // pawn one rank down.
            if (dy == 1 && ax == 1) mask[i] |= WhitePawnBit;
            if (dy == -1 && ax == 1) mask[i] |= BlackPawnBit;
        }
    }
    for (int i = 0; i < DeltaNb; i++) {
        EXPECT_EQ(DeltaMask[i], mask[i]) << i - DeltaBias;
        EXPECT_EQ(DeltaIncLine[i], line[i]) << i - DeltaBias;
        EXPECT_EQ(DeltaIncAll[i], all[i]) << i - DeltaBias;
    }
    EXPECT_EQ(delta_mask(-17), KingBit + BishopBit + BlackPawnBit);
    // Holds the numeric value of the bits as well, which the line above, written with the names,
    // would not notice changing.
    EXPECT_EQ(delta_mask(-17), 168);
    EXPECT_EQ(delta_mask(+16), KingBit + RookBit);
    EXPECT_EQ(delta_mask(+33), KnightBit);
    EXPECT_EQ(delta_inc_line(+33), 0);
    EXPECT_EQ(delta_inc_all(+33), 33);
    // 0x77 is a1 to h8, seven steps of 17; below, -112 is seven steps of -16, straight down a
    // file.
    EXPECT_EQ(delta_inc_line(0x77), 17);
    EXPECT_EQ(delta_inc_line(-112), -16);
    EXPECT_TRUE(pseudo_attack(WhiteQueen, 0x77));
    EXPECT_TRUE(pseudo_attack(BlackQueen, -3));
    EXPECT_FALSE(pseudo_attack(WhiteRook, 0x77));
    EXPECT_FALSE(pseudo_attack(WhitePawn, -17));
    EXPECT_TRUE(pseudo_attack(BlackPawn, -17));
}

TEST(AttackTables, IncMaskAndPieceCode) {
    for (int inc = -17; inc <= 17; inc++) {
        int want = 0;
        if (inc == 15 || inc == -15 || inc == 17 || inc == -17) want = BishopBit;
        if (inc == 1 || inc == -1 || inc == 16 || inc == -16) want = RookBit;
        // The table and its accessor are both compared, so a wrong bias in either one shows.
        EXPECT_EQ(IncMask[IncBias + inc], want) << inc;
        EXPECT_EQ(inc_mask(inc), want) << inc;
    }
    for (int code = 0; code < 256; code++) {
        // Knight, bishop, rook and queen have the codes 0 to 3, which index the king-zone tables.
        // Pawns, kings and the other byte values must give -1, the sign by which callers can tell
        // that no table exists.
        int want = -1;
        if (code == WhiteKnight || code == BlackKnight) want = 0;
        if (code == WhiteBishop || code == BlackBishop) want = 1;
        if (code == WhiteRook || code == BlackRook) want = 2;
        if (code == WhiteQueen || code == BlackQueen) want = 3;
        EXPECT_EQ(PieceCode[code], want) << code;
    }
}

TEST(AttackTables, KingZoneExamples) {
    // Each case gives the king's square minus the piece's, and the differences from the piece to
    // its targets beside the king, in table order. For the bishop, 0x76 is six files and seven
    // ranks: after six diagonal steps it stands directly below the king, and 6 * 17 is 102.
    const struct {
        int code, delta;
        std::vector<int> targets;
    } cases[] = {
        {2, +16, {+1, +32}},                       // rook with the king directly in front
        {0, +1, {+18, -14}},                       // knight with the king beside it
        {3, +16, {+1, +32}},                       // the queen keeps the first two of five rays
        {1, 0x76, {+102}},                         // bishop a1, king g8: the ray reaches g7
        {2, 0x16, {+5}},                           // rook a7, king g8: f7
        {2, 0x77, {}},                             // rook a1, king h8
        {2, 7 - 32, {}},                           // rook a3, king h1: the rank passes two away
        {0, 0, {}},                                // knight on the king's square
        {0, 0x77, {}},       {1, +16, {+17, +15}}, // bishop below the king
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << c.code << " delta " << c.delta);
        const int i = DeltaBias + c.delta;
        // Must hold before the targets are read, as the expected size drives the loop. The entry
        // behind the last target is 0, which can end a walk because no target is the piece's own
        // square.
        ASSERT_EQ(PieceDeltaSize[c.code][i], static_cast<int>(c.targets.size()));
        for (size_t k = 0; k < c.targets.size(); k++) {
            EXPECT_EQ(PieceDeltaDelta[c.code][i][k], c.targets[k]) << k;
        }
        EXPECT_EQ(PieceDeltaDelta[c.code][i][c.targets.size()], 0);
    }
}

TEST(AttackTables, KingZoneTargetsAreTheFirstSquaresNextToTheKing) {
    for (int dy = -7; dy <= 7; dy++) {
        for (int dx = -7; dx <= 7; dx++) {
            const int delta = 16 * dy + dx;
            const int i = DeltaBias + delta;
            SCOPED_TRACE(::testing::Message() << "delta " << delta);

            // Knight: the jumps that land next to the king (never more than two).
            std::vector<int> jumps;
            for (const auto& j : Jumps) {
                // With the king one file to the right, (1, 0), only the jumps (2, 1) and (2, -1)
                // land beside it, giving 18 and -14.
                if (king_distance(j[0] - dx, j[1] - dy) == 1) jumps.push_back(16 * j[1] + j[0]);
            }
            ASSERT_LE(jumps.size(), 2u);
            ASSERT_EQ(PieceDeltaSize[0][i], static_cast<int>(jumps.size()));
            std::vector<int> got(PieceDeltaDelta[0][i], PieceDeltaDelta[0][i] + jumps.size());
            // Both lists are sorted because this test fixes which jumps are stored, not their
            // order.
            std::sort(got.begin(), got.end());
            std::sort(jumps.begin(), jumps.end());
            EXPECT_EQ(got, jumps);
            EXPECT_EQ(PieceDeltaDelta[0][i][jumps.size()], 0);

            // Sliders: one target per ray that passes next to the king, at
            // the first such square, at most two of them.
            for (int code = 1; code <= 3; code++) {
                const auto steps = zone_steps(code, dx, dy);
                const int size = PieceDeltaSize[code][i];
                // A king close by can be touched by more rays than the two a table entry holds.
                // Which two are kept is left open here; the examples above fix it for some cases.
                ASSERT_EQ(size, static_cast<int>(std::min<size_t>(2, steps.size()))) << code;
                EXPECT_EQ(PieceDeltaDelta[code][i][size], 0) << code;
                for (int k = 0; k < size; k++) {
                    const int target = PieceDeltaDelta[code][i][k];
                    // Finds the ray that the stored target lies on. It must be one of those that
                    // pass next to the king, or the target is wrong whatever its distance.
                    const auto step = std::find_if(steps.begin(), steps.end(), [&](const auto& s) {
                        for (int m = 1; m <= 7; m++) {
                            if (16 * m * s.second + m * s.first == target) return true;
                        }
                        return false;
                    });
                    ASSERT_NE(step, steps.end()) << code << " target " << target;
                    // The walk ends because zone_steps listed this step only after finding such a
                    // square within seven steps. The target must be the first one on the ray, not
                    // a later one.
                    int m = 1;
                    while (king_distance(m * step->first - dx, m * step->second - dy) != 1) m++;
                    EXPECT_EQ(target, 16 * m * step->second + m * step->first) << code;
                }
                if (size == 2) {
                    // As each target is the first fitting square of its ray, two different targets
                    // also mean two different rays.
                    EXPECT_NE(PieceDeltaDelta[code][i][0], PieceDeltaDelta[code][i][1]);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// is_attacked

TEST(IsAttacked, Examples) {
    // The colour is the attacking side, and the squares asked about may be empty or hold a man of
    // either colour. White is to move in all these positions, though Black's attacks are asked for
    // too: the side to move must not matter.
    const struct {
        const char* fen;
        const char* square;
        int colour;
        bool attacked;
    } cases[] = {
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", "e4", Black, true},
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", "c4", Black, true},
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", "d4", Black, false},
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", "e6", Black, false}, // pawns take forward only
        {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", "e4", Black, false},
        {"4k3/8/8/7P/8/8/8/4K3 w - - 0 1", "g6", White, true},
        {"4k3/8/8/7P/8/8/8/4K3 w - - 0 1", "a6", White, false},
        {"4k3/8/8/P7/8/8/8/4K3 w - - 0 1", "h6", White, false},
        {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", "b3", White, true},
        {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", "c2", White, true},
        {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", "h2", White, false},
        {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", "g3", White, false},
        // A man defended by its own side counts as attacked.
        {"4k3/8/8/8/3P4/8/1B6/4K3 w - - 0 1", "d4", White, true},
        {"4k3/8/8/8/3P4/8/1B6/4K3 w - - 0 1", "f6", White, false},
        {"4k3/8/8/8/3P4/8/1B6/4K3 w - - 0 1", "a1", White, true},
        // The king stands in the way of the rook like any other man.
        {"8/8/8/8/8/8/8/r3K2k w - - 0 1", "d1", Black, true},
        {"8/8/8/8/8/8/8/r3K2k w - - 0 1", "e1", Black, true},
        {"8/8/8/8/8/8/8/r3K2k w - - 0 1", "f1", Black, false},
        {"8/8/8/8/8/8/8/r3K2k w - - 0 1", "g1", Black, true}, // by the king
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e2", White, true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e3", White, false},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e2", Black, false},
        {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", "h8", White, true},
        {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", "a8", White, true},
        {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", "b3", White, false},
    };
    for (const auto& c : cases) {
        auto board = board_load(c.fen);
        EXPECT_EQ(is_attacked(board.get(), sq(c.square), c.colour), c.attacked)
            << c.fen << " " << c.square << " by " << (c.colour == White ? "White" : "Black");
    }
}

TEST(IsAttacked, AgreesWithAPlainBoardReading) {
    for (const std::string& fen : random_positions(1000, 21)) {
        auto board = board_load(fen);
        const grid_t grid(fen);
        for (int file = 0; file < 8; file++) {
            for (int rank = 0; rank < 8; rank++) {
                for (int colour : {White, Black}) {
                    // Only whether there is an attacker is compared. All 64 squares are asked for
                    // both colours, which makes 128 queries a position.
                    const bool want = !attackers(grid, file, rank, colour).empty();
                    ASSERT_EQ(is_attacked(board.get(), mailbox(file, rank), colour), want)
                        << fen << " square " << char('a' + file) << rank + 1 << " colour "
                        << colour;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// line_is_empty

TEST(LineIsEmpty, Examples) {
    auto board = board_load("4k3/8/8/8/3P4/8/8/4K3 w - - 0 1");
    // Only the squares strictly between the ends count: a4 to d4 is empty although a pawn stands
    // on d4, while a4 to h4 runs through it. Squares a knight's jump apart, such as b1 and c3,
    // have nothing between them and count as empty.
    const struct {
        const char *from, *to;
        bool empty;
    } cases[] = {
        {"a1", "h8", false}, {"h8", "a1", false}, {"a1", "c3", true}, {"e1", "e8", true},
        {"e8", "e1", true},  {"a4", "h4", false}, {"a4", "d4", true}, {"d4", "h4", true},
        {"b1", "c3", true},  {"g1", "f3", true},  {"d4", "e6", true}, {"e4", "e5", true},
        {"a7", "g1", false}, {"a7", "b6", true},  {"h1", "a8", true}, {"c3", "e5", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(line_is_empty(board.get(), sq(c.from), sq(c.to)), c.empty) << c.from << c.to;
    }
}

// ---------------------------------------------------------------------------
// is_pinned

TEST(IsPinned, Examples) {
    // The cases vary one condition at a time: the kind of the slider, its colour, a second man on
    // the line, and the line itself. In the shielding case the pawn on c5 is the next man behind
    // b5, and it hides the rook on h5.
    const struct {
        const char* name;
        const char* fen;
        const char* square;
        int colour;
        bool pinned;
    } cases[] = {
        {"black bishop pins", "k7/6K1/8/4N3/8/8/1b6/8 w - - 0 1", "e5", White, true},
        {"own bishop behind", "k7/6K1/8/4N3/8/8/1B6/8 w - - 0 1", "e5", White, false},
        {"queen pins on a diagonal", "k7/6K1/8/4N3/8/8/1q6/8 w - - 0 1", "e5", White, true},
        {"rook on a diagonal", "k7/6K1/8/4N3/8/8/1r6/8 w - - 0 1", "e5", White, false},
        {"two men between", "k7/6K1/8/4N3/3P4/8/1b6/8 w - - 0 1", "e5", White, false},
        {"two men between, near one", "k7/6K1/8/4N3/3P4/8/1b6/8 w - - 0 1", "d4", White, false},
        {"enemy man between", "k7/6K1/8/4N3/3p4/8/1b6/8 w - - 0 1", "e5", White, false},
        {"rook pins on a file", "4r2k/8/8/8/4R3/8/8/4K3 w - - 0 1", "e4", White, true},
        {"bishop on a file", "4b2k/8/8/8/4R3/8/8/4K3 w - - 0 1", "e4", White, false},
        {"queen pins on a rank", "7k/8/8/8/8/8/8/K2N3q w - - 0 1", "d1", White, true},
        {"nothing behind", "7k/8/8/8/4R3/8/8/4K3 w - - 0 1", "e4", White, false},
        {"off the king's lines", "4r2k/8/8/8/8/5N2/8/4K3 w - - 0 1", "f3", White, false},
        {"the king itself", "4r2k/8/8/8/8/8/8/4K3 w - - 0 1", "e1", White, false},
        {"black knight", "4k3/4n3/8/8/8/8/8/K3R3 b - - 0 1", "e7", Black, true},
        {"pawn pinned on a rank", "8/8/8/KP5r/8/8/8/7k w - - 0 1", "b5", White, true},
        {"black pawn shields", "8/8/8/KPp4r/8/8/8/7k w - - 0 1", "b5", White, false},
        {"pinner next to the man", "7k/8/8/8/8/2b5/3P4/4K3 w - - 0 1", "d2", White, true},
        {"adjacent pinned man", "7k/8/8/8/8/8/8/2rNK3 w - - 0 1", "d1", White, true},
    };
    for (const auto& c : cases) {
        auto board = board_load(c.fen);
        EXPECT_EQ(is_pinned(board.get(), sq(c.square), c.colour), c.pinned) << c.name;
    }
}

TEST(IsPinned, AgreesWithAPlainBoardReading) {
    int pins = 0;
    for (const std::string& fen : random_positions(4000, 33)) {
        auto board = board_load(fen);
        const grid_t grid(fen);
        for (int file = 0; file < 8; file++) {
            for (int rank = 0; rank < 8; rank++) {
                const char c = grid.at[file][rank];
                // A pin is asked only of a man, in its own colour. Kings are included and must
                // come out as not pinned.
                if (c == '.') continue;
                const int colour = is_white(c) ? White : Black;
                const bool want = pinned(grid, file, rank, colour);
                pins += want;
                ASSERT_EQ(is_pinned(board.get(), mailbox(file, rank), colour), want)
                    << fen << " " << c << " on " << char('a' + file) << rank + 1;
            }
        }
    }
    EXPECT_GT(pins, 50) << "pins seen"; // the sample does contain pins
}

// ---------------------------------------------------------------------------
// attack_set

TEST(AttackSet, CheckersInOrder) {
    // The direction is the step from the king towards a sliding checker: e1 to a rook on e8 gives
    // +16, e1 to a rook on a1 gives -1. Pawns and knights give 0, since there is no line to block.
    const struct {
        const char* name;
        const char* fen;
        std::vector<std::pair<const char*, int>> checkers; // square, direction
    } cases[] = {
        {"no check", StartFen, {}},
        {"rook before knight", "4r2k/8/8/8/8/5n2/8/4K3 w - - 0 1", {{"e8", +16}, {"f3", 0}}},
        {"two pawns, right one first", "7k/8/8/8/8/8/3p1p2/4K3 w - - 0 1", {{"f2", 0}, {"d2", 0}}},
        {"pawn before piece", "7k/8/8/8/8/3n4/5p2/4K3 w - - 0 1", {{"f2", 0}, {"d3", 0}}},
        {"black king, pawns", "4k3/3P1P2/8/8/8/8/8/4K3 b - - 0 1", {{"f7", 0}, {"d7", 0}}},
        {"blocked rook", "4r2k/8/8/8/4B3/5n2/8/4K3 w - - 0 1", {{"f3", 0}}},
        {"queen on a diagonal", "7k/8/8/8/7q/8/8/4K3 w - - 0 1", {{"h4", +17}}},
        {"queen before rook", "7k/8/8/8/7q/8/8/r3K3 w - - 0 1", {{"h4", +17}, {"a1", -1}}},
        {"bishop down left", "4k3/8/8/8/8/8/8/B3K2R b - - 0 1", {}},
        {"bishop checks black", "4k3/8/8/1B6/8/8/8/4K3 b - - 0 1", {{"b5", -17}}},
        {"rook from below", "4k3/8/8/8/8/8/8/4RK2 b - - 0 1", {{"e1", -16}}},
        {"knight and bishop", "4k3/8/3N4/1B6/8/8/8/4K3 b - - 0 1", {{"b5", -17}, {"d6", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto board = board_load(c.fen);
        attack_t attack;
        // Fills the record with junk first, so the end marks checked below must really be written
        // by attack_set and cannot be zeros that happened to be there.
        memset(&attack, 0x33, sizeof(attack));
        attack_set(&attack, board.get());
        ASSERT_EQ(attack.checker_count, static_cast<int>(c.checkers.size()));
        for (size_t i = 0; i < c.checkers.size(); i++) {
            EXPECT_EQ(attack.checker_square[i], sq(c.checkers[i].first)) << i;
            EXPECT_EQ(attack.checker_direction[i], c.checkers[i].second) << i;
        }
        // The lists are closed behind the last checker by NoSquare and direction 0. Without a
        // check that is the very first entry.
        EXPECT_EQ(attack.checker_square[c.checkers.size()], NoSquare);
        EXPECT_EQ(attack.checker_direction[c.checkers.size()], 0);
        EXPECT_TRUE(attack_is_ok(&attack));
        EXPECT_EQ(attack_is_check(&attack), !c.checkers.empty());
        EXPECT_EQ(board_is_check(board.get()), !c.checkers.empty());
    }
}

TEST(AttackSet, AgreesWithAPlainBoardReading) {
    const std::string order = "kqrbn"; // list order of the pieces
    int checks = 0;
    for (const std::string& fen : random_positions(3000, 45)) {
        auto board = board_load(fen);
        const grid_t grid(fen);
        // The second FEN field is the side to move; its king is the one whose checkers attack_set
        // lists.
        const int me = fields_of(fen)[1] == "w" ? White : Black;
        int kf = 0, kr = 0;
        for (int f = 0; f < 8; f++) {
            for (int r = 0; r < 8; r++) {
                if (grid.at[f][r] == (me == White ? 'K' : 'k')) kf = f, kr = r;
            }
        }
        std::vector<int> pawns, pieces;
        for (int from : attackers(grid, kf, kr, me ^ 1)) {
            // Undoes the mailbox numbering: 0x7B has the low half 11 and the high half 7, so file
            // 7 and rank 3, which is h4.
            const char c = grid.at[(from & 0xF) - 4][(from >> 4) - 4];
            (kind(c) == 'p' ? pawns : pieces).push_back(from);
        }
        // Pawns on the file to the right of the king come first; pieces
        // follow in list order: kind, then square.
        std::sort(pawns.begin(), pawns.end(), [](int a, int b) { return (a & 0xF) > (b & 0xF); });
        std::sort(pieces.begin(), pieces.end(), [&](int a, int b) {
            // The sort key is the place of the kind in "kqrbn" and then the square from 0 to 63.
            // Pairs compare by the first part and look at the second only for two pieces of one
            // kind.
            const auto rank_of = [&](int s) {
                return std::make_pair(order.find(kind(grid.at[(s & 0xF) - 4][(s >> 4) - 4])),
                                      SquareTo64[s]);
            };
            return rank_of(a) < rank_of(b);
        });
        std::vector<int> want = pawns;
        want.insert(want.end(), pieces.begin(), pieces.end());
        // No legal move gives check with more than two men at once, so a larger count would mean a
        // bad sample or a bad plain reading, not a fault of the engine.
        ASSERT_LE(want.size(), 2u) << fen;
        checks += !want.empty();

        attack_t attack;
        attack_set(&attack, board.get());
        ASSERT_TRUE(attack_is_ok(&attack)) << fen;
        ASSERT_EQ(attack.checker_count, static_cast<int>(want.size())) << fen;
        const int king = mailbox(kf, kr);
        for (size_t i = 0; i < want.size(); i++) {
            EXPECT_EQ(attack.checker_square[i], want[i]) << fen;
            const char c = grid.at[(want[i] & 0xF) - 4][(want[i] >> 4) - 4];
            // Pawns must be told apart here, because their square lies on a diagonal of the king
            // and delta_inc_line would give a step. For h4 and a king on e1 the difference is 51,
            // three steps of 17, so the direction is 17.
            const int dir = (kind(c) == 'p' || kind(c) == 'n') ? 0 : delta_inc_line(want[i] - king);
            EXPECT_EQ(attack.checker_direction[i], dir) << fen;
        }
    }
    EXPECT_GT(checks, 50) << "checks seen";
}

TEST(AttackSet, RecordPredicate) {
    auto board = board_load("4r2k/8/8/8/8/5n2/8/4K3 w - - 0 1");
    attack_t good;
    attack_set(&good, board.get());
    ASSERT_TRUE(attack_is_ok(&good));
    EXPECT_FALSE(attack_is_ok(nullptr));

    // Each case starts again from the good record and breaks one field, so a rejection can have
    // only that one cause. The good one holds two checkers, the rook with direction 16 and the
    // knight with 0.
    attack_t bad = good;
    bad.checker_count = 3;
    EXPECT_FALSE(attack_is_ok(&bad));
    bad = good;
    bad.checker_count = -1;
    EXPECT_FALSE(attack_is_ok(&bad));
    bad = good;
    bad.checker_direction[0] = 2;
    EXPECT_FALSE(attack_is_ok(&bad));
    bad = good;
    bad.checker_direction[0] = 33; // a knight jump is no direction
    EXPECT_FALSE(attack_is_ok(&bad));
    bad = good;
    // The low half is 3, one file to the left of the a-file, so this is a border square and not
    // one of the board.
    bad.checker_square[1] = 0x43;
    EXPECT_FALSE(attack_is_ok(&bad));
    bad = good;
    // With two checkers, entry 2 is the end mark: it must be NoSquare, and its direction, tried
    // next, must be 0.
    bad.checker_square[2] = E4;
    EXPECT_FALSE(attack_is_ok(&bad));
    bad = good;
    bad.checker_direction[2] = 1;
    EXPECT_FALSE(attack_is_ok(&bad));
}

// ---------------------------------------------------------------------------
// piece_attack_king

TEST(PieceAttackKing, Examples) {
    // A piece bears on the king when it can get at a square beside it; attacking the king alone is
    // not enough, as the knight on b6 against a8 shows. A blocker two squares from the king does
    // no harm: from a7 towards g8 a man on d7 stops the rook, one on e7 does not.
    const struct {
        const char* name;
        const char* fen;
        int piece;
        const char *from, *king;
        bool bears;
    } cases[] = {
        {"rook along rank 7", "6k1/R7/8/8/8/8/8/4K3 w - - 0 1", WhiteRook, "a7", "g8", true},
        {"blocked three away", "6k1/R1p5/8/8/8/8/8/4K3 w - - 0 1", WhiteRook, "a7", "g8", false},
        {"blocked on d7", "6k1/R2p4/8/8/8/8/8/4K3 w - - 0 1", WhiteRook, "a7", "g8", false},
        {"blocker two away counts", "6k1/R3p3/8/8/8/8/8/4K3 w - - 0 1", WhiteRook, "a7", "g8",
         true},
        {"rook a1, king h8", "7k/8/8/8/8/8/8/R3K3 w - - 0 1", WhiteRook, "a1", "h8", false},
        {"rank two away only", "8/8/8/8/8/R7/8/K6k w - - 0 1", WhiteRook, "a3", "h1", false},
        {"rank next to the king", "8/8/8/8/8/8/R7/K6k w - - 0 1", WhiteRook, "a2", "h1", true},
        {"bishop long diagonal", "6k1/8/8/8/8/8/8/B3K3 w - - 0 1", WhiteBishop, "a1", "g8", true},
        {"bishop blocked on e5", "6k1/8/8/4p3/8/8/8/B3K3 w - - 0 1", WhiteBishop, "a1", "g8",
         false},
        {"bishop blocked on f6", "6k1/8/5p2/8/8/8/8/B3K3 w - - 0 1", WhiteBishop, "a1", "g8", true},
        {"queen up the file", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", WhiteQueen, "d1", "e8", true},
        {"queen blocked", "4k3/8/8/8/3p4/8/8/3QK3 w - - 0 1", WhiteQueen, "d1", "e8", false},
        {"black rook on white king", "4k3/8/8/8/8/8/r7/6K1 w - - 0 1", BlackRook, "a2", "g1", true},
        {"knight next to the zone", "6k1/8/5N2/8/8/8/8/4K3 b - - 0 1", WhiteKnight, "f6", "g8",
         true},
        {"knight far away", "7k/8/8/8/8/8/8/N3K3 w - - 0 1", WhiteKnight, "a1", "h8", false},
        {"knight check, no zone square", "k7/8/1N6/8/8/8/8/4K3 b - - 0 1", WhiteKnight, "b6", "a8",
         false},
        {"knight beside the king", "4k3/8/8/8/8/8/8/NK6 w - - 0 1", WhiteKnight, "a1", "b1", true},
        {"knight beside, jumps off board", "6Nk/8/8/8/8/8/8/4K3 b - - 0 1", WhiteKnight, "g8", "h8",
         false},
    };
    for (const auto& c : cases) {
        auto board = board_load(c.fen);
        // Guards the case table itself: a piece or square that does not match the FEN would
        // otherwise test something else.
        ASSERT_EQ(board->squares[sq(c.from)], c.piece) << c.name;
        EXPECT_EQ(piece_attack_king(board.get(), c.piece, sq(c.from), sq(c.king)), c.bears)
            << c.name;
    }
}

TEST(PieceAttackKing, AgreesWithAPlainBoardReading) {
    int compared = 0, bearing = 0;
    for (const std::string& fen : random_positions(3000, 57)) {
        auto board = board_load(fen);
        const grid_t grid(fen);
        for (int colour : {White, Black}) {
            const int king = king_square(board.get(), colour);
            const int kf = (king & 0xF) - 4, kr = (king >> 4) - 4;
            for (int file = 0; file < 8; file++) {
                for (int rank = 0; rank < 8; rank++) {
                    const char c = grid.at[file][rank];
                    const int from = mailbox(file, rank);
                    const int piece = board->squares[from];
                    // Pawns and kings have a negative code and no king-zone table, so they must be
                    // left out before the code is used.
                    if (c == '.' || PieceCode[piece] < 0) continue;
                    const int dx = kf - file, dy = kr - rank;
                    bool want = false;
                    if (kind(c) == 'n') {
                        for (const auto& j : Jumps) {
                            // The tables know differences only, so the board edge matters here: a
                            // knight on g8 beside a king on h8 has both its fitting jumps off the
                            // board.
                            want |= grid_t::inside(file + j[0], rank + j[1]) &&
                                    king_distance(j[0] - dx, j[1] - dy) == 1;
                        }
                    } else {
                        const auto steps = zone_steps(PieceCode[piece], dx, dy);
                        // The tables drop the further rays, and the grid cannot tell which two
                        // were kept, so such a position has no certain answer to compare.
                        if (steps.size() > 2) continue; // only the first two rays are kept
                        for (const auto& s : steps) {
                            int f = file + s.first, r = rank + s.second;
                            for (; grid_t::inside(f, r); f += s.first, r += s.second) {
                                // The distance is tested before the blocker, so a man standing two
                                // away from the king does not stop the ray. Distance 2 suffices
                                // only because zone_steps already chose rays that go on to touch
                                // the king's neighbours; a rook on a3 against h1 passes two away
                                // and has no such ray.
                                if (king_distance(f - kf, r - kr) <= 2) {
                                    want = true;
                                    break;
                                }
                                if (grid.at[f][r] != '.') break;
                            }
                        }
                    }
                    compared++;
                    bearing += want;
                    ASSERT_EQ(piece_attack_king(board.get(), piece, from, king), want)
                        << fen << " " << c << " on " << char('a' + file) << rank + 1;
                }
            }
        }
    }
    EXPECT_GT(compared, 5000) << "compared";
    EXPECT_GT(bearing, 1000);
}

// The evaluation's test by sets must say what the walk says, for every man
// of either side against both kings, blocked ways and board edges included.
TEST(PieceAttackKing, BySetsAgreesWithTheWalk) {
    int bearing = 0;
    for (const std::string& fen : random_positions(3000, 91)) {
        auto board = board_load(fen);
        const uint64_t men = board->occupied[White] | board->occupied[Black];
        for (int king_colour : {White, Black}) {
            const int king = king_square(board.get(), king_colour);
            for (int colour : {White, Black}) {
                const uint64_t bears = men_bearing_on_king(board.get(), men, colour, king);
                uint64_t seen = 0;
                // The piece list is in the order king, queens, rooks, bishops, knights and ends
                // with NoSquare. Starting at entry 1 skips the king, and pawns are kept in a list
                // of their own.
                for (const int* ptr = &board->piece_list[colour][1]; *ptr != NoSquare; ptr++) {
                    const int piece = board->squares[*ptr];
                    const bool want = piece_attack_king(board.get(), piece, *ptr, king);
                    bearing += want;
                    seen |= square_bit(*ptr);
                    ASSERT_EQ((bears & square_bit(*ptr)) != 0, want)
                        << fen << " man on " << std::hex << *ptr << " king on " << king;
                }
                // Whatever was not visited must be clear in the set as well: the king, the pawns
                // and the other side's men, besides the empty squares.
                ASSERT_EQ(bears & ~seen, 0u) << fen << " bearing from an empty square";
            }
        }
    }
    // Agreement on "does not bear" alone would prove little, so a good number of bearing men must
    // have been met.
    EXPECT_GT(bearing, 1000);
}
