// Move generation: make and unmake, the generators and the order in which
// they append, check evasions, the pseudo-legality and legality tests,
// quiet checking moves, check detection and perft counts.
//
// The reference answers come from outside the code under test wherever
// possible: legality and check are decided by playing the move and asking
// whether a king is attacked, derived board fields by recomputing them from
// the squares, and move counts from the published perft figures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "board/attack.h"
#include "board/fen.h"
#include "board/list.h"
#include "board/move.h"
#include "board/random.h"
#include "engine_fixture.h"
#include "movegen/board_status.h"
#include "movegen/move_check.h"
#include "movegen/move_do.h"
#include "movegen/move_evasion.h"
#include "movegen/move_gen.h"
#include "movegen/move_legal.h"

namespace {

// ---------------------------------------------------------------------------
// Helpers

std::vector<int> moves_of(const list_t& list) { return {list.moves, list.moves + list.size}; }

std::vector<int> sorted(std::vector<int> moves) {
    std::sort(moves.begin(), moves.end());
    return moves;
}

std::vector<int> sorted_unique(std::vector<int> moves) {
    moves = sorted(moves);
    moves.erase(std::unique(moves.begin(), moves.end()), moves.end());
    return moves;
}

bool has_duplicates(const list_t& list) {
    const std::vector<int> all = sorted(moves_of(list));
    return std::adjacent_find(all.begin(), all.end()) != all.end();
}

std::vector<std::string> texts(const std::vector<int>& moves) {
    std::vector<std::string> result;
    for (int move : moves) result.push_back(move_text(move));
    return result;
}

bool in_check(const board_t* board) {
    attack_t attack;
    attack_set(&attack, board);
    return attack_is_check(&attack);
}

// Every pseudo-legal move: the evasion generator when in check, as the
// search does, the full generator otherwise.
void gen_pseudo(list_t* list, board_t* board) {
    attack_t attack;
    attack_set(&attack, board);
    if (attack_is_check(&attack)) {
        gen_pseudo_evasions(list, board, &attack);
    } else {
        gen_moves(list, board);
    }
}

// Legality by the rules, found by playing the move: the mover's king is not
// attacked afterwards, and a castling king neither starts on nor crosses an
// attacked square. A castling move names the king's destination, or the
// rook's square when the king then goes to the g- or c-file.
bool legal_by_make(board_t* board, int move) {
    const int me = board->side_to_move;
    const int opp = colour_opp(me);
    if (move_is_castle(move)) {
        const int from = move_from(move);
        int to = move_to(move);
        if (move_is_castle_on_rook(move)) {
            to = square_make(to > from ? FileG : FileC, square_rank(from));
        }
        for (int sq = from; sq != to; sq += to > from ? 1 : -1) {
            if (is_attacked(board, sq, opp)) return false;
        }
    }
    undo_t undo;
    move_do(board, move, &undo);
    const bool legal = !is_attacked(board, king_square(board, me), opp);
    move_undo(board, move, &undo);
    return legal;
}

bool gives_check_by_make(board_t* board, int move) {
    const int me = board->side_to_move;
    undo_t undo;
    move_do(board, move, &undo);
    const bool check = is_attacked(board, king_square(board, colour_opp(me)), me);
    move_undo(board, move, &undo);
    return check;
}

// Check by a man other than the king: a king step next to the other king
// is an illegal move, not a check, and no checking-move list has it.
bool gives_check_by_men(board_t* board, int move) {
    undo_t undo;
    move_do(board, move, &undo);
    attack_t attack;
    attack_set(&attack, board);
    move_undo(board, move, &undo);
    return attack_is_check(&attack);
}

// The move with this text in the list; NoMove if absent.
int find_move(const list_t& list, const std::string& text) {
    for (int i = 0; i < list.size; i++) {
        if (move_text(list.moves[i]) == text) return list.moves[i];
    }
    return NoMove;
}

int pseudo_move(board_t* board, const std::string& text) {
    list_t list;
    gen_pseudo(&list, board);
    return find_move(list, text);
}

// Copies the part of the record that is meaningful: everything up to the
// top of the key stack.
void save_board(board_t* dst, const board_t* src) {
    memcpy(static_cast<void*>(dst), src,
           offsetof(board_t, key_stack) + src->stack_top * sizeof(src->key_stack[0]));
}

// Notes the first difference found; the text is only built for a
// difference, since the comparisons run after every move of thousands of
// positions.
struct diff_t {
    std::string text;
    template <typename T>
    bool operator()(const char* name, T x, T y, int index = -1, int colour = -1) {
        if (x == y) return false;
        std::ostringstream out;
        if (colour >= 0) out << (colour == White ? "white " : "black ");
        out << name;
        if (index >= 0) out << "[" << index << "]";
        out << ": " << x << " then " << y;
        text = out.str();
        return true;
    }
};

int bounded(int count, int size) { return std::max(0, std::min(count, size - 1)); }

// The first field in which the two boards differ, or "". Lists are compared
// entry by entry up to and including their terminator.
std::string board_diff(const board_t& a, const board_t& b) {
    diff_t d;
    for (int sq = 0; sq < SquareNb; sq++) {
        if (d("squares", a.squares[sq], b.squares[sq], sq) ||
            d("list_index", a.list_index[sq], b.list_index[sq], sq)) {
            return d.text;
        }
    }
    for (int c = 0; c < ColourNb; c++) {
        if (d("piece_count", a.piece_count[c], b.piece_count[c], -1, c) ||
            d("pawn_count", a.pawn_count[c], b.pawn_count[c], -1, c)) {
            return d.text;
        }
        for (int i = 0; i <= bounded(a.piece_count[c], 32); i++) {
            if (d("piece_list", a.piece_list[c][i], b.piece_list[c][i], i, c)) return d.text;
        }
        for (int i = 0; i <= bounded(a.pawn_count[c], 16); i++) {
            if (d("pawn_list", a.pawn_list[c][i], b.pawn_list[c][i], i, c)) return d.text;
        }
        for (int f = 0; f < 16; f++) {
            if (d("pawn_file_bits", a.pawn_file_bits[c][f], b.pawn_file_bits[c][f], f, c)) {
                return d.text;
            }
        }
    }
    for (int p = 0; p < 12; p++) {
        if (d("kind_count", a.kind_count[p], b.kind_count[p], p) ||
            d("kinds", a.kinds[p], b.kinds[p], p)) {
            return d.text;
        }
    }
    if (d("total_pieces", a.total_pieces, b.total_pieces) ||
        d("side_to_move", a.side_to_move, b.side_to_move) ||
        d("castle_flags", a.castle_flags, b.castle_flags) ||
        d("en_passant_square", a.en_passant_square, b.en_passant_square) ||
        d("reversible_plies", a.reversible_plies, b.reversible_plies) ||
        d("stack_top", a.stack_top, b.stack_top) ||
        d("pst_opening", a.pst_opening, b.pst_opening) ||
        d("pst_endgame", a.pst_endgame, b.pst_endgame) || d("key", a.key, b.key) ||
        d("pawn_key", a.pawn_key, b.pawn_key) ||
        d("material_key", a.material_key, b.material_key)) {
        return d.text;
    }
    for (int i = 0; i < bounded(a.stack_top, KeyStackSize); i++) {
        if (d("key_stack", a.key_stack[i], b.key_stack[i], i)) return d.text;
    }
    return "";
}

std::vector<int> list_squares(const int* list, int count) {
    return sorted(std::vector<int>(list, list + bounded(count, 32)));
}

// The incrementally kept fields against a recomputation from the squares.
// Loading sorts each kind by square while moves keep list positions, so the
// lists are compared as sets and their ordering rule checked on its own.
std::string derived_diff(const board_t& board) {
    static board_t fresh;
    save_board(&fresh, &board);
    board_init_list(&fresh);

    diff_t d;
    for (int c = 0; c < ColourNb; c++) {
        const std::string side = c == White ? "white " : "black ";
        if (d("piece_count", fresh.piece_count[c], board.piece_count[c], -1, c) ||
            d("pawn_count", fresh.pawn_count[c], board.pawn_count[c], -1, c) ||
            d("occupied", fresh.occupied[c], board.occupied[c], -1, c) ||
            d("piece_list terminator", NoSquare,
              board.piece_list[c][bounded(board.piece_count[c], 32)], -1, c) ||
            d("pawn_list terminator", NoSquare,
              board.pawn_list[c][bounded(board.pawn_count[c], 16)], -1, c)) {
            return d.text;
        }
        if (list_squares(fresh.piece_list[c], fresh.piece_count[c]) !=
            list_squares(board.piece_list[c], board.piece_count[c])) {
            return side + "piece_list holds other squares";
        }
        if (list_squares(fresh.pawn_list[c], fresh.pawn_count[c]) !=
            list_squares(board.pawn_list[c], board.pawn_count[c])) {
            return side + "pawn_list holds other squares";
        }
        if (!piece_is_king(board.squares[board.piece_list[c][0]])) {
            return side + "piece_list does not start with the king";
        }
        for (int i = 1; i < board.piece_count[c]; i++) {
            if (PieceOrder[board.squares[board.piece_list[c][i]]] >
                PieceOrder[board.squares[board.piece_list[c][i - 1]]]) {
                return side + "piece_list out of kind order at " + std::to_string(i);
            }
        }
        for (int f = 0; f < 16; f++) {
            if (d("pawn_file_bits", fresh.pawn_file_bits[c][f], board.pawn_file_bits[c][f], f, c)) {
                return d.text;
            }
        }
    }
    for (int sq = 0; sq < SquareNb; sq++) {
        const int piece = board.squares[sq];
        const int index = board.list_index[sq];
        if (!square_is_ok(sq) || piece == Empty) {
            if (index != -1) return "list_index of empty square " + std::to_string(sq);
            continue;
        }
        const int c = piece_colour(piece);
        const int* list = piece_is_pawn(piece) ? board.pawn_list[c] : board.piece_list[c];
        if (index < 0 || index >= 16 || list[index] != sq) {
            return "list_index of square " + std::to_string(sq);
        }
    }
    for (int p = 0; p < 12; p++) {
        if (d("kind_count", fresh.kind_count[p], board.kind_count[p], p) ||
            d("kinds", fresh.kinds[p], board.kinds[p], p)) {
            return d.text;
        }
    }
    if (d("total_pieces", fresh.total_pieces, board.total_pieces) ||
        d("pst_opening", fresh.pst_opening, board.pst_opening) ||
        d("pst_endgame", fresh.pst_endgame, board.pst_endgame) || d("key", fresh.key, board.key) ||
        d("pawn_key", fresh.pawn_key, board.pawn_key) ||
        d("material_key", fresh.material_key, board.material_key)) {
        return d.text;
    }
    return "";
}

// The squares of the kings and rooks that castling rights hang on: the
// standard ones, or the ones the file letters of a Shredder-FEN castling
// field name (right i is White's king side, queen side, then Black's).
struct homes_t {
    int king[ColourNb] = {E1, E8};
    int rook[4] = {H1, A1, H8, A8};
};

homes_t homes_of(const std::string& fen) {
    homes_t homes;
    std::stringstream stream(fen);
    std::string placement, side, castling;
    stream >> placement >> side >> castling;
    std::vector<std::string> ranks; // ranks[0] is the eighth rank
    std::stringstream rows(placement);
    for (std::string row; std::getline(rows, row, '/');) {
        std::string squares;
        for (char c : row) squares += isdigit(c) ? std::string(c - '0', '.') : std::string(1, c);
        ranks.push_back(squares);
    }
    for (char c : castling) {
        if (strchr("KQkq-", c) != nullptr) continue;
        const int colour = isupper(c) ? White : Black;
        const std::string& row = ranks[colour == White ? 7 : 0];
        const int rank = colour == White ? Rank1 : Rank8;
        const int king_file = static_cast<int>(row.find(colour == White ? 'K' : 'k'));
        const int rook_file = tolower(c) - 'a';
        homes.king[colour] = square_make(FileA + king_file, rank);
        homes.rook[colour * 2 + (rook_file > king_file ? 0 : 1)] =
            square_make(FileA + rook_file, rank);
    }
    return homes;
}

// Castling rights a move keeps, from the squares it touches.
int rights_kept(const homes_t& homes, int square) {
    int kept = ~0;
    for (int i = 0; i < 4; i++) {
        if (square == homes.rook[i] || square == homes.king[i / 2]) kept &= ~(1 << i);
    }
    return kept;
}

// The state fields after make, from the board before it and the move.
std::string state_diff(const board_t& before, const board_t& after, int move,
                       const homes_t& homes) {
    const int from = move_from(move);
    const int to = move_to(move);
    const int piece = before.squares[from];
    const int opp = colour_opp(before.side_to_move);
    const bool capture =
        move_is_en_passant(move) || (!move_is_castle(move) && before.squares[to] != Empty);

    int en_passant = NoSquare;
    if (piece_is_pawn(piece) && (to - from == 32 || to - from == -32) &&
        (after.squares[to - 1] == PawnMake[opp] || after.squares[to + 1] == PawnMake[opp])) {
        en_passant = (from + to) / 2;
    }
    diff_t d;
    if (d("side_to_move", opp, after.side_to_move) ||
        d("castle_flags", before.castle_flags & rights_kept(homes, from) & rights_kept(homes, to),
          after.castle_flags) ||
        d("en_passant_square", en_passant, after.en_passant_square) ||
        d("reversible_plies", piece_is_pawn(piece) || capture ? 0 : before.reversible_plies + 1,
          after.reversible_plies) ||
        d("stack_top", before.stack_top + 1, after.stack_top) ||
        d("pushed key", before.key, after.key_stack[before.stack_top]) ||
        d("key foretold by move_do_key", move_do_key(&before, move), after.key)) {
        return d.text;
    }
    return "";
}

// Makes and unmakes every pseudo-legal move (and the null move when not in
// check) and checks the board after each step. Returns false at the first
// fault, which has been reported.
bool check_every_move(board_t* board, board_t* saved) {
    const std::string fen = board_fen(board);
    const homes_t homes = homes_of(fen);
    save_board(saved, board);
    list_t list;
    gen_pseudo(&list, board);
    for (int i = 0; i < list.size; i++) {
        const int move = list.moves[i];
        const int me = board->side_to_move;
        undo_t undo;
        move_do(board, move, &undo);
        std::string problem = state_diff(*saved, *board, move, homes);
        if (problem.empty() && !is_attacked(board, king_square(board, me), colour_opp(me))) {
            problem = derived_diff(*board);
        }
        move_undo(board, move, &undo);
        if (problem.empty()) {
            problem = board_diff(*saved, *board);
            if (!problem.empty()) problem = "after unmake, " + problem;
        }
        EXPECT_EQ(problem, "") << fen << " " << move_text(move);
        if (!problem.empty()) return false;
    }
    if (!in_check(board)) {
        undo_t undo;
        move_do_null(board, &undo);
        uint64_t key = saved->key ^ Random64[RandomTurn];
        if (saved->en_passant_square != NoSquare) {
            key ^= Random64[RandomEnPassant + square_file(saved->en_passant_square) - FileA];
        }
        std::string problem;
        diff_t d;
        if (d("side_to_move", colour_opp(saved->side_to_move), board->side_to_move) ||
            d("en_passant_square", NoSquare, board->en_passant_square) ||
            d("reversible_plies", 0, board->reversible_plies) ||
            d("castle_flags", saved->castle_flags, board->castle_flags) ||
            d("stack_top", saved->stack_top + 1, board->stack_top) ||
            d("pushed key", saved->key, board->key_stack[saved->stack_top]) ||
            d("key", key, board->key)) {
            problem = "null move, " + d.text;
        } else {
            problem = derived_diff(*board);
        }
        move_undo_null(board, &undo);
        if (problem.empty()) {
            problem = board_diff(*saved, *board);
            if (!problem.empty()) problem = "after null unmake, " + problem;
        }
        EXPECT_EQ(problem, "") << fen;
        if (!problem.empty()) return false;
    }
    return true;
}

// Suite positions, positions reached from them by random play, and the
// positions in check one move further on (random play alone seldom gives
// check). Built once.
struct position_sets_t {
    std::vector<std::string> quiet; // side to move not in check
    std::vector<std::string> check;
};

// Files the board's position (written as `fen`) and the positions in check
// one legal move further on; `list` gets the legal moves.
void add_position(position_sets_t* sets, const std::string& fen, board_t* board, list_t* list) {
    (in_check(board) ? sets->check : sets->quiet).push_back(fen);
    gen_legal_moves(list, board);
    for (int i = 0; i < list->size; i++) {
        undo_t undo;
        move_do(board, list->moves[i], &undo);
        if (in_check(board)) sets->check.push_back(board_fen(board));
        move_undo(board, list->moves[i], &undo);
    }
}

const position_sets_t& positions() {
    static position_sets_t sets;
    if (!sets.quiet.empty()) return sets;
    std::vector<std::string> all;
    for (const perft_case_t& entry : perft_suite()) all.push_back(entry.fen);
    for (const std::string& fen : random_positions(400, 2718)) all.push_back(fen);
    for (const std::string& fen : all) {
        auto board = board_load(fen);
        list_t list;
        add_position(&sets, fen, board.get(), &list);
    }
    return sets;
}

// ---------------------------------------------------------------------------
// Make and unmake

TEST(MakeUnmake, EveryMoveRestoresTheBoardAndKeepsDerivedFields) {
    // Each suite position as loaded, then the positions of a random game
    // played on the same board, where the lists are no longer in square
    // order and unmake must restore that order.
    std::mt19937 random(4242);
    auto board = std::make_unique<board_t>();
    auto start = std::make_unique<board_t>();
    auto saved = std::make_unique<board_t>();
    int positions_seen = 0;
    for (const perft_case_t& entry : perft_suite()) {
        board_from_fen(board.get(), entry.fen.c_str());
        save_board(start.get(), board.get());
        std::vector<std::pair<int, undo_t>> game;
        for (int ply = 0; ply < 30; ply++) {
            ASSERT_TRUE(check_every_move(board.get(), saved.get()));
            positions_seen++;
            list_t legal;
            gen_legal_moves(&legal, board.get());
            if (legal.size == 0) break;
            game.emplace_back(legal.moves[random() % legal.size], undo_t{});
            move_do(board.get(), game.back().first, &game.back().second);
            ASSERT_EQ(derived_diff(*board), "") << entry.fen << " after " << game.size()
                                                << " plies, " << move_text(game.back().first);
        }
        // Unwinding the whole game brings back the board as loaded.
        for (; !game.empty(); game.pop_back()) {
            move_undo(board.get(), game.back().first, &game.back().second);
        }
        ASSERT_EQ(board_diff(*start, *board), "") << entry.fen;
    }
    EXPECT_GT(positions_seen, 2000);
}

TEST(MakeUnmake, PublishedKeysAlongAGame) {
    // The book format's published keys: they pin down every key term that
    // make touches, en passant and lost castling rights included.
    struct {
        std::vector<std::string> moves;
        uint64_t key;
    } const cases[] = {
        {{}, 0x463B96181691FC9CULL},
        {{"e2e4"}, 0x823C9B50FD114196ULL},
        {{"e2e4", "d7d5"}, 0x0756B94461C50FB0ULL},
        {{"e2e4", "d7d5", "e4e5"}, 0x662FAFB965DB29D4ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5"}, 0x22A48B5A8E47FF78ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2"}, 0x652A607CA3F242C1ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2", "e8f7"}, 0x00FDD303C946BDD9ULL},
        {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4"}, 0x3C8123EA7B067637ULL},
        {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4", "b4c3", "a1a3"}, 0x5C3F9B829B279560ULL},
    };
    for (const auto& c : cases) {
        auto board = board_load(StartFen);
        play(board.get(), c.moves);
        EXPECT_EQ(board->key, c.key) << ::testing::PrintToString(c.moves);
        EXPECT_EQ(derived_diff(*board), "");
    }
}

TEST(MakeUnmake, DoubleStepSetsEnPassantOnlyBesideAnEnemyPawn) {
    auto board = board_load(StartFen);
    play(board.get(), {"e2e4"});
    EXPECT_EQ(board->en_passant_square, NoSquare);

    board = board_load("rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    play(board.get(), {"e2e4"});
    EXPECT_EQ(board->en_passant_square, E3);
    // The key carries the e-file term on top of the same position without it.
    auto without = board_load("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(board->key ^ without->key, Random64[RandomEnPassant + 4]);

    // A black double step beside a white pawn, and a pawn on the far side of
    // the board edge that must not count.
    board = board_load("4k3/7p/8/6P1/8/8/8/4K3 b - - 0 1");
    play(board.get(), {"h7h5"});
    EXPECT_EQ(board->en_passant_square, H6);
    board = board_load("4k3/p7/8/7P/8/8/8/4K3 b - - 0 1");
    play(board.get(), {"a7a5"});
    EXPECT_EQ(board->en_passant_square, NoSquare);
}

TEST(MakeUnmake, CastlingRights) {
    struct {
        const char* fen;
        const char* move;
        int flags;
    } const cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 4 | 8},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", 4 | 8},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1e2", 4 | 8},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a2", 1 | 4 | 8},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h8", 2 | 8},
        {"r3k2r/6B1/8/8/8/8/8/R3K2R w KQkq - 0 1", "g7h8", 1 | 2 | 8},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", 1 | 2},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", 1 | 2},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8a1", 1 | 4},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h7", 1 | 2 | 8},
    };
    for (const auto& c : cases) {
        auto board = board_load(c.fen);
        play(board.get(), {c.move});
        EXPECT_EQ(board->castle_flags, c.flags) << c.fen << " " << c.move;
    }

    // The castled rook lands beside the king and the move counts as
    // reversible.
    struct {
        const char* move;
        int king, rook_from, rook_to;
    } const castles[] = {
        {"e1g1", G1, H1, F1}, {"e1c1", C1, A1, D1}, {"e8g8", G8, H8, F8}, {"e8c8", C8, A8, D8}};
    for (const auto& c : castles) {
        const bool white = c.king < A2;
        auto board = board_load(std::string("r3k2r/8/8/8/8/8/8/R3K2R ") + (white ? "w" : "b") +
                                " KQkq - 7 1");
        play(board.get(), {c.move});
        EXPECT_EQ(board->squares[c.king], white ? WhiteKing : BlackKing) << c.move;
        EXPECT_EQ(board->squares[c.rook_to], white ? WhiteRook : BlackRook) << c.move;
        EXPECT_EQ(board->squares[c.rook_from], Empty) << c.move;
        EXPECT_EQ(board->reversible_plies, 8) << c.move;
    }
}

