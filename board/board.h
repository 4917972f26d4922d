// The position record: mailbox, piece lists, counters, incremental sums and
// keys, and the stack of earlier keys for repetition detection.
#pragma once

#include <cstddef>
#include <cstdint>

#include "piece.h"
#include "square.h"

constexpr int KeyStackSize = 4096;
// Keys a search may push on top of the game: its height is bounded by 255
// and the principal-variation filler pushes no more.
constexpr int KeyStackSearchRoom = 512;
// Keys kept when the game history is trimmed; repetition detection never
// looks back further than the 50-move rule allows.
constexpr int KeyStackKeep = 128;

// Castling rights by index, White's king side first: the flag of right i
// is 1 << i (the bits of castle_flags).
constexpr int CastleNb = 4;
constexpr int castle_index(int colour, bool king_side) { return colour * 2 + (king_side ? 0 : 1); }

// One castling right of the loaded game. It lasts only while its king and
// rook stay on their squares, so everything about it is known at loading.
struct castle_rule_t {
    int rook;     // the castling rook's square
    int move;     // the castling move
    int empty[7]; // squares that must be empty, then NoSquare
    int safe[5];  // squares the king crosses that must not be attacked, then NoSquare
};

struct board_t {
    int squares[SquareNb];
    int list_index[SquareNb];
    int piece_list[ColourNb][32];
    int piece_count[ColourNb];
    int pawn_list[ColourNb][16];
    int pawn_count[ColourNb];
    int total_pieces;
    int kind_count[12];
    int pawn_file_bits[ColourNb][16];
    int side_to_move;
    int castle_flags;
    int en_passant_square;
    int reversible_plies;
    int stack_top;
    int pst_opening;
    int pst_endgame;
    uint64_t key;
    uint64_t pawn_key;
    uint64_t material_key;
    // The squares each side's men stand on, one bit per 64-square index:
    // the first man along a line is found without walking to it.
    uint64_t occupied[ColourNb];
    // The squares of each side's pawns among them.
    uint64_t pawns[ColourNb];
    castle_rule_t castle_rule[CastleNb];
    // Per square, the rights that survive a move from or to it.
    uint8_t castle_mask[SquareNb];
    uint64_t key_stack[KeyStackSize];
};

static_assert(sizeof(board_t::squares) == 1024, "the mailbox is 256 ints");
static_assert(offsetof(board_t, key) % 8 == 0, "keys are naturally aligned");
static_assert(sizeof(board_t) - offsetof(board_t, key_stack) == KeyStackSize * 8,
              "the key stack closes the record");

constexpr int FlagsWhiteKingCastle = 1;
constexpr int FlagsWhiteQueenCastle = 2;
constexpr int FlagsBlackKingCastle = 4;
constexpr int FlagsBlackQueenCastle = 8;

// The protocol speaks Chess960: castling is written and read as the king
// taking its own rook, KQkq name the outermost rooks, FEN castling is
// written with file letters, and rights off the standard squares are
// granted. Set from the option by the command loop; the board itself
// plays whatever castling it was loaded with.
extern bool Chess960;

inline int king_square(const board_t* board, int colour) { return board->piece_list[colour][0]; }

void board_clear(board_t* board);
void board_copy(board_t* dst, const board_t* src);

void board_init_list(board_t* board);
int board_opening(const board_t* board);
int board_endgame(const board_t* board);

// Keeps room for a search above a long game history (position command).
void board_trim_stack(board_t* board);

bool board_is_legal(const board_t* board);
// More than nine white bishops: no game reaches such a position, yet the
// engine plays it. Loading it is not an error; the command loop tells the
// controller.
bool board_too_many_white_bishops(const board_t* board);
bool board_is_check(const board_t* board);
// Mate, stalemate and repetition need the move generator: movegen/board_status.
