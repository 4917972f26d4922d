// The staged move picker of the full-width and quiescence searches, the
// ordering values of note_moves, and the killer, counter-move and history
// tables behind them.
//
// The expected orders and values are written out for positions chosen to
// show each rule: captures by victim and attacker with losing ones
// deferred, en passant and promotions, killers and the counter move, quiet
// moves by history, evasions, and the generators' own order for ties. On
// many more positions the picker is held to what holds whatever the order:
// every legal move exactly once, nothing else, the board left as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "board/attack.h"
#include "board/fen.h"
#include "board/move.h"
#include "board/see.h"
#include "board/square.h"
#include "board/value.h"
#include "engine_fixture.h"
#include "movegen/move_check.h"
#include "movegen/move_gen.h"
#include "tree/sort.h"

namespace {

// The tables of two search threads: the tests learn in the first, and the
// second shows that each thread's tables are its own.
sort_tables_t Tables[2];

std::vector<int> moves_of(const list_t* list) {
    return std::vector<int>(list->moves, list->moves + list->size);
}

std::vector<std::string> texts(const std::vector<int>& moves) {
    std::vector<std::string> result;
    for (const int move : moves) result.push_back(move_text(move));
    return result;
}

// A capture, an en passant capture or a promotion, read from the board and
// the move's text.
bool is_tactical(int move, const board_t* board) {
    return board->squares[move_to(move)] != Empty || move_is_en_passant(move) ||
           move_text(move).size() == 5;
}

bool is_under_promotion(int move) {
    const std::string text = move_text(move);
    return text.size() == 5 && text[4] != 'q';
}

int history_index(int move, const board_t* board) {
    return PieceTo12[board->squares[move_from(move)]] * 64 + SquareTo64[move_to(move)];
}

std::set<int> legal_set(board_t* board) {
    list_t list;
    gen_legal_moves(&list, board);
    return std::set<int>(list.moves, list.moves + list.size);
}

struct picked_t {
    int move;
    int value; // the picker's sort_move_value when the move was handed out
    bool operator==(const picked_t& other) const {
        return move == other.move && value == other.value;
    }
};

std::ostream& operator<<(std::ostream& out, const picked_t& p) {
    return out << move_text(p.move) << "/" << p.value;
}

struct node_t {
    int height = 0;
    int trans_move = NoMove;
    int last_move = NoMove;
};

std::vector<picked_t> run_full(board_t* board, const node_t& node, sort_t* sort) {
    attack_t attack;
    attack_set(&attack, board);
    sort_init(sort, board, &attack, node.height, node.trans_move, node.last_move, &Tables[0]);
    std::vector<picked_t> result;
    for (int move; (move = sort_next(sort)) != NoMove && result.size() < 300;) {
        result.push_back({move, sort_move_value(sort)});
    }
    // Once exhausted, the picker stays exhausted.
    EXPECT_EQ(sort_next(sort), NoMove);
    return result;
}

std::vector<picked_t> run_full(board_t* board, const node_t& node) {
    sort_t sort;
    return run_full(board, node, &sort);
}

std::vector<int> run_qs(board_t* board, bool checks) {
    attack_t attack;
    attack_set(&attack, board);
    sort_t sort;
    sort_init_qs(&sort, board, &attack, checks);
    std::vector<int> result;
    for (int move; (move = sort_next_qs(&sort)) != NoMove && result.size() < 300;) {
        EXPECT_EQ(sort_move_value(&sort), 16384) << move_text(move);
        result.push_back(move);
    }
    EXPECT_EQ(sort_next_qs(&sort), NoMove);
    return result;
}

std::vector<int> picked_moves(const std::vector<picked_t>& picked) {
    std::vector<int> moves;
    for (const picked_t& p : picked) moves.push_back(p.move);
    return moves;
}

// The picks as text: each move, followed by "/value" when its value is
// not 16384 (only quiet-stage moves carry another).
std::string picked_text(const std::vector<picked_t>& picked) {
    std::string text;
    for (const picked_t& p : picked) {
        if (!text.empty()) text += ' ';
        text += move_text(p.move);
        if (p.value != 16384) text += '/' + std::to_string(p.value);
    }
    return text;
}

std::string join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

int parse(const std::string& text, board_t* board) {
    const int move = move_parse(text, board);
    EXPECT_NE(move, NoMove) << text << " in " << board_fen(board);
    return move;
}

// The bare code of a move between two squares, legal here or not: table
// moves and killers that come from other positions, or the previous move
// that brought the opponent's man to `to`.
int code(int from, int to) { return move_make(from, to); }

// The move of this text: the legal move if there is one, else the bare
// code between its squares; NoMove for "".
int move_of(const std::string& text, board_t* board) {
    if (text.empty()) return NoMove;
    const int move = move_parse(text, board);
    if (move != NoMove) return move;
    return code(square_from_string(text.substr(0, 2).c_str()),
                square_from_string(text.substr(2, 2).c_str()));
}

// White: Ke1, Rg1, Nc3, Pe4. Black: Ke8, Qd5, Pb5, Pg6, Ph7. Good captures
// exd5 (29) and Nxd5 (28); Nxb5 (the queen guards b5) and Rxg6 (h7 guards
// g6) lose material and come last, in that order.
const char Tactics[] = "4k3/7p/6p1/1p1q4/4P3/2N5/8/4K1R1 w - - 0 1";

// En passant on d6, queenings and under-promotions on a8 and b8 (taking the
// knight), QxQ on g4 and a losing QxP on d5 (c6 guards it).
const char Promotions[] = "1n2k3/P7/2p5/3pP3/3Q2q1/8/8/4K2R w - d6 0 1";

// Every man takes something: Kxf2, Nxg5 and Qxg5 (queens), bxc3 and Bxd5
// (rooks), Rxa4 (the bishop, lost to b5), Bxb5 (lost to the bishop), Nxh4
// and Qxh4 (the pawn, the queen on g5 guarding it but the queen on h5 and
// the knight each taking back). Bishop a4 and rook d5 cover d1 and d2.
const char Captures[] = "6k1/8/8/1p1r2qQ/b1B4p/2r2N2/1P3n2/R3K3 w - - 0 1";

// The knight on f3 checks: gxf3 wins it, Qxf3 loses the queen to g4, or
// the king steps to e2, f1 or f2 (d2 is covered).
const char KnightCheck[] = "r3k3/8/8/8/6p1/5n2/6P1/R2QK2R w KQq - 0 1";

// The rook on e8 checks; the knight that could block on e2 or e4 is pinned
// by the bishop on a5.
const char PinnedBlocker[] = "4r1k1/8/8/b7/8/2N5/8/4K3 w - - 0 1";

// What the thread has learnt before a node: the table move, the killers of
// the node's height, the counter move stored for the previous move, and
// the history scores and success counts of some moves (all others as
// sort_init leaves them: 0, and 1 hit of 1).
struct learnt_t {
    int height = 0;
    const char* trans = "";
    const char* killer1 = "";
    const char* killer2 = "";
    const char* last = "";    // the previous move, onto one of the opponent's men
    const char* counter = ""; // the counter move stored for it
    std::vector<std::pair<const char*, int>> history = {};
    std::vector<std::tuple<const char*, int, int>> hits = {}; // move, HistHit, HistTot
};

node_t learn(board_t* board, const learnt_t& learnt) {
    sort_clear(&Tables[0]);
    node_t node;
    node.height = learnt.height;
    node.trans_move = move_of(learnt.trans, board);
    Tables[0].killer[learnt.height][0] = static_cast<uint16_t>(move_of(learnt.killer1, board));
    Tables[0].killer[learnt.height][1] = static_cast<uint16_t>(move_of(learnt.killer2, board));
    node.last_move = move_of(learnt.last, board);
    if (*learnt.counter != '\0') {
        refutation_update(move_of(learnt.counter, board), node.last_move, board, &Tables[0]);
    }
    for (const auto& [text, value] : learnt.history) {
        Tables[0].history[history_index(parse(text, board), board)] = static_cast<int16_t>(value);
    }
    for (const auto& [text, hit, total] : learnt.hits) {
        const int index = history_index(parse(text, board), board);
        Tables[0].hist_hit[index] = static_cast<uint16_t>(hit);
        Tables[0].hist_tot[index] = static_cast<uint16_t>(total);
    }
    return node;
}

// The learning of the Promotions cases: the rook's step to g1 from the
// table, the king's and the rook's steps as killers, the queen's step to c4
// as the counter move to ...d7-d5, and histories from far below zero
// (Qc3, at the bottom of its 16-bit value) to 700 (Qb4, which never cut
// off: ratio 0).
const learnt_t PromotionsLearnt = {3,
                                   "h1g1",
                                   "e1f1",
                                   "h1h2",
                                   "d7d5",
                                   "d4c4",
                                   {{"e1d2", 50}, {"d4c3", -20000}, {"d4b4", 700}, {"h1h5", -300}},
                                   {{"e1d2", 3, 7}, {"d4b4", 0, 5}, {"h1h5", 2047, 2047}}};

// Positions with en passant captures, some of them illegal or answering a
// check, which random play seldom reaches.
const char* const EnPassantFens[] = {
    "1n2k3/P7/2p5/3pP3/3Q2q1/8/8/4K2R w - d6 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "8/8/8/KPp4r/8/8/8/6k1 w - c6 0 1",
    "8/8/3k4/8/2pP4/8/8/4K3 b - d3 0 1",
    "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
    "4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1",
};

// Exchanges where a pawn takes back with a promotion: Rg8+ (the knight on
// f6 takes, f7xg8 queens) and Qxg8+ break even or win, though a knight
// guards the square and the mover is worth more than both men.
const char* const PromotingRecaptureFens[] = {
    "r2k3r/p1ppNPR1/1n3n2/8/4P3/5Q2/P1P1bP1P/q1B1K3 w - - 0 1",
    "k5n1/5P2/5n2/8/8/8/8/K5Q1 w - - 0 1",
};

std::vector<std::string> test_positions(int random_count, unsigned seed) {
    std::vector<std::string> fens = random_positions(random_count, seed);
    for (const perft_case_t& c : perft_suite()) fens.push_back(c.fen);
    fens.insert(fens.end(), std::begin(EnPassantFens), std::end(EnPassantFens));
    fens.insert(fens.end(), std::begin(PromotingRecaptureFens), std::end(PromotingRecaptureFens));
    return fens;
}

// A capture the quiescence search tries: en passant always, an
// under-promotion never, a capture of a man worth at least the mover, a
// queening capture, and otherwise by the exchange evaluation alone.
bool capture_is_good(int move, const board_t* board) {
    if (move_is_en_passant(move)) return true;
    if (is_under_promotion(move)) return false;
    const int captured = board->squares[move_to(move)];
    if (captured != Empty && move_text(move).size() == 5) return true;
    if (captured != Empty && ValuePiece[captured] >= ValuePiece[board->squares[move_from(move)]]) {
        return true;
    }
    return see_move(move, board) >= 0;
}

// The moves the quiescence picker hands out when not in check, found with
// the exchange evaluation for every candidate, which the picker spares
// itself where the answer is known without it.
std::set<int> good_qs_moves(board_t* board, const std::set<int>& legal, bool checks) {
    std::set<int> good;
    list_t list;
    gen_captures(&list, board);
    for (const int move : moves_of(&list)) {
        if (legal.count(move) != 0 && capture_is_good(move, board)) good.insert(move);
    }
    if (!checks) return good;
    gen_quiet_checks(&list, board);
    for (const int move : moves_of(&list)) {
        if (legal.count(move) != 0 && see_move(move, board) >= 0) good.insert(move);
    }
    return good;
}

class SortTest : public ::testing::Test {
  protected:
    void SetUp() override { sort_clear(&Tables[0]); }
    void TearDown() override { sort_clear(&Tables[0]); }
};

// Random learning tables, table moves and killers drawn from the position's
// own moves, its illegal pseudo-legal moves and moves of other positions.
struct scenario_t {
    std::mt19937 random;
    std::vector<int> foreign; // moves seen in other positions