TEST(MakeUnmake, PromotedPieceJoinsTheListAfterItsKind) {
    // White list as loaded: Ke1, Qd1, Ra1, Rh1, Bc1, Nb1.
    const char* fen = "1r2k3/P7/8/8/8/8/8/RNBQK2R w - - 0 1";
    struct {
        const char* move;
        std::vector<int> list;
    } const cases[] = {
        {"a7b8q", {E1, D1, B8, A1, H1, C1, B1}}, {"a7b8r", {E1, D1, A1, H1, B8, C1, B1}},
        {"a7b8b", {E1, D1, A1, H1, C1, B8, B1}}, {"a7b8n", {E1, D1, A1, H1, C1, B1, B8}},
        {"a7a8q", {E1, D1, A8, A1, H1, C1, B1}},
    };
    for (const auto& c : cases) {
        auto board = board_load(fen);
        auto saved = std::make_unique<board_t>();
        save_board(saved.get(), board.get());
        const int move = move_parse(c.move, board.get());
        ASSERT_NE(move, NoMove) << c.move;
        undo_t undo;
        move_do(board.get(), move, &undo);
        EXPECT_EQ(std::vector<int>(board->piece_list[White],
                                   board->piece_list[White] + board->piece_count[White]),
                  c.list)
            << c.move;
        EXPECT_EQ(board->pawn_count[White], 0) << c.move;
        if (c.move[2] == 'b') {
            EXPECT_EQ(board->piece_count[Black], 1) << "the rook is removed";
            EXPECT_EQ(board->kind_count[PieceTo12[BlackRook]], 0);
        }
        EXPECT_EQ(derived_diff(*board), "") << c.move;
        move_undo(board.get(), move, &undo);
        EXPECT_EQ(board_diff(*saved, *board), "") << c.move;
    }
}

