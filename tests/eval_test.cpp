// The evaluation driver and its board terms: documented scores, patterns,
// piece activity, king safety, passed pawns, draw scaling, the lazy exits,
// the option weights, and colour and file symmetry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/value.h"
#include "engine_fixture.h"
#include "eval/eval.h"
#include "eval/explain.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/recog.h"

namespace {

// ---- positions -----------------------------------------------------------

std::vector<std::string> split(const std::string& text, char separator) {
    // An empty text gives no parts, and a separator at the very end adds no empty part, while two
    // separators side by side leave an empty part between them.
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
    return parts;
}

// The inverse of split for FEN fields and ranks: the separator goes before each part but the
// first, so an empty list gives an empty text.
std::string join(const std::vector<std::string>& parts, char separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); i++)
        text += (i == 0 ? "" : std::string(1, separator)) + parts[i];
    return text;
}

// One FEN rank as eight characters, '.' for an empty square, and back.
std::string expand(const std::string& rank) {
    std::string cells;
    for (const char c : rank) {
        // The cast matters because std::isdigit is undefined for a negative char.
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // A digit stands for that many empty squares: '3' minus '0' is 3, which appends three
            // dots.
            cells += std::string(c - '0', '.');
        } else {
            cells += c;
        }
    }
    return cells;
}

// Undoes expand. A run of dots is only counted, and its length is written when a man or the end of
// the rank closes it. The mirrored cells "......p." become "6p1".
std::string compress(const std::string& cells) {
    std::string rank;
    int empty = 0;
    for (const char c : cells) {
        if (c == '.') {
            empty++;
            continue;
        }
        if (empty > 0) rank += static_cast<char>('0' + empty);
        rank += c;
        empty = 0;
    }
    // Closes a run that reaches the edge of the board. Without it "......p." would come back as
    // "6p" and the rank would be one square short.
    if (empty > 0) rank += static_cast<char>('0' + empty);
    return rank;
}

// Digits have no upper case, so they pass through unchanged and a whole FEN rank can be run
// through this without telling men from empty squares.
char swap_case(char c) {
    return std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                       : static_cast<char>(std::toupper(c));
}

// Ranks reversed and colours swapped: the same position for the other side.
std::string flip_colours(const std::string& fen) {
    // The text must hold at least the first four FEN fields, since they are read by index with no
    // check of the count. The move counters, where present, are left as they are.
    std::vector<std::string> fields = split(fen, ' ');
    std::vector<std::string> ranks = split(fields[0], '/');
    // FEN lists rank 8 first, so turning the list round puts White's first rank where Black's was.
    // The order inside each rank stays, because a colour flip keeps the files.
    std::reverse(ranks.begin(), ranks.end());
    for (std::string& rank : ranks) {
        for (char& c : rank) c = swap_case(c);
    }
    fields[0] = join(ranks, '/');
    fields[1].assign(1, fields[1] == "w" ? 'b' : 'w');
    if (fields[2] != "-") {
        std::string castle;
        // The rights are rebuilt in the order KQkq instead of being swapped in place, so the
        // result can be compared as text with what board_fen writes. "Kq" becomes "Qk"; swapping
        // each letter where it stands would give "kQ".
        for (const char right : std::string("KQkq")) {
            if (fields[2].find(swap_case(right)) != std::string::npos) castle += right;
        }
        fields[2] = castle;
    }
    // Only the rank digit of the en passant square changes: e3, behind a white pawn that has just
    // moved two squares, becomes e6, behind a black one.
    if (fields[3] != "-") fields[3][1] = fields[3][1] == '3' ? '6' : '3';
    return join(fields, ' ');
}

// Files reversed; only for positions without castling rights.
std::string mirror_files(const std::string& fen) {
    // The side to move and the counters stay, so the result is the same position seen in a mirror.
    // The rank must be expanded before it is reversed, because the digits alone do not say which
    // square a man stands on.
    std::vector<std::string> fields = split(fen, ' ');
    std::vector<std::string> ranks = split(fields[0], '/');
    for (std::string& rank : ranks) {
        std::string cells = expand(rank);
        std::reverse(cells.begin(), cells.end());
        rank = compress(cells);
    }
    fields[0] = join(ranks, '/');
    // The codes of 'a' and 'h' add up to the codes of any file and its mirror file, so subtracting
    // gives the mirror: 'c' becomes 'f'.
    if (fields[3] != "-") fields[3][0] = static_cast<char>('a' + 'h' - fields[3][0]);
    return join(fields, ' ');
}

// The suite's positions come first and the random ones after them. A fixed seed gives the same
// list on each run, so a failure can be repeated.
std::vector<std::string> suite_and_random(int count, unsigned seed) {
    std::vector<std::string> fens;
    for (const perft_case_t& c : perft_suite()) fens.push_back(c.fen);
    for (const std::string& fen : random_positions(count, seed)) fens.push_back(fen);
    return fens;
}

// The terms come back from White's point of view, but the score put in value is for the side to
// move, so with Black to move the two have opposite signs. Callers that need only the terms leave
// value out.
eval_terms_t explain(const std::string& fen, int* value = nullptr) {
    auto board = board_load(fen);
    eval_terms_t terms{};
    const int v = eval_explain(board.get(), engine_eval(), &terms);
    if (value != nullptr) *value = v;
    return terms;
}

// The window spans the mate scores, so no rough value can fall far enough outside it to end the
// evaluation early. The result is the complete score for the side to move.
int full_eval(const std::string& fen) {
    auto board = board_load(fen);
    return eval(board.get(), -ValueMate, ValueMate, engine_eval());
}

// Fresh, empty tables: changing the thread count reallocates them, so that
// records come from the current weights.
void fresh_tables() {
    // Two steps, so that the count really changes on the way and ends at one thread again.
    engine_setoption("Number of Threads", "2");
    engine_setoption("Number of Threads", "1");
}

// Phase 0 takes the opening value alone and 256 the endgame value alone; 20 and 10 at phase 128
// give 15. The division truncates toward zero, so negating both inputs negates the result exactly,
// which the colour symmetry of the scores depends on.
int blend(int opening, int endgame, int phase) {
    return (opening * (256 - phase) + endgame * phase) / 256;
}

// The fixture for the tests that may change options. Options and tables belong to the whole
// process, so whatever a test sets is undone after it, even when the test fails, and the next one
// starts from the defaults.
class EvalTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // The options go back first and the tables are emptied second. In the other order, records
        // could still be filled under the old weights.
        engine_reset_options();
        fresh_tables();
    }
};

// ---- documented scores -----------------------------------------------------

