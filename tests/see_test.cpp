// Static exchange evaluation: the material outcome of a move on its
// destination square with both sides recapturing least valuable man first
// and free to stop, x-rays, promotions, en passant and kings included.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/fen.h"
#include "board/list.h"
#include "board/move.h"
#include "board/piece.h"
#include "board/see.h"
#include "board/square.h"
#include "board/value.h"
#include "engine_fixture.h"
#include "movegen/move_do.h"
#include "movegen/move_gen.h"

namespace {

struct see_case_t {
    const char* fen;
    const char* move;
    int value;
};

const see_case_t Cases[] = {
    // Nothing to exchange.
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a5", 0},
    {"4k3/8/8/n7/8/8/8/R3K3 w - - 0 1", "a1a5", 325},
    {"4k3/8/8/8/8/2p5/8/3NK3 w - - 0 1", "d1b2", -325},
    // En passant: alone, retaken by a rook, and the retaking rook answered
    // by a rook that sees through the captured pawn's square.
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},
    {"3rk3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},
    {"3rk3/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", "e5d6", 100},
    {"4k3/8/8/8/3Pp3/8/8/3RK3 b - d3 0 1", "e4d3", 0},
    {"3rk3/8/8/8/3Pp3/8/8/3RK3 b - d3 0 1", "e4d3", 100},
    // King moves: onto an attacked square, capturing a defended man, and
    // capturing a free one.
    {"4k3/8/8/8/8/8/r7/4K3 w - - 0 1", "e1e2", -10000},
    {"4k3/8/8/8/8/8/r3p3/4K3 w - - 0 1", "e1e2", 100 - 10000},
    {"4k3/8/8/8/8/8/4p3/4K3 w - - 0 1", "e1e2", 100},
    // Promotions: quiet and free, quiet and taken, capturing and retaken,
    // and an under-promotion.
    {"1k6/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", 900},
    {"1k6/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", 225},
    {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", -100},
    {"r6k/1P6/1n6/8/8/8/8/4K3 w - - 0 1", "b7a8q", 400},
    {"4K3/8/8/8/8/1N5k/1p6/R7 b - - 0 1", "b2a1q", 400},
    // Defended men.
    {"4k3/8/2p5/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", -400},
    {"3rk3/8/8/8/3P4/2P5/8/4K3 b - - 0 1", "d8d4", -400},
    {"4k3/8/2p5/3n4/8/8/6B1/4K3 w - - 0 1", "g2d5", 0},
    // A second bishop behind the first retakes the pawn.
    {"4k3/8/2p5/3n4/8/8/6B1/4K2B w - - 0 1", "g2d5", 100},
    // A bishop behind a capturing pawn makes the recapture a loss.
    {"4k3/8/2p5/3n4/4P3/5B2/8/4K3 w - - 0 1", "e4d5", 325},
    // The man behind the capturer may belong to the other side.
    {"3r3k/3R4/8/3p4/8/8/8/4K3 w - - 0 1", "d7d5", -400},
    // A queen behind the defending rook joins in.
    {"3q3k/3r4/8/3p4/8/5B2/8/3RK3 w - - 0 1", "d1d5", -225},
    {"7k/3r4/8/3p4/8/5B2/8/3RK3 w - - 0 1", "d1d5", 100},
    // A pawn retaking on the last rank fights on as a queen, so the knight
    // does not recapture.
    {"2b3k1/1P2n3/8/8/8/8/8/2R1K3 w - - 0 1", "c1c8", 325},
    // The same for the opponent: its pawn takes on the first rank and
    // becomes a queen that the rook wins back.
    {"4k3/8/8/8/8/1N6/1p6/R3K3 w - - 0 1", "b3c1", -225},
    // A king may only retake when nothing attacks the square any more.
    {"b2r3k/8/4K3/3p4/8/8/8/3R4 w - - 0 1", "d1d5", -400},
    {"b6k/8/4K3/3p4/8/8/8/3R4 w - - 0 1", "d1d5", -75},
    {"8/8/4k3/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100},
    {"8/8/4k3/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5", -400},
    // A longer exchange: knight takes pawn, then knight, rook, bishop,
    // queen, queen on e5 with x-rays on both sides.
    {"1k1r3q/1ppn3p/p4b2/4p3/8/P2N2P1/1PP1R1BP/2K1Q3 w - - 0 1", "d3e5", -225},
};

// The exchange evaluation as it was first written, kept as the reference
// that the faster one must agree with on every position and move: the
// order in which equal men leave and the room of the attacker lists decide
// the outcome in crowded positions, so agreement is checked, not argued.
namespace reference {

struct alist_t {
    int size;
    int square[15];
};

using alists_t = alist_t[2];

void alist_add(alist_t* alist, int square, const board_t* board) {
    const int piece = board->squares[square];
    if (alist->size >= 15) return;
    int pos = alist->size;
    while (pos > 0 && board->squares[alist->square[pos - 1]] < piece) {
        alist->square[pos] = alist->square[pos - 1];
        pos--;
    }
    alist->square[pos] = square;
    alist->size++;
}

void alist_remove(alist_t* alist, int square) {
    int pos = 0;
    while (pos < alist->size && alist->square[pos] != square) pos++;
    if (pos == alist->size) return;
    for (; pos < alist->size - 1; pos++) alist->square[pos] = alist->square[pos + 1];
    alist->size--;
}

int alist_pop(alist_t* alist) { return alist->square[--alist->size]; }

void alist_build(alist_t* alist, const board_t* board, int to, int colour) {
    for (const int* ptr = board->piece_list[colour]; *ptr != NoSquare; ptr++) {
        const int from = *ptr;
        const int piece = board->squares[from];
        if (!pseudo_attack(piece, to - from)) continue;
        if (piece_is_slider(piece) && !line_is_empty(board, from, to)) continue;
        alist_add(alist, from, board);
    }
    const int inc = PawnMoveInc[colour];
    const int pawn = PawnMake[colour];
    if (board->squares[to - inc + 1] == pawn) alist_add(alist, to - inc + 1, board);
    if (board->squares[to - inc - 1] == pawn) alist_add(alist, to - inc - 1, board);
}

void alists_hidden(alists_t alists, const board_t* board, int from, int to) {
    const int inc = delta_inc_line(to - from);
    if (inc == 0) return;
    int sq = from - inc;
    while (board->squares[sq] == Empty) sq -= inc;
    const int piece = board->squares[sq];
    if ((piece & inc_mask(inc)) != 0 && (piece & 3) != 0) {
        alist_add(&alists[piece_colour(piece)], sq, board);
    }
}

void promote_in_exchange(const board_t* board, int from, int to, int* value, int* gain) {
    if (piece_is_pawn(board->squares[from]) && SquareIsPromote[to]) {
        *value = ValueQueen;
        *gain += ValueQueen - ValuePawn;
    }
}

int see_rec(alists_t alists, const board_t* board, int colour, int to, int piece_value) {
    alist_t* mine = &alists[colour];
    if (mine->size == 0) return 0;
    const int from = alist_pop(mine);
    alists_hidden(alists, board, from, to);
    if (piece_value == ValueKing) return ValueKing;

    int value = ValuePiece[board->squares[from]];
    promote_in_exchange(board, from, to, &value, &piece_value);

    alist_t* theirs = &alists[colour_opp(colour)];
    int answer = 0;
    if (theirs->size != 0) {
        const int from_2 = alist_pop(theirs);
        alists_hidden(alists, board, from_2, to);
        if (value == ValueKing) {
            answer = ValueKing;
        } else {
            int taker_value = ValuePiece[board->squares[from_2]];
            promote_in_exchange(board, from_2, to, &taker_value, &value);
            const int rest = value - see_rec(alists, board, colour, to, taker_value);
            answer = rest > 0 ? rest : 0;
        }
    }
    const int gain = piece_value - answer;
    return gain > 0 ? gain : 0;
}

int see_move(int move, const board_t* board) {
    if (move_is_castle(move)) return 0;
    const int from = move_from(move);
    const int to = move_to(move);
    int piece = board->squares[from];
    const int me = piece_colour(piece);
    const int opp = colour_opp(me);
    if (move_is_promote(move)) piece = move_promote(move);
    int piece_value = ValuePiece[piece];

    alists_t alists;
    alists[White].size = alists[Black].size = 0;
    alists_hidden(alists, board, from, to);

    int value = ValuePiece[board->squares[to]];
    if (move_is_promote(move)) value += piece_value - ValuePawn;
    if (move_is_en_passant(move)) {
        value += ValuePawn;
        const int cap = to ^ 0x10;
        const int inc = delta_inc_line(to - cap);
        int sq = cap - inc;
        while (board->squares[sq] == Empty) sq -= inc;
        const int hidden = board->squares[sq];
        if ((hidden & inc_mask(inc)) != 0 && (hidden & 3) != 0) {
            alist_add(&alists[piece_colour(hidden)], sq, board);
        }
    }

    alist_build(&alists[opp], board, to, opp);
    if (alists[opp].size == 0) return value;
    alist_build(&alists[me], board, to, me);
    alist_remove(&alists[me], from);

    const int from_2 = alist_pop(&alists[opp]);
    alists_hidden(alists, board, from_2, to);
    if (piece_value == ValueKing) return value - ValueKing;
    int taker_value = ValuePiece[board->squares[from_2]];
    promote_in_exchange(board, from_2, to, &taker_value, &piece_value);
    const int rest = piece_value - see_rec(alists, board, me, to, taker_value);
    return value - (rest > 0 ? rest : 0);
}

} // namespace reference

// Neither king attacked, so that either side may be to move.
bool kings_are_safe(const char grid[64]) {
    auto board = std::make_unique<board_t>();
    board_clear(board.get());
    int count[ColourNb] = {0, 0};
    int king[ColourNb] = {NoSquare, NoSquare};
    for (int sq_64 = 0; sq_64 < 64; sq_64++) {
        if (grid[sq_64] == 0) continue;
        const int sq = SquareFrom64[sq_64];
        const int piece = piece_from_char(grid[sq_64]);
        board->squares[sq] = piece;
        const int colour = piece_colour(piece);
        board->occupied[colour] |= square_bit(sq);
        board->kinds[PieceTo12[piece]] |= square_bit(sq);
        if (piece_is_king(piece)) king[colour] = sq;
        if (!piece_is_pawn(piece)) board->piece_list[colour][count[colour]++] = sq;
    }
    for (int colour = 0; colour < ColourNb; colour++) {
        board->piece_list[colour][count[colour]] = NoSquare;
    }
    return !is_attacked(board.get(), king[White], Black) &&
           !is_attacked(board.get(), king[Black], White);
}

// Crowded boards of random men, with many more attackers and x-rays on a
// square than games bring: each side a king and fifteen men at most, up to
// eight of them pawns off the last ranks.
std::vector<std::string> crowded_positions(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::string> fens;
    while (static_cast<int>(fens.size()) < count) {
        char grid[64];
        memset(grid, 0, sizeof grid);
        auto place = [&](char man, bool pawn) {
            for (;;) {
                const int sq = static_cast<int>(random() % 64);
                if (grid[sq] != 0 || (pawn && (sq < 8 || sq >= 56))) continue;
                grid[sq] = man;
                return;
            }
        };
        for (const char* side : {"KQRBNP", "kqrbnp"}) {
            place(side[0], false);
            const int pawns = static_cast<int>(random() % 9);
            for (int i = 0; i < pawns; i++) place(side[5], true);
            const int men = static_cast<int>(random() % (16 - pawns));
            for (int i = 0; i < men; i++) place(side[1 + random() % 4], false);
        }
        if (!kings_are_safe(grid)) continue;
        std::string fen;
        for (int rank = 7; rank >= 0; rank--) {
            int empty = 0;
            for (int file = 0; file < 8; file++) {
                const char man = grid[rank * 8 + file];
                if (man == 0) {
                    empty++;
                    continue;
                }
                if (empty != 0) fen += static_cast<char>('0' + empty);
                empty = 0;
                fen += man;
            }
            if (empty != 0) fen += static_cast<char>('0' + empty);
            if (rank != 0) fen += '/';
        }
        fens.push_back(fen + " w - - 0 1");
    }
    return fens;
}

// The same position with the other side to move, without the en-passant
// square, which belongs to one side only.
std::string other_side_to_move(const std::string& fen) {
    const size_t side = fen.find(' ');
    const size_t castling = fen.find(' ', side + 1);
    const size_t en_passant = fen.find(' ', castling + 1);
    const size_t clock = fen.find(' ', en_passant + 1);
    std::string result = fen.substr(0, side + 1) + (fen[side + 1] == 'w' ? "b" : "w") +
                         fen.substr(castling, en_passant - castling) + " -";
    return clock == std::string::npos ? result : result + fen.substr(clock);
}

// The moves the search asks about: every pseudo-legal one, and the plain
// step of each pawn that the evaluation of passed pawns asks about, made
// without a promotion flag even onto the last rank.
std::vector<int> moves_to_test(const board_t* board) {
    list_t list;
    gen_moves(&list, board);
    std::vector<int> moves(list.moves, list.moves + list.size);
    const int me = board->side_to_move;
    for (int i = 0; i < board->pawn_count[me]; i++) {
        const int sq = board->pawn_list[me][i];
        const int ahead = sq + PawnMoveInc[me];
        if (board->squares[ahead] == Empty) moves.push_back(move_make(sq, ahead));
    }
    return moves;
}

int find_move(board_t* board, const char* text) {
    list_t list;
    gen_moves(&list, board);
    for (int i = 0; i < list.size; i++) {
        if (move_text(list.moves[i]) == text) return list.moves[i];
    }
    return NoMove;
}

TEST(See, Exchanges) {
    for (const see_case_t& c : Cases) {
        auto board = board_load(c.fen);
        const int move = find_move(board.get(), c.move);
        ASSERT_NE(move, NoMove) << c.fen << " " << c.move;
        auto before = std::make_unique<board_t>(*board);
        EXPECT_EQ(see_move(move, board.get()), c.value) << c.fen << " " << c.move;
        EXPECT_EQ(memcmp(before.get(), board.get(), sizeof(board_t)), 0)
            << c.fen << ": the board is not changed";
    }
}

// Calls `check(board, move, position)` for every move to test in the
// perft suite's positions and in random open and crowded ones, for either
// side to move.
template <typename check_t> void for_each_test_move(const check_t& check) {
    std::vector<std::string> fens;
    for (const perft_case_t& c : perft_suite()) fens.push_back(c.fen);
    for (const std::string& fen : random_positions(15000, 71)) fens.push_back(fen);
    for (const std::string& fen : crowded_positions(15000, 72)) fens.push_back(fen);
    auto check_all = [&](const std::string& position) {
        auto board = board_load(position);
        for (const int move : moves_to_test(board.get())) check(board.get(), move, position);
    };
    for (const std::string& fen : fens) {
        check_all(fen);
        // The other side may move too unless that leaves a king in check.
        if (!board_is_check(board_load(fen).get())) check_all(other_side_to_move(fen));
    }
}

TEST(See, SameAsTheReference) {
    int compared = 0;
    for_each_test_move([&](const board_t* board, int move, const std::string& position) {
        ASSERT_EQ(see_move(move, board), reference::see_move(move, board))
            << position << " " << move_text(move);
        compared++;
    });
    EXPECT_GT(compared, 1000000);
}

// Loading puts the men of a kind in square order; moves keep each man's
// place in the piece list, which then decides among equal attackers who
// leaves first. So the positions one move on are compared too, as played.
TEST(See, SameAsTheReferenceOneMoveOn) {
    std::vector<std::string> fens;
    for (const perft_case_t& c : perft_suite()) fens.push_back(c.fen);
    for (const std::string& fen : crowded_positions(300, 73)) fens.push_back(fen);
    int compared = 0;
    for (const std::string& fen : fens) {
        auto board = board_load(fen);
        list_t list;
        gen_legal_moves(&list, board.get());
        for (int i = 0; i < list.size; i++) {
            undo_t undo;
            move_do(board.get(), list.moves[i], &undo);
            for (const int move : moves_to_test(board.get())) {
                ASSERT_EQ(see_move(move, board.get()), reference::see_move(move, board.get()))
                    << fen << " after " << move_text(list.moves[i]) << ": " << move_text(move);
                compared++;
            }
            move_undo(board.get(), list.moves[i], &undo);
        }
    }
    EXPECT_GT(compared, 100000);
}

// The bounded test stops early; it must answer as the comparison with the
// full value would, at the limits the engine uses, at the values of the
// men, and right at and beside the exchange's own value.
TEST(See, AtLeastAsTheValueSays) {
    const int fixed[] = {-ValueKing, -ValueQueen, -325, -100,       -1,       0,
                         1,          100,         325,  ValueQueen, ValueKing};
    int compared = 0;
    for_each_test_move([&](const board_t* board, int move, const std::string& position) {
        const int value = see_move(move, board);
        std::vector<int> limits(std::begin(fixed), std::end(fixed));
        for (const int delta : {-1, 0, 1}) limits.push_back(value + delta);
        for (const int limit : limits) {
            ASSERT_EQ(see_at_least(move, board, limit), value >= limit)
                << position << " " << move_text(move) << " limit " << limit;
            compared++;
        }
    });
    for (const see_case_t& c : Cases) {
        auto board = board_load(c.fen);
        const int move = find_move(board.get(), c.move);
        for (const int limit : {c.value - 1, c.value, c.value + 1}) {
            EXPECT_EQ(see_at_least(move, board.get(), limit), c.value >= limit)
                << c.fen << " " << c.move << " limit " << limit;
        }
    }
    EXPECT_GT(compared, 10000000);
}

} // namespace