TEST(MakeUnmake, ReversiblePliesAndEnPassantCapture) {
    const char* fen = "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 7 1";
    struct {
        const char* move;
        int plies;
    } const cases[] = {
        {"e1g1", 8}, {"a1a2", 8}, {"e1d1", 8}, {"e5e6", 0}, {"e5d6", 0}, {"a1a8", 0},
    };
    for (const auto& c : cases) {
        auto board = board_load(fen);
        play(board.get(), {c.move});
        EXPECT_EQ(board->reversible_plies, c.plies) << c.move;
    }

    // The captured pawn is the one behind the destination.
    auto board = board_load(fen);
    play(board.get(), {"e5d6"});
    EXPECT_EQ(board->squares[D5], Empty);
    EXPECT_EQ(board->squares[D6], WhitePawn);
    EXPECT_EQ(board->pawn_count[Black], 0);
    board = board_load("4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1");
    play(board.get(), {"e4d3"});
    EXPECT_EQ(board->squares[D4], Empty);
    EXPECT_EQ(board->squares[D3], BlackPawn);
    EXPECT_EQ(board->pawn_count[White], 0);
}

TEST(MakeUnmake, NullMove) {
    auto board = board_load("4k3/8/8/3pP3/8/8/8/R3K3 w Q d6 3 1");
    ASSERT_EQ(board->en_passant_square, D6);
    auto saved = std::make_unique<board_t>();
    save_board(saved.get(), board.get());
    undo_t undo;
    move_do_null(board.get(), &undo);
    EXPECT_EQ(board->side_to_move, Black);
    EXPECT_EQ(board->en_passant_square, NoSquare);
    EXPECT_EQ(board->reversible_plies, 0);
    EXPECT_EQ(board->castle_flags, FlagsWhiteQueenCastle);
    EXPECT_EQ(board->key ^ saved->key, Random64[RandomTurn] ^ Random64[RandomEnPassant + 3]);
    EXPECT_EQ(board->stack_top, saved->stack_top + 1);
    EXPECT_EQ(board->key_stack[saved->stack_top], saved->key);
    EXPECT_EQ(board->pawn_key, saved->pawn_key);
    EXPECT_EQ(board->material_key, saved->material_key);
    // Moves on top of a null move unwind cleanly too.
    play(board.get(), {"e8e7"});
    EXPECT_EQ(derived_diff(*board), "");
    board = board_load("4k3/8/8/3pP3/8/8/8/R3K3 w Q d6 3 1");
    move_do_null(board.get(), &undo);
    move_undo_null(board.get(), &undo);
    EXPECT_EQ(board_diff(*saved, *board), "");

    board = board_load(StartFen);
    const uint64_t key = board->key;
    move_do_null(board.get(), &undo);
    EXPECT_EQ(board->key ^ key, Random64[RandomTurn]);
}

// ---------------------------------------------------------------------------
// Pseudo-legal generation

// Where a move stands in the order the generators append in: the king and
// pieces in list order, each along its direction table, nearest square
// first; then pawns in list order (capture to the lower file, capture to the
// higher file, single step, double step; promotions queen, knight, rook,
// bishop); then en passant (the pawn on the higher file first); then
// castling (king side first).
using order_t = std::tuple<int, int, int, int>;

order_t gen_order(const board_t* board, int move) {
    const int from = move_from(move);
    const int to = move_to(move);
    if (move_is_castle(move)) return {3, to > from ? 0 : 1, 0, 0};
    if (move_is_en_passant(move)) return {2, square_file(from) > square_file(to) ? 0 : 1, 0, 0};
    const int piece = board->squares[from];
    const int index = board->list_index[from];
    if (piece_is_pawn(piece)) {
        static const int PromoteOrder[4] = {1, 3, 2, 0}; // by bits: knight, bishop, rook, queen
        const int forward = PawnMoveInc[board->side_to_move];
        const int delta = to - from;
        const int kind = delta == forward - 1   ? 0
                         : delta == forward + 1 ? 1
                         : delta == forward     ? 2
                                                : 3;
        const int promote = move_is_promote(move) ? PromoteOrder[(move >> 12) & 3] : 0;
        return {1, index, kind, promote};
    }
    const int* inc = PieceInc[piece];
    for (int dir = 0; inc != nullptr && inc[dir] != 0; dir++) {
        for (int steps = 1; steps <= 7; steps++) {
            if (steps * inc[dir] == to - from) return {0, index, dir, steps};
        }
    }
    return {9, 0, 0, 0};
}

// The index of the first move that breaks the order, or -1.
int order_fault(const board_t* board, const list_t& list) {
    for (int i = 1; i < list.size; i++) {
        if (!(gen_order(board, list.moves[i - 1]) < gen_order(board, list.moves[i]))) return i;
    }
    return -1;
}