TEST_F(EvalTest, DocumentedScores) {
    // The two armies cancel out, so only the move counts: the opening tempo of 20 at phase 0. It
    // is 20 for either side because eval scores for the side to move.
    EXPECT_EQ(full_eval(StartFen), 20);
    EXPECT_EQ(full_eval("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 20);

    auto board = board_load(StartFen);
    play(board.get(), {"e2e4"});
    // Black is to move after e2e4, so -28 means that White stands 28 better.
    EXPECT_EQ(eval(board.get(), -ValueMate, ValueMate, engine_eval()), -28);

    // Bare kings: endgame tempo 10 at phase 256, scaled by 2/16.
    EXPECT_EQ(full_eval("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), 1);
    EXPECT_EQ(full_eval("4k3/8/8/8/8/8/8/4K3 b - - 0 1"), 1);

    // Queen or rook each: both factors 0, whatever the position.
    const char* zero[] = {
        "3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", "3qk3/8/8/8/8/8/8/3QK3 b - - 0 1",
        "7k/8/8/8/8/8/1q6/Q3K3 w - - 0 1", "r3k3/8/8/8/8/8/8/R3K3 w - - 0 1",
        "7k/R7/8/8/8/8/r7/4K3 b - - 0 1",  "r3k3/8/8/8/8/8/8/R3K3 b - - 0 1",
    };
    for (const char* fen : zero) {
        SCOPED_TRACE(fen);
        EXPECT_EQ(full_eval(fen), 0);
        auto b = board_load(fen);
        // The score 0 lies below this window of one point. Zero factors must still give exactly 0,
        // not a rough value that would do as a bound.
        EXPECT_EQ(eval(b.get(), 5, 6, engine_eval()), 0);
    }
}

// The tempo is stated from White's view, so it turns negative when Black is to move. The two
// positions also pin both ends of the phase: 0 with all the men on the board, 256 with kings and
// pawns alone.
TEST_F(EvalTest, TempoAndPhase) {
    const eval_terms_t white = explain(StartFen);
    EXPECT_EQ(white.tempo[0], 20);
    EXPECT_EQ(white.tempo[1], 10);
    EXPECT_EQ(white.phase, 0);
    const eval_terms_t black = explain("4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 b - - 0 1");
    EXPECT_EQ(black.tempo[0], -20);
    EXPECT_EQ(black.tempo[1], -10);
    EXPECT_EQ(black.phase, 256);
}

TEST_F(EvalTest, Patterns) {
    const struct {
        const char* fen;
        // Both numbers are from White's view: a white piece that is shut in lowers them and a
        // black one raises them. Matches add up, so the bishop on a7 (-100, -100) and the rook
        // shut in on h1 (-50, 0) make -150 and -100.
        int opening, endgame;
    } cases[] = {
        {StartFen, 0, 0},
        {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", -100, -100},
        {"1B2k3/2p5/8/8/8/8/8/4K3 w - - 0 1", -100, -100},
        {"4k3/7B/6p1/8/8/8/8/4K3 w - - 0 1", -100, -100},
        {"4k1B1/5p2/8/8/8/8/8/4K3 w - - 0 1", -100, -100},
        {"4k3/8/8/8/8/1P6/b7/4K3 w - - 0 1", 100, 100},
        {"4k3/8/8/8/8/8/2P5/1b2K3 w - - 0 1", 100, 100},
        {"4k3/8/8/8/8/6P1/7b/4K3 w - - 0 1", 100, 100},
        {"4k3/8/8/8/8/8/5P2/4K1b1 w - - 0 1", 100, 100},
        {"4k3/8/B7/1p6/8/8/8/4K3 w - - 0 1", -50, -50},
        {"4k3/8/7B/6p1/8/8/8/4K3 w - - 0 1", -50, -50},
        {"4k3/8/8/8/1P6/b7/8/4K3 w - - 0 1", 50, 50},
        {"4k3/8/8/8/6P1/7b/8/4K3 w - - 0 1", 50, 50},
        // A bishop behind its own centre pawn with the square ahead taken.
        {"4k3/8/8/8/8/3n4/3P4/2B1K3 w - - 0 1", -50, 0},
        {"4k3/8/8/8/8/3P4/3P4/2B1K3 w - - 0 1", -50, 0},
        {"4k3/8/8/8/8/8/3P4/2B1K3 w - - 0 1", 0, 0},
        {"4k3/8/8/8/8/4N3/4P3/4KB2 w - - 0 1", -50, 0},
        {"2b1k3/3p4/3n4/8/8/8/8/4K3 w - - 0 1", 50, 0},
        {"4kb2/4p3/4p3/8/8/8/8/4K3 w - - 0 1", 50, 0},
        // A rook shut in by its own king.
        {"4k3/8/8/8/8/8/8/6KR w - - 0 1", -50, 0},
        {"4k3/8/8/8/8/8/7R/5K2 w - - 0 1", -50, 0},
        {"4k3/8/8/8/8/8/R7/1K6 w - - 0 1", -50, 0},
        {"4k3/8/8/8/8/8/8/RK6 w - - 0 1", -50, 0},
        {"4k3/8/8/8/8/8/8/2K4R w - - 0 1", 0, 0},
        {"rk6/8/8/8/8/8/8/4K3 w - - 0 1", 50, 0},
        {"5kr1/8/8/8/8/8/8/4K3 w - - 0 1", 50, 0},
        {"4k3/7r/8/8/8/8/8/4K3 w - - 0 1", 0, 0},
        // Pieces of the wrong colour match nothing; rows add up.
        {"4k3/b7/1P6/8/8/8/8/4K3 w - - 0 1", 0, 0},
        {"4k3/B7/1p6/8/8/8/8/6KR w - - 0 1", -150, -100},
        {"1B2k3/2p4B/6p1/8/8/8/8/4K3 w - - 0 1", -200, -200},
    };
    for (const auto& c : cases) {
        const eval_terms_t terms = explain(c.fen);
        EXPECT_EQ(terms.pattern[0], c.opening) << c.fen;
        EXPECT_EQ(terms.pattern[1], c.endgame) << c.fen;
    }
}

// ---- piece activity ----------------------------------------------------------

TEST_F(EvalTest, PieceActivity) {
    // The first row adds up from the figures given above it: in the opening 2 x -8, 2 x -15 and 2
    // x -22 make -90, in the endgame 2 x -8, 2 x -15 and 2 x -34 make -114, which leaves nothing
    // for the queen.
    const struct {
        const char* name;
        const char* fen;
        // From White's view. The outpost rows isolate one bonus: the knight on e5 has 10 by
        // itself, 24 with one pawn guarding it and 31 with two, and falls back to 10 once a black
        // pawn attacks it. Its endgame value stays 8 throughout.
        int opening, endgame;
    } cases[] = {
        // Knights -8 each, bishops -15 each, rooks -22 and -34 each.
        {"start pieces against a bare king", "4k3/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",
         -90, -114},
        {"start position", StartFen, 0, 0},
        {"rook on the king's open file", "4k3/8/8/8/8/8/8/Q3R1K1 b - - 0 1", 40, 30},
        {"rook beside the king's file", "3k4/8/8/8/8/8/8/Q3R1K1 w - - 0 1", 30, 30},
        {"rook on an open file, no king attack", "4k3/8/8/8/8/8/8/N3R1K1 b - - 0 1", 12, 22},
        {"knight outpost, two protectors", "4k3/pppppppp/8/4N3/3P1P2/8/8/4K3 w - - 0 1", 31, 8},
        {"knight outpost, one protector", "4k3/pppppppp/8/4N3/3P4/8/8/4K3 w - - 0 1", 24, 8},
        {"knight, no protector", "4k3/pppppppp/8/4N3/8/8/8/4K3 w - - 0 1", 10, 8},
        {"knight attacked by a pawn", "4k3/ppp1pppp/3p4/4N3/3P1P2/8/8/4K3 w - - 0 1", 10, 8},
        {"rook on the seventh, nothing to attack", "8/R7/4k3/8/8/8/8/4K3 w - - 0 1", 28, 38},
        {"rook on the seventh, king on the eighth", "4k3/R7/8/8/8/8/8/4K3 w - - 0 1", 48, 78},
        {"rook on the seventh, pawn on it", "8/R6p/4k3/8/8/8/8/4K3 w - - 0 1", 48, 78},
        {"queen on the seventh", "4k3/Q7/8/8/8/8/8/4K3 w - - 0 1", 18, 20},
        {"bishop looks forward only", "k7/6B1/8/8/8/8/8/4K3 w - - 0 1", -3, -5},
        // Where a slider's lines stop: the edge, at once or after empty
        // squares, and men of either side, for lines that rise and fall.
        {"rook in the corner, stopped by its king", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 16, 22},
        {"black rook in the corner", "r3k3/8/8/8/8/8/8/4K3 b - - 0 1", -16, -22},
        {"rook among pawns and a knight", "4k3/8/2p5/8/2R1n2P/8/2P5/2K5 w - - 0 1", -24, -22},
        {"bishop behind its own pawn", "5k2/8/8/8/3P4/8/8/B3K3 w - - 0 1", -5, -5},
        {"black bishop up to a knight", "4k2b/p7/8/8/3N4/8/P7/4K3 b - - 0 1", 11, 11},
        {"bishops in the corners", "4k3/p7/8/8/8/8/P7/b3K2B w - - 0 1", 33, 35},
        {"crowded lines", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         22, 12},
    };
    // Many rows differ from a neighbour in one feature, so the failing row points to the rule. The
    // rook on the seventh has 28 and 38 with nothing to attack, and 48 and 78 once a king on the
    // eighth or a pawn on the seventh gives it a target.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const eval_terms_t terms = explain(c.fen);
        EXPECT_EQ(terms.activity[0], c.opening) << c.fen;
        EXPECT_EQ(terms.activity[1], c.endgame) << c.fen;
    }
}

// ---- king safety -------------------------------------------------------------

TEST_F(EvalTest, Shelter) {
    // shelter_square returns a penalty, so larger is worse. Pawns on their first squares in front
    // of the king still cost 11, not 0.
    auto board = board_load(StartFen);
    for (const int sq : {E1, G1, B1}) EXPECT_EQ(shelter_square(board.get(), sq, White), 11);
    for (const int sq : {E8, G8, B8}) EXPECT_EQ(shelter_square(board.get(), sq, Black), 11);

    board = board_load("1n1qk3/8/8/8/8/6P1/5P1P/6K1 w - - 0 1");
    EXPECT_EQ(shelter_square(board.get(), G1, White), 22);
    board = board_load("1n1qk3/8/8/8/8/8/5P1P/6K1 w - - 0 1");
    // With no pawn on the g-file the front file costs 72, against 22 for the pawn on g3 above.
    EXPECT_EQ(shelter_square(board.get(), G1, White), 72);
    // A black pawn on g4 storms the king: 20.
    board = board_load("1n1qk3/8/8/8/6p1/8/5P1P/6K1 w - - 0 1");
    EXPECT_EQ(shelter_square(board.get(), G1, White), 92);
    // Edge files: the a-file looks at b only, with the open-side table.
    board = board_load("4k3/8/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(shelter_square(board.get(), A1, White), 72 + 36);
    board = board_load("4k3/8/8/8/8/1P6/8/K7 w - - 0 1");
    // The b-pawn on b3 costs 14 here as the neighbouring file of a1, but 22 below as the front
    // file of b1: the same pawn is weighed by a different table according to its place beside the
    // king.
    EXPECT_EQ(shelter_square(board.get(), A1, White), 72 + 14);
    board = board_load("4k3/8/8/8/8/1P6/P7/1K6 w - - 0 1");
    // b1: closed side a (a2: 0), front b (b3: 22), open side c (none: 36).
    EXPECT_EQ(shelter_square(board.get(), B1, White), 22 + 36);
    // Pawns behind the king do not shelter it.
    board = board_load("K3k3/8/8/8/8/8/5PPP/8 w - - 0 1");
    // The square is an argument and need not hold the king, which stands on a8 here. Seen from g3
    // the pawns on the second rank are behind, so all three files count as empty: 72 for the front
    // and 36 for each side, 144 in all.
    EXPECT_EQ(shelter_square(board.get(), G3, White), 72 + 36 + 36);
}

// The king term is the shelter penalty with the sign turned, plus the storm once more and the
// attackers near the king. With no g-pawn and a black pawn on g4 the shelter is 72 + 20 = 92, and
// the storm's second 20 gives -112.
TEST_F(EvalTest, KingSafety) {
    // The enemy needs a queen and another piece for the term to apply at all, as the two "no term"
    // rows show. That is why the shelter rows give Black a knight on b8 as well as the queen.
    const struct {
        const char* name;
        const char* fen;
        // A castling right averages the king's own square with the square it could castle to. On
        // e1 the penalty is 108, on g1 it is 11, and (108 + 11) / 2 gives 59. On the queen side e1
        // costs 144 and b1 costs 11, which gives 77.
        int king;
    } cases[] = {
        {"start", StartFen, 0},
        {"perfect shelter", "1n1qk3/8/8/8/8/8/5PPP/6K1 w - - 0 1", -11},
        {"g-pawn on g3", "1n1qk3/8/8/8/8/6P1/5P1P/6K1 w - - 0 1", -22},
        {"no g-pawn", "1n1qk3/8/8/8/8/8/5P1P/6K1 w - - 0 1", -72},
        {"storm counted twice", "1n1qk3/8/8/8/6p1/8/5P1P/6K1 w - - 0 1", -112},
        {"storm from the fifth rank", "1n1qk3/8/8/6p1/8/8/5P1P/6K1 w - - 0 1", -92},
        {"storm from the third rank", "1n1qk3/8/8/8/8/6p1/5P1P/6K1 w - - 0 1", -132},
        {"storm on the side files", "1n1qk3/8/8/8/5p1p/8/6P1/6K1 w - - 0 1", -152},
        {"castling square halves the penalty", "1n1qk3/8/8/8/8/8/5PPP/4K2R w K - 0 1", -59},
        {"no castling right", "1n1qk3/8/8/8/8/8/5PPP/4K2R w - - 0 1", -108},
        {"queen-side castling square", "1n1qk3/8/8/8/8/8/PPP5/R3K3 w Q - 0 1", -77},
        {"queen and rook bear on the king", "4kr2/8/8/8/7q/8/5PPP/6K1 w - - 0 1", -71},
        {"queen, rook and knight", "4kr2/8/8/8/7q/4n3/5PPP/6K1 w - - 0 1", -116},
        {"the rook's file blocked before the zone", "4kr2/8/8/5p2/7q/8/5PPP/6K1 w - - 0 1", -31},
        {"queen and bishop", "4k3/8/1b6/8/7q/8/5PPP/6K1 w - - 0 1", -61},
        {"the bishop's diagonal blocked", "4k3/8/1b6/2p5/7q/8/5PPP/6K1 w - - 0 1", -11},
        {"a man where the diagonal meets the zone", "4k3/8/1b6/8/7q/4P3/5PPP/6K1 w - - 0 1", -61},
        {"queen alone: no term", "3qk3/8/8/8/8/8/8/6K1 w - - 0 1", 0},
        {"queen and pawns: no term", "3qk3/pppp4/8/8/8/8/8/6K1 w - - 0 1", 0},
        {"Black's king", "6k1/5p1p/8/8/8/8/8/1N1QK3 b - - 0 1", 72},
    };
    // The attack rows share the perfect shelter of 11, so the rest is the attack: queen and rook
    // add 60, queen and bishop 50, and queen, rook and knight 105. Blocking the bishop's diagonal
    // before the zone brings the row back to -11.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const eval_terms_t terms = explain(c.fen);
        EXPECT_EQ(terms.king[0], c.king) << c.fen;
        // King safety counts in the opening alone; its endgame half stays 0 in every row.
        EXPECT_EQ(terms.king[1], 0) << c.fen;
    }
}

// ---- passed pawns ------------------------------------------------------------

TEST_F(EvalTest, PassedPawns) {
    // The rule of the square depends on who moves. Against the pawn on a4 the king on f7 needs
    // five steps to a8. With White to move it has made only four when the pawn has promoted; with
    // Black to move its fifth step takes on a8, and the endgame value drops from 122 to 46.
    const struct {
        const char* name;
        const char* fen;
        // From White's view. The opening value follows the rank, 16 on the fourth and 28 on the
        // fifth, so the row with passed pawns on c4 and e5 expects 44. On one file only the front
        // pawn counts: a second pawn on a3 leaves the 16 and 126 of the pawn on a4 unchanged.
        int opening, endgame;
    } cases[] = {
        {"third rank", "4k3/8/8/8/8/P7/8/4K3 w - - 0 1", 10, 20},
        {"second rank, unstoppable", "7k/8/8/8/8/8/P7/4K3 w - - 0 1", 10, 20},
        {"rule of the square", "7k/8/8/8/P7/8/8/4K3 w - - 0 1", 16, 126},
        {"rule of the square, two pawns on the file", "7k/8/8/8/P7/P7/8/4K3 w - - 0 1", 16, 126},
        {"king inside the square", "8/8/2k5/8/P7/8/8/4K3 w - - 0 1", 16, 40},
        {"square with White to move", "8/5k2/8/8/P7/8/8/4K3 w - - 0 1", 16, 122},
        {"square with Black to move", "8/5k2/8/8/P7/8/8/4K3 b - - 0 1", 16, 46},
        {"king escort", "8/K2k4/1P6/8/8/8/8/8 w - - 0 1", 46, 594},
        {"king in front of a rook pawn", "8/K2k4/P7/8/8/8/8/8 w - - 0 1", 46, 128},
        {"king beside the promotion square only", "K7/8/3k4/1P6/8/8/8/8 w - - 0 1", 28, 83},
        {"free path", "1n2k3/8/8/4P3/8/8/8/4K3 w - - 0 1", 28, 79},
        {"advance loses the pawn", "4k3/6n1/8/4P3/8/8/8/4K3 w - - 0 1", 28, 61},
        {"blocked", "4k3/8/4n3/4P3/8/8/8/4K3 w - - 0 1", 28, 61},
        {"a rook behind takes once it advances", "4k3/8/8/4P3/8/8/4r3/K7 w - - 0 1", 28, 61},
        {"a bishop's line to the square", "4k3/8/8/4P3/8/8/b7/K7 w - - 0 1", 28, 61},
        {"the bishop's line blocked", "4k3/8/8/4P3/2P5/8/b7/K7 w - - 0 1", 44, 121},
        // Each kind that can take on the stop square holds the pawn back.
        {"a queen's rank to the square", "4k3/8/q7/4P3/8/8/8/K7 w - - 0 1", 28, 61},
        {"a queen's diagonal to the square", "4k3/8/8/4P3/8/7q/8/K7 w - - 0 1", 28, 61},
        {"a queen behind takes once it advances", "4k3/8/8/4P3/8/8/4q3/K7 w - - 0 1", 28, 61},
        {"the enemy king beside the square", "8/5k2/8/4P3/8/8/8/K7 w - - 0 1", 28, 55},
        {"Black's pawn, a queen on the last rank", "8/8/8/K7/8/7k/4p3/Q7 b - - 0 1", -70, -205},
        {"not passed", "4k3/3p4/8/4P3/8/8/8/4K3 w - - 0 1", 0, 0},
        {"Black's pawn", "4k3/8/8/p7/8/8/8/7K b - - 0 1", -16, -126},
    };
    // The rows with a pawn on e5 turn on its next square. A free advance is worth 79 in the
    // endgame, but 61 when e6 is occupied or a black piece could take there, including a rook or
    // queen behind the pawn whose line opens as it moves.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const eval_terms_t terms = explain(c.fen);
        EXPECT_EQ(terms.passed[0], c.opening) << c.fen;
        EXPECT_EQ(terms.passed[1], c.endgame) << c.fen;
    }
}

// ---- draw scaling and the clamp ----------------------------------------------

TEST_F(EvalTest, OppositeBishopsHalveTheWinningSide) {
    int value;
    // Three pawns to one: White's 16 becomes 8, Black's 4 stays.
    eval_terms_t terms = explain("4k3/4b2p/8/8/2P5/1P6/P7/4KB2 w - - 0 1", &value);
    EXPECT_EQ(terms.scale[White], 8);
    EXPECT_EQ(terms.scale[Black], 4);
    // A fatal check, because the sign of the blended score decides whose factor applies, and the
    // line below is written for White's.
    ASSERT_GT(terms.blended, 0);
    EXPECT_EQ(value, terms.blended * 8 / 16);
    // For this position the blended score is 239, and 239 * 8 / 16 is 119. An even score would be
    // halved exactly and could not tell truncation from other rounding.
    EXPECT_EQ(terms.blended % 2, 1) << "an odd score shows the truncation";

    // The colour-flipped position: a losing score for White takes Black's
    // factor and truncates toward zero.
    terms = explain("4kb2/p7/1p6/2p5/8/8/4B2P/4K3 b - - 0 1", &value);
    EXPECT_EQ(terms.scale[White], 4);
    EXPECT_EQ(terms.scale[Black], 8);
    ASSERT_LT(terms.blended, 0);
    // Black is to move, so value has the opposite sign to blended, which is from White's view.
    EXPECT_EQ(-value, terms.blended * 8 / 16);
    EXPECT_EQ(terms.blended % 2, -1) << "an odd score shows the truncation";

    // Bishops on the same colour keep the full factor.
    terms = explain("4k3/4b2p/8/8/2P5/1P6/P7/2B1K3 w - - 0 1", &value);
    EXPECT_EQ(terms.scale[White], 16);
    EXPECT_EQ(value, terms.blended);
}

// The same pawns are used with the bishops on different squares, so that only the colours of those
// squares can change White's factor between 8 and 16.
TEST_F(EvalTest, BishopsOfOppositeColours) {
    // Each side's lone bishop and pawns: a full factor of 16 is halved when
    // the bishops stand on squares of different colour (a1 is dark).
    struct {
        const char* fen;
        // White moves in each case, so the value is also White's view. The factor of a side is
        // halved only if it was full: Black's 4 for a single pawn stays 4, with bishops of either
        // kind.
        int scale_white, scale_black, value;
    } const cases[] = {
        {"4k3/4b2p/8/8/2P5/1P6/P7/4KB2 w - - 0 1", 8, 4, 119},   // f1 light, e7 dark
        {"4k3/4b2p/8/8/2P5/1P6/P7/2B1K3 w - - 0 1", 16, 4, 254}, // c1 and e7 dark
        {"2b1k3/7p/8/8/2P5/1P6/P7/2B1K3 w - - 0 1", 8, 4, 134},  // c1 dark, c8 light
        {"b3k3/7p/8/8/2P5/1P6/P7/4K2B w - - 0 1", 16, 4, 269},   // a8 and h1 light
        {"7b/4k2p/8/8/2P5/1P6/P7/B3K3 w - - 0 1", 16, 4, 246},   // a1 and h8 dark
        {"4k3/1b5p/8/8/2P5/1P6/P7/4K1B1 w - - 0 1", 8, 4, 131},  // g1 dark, b7 light
        {"4k3/ppp1b3/8/8/8/8/PP6/4KB2 w - - 0 1", 8, 8, -49},    // both halved
        {"4k3/ppp1b3/8/8/8/8/PP6/2B1K3 w - - 0 1", 16, 16, -108},
        {"4k3/p3b3/8/8/8/8/P7/4KB2 w - - 0 1", 4, 4, 0}, // below 16: kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        int value;
        const eval_terms_t terms = explain(c.fen, &value);
        EXPECT_EQ(terms.scale[White], c.scale_white);
        EXPECT_EQ(terms.scale[Black], c.scale_black);
        EXPECT_EQ(value, c.value);
    }
}

// The factors belong to the side that is trying to win. Only the one of the side with the better
// blended score is applied, and the other may be 0 without making the game a draw.
TEST_F(EvalTest, ScaleOfTheSideThatIsAhead) {
    int value;
    // King and pawn on the seventh against a bishop: White is ahead and
    // takes its own factor 8, not Black's 0.
    eval_terms_t terms = explain("8/4P3/8/8/8/8/k7/4K2b w - - 0 1", &value);
    EXPECT_EQ(terms.scale[White], 8);
    EXPECT_EQ(terms.scale[Black], 0);
    ASSERT_GT(terms.blended, 0);
    EXPECT_EQ(value, terms.blended * 8 / 16);

    // Knight against a blocked pawn: White is ahead but cannot win.
    terms = explain("4k3/8/8/8/8/4p3/8/N3K3 w - - 0 1", &value);
    EXPECT_EQ(terms.scale[White], 0);
    ASSERT_GT(terms.blended, 0);
    // The blended score favours White, and White's factor is 0, so the advantage is wiped out
    // completely.
    EXPECT_EQ(value, 0);

    // Three pawns and a bishop against a bishop: Black cannot win.
    terms = explain("4k3/p7/1p6/2p5/8/8/5B2/4K1b1 b - - 0 1", &value);
    EXPECT_EQ(terms.scale[White], 0);
    EXPECT_EQ(terms.scale[Black], 16);
    ASSERT_LT(terms.blended, 0);
    // Black is ahead and has the full factor, so the score is unscaled. The minus sign is there
    // because Black is to move.
    EXPECT_EQ(value, -terms.blended);
}

TEST_F(EvalTest, ClampedToTheEvaluationLimit) {
    // Material is read from stored records, so a changed weight takes hold for certain only once
    // the tables have been emptied.
    engine_setoption("Material", "400");
    fresh_tables();
    // Eight queens and a rook at 400%: beyond the limit, within the records.
    const char* white_wins = "6bk/6pp/8/8/QQQQ4/QQQQ4/8/RK6 w - - 0 1";
    int value;
    const eval_terms_t terms = explain(white_wins, &value);
    // The blended score is recorded before the limit is applied, so it may exceed it; only the
    // returned value is held.
    EXPECT_GT(terms.blended, ValueEvalLimit);
    EXPECT_EQ(value, ValueEvalLimit);
    EXPECT_EQ(full_eval("6bk/6pp/8/8/QQQQ4/QQQQ4/8/RK6 b - - 0 1"), -ValueEvalLimit);
    // The flipped position has White to move and White losing, so the lower limit is reached from
    // both colours.
    EXPECT_EQ(full_eval(flip_colours("6bk/6pp/8/8/QQQQ4/QQQQ4/8/RK6 b - - 0 1")), -ValueEvalLimit);
}

// ---- the whole driver ----------------------------------------------------------

TEST_F(EvalTest, DriverCombinesTheTerms) {
    // Rebuilds the score by hand from the separate terms and compares it with the driver's. Random
    // positions bring in combinations of terms that the small tables above do not.
    for (const std::string& fen : suite_and_random(1500, 21)) {
        SCOPED_TRACE(fen);
        auto board = board_load(fen);
        eval_terms_t terms{};
        const int value = eval_explain(board.get(), engine_eval(), &terms);
        ASSERT_EQ(eval(board.get(), -ValueMate, ValueMate, engine_eval()), value);

        material_info_t mat{};
        pawn_info_t pawn{};
        // The records are computed straight into local variables instead of being looked up, so a
        // wrong or stale entry in the tables would show up as a difference here.
        material_comp_info(&mat, board.get(), &engine_eval()->settings.material);
        pawn_comp_info(&pawn, board.get(), engine_eval()->settings.pawn_structure);
        EXPECT_EQ(terms.material[0], mat.opening);
        EXPECT_EQ(terms.material[1], mat.endgame);
        EXPECT_EQ(terms.phase, mat.phase);
        EXPECT_EQ(terms.pst[0], board->pst_opening);
        EXPECT_EQ(terms.pst[1], board->pst_endgame);

        // Draw tests lower the factors, never raise them; then a lone
        // bishop each may halve a full factor (which ones is the table of
        // BishopsOfOppositeColours).
        int scale[2] = {mat.scale[White], mat.scale[Black]};
        recog_scale(board.get(), &mat, &pawn, scale);
        // The lower of the two factors is what the driver must use, so a draw test that would
        // raise a factor makes the comparison below fail.
        for (int c = 0; c < 2; c++) scale[c] = std::min<int>(scale[c], mat.scale[c]);
        if (scale[White] == 0 && scale[Black] == 0) {
            EXPECT_EQ(value, 0);
            // With both factors 0 the score is 0 whatever the other terms are, so those are not
            // compared for such a position.
            continue;
        }
        const bool bishops = (mat.draw_flags & BishopEndingFlag) != 0;
        for (int c = 0; c < 2; c++) {
            // The one departure allowed is from 16 to 8, and only where the record marks a bishop
            // ending. Any other change of a factor is still compared and fails.
            const bool halved = bishops && scale[c] == 16 && terms.scale[c] == 8;
            if (!halved) {
                EXPECT_EQ(terms.scale[c], scale[c]) << c;
            }
        }

        const int sign = board->side_to_move == White ? 1 : -1;
        EXPECT_EQ(terms.tempo[0], 20 * sign);
        EXPECT_EQ(terms.tempo[1], 10 * sign);
        EXPECT_EQ(terms.pawn[0], pawn.opening);
        EXPECT_EQ(terms.pawn[1], pawn.endgame);
        EXPECT_EQ(terms.king[1], 0);
        EXPECT_EQ(terms.lazy_exit, 0);

        // Opening and endgame sums are built from the same eight terms and blended only once, at
        // the end. Blending each term by itself would truncate eight times and give other results.
        const int opening = terms.material[0] + terms.pst[0] + terms.tempo[0] + terms.pattern[0] +
                            terms.pawn[0] + terms.king[0] + terms.passed[0] + terms.activity[0];
        const int endgame = terms.material[1] + terms.pst[1] + terms.tempo[1] + terms.pattern[1] +
                            terms.pawn[1] + terms.king[1] + terms.passed[1] + terms.activity[1];
        const int blended = blend(opening, endgame, terms.phase);
        EXPECT_EQ(terms.blended, blended);
        int v = blended;
        // At most one of the two lines changes the score: a positive score can shrink to 0 but
        // cannot turn negative, so the second factor is never applied on top of the first.
        if (v > 0) v = v * terms.scale[White] / 16;
        if (v < 0) v = v * terms.scale[Black] / 16;
        v = std::clamp(v, -ValueEvalLimit, ValueEvalLimit);
        // Scaling and clamping happen in White's view, and the sign for the side to move comes
        // last. Turning the sign earlier would select the wrong side's factor.
        EXPECT_EQ(value, v * sign);
    }
}

// ---- lazy evaluation -------------------------------------------------------------

// What eval must return for a window, given the full-window terms.
struct lazy_model_t {
    // False when the option is off, when either side has three or fewer entries in its piece list,
    // or when both factors are 0; the full score is then expected for any window.
    bool applies;
    // Three stages of the same score for the side to move. The first has material, squares, tempo
    // and patterns, the second adds pawns, king and passed pawns, and the full one adds activity,
    // scaling and the clamp.
    int rough1, rough2, full;
    // How far the score may still move after each rough stage.
    int margin1, margin2;

    // A rough value is returned when the whole margin could not bring it back inside the window,
    // and the first stage is tried before the second. With rough1 at 300 and a margin of 200, a
    // beta of 100 ends the evaluation, since 300 - 200 reaches it; a beta of 101 does not.
    int expected(int alpha, int beta) const {
        if (applies) {
            if (rough1 - margin1 >= beta || rough1 + margin1 <= alpha) return rough1;
            if (rough2 - margin2 >= beta || rough2 + margin2 <= alpha) return rough2;
        }
        return full;
    }
};

// Derives the rough values from the terms of a full evaluation, so the early exits are checked
// against the same numbers that make up the complete score.
lazy_model_t lazy_model(board_t* board, int margin1, int margin2, bool lazy) {
    eval_terms_t t{};
    lazy_model_t model{};
    model.full = eval_explain(board, engine_eval(), &t);
    const int sign = board->side_to_move == White ? 1 : -1;
    int opening = t.material[0] + t.pst[0] + t.tempo[0] + t.pattern[0];
    int endgame = t.material[1] + t.pst[1] + t.tempo[1] + t.pattern[1];
    model.rough1 = sign * blend(opening, endgame, t.phase);
    opening += t.pawn[0] + t.king[0] + t.passed[0];
    endgame += t.pawn[1] + t.king[1] + t.passed[1];
    model.rough2 = sign * blend(opening, endgame, t.phase);
    model.margin1 = margin1;
    model.margin2 = margin2;
    // The limit is strict, so four entries on each side are enough. A king, a rook and two minor
    // pieces, as in the position LazyExits adds, just qualify.
    model.applies = lazy && board->piece_count[White] > 3 && board->piece_count[Black] > 3 &&
                    (t.scale[White] != 0 || t.scale[Black] != 0);
    return model;
}

// Adds to the count in exits and does not reset it, so a caller that wants the number for one call
// must set it to 0 first.
void check_lazy(const std::vector<std::string>& fens, int margin1, int margin2, bool lazy,
                int* exits) {
    for (const std::string& fen : fens) {
        auto board = board_load(fen);
        const lazy_model_t m = lazy_model(board.get(), margin1, margin2, lazy);
        const int r1 = m.rough1, r2 = m.rough2, f = m.full;
        // Most windows come in pairs that stand on both sides of a threshold. With r1 at 100 and a
        // margin of 200, the window (-101, -100) must end at the first stage, while (-100, -99)
        // must not. An error of one point in either comparison therefore shows.
        const int windows[][2] = {
            {-ValueMate, ValueMate},
            {f - 1, f + 1},
            {f - 60, f + 60},
            {r1 - margin1 - 1, r1 - margin1},
            {r1 - margin1, r1 - margin1 + 1},
            {r1 + margin1, r1 + margin1 + 1},
            {r1 + margin1 - 1, r1 + margin1},
            {r2 - margin2 - 1, r2 - margin2},
            {r2 - margin2, r2 - margin2 + 1},
            {r2 + margin2, r2 + margin2 + 1},
            {r2 + margin2 - 1, r2 + margin2},
            {r1 + 5000, r1 + 5001},
            {r1 - 5001, r1 - 5000},
        };
        for (const auto& w : windows) {
            const int got = eval(board.get(), w[0], w[1], engine_eval());
            ASSERT_EQ(got, m.expected(w[0], w[1])) << fen << " window " << w[0] << " " << w[1]
                                                   << " rough " << r1 << " " << r2 << " full " << f;
            // Counts only results that differ from the full score. An early exit whose rough value
            // happens to equal it goes unnoticed, so the count is a lower bound.
            if (got != f) (*exits)++;
        }
    }
}

TEST_F(EvalTest, LazyExits) {
    std::vector<std::string> fens = suite_and_random(1500, 33);
    // Rough values are neither scaled (one pawn: factor 8) nor clamped.
    fens.push_back("r1b1k3/8/2n5/8/8/2N5/4P3/R1B1K3 w - - 0 1");
    int exits = 0;
    check_lazy(fens, 200, 125, true, &exits);
    // Without this the test could pass with no early exit ever taken, since most windows also
    // accept a full evaluation.
    EXPECT_GT(exits, 500) << "the windows should reach the lazy exits";

    // The margins are settings that engine_eval reads again from the options, not part of the
    // stored records, so no fresh tables are asked for here.
    engine_setoption("Vireo Lazy Eval Margin", "50");
    engine_setoption("Vireo Lazy Eval Mobility Margin", "0");
    check_lazy(fens, 50, 0, true, &exits);

    engine_setoption("Vireo Lazy Eval", "false");
    exits = 0;
    check_lazy(fens, 50, 0, false, &exits);
    // With the option off, each window must return the full score, even with the narrow margins of
    // 50 and 0 still set.
    EXPECT_EQ(exits, 0);
}

TEST_F(EvalTest, LazyExitReturnsTheRoughValue) {
    // One pawn up with a rook and two minors each: the full score is halved
    // by White's factor 8, the rough value is not.
    auto board = board_load("r1b1k3/8/2n5/8/8/2N5/4P3/R1B1K3 w - - 0 1");
    eval_terms_t terms{};
    const int full = eval_explain(board.get(), engine_eval(), &terms);
    EXPECT_EQ(terms.scale[White], 8);
    // White is to move, so the blend needs no change of sign. The four terms are those of the
    // first rough stage, before pawns, king and passed pawns are added.
    const int rough =
        blend(terms.material[0] + terms.pst[0] + terms.tempo[0] + terms.pattern[0],
              terms.material[1] + terms.pst[1] + terms.tempo[1] + terms.pattern[1], terms.phase);
    // Alpha is exactly the default margin of 200 above the rough value, the last window for which
    // the first stage may stop on the low side.
    EXPECT_EQ(eval(board.get(), rough + 200, rough + 201, engine_eval()), rough);
    // Makes sure the check above tells something: if the two values were equal, a full evaluation
    // would pass it as well.
    EXPECT_NE(rough, full);

    // Three or fewer entries in a piece list: never lazy.
    board = board_load("4k3/8/8/8/8/8/PPP5/R3K1N1 w - - 0 1");
    const int exact = eval_explain(board.get(), engine_eval(), &terms);
    // The window lies far above the score and the next one far below, further than either margin,
    // yet the exact score must come back both times.
    EXPECT_EQ(eval(board.get(), exact + 1000, exact + 1001, engine_eval()), exact);
    EXPECT_EQ(eval(board.get(), exact - 1001, exact - 1000, engine_eval()), exact);

    // Extreme weights can carry the rough value beyond the evaluation
    // limit; it is held at the limit like the full score, so that no static
    // score looks like a mate.
    engine_setoption("Material", "400");
    fresh_tables();
    board = board_load("5nbk/6pp/6n1/8/QQQQ4/QQQQ4/8/RK5R w - - 0 1");
    // The narrow window near 0 lets the evaluation stop early, the next line forces the complete
    // score, and the last one turns early exits off. All three must end at the same limit.
    EXPECT_EQ(eval(board.get(), 0, 1, engine_eval()), ValueEvalLimit);
    EXPECT_EQ(eval(board.get(), -ValueMate, ValueMate, engine_eval()), ValueEvalLimit);
    engine_setoption("Vireo Lazy Eval", "false");
    EXPECT_EQ(eval(board.get(), 0, 1, engine_eval()), ValueEvalLimit);

    // The material record saturates instead of wrapping round to the other
    // side's favour.
    engine_setoption("Vireo Lazy Eval", "true");
    board = board_load("QQQQQ2k/QQQQ4/RR6/8/8/8/8/K7 b - - 0 1");
    EXPECT_EQ(eval(board.get(), -ValueMate, ValueMate, engine_eval()), -ValueEvalLimit);
}

// ---- symmetry --------------------------------------------------------------------

int flipped_ending(int ending) {
    // Each ending that names the stronger side is paired with its twin, in both directions, so
    // applying the function twice gives the ending back. A new ending of this kind needs both
    // cases here, or the symmetry tests will report a mismatch.
    switch (ending) {
        case EndingKBK: return EndingKKB;
        case EndingKKB: return EndingKBK;
        case EndingKNK: return EndingKKN;
        case EndingKKN: return EndingKNK;
        case EndingKPK: return EndingKKP;
        case EndingKKP: return EndingKPK;
        case EndingKQKP: return EndingKPKQ;
        case EndingKPKQ: return EndingKQKP;
        case EndingKRKP: return EndingKPKR;
        case EndingKPKR: return EndingKRKP;
        case EndingKBKP: return EndingKPKB;
        case EndingKPKB: return EndingKBKP;
        case EndingKBPK: return EndingKKBP;
        case EndingKKBP: return EndingKBPK;
        case EndingKNKP: return EndingKPKN;
        case EndingKPKN: return EndingKNKP;
        case EndingKNPK: return EndingKKNP;
        case EndingKKNP: return EndingKNPK;
        case EndingKRPKR: return EndingKRKRP;
        case EndingKRKRP: return EndingKRPKR;
        case EndingKBPKB: return EndingKBKBP;
        case EndingKBKBP: return EndingKBPKB;
        // An ending without a listed twin is expected to keep its value when the colours change.
        default: return ending;
    }
}

// Takes the flipped text ready-made and compares the evaluation layer by layer, from the records
// to the draw rules to the final scores, so the first mismatch shows where the symmetry is lost.
void check_colour_flip(const std::string& fen, const std::string& flipped) {
    auto board = board_load(fen);
    auto other = board_load(flipped);
    // Checks the test's own flipping before the evaluation. A fatal check leaves only this
    // function, so a caller that wants to stop must ask for it.
    ASSERT_EQ(board_fen(other.get()), flip_colours(board_fen(board.get())));

    material_info_t a{}, b{};
    material_comp_info(&a, board.get(), &engine_eval()->settings.material);
    material_comp_info(&b, other.get(), &engine_eval()->settings.material);
    EXPECT_EQ(b.ending, flipped_ending(a.ending));
    EXPECT_EQ(b.draw_flags, a.draw_flags);
    // What the record holds for one colour must appear under the other, while the phase and the
    // draw flags belong to the position as a whole and stay equal.
    EXPECT_EQ(b.side_flags[White], a.side_flags[Black]);
    EXPECT_EQ(b.side_flags[Black], a.side_flags[White]);
    EXPECT_EQ(b.scale[White], a.scale[Black]);
    EXPECT_EQ(b.scale[Black], a.scale[White]);
    EXPECT_EQ(b.phase, a.phase);
    // The record's scores are from White's view, so changing the colours changes their sign.
    EXPECT_EQ(b.opening, -a.opening);
    EXPECT_EQ(b.endgame, -a.endgame);

    pawn_info_t p{}, q{};
    pawn_comp_info(&p, board.get(), engine_eval()->settings.pawn_structure);
    pawn_comp_info(&q, other.get(), engine_eval()->settings.pawn_structure);
    EXPECT_EQ(q.opening, -p.opening);
    EXPECT_EQ(q.endgame, -p.endgame);
    // c ^ 1 is the other colour. The file masks are compared without reversal, since a colour flip
    // leaves every pawn on its file.
    for (int c = 0; c < 2; c++) {
        EXPECT_EQ(q.pawn_flags[c], p.pawn_flags[c ^ 1]);
        EXPECT_EQ(q.passed_files[c], p.passed_files[c ^ 1]);
        EXPECT_EQ(q.lone_file_front[c], p.lone_file_front[c ^ 1]);
    }
    EXPECT_EQ(recog_draw(other.get(), engine_eval()), recog_draw(board.get(), engine_eval()));

    const int full = eval(board.get(), -ValueMate, ValueMate, engine_eval());
    // Besides the full window there are fixed ones near and away from 0 and some placed around
    // this position's own score, so that early exits are compared too. The same window serves both
    // boards because scores are for the side to move.
    const int windows[][2] = {{-ValueMate, ValueMate},
                              {-1, 1},
                              {-300, -200},
                              {200, 300},
                              {full - 5, full + 5},
                              {full + 150, full + 151},
                              {full - 130, full - 129}};
    for (const auto& w : windows) {
        ASSERT_EQ(eval(other.get(), w[0], w[1], engine_eval()),
                  eval(board.get(), w[0], w[1], engine_eval()))
            << "window " << w[0] << " " << w[1];
    }
}

TEST_F(EvalTest, ColourSymmetry) {
    const std::vector<std::string> fens = suite_and_random(3000, 42);
    // Early exits could hide an asymmetry in the later terms, and the complete evaluation could
    // hide one in the rough values, so both settings are run.
    for (const char* lazy : {"true", "false"}) {
        engine_setoption("Vireo Lazy Eval", lazy);
        for (const std::string& fen : fens) {
            SCOPED_TRACE(fen);
            check_colour_flip(fen, flip_colours(fen));
            // Stops at the first position with a fatal failure instead of repeating it for
            // thousands of others.
            if (HasFatalFailure()) return;
        }
    }
}

TEST_F(EvalTest, ColourSymmetryOfSmallEndings) {
    // The draw rules work in a normalised frame; both colours must reach it.
    const char* fens[] = {
        "2K5/2P5/8/8/8/7k/8/q7 w - - 0 1",   "2K5/2P5/8/8/8/7k/8/q7 b - - 0 1",
        "8/8/3K4/3P4/8/6k1/8/r7 w - - 0 1",  "4k3/8/8/8/2p5/B7/8/4K3 w - - 0 1",
        "4k3/8/8/8/2p5/3N4/8/4K3 w - - 0 1", "8/Pk6/8/8/8/8/8/1N2K3 w - - 0 1",
        "2k5/4r3/8/2P5/8/8/8/R6K w - - 0 1", "R7/P5k1/8/2K5/8/8/r7/8 w - - 0 1",
        "4k3/8/8/b1P5/8/8/8/4KB2 w - - 0 1", "7k/8/8/7P/8/8/8/4KB2 w - - 0 1",
        "n7/8/3k4/8/3P4/8/8/4KB2 w - - 0 1", "b7/4k3/8/4P3/8/8/8/1N2K3 w - - 0 1",
        "4k3/8/4P3/4K3/8/8/8/8 w - - 0 1",   "6k1/8/8/7P/8/8/8/4KB2 w - - 0 1",
        "8/K2k4/1P6/8/8/8/8/8 w - - 0 1",    "8/5k2/8/8/P7/8/8/4K3 b - - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        check_colour_flip(fen, flip_colours(fen));
        // The mirrored position is compared with its own colour flip, which brings in the other
        // wing and bishops on the other colour of square. None of these positions has castling
        // rights, as mirror_files requires.
        check_colour_flip(mirror_files(fen), flip_colours(mirror_files(fen)));
    }
}

TEST_F(EvalTest, FileSymmetry) {
    int checked = 0;
    for (const std::string& fen : suite_and_random(3000, 43)) {
        auto board = board_load(fen);
        // Mirrored castling rights would have no meaning, since the king would stand on the
        // d-file, so these positions are left out.
        if (board->castle_flags != 0) continue;
        SCOPED_TRACE(fen);
        auto other = board_load(mirror_files(fen));
        ASSERT_EQ(board_fen(other.get()), mirror_files(board_fen(board.get())));
        checked++;

        pawn_info_t p{}, q{};
        pawn_comp_info(&p, board.get(), engine_eval()->settings.pawn_structure);
        pawn_comp_info(&q, other.get(), engine_eval()->settings.pawn_structure);
        EXPECT_EQ(q.opening, p.opening);
        EXPECT_EQ(q.endgame, p.endgame);
        for (int c = 0; c < 2; c++) {
            EXPECT_EQ(q.pawn_flags[c], p.pawn_flags[c]);
            // The mask has one bit for each file, so mirroring the board reverses the order of the
            // bits.
            EXPECT_EQ(q.passed_files[c], BitRev[p.passed_files[c]]);
            const int lone = p.lone_file_front[c];
            // 0 means that there is no such square. Otherwise the high four bits, the rank, stay,
            // and the file in the low four bits becomes 15 minus itself. The files run from 4 to
            // 11, so 0x64 on the a-file becomes 0x6B on the h-file.
            EXPECT_EQ(q.lone_file_front[c], lone == 0 ? 0 : (lone & 0xF0) | (15 - (lone & 0xF)));
        }
        EXPECT_EQ(recog_draw(other.get(), engine_eval()), recog_draw(board.get(), engine_eval()));

        const int full = eval(board.get(), -ValueMate, ValueMate, engine_eval());
        ASSERT_EQ(eval(other.get(), -ValueMate, ValueMate, engine_eval()), full);
        ASSERT_EQ(eval(other.get(), full + 150, full + 151, engine_eval()),
                  eval(board.get(), full + 150, full + 151, engine_eval()));
        ASSERT_EQ(eval(other.get(), -20, 20, engine_eval()),
                  eval(board.get(), -20, 20, engine_eval()));
    }
    // Positions with castling rights were skipped, so this guards against a test that passes
    // because hardly anything was compared.
    EXPECT_GT(checked, 1000);
}

// ---- option weights --------------------------------------------------------------

std::vector<eval_terms_t> all_terms(const std::vector<std::string>& fens) {
    std::vector<eval_terms_t> terms;
    for (const std::string& fen : fens) terms.push_back(explain(fen));
    return terms;
}

// Built at the first call and shared by the weight tests, so they all use the same positions and
// the random play runs once. The returned reference stays valid until the program ends.
const std::vector<std::string>& weight_positions() {
    static const std::vector<std::string> fens = suite_and_random(400, 57);
    return fens;
}

// These weights are applied while the position is evaluated, so the test does not empty the tables
// after changing them; the new values must show at once.
TEST_F(EvalTest, WeightsOfTheBoardTerms) {
    const std::vector<std::string>& fens = weight_positions();
    const std::vector<eval_terms_t> base = all_terms(fens);
    int seen[3] = {0, 0, 0};
    for (const char* weight : {"0", "37"}) {
        // The option is a percentage, but the weight is kept in 256ths: 37 * 256 / 100 is 94.72,
        // which rounds to 95.
        const int w = weight[0] == '0' ? 0 : 95;
        engine_setoption("Piece Activity", weight);
        engine_setoption("Passed Pawns", weight);
        engine_setoption("King Safety", weight);
        const std::vector<eval_terms_t> scaled = all_terms(fens);
        for (size_t i = 0; i < fens.size(); i++) {
            SCOPED_TRACE(fens[i]);
            const eval_terms_t& a = base[i];
            const eval_terms_t& b = scaled[i];
            // Where both factors are 0 the score is settled without the board terms, so there is
            // nothing to compare.
            if (a.scale[White] == 0 && a.scale[Black] == 0) continue;
            for (int s = 0; s < 2; s++) {
                // The weight applies to the total of the term and the division truncates toward
                // zero, so a term of 10 becomes 950 / 256 = 3 and one of -10 becomes -3.
                EXPECT_EQ(b.activity[s], a.activity[s] * w / 256);
                EXPECT_EQ(b.passed[s], a.passed[s] * w / 256);
                EXPECT_EQ(b.king[s], a.king[s] * w / 256);
                EXPECT_EQ(b.material[s], a.material[s]);
                EXPECT_EQ(b.pawn[s], a.pawn[s]);
            }
            // A term that is 0 stays 0 at any weight and proves nothing, so only positions where
            // the term is present are counted, and each kind must occur more than ten times.
            seen[0] += a.activity[0] != 0;
            seen[1] += a.passed[1] != 0;
            seen[2] += a.king[0] != 0;
        }
        engine_reset_options();
    }
    for (const int n : seen) EXPECT_GT(n, 10);
}

TEST_F(EvalTest, WeightsOfTheTabledTerms) {
    const std::vector<std::string>& fens = weight_positions();
    // The reference scores must be taken before the options change, while the defaults still hold.
    const std::vector<eval_terms_t> base = all_terms(fens);
    engine_setoption("Material", "0");
    engine_setoption("Pawn Structure", "0");
    engine_setoption("Piece Square Activity", "0");
    // Material and pawn scores come from stored records, and without this step the old ones could
    // be found again and look like weights that were ignored.
    fresh_tables();
    const std::vector<eval_terms_t> off = all_terms(fens);
    for (size_t i = 0; i < fens.size(); i++) {
        SCOPED_TRACE(fens[i]);
        const eval_terms_t& a = base[i];
        const eval_terms_t& b = off[i];
        if (a.scale[White] == 0 && a.scale[Black] == 0) continue;
        for (int s = 0; s < 2; s++) {
            EXPECT_EQ(b.material[s], 0);
            EXPECT_EQ(b.pawn[s], 0);
            EXPECT_EQ(b.activity[s], a.activity[s]);
            EXPECT_EQ(b.passed[s], a.passed[s]);
            EXPECT_EQ(b.king[s], a.king[s]);
        }
        // Only the kings' opening values are left in the tables.
        EXPECT_EQ(b.pst[1], 0);
        // The phase depends on the men on the board, not on how they are weighted.
        EXPECT_EQ(b.phase, a.phase);
    }

    // Back to the defaults: the same scores as before.
    engine_reset_options();
    fresh_tables();
    const std::vector<eval_terms_t> again = all_terms(fens);
    for (size_t i = 0; i < fens.size(); i++) {
        // Compares the final scores, so a weight that was not fully restored, or a record left
        // over from the zero weights, would show.
        EXPECT_EQ(again[i].value, base[i].value) << fens[i];
    }
}

// Whatever the option is set to, the full scores must stay those of the default. Fresh tables are
// needed after each change, or unchanged records could make the test pass by themselves.
TEST_F(EvalTest, KingPawnEndgameBonusChangesNothing) {
    const std::vector<std::string>& fens = weight_positions();
    std::vector<int> before;
    for (const std::string& fen : fens) before.push_back(full_eval(fen));
    for (const char* value : {"0", "100"}) {
        engine_setoption("Vireo King Pawn Endgame Bonus", value);
        fresh_tables();
        for (size_t i = 0; i < fens.size(); i++)
            EXPECT_EQ(full_eval(fens[i]), before[i]) << fens[i];
    }
}

TEST_F(EvalTest, ExchangeBonusReachesTheEvaluation) {
    const char* fen = "4kb2/4p3/8/8/8/8/8/R3K3 w - - 0 1";
    const eval_terms_t before = explain(fen);
    EXPECT_EQ(before.material[0], 110);
    EXPECT_EQ(before.material[1], 120);
    engine_setoption("Vireo Exchange Bonus", "50");
    fresh_tables();
    int value;
    const eval_terms_t after = explain(fen, &value);
    EXPECT_EQ(after.material[0], 140);
    EXPECT_EQ(after.material[1], 150);
    // The bonus raises both stages by 30, and equal parts blend to 30 at any phase, so the whole
    // gain must arrive in the blended score.
    EXPECT_EQ(after.blended - before.blended, blend(30, 30, before.phase));
}

} // namespace

// ---- the explanation's table ---------------------------------------------

// The colour-flipped position is the same position for the other side: the
// same value for the side to move, each row's sides swapped and its total
// negated.
TEST(EvalExplain, SidesSwapWithTheColours) {
    // These tests change no options, so they do without the fixture that restores them.
    for (const std::string& fen : suite_and_random(200, 29)) {
        int value = 0, flipped_value = 0;
        const eval_terms_t terms = explain(fen, &value);
        const eval_terms_t flipped = explain(flip_colours(fen), &flipped_value);
        EXPECT_EQ(value, flipped_value) << fen;
        for (int row = 0; row < RowNb; row++) {
            EXPECT_EQ(terms.evaluated[row], flipped.evaluated[row]) << fen;
            for (int stage = 0; stage < 2; stage++) {
                EXPECT_EQ(terms.sides[row][White][stage], flipped.sides[row][Black][stage])
                    << fen << " row " << row;
                EXPECT_EQ(terms.sides[row][Black][stage], flipped.sides[row][White][stage])
                    << fen << " row " << row;
            }
        }
        // Pointers to members let one loop check several terms. The tempo, pattern and king totals
        // are not in the list; their rows are covered by the comparison of sides above.
        for (const auto term : {&eval_terms_t::material, &eval_terms_t::pst, &eval_terms_t::pawn,
                                &eval_terms_t::activity, &eval_terms_t::passed}) {
            // The parentheses are needed, since [] binds more tightly than .* does.
            EXPECT_EQ((terms.*term)[0], -(flipped.*term)[0]) << fen;
            EXPECT_EQ((terms.*term)[1], -(flipped.*term)[1]) << fen;
        }
    }
}

// Where a row is a plain sum over the men, its sides' difference is its
// total; where a weight applies, the weight of the difference differs from
// the difference of the weighted sides by rounding alone.
TEST(EvalExplain, SidesMakeTheTotals) {
    for (const std::string& fen : suite_and_random(200, 30)) {
        const eval_terms_t terms = explain(fen);
        // Indexed by row number, so the order must match the numbering of the rows; a row added
        // there needs its total here in the same place.
        const int* const totals[RowNb] = {terms.material, terms.pst,  terms.tempo,  terms.pattern,
                                          terms.pawn,     terms.king, terms.passed, terms.activity};
        for (int row = 0; row < RowNb; row++) {
            // A row that was not evaluated has no sides to compare, and material is left out of
            // this comparison.
            if (!terms.evaluated[row] || row == RowMaterial) continue;
            for (int stage = 0; stage < 2; stage++) {
                const int difference =
                    terms.sides[row][White][stage] - terms.sides[row][Black][stage];
                // One point is enough for the rounding. At a weight of 95, sides of 10 and 5
                // become 3 and 1, a difference of 2, while the weighted difference of 5 becomes 1.
                const int slack = row == RowPst || row == RowTempo || row == RowPattern ? 0 : 1;
                EXPECT_LE(std::abs(difference - totals[row][stage]), slack)
                    << fen << " row " << row;
            }
        }
    }
}

// The table's last line gives the value the search's own evaluation
// function gives the position with the full window, from both sides.
TEST(EvalExplain, FinalLineIsTheSearchsStaticValue) {
    for (const std::string& fen : suite_and_random(100, 31)) {
        auto board = board_load(fen);
        eval_settings_t settings;
        eval_settings_read(&settings);
        // Must exist before explain_send runs, because it collects only what is written while it
        // lives. Each position gets a new one, so its last line cannot come from an earlier table.
        output_capture_t output;
        const int shown = explain_send(board.get(), &settings);
        const std::vector<std::string> lines = output.lines();
        ASSERT_FALSE(lines.empty());
        int white = 0, to_move = 0;
        // Two numbers must be read, or the line has another form. The check is fatal because the
        // variables would otherwise keep their 0 and the comparisons below would mislead.
        ASSERT_EQ(sscanf(lines.back().c_str(),
                         "Final evaluation: %d cp (white side), %d cp (side to move)", &white,
                         &to_move),
                  2)
            << lines.back();
        const int value = eval(board.get(), -ValueMate, ValueMate, engine_eval());
        // Three results must agree: the number printed for the side to move, the value
        // explain_send returns and eval with the full window.
        EXPECT_EQ(to_move, value) << fen;
        EXPECT_EQ(shown, value) << fen;
        EXPECT_EQ(white, board->side_to_move == White ? value : -value) << fen;
    }
}