    explicit scenario_t(unsigned seed) : random(seed) {}

    int pick(const std::vector<int>& moves) {
        return moves.empty() ? NoMove : moves[random() % moves.size()];
    }

    int candidate(board_t* board) {
        list_t list;
        switch (random() % 6) {
            case 0: return NoMove;
            case 1:
            case 2: gen_legal_moves(&list, board); return pick(moves_of(&list));
            case 3: gen_quiet_moves(&list, board); return pick(moves_of(&list));
            case 4: gen_moves(&list, board); return pick(moves_of(&list));
            default: return pick(foreign);
        }
    }

    node_t setup(board_t* board) {
        sort_clear(&Tables[0]);
        for (int i = 0; i < HistorySize; i++) {
            const int roll = static_cast<int>(random() % 100);
            Tables[0].history[i] =
                static_cast<int16_t>(roll < 3    ? -20000 - static_cast<int>(random() % 5000)
                                     : roll < 50 ? 0
                                                 : static_cast<int>(random() % 4001) - 2000);
            Tables[0].hist_tot[i] = static_cast<uint16_t>(1 + random() % 2047);
            Tables[0].hist_hit[i] = static_cast<uint16_t>(random() % (Tables[0].hist_tot[i] + 1));
        }
        node_t node;
        const int heights[4] = {0, 1, 17, 255};
        node.height = heights[random() % 4];
        node.trans_move = candidate(board);
        const int k1 = candidate(board);
        int k2 = candidate(board);
        if (k2 == k1) k2 = NoMove;
        Tables[0].killer[node.height][0] = static_cast<uint16_t>(k1);
        Tables[0].killer[node.height][1] = static_cast<uint16_t>(k2);

        // The previous move landed on one of the opponent's men.
        const int opponent = colour_opp(board->side_to_move);
        std::vector<int> squares;
        for (int sq = 0; sq < SquareNb; sq++) {
            if (square_is_ok(sq) && board->squares[sq] != Empty &&
                piece_is_colour(board->squares[sq], opponent)) {
                squares.push_back(sq);
            }
        }
        const int roll = static_cast<int>(random() % 8);
        if (roll == 0) {
            node.last_move = NoMove;
        } else if (roll == 1) {
            node.last_move = NullMove;
        } else {
            const int to = squares[random() % squares.size()];
            int from = SquareFrom64[random() % 64];
            if (from == to) from = to == A1 ? H8 : A1;
            node.last_move = code(from, to);
            int ref = roll == 2 ? k1 : candidate(board);
            refutation_update(ref, node.last_move, board, &Tables[0]);
        }
        list_t list;
        gen_moves(&list, board);
        for (const int move : moves_of(&list)) {
            if (foreign.size() < 4000) foreign.push_back(move);
        }
        return node;
    }
};

void check_position(const std::string& fen, scenario_t* scenario) {
    auto board = board_load(fen);
    const std::string before = board_fen(board.get());
    const node_t node = scenario->setup(board.get());
    SCOPED_TRACE(testing::Message() << fen << " tm " << move_text(node.trans_move) << " k1 "
                                    << move_text(Tables[0].killer[node.height][0]) << " k2 "
                                    << move_text(Tables[0].killer[node.height][1]) << " last "
                                    << move_text(node.last_move) << " height " << node.height);
    const std::vector<picked_t> picked = run_full(board.get(), node);
    std::vector<int> moves = picked_moves(picked);
    std::sort(moves.begin(), moves.end());
    const std::set<int> legal = legal_set(board.get());
    EXPECT_EQ(moves, std::vector<int>(legal.begin(), legal.end())) << "every legal move once";
    EXPECT_EQ(board_fen(board.get()), before) << "the board is left as it was";
    if (legal.count(node.trans_move) != 0) {
        EXPECT_EQ(picked.front().move, node.trans_move) << "the table move first";
    }
    attack_t attack;
    attack_set(&attack, board.get());
    for (const picked_t& p : picked) {
        if (p.value == 16384) continue;
        EXPECT_FALSE(attack_is_check(&attack)) << move_text(p.move) << " evades with a ratio";
        EXPECT_FALSE(is_tactical(p.move, board.get())) << move_text(p.move) << " has a ratio";
    }
}

TEST_F(SortTest, FullWidthPickerOnSuitePositions) {
    scenario_t scenario(2024);
    for (const perft_case_t& c : perft_suite()) {
        for (int round = 0; round < 3; round++) check_position(c.fen, &scenario);
    }
}

TEST_F(SortTest, FullWidthPickerOnRandomPositions) {
    scenario_t scenario(77);
    int checks = 0;
    for (const std::string& fen : test_positions(2000, 4242)) {
        check_position(fen, &scenario);
        auto board = board_load(fen);
        attack_t attack;
        attack_set(&attack, board.get());
        checks += attack_is_check(&attack);
    }
    EXPECT_GT(checks, 10) << "positions in check should be among them";
}

TEST_F(SortTest, QuiescencePickerOnSuiteAndRandomPositions) {
    for (const std::string& fen : test_positions(1500, 99)) {
        SCOPED_TRACE(fen);
        auto board = board_load(fen);
        const std::string before = board_fen(board.get());
        attack_t attack;
        attack_set(&attack, board.get());
        const std::set<int> legal = legal_set(board.get());
        for (const bool checks : {false, true}) {
            SCOPED_TRACE(checks ? "with checks" : "captures only");
            const std::vector<int> picked = run_qs(board.get(), checks);
            std::vector<int> moves = picked;
            std::sort(moves.begin(), moves.end());
            EXPECT_EQ(std::adjacent_find(moves.begin(), moves.end()), moves.end()) << "twice";
            if (attack_is_check(&attack)) {
                EXPECT_EQ(moves, std::vector<int>(legal.begin(), legal.end()));
                continue;
            }
            for (const int move : picked) {
                EXPECT_TRUE(legal.count(move) != 0) << move_text(move);
                EXPECT_FALSE(is_under_promotion(move)) << move_text(move);
                if (!is_tactical(move, board.get())) {
                    EXPECT_TRUE(checks && move_is_check(move, board.get())) << move_text(move);
                }
            }
            EXPECT_EQ(std::set<int>(picked.begin(), picked.end()),
                      good_qs_moves(board.get(), legal, checks))
                << "exactly the legal moves whose exchange does not lose";
        }
        EXPECT_EQ(board_fen(board.get()), before);
    }
}

TEST_F(SortTest, FullWidthOrders) {
    struct {
        const char* name;
        const char* fen;
        learnt_t learnt;
        const char* picked;
    } const cases[] = {
        {"captures by victim and attacker, losing ones last; quiet moves as generated",
         Tactics,
         {},
         "e4d5 c3d5 e1f1 e1e2 e1f2 g1f1 g1h1 g1g2 g1g3 g1g4 g1g5 c3b1 c3d1 c3a2 c3e2 c3a4 e4e5 "
         "c3b5 g1g6"},
        {"every man capturing; a killer illegal here is skipped",
         Captures,
         {2, "a1a3", "e1d1", "", "", "", {{"c4d3", -100}}},
         "a1a3 f3g5 h5g5 b2c3 c4d5 e1f2 f3h4 h5h4 e1f1 e1e2 h5g4 h5g6 h5f7 h5e8 h5h6 h5h7 h5h8 "
         "a1b1 a1c1 a1d1 a1a2 c4b3 c4a2 c4e2 c4f1 f3g1 f3d2 f3h2 f3d4 f3e5 b2b3 b2b4 c4d3 a1a4 "
         "c4b5"},
        {"en passant and promotions, killers and counter move, quiet moves by history", Promotions,
         PromotionsLearnt,
         "h1g1 d4g4 a7b8q e5d6 a7a8q e1f1 h1h2 d4c4 d4b4/0 e1d2/7021 e1f2 d4b2 d4a1 d4d3 d4d2 "
         "d4d1 d4e3 d4f2 d4g1 d4a4 d4e4 d4f4 d4c5 d4b6 h1f1 h1h3 h1h4 h1h6 h1h7 h1h8 e5e6 h1h5 "
         "d4c3 a7b8n a7b8r a7b8b d4d5 a7a8r a7a8b a7a8n"},
        {"in check: the table move, good captures, history, losing captures",
         KnightCheck,
         {5, "e1f2", "", "", "", "", {{"e1e2", 40}}},
         "e1f2 g2f3 e1e2 e1f1 d1f3"},
        {"in check with the blocker pinned", PinnedBlocker, {}, "e1d1 e1f1 e1d2 e1f2"},
        {"a pinned bishop's capture is left out",
         "4k3/4r3/8/8/2n5/8/4B3/4K3 w - - 0 1",
         {},
         "e1d1 e1f1 e1f2"},
        {"an en passant capture that would expose the king",
         "8/8/8/KPp4r/8/8/8/6k1 w - c6 0 1",
         {},
         "a5a4 a5a6 a5b6 b5b6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto board = board_load(c.fen);
        const node_t node = learn(board.get(), c.learnt);
        EXPECT_EQ(picked_text(run_full(board.get(), node)), c.picked);
    }
}

TEST_F(SortTest, QuiescenceOrders) {
    struct {
        const char* fen;
        const char* captures;    // without checks
        const char* with_checks; // with quiet checks
    } const cases[] = {
        {Tactics, "e4d5 c3d5", "e4d5 c3d5"},
        // Queen checks on f7, g6, h7 and h8 lose the queen; on e8 it is safe.
        {Captures, "f3g5 h5g5 b2c3 c4d5 e1f2 f3h4 h5h4", "f3g5 h5g5 b2c3 c4d5 e1f2 f3h4 h5h4 h5e8"},
        {Promotions, "d4g4 a7b8q e5d6 a7a8q", "d4g4 a7b8q e5d6 a7a8q h1h8"},
        // Ra8+ loses the rook to the knight; Rh8+ is safe.
        {"4k3/8/1n6/8/8/8/8/R3K2R w - - 0 1", "", "h1h8"},
        // En passant counts as a pawn taking a pawn: the generation order
        // decides between them.
        {"4k3/8/2p5/3Pp3/8/8/8/4K3 w - e6 0 1", "d5c6 d5e6", "d5c6 d5e6"},
        // Queening on b8, which the rook guards, loses; taking the rook
        // while queening wins.
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", "b7a8q"},
        // Evasions: captures by victim and attacker, the losing one too,
        // then the king's steps as generated; the pinned knight's blocks
        // are generated and dropped.
        {KnightCheck, "g2f3 d1f3 e1f1 e1e2 e1f2", "g2f3 d1f3 e1f1 e1e2 e1f2"},
        {PinnedBlocker, "e1d1 e1f1 e1d2 e1f2", "e1d1 e1f1 e1d2 e1f2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        auto board = board_load(c.fen);
        EXPECT_EQ(join(texts(run_qs(board.get(), false))), c.captures);
        EXPECT_EQ(join(texts(run_qs(board.get(), true))), c.with_checks);
    }
}

// "move=value ..." as a map.
std::map<std::string, int> values_of(const std::string& text) {
    std::map<std::string, int> values;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        const size_t equals = word.find('=');
        values[word.substr(0, equals)] = std::stoi(word.substr(equals + 1));
    }
    return values;
}

TEST_F(SortTest, NoteMovesValues) {
    struct {
        const char* fen;
        learnt_t learnt;
        const char* values; // every legal move's
    } const cases[] = {
        // The table move; en passant; good captures and queenings; losing
        // captures and under-promotions; killers (not the counter move,
        // d4c4); history, down to the 16-bit floor.
        {Promotions, PromotionsLearnt,
         "h1g1=32766 e5d6=4005 d4g4=4025 a7b8q=4011 a7a8q=3999 a7b8n=-27989 a7b8r=-27989 "
         "a7b8b=-27989 a7a8r=-28002 a7a8b=-28003 a7a8n=-28004 d4d5=-27999 e1f1=4 h1h2=2 "
         "d4b4=-13300 e1d2=-13950 h1h5=-14300 d4c3=-32767 e1f2=-14000 d4b2=-14000 d4a1=-14000 "
         "d4d3=-14000 d4d2=-14000 d4d1=-14000 d4e3=-14000 d4f2=-14000 d4g1=-14000 d4c4=-14000 "
         "d4a4=-14000 d4e4=-14000 d4f4=-14000 d4c5=-14000 d4b6=-14000 h1f1=-14000 h1h3=-14000 "
         "h1h4=-14000 h1h6=-14000 h1h7=-14000 h1h8=-14000 e5e6=-14000"},
        // Every kind of man capturing, as victim and as attacker.
        {Captures,
         {2, "a1a3", "e1d1", "a1b1", "", "", {{"c4d3", -100}}},
         "a1a3=32766 f3g5=4028 h5g5=4025 b2c3=4023 c4d5=4021 e1f2=4006 f3h4=4004 h5h4=4001 "
         "a1a4=-27986 c4b5=-27997 a1b1=2 c4d3=-14100 e1f1=-14000 e1e2=-14000 h5g4=-14000 "
         "h5g6=-14000 h5f7=-14000 h5e8=-14000 h5h6=-14000 h5h7=-14000 h5h8=-14000 a1c1=-14000 "
         "a1d1=-14000 a1a2=-14000 c4b3=-14000 c4a2=-14000 c4e2=-14000 c4f1=-14000 f3g1=-14000 "
         "f3d2=-14000 f3h2=-14000 f3d4=-14000 f3e5=-14000 b2b3=-14000 b2b4=-14000"},
        {KnightCheck,
         {5, "e1f2", "", "", "", "", {{"e1e2", 40}}},
         "e1f2=32766 g2f3=4011 e1e2=-13960 e1f1=-14000 d1f3=-27993"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        auto board = board_load(c.fen);
        const node_t node = learn(board.get(), c.learnt);
        list_t list;
        gen_legal_moves(&list, board.get());
        note_moves(&list, board.get(), node.height, node.trans_move, &Tables[0]);
        std::map<std::string, int> values;
        for (int i = 0; i < list.size; i++) values[move_text(list.moves[i])] = list.values[i];
        EXPECT_EQ(values, values_of(c.values));
    }
}

TEST_F(SortTest, StagesOfTheFullWidthPicker) {
    struct {
        const char* name;
        const char *trans, *killer1, *killer2, *counter;
        std::vector<std::string> head, tail;
    } const cases[] = {
        {"table move first, then captures and killers",
         "c3e2",
         "g1g5",
         "e1d2",
         "a2a3",
         {"c3e2", "e4d5", "c3d5", "g1g5"},
         {"c3b5", "g1g6"}},
        {"illegal table move and capturing killer skipped",
         "e1d2",
         "c3d5",
         "g1g5",
         "g1g5",
         {"e4d5", "c3d5", "g1g5"},
         {"c3b5", "g1g6"}},
        {"losing capture as table move",
         "c3b5",
         "",
         "",
         "g1g3",
         {"c3b5", "e4d5", "c3d5", "g1g3"},
         {"g1g6"}},
        {"table move and killer of another position",
         "e7e5",
         "e1f2",
         "b1c3",
         "e1f2",
         {"e4d5", "c3d5", "e1f2"},
         {"c3b5", "g1g6"}},
        {"killer equal to the table move",
         "g1g4",
         "g1g4",
         "e1f1",
         "",
         {"g1g4", "e4d5", "c3d5", "e1f1"},
         {"c3b5", "g1g6"}},
    };
    auto board = board_load(Tactics);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sort_clear(&Tables[0]);
        node_t node;
        node.height = 6;
        node.trans_move = move_of(c.trans, board.get());
        Tables[0].killer[6][0] = static_cast<uint16_t>(move_of(c.killer1, board.get()));
        Tables[0].killer[6][1] = static_cast<uint16_t>(move_of(c.killer2, board.get()));
        // Black's queen came from d8.
        node.last_move = code(D8, D5);
        refutation_update(move_of(c.counter, board.get()), node.last_move, board.get(), &Tables[0]);

        const std::vector<std::string> picked = texts(picked_moves(run_full(board.get(), node)));
        ASSERT_GE(picked.size(), c.head.size() + c.tail.size());
        EXPECT_EQ(std::vector<std::string>(picked.begin(), picked.begin() + c.head.size()), c.head);
        EXPECT_EQ(std::vector<std::string>(picked.end() - c.tail.size(), picked.end()), c.tail);

        // In between: the remaining quiet moves in generation order (the
        // history is all zero).
        std::set<int> used;
        for (const std::string& text : c.head) used.insert(move_parse(text, board.get()));
        for (const char* text : {c.trans, c.killer1, c.killer2, c.counter})
            used.insert(move_of(text, board.get()));
        const std::set<int> legal = legal_set(board.get());
        list_t quiet;
        gen_quiet_moves(&quiet, board.get());
        std::vector<std::string> middle;
        for (const int move : moves_of(&quiet)) {
            if (legal.count(move) != 0 && used.count(move) == 0) middle.push_back(move_text(move));
        }
        EXPECT_EQ(
            std::vector<std::string>(picked.begin() + c.head.size(), picked.end() - c.tail.size()),
            middle);
    }
}

TEST_F(SortTest, UnderPromotionsComeOnlyWithTheBadCaptures) {
    // b7 can take the bishop on a8 or the knight on c8 or advance to b8.
    auto board = board_load("b1n4k/1P6/8/8/8/8/8/4K3 w - - 0 1");
    const std::vector<std::string> picked = texts(picked_moves(run_full(board.get(), node_t{})));
    const std::vector<std::string> good = {"b7a8q", "b7c8q", "b7b8q"};
    const std::vector<std::string> bad = {"b7a8n", "b7a8r", "b7a8b", "b7c8n", "b7c8r",
                                          "b7c8b", "b7b8r", "b7b8b", "b7b8n"};
    ASSERT_EQ(picked.size(), good.size() + 5 + bad.size()) << "three queenings, five king moves";
    EXPECT_EQ(std::vector<std::string>(picked.begin(), picked.begin() + 3), good);
    EXPECT_EQ(std::vector<std::string>(picked.end() - bad.size(), picked.end()), bad);
    for (size_t i = 3; i < 8; i++) EXPECT_EQ(picked[i].substr(0, 2), "e1") << picked[i];

    EXPECT_EQ(texts(run_qs(board.get(), false)), good);
    EXPECT_EQ(texts(run_qs(board.get(), true)), good);
}

TEST_F(SortTest, EvasionsInNoteOrderWithTheTableMoveFirst) {
    // The bishop on a5 checks along d2-c3-b4.
    auto board = board_load("4k3/8/8/b7/8/8/1PP5/4K3 w - - 0 1");
    node_t node;
    node.height = 2;
    node.trans_move = parse("b2b4", board.get());
    Tables[0].killer[2][0] = static_cast<uint16_t>(parse("e1f2", board.get()));
    Tables[0].history[history_index(parse("c2c3", board.get()), board.get())] = 100;
    attack_t attack;
    attack_set(&attack, board.get());
    sort_t sort;
    sort_init(&sort, board.get(), &attack, node.height, node.trans_move, node.last_move,
              &Tables[0]);
    EXPECT_EQ(sort.list.size, 6) << "the search reads the number of evasions here";
    const std::vector<picked_t> picked = run_full(board.get(), node, &sort);
    EXPECT_EQ(texts(picked_moves(picked)),
              (std::vector<std::string>{"b2b4", "e1f2", "c2c3", "e1d1", "e1f1", "e1e2"}));
    for (const picked_t& p : picked) EXPECT_EQ(p.value, 16384) << move_text(p.move);

    // An illegal table move is simply absent.
    node.trans_move = code(E1, D2);
    EXPECT_EQ(texts(picked_moves(run_full(board.get(), node))),
              (std::vector<std::string>{"e1f2", "c2c3", "e1d1", "e1f1", "e1e2", "b2b4"}));
}

TEST_F(SortTest, QuietMovesFollowHistoryAndCarryTheirRatio) {
    auto board = board_load(StartFen);
    const int nf3 = parse("g1f3", board.get());
    const int nc3 = parse("b1c3", board.get());
    const int e4 = parse("e2e4", board.get());
    const int a3 = parse("a2a3", board.get());
    Tables[0].history[history_index(nf3, board.get())] = 500;
    Tables[0].history[history_index(nc3, board.get())] = 300;
    Tables[0].history[history_index(e4, board.get())] = -100;
    // Far below zero: the ordering value stays at the bottom.
    Tables[0].history[history_index(a3, board.get())] = -20000;
    Tables[0].hist_hit[history_index(nf3, board.get())] = 3;
    Tables[0].hist_tot[history_index(nf3, board.get())] = 7;
    Tables[0].hist_hit[history_index(e4, board.get())] = 0;
    Tables[0].hist_tot[history_index(e4, board.get())] = 5;

    const std::vector<picked_t> picked = run_full(board.get(), node_t{});
    ASSERT_EQ(picked.size(), 20u);
    EXPECT_EQ(picked[0], (picked_t{nf3, 3 * 16384 / 7}));
    EXPECT_EQ(picked[1], (picked_t{nc3, 16384}));
    EXPECT_EQ(picked[18], (picked_t{e4, 0}));
    EXPECT_EQ(picked[19], (picked_t{a3, 16384}));
}

TEST_F(SortTest, OneMoveListIsLeftAlone) {
    list_t list;
    list.size = 1;
    list.moves[0] = static_cast<uint16_t>(code(E2, E4));
    list.values[0] = 77;
    auto board = board_load(StartFen);
    note_moves(&list, board.get(), 0, code(E2, E4), &Tables[0]);
    EXPECT_EQ(list.values[0], 77);
}

TEST_F(SortTest, GoodMoveUpdatesKillersAndHistory) {
    auto board = board_load(StartFen);
    const int nf3 = parse("g1f3", board.get());
    const int nc3 = parse("b1c3", board.get());
    const int hf3 = history_index(nf3, board.get());
    const int hc3 = history_index(nc3, board.get());
    uint16_t* killers = Tables[0].killer[4];

    good_move(nf3, board.get(), 3, 4, &Tables[0]);
    EXPECT_EQ(killers[0], nf3);
    EXPECT_EQ(killers[1], NoMove);
    EXPECT_EQ(Tables[0].history[hf3], 9);
    good_move(nf3, board.get(), 2, 4, &Tables[0]); // already first: no shift
    EXPECT_EQ(killers[0], nf3);
    EXPECT_EQ(killers[1], NoMove);
    EXPECT_EQ(Tables[0].history[hf3], 13);
    good_move(nc3, board.get(), 1, 4, &Tables[0]);
    EXPECT_EQ(killers[0], nc3);
    EXPECT_EQ(killers[1], nf3);
    EXPECT_EQ(Tables[0].history[hc3], 1);
    good_move(nf3, board.get(), 1, 4, &Tables[0]);
    EXPECT_EQ(killers[0], nf3);
    EXPECT_EQ(killers[1], nc3);
    EXPECT_EQ(Tables[0].killer[3][0], NoMove) << "other heights untouched";

    bad_move(nc3, board.get(), 5, &Tables[0]);
    EXPECT_EQ(Tables[0].history[hc3], -4);
    EXPECT_EQ(killers[0], nf3) << "bad_move leaves the killers alone";
    EXPECT_EQ(killers[1], nc3);

    // Tactical moves change nothing.
    auto tactics = board_load(Tactics);
    const int capture = parse("e4d5", tactics.get());
    const int hcap = history_index(capture, tactics.get());
    const int16_t before = Tables[0].history[hcap];
    good_move(capture, tactics.get(), 6, 4, &Tables[0]);
    bad_move(capture, tactics.get(), 6, &Tables[0]);
    EXPECT_EQ(killers[0], nf3);
    EXPECT_EQ(Tables[0].history[hcap], before);
    auto promotion = board_load("b1n4k/1P6/8/8/8/8/8/4K3 w - - 0 1");
    const int queening = parse("b7b8q", promotion.get());
    good_move(queening, promotion.get(), 6, 4, &Tables[0]);
    EXPECT_EQ(killers[0], nf3);
    EXPECT_EQ(Tables[0].history[history_index(queening, promotion.get())], 0);
}

TEST_F(SortTest, HistoryIsHalvedAbove2047) {
    auto board = board_load(StartFen);
    const int nf3 = parse("g1f3", board.get());
    const int hf3 = history_index(nf3, board.get());
    const int16_t others[] = {-5, 3, 1, -1, -3, -2, 2047, 0};
    const int16_t halved[] = {-2, 2, 1, 0, -1, 0, 1024, 0};

    auto fill = [&](int16_t own) {
        sort_clear(&Tables[0]);
        for (int i = 0; i < 8; i++) Tables[0].history[700 + i] = others[i];
        Tables[0].history[hf3] = own;
    };
    // 2038 + 9 = 2047: not yet.
    fill(2038);
    good_move(nf3, board.get(), 3, 0, &Tables[0]);
    EXPECT_EQ(Tables[0].history[hf3], 2047);
    for (int i = 0; i < 8; i++) EXPECT_EQ(Tables[0].history[700 + i], others[i]) << i;
    // 2000 + 49 = 2049: every entry of the thread becomes (entry + 1) / 2.
    fill(2000);
    Tables[1].history[100] = 1000;
    good_move(nf3, board.get(), 7, 0, &Tables[0]);
    EXPECT_EQ(Tables[0].history[hf3], 1025);
    for (int i = 0; i < 8; i++) EXPECT_EQ(Tables[0].history[700 + i], halved[i]) << i;
    EXPECT_EQ(Tables[1].history[100], 1000) << "other threads keep theirs";
    Tables[1].history[100] = 0;
}

TEST_F(SortTest, HitCountersAreHalvedPerEntry) {
    auto board = board_load(StartFen);
    const int nf3 = parse("g1f3", board.get());
    const int e4 = parse("e2e4", board.get());
    const int hf3 = history_index(nf3, board.get());
    const int he4 = history_index(e4, board.get());

    Tables[0].hist_hit[hf3] = 1000;
    Tables[0].hist_tot[hf3] = 2046;
    history_good(nf3, board.get(), &Tables[0]);
    EXPECT_EQ(Tables[0].hist_hit[hf3], 1001);
    EXPECT_EQ(Tables[0].hist_tot[hf3], 2047);
    history_good(nf3, board.get(), &Tables[0]); // 1002 / 2048: halved, rounding up
    EXPECT_EQ(Tables[0].hist_hit[hf3], 501);
    EXPECT_EQ(Tables[0].hist_tot[hf3], 1024);

    Tables[0].hist_hit[he4] = 999;
    Tables[0].hist_tot[he4] = 2047;
    history_bad(e4, board.get(), &Tables[0]); // 999 / 2048
    EXPECT_EQ(Tables[0].hist_hit[he4], 500);
    EXPECT_EQ(Tables[0].hist_tot[he4], 1024);
    history_bad(e4, board.get(), &Tables[0]);
    EXPECT_EQ(Tables[0].hist_hit[he4], 500);
    EXPECT_EQ(Tables[0].hist_tot[he4], 1025);
    EXPECT_EQ(Tables[0].hist_hit[he4 + 1], 1) << "neighbouring entries untouched";
    EXPECT_EQ(Tables[0].hist_tot[he4 + 1], 1);

    auto tactics = board_load(Tactics);
    const int capture = parse("c3d5", tactics.get());
    const int hcap = history_index(capture, tactics.get());
    history_good(capture, tactics.get(), &Tables[0]);
    history_bad(capture, tactics.get(), &Tables[0]);
    EXPECT_EQ(Tables[0].hist_hit[hcap], 1);
    EXPECT_EQ(Tables[0].hist_tot[hcap], 1);
}

TEST_F(SortTest, CounterMoveIsKeyedByThePreviousMove) {
    auto board = board_load(Tactics);
    const int reply = parse("g1g3", board.get());
    const int last = code(D8, D5); // the black queen on d5
    refutation_update(reply, last, board.get(), &Tables[0]);
    EXPECT_EQ(Tables[0].refutation[PieceTo12[BlackQueen]][SquareTo64[D8]][SquareTo64[D5]], reply);
    EXPECT_EQ(Tables[1].refutation[PieceTo12[BlackQueen]][SquareTo64[D8]][SquareTo64[D5]], NoMove);

    attack_t attack;
    attack_set(&attack, board.get());
    sort_t sort;
    sort_init(&sort, board.get(), &attack, 0, NoMove, last, &Tables[0]);
    EXPECT_EQ(sort.refutation_move, reply);
    sort_init(&sort, board.get(), &attack, 0, NoMove, code(D7, D5), &Tables[0]);
    EXPECT_EQ(sort.refutation_move, NoMove) << "another origin is another entry";
    sort_init(&sort, board.get(), &attack, 0, NoMove, last, &Tables[1]);
    EXPECT_EQ(sort.refutation_move, NoMove) << "another thread";

    // No previous move, or a null move: no counter move, whatever the table holds.
    for (auto& by_piece : Tables[0].refutation) {
        for (auto& by_from : by_piece) {
            for (uint16_t& entry : by_from) entry = static_cast<uint16_t>(reply);
        }
    }
    for (const int none : {NoMove, NullMove}) {
        sort_init(&sort, board.get(), &attack, 0, NoMove, none, &Tables[0]);
        EXPECT_EQ(sort.refutation_move, NoMove) << none;
    }
}

TEST_F(SortTest, InitialisingAThreadClearsOnlyItsTables) {
    for (const int t : {0, 1}) {
        memset(Tables[t].killer, 0x11, sizeof(Tables[t].killer));
        memset(Tables[t].refutation, 0x22, sizeof(Tables[t].refutation));
        for (int i = 0; i < HistorySize; i++) {
            Tables[t].history[i] = static_cast<int16_t>(i - 300);
            Tables[t].hist_hit[i] = 7;
            Tables[t].hist_tot[i] = 9;
        }
    }
    sort_clear(&Tables[0]);
    for (const auto& by_height : Tables[0].killer) {
        for (const uint16_t killer : by_height) ASSERT_EQ(killer, NoMove);
    }
    for (const auto& by_piece : Tables[0].refutation) {
        for (const auto& by_from : by_piece) {
            for (const uint16_t entry : by_from) ASSERT_EQ(entry, NoMove);
        }
    }
    for (int i = 0; i < HistorySize; i++) {
        ASSERT_EQ(Tables[0].history[i], 0) << i;
        ASSERT_EQ(Tables[0].hist_hit[i], 1) << i;
        ASSERT_EQ(Tables[0].hist_tot[i], 1) << i;
    }
    EXPECT_EQ(Tables[1].killer[5][1], 0x1111);
    EXPECT_EQ(Tables[1].refutation[11][63][63], 0x2222);
    EXPECT_EQ(Tables[1].history[0], -300);
    EXPECT_EQ(Tables[1].hist_hit[767], 7);
    EXPECT_EQ(Tables[1].hist_tot[767], 9);
    sort_clear(&Tables[1]);
}

} // namespace