// Castling is quiet, even when its destination holds the king's own rook.
bool is_tactical(const board_t* board, int move) {
    return move_is_promote(move) || move_is_en_passant(move) ||
           (!move_is_castle(move) && board->squares[move_to(move)] != Empty);
}

TEST(Generation, StartPositionOrder) {
    auto board = board_load(StartFen);
    list_t list;
    gen_moves(&list, board.get());
    const std::vector<std::string> expected = {
        "b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4",
        "d2d3", "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4"};
    EXPECT_EQ(list_texts(&list), expected);
    gen_quiet_moves(&list, board.get());
    EXPECT_EQ(list_texts(&list), expected);
    gen_captures(&list, board.get());
    EXPECT_EQ(list.size, 0);
}

TEST(Generation, OrderEdgeCases) {
    using texts_t = std::vector<std::string>;
    // Promotions: capture to the lower file, to the higher file, then the
    // push, each as queen, knight, rook, bishop; none of them is quiet.
    auto board = board_load("n1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    list_t list;
    gen_captures(&list, board.get());
    EXPECT_EQ(list_texts(&list), (texts_t{"b7a8q", "b7a8n", "b7a8r", "b7a8b", "b7c8q", "b7c8n",
                                          "b7c8r", "b7c8b", "b7b8q", "b7b8n", "b7b8r", "b7b8b"}));
    gen_quiet_moves(&list, board.get());
    EXPECT_EQ(list_texts(&list), (texts_t{"e1d1", "e1f1", "e1d2", "e1e2", "e1f2"}));

    // En passant: the pawn on the higher file first, for both colours.
    board = board_load("4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1");
    gen_captures(&list, board.get());
    EXPECT_EQ(list_texts(&list), (texts_t{"f5e6", "d5e6"}));
    EXPECT_TRUE(move_is_en_passant(list.moves[0]) && move_is_en_passant(list.moves[1]));
    board = board_load("4k3/8/8/8/3pPp2/8/8/4K3 b - e3 0 1");
    gen_captures(&list, board.get());
    EXPECT_EQ(list_texts(&list), (texts_t{"f4e3", "d4e3"}));

    // Slider rays: quiet squares nearest first, then the capture that ends
    // the ray; the king before the rook, pawns after both.
    board = board_load("4k3/8/8/8/8/p1p5/1P6/KR3n2 w - - 0 1");
    gen_moves(&list, board.get());
    EXPECT_EQ(list_texts(&list),
              (texts_t{"a1a2", "b1c1", "b1d1", "b1e1", "b1f1", "b2a3", "b2c3", "b2b3", "b2b4"}));
    gen_captures(&list, board.get());
    EXPECT_EQ(list_texts(&list), (texts_t{"b1f1", "b2a3", "b2c3"}));

    // Castling comes last, king side first.
    board = board_load("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    gen_moves(&list, board.get());
    ASSERT_GE(list.size, 2);
    EXPECT_EQ(move_text(list.moves[list.size - 2]), "e1g1");
    EXPECT_EQ(move_text(list.moves[list.size - 1]), "e1c1");
    board = board_load("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    gen_quiet_moves(&list, board.get());
    ASSERT_GE(list.size, 2);
    EXPECT_EQ(move_text(list.moves[list.size - 2]), "e8g8");
    EXPECT_EQ(move_text(list.moves[list.size - 1]), "e8c8");
}

TEST(Generation, CastlingConditions) {
    struct {
        const char* fen;
        const char* move;
        bool generated, legal;
    } const cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true, true},
        // f1 attacked: not generated; g1 attacked: generated, then illegal.
        {"4kr2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false, false},
        {"4k1r1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true, false},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true, true},
        {"3rk3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", false, false},
        {"2r1k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true, false},
        // b1 only has to be empty: an attack on it does not matter.
        {"1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true, true},
        {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", "e1c1", false, false},
        {"4k3/8/8/8/8/8/8/R2QK3 w Q - 0 1", "e1c1", false, false},
        {"4k3/8/8/8/8/8/8/4K1NR w K - 0 1", "e1g1", false, false},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "e1g1", false, false},
        {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8c8", true, true},
        {"r3k3/8/8/8/8/8/8/3RK3 b q - 0 1", "e8c8", false, false},
        {"r3k3/8/8/8/8/8/8/2R1K3 b q - 0 1", "e8c8", true, false},
        {"4k2r/8/8/8/8/8/8/4K3 b k - 0 1", "e8g8", true, true},
        {"4k2r/8/8/8/8/8/8/5RK1 b k - 0 1", "e8g8", false, false},
    };
    for (const auto& c : cases) {
        auto board = board_load(c.fen);
        list_t list;
        gen_moves(&list, board.get());
        const int move = find_move(list, c.move);
        EXPECT_EQ(move != NoMove, c.generated) << c.fen;
        if (move != NoMove) {
            EXPECT_TRUE(move_is_castle(move)) << c.fen;
            EXPECT_EQ(pseudo_is_legal(move, board.get()), c.legal) << c.fen;
        }
        gen_quiet_moves(&list, board.get());
        EXPECT_EQ(find_move(list, c.move) != NoMove, c.generated) << c.fen;
        gen_legal_moves(&list, board.get());
        EXPECT_EQ(find_move(list, c.move) != NoMove, c.legal) << c.fen;
    }
}

// The order of the lists, the split into tactical and quiet halves and the
// legal list. False after a fault, which has been reported.
bool expect_order_and_split(const std::string& fen) {
    auto board = board_load(fen);
    list_t all, captures, quiets, legal;
    gen_moves(&all, board.get());
    gen_captures(&captures, board.get());
    gen_quiet_moves(&quiets, board.get());
    gen_legal_moves(&legal, board.get());
    EXPECT_EQ(order_fault(board.get(), all), -1) << fen;
    EXPECT_EQ(order_fault(board.get(), captures), -1) << fen;
    EXPECT_EQ(order_fault(board.get(), quiets), -1) << fen;
    EXPECT_FALSE(has_duplicates(all)) << fen;

    // The two halves split the full list by tactical moves.
    std::vector<int> tactical, quiet;
    for (int move : moves_of(all))
        (is_tactical(board.get(), move) ? tactical : quiet).push_back(move);
    EXPECT_EQ(sorted(moves_of(captures)), sorted(tactical)) << fen;
    EXPECT_EQ(sorted(moves_of(quiets)), sorted(quiet)) << fen;

    // The legal list keeps the order of the full list.
    std::vector<int> expected;
    for (int move : moves_of(all)) {
        if (legal_by_make(board.get(), move)) expected.push_back(move);
    }
    EXPECT_EQ(texts(moves_of(legal)), texts(expected)) << fen;

    // So does the legal quiet list that of the quiet moves.
    if (!in_check(board.get())) {
        std::vector<int> legal_quiets;
        for (int move : moves_of(quiets)) {
            if (legal_by_make(board.get(), move)) legal_quiets.push_back(move);
        }
        gen_legal_quiet_moves(&legal, board.get());
        EXPECT_EQ(texts(moves_of(legal)), texts(legal_quiets)) << fen;
    }
    return !::testing::Test::HasFailure();
}

// Out of check the legal list tests only the king's moves, en passant,
// castling and the moves of pinned men: a man of every kind pinned, along
// every kind of line, two pins at once, and an en passant capture that
// uncovers the king along the rank.
TEST(Generation, LegalListWithPins) {
    for (const char* fen : {
             "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1",
             "4k3/8/8/b7/8/8/3B4/4K3 w - - 0 1",
             "4k3/8/8/8/q7/8/2N5/3K4 w - - 0 1",
             "4k3/8/8/8/8/2b5/3P4/4K3 w - - 0 1",
             "4k3/4r3/8/8/8/8/4P3/4K3 w - - 0 1",
             "4k3/8/8/8/8/8/r2QK3/8 w - - 0 1",
             "4k3/4p3/8/8/1b5b/8/3NRN2/r2QK3 w - - 0 1",
             "8/8/8/K2pP2r/8/8/8/7k w - d6 0 2",
             "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         }) {
        if (!expect_order_and_split(fen)) return;
    }
}

TEST(Generation, OrderAndSplitOnManyPositions) {
    for (const std::string& fen : positions().quiet) {
        if (!expect_order_and_split(fen)) return;
    }
}

// ---------------------------------------------------------------------------
// Check evasions

// Where an evasion stands in the order of the evasion generator: king steps
// in direction order; then, against a single checker, the captures of it
// (pawns, the one on the higher file first; en passant likewise; then the
// pieces in list order); then the interpositions, nearest the king first,
// pawns before pieces.
order_t evasion_order(const board_t* board, const attack_t* attack, int move) {
    const int king = king_square(board, board->side_to_move);
    const int from = move_from(move);
    const int to = move_to(move);
    if (from == king) {
        for (int dir = 0; KingInc[dir] != 0; dir++) {
            if (king + KingInc[dir] == to) return {0, dir, 0, 0};
        }
    }
    const int piece = board->squares[from];
    static const int PromoteOrder[4] = {1, 3, 2, 0};
    const int promote = move_is_promote(move) ? PromoteOrder[(move >> 12) & 3] : 0;
    const int higher = square_file(from) > square_file(to) ? 0 : 1;
    if (to == attack->checker_square[0]) {
        if (piece_is_pawn(piece)) return {1, 0, higher, promote};
        return {1, 2, board->list_index[from], 0};
    }
    if (move_is_en_passant(move)) return {1, 1, higher, 0};
    if (piece_is_pawn(piece)) return {2, distance(king, to), 0, promote};
    return {2, distance(king, to), 1, board->list_index[from]};
}

TEST(Evasions, EdgeCases) {
    using texts_t = std::vector<std::string>;
    struct {
        const char* fen;
        texts_t legal, pseudo;
    } const cases[] = {
        // The step straight away from the checking rook is never generated;
        // the step toward it is pseudo-legal only.
        {"4r2k/8/8/8/4K3/8/8/8 w - - 0 1",
         {"e4d3", "e4f3", "e4d4", "e4f4", "e4d5", "e4f5"},
         {"e4d3", "e4f3", "e4d4", "e4f4", "e4d5", "e4e5", "e4f5"}},
        // Double check: king moves only, though the rook could take the knight.
        {"4r1k1/8/8/8/8/3n4/8/3RK3 w - - 0 1", {"e1f1", "e1d2"}, {"e1f1", "e1d2", "e1e2", "e1f2"}},
        // Double check by two sliders: neither step straight away from a
        // checker is generated, the king still hiding the square behind it.
        {"4r2k/1b6/8/8/4K3/8/8/8 w - - 0 1",
         {"e4d3", "e4d4", "e4f4", "e4f5"},
         {"e4d3", "e4d4", "e4f4", "e4d5", "e4e5", "e4f5"}},
        // Two pawns take the checker: the one on the higher file first.
        {"4k3/8/8/3n4/2P1P3/4K3/8/8 w - - 0 1",
         {"e3d2", "e3e2", "e3f2", "e3d3", "e3f3", "e3d4", "e4d5", "c4d5"},
         {"e3d2", "e3e2", "e3f2", "e3d3", "e3f3", "e3d4", "e3f4", "e4d5", "c4d5"}},
        // Check by a pawn that has just made its double step: en passant
        // answers it, after the ordinary capture by the pawn on c4.
        {"4k3/8/8/2PpP3/2P1K3/8/8/8 w - d6 0 1",
         {"e4d3", "e4e3", "e4f3", "e4d4", "e4f4", "e4d5", "e4f5", "c4d5", "e5d6", "c5d6"},
         {"e4d3", "e4e3", "e4f3", "e4d4", "e4f4", "e4d5", "e4f5", "c4d5", "e5d6", "c5d6"}},
        // A pinned bishop cannot take the checking knight.
        {"4r1k1/8/8/8/8/3n4/4B3/4K3 w - - 0 1",
         {"e1d1", "e1f1", "e1d2"},
         {"e1d1", "e1f1", "e1d2", "e1f2", "e2d3"}},
        // Interpositions nearest the king first; the double step counts.
        {"4k3/8/8/b7/8/8/1PP5/4K3 w - - 0 1",
         {"e1d1", "e1f1", "e1e2", "e1f2", "c2c3", "b2b4"},
         {"e1d1", "e1f1", "e1d2", "e1e2", "e1f2", "c2c3", "b2b4"}},
        // En passant by a pinned pawn would open the file to the king.
        {"4r2k/8/8/3pP3/4K3/8/8/8 w - d6 0 1",
         {"e4d3", "e4e3", "e4f3", "e4d4", "e4f4", "e4d5", "e4f5"},
         {"e4d3", "e4e3", "e4f3", "e4d4", "e4f4", "e4d5", "e4f5", "e5d6"}},
        // En passant that takes the checker but opens a bishop's line to
        // the king through the captured pawn's square.
        {"b3k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1",
         {"e4d3", "e4e3", "e4f3", "e4d4", "e4f4", "e4f5"},
         {"e4d3", "e4e3", "e4f3", "e4d4", "e4f4", "e4d5", "e4f5", "e5d6"}},
        // Capture of the checker with promotion, and interposition by a
        // promoting push: four moves each, queen first.
        {"3r2k1/4P3/8/8/8/8/8/3K4 w - - 0 1",
         {"d1c1", "d1e1", "d1c2", "d1e2", "e7d8q", "e7d8n", "e7d8r", "e7d8b"},
         {"d1c1", "d1e1", "d1c2", "d1d2", "d1e2", "e7d8q", "e7d8n", "e7d8r", "e7d8b"}},
        {"r2K2k1/2P5/8/8/8/8/8/1R6 w - - 0 1",
         {"d8d7", "d8e7", "c7c8q", "c7c8n", "c7c8r", "c7c8b", "b1b8"},
         {"d8d7", "d8e7", "d8c8", "c7c8q", "c7c8n", "c7c8r", "c7c8b", "b1b8"}},
    };
    for (const auto& c : cases) {
        auto board = board_load(c.fen);
        attack_t attack;
        attack_set(&attack, board.get());
        ASSERT_TRUE(attack_is_check(&attack)) << c.fen;
        list_t list;
        gen_legal_evasions(&list, board.get(), &attack);
        EXPECT_EQ(list_texts(&list), c.legal) << c.fen;
        gen_pseudo_evasions(&list, board.get(), &attack);
        EXPECT_EQ(list_texts(&list), c.pseudo) << c.fen;
        EXPECT_EQ(legal_evasion_exist(board.get(), &attack), !c.legal.empty()) << c.fen;
    }
}

TEST(Evasions, MateHasNoEvasion) {
    for (const char* fen : {
             "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
             "6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1",
             "4k3/8/8/8/8/8/5PPP/3r2K1 w - - 0 1",
         }) {
        auto board = board_load(fen);
        attack_t attack;
        attack_set(&attack, board.get());
        ASSERT_TRUE(attack_is_check(&attack)) << fen;
        EXPECT_FALSE(legal_evasion_exist(board.get(), &attack)) << fen;
        list_t list;
        gen_legal_evasions(&list, board.get(), &attack);
        EXPECT_EQ(list.size, 0) << fen;
        EXPECT_TRUE(board_is_mate(board.get())) << fen;
    }
}

TEST(Evasions, AgreeWithTheLegalMovesOnManyPositions) {
    ASSERT_GT(positions().check.size(), 300u);
    for (const std::string& fen : positions().check) {
        auto board = board_load(fen);
        attack_t attack;
        attack_set(&attack, board.get());
        ASSERT_TRUE(attack_is_check(&attack)) << fen;
        list_t legal, pseudo, all, via_gen;
        gen_legal_evasions(&legal, board.get(), &attack);
        gen_pseudo_evasions(&pseudo, board.get(), &attack);
        gen_moves(&all, board.get());
        gen_legal_moves(&via_gen, board.get());

        std::vector<int> expected;
        for (int move : moves_of(all)) {
            if (legal_by_make(board.get(), move)) expected.push_back(move);
        }
        EXPECT_EQ(texts(sorted(moves_of(legal))), texts(sorted(expected))) << fen;
        EXPECT_FALSE(has_duplicates(legal)) << fen;
        EXPECT_FALSE(has_duplicates(pseudo)) << fen;
        EXPECT_EQ(moves_of(via_gen), moves_of(legal)) << fen;

        // Pseudo-legal evasions are real moves, and the legality test turns
        // them into the legal list, order kept.
        std::vector<int> filtered;
        for (int move : moves_of(pseudo)) {
            EXPECT_TRUE(list_contain(&all, move)) << fen << " " << move_text(move);
            if (pseudo_is_legal(move, board.get())) filtered.push_back(move);
        }
        EXPECT_EQ(texts(filtered), texts(moves_of(legal))) << fen;

        for (int i = 1; i < pseudo.size; i++) {
            EXPECT_LT(evasion_order(board.get(), &attack, pseudo.moves[i - 1]),
                      evasion_order(board.get(), &attack, pseudo.moves[i]))
                << fen << " at " << move_text(pseudo.moves[i]);
        }
        EXPECT_EQ(legal_evasion_exist(board.get(), &attack), legal.size != 0) << fen;
        EXPECT_EQ(board_is_mate(board.get()), legal.size == 0) << fen;
        EXPECT_FALSE(board_is_stalemate(board.get())) << fen;
        if (HasFailure()) return;
    }
}

TEST(Evasions, StalemateAgreesWithTheLegalMoves) {
    for (const std::string& fen : positions().quiet) {
        auto board = board_load(fen);
        list_t legal;
        gen_legal_moves(&legal, board.get());
        EXPECT_EQ(board_is_stalemate(board.get()), legal.size == 0) << fen;
        EXPECT_FALSE(board_is_mate(board.get())) << fen;
    }
    auto board = board_load("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_TRUE(board_is_stalemate(board.get()));
}

// ---------------------------------------------------------------------------
// Pseudo-legality and legality tests

// Positions rich in unusual moves: castling both ways, en passant,
// promotions with and without capture, pawns on their second rank with the
// way blocked, and positions in check.
const char* const TrickyPositions[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/Pp2P3/2N2Q1p/1PPBBPPP/R3K2R b KQkq a3 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "n1n1k3/1P6/8/8/8/8/1p6/R1R1K3 b Q - 0 1",
    "4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1",
    "4k3/8/8/2PpP3/2P1K3/8/8/8 w - d6 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
};

// Every 16-bit code against the lists of the generators.
void expect_codes_agree_with_generation(const std::string& fen) {
    auto board = board_load(fen);
    list_t all, quiets;
    gen_moves(&all, board.get());
    gen_quiet_moves(&quiets, board.get());
    std::vector<bool> in_all(65536, false), in_quiets(65536, false);
    for (int move : moves_of(all)) in_all[move] = true;
    for (int move : moves_of(quiets)) in_quiets[move] = true;
    int faults = 0;
    for (int move = 0; move < 65536 && faults < 10; move++) {
        // Codes of kind normal with promotion bits set come from no
        // generator; the test reads only the squares of such a code.
        if (move_flags(move) == MoveNormal && (move & 0x3000) != 0) continue;
        if (move_is_pseudo(move, board.get()) != in_all[move]) {
            ADD_FAILURE() << fen << " move_is_pseudo " << move_text(move) << " (0x" << std::hex
                          << move << std::dec << ") expected " << in_all[move];
            faults++;
        }
        if (quiet_is_pseudo(move, board.get()) != in_quiets[move]) {
            ADD_FAILURE() << fen << " quiet_is_pseudo " << move_text(move) << " (0x" << std::hex
                          << move << std::dec << ") expected " << in_quiets[move];
            faults++;
        }
    }
    // The slow reference agrees with the list it is defined by.
    for (int move = 0; move < 65536; move += 97) {
        EXPECT_EQ(move_is_pseudo_debug(move, board.get()), static_cast<bool>(in_all[move]));
    }
}

TEST(PseudoLegality, EveryMoveCodeAgreesWithGeneration) {
    for (const char* fen : TrickyPositions) expect_codes_agree_with_generation(fen);
}

TEST(PseudoLegality, NormalMoveCodesOnManyPositions) {
    // Every code of kind normal (the ones answered without generation) on
    // every position, quiet or in check.
    std::vector<std::string> fens = positions().quiet;
    fens.insert(fens.end(), positions().check.begin(), positions().check.end());
    for (size_t n = 0; n < fens.size(); n += 3) {
        auto board = board_load(fens[n]);
        list_t all, quiets;
        gen_moves(&all, board.get());
        gen_quiet_moves(&quiets, board.get());
        std::vector<bool> in_all(4096, false), in_quiets(4096, false);
        for (int move : moves_of(all)) {
            if (!move_is_special(move)) in_all[move] = true;
        }
        for (int move : moves_of(quiets)) {
            if (!move_is_special(move)) in_quiets[move] = true;
        }
        for (int move = 0; move < 4096; move++) {
            ASSERT_EQ(move_is_pseudo(move, board.get()), in_all[move])
                << fens[n] << " " << move_text(move);
            ASSERT_EQ(quiet_is_pseudo(move, board.get()), in_quiets[move])
                << fens[n] << " " << move_text(move);
        }
    }
}

TEST(PseudoLegality, EdgeCases) {
    auto board = board_load("k7/4P3/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(move_is_pseudo(move_make(E7, E8), board.get()));
    EXPECT_TRUE(move_is_pseudo(move_make_flags(E7, E8, FlagPromotion | PromoteQueen), board.get()));
    EXPECT_TRUE(
        move_is_pseudo(move_make_flags(E7, E8, FlagPromotion | PromoteKnight), board.get()));
    EXPECT_FALSE(
        quiet_is_pseudo(move_make_flags(E7, E8, FlagPromotion | PromoteQueen), board.get()));

    // A stored castling move is pseudo-legal exactly when it is generated.
    board = board_load("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_TRUE(move_is_pseudo(move_make_flags(E1, G1, FlagCastle), board.get()));
    EXPECT_TRUE(quiet_is_pseudo(move_make_flags(E1, C1, FlagCastle), board.get()));
    EXPECT_FALSE(move_is_pseudo(move_make(E1, G1), board.get())) << "a king does not step two";
    EXPECT_FALSE(move_is_pseudo(move_make_flags(E8, G8, FlagCastle), board.get()));
    board = board_load("r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1");
    EXPECT_FALSE(move_is_pseudo(move_make_flags(E1, C1, FlagCastle), board.get()));
    board = board_load("r3kr2/8/8/8/8/8/8/R3K2R w KQq - 0 1");
    EXPECT_FALSE(move_is_pseudo(move_make_flags(E1, G1, FlagCastle), board.get()));
    EXPECT_FALSE(quiet_is_pseudo(move_make_flags(E1, G1, FlagCastle), board.get()));

    // En passant only with its kind; a capture is not quiet.
    board = board_load("4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1");
    EXPECT_TRUE(move_is_pseudo(move_make_flags(D5, E6, FlagEnPassant), board.get()));
    EXPECT_FALSE(move_is_pseudo(move_make(D5, E6), board.get()));
    EXPECT_FALSE(quiet_is_pseudo(move_make_flags(D5, E6, FlagEnPassant), board.get()));
    board = board_load("4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1");
    EXPECT_TRUE(move_is_pseudo(move_make(D1, D5), board.get()));
    EXPECT_FALSE(quiet_is_pseudo(move_make(D1, D5), board.get()));
    EXPECT_FALSE(move_is_pseudo(move_make(D1, D6), board.get())) << "through the pawn";
    EXPECT_FALSE(move_is_pseudo(move_make(E1, D1), board.get())) << "onto an own man";
    EXPECT_FALSE(move_is_pseudo(move_make(D5, D4), board.get())) << "the opponent's man";
    EXPECT_FALSE(move_is_pseudo(NoMove, board.get()));
    EXPECT_FALSE(move_is_pseudo(NullMove, board.get()));

    // Pawn steps.
    board = board_load("4k3/8/8/8/8/3n4/3PP3/7K w - - 0 1");
    EXPECT_FALSE(move_is_pseudo(move_make(D2, D4), board.get())) << "blocked on d3";
    EXPECT_FALSE(move_is_pseudo(move_make(D2, D3), board.get())) << "a pawn does not capture ahead";
    EXPECT_TRUE(move_is_pseudo(move_make(E2, D3), board.get()));
    EXPECT_TRUE(move_is_pseudo(move_make(E2, E4), board.get()));
    EXPECT_FALSE(move_is_pseudo(move_make(E2, F3), board.get())) << "diagonal to an empty square";
    board = board_load("4k3/8/8/8/8/4P3/8/4K3 w - - 0 1");
    EXPECT_FALSE(move_is_pseudo(move_make(E3, E5), board.get()))
        << "double step off the second rank";
}

TEST(Legality, EdgeCases) {
    struct {
        const char* fen;
        const char* move;
        bool legal;
    } const cases[] = {
        // A pinned rook may slide along the pin line, capture included.
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2e5", true},
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2e8", true},
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2d2", false},
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e1f2", true},
        // En passant that uncovers the king along the rank or through the
        // captured pawn's square.
        {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", "b5c6", false},
        {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", "b5b6", true},
        {"4k3/5b2/8/3pP3/8/1K6/8/8 w - d6 0 1", "e5d6", false},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true},
        // King steps in check: onto a square the checker covers, off its
        // line, onto the checker, onto a defended checker.
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1e2", true},
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1d1", false},
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2", true},
        {"4k3/8/8/8/8/2p5/3p4/4K3 w - - 0 1", "e1d2", false},
    };
    for (const auto& c : cases) {
        auto board = board_load(c.fen);
        const int move = pseudo_move(board.get(), c.move);
        ASSERT_NE(move, NoMove) << c.fen << " " << c.move;
        EXPECT_EQ(pseudo_is_legal(move, board.get()), c.legal) << c.fen << " " << c.move;
        EXPECT_EQ(legal_by_make(board.get(), move), c.legal) << c.fen << " " << c.move;
    }
}

TEST(Legality, PseudoIsLegalAgreesWithPlayingTheMove) {
    std::vector<std::string> fens = positions().quiet;
    fens.insert(fens.end(), positions().check.begin(), positions().check.end());
    for (const std::string& fen : fens) {
        auto board = board_load(fen);
        list_t list;
        gen_pseudo(&list, board.get());
        for (int move : moves_of(list)) {
            ASSERT_EQ(pseudo_is_legal(move, board.get()), legal_by_make(board.get(), move))
                << fen << " " << move_text(move);
        }
    }
}

// ---------------------------------------------------------------------------
// Quiet checks and check detection

TEST(QuietChecks, EdgeCases) {
    using texts_t = std::vector<std::string>;
    struct {
        const char* fen;
        texts_t checks;
    } const cases[] = {
        // A bishop in front of a rook aimed at the king: every bishop move.
        {"4k3/8/8/8/8/8/4B3/4R1K1 w - - 0 1",
         {"e2d1", "e2f1", "e2d3", "e2c4", "e2b5", "e2a6", "e2f3", "e2g4", "e2h5"}},
        // A knight there: every move to an empty square.
        {"4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", {"e2c1", "e2c3", "e2g3", "e2d4", "e2f4"}},
        // The king as the blocker: its steps off the line.
        {"4k3/8/8/8/8/8/4K3/4R3 w - - 0 1", {"e2d1", "e2f1", "e2d2", "e2f2", "e2d3", "e2f3"}},
        // A pawn on its second rank blocking a bishop: both pushes.
        {"8/7k/8/8/8/8/2P5/1B2K3 w - - 0 1", {"c2c3", "c2c4"}},
        // A pawn whose push stays on the line it blocks uncovers nothing.
        {"4k3/8/8/8/8/4P3/8/4R1K1 w - - 0 1", {}},
        {"4r1k1/8/4p3/8/8/8/8/4K3 b - - 0 1", {}},
        // A pawn off its second rank has no double step to a checking square.
        {"8/8/3k4/8/8/2P5/8/4K3 w - - 0 1", {}},
        {"8/8/8/3k4/8/8/2P5/4K3 w - - 0 1", {"c2c4"}},
        // A pawn on its seventh rank never: its pushes promote.
        {"8/R1P4k/8/8/8/8/8/4K3 w - - 0 1", {}},
        // Castling only when the castled rook gives check.
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", {"h1f1", "h1h8", "e1g1"}},
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", {"a1d1", "a1a8", "e1c1"}},
        {"6k1/8/8/8/8/8/8/4K2R w K - 0 1", {"h1g1", "h1h8"}},
        // The five groups in order: discovered, direct by pieces, pawn
        // pushes, castling.
        {"R1B2k2/8/4P3/4N3/8/8/8/4K2R w K - 0 1",
         {"c8b7", "c8a6", "c8d7", "h1f1", "h1h8", "e5g6", "e5d7", "e6e7", "e1g1"}},
        // Black pawns push the other way; the double step checks too.
        {"4k3/2p5/8/8/1K6/8/8/8 b - - 0 1", {"c7c5"}},
        {"4k3/8/2p5/8/1K6/8/8/8 b - - 0 1", {"c6c5"}},
    };
    for (const auto& c : cases) {
        auto board = board_load(c.fen);
        list_t list;
        gen_quiet_checks(&list, board.get());
        EXPECT_EQ(list_texts(&list), c.checks) << c.fen;
        for (int move : moves_of(list)) {
            const bool king_two_files = piece_is_king(board->squares[move_from(move)]) &&
                                        std::abs(move_to(move) - move_from(move)) == 2;
            EXPECT_EQ(move_is_castle(move), king_two_files) << c.fen << " " << move_text(move);
        }
    }
}

// The checking-move list against the quiet moves that give check when
// played. False after a fault, which has been reported.
bool expect_exact_quiet_checks(const std::string& fen, board_t* saved) {
    auto board = board_load(fen);
    save_board(saved, board.get());
    list_t checks, quiets;
    gen_quiet_checks(&checks, board.get());
    EXPECT_EQ(board_diff(*saved, *board), "") << fen;
    gen_quiet_moves(&quiets, board.get());
    std::vector<int> expected;
    for (int move : moves_of(quiets)) {
        // Castling is tried by playing it and asking whether the king is
        // attacked, so a castled king landing beside the other king counts.
        const bool check = move_is_castle(move) ? gives_check_by_make(board.get(), move)
                                                : gives_check_by_men(board.get(), move);
        if (check) expected.push_back(move);
    }
    // A pawn push that both uncovers a check and gives one may be listed
    // twice; the list is compared as a set, and only pawn pushes may
    // repeat.
    EXPECT_EQ(texts(sorted_unique(moves_of(checks))), texts(sorted(expected))) << fen;
    const std::vector<int> all = sorted(moves_of(checks));
    for (size_t i = 1; i < all.size(); i++) {
        if (all[i] == all[i - 1]) {
            EXPECT_TRUE(piece_is_pawn(board->squares[move_from(all[i])]))
                << fen << " " << move_text(all[i]) << " listed twice";
        }
    }
    for (int move : moves_of(checks)) {
        EXPECT_FALSE(is_tactical(board.get(), move)) << fen << " " << move_text(move);
    }
    return !::testing::Test::HasFailure();
}

TEST(QuietChecks, ExactlyTheQuietMovesThatGiveCheck) {
    auto saved = std::make_unique<board_t>();
    for (const std::string& fen : positions().quiet) {
        if (!expect_exact_quiet_checks(fen, saved.get())) return;
    }
}

// Whether the man on `square` stands alone between one of its side's
// sliders and the enemy king: its moves are listed as discovered checks.
bool uncovers_check(const board_t* board, int square) {
    const int me = board->side_to_move;
    const int king = king_square(board, colour_opp(me));
    const int step = delta_inc_line(king - square);
    if (step == 0 || !line_is_empty(board, square, king)) return false;
    int sq = square - step;
    while (board->squares[sq] == Empty) sq -= step;
    const int piece = board->squares[sq];
    return piece_is_colour(piece, me) && (piece & inc_mask(step)) != 0;
}

// The checks a knight, bishop, rook or queen gives itself come in the order
// of the quiet generator (men in list order, steps in table order, nearest
// square first), found by the plain test of each square's line to the king.
TEST(QuietChecks, DirectChecksOfPiecesInGenerationOrder) {
    std::vector<std::string> fens = positions().quiet;
    for (const std::string& fen : random_positions(4000, 31)) fens.push_back(fen);
    int compared = 0;
    for (const std::string& fen : fens) {
        auto board = board_load(fen);
        if (board_is_check(board.get())) continue;
        const int king = king_square(board.get(), colour_opp(board->side_to_move));
        auto direct = [&](int move) {
            const int piece = board->squares[move_from(move)];
            return !piece_is_pawn(piece) && !piece_is_king(piece) && !move_is_castle(move) &&
                   !uncovers_check(board.get(), move_from(move));
        };
        list_t checks, quiets;
        gen_quiet_checks(&checks, board.get());
        gen_quiet_moves(&quiets, board.get());
        std::vector<int> expected, listed;
        for (int move : moves_of(quiets)) {
            const int to = move_to(move);
            if (direct(move) && pseudo_attack(board->squares[move_from(move)], king - to) &&
                line_is_empty(board.get(), to, king)) {
                expected.push_back(move);
            }
        }
        for (int move : moves_of(checks)) {
            if (direct(move)) listed.push_back(move);
        }
        ASSERT_EQ(texts(listed), texts(expected)) << fen;
        compared += static_cast<int>(expected.size());
    }
    EXPECT_GT(compared, 1000);
}

TEST(CheckDetection, EdgeCases) {
    struct {
        const char* fen;
        const char* move;
        bool check;
    } const cases[] = {
        // Discovered through the square of the pawn taken en passant.
        {"6k1/8/8/3pP3/8/8/B7/4K3 w - d6 0 1", "e5d6", true},
        {"6k1/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", false},
        // Discovered by the capturing pawn leaving its square, and direct.
        {"8/8/8/1k1pP2R/8/8/8/4K3 w - d6 0 1", "e5d6", true},
        {"8/8/2k5/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", false},
        {"8/8/8/2kpP3/8/8/8/4K3 w - d6 0 1", "e5d6", false},
        {"8/4k3/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true},
        // Promotions by the promoted piece.
        {"1k6/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", true},
        {"1k6/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8r", true},
        {"1k6/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8b", false},
        {"1k6/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", false},
        {"8/4P3/2k5/8/8/8/8/4K3 w - - 0 1", "e7e8n", false},
        {"8/4P3/3k4/8/8/8/8/4K3 w - - 0 1", "e7e8n", true},
        // Castling by the rook.
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
        {"6k1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", false},
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true},
        // Ordinary moves: discovered, direct, and a pawn push that stays on
        // the line it blocks.
        {"4k3/8/8/8/8/8/4B3/4R1K1 w - - 0 1", "e2d3", true},
        {"4k3/8/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", true},
        {"4k3/8/8/8/8/4P3/8/4R1K1 w - - 0 1", "e3e4", false},
        {"4k3/8/8/8/8/8/8/1B4K1 w - - 0 1", "b1a2", false},
        {"4k3/8/8/8/8/8/8/1B4K1 w - - 0 1", "b1g6", true},
    };
    for (const auto& c : cases) {
        auto board = board_load(c.fen);
        const int move = pseudo_move(board.get(), c.move);
        ASSERT_NE(move, NoMove) << c.fen << " " << c.move;
        EXPECT_EQ(move_is_check(move, board.get()), c.check) << c.fen << " " << c.move;
        EXPECT_EQ(gives_check_by_make(board.get(), move), c.check) << c.fen << " " << c.move;
    }
}

TEST(CheckDetection, AgreesWithPlayingTheMove) {
    auto saved = std::make_unique<board_t>();
    std::vector<std::string> fens = positions().quiet;
    fens.insert(fens.end(), positions().check.begin(), positions().check.end());
    for (const std::string& fen : fens) {
        auto board = board_load(fen);
        save_board(saved.get(), board.get());
        list_t list;
        gen_pseudo(&list, board.get());
        for (int move : moves_of(list)) {
            ASSERT_EQ(move_is_check(move, board.get()), gives_check_by_make(board.get(), move))
                << fen << " " << move_text(move);
        }
        ASSERT_EQ(board_diff(*saved, *board), "") << fen;
    }
}

// ---------------------------------------------------------------------------
// Perft

long long perft(board_t* board, int depth) {
    list_t list;
    gen_legal_moves(&list, board);
    if (depth == 1) return list.size;
    long long nodes = 0;
    for (int i = 0; i < list.size; i++) {
        undo_t undo;
        move_do(board, list.moves[i], &undo);
        nodes += perft(board, depth - 1);
        move_undo(board, list.moves[i], &undo);
    }
    return nodes;
}

// The way the search walks the tree: tactical and quiet halves (or the
// pseudo-legal evasions in check), each move tested for legality.
long long perft_staged(board_t* board, int depth) {
    list_t lists[2];
    int count = 1;
    attack_t attack;
    attack_set(&attack, board);
    if (attack_is_check(&attack)) {
        gen_pseudo_evasions(&lists[0], board, &attack);
    } else {
        gen_captures(&lists[0], board);
        gen_quiet_moves(&lists[1], board);
        count = 2;
    }
    long long nodes = 0;
    for (int l = 0; l < count; l++) {
        for (int i = 0; i < lists[l].size; i++) {
            const int move = lists[l].moves[i];
            if (!pseudo_is_legal(move, board)) continue;
            if (depth == 1) {
                nodes++;
                continue;
            }
            undo_t undo;
            move_do(board, move, &undo);
            nodes += perft_staged(board, depth - 1);
            move_undo(board, move, &undo);
        }
    }
    return nodes;
}

TEST(Perft, SuiteAtSmallCounts) {
    const std::vector<perft_case_t> suite = perft_suite();
    ASSERT_EQ(suite.size(), 131u);
    for (const perft_case_t& entry : suite) {
        auto board = board_load(entry.fen);
        for (size_t d = 0; d < entry.counts.size(); d++) {
            const int depth = static_cast<int>(d) + 1;
            if (entry.counts[d] <= 200000) {
                EXPECT_EQ(perft(board.get(), depth), entry.counts[d])
                    << entry.fen << " depth " << depth;
            }
            if (entry.counts[d] <= 20000) {
                EXPECT_EQ(perft_staged(board.get(), depth), entry.counts[d])
                    << entry.fen << " depth " << depth << " (staged)";
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Chess960

// The FEN with only the kings and rooks left on the two back ranks: the
// suite's own positions are mostly too crowded there to castle.
std::string clear_back_ranks(const std::string& fen) {
    std::vector<std::string> ranks;
    std::stringstream rows(fen.substr(0, fen.find(' ')));
    for (std::string row; std::getline(rows, row, '/');) ranks.push_back(row);
    for (std::string* row : {&ranks.front(), &ranks.back()}) {
        std::string kept;
        int empty = 0;
        for (char c : *row) {
            const int squares = isdigit(c) ? c - '0' : 1;
            if (strchr("KRkr", c) == nullptr) {
                empty += squares;
                continue;
            }
            if (empty > 0) kept += std::to_string(empty);
            empty = 0;
            kept += c;
        }
        if (empty > 0) kept += std::to_string(empty);
        *row = kept;
    }
    std::string placement;
    for (const std::string& row : ranks) placement += (placement.empty() ? "" : "/") + row;
    return placement + fen.substr(fen.find(' '));
}

// The Chess960 suite's positions, the same with their back ranks cleared,
// and the positions of short random games from each (castling played half
// the time it is legal, so that rights and castled positions both occur),
// split as positions() does. Their FENs name the rooks by file and load only
// under Chess960 rules.
const position_sets_t& chess960_positions() {
    static position_sets_t sets;
    if (!sets.quiet.empty()) return sets;
    chess960_scope_t chess960;
    std::mt19937 random(960);
    std::vector<std::string> starts;
    for (const perft_case_t& entry : perft_suite("perft960.epd")) {
        starts.push_back(entry.fen);
        starts.push_back(clear_back_ranks(entry.fen));
    }
    for (const std::string& start : starts) {
        auto board = board_load(start);
        for (int ply = 0; ply < 12; ply++) {
            list_t list;
            add_position(&sets, board_fen(board.get()), board.get(), &list);
            if (list.size == 0) break;
            int move = list.moves[random() % list.size];
            for (int i = 0; i < list.size; i++) {
                if (move_is_castle(list.moves[i]) && random() % 2 == 0) move = list.moves[i];
            }
            undo_t undo;
            move_do(board.get(), move, &undo);
        }
    }
    return sets;
}

std::vector<std::string> all_chess960_positions() {
    std::vector<std::string> fens = chess960_positions().quiet;
    fens.insert(fens.end(), chess960_positions().check.begin(), chess960_positions().check.end());
    return fens;
}

TEST(Chess960, EveryMoveRestoresTheBoardAndKeepsDerivedFields) {
    chess960_scope_t chess960;
    auto saved = std::make_unique<board_t>();
    int castles = 0;
    for (const std::string& fen : all_chess960_positions()) {
        auto board = board_load(fen);
        ASSERT_TRUE(check_every_move(board.get(), saved.get()));
        list_t list;
        gen_legal_moves(&list, board.get());
        for (int move : moves_of(list)) castles += move_is_castle(move);
    }
    EXPECT_GT(castles, 300);
}

TEST(Chess960, LegalityAndCheckAgreeWithPlayingTheMove) {
    chess960_scope_t chess960;
    auto saved = std::make_unique<board_t>();
    for (const std::string& fen : all_chess960_positions()) {
        auto board = board_load(fen);
        save_board(saved.get(), board.get());
        list_t list;
        gen_pseudo(&list, board.get());
        for (int move : moves_of(list)) {
            ASSERT_EQ(pseudo_is_legal(move, board.get()), legal_by_make(board.get(), move))
                << fen << " " << move_text(move);
            ASSERT_EQ(move_is_check(move, board.get()), gives_check_by_make(board.get(), move))
                << fen << " " << move_text(move);
        }
        ASSERT_EQ(board_diff(*saved, *board), "") << fen;
    }
}

TEST(Chess960, GeneratorsAgreeWithEachOther) {
    chess960_scope_t chess960;
    auto saved = std::make_unique<board_t>();
    for (const std::string& fen : chess960_positions().quiet) {
        if (!expect_order_and_split(fen) || !expect_exact_quiet_checks(fen, saved.get())) return;
    }
    // Every move code, castling ones included, on positions where castling
    // is on both ways or blocked in a trap.
    for (const char* fen :
         {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "r5kr/8/8/8/8/8/8/RK5R w HAh - 0 1",
          "4k3/8/8/8/8/8/8/qR1K3R w HB - 0 1", "rk5r/8/8/8/8/8/8/5KR1 b ha - 0 1"}) {
        expect_codes_agree_with_generation(fen);
    }
}

TEST(Chess960, CastlingRules) {
    chess960_scope_t chess960;
    const struct {
        const char* fen;
        const char* move;
        bool legal;
        int king = NoSquare, rook = NoSquare; // where they stand afterwards
    } cases[] = {
        // An enemy queen or rook behind the castling rook: the king would
        // stand in check on c1 once the rook has left b1.
        {"4k3/8/8/8/8/8/8/qR1K4 w B - 0 1", "d1b1", false},
        {"4k3/8/8/8/8/8/8/rR1K4 w B - 0 1", "d1b1", false},
        {"Qr1k4/8/8/8/8/8/8/4K3 b b - 0 1", "d8b8", false},
        {"4k3/8/8/8/8/8/8/1R1K4 w B - 0 1", "d1b1", true, C1, D1},
        // The king on its destination, the rook on its own, or each on the
        // other's.
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", true, G1, F1},
        {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", "e1f1", true, G1, F1},
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", true, G1, F1},
        {"4k3/8/8/8/8/8/8/2RK4 w C - 0 1", "d1c1", true, C1, D1},
        {"rk6/8/8/8/8/8/8/4K3 b a - 0 1", "b8a8", true, C8, D8},
        // The rook on the king's destination, that square attacked along
        // its file.
        {"4k1r1/8/8/8/8/8/8/4K1R1 w G - 0 1", "e1g1", false},
        // A square the king crosses is attacked; one only the rook crosses
        // does not matter.
        {"3rk3/8/8/8/8/8/8/1K5R w H - 0 1", "b1h1", false},
        {"1r2k3/8/8/8/8/8/8/R4K2 w A - 0 1", "f1a1", true, C1, D1},
        // A man on the rook's path or on the king's destination.
        {"4k3/8/8/8/8/8/8/RN4K1 w A - 0 1", "g1a1", false},
        {"4k3/8/8/8/8/8/8/R1n3K1 w A - 0 1", "g1a1", false},
        // Not out of check.
        {"4r1k1/8/8/8/8/8/8/4K2R w H - 0 1", "e1h1", false},
        // The standard arrangement, written the Chess960 way.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", true, G1, F1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", true, C1, D1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", false},
    };
    auto saved = std::make_unique<board_t>();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        auto board = board_load(c.fen);
        list_t legal;
        gen_legal_moves(&legal, board.get());
        const int move = find_move(legal, c.move);
        ASSERT_EQ(move != NoMove, c.legal);
        if (!c.legal) continue;
        EXPECT_TRUE(move_is_castle(move));
        const int me = board->side_to_move;
        save_board(saved.get(), board.get());
        undo_t undo;
        move_do(board.get(), move, &undo);
        EXPECT_EQ(board->squares[c.king], me == White ? WhiteKing : BlackKing);
        EXPECT_EQ(board->squares[c.rook], me == White ? WhiteRook : BlackRook);
        EXPECT_EQ(board->castle_flags & (me == White ? 3 : 12), 0);
        EXPECT_EQ(derived_diff(*board), "");
        move_undo(board.get(), move, &undo);
        EXPECT_EQ(board_diff(*saved, *board), "");
    }
}

TEST(Chess960, CastlingText) {
    // The standard arrangement keeps its move codes under both rules; only
    // the text differs.
    auto board = board_load("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const int king_side = move_make_flags(E1, G1, FlagCastle);
    const int queen_side = move_make_flags(E1, C1, FlagCastle);
    EXPECT_EQ(move_from_string("e1g1", board.get()), king_side);
    EXPECT_EQ(move_from_string("e1h1", board.get()), move_make(E1, H1));
    EXPECT_EQ(move_text(queen_side), "e1c1");
    {
        chess960_scope_t chess960;
        EXPECT_EQ(move_from_string("e1h1", board.get()), king_side);
        EXPECT_EQ(move_from_string("e1a1", board.get()), queen_side);
        EXPECT_EQ(move_from_string("e1g1", board.get()), move_make(E1, G1));
        EXPECT_EQ(move_text(king_side), "e1h1");
        EXPECT_EQ(move_text(queen_side), "e1a1");

        // Elsewhere the code names the rook, and so does the text.
        board = board_load("r5kr/8/8/8/8/8/8/RK5R w HAh - 0 1");
        const int castle = move_from_string("b1a1", board.get());
        EXPECT_TRUE(move_is_castle_on_rook(castle));
        EXPECT_EQ(move_text(castle), "b1a1");
        EXPECT_EQ(move_from_string("b1h1", board.get()), move_parse("b1h1", board.get()));
        // Without the right, king takes rook is no castling at all.
        EXPECT_EQ(move_from_string("g8a8", board.get()), move_make(G8, A8));
    }
}

TEST(Perft, Chess960SuiteAtSmallCounts) {
    chess960_scope_t chess960;
    for (const char* file : {"perft960.epd", "perft960-xfen.epd"}) {
        const std::vector<perft_case_t> suite = perft_suite(file);
        ASSERT_EQ(suite.size(), 165u) << file;
        for (const perft_case_t& entry : suite) {
            auto board = board_load(entry.fen);
            for (size_t d = 0; d < entry.counts.size(); d++) {
                const int depth = static_cast<int>(d) + 1;
                if (entry.counts[d] <= 20000) {
                    EXPECT_EQ(perft_staged(board.get(), depth), entry.counts[d])
                        << entry.fen << " depth " << depth << " (staged)";
                }
            }
        }
    }
}

} // namespace
