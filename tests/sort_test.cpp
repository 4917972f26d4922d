// The staged move picker of the full-width and quiescence searches, the
// ordering values of note_moves, and the killer, counter-move and history
// tables behind them.
//
// The expected orders are rebuilt here from the stage rules: captures by
// victim and attacker with losing ones deferred, killers and the counter
// move, quiet moves by history, and the generators' own append order for
// ties.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/attack.h"
#include "board/fen.h"
#include "board/move.h"
#include "board/see.h"
#include "board/value.h"
#include "engine_fixture.h"
#include "movegen/move_check.h"
#include "movegen/move_evasion.h"
#include "movegen/move_gen.h"
#include "tree/sort.h"

namespace {

// The tables of one search thread other than 0, so that the per-thread
// indexing is exercised too.
constexpr int T = 3;

std::vector<int> moves_of(const list_t* list) {
    return std::vector<int>(list->moves, list->moves + list->size);
}

std::vector<std::string> texts(const std::vector<int>& moves) {
    std::vector<std::string> result;
    for (const int move : moves) result.push_back(move_text(move));
    return result;
}

int order_of(int piece) {
    if (piece_is_pawn(piece)) return 0;
    if (piece_is_knight(piece)) return 1;
    if (piece_is_bishop(piece)) return 2;
    if (piece_is_rook(piece)) return 3;
    if (piece_is_queen(piece)) return 4;
    return 5;
}

int promote_order(int move) {
    static const int order[4] = {1, 2, 3, 4}; // knight, bishop, rook, queen
    return order[(move >> 12) & 3];
}

bool is_under_promotion(int move) { return move_is_promote(move) && ((move >> 12) & 3) != 3; }

bool is_tactical(int move, const board_t* board) {
    return move_is_promote(move) || move_is_en_passant(move) ||
           board->squares[move_to(move)] != Empty;
}

int capture_value(int move, const board_t* board) {
    if (move_is_en_passant(move)) return 5;
    const int victim = board->squares[move_to(move)];
    if (victim != Empty)
        return order_of(victim) * 6 - order_of(board->squares[move_from(move)]) + 5;
    return promote_order(move) - 5;
}

bool capture_is_good(int move, const board_t* board) {
    if (move_is_en_passant(move)) return true;
    if (is_under_promotion(move)) return false;
    const int victim = board->squares[move_to(move)];
    if (victim == Empty) return see_move(move, board) >= 0;
    if (move_is_promote(move)) return true;
    if (ValuePiece[victim] >= ValuePiece[board->squares[move_from(move)]]) return true;
    return see_move(move, board) >= 0;
}

int history_index(int move, const board_t* board) {
    return PieceTo12[board->squares[move_from(move)]] * 64 + SquareTo64[move_to(move)];
}

// Ordering values are 16 bits; a history sunk far below zero stays at the
// bottom instead of wrapping round to the top.
int clamp16(int value) { return std::max(-32767, std::min(32767, value)); }

int note_value(int move, const board_t* board, int height, int trans_move) {
    if (move == trans_move) return 32766;
    if (is_tactical(move, board)) {
        if (move_is_en_passant(move)) return 4005;
        return capture_value(move, board) + (capture_is_good(move, board) ? 4000 : -28000);
    }
    if (move == Killer[T][height][0]) return 4;
    if (move == Killer[T][height][1]) return 2;
    return clamp16(History[T][history_index(move, board)] - 14000);
}

// Stable, highest value first.
template <typename ValueOf> std::vector<int> sorted(std::vector<int> moves, ValueOf value_of) {
    if (moves.size() < 2) return moves;
    std::vector<std::pair<int, int>> valued;
    for (const int move : moves) valued.push_back({move, value_of(move)});
    std::stable_sort(valued.begin(), valued.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (size_t i = 0; i < moves.size(); i++) moves[i] = valued[i].first;
    return moves;
}

std::set<int> legal_set(board_t* board) {
    list_t list;
    gen_legal_moves(&list, board);
    return std::set<int>(list.moves, list.moves + list.size);
}

struct picked_t {
    int move;
    int value; // the picker's move_value when the move was handed out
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

// What the full-width picker must hand out, derived from the stage rules.
std::vector<picked_t> expected_full(board_t* board, const node_t& node) {
    const std::set<int> legal = legal_set(board);
    auto is_legal = [&](int move) { return legal.count(move) != 0; };
    std::vector<picked_t> result;
    attack_t attack;
    attack_set(&attack, board);

    if (attack_is_check(&attack)) {
        list_t list;
        gen_legal_evasions(&list, board, &attack);
        for (const int move : sorted(moves_of(&list), [&](int m) {
                 return note_value(m, board, node.height, node.trans_move);
             })) {
            result.push_back({move, 16384});
        }
        return result;
    }

    const int tm = node.trans_move;
    if (tm != NoMove && is_legal(tm)) result.push_back({tm, 16384});

    list_t list;
    gen_captures(&list, board);
    std::vector<int> bad;
    for (const int move : sorted(moves_of(&list), [&](int m) { return capture_value(m, board); })) {
        if (move == tm) continue;
        if (!capture_is_good(move, board)) {
            bad.push_back(move);
        } else if (is_legal(move)) {
            result.push_back({move, 16384});
        }
    }

    const int k1 = Killer[T][node.height][0];
    const int k2 = Killer[T][node.height][1];
    int ref = NoMove;
    if (node.last_move != NoMove && node.last_move != NullMove) {
        const int to = move_to(node.last_move);
        ref = Refutation[T][PieceTo12[board->squares[to]]][SquareTo64[move_from(node.last_move)]]
                        [SquareTo64[to]];
    }
    list_t quiet;
    gen_quiet_moves(&quiet, board);
    const std::vector<int> quiets = moves_of(&quiet);
    auto is_quiet = [&](int m) {
        return std::find(quiets.begin(), quiets.end(), m) != quiets.end();
    };
    std::vector<int> killers;
    if (k1 != NoMove) killers.push_back(k1);
    if (k2 != NoMove) killers.push_back(k2);
    if (ref != NoMove && ref != k1 && ref != k2) killers.push_back(ref);
    for (const int move : killers) {
        if (move != tm && is_quiet(move) && is_legal(move)) result.push_back({move, 16384});
    }

    for (const int move : sorted(
             quiets, [&](int m) { return clamp16(History[T][history_index(m, board)] - 14000); })) {
        if (move == tm || move == k1 || move == k2 || move == ref || !is_legal(move)) continue;
        const int index = history_index(move, board);
        result.push_back({move, HistHit[T][index] * 16384 / HistTot[T][index]});
    }

    for (const int move : bad) {
        if (is_legal(move)) result.push_back({move, 16384});
    }
    return result;
}

std::vector<int> expected_qs(board_t* board, bool checks) {
    const std::set<int> legal = legal_set(board);
    std::vector<int> result;
    attack_t attack;
    attack_set(&attack, board);
    list_t list;
    if (attack_is_check(&attack)) {
        gen_pseudo_evasions(&list, board, &attack);
        for (const int move : sorted(moves_of(&list), [&](int m) {
                 return is_tactical(m, board) ? capture_value(m, board) : -14000;
             })) {
            if (legal.count(move) != 0) result.push_back(move);
        }
        return result;
    }
    gen_captures(&list, board);
    for (const int move : sorted(moves_of(&list), [&](int m) { return capture_value(m, board); })) {
        if (capture_is_good(move, board) && legal.count(move) != 0) result.push_back(move);
    }
    if (checks) {
        gen_quiet_checks(&list, board);
        for (const int move : moves_of(&list)) {
            if (see_move(move, board) >= 0 && legal.count(move) != 0) result.push_back(move);
        }
    }
    return result;
}

std::vector<picked_t> run_full(board_t* board, const node_t& node, sort_t* sort) {
    attack_t attack;
    attack_set(&attack, board);
    sort_init(sort, board, &attack, node.height, node.trans_move, node.last_move, T);
    std::vector<picked_t> result;
    for (int move; (move = sort_next(sort, T)) != NoMove && result.size() < 300;) {
        result.push_back({move, sort->move_value});
    }
    // Once exhausted, the picker stays exhausted.
    EXPECT_EQ(sort_next(sort, T), NoMove);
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
        EXPECT_EQ(sort.move_value, 16384) << move_text(move);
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

int parse(const std::string& text, board_t* board) {
    const int move = move_parse(text, board);
    EXPECT_NE(move, NoMove) << text << " in " << board_fen(board);
    return move;
}

// The bare code of a move between two squares, legal here or not: table
// moves and killers that come from other positions, or the previous move
// that brought the opponent's man to `to`.
int code(int from, int to) { return move_make(from, to); }

// White: Ke1, Rg1, Nc3, Pe4. Black: Ke8, Qd5, Pb5, Pg6, Ph7. Good captures
// exd5 (29) and Nxd5 (28); Nxb5 (the queen guards b5) and Rxg6 (h7 guards
// g6) lose material and come last, in that order.
const char Tactics[] = "4k3/7p/6p1/1p1q4/4P3/2N5/8/4K1R1 w - - 0 1";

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

std::vector<std::string> test_positions(int random_count, unsigned seed) {
    std::vector<std::string> fens = random_positions(random_count, seed);
    for (const perft_case_t& c : perft_suite()) fens.push_back(c.fen);
    fens.insert(fens.end(), std::begin(EnPassantFens), std::end(EnPassantFens));
    return fens;
}

class SortTest : public ::testing::Test {
  protected:
    void SetUp() override { sort_init(T); }
    void TearDown() override { sort_init(T); }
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
        sort_init(T);
        for (int i = 0; i < HistorySize; i++) {
            const int roll = static_cast<int>(random() % 100);
            History[T][i] =
                static_cast<int16_t>(roll < 3    ? -20000 - static_cast<int>(random() % 5000)
                                     : roll < 50 ? 0
                                                 : static_cast<int>(random() % 4001) - 2000);
            HistTot[T][i] = static_cast<uint16_t>(1 + random() % 2047);
            HistHit[T][i] = static_cast<uint16_t>(random() % (HistTot[T][i] + 1));
        }
        node_t node;
        const int heights[4] = {0, 1, 17, 255};
        node.height = heights[random() % 4];
        node.trans_move = candidate(board);
        const int k1 = candidate(board);
        int k2 = candidate(board);
        if (k2 == k1) k2 = NoMove;
        Killer[T][node.height][0] = static_cast<uint16_t>(k1);
        Killer[T][node.height][1] = static_cast<uint16_t>(k2);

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
            refutation_update(ref, node.last_move, board, T);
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
                                    << move_text(Killer[T][node.height][0]) << " k2 "
                                    << move_text(Killer[T][node.height][1]) << " last "
                                    << move_text(node.last_move) << " height " << node.height);
    const std::vector<picked_t> picked = run_full(board.get(), node);
    EXPECT_EQ(picked, expected_full(board.get(), node));
    std::vector<int> moves = picked_moves(picked);
    std::sort(moves.begin(), moves.end());
    const std::set<int> legal = legal_set(board.get());
    EXPECT_EQ(moves, std::vector<int>(legal.begin(), legal.end())) << "every legal move once";
    EXPECT_EQ(board_fen(board.get()), before) << "the board is left as it was";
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
        for (const bool checks : {false, true}) {
            const std::vector<int> picked = run_qs(board.get(), checks);
            EXPECT_EQ(texts(picked), texts(expected_qs(board.get(), checks))) << checks;
            if (attack_is_check(&attack)) {
                std::vector<int> moves = picked;
                std::sort(moves.begin(), moves.end());
                const std::set<int> legal = legal_set(board.get());
                EXPECT_EQ(moves, std::vector<int>(legal.begin(), legal.end()));
            } else {
                for (const int move : picked) {
                    EXPECT_FALSE(is_under_promotion(move)) << move_text(move);
                    if (!is_tactical(move, board.get())) {
                        EXPECT_TRUE(checks && move_is_check(move, board.get())) << move_text(move);
                    }
                }
            }
        }
        EXPECT_EQ(board_fen(board.get()), before);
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
    auto move_of = [&](const char* text) -> int {
        if (*text == '\0') return NoMove;
        const int move = move_parse(text, board.get());
        if (move != NoMove) return move;
        // Not legal here: build the bare code.
        return code(square_from_string(std::string(text, 2).c_str()),
                    square_from_string(std::string(text + 2, 2).c_str()));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sort_init(T);
        node_t node;
        node.height = 6;
        node.trans_move = move_of(c.trans);
        Killer[T][6][0] = static_cast<uint16_t>(move_of(c.killer1));
        Killer[T][6][1] = static_cast<uint16_t>(move_of(c.killer2));
        // Black's queen came from d8.
        node.last_move = code(D8, D5);
        refutation_update(move_of(c.counter), node.last_move, board.get(), T);

        const std::vector<std::string> picked = texts(picked_moves(run_full(board.get(), node)));
        ASSERT_GE(picked.size(), c.head.size() + c.tail.size());
        EXPECT_EQ(std::vector<std::string>(picked.begin(), picked.begin() + c.head.size()), c.head);
        EXPECT_EQ(std::vector<std::string>(picked.end() - c.tail.size(), picked.end()), c.tail);

        // In between: the remaining quiet moves in generation order (the
        // history is all zero).
        std::set<int> used;
        for (const std::string& text : c.head) used.insert(move_parse(text, board.get()));
        for (const char* text : {c.trans, c.killer1, c.killer2, c.counter})
            used.insert(move_of(text));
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
    Killer[T][2][0] = static_cast<uint16_t>(parse("e1f2", board.get()));
    History[T][history_index(parse("c2c3", board.get()), board.get())] = 100;
    attack_t attack;
    attack_set(&attack, board.get());
    sort_t sort;
    sort_init(&sort, board.get(), &attack, node.height, node.trans_move, node.last_move, T);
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
    History[T][history_index(nf3, board.get())] = 500;
    History[T][history_index(nc3, board.get())] = 300;
    History[T][history_index(e4, board.get())] = -100;
    // Far below zero: the ordering value stays at the bottom.
    History[T][history_index(a3, board.get())] = -20000;
    HistHit[T][history_index(nf3, board.get())] = 3;
    HistTot[T][history_index(nf3, board.get())] = 7;
    HistHit[T][history_index(e4, board.get())] = 0;
    HistTot[T][history_index(e4, board.get())] = 5;

    const std::vector<picked_t> picked = run_full(board.get(), node_t{});
    ASSERT_EQ(picked.size(), 20u);
    EXPECT_EQ(picked[0], (picked_t{nf3, 3 * 16384 / 7}));
    EXPECT_EQ(picked[1], (picked_t{nc3, 16384}));
    EXPECT_EQ(picked[18], (picked_t{e4, 0}));
    EXPECT_EQ(picked[19], (picked_t{a3, 16384}));
}

TEST_F(SortTest, QuiescenceChecksDropLosingOnes) {
    // Ra8+ loses the rook to the knight on b6; Rh8+ is safe.
    auto board = board_load("4k3/8/1n6/8/8/8/8/R3K2R w - - 0 1");
    EXPECT_TRUE(run_qs(board.get(), false).empty());
    EXPECT_EQ(texts(run_qs(board.get(), true)), std::vector<std::string>{"h1h8"});

    auto tactics = board_load(Tactics);
    EXPECT_EQ(texts(run_qs(tactics.get(), false)), (std::vector<std::string>{"e4d5", "c3d5"}));
}

TEST_F(SortTest, NoteMovesValues) {
    scenario_t scenario(5);
    const std::vector<std::string> fens = test_positions(1000, 17);
    int en_passant = 0, under = 0;
    for (const std::string& fen : fens) {
        auto board = board_load(fen);
        const node_t node = scenario.setup(board.get());
        list_t list;
        gen_legal_moves(&list, board.get());
        for (int i = 0; i < list.size; i++) list.values[i] = 12345;
        note_moves(&list, board.get(), node.height, node.trans_move, T);
        for (int i = 0; i < list.size; i++) {
            const int move = list.moves[i];
            const int expected =
                list.size < 2 ? 12345 : note_value(move, board.get(), node.height, node.trans_move);
            EXPECT_EQ(list.values[i], expected) << fen << " " << move_text(move);
            en_passant += move_is_en_passant(move);
            under += is_under_promotion(move);
        }
    }
    EXPECT_GT(en_passant, 0);
    EXPECT_GT(under, 0);
}

TEST_F(SortTest, NoteMovesExamples) {
    // En passant, good and losing captures, queenings and under-promotions,
    // killers and history. c6 guards d5; nothing guards a8.
    auto board = board_load("1n2k3/P7/2p5/3pP3/3Q2q1/8/8/4K2R w - d6 0 1");
    Killer[T][3][0] = static_cast<uint16_t>(parse("e1f1", board.get()));
    Killer[T][3][1] = static_cast<uint16_t>(parse("h1h2", board.get()));
    History[T][history_index(parse("e1d2", board.get()), board.get())] = 50;
    list_t list;
    gen_legal_moves(&list, board.get());
    note_moves(&list, board.get(), 3, parse("h1g1", board.get()), T);
    auto value_of = [&](const char* text) {
        const int move = parse(text, board.get());
        for (int i = 0; i < list.size; i++) {
            if (list.moves[i] == move) return static_cast<int>(list.values[i]);
        }
        ADD_FAILURE() << text << " not listed";
        return 0;
    };
    EXPECT_EQ(value_of("h1g1"), 32766);                  // table move
    EXPECT_EQ(value_of("e5d6"), 4005);                   // en passant
    EXPECT_EQ(value_of("d4g4"), 4 * 6 - 4 + 5 + 4000);   // queen takes queen
    EXPECT_EQ(value_of("a7b8q"), 1 * 6 - 0 + 5 + 4000);  // queening capture
    EXPECT_EQ(value_of("a7b8n"), 1 * 6 - 0 + 5 - 28000); // under-promotion
    EXPECT_EQ(value_of("a7a8q"), 4 - 5 + 4000);          // plain queening
    EXPECT_EQ(value_of("a7a8r"), 3 - 5 - 28000);
    EXPECT_EQ(value_of("a7a8b"), 2 - 5 - 28000);
    EXPECT_EQ(value_of("d4d5"), 0 * 6 - 4 + 5 - 28000); // loses the queen to c6
    EXPECT_EQ(value_of("e1f1"), 4);
    EXPECT_EQ(value_of("h1h2"), 2);
    EXPECT_EQ(value_of("e1d2"), 50 - 14000);
    EXPECT_EQ(value_of("h1h3"), -14000);
}

TEST_F(SortTest, OneMoveListIsLeftAlone) {
    list_t list;
    list.size = 1;
    list.moves[0] = static_cast<uint16_t>(code(E2, E4));
    list.values[0] = 77;
    auto board = board_load(StartFen);
    note_moves(&list, board.get(), 0, code(E2, E4), T);
    EXPECT_EQ(list.values[0], 77);
}

TEST_F(SortTest, GoodMoveUpdatesKillersAndHistory) {
    auto board = board_load(StartFen);
    const int nf3 = parse("g1f3", board.get());
    const int nc3 = parse("b1c3", board.get());
    const int hf3 = history_index(nf3, board.get());
    const int hc3 = history_index(nc3, board.get());
    uint16_t* killers = Killer[T][4];

    good_move(nf3, board.get(), 3, 4, T);
    EXPECT_EQ(killers[0], nf3);
    EXPECT_EQ(killers[1], NoMove);
    EXPECT_EQ(History[T][hf3], 9);
    good_move(nf3, board.get(), 2, 4, T); // already first: no shift
    EXPECT_EQ(killers[0], nf3);
    EXPECT_EQ(killers[1], NoMove);
    EXPECT_EQ(History[T][hf3], 13);
    good_move(nc3, board.get(), 1, 4, T);
    EXPECT_EQ(killers[0], nc3);
    EXPECT_EQ(killers[1], nf3);
    EXPECT_EQ(History[T][hc3], 1);
    good_move(nf3, board.get(), 1, 4, T);
    EXPECT_EQ(killers[0], nf3);
    EXPECT_EQ(killers[1], nc3);
    EXPECT_EQ(Killer[T][3][0], NoMove) << "other heights untouched";

    bad_move(nc3, board.get(), 5, 4, T);
    EXPECT_EQ(History[T][hc3], -4);
    EXPECT_EQ(killers[0], nf3) << "bad_move leaves the killers alone";
    EXPECT_EQ(killers[1], nc3);

    // Tactical moves change nothing.
    auto tactics = board_load(Tactics);
    const int capture = parse("e4d5", tactics.get());
    const int hcap = history_index(capture, tactics.get());
    const int16_t before = History[T][hcap];
    good_move(capture, tactics.get(), 6, 4, T);
    bad_move(capture, tactics.get(), 6, 4, T);
    EXPECT_EQ(killers[0], nf3);
    EXPECT_EQ(History[T][hcap], before);
    auto promotion = board_load("b1n4k/1P6/8/8/8/8/8/4K3 w - - 0 1");
    const int queening = parse("b7b8q", promotion.get());
    good_move(queening, promotion.get(), 6, 4, T);
    EXPECT_EQ(killers[0], nf3);
    EXPECT_EQ(History[T][history_index(queening, promotion.get())], 0);
}

TEST_F(SortTest, HistoryIsHalvedAbove2047) {
    auto board = board_load(StartFen);
    const int nf3 = parse("g1f3", board.get());
    const int hf3 = history_index(nf3, board.get());
    const int16_t others[] = {-5, 3, 1, -1, -3, -2, 2047, 0};
    const int16_t halved[] = {-2, 2, 1, 0, -1, 0, 1024, 0};

    auto fill = [&](int16_t own) {
        sort_init(T);
        for (int i = 0; i < 8; i++) History[T][700 + i] = others[i];
        History[T][hf3] = own;
    };
    // 2038 + 9 = 2047: not yet.
    fill(2038);
    good_move(nf3, board.get(), 3, 0, T);
    EXPECT_EQ(History[T][hf3], 2047);
    for (int i = 0; i < 8; i++) EXPECT_EQ(History[T][700 + i], others[i]) << i;
    // 2000 + 49 = 2049: every entry of the thread becomes (entry + 1) / 2.
    fill(2000);
    History[T + 1][100] = 1000;
    good_move(nf3, board.get(), 7, 0, T);
    EXPECT_EQ(History[T][hf3], 1025);
    for (int i = 0; i < 8; i++) EXPECT_EQ(History[T][700 + i], halved[i]) << i;
    EXPECT_EQ(History[T + 1][100], 1000) << "other threads keep theirs";
    History[T + 1][100] = 0;
}

TEST_F(SortTest, HitCountersAreHalvedPerEntry) {
    auto board = board_load(StartFen);
    const int nf3 = parse("g1f3", board.get());
    const int e4 = parse("e2e4", board.get());
    const int hf3 = history_index(nf3, board.get());
    const int he4 = history_index(e4, board.get());

    HistHit[T][hf3] = 1000;
    HistTot[T][hf3] = 2046;
    history_good(nf3, board.get(), T);
    EXPECT_EQ(HistHit[T][hf3], 1001);
    EXPECT_EQ(HistTot[T][hf3], 2047);
    history_good(nf3, board.get(), T); // 1002 / 2048: halved, rounding up
    EXPECT_EQ(HistHit[T][hf3], 501);
    EXPECT_EQ(HistTot[T][hf3], 1024);

    HistHit[T][he4] = 999;
    HistTot[T][he4] = 2047;
    history_bad(e4, board.get(), T); // 999 / 2048
    EXPECT_EQ(HistHit[T][he4], 500);
    EXPECT_EQ(HistTot[T][he4], 1024);
    history_bad(e4, board.get(), T);
    EXPECT_EQ(HistHit[T][he4], 500);
    EXPECT_EQ(HistTot[T][he4], 1025);
    EXPECT_EQ(HistHit[T][he4 + 1], 1) << "neighbouring entries untouched";
    EXPECT_EQ(HistTot[T][he4 + 1], 1);

    auto tactics = board_load(Tactics);
    const int capture = parse("c3d5", tactics.get());
    const int hcap = history_index(capture, tactics.get());
    history_good(capture, tactics.get(), T);
    history_bad(capture, tactics.get(), T);
    EXPECT_EQ(HistHit[T][hcap], 1);
    EXPECT_EQ(HistTot[T][hcap], 1);
}

TEST_F(SortTest, CounterMoveIsKeyedByThePreviousMove) {
    auto board = board_load(Tactics);
    const int reply = parse("g1g3", board.get());
    const int last = code(D8, D5); // the black queen on d5
    refutation_update(reply, last, board.get(), T);
    EXPECT_EQ(Refutation[T][PieceTo12[BlackQueen]][SquareTo64[D8]][SquareTo64[D5]], reply);
    EXPECT_EQ(Refutation[T + 1][PieceTo12[BlackQueen]][SquareTo64[D8]][SquareTo64[D5]], NoMove);

    attack_t attack;
    attack_set(&attack, board.get());
    sort_t sort;
    sort_init(&sort, board.get(), &attack, 0, NoMove, last, T);
    EXPECT_EQ(sort.refutation_move, reply);
    sort_init(&sort, board.get(), &attack, 0, NoMove, code(D7, D5), T);
    EXPECT_EQ(sort.refutation_move, NoMove) << "another origin is another entry";
    sort_init(&sort, board.get(), &attack, 0, NoMove, last, T + 1);
    EXPECT_EQ(sort.refutation_move, NoMove) << "another thread";

    // No previous move, or a null move: no counter move, whatever the table holds.
    for (auto& by_piece : Refutation[T]) {
        for (auto& by_from : by_piece) {
            for (uint16_t& entry : by_from) entry = static_cast<uint16_t>(reply);
        }
    }
    for (const int none : {NoMove, NullMove}) {
        sort_init(&sort, board.get(), &attack, 0, NoMove, none, T);
        EXPECT_EQ(sort.refutation_move, NoMove) << none;
    }
}

TEST_F(SortTest, InitialisingAThreadClearsOnlyItsTables) {
    for (const int t : {T, T + 1}) {
        memset(Killer[t], 0x11, sizeof(Killer[t]));
        memset(Refutation[t], 0x22, sizeof(Refutation[t]));
        for (int i = 0; i < HistorySize; i++) {
            History[t][i] = static_cast<int16_t>(i - 300);
            HistHit[t][i] = 7;
            HistTot[t][i] = 9;
        }
    }
    sort_init(T);
    for (const auto& by_height : Killer[T]) {
        for (const uint16_t killer : by_height) ASSERT_EQ(killer, NoMove);
    }
    for (const auto& by_piece : Refutation[T]) {
        for (const auto& by_from : by_piece) {
            for (const uint16_t entry : by_from) ASSERT_EQ(entry, NoMove);
        }
    }
    for (int i = 0; i < HistorySize; i++) {
        ASSERT_EQ(History[T][i], 0) << i;
        ASSERT_EQ(HistHit[T][i], 1) << i;
        ASSERT_EQ(HistTot[T][i], 1) << i;
    }
    EXPECT_EQ(Killer[T + 1][5][1], 0x1111);
    EXPECT_EQ(Refutation[T + 1][11][63][63], 0x2222);
    EXPECT_EQ(History[T + 1][0], -300);
    EXPECT_EQ(HistHit[T + 1][767], 7);
    EXPECT_EQ(HistTot[T + 1][767], 9);
    sort_init(T + 1);
}

} // namespace
