// Loading and writing positions as FEN, the legality checks made while
// loading, and the position, pawn and material keys.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/hash.h"
#include "board/list.h"
#include "board/move.h"
#include "board/random.h"
#include "engine_fixture.h"
#include "movegen/board_status.h"
#include "movegen/move_do.h"
#include "movegen/move_gen.h"
#include "shell/protocol.h"

namespace {

// Splits on runs of white space, so an empty field leaves no entry: "w  - 0" gives three fields,
// not four. Callers that index fields 2 to 4 need a FEN in which the earlier fields are present.
std::vector<std::string> fields_of(const std::string& fen) {
    std::vector<std::string> fields;
    std::stringstream stream(fen);
    for (std::string field; stream >> field;) fields.push_back(field);
    return fields;
}

// The published key table, read from the data file rather than from the
// engine.
const std::vector<uint64_t>& published_random() {
    // A static local is filled on the first call and kept, so the file is read once per process
    // and the returned reference stays valid for the callers that hold it.
    static const std::vector<uint64_t> table = [] {
        std::vector<uint64_t> values;
        std::ifstream file(data_path("random64.txt"));
        for (std::string line; std::getline(file, line);) {
            if (!line.empty()) values.push_back(std::strtoull(line.c_str(), nullptr, 16));
        }
        return values;
    }();
    return table;
}

// A position as an 8x8 grid of FEN letters, '.' for empty; [rank][file]
// with rank 0 the first rank.
struct grid_t {
    char at[8][8];
    char side;
    // Both are kept as the FEN writes them, so they may name a right or a square the position does
    // not grant. castle_is_on() and en_passant_is_on() decide whether they count.
    std::string castling, en_passant;
};

// Does no checking: the FEN must be well formed and have at least four fields, because fields 0 to
// 3 are indexed directly.
grid_t grid_from_fen(const std::string& fen) {
    grid_t grid;
    memset(grid.at, '.', sizeof(grid.at));
    const std::vector<std::string> fields = fields_of(fen);
    // FEN lists the eighth rank first, so the walk starts at rank index 7 and each slash steps
    // down one.
    int rank = 7, file = 0;
    for (char c : fields[0]) {
        if (c == '/') {
            rank--;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            // The squares stepped over keep the '.' written by memset. For "r3k2r" the first rook
            // goes to file 0, the 3 moves on to file 4 for the king and the 2 to file 7 for the
            // second rook.
            file += c - '0';
        } else {
            grid.at[rank][file++] = c;
        }
    }
    grid.side = fields[1][0];
    grid.castling = fields[2];
    grid.en_passant = fields[3];
    return grid;
}

// Key index of a man as the book format numbers them: black pawn 0, white
// pawn 1, black knight 2, ... white king 11.
int book_kind(char letter) {
    // The position in the string is the kind number itself: 'n' is 2, 'N' is 3, 'K' is 11. The
    // order is black before white, unlike the one in reference_material_key().
    const std::string order = "pPnNbBrRqQkK";
    return static_cast<int>(order.find(letter));
}

// Decides whether the square in the FEN counts for the key: it must be empty, the enemy pawn must
// stand just beyond it and a pawn of the mover must stand beside that pawn. With "3pP3" on the
// fifth rank, White to move and d6, file is 3, d5 holds 'p' and e5 holds 'P', so it counts.
// Whether the capture would expose the king is not asked.
bool en_passant_is_on(const grid_t& grid) {
    if (grid.en_passant == "-") return false;
    const int file = grid.en_passant[0] - 'a';
    const bool white = grid.side == 'w';
    const int rank = white ? 5 : 2;   // the square passed over
    const int behind = white ? 4 : 3; // where the advanced pawn stands
    const char mine = white ? 'P' : 'p', theirs = white ? 'p' : 'P';
    if (grid.at[rank][file] != '.' || grid.at[behind][file] != theirs) return false;
    // The file tests keep the neighbour lookup on the board when the pawn stands on the a- or
    // h-file.
    return (file > 0 && grid.at[behind][file - 1] == mine) ||
           (file < 7 && grid.at[behind][file + 1] == mine);
}

// A letter in the field is not enough: the king must stand on the e-file and a rook of the same
// colour in the corner. This knows only the standard game, so reference_key() does not suit
// Chess960 positions.
bool castle_is_on(const grid_t& grid, char letter) {
    if (grid.castling.find(letter) == std::string::npos) return false;
    const bool white = letter == 'K' || letter == 'Q';
    const int rank = white ? 0 : 7;
    const int rook_file = (letter == 'K' || letter == 'k') ? 7 : 0;
    return grid.at[rank][4] == (white ? 'K' : 'k') &&
           grid.at[rank][rook_file] == (white ? 'R' : 'r');
}

// Position key computed from the FEN text with the published table.
uint64_t reference_key(const std::string& fen) {
    const std::vector<uint64_t>& random = published_random();
    const grid_t grid = grid_from_fen(fen);
    uint64_t key = 0;
    for (int rank = 0; rank < 8; rank++) {
        for (int file = 0; file < 8; file++) {
            const char c = grid.at[rank][file];
            // Each man takes one number out of a block of 64 for its kind. A white pawn on e4 is
            // kind 1, rank index 3, file 4, so it uses entry 64 + 24 + 4 = 92.
            if (c != '.') key ^= random[64 * book_kind(c) + 8 * rank + file];
        }
    }
    const char letters[4] = {'K', 'Q', 'k', 'q'};
    // The letter order matters: entries 768 to 771 belong to K, Q, k and q, the same order as the
    // castle_flags bits 1, 2, 4 and 8.
    for (int i = 0; i < 4; i++) {
        if (castle_is_on(grid, letters[i])) key ^= random[768 + i];
    }
    // Only the file enters the key. For d6 the entry is 772 + 3 = 775; the eight files take 772 to
    // 779.
    if (en_passant_is_on(grid)) key ^= random[772 + grid.en_passant[0] - 'a'];
    // Only White to move has a term, so the same position with Black to move differs by exactly
    // entry 780.
    if (grid.side == 'w') key ^= random[780];
    return key;
}

// The pawn terms of reference_key() and nothing more, so a board without pawns has pawn key 0.
uint64_t reference_pawn_key(const std::string& fen) {
    const std::vector<uint64_t>& random = published_random();
    const grid_t grid = grid_from_fen(fen);
    uint64_t key = 0;
    for (int rank = 0; rank < 8; rank++) {
        for (int file = 0; file < 8; file++) {
            const char c = grid.at[rank][file];
            if (c == 'p' || c == 'P') key ^= random[64 * book_kind(c) + 8 * rank + file];
        }
    }
    return key;
}

// Counts the men of each kind and takes one number per man, whatever its square: the n-th man of
// kind p, counted from 0, uses entry 16 * p + n. Two white knights (p = 2) give entries 32 and 33.
// XORing just one number per kind and count would not let a capture be undone by removing a single
// term.
uint64_t reference_material_key(const std::string& fen) {
    const std::vector<uint64_t>& random = published_random();
    const grid_t grid = grid_from_fen(fen);
    const std::string order = "PpNnBbRrQqKk"; // not flipped here
    int count[12] = {};
    for (const auto& rank : grid.at) {
        for (char c : rank) {
            if (c != '.') count[order.find(c)]++;
        }
    }
    uint64_t key = 0;
    for (int p = 0; p < 12; p++) {
        for (int n = 0; n < count[p]; n++) key ^= random[16 * p + n];
    }
    return key;
}

struct book_line_t {
    uint64_t key;
    std::string fen;
};

// Each line of the file holds a key in hex, a tab and then the FEN. The FEN has spaces of its own,
// so the line is cut at the tab and the rest is taken whole.
std::vector<book_line_t> book_lines() {
    std::vector<book_line_t> lines;
    std::ifstream file(data_path("book-keys.txt"));
    for (std::string line; std::getline(file, line);) {
        if (line.empty()) continue;
        const size_t tab = line.find('\t');
        lines.push_back(
            {std::strtoull(line.substr(0, tab).c_str(), nullptr, 16), line.substr(tab + 1)});
    }
    return lines;
}

// The statement handed to EXPECT_EXIT, which runs it in a child process, so the exit on a bad
// position does not end the test run. The board that board_load returns is not needed and goes at
// once.
void load_and_drop(const std::string& fen) { board_load(fen); }

} // namespace

