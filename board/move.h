// 16-bit move codes and their coordinate text.
#pragma once

#include "board.h"

constexpr int NoMove = 0;
constexpr int NullMove = 11;
extern const char NullMoveString[];

constexpr int MoveFlags = 0xC000;
constexpr int MoveNormal = 0;
constexpr int FlagCastle = 0x4000;
constexpr int FlagPromotion = 0x8000;
constexpr int FlagEnPassant = 0xC000;
// Marks a castling move whose destination is the rook's square instead of
// the king's: every Chess960 arrangement but the standard one, in which the
// king may already stand on its destination. Standard castling keeps the
// codes of the standard game.
constexpr int CastleOnRook = 0x1000;

constexpr int PromoteKnight = 0x0000;
constexpr int PromoteBishop = 0x1000;
constexpr int PromoteRook = 0x2000;
constexpr int PromoteQueen = 0x3000;

extern const int PromotePiece[4];

inline int move_make(int from, int to) { return (SquareTo64[from] << 6) | SquareTo64[to]; }
inline int move_make_flags(int from, int to, int flags) { return move_make(from, to) | flags; }

inline int move_from(int move) { return SquareFrom64[(move >> 6) & 63]; }
inline int move_to(int move) { return SquareFrom64[move & 63]; }
constexpr int move_flags(int move) { return move & MoveFlags; }
constexpr bool move_is_castle(int move) { return (move & MoveFlags) == FlagCastle; }
constexpr bool move_is_promote(int move) { return (move & MoveFlags) == FlagPromotion; }
constexpr bool move_is_en_passant(int move) { return (move & MoveFlags) == FlagEnPassant; }
constexpr bool move_is_castle_on_rook(int move) {
    return (move & (MoveFlags | CastleOnRook)) == (FlagCastle | CastleOnRook);
}
// Castling, promotion and en passant: the kinds that need special care.
constexpr bool move_is_special(int move) { return (move & MoveFlags) != 0; }

// Where the king and the rook of a castling move go, and where the rook is.
void move_castle_squares(int move, int* king_to, int* rook_from, int* rook_to);

bool move_is_ok(int move);
int move_promote(int move);
int move_order(int move);
bool move_is_under_promote(int move);
bool move_is_tactical(int move, const board_t* board);
int move_capture(int move, const board_t* board);
bool move_to_string(int move, char string[], int size);
int move_from_string(const char string[], const board_t* board);