// ---------------------------------------------------------------------------
// Reading

TEST(FenRead, StartPosition) {
    auto board = board_load(StartFen);
    EXPECT_EQ(board_fen(board.get()), StartFen);
    EXPECT_EQ(board->side_to_move, White);
    EXPECT_EQ(board->castle_flags, 15);
    EXPECT_EQ(board->squares[E1], WhiteKing);
    EXPECT_EQ(board->squares[D8], BlackQueen);
    EXPECT_EQ(board->squares[E4], Empty);
    // Index 0x43 lies in the border around the real squares, which must read as OffBoard and not
    // as Empty.
    EXPECT_EQ(board->squares[0x43], OffBoard);
}

TEST(FenRead, PerftSuiteWritesBackTheSamePosition) {
    const std::vector<perft_case_t> suite = perft_suite();
    ASSERT_EQ(suite.size(), 131u);
    for (const perft_case_t& c : suite) {
        auto board = board_load(c.fen);
        const std::vector<std::string> in = fields_of(c.fen);
        const std::vector<std::string> out = fields_of(board_fen(board.get()));
        ASSERT_EQ(out.size(), 6u) << c.fen;
        // The first five fields must come back as they went in. The sixth is checked on its own
        // because the board does not keep the move number and the writer puts 1 when given none.
        for (int i = 0; i < 5; i++) EXPECT_EQ(out[i], in[i]) << c.fen << " field " << i;
        EXPECT_EQ(out[5], "1");
    }
}

TEST(FenRead, WrittenPositionsReadBackUnchanged) {
    // The whole string is compared, so this relies on random_positions handing out FENs in the
    // exact form board_fen() writes, move number included.
    for (const std::string& fen : random_positions(400, 11)) {
        auto board = board_load(fen);
        ASSERT_EQ(board_fen(board.get()), fen);
    }
}

// The request's board is loaded again for every position command, and
// clearing resets only the squares and the state fields: everything else
// must be computed afresh, not carried over from the previous position.
TEST(FenRead, LoadingOverAUsedBoardGivesAFreshBoard) {
    const char* const rich = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 9 1";
    // Each of these has other men, rights or counters than the rich position, so a value left over
    // from it shows up as a difference.
    const char* const poor[] = {
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 3 1",
        StartFen,
    };
    for (const char* fen : poor) {
        SCOPED_TRACE(fen);
        auto used = board_load(rich);
        // Two castlings and two captures (b4c3 takes a knight, e5f7 a pawn) move the lists,
        // counts, rights and keys away from what loading alone had set up.
        play(used.get(), {"e1g1", "b4c3", "e5f7", "e8g8"});
        // This is the load under test: it goes into the board just played on, while board_load()
        // below supplies the same position on a board of its own to compare with.
        board_from_fen(used.get(), fen);
        auto fresh = board_load(fen);
        const board_t& a = *used;
        const board_t& b = *fresh;
        EXPECT_EQ(memcmp(a.squares, b.squares, sizeof(a.squares)), 0);
        EXPECT_EQ(memcmp(a.list_index, b.list_index, sizeof(a.list_index)), 0);
        for (int colour = 0; colour < ColourNb; colour++) {
            // The counts are asserted rather than expected because the loops below use the count
            // of the fresh board to walk both lists.
            ASSERT_EQ(a.piece_count[colour], b.piece_count[colour]);
            ASSERT_EQ(a.pawn_count[colour], b.pawn_count[colour]);
            // The bound is <=, so the entry just past the last man is compared too. A tail left
            // from the longer list of the rich position would be caught there.
            for (int i = 0; i <= b.piece_count[colour]; i++)
                EXPECT_EQ(a.piece_list[colour][i], b.piece_list[colour][i]) << i;
            for (int i = 0; i <= b.pawn_count[colour]; i++)
                EXPECT_EQ(a.pawn_list[colour][i], b.pawn_list[colour][i]) << i;
            // Sixteen entries are compared, not eight, so that the ones beyond the real files are
            // known to be reset as well.
            for (int file = 0; file < 16; file++)
                EXPECT_EQ(a.pawn_file_bits[colour][file], b.pawn_file_bits[colour][file]);
        }
        EXPECT_EQ(a.total_pieces, b.total_pieces);
        EXPECT_EQ(memcmp(a.kind_count, b.kind_count, sizeof(a.kind_count)), 0);
        EXPECT_EQ(a.side_to_move, b.side_to_move);
        EXPECT_EQ(a.castle_flags, b.castle_flags);
        EXPECT_EQ(a.en_passant_square, b.en_passant_square);
        EXPECT_EQ(a.reversible_plies, b.reversible_plies);
        ASSERT_EQ(a.stack_top, b.stack_top);
        // Entries below stack_top stand for positions before the FEN that are not known, and they
        // must be 0. The d6 case has clock 3 and so checks three of them, where the rich position
        // had reserved nine.
        for (int i = 0; i < b.stack_top; i++) EXPECT_EQ(a.key_stack[i], 0u) << i;
        EXPECT_EQ(a.pst_opening, b.pst_opening);
        EXPECT_EQ(a.pst_endgame, b.pst_endgame);
        EXPECT_EQ(a.key, b.key);
        EXPECT_EQ(a.pawn_key, b.pawn_key);
        EXPECT_EQ(a.material_key, b.material_key);
    }
}

TEST(FenRead, CastlingNeedsKingAndRookAtHome) {
    // The flags are 1 for K, 2 for Q, 4 for k and 8 for q. A right whose king or rook is not at
    // home is dropped without an error: with no rook on h1, KQkq loads as 2 + 4 + 8 = 14 and is
    // written back as Qkq.
    const struct {
        const char* fen;
        int flags;
        const char* written;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15, "KQkq"},
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", 14, "Qkq"},  // h1 rook missing
        {"r3k2r/8/8/8/8/8/8/R3K2r w KQkq - 0 1", 14, "Qkq"}, // black rook on h1
        {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", 12, "kq"},  // king off e1
        {"n3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 7, "KQk"},  // knight on a8
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", 0, "-"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", 9, "Kq"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1", 6, "Qk"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w q - 0 1", 8, "q"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0, "-"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w  - 0 1", 0, "-"}, // empty field
    };
    for (const auto& c : cases) {
        auto board = board_load(c.fen);
        EXPECT_EQ(board->castle_flags, c.flags) << c.fen;
        EXPECT_EQ(fields_of(board_fen(board.get()))[2], c.written) << c.fen;
    }
}

TEST(FenRead, EnPassantOnlyWhenACaptureIsOn) {
    // The square is recorded only if it is empty, an enemy pawn has just passed it and a pawn of
    // the mover stands beside that pawn. Pins are not looked at. In the a5/h5 cases the two pawns
    // are on opposite edges of the board, which catches a neighbour lookup that wraps from one
    // file edge to the other.
    const struct {
        const char* fen;
        int square;
    } cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", D6},
        {"4k3/8/8/2Pp4/8/8/8/4K3 w - d6 0 1", D6},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", E3},
        {"4k3/8/8/8/4Pp2/8/8/4K3 b - e3 0 1", E3},
        {"4k3/8/8/pP6/8/8/8/4K3 w - a6 0 1", A6},
        {"4k3/8/8/6Pp/8/8/8/4K3 w - h6 0 1", H6},
        // Recorded although the capture would expose the king.
        {"4k3/8/8/KpP4r/8/8/8/8 w - b6 0 1", B6},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", NoSquare},
        {"4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1", NoSquare},    // nobody to capture
        {"4k3/8/8/3pp3/8/8/8/4K3 w - d6 0 1", NoSquare},   // the neighbour is black
        {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", NoSquare}, // square taken
        {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", NoSquare},    // no pawn passed
        {"4k3/8/8/3nP3/8/8/8/4K3 w - d6 0 1", NoSquare},   // a knight, not a pawn
        {"4k3/8/8/3PP3/8/8/8/4K3 w - d6 0 1", NoSquare},   // our own pawn
        {"4k3/8/8/P6p/8/8/8/4K3 w - h6 0 1", NoSquare},    // a5 is not beside h5
        {"4k3/8/8/p6P/8/8/8/4K3 w - a6 0 1", NoSquare},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        auto board = board_load(c.fen);
        EXPECT_EQ(board->en_passant_square, c.square);
        const std::vector<std::string> fields = fields_of(c.fen);
        const std::string written = fields_of(board_fen(board.get()))[3];
        EXPECT_EQ(written, c.square == NoSquare ? "-" : fields[3]);

        // The key carries the file term exactly when the square is recorded.
        std::string without = fields[0];
        // Rebuilds the same FEN with "-" in the en passant field, so the two boards can differ
        // only in what that field brought in.
        for (size_t i = 1; i < fields.size(); i++)
            without.append(" ").append(i == 3 ? "-" : fields[i]);
        auto plain = board_load(without);
        // For d6 the term is entry 775. When no square is recorded the term is 0, and the two
        // position keys must then be equal.
        const uint64_t term =
            c.square == NoSquare ? 0 : published_random()[772 + fields_of(c.fen)[3][0] - 'a'];
        EXPECT_EQ(board->key, plain->key ^ term);
        EXPECT_EQ(board->pawn_key, plain->pawn_key);
    }
}

TEST(FenRead, HalfMoveClock) {
    // Ends without a space, so each tail decides for itself what follows the en passant field.
    const std::string base = "4k3/8/8/8/8/8/8/4K3 w - -";
    // The clock is the run of digits right after one single space: "0057" is 57 and "57abc" is 57.
    // A second space, a minus sign or a letter in that place gives 0 rather than an error.
    const struct {
        const char* tail;
        int clock;
    } cases[] = {
        {"", 0},     {" 57 12", 57}, {" 57", 57},    {" 0057 1", 57}, {" 0 1", 0}, {" 100 1", 100},
        {" x 1", 0}, {"  57 1", 0},  {" 57abc", 57}, {" -5 1", 0},    {"x 57", 0}, {" 7/", 7},
    };
    for (const auto& c : cases) {
        auto board = board_load(base + c.tail);
        EXPECT_EQ(board->reversible_plies, c.clock) << "'" << c.tail << "'";
        // For these small clocks the key stack reserves exactly one entry per reversible ply.
        EXPECT_EQ(board->stack_top, c.clock) << "'" << c.tail << "'";
        EXPECT_EQ(fields_of(board_fen(board.get()))[4], std::to_string(c.clock));
    }
}

// The key stack reserves as many entries as the clock; a clock as large as
// the stack is cut to what leaves a search room above it.
TEST(FenRead, HugeHalfMoveClockLoadsSafely) {
    const struct {
        const char* clock;
        long long value; // -1: any value above the 50-move limit
    } cases[] = {
        {"4095", 4095},
        {"4096", 4096},
        {"5000", 5000},
        {"99999999999999999999999999999999", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        auto board = board_load(std::string("4k3/8/8/8/8/8/8/4K1N1 w - - ") + c.clock + " 200");
        if (c.value >= 0) {
            // The clock itself is kept whole, even above the stack size. Only stack_top is cut, as
            // checked below.
            EXPECT_EQ(board->reversible_plies, c.value);
        } else {
            EXPECT_GT(board->reversible_plies, 100);
            EXPECT_LT(board->reversible_plies, INT_MAX);
        }
        EXPECT_EQ(fields_of(board_fen(board.get()))[4], std::to_string(board->reversible_plies));
        EXPECT_GE(board->stack_top, 0);
        EXPECT_LE(board->stack_top, KeyStackSize - KeyStackSearchRoom);
        EXPECT_EQ(board->stack_top,
                  std::min(board->reversible_plies, KeyStackSize - KeyStackSearchRoom));
        for (int i = 0; i < board->stack_top; i++) ASSERT_EQ(board->key_stack[i], 0u);
        // The reserved entries are all 0 and match no real position, so the answer here comes from
        // the clock being past the 50-move limit, not from a repeat.
        EXPECT_TRUE(board_is_repetition(board.get()));

        // A search's worth of moves still fits above the reserved part.
        const uint64_t start = board->key;
        // Two fewer moves than the room left above the cut, so the walk goes nearly to the top of
        // the key stack without passing it.
        std::vector<undo_t> undo(KeyStackSearchRoom - 2);
        const int knight[2][2] = {{G1, F3}, {F3, G1}};
        const int king[2][2] = {{E8, D8}, {D8, E8}};
        for (size_t i = 0; i < undo.size(); i++) {
            // Even plies are White's knight and odd ones Black's king; (i / 2) % 2 picks the way
            // out or the way back. The moves run g1f3, e8d8, f3g1, d8e8 and then start over. There
            // is no capture or pawn move among them, so the clock is not reset and the stack keeps
            // growing.
            const int(*path)[2] = i % 2 == 0 ? knight : king;
            const int* step = path[(i / 2) % 2];
            move_do(board.get(), move_make(step[0], step[1]), &undo[i]);
            // The key updated by the move must equal the one computed from the board at each step.
            ASSERT_EQ(board->key, hash_key(board.get()));
        }
        EXPECT_TRUE(board_is_repetition(board.get()));
        // Moves are taken back in reverse. The index is unsigned, so it is compared with 0 before
        // it is decremented, and the body sees size - 1 down to 0. The same formula as above finds
        // the move that belongs to undo[i].
        for (size_t i = undo.size(); i-- > 0;) {
            const int(*path)[2] = i % 2 == 0 ? knight : king;
            const int* step = path[(i / 2) % 2];
            move_undo(board.get(), move_make(step[0], step[1]), &undo[i]);
        }
        EXPECT_EQ(board->key, start);
        EXPECT_EQ(board->stack_top,
                  std::min(board->reversible_plies, KeyStackSize - KeyStackSearchRoom));
    }
}

TEST(FenRead, WhiteBishopWarning) {
    // The warning is for White alone and starts with the tenth bishop; ten black ones pass in
    // silence.
    const struct {
        const char* fen;
        size_t lines;
    } cases[] = {
        {"4k3/8/8/8/8/8/BBBBBBBB/BB2K3 w - - 0 1", 2}, // ten white bishops
        {"4k3/8/8/8/8/8/BBBBBBBB/B3K3 w - - 0 1", 0},  // nine
        {"bb2k3/bbbbbbbb/8/8/8/8/8/4K3 w - - 0 1", 0}, // ten black ones
    };
    for (const auto& c : cases) {
        // The capture must exist before the command is sent, or the warning lines would be missed.
        output_capture_t output;
        engine_command(std::string("position fen ") + c.fen);
        const std::vector<std::string> lines = output.lines();
        EXPECT_EQ(lines.size(), c.lines) << c.fen;
        for (const std::string& line : lines) EXPECT_EQ(line, "illegal position!");
        const board_t* board = protocol_position();
        // The warning does not stop the load. There are no pawns on these boards, so the two piece
        // counts must add up to the total, the tenth bishop included.
        EXPECT_EQ(board->piece_count[White] + board->piece_count[Black], board->total_pieces);
    }
}

TEST(FenRead, InCheckOnlyWhenToMove) {
    // The rook on a1 checks the king on e1. That is an ordinary check with White to move, but with
    // Black to move the king could be taken, so the same placement is refused.
    auto board = board_load("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
    EXPECT_TRUE(board_is_check(board.get()));
    EXPECT_EXIT(load_and_drop("4k3/8/8/8/8/8/8/r3K3 b - - 0 1"), ::testing::ExitedWithCode(1),
                "board_init_list\\(\\): illegal position");
}

// ---------------------------------------------------------------------------
// Errors

TEST(FenDeath, BadFenNamesTheFirstCharacterThatDoesNotFit) {
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
    const std::string kings = "4k3/8/8/8/8/8/8/4K3";
    // pos is the index, from 0, of the first character that cannot be accepted. In the ninth-pawn
    // case the first rank and its slash take 0 to 8, eight pawns take 9 to 16, and the ninth is at
    // 17. For a FEN that stops too soon pos is its length. The letters K, Q, k, q must come in
    // that order, so "QK" fails at the K.
    const struct {
        std::string fen;
        int pos;
    } cases[] = {
        {"", 0},
        {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 17}, // ninth square
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 18},
        {"rnbqkbnr/pppppppp/0/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 18},
        {"rnbqkbnr/pppppppp/54/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 19}, // past file h
        {"rnbqkbnr/pppppppp/7/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 19},  // short rank
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1", 43},
        {"rnbqkbnr pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8},
        {"rnbqkbnx/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 7},
        {"rnbqkbnr/pppppppp/8/8", 21},
        {start + " W KQkq - 0 1", 44},
        {start + "  w KQkq - 0 1", 44},
        {start + " wKQkq - 0 1", 45},
        {start + " w", 45},
        {start + " w QK - 0 1", 47},
        {start + " w KK - 0 1", 47},
        {start + " w KQkqK - 0 1", 50},
        {start + " w Kx - 0 1", 47},
        {start + " w kQ - 0 1", 47},
        {start + " w -K - 0 1", 47},
        {start + " w KQkq", 50},
        {kings + " w -", 23},
        {kings + " w - ", 24},
        {kings + " w - e3 0 1", 25}, // White to move needs rank 6
        {kings + " b - e6 0 1", 25}, // Black to move needs rank 3
        {kings + " w - i6 0 1", 24},
        {kings + " w - E6 0 1", 24},
        {kings + " w - 6e 0 1", 24},
        {kings + " w - e", 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        // EXPECT_EXIT matches this as a regular expression against the error output, so the
        // literal parentheses need escaping.
        const std::string message =
            "board_from_fen\\(\\): bad FEN \\(pos=" + std::to_string(c.pos) + "\\)";
        EXPECT_EXIT(load_and_drop(c.fen), ::testing::ExitedWithCode(1), message);
    }
}

TEST(FenDeath, ImpossiblePositions) {
    // The text of each of these is a well-formed FEN, so board_from_fen() accepts it and the
    // refusal comes from board_init_list(). Each case breaks one limit where it can: nine pawns
    // and a king are only ten men, so it is the pawn limit that is hit and not the limit of
    // sixteen.
    const struct {
        const char* name;
        const char* fen;
    } cases[] = {
        {"no kings", "8/8/8/8/8/8/8/8 w - - 0 1"},
        {"no black king", "8/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"two white kings", "4k3/8/8/8/8/8/8/3KK3 w - - 0 1"},
        {"two black kings", "3kk3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"nine white pawns", "4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1"},
        {"nine black pawns", "4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1"},
        {"white pawn on rank 8", "P3k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"white pawn on rank 1", "4k3/8/8/8/8/8/8/P3K3 w - - 0 1"},
        {"black pawn on rank 1", "4k3/8/8/8/8/8/8/p3K3 w - - 0 1"},
        {"black pawn on rank 8", "p3k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"seventeen pieces", "4k3/8/8/8/8/N7/NNNNNNNN/NNNNKNNN w - - 0 1"},
        {"seventeen men", "4k3/8/8/8/8/N7/PPPPPPPP/NNNNKNNN w - - 0 1"},
        {"mover attacks the king", "4k3/8/8/8/8/8/8/4RK2 w - - 0 1"},
        {"black mover attacks the king", "4k3/8/8/8/8/8/5n2/7K b - - 0 1"},
        {"kings side by side", "8/8/8/8/8/8/8/3kK3 w - - 0 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(load_and_drop(c.fen), ::testing::ExitedWithCode(1),
                    "board_init_list\\(\\): illegal position");
    }
    // The limits themselves load.
    for (const char* fen :
         {"4k3/8/8/8/8/8/NNNNNNNN/NNNNKNNN w - - 0 1", "4k3/8/8/8/8/8/PPPPPPPP/NNNNKNNN w - - 0 1",
          "4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1"}) {
        auto board = board_load(fen);
        // Sixteen men is the most a side may have: eight knights, seven more and the king in the
        // first case, and eight pawns with eight pieces in the others. The king is counted in
        // piece_count.
        EXPECT_EQ(board->piece_count[White] + board->pawn_count[White], 16) << fen;
    }
}

TEST(FenDeath, CodeThatNamesNoMan) {
    // No FEN letter leads to these codes, so the board has to be filled by hand.
    for (int code : {3, 4, 8, 96, 128}) {
        SCOPED_TRACE(code);
        const auto load = [code] {
            auto board = std::make_unique<board_t>();
            // The clear comes first because it sets up all the squares; the men and the side go in
            // after it, and board_init_list() runs last because it works from what the squares
            // hold.
            board_clear(board.get());
            board->squares[E1] = WhiteKing;
            board->squares[E8] = BlackKing;
            board->squares[D4] = code;
            board->side_to_move = White;
            board_init_list(board.get());
        };
        EXPECT_EXIT(load(), ::testing::ExitedWithCode(1),
                    "board_init_list\\(\\): illegal position");
    }
}

// The check record has room for two checkers; a third can only be written
// by hand and such a position is refused.
TEST(FenDeath, ThreeCheckersAreRefused) {
    for (const char* fen : {"4r2k/8/8/8/8/5n2/8/r3K3 w - - 0 1",  // two rooks and a knight
                            "4r2k/8/8/8/8/5n2/3p4/4K3 w - - 0 1", // pawn, rook and knight
                            "7k/8/8/8/8/3n4/3p1p2/4K3 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        EXPECT_EXIT(load_and_drop(fen), ::testing::ExitedWithCode(1),
                    "board_init_list\\(\\): illegal position");
    }
    // Two checkers load, and so does a third man whose line is blocked.
    for (const char* fen :
         {"4r2k/8/8/8/8/5n2/8/4K3 w - - 0 1", "4r2k/8/8/8/4B3/5n2/8/r3K3 w - - 0 1",
          "7k/8/8/8/8/8/3p1p2/4K3 w - - 0 1"}) {
        auto board = board_load(fen);
        EXPECT_TRUE(board_is_check(board.get())) << fen;
    }
}

// ---------------------------------------------------------------------------
// Writing

TEST(FenWrite, Format) {
    // Input may be looser than output. Runs of empty squares are joined, so "11111k11" comes out
    // as "5k2" and "44" as "8"; a missing clock becomes 0, and the last field is 1 whatever was
    // read.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 57 30", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 57 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"},
        {"1k6/8/8/8/8/8/8/6K1 w - - 3", "1k6/8/8/8/8/8/8/6K1 w - - 3 1"},
        {"k1K5/8/8/8/8/8/8/8 b - - 0 9", "k1K5/8/8/8/8/8/8/8 b - - 0 1"},
        {"3k4/8/8/8/8/8/8/2K1n2R w - - 0 1", "3k4/8/8/8/8/8/8/2K1n2R w - - 0 1"},
        {"rnbqkbnr/pp1ppppp/8/2pP4/8/8/PPP1PPPP/RNBQKBNR w Kq c6 0 3",
         "rnbqkbnr/pp1ppppp/8/2pP4/8/8/PPP1PPPP/RNBQKBNR w Kq c6 0 1"},
        {"11111k11/8/44/8/8/8/8/4K3 w - - 0 1", "5k2/8/8/8/8/8/8/4K3 w - - 0 1"},
    };
    for (const auto& c : cases) {
        auto board = board_load(c.in);
        EXPECT_EQ(board_fen(board.get()), c.out) << c.in;
    }
}

// The move number the board does not keep: read from the FEN's last
// field, written where the writer is given it.
TEST(FenWrite, MoveNumber) {
    // Anything that is not a whole positive number in the sixth field gives 1: missing, zero,
    // negative, with trailing letters, or too large for an int. A FEN that ends after the clock
    // has no move number, so the 3 in "- - 3" is not taken for one. Runs of spaces are skipped
    // here, unlike in the clock test above.
    const struct {
        const char* fen;
        int number;
    } cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 57 30", 30},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", 1},
        {"4k3/8/8/8/8/8/8/4K3 b - -", 1},
        {"4k3/8/8/8/8/8/8/4K3 b - - 3", 1},
        {"4k3/8/8/8/8/8/8/4K3 b - - 3 0", 1},
        {"4k3/8/8/8/8/8/8/4K3 b - - 3 -4", 1},
        {"4k3/8/8/8/8/8/8/4K3 b - - 3 12x", 1},
        {"4k3/8/8/8/8/8/8/4K3  b  -  -  3  412", 412},
        {"4k3/8/8/8/8/8/8/4K3 b - - 3 99999999999999", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(fen_move_number(c.fen), c.number) << c.fen;

    auto board = board_load("4k3/8/8/3pP3/8/8/8/4K3 w - d6 57 30");
    char fen[FenStringSize + 16];
    ASSERT_TRUE(board_to_fen(board.get(), fen, sizeof(fen), 30));
    EXPECT_STREQ(fen, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 57 30");
    // A long placement, a large clock and move number fit that buffer whole.
    board =
        board_load("r1b1k1nr/p1p1p1p1/1p1p1p1p/8/8/1P1P1P1P/P1P1P1P1/R1B1K1NR w KQkq - 999999 1");
    // Placement 57, the side, rights and en passant fields with their spaces 10, then 6 + 1 + 6
    // for clock, space and move number: 80 characters and a terminator.
    ASSERT_TRUE(board_to_fen(board.get(), fen, sizeof(fen), 100000));
    EXPECT_STREQ(
        fen, "r1b1k1nr/p1p1p1p1/1p1p1p1p/8/8/1P1P1P1P/P1P1P1P1/R1B1K1NR w KQkq - 999999 100000");
}

TEST(FenWrite, BufferSize) {
    auto board = board_load(StartFen);
    std::vector<char> buffer(200, 'x');
    // The size is held against FenStringSize and not against the length of this FEN, which is much
    // shorter. The refusal comes before any writing: all 200 filler characters must still be
    // there.
    EXPECT_FALSE(board_to_fen(board.get(), buffer.data(), FenStringSize - 1));
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 'x'), 200);
    EXPECT_TRUE(board_to_fen(board.get(), buffer.data(), FenStringSize));
    EXPECT_STREQ(buffer.data(), StartFen);
    // Pins the constant, since callers size their buffers by it.
    EXPECT_EQ(FenStringSize, 92);
}

// ---------------------------------------------------------------------------
// Chess960 castling fields

// A Chess960 start, a few moves on: kings on g1 and g8 with a rook on each
// side.
const std::string Chess960Placement = "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR";

TEST(Fen960, CastlingFieldForms) {
    // While this object lives, castling fields are read and written by the Chess960 rules. The
    // next test has no such object and gets other results from the same FENs.
    chess960_scope_t chess960;
    // The flag bits keep their meaning of king side and queen side: with the king on g1, H is bit
    // 1 and F is bit 2. Output uses file letters even when the input was KQkq. With rooks on f1
    // and h1 beside a king on e1, K means the h-rook, so choosing the inner one takes an F.
    const struct {
        std::string fen;
        int flags;
        const char* written; // Shredder-FEN
    } cases[] = {
        // The same rights in Shredder-FEN, X-FEN and a mixture of the two.
        {Chess960Placement + " w HFhf - 2 9", 15, "HFhf"},
        {Chess960Placement + " w KQkq - 2 9", 15, "HFhf"},
        {Chess960Placement + " w HQkf - 2 9", 15, "HFhf"},
        // An inner rook needs its file letter; K and k name the outermost.
        {"r3k1rr/8/8/8/8/8/8/R3KR1R w FAga - 0 1", 15, "FAga"},
        {"r3k1rr/8/8/8/8/8/8/R3KR1R w KQkq - 0 1", 15, "HAha"},
        // File letters in any order; the standard start in every form.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w AHah - 0 1", 15, "HAha"},
        {StartFen, 15, "HAha"},
        // A king beside its corner rook, and a king on its destination.
        {"r5kr/8/8/8/8/8/8/RK5R w HAh - 0 1", 1 | 2 | 4, "HAh"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, "-"},
    };
    for (const auto& c : cases) {
        auto board = board_load(c.fen);
        EXPECT_EQ(board->castle_flags, c.flags) << c.fen;
        EXPECT_EQ(fields_of(board_fen(board.get()))[2], c.written) << c.fen;
        // Writing, reading back and writing again must give the same text, so the form written is
        // one the reader takes with the same meaning.
        EXPECT_EQ(board_fen(board_load(board_fen(board.get())).get()), board_fen(board.get()));
    }
}

TEST(Fen960, StandardGameGrantsOnlyTheStandardSquares) {
    // Outside Chess960 a file letter that names a real rook is accepted, but the right is granted
    // only for a king on the e-file and a rook in the corner. For "FAga" the inner rooks are
    // dropped and a1 and a8 remain: 2 + 8 = 10, written as "Qq". With the kings on the g-file
    // nothing is left.
    const struct {
        std::string fen;
        int flags;
        const char* written;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", 15, "KQkq"},
        {"r3k1rr/8/8/8/8/8/8/R3KR1R w FAga - 0 1", 2 | 8, "Qq"},
        {Chess960Placement + " w HFhf - 2 9", 0, "-"},
        {Chess960Placement + " w KQkq - 2 9", 0, "-"},
    };
    for (const auto& c : cases) {
        auto board = board_load(c.fen);
        EXPECT_EQ(board->castle_flags, c.flags) << c.fen;
        EXPECT_EQ(fields_of(board_fen(board.get()))[2], c.written) << c.fen;
    }
}

TEST(Fen960, KeysUseTheFourCastlingNumbers) {
    chess960_scope_t chess960;
    auto none = board_load(Chess960Placement + " w - - 2 9");
    const struct {
        const char* field;
        int flags;
    } cases[] = {{"HFhf", 15}, {"KQkq", 15}, {"Hf", 1 | 8}, {"F", 2}, {"h", 4}};
    for (const auto& c : cases) {
        auto board = board_load(Chess960Placement + " w " + c.field + " - 2 9");
        // The boards differ only in their rights, so XOR cancels the rest and leaves the castling
        // term. It depends on the four flags alone and not on the files of the rooks: "HFhf" and
        // "KQkq" give the same key.
        EXPECT_EQ(board->key ^ none->key, Castle64[c.flags]) << c.field;
    }
    // The start position in file letters must have the same key as in the standard game, even with
    // Chess960 on.
    EXPECT_EQ(board_load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1")->key,
              0x463B96181691FC9CULL);
}

TEST(Fen960, WhatMakesAFenChess960) {
    // File letters mark a FEN as Chess960 even for the standard start. With K, Q, k and q it
    // depends on where the king and the outermost rook stand: a king on e1 with that rook on h1 is
    // standard even if another rook is on f1, while a rook on g1 as the outermost is not.
    const struct {
        std::string fen;
        bool chess960;
    } cases[] = {
        {StartFen, false},
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", false}, // a missing rook names nothing
        {"r3k1rr/8/8/8/8/8/8/R3KR1R w KQkq - 0 1", false},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", true},
        {"r3k1rr/8/8/8/8/8/8/R3KR1R w FAga - 0 1", true},
        {Chess960Placement + " w KQkq - 2 9", true}, // kings off the e-file
        {"4k3/8/8/8/8/8/8/4K1R1 w K - 0 1", true},   // the outermost rook on g1
    };
    for (const auto& c : cases) EXPECT_EQ(fen_is_chess960(c.fen.c_str()), c.chess960) << c.fen;
}

TEST(Fen960Death, CastlingRightsThatNameNoRook) {
    const struct {
        std::string placement;
        std::string field;
        int offset;   // of the character named by the error
        // Zero or more means the standard game loads the FEN with these rights and no error. "Kk"
        // with no black rook on the king side gives 1: White's right stays and Black's is dropped.
        int standard; // the rights of the standard game; -1: the same error
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3", "K", 0, 0},    // no rook on the king side
        {"r3k3/8/8/8/8/8/8/R3K2R", "Kk", 1, 1}, // nor here for Black
        {"4k3/8/8/8/8/8/4K3/R6R", "Q", 0, 0},   // the king is off its first rank
        {"4k3/8/8/8/8/8/4K3/R6R", "A", 0, -1},
        {"4k3/8/8/8/8/8/8/R3K3", "H", 0, -1},   // no rook on the file named
        {"4k3/8/8/8/8/8/8/R3K2R", "E", 0, -1},  // the king's own file
        {"4k3/8/8/8/8/8/8/R3K2R", "h", 0, -1},  // White's rook for Black
        {"4k3/8/8/8/8/8/8/R3K2R", "HK", 1, -1}, // the same right twice
        {"4k3/8/8/8/8/8/8/R3KR1R", "FH", 1, -1},
    };
    for (bool chess960 : {false, true}) {
        // Set by hand, so that one loop covers both modes. The child process that EXPECT_EXIT
        // starts must see the same mode.
        Chess960 = chess960;
        for (const auto& c : cases) {
            const std::string fen = c.placement + " w " + c.field + " - 0 1";
            SCOPED_TRACE(fen + (chess960 ? " (Chess960)" : ""));
            if (!chess960 && c.standard >= 0) {
                EXPECT_EQ(board_load(fen)->castle_flags, c.standard);
                continue;
            }
            // The 3 stands for " w " between the placement and the field. "4k3/8/8/8/8/8/8/R3K3"
            // has 19 characters plus the 3 for the first letter, so an error at "K" is reported at
            // 22.
            const int pos = static_cast<int>(c.placement.size()) + 3 + c.offset;
            EXPECT_EXIT(load_and_drop(fen), ::testing::ExitedWithCode(1),
                        "board_from_fen\\(\\): bad FEN \\(pos=" + std::to_string(pos) + "\\)");
        }
    }
    // The flag is global, so it has to go back to the standard game or the tests that run after
    // this one would read their FENs as Chess960.
    Chess960 = false;
}

// ---------------------------------------------------------------------------
// Keys

TEST(Keys, TableIsThePublishedOne) {
    const std::vector<uint64_t>& file = published_random();
    // 12 kinds of men times 64 squares, 4 castling rights, 8 en passant files and 1 for the side:
    // 768 + 4 + 8 + 1 = 781.
    ASSERT_EQ(file.size(), 781u);
    for (int i = 0; i < RandomNb; i++) ASSERT_EQ(Random64[i], file[i]) << i;
    // Values written out here as well, at both ends of the table and where its sections meet, so
    // that a shift or a change made to the engine's table and the data file alike would still be
    // noticed.
    const struct {
        int index;
        uint64_t value;
    } rows[] = {
        {0, 0x9D39247E33776D41ULL},   {1, 0x2AF7398005AAA5C7ULL},   {2, 0x44DB015024623547ULL},
        {3, 0x9C15F73E62A76AE2ULL},   {768, 0x31D71DCE64B2C310ULL}, {769, 0xF165B587DF898190ULL},
        {770, 0xA57E6339DD2CF3A0ULL}, {771, 0x1EF6E6DBB1961EC9ULL}, {772, 0x70CC73D90BC26E24ULL},
        {779, 0x67A34DAC4356550BULL}, {780, 0xF8D626AAAF278509ULL},
    };
    for (const auto& row : rows) EXPECT_EQ(Random64[row.index], row.value) << row.index;
}

TEST(Keys, Terms) {
    const std::vector<uint64_t>& random = published_random();
    const std::string letters = "PpNnBbRrQqKk";
    for (int i = 0; i < 12; i++) {
        const int code = piece_from_char(letters[i]);
        for (int s = 0; s < 64; s++) {
            // Two numberings meet here: the engine's piece codes and squares on the left, the
            // book's kinds and 0 to 63 from a1 on the right. The inner loop goes along the ranks,
            // so s = 1 is b1, as the two literal checks below confirm.
            ASSERT_EQ(hash_piece_key(code, SquareFrom64[s]), random[64 * book_kind(letters[i]) + s])
                << letters[i] << s;
        }
    }
    EXPECT_EQ(hash_piece_key(BlackPawn, A1), 0x9D39247E33776D41ULL);
    EXPECT_EQ(hash_piece_key(BlackPawn, B1), 0x2AF7398005AAA5C7ULL);

    for (int flags = 0; flags < 16; flags++) {
        uint64_t want = 0;
        for (int i = 0; i < 4; i++) {
            // Builds the term from single bits: flags 5 is K and k, so entries 768 and 770. The
            // function and the ready-made table must both give it.
            if (flags & (1 << i)) want ^= random[768 + i];
        }
        EXPECT_EQ(hash_castle_key(flags), want) << flags;
        EXPECT_EQ(Castle64[flags], want) << flags;
    }
    EXPECT_EQ(Castle64[0], 0u);
    EXPECT_EQ(hash_castle_key(0), 0u);

    // The rank is ignored: s % 8 is the file, so the eight squares of a file share one number.
    for (int s = 0; s < 64; s++) EXPECT_EQ(hash_ep_key(SquareFrom64[s]), random[772 + s % 8]) << s;
    EXPECT_EQ(hash_turn_key(White), random[780]);
    EXPECT_EQ(hash_turn_key(Black), 0u);
}

TEST(Keys, PublishedVectors) {
    const std::vector<book_line_t> lines = book_lines();
    ASSERT_EQ(lines.size(), 9u);
    for (const book_line_t& line : lines) {
        SCOPED_TRACE(line.fen);
        auto board = board_load(line.fen);
        EXPECT_EQ(board->key, line.key);
        EXPECT_EQ(hash_key(board.get()), line.key);
        EXPECT_EQ(reference_key(line.fen), line.key); // the reference itself is right
    }
}

TEST(Keys, PublishedVectorsReachedByPlay) {
    // The order must match the lines of the book file, because games[i] is held against lines[i].
    // Between them the games cover an en passant square that counts, lost rights after a king move
    // (e1e2, e8f7) and after a rook move (a1a3), and an en passant capture (b4c3).
    const std::vector<std::vector<std::string>> games = {
        {},
        {"e2e4"},
        {"e2e4", "d7d5"},
        {"e2e4", "d7d5", "e4e5"},
        {"e2e4", "d7d5", "e4e5", "f7f5"},
        {"e2e4", "d7d5", "e4e5", "f7f5", "e1e2"},
        {"e2e4", "d7d5", "e4e5", "f7f5", "e1e2", "e8f7"},
        {"a2a4", "b7b5", "h2h4", "b5b4", "c2c4"},
        {"a2a4", "b7b5", "h2h4", "b5b4", "c2c4", "b4c3", "a1a3"},
    };
    const std::vector<book_line_t> lines = book_lines();
    ASSERT_EQ(lines.size(), games.size());
    for (size_t i = 0; i < games.size(); i++) {
        auto board = board_load(StartFen);
        play(board.get(), games[i]);
        // Checking the placement first tells a wrong move apart from a wrong key.
        EXPECT_EQ(fields_of(board_fen(board.get()))[0], fields_of(lines[i].fen)[0]) << i;
        EXPECT_EQ(board->key, lines[i].key) << i;
    }
}

TEST(Keys, FromScratchMatchReference) {
    // Three sources are compared: the keys stored on the board by loading, the hash functions run
    // over that board, and the reference computed from the FEN text.
    for (const std::string& fen : random_positions(300, 5)) {
        SCOPED_TRACE(fen);
        auto board = board_load(fen);
        ASSERT_EQ(board->key, reference_key(fen));
        ASSERT_EQ(board->pawn_key, reference_pawn_key(fen));
        ASSERT_EQ(board->material_key, reference_material_key(fen));
        ASSERT_EQ(hash_key(board.get()), board->key);
        ASSERT_EQ(hash_pawn_key(board.get()), board->pawn_key);
        ASSERT_EQ(hash_material_key(board.get()), board->material_key);
    }
}

TEST(Keys, KeptDuringPlayAndRestoredByUndo) {
    // A fixed seed gives the same games on each run, so a failure can be repeated.
    std::mt19937 random(3);
    const std::vector<perft_case_t> suite = perft_suite();
    // Every fourth position of the suite keeps the run short: with 131 of them, indexes 0 to 128
    // give 33 games.
    for (size_t game = 0; game < suite.size(); game += 4) {
        auto board = board_load(suite[game].fen);
        const std::string start = board_fen(board.get());
        const uint64_t key = board->key, pawn_key = board->pawn_key,
                       material_key = board->material_key;
        std::vector<std::pair<int, undo_t>> undo;
        for (int ply = 0; ply < 40; ply++) {
            list_t list;
            gen_legal_moves(&list, board.get());
            // Mate or stalemate ends the game early. It also keeps the modulo below from dividing
            // by zero.
            if (list.size == 0) break;
            // The move and its undo record are stored together, as move_undo() needs both. The
            // record is empty until move_do() fills it in.
            undo.emplace_back(list.moves[random() % list.size], undo_t{});
            move_do(board.get(), undo.back().first, &undo.back().second);
            const std::string fen = board_fen(board.get());
            // The reference is computed from the written FEN, so the updated key is checked
            // against the en passant square and rights the writer reports, not just against the
            // men.
            ASSERT_EQ(board->key, reference_key(fen)) << fen;
            ASSERT_EQ(board->pawn_key, reference_pawn_key(fen)) << fen;
            ASSERT_EQ(board->material_key, reference_material_key(fen)) << fen;
        }
        // The last move is taken back first, because each record describes the board as it was
        // just before its own move.
        while (!undo.empty()) {
            move_undo(board.get(), undo.back().first, &undo.back().second);
            undo.pop_back();
        }
        EXPECT_EQ(board_fen(board.get()), start);
        EXPECT_EQ(board->key, key);
        EXPECT_EQ(board->pawn_key, pawn_key);
        EXPECT_EQ(board->material_key, material_key);
    }
}

TEST(Keys, PositionKeyParts) {
    const std::vector<uint64_t>& random = published_random();
    auto white = board_load("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    auto black = board_load("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    auto none = board_load("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1");
    auto some = board_load("r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1");
    EXPECT_EQ(white->key ^ black->key, random[780]);
    EXPECT_EQ(white->key ^ none->key, Castle64[15]);
    // Q and k are flags 2 and 4, entries 769 and 770, which shows that each right has a term of
    // its own.
    EXPECT_EQ(some->key ^ none->key, random[769] ^ random[770]);
    // Two positions that differ only in a square no pawn can take on.
    auto ep = board_load("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    auto dash = board_load("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(ep->key, dash->key);
    EXPECT_EQ(ep->key, 0x823C9B50FD114196ULL);
    EXPECT_EQ(board_load(StartFen)->key, 0x463B96181691FC9CULL);
}

TEST(Keys, PawnKey) {
    // Without pawns there is no term at all, and the key is 0 whatever pieces and rights there
    // are.
    EXPECT_EQ(board_load("4k3/8/8/8/8/8/8/RNBQK3 w Q - 0 1")->pawn_key, 0u);
    // Only the pawns count: not the pieces, the side, the rights or the
    // en passant square.
    auto a = board_load("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    auto b = board_load("r3k3/8/8/3pP3/8/8/8/R3K3 b Qq - 0 1");
    EXPECT_EQ(a->pawn_key, b->pawn_key);
    EXPECT_NE(a->key, b->key);
    // The whole pawn key is these two terms, so the d6 square recorded for the first board has
    // left no trace in it.
    EXPECT_EQ(a->pawn_key, hash_piece_key(WhitePawn, E5) ^ hash_piece_key(BlackPawn, D5));
}

TEST(Keys, MaterialKey) {
    const std::vector<uint64_t>& random = published_random();
    auto start = board_load(StartFen);
    // In the order P, p, N, n and so on, with White first, which is how the material key numbers
    // its kinds.
    const int counts[12] = {8, 8, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1};
    uint64_t want = 0;
    for (int p = 0; p < 12; p++) {
        for (int n = 0; n < counts[p]; n++) want ^= random[16 * p + n];
    }
    EXPECT_EQ(start->material_key, want);

    auto bare = board_load("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    // Kinds 10 and 11 are the kings, one man each: 16 * 10 = 160 and 16 * 11 = 176.
    EXPECT_EQ(bare->material_key, random[160] ^ random[176]);
    // The squares do not matter, only how many men of each kind.
    auto knight_g1 = board_load("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
    // The kings stand elsewhere and the other side is to move, yet the material key must be the
    // same as with the knight on g1.
    auto knight_b4 = board_load("8/8/3k4/8/1N6/8/8/K7 b - - 0 1");
    EXPECT_EQ(knight_g1->material_key, knight_b4->material_key);
    EXPECT_EQ(knight_g1->material_key, bare->material_key ^ random[16 * 2]);
    auto two = board_load("4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1");
    // The second knight brings in entry 33 on top of entry 32, so the key tells one knight from
    // two. XORing the same number twice would have cancelled out.
    EXPECT_EQ(two->material_key, knight_g1->material_key ^ random[16 * 2 + 1]);
    auto black_knight = board_load("4k1n1/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(black_knight->material_key, bare->material_key ^ random[16 * 3]);

    // Losing a knight takes out the term of the last one; unmaking the
    // capture gives back the same key.
    auto board = board_load("4k3/8/8/8/8/2n5/8/1N2K1N1 b - - 0 1");
    const uint64_t before = board->material_key;
    const int capture = move_parse("c3b1", board.get());
    // A move that failed to parse must stop the test here, before it is played.
    ASSERT_NE(capture, NoMove);
    undo_t undo;
    move_do(board.get(), capture, &undo);
    // White goes from two knights to one, so entry 33 leaves and 32 stays. Which of the two
    // knights was taken makes no difference.
    EXPECT_EQ(board->material_key, before ^ random[16 * 2 + 1]);
    EXPECT_EQ(board->material_key, hash_material_key(board.get()));
    move_undo(board.get(), capture, &undo);
    EXPECT_EQ(board->material_key, before);
}
