// Colours and the bit-coded pieces: each bit says what the man can do.
#pragma once

// Defines the colours and the piece codes, in which the low two bits hold the colour and the
// higher bits the ways of moving. Predicates are therefore mask tests that need no table, while
// the arrays declared below map the codes to compact indices and must be filled by piece_init.
constexpr int White = 0, Black = 1;
constexpr int ColourNb = 2;

constexpr int colour_opp(int colour) { return colour ^ 1; }

constexpr int WhiteBit = 1, BlackBit = 2;
constexpr int WhitePawnBit = 4, BlackPawnBit = 8;
constexpr int KnightBit = 16, BishopBit = 32, RookBit = 64, KingBit = 128;
// A queen carries both slider bits, so a test of BishopBit or RookBit alone also finds queens.
constexpr int QueenFlags = BishopBit | RookBit;

constexpr int Empty = 0;
// Nonzero without a colour bit: a scan over Empty squares stops here, and the code belongs to
// neither side. It equals KnightBit, so piece_is_knight alone does not rule it out.
constexpr int OffBoard = 16;

constexpr int WhitePawn = WhitePawnBit | WhiteBit; // 5
constexpr int BlackPawn = BlackPawnBit | BlackBit; // 10
constexpr int WhiteKnight = KnightBit | WhiteBit;  // 17
constexpr int BlackKnight = KnightBit | BlackBit;  // 18
constexpr int WhiteBishop = BishopBit | WhiteBit;  // 33
constexpr int BlackBishop = BishopBit | BlackBit;  // 34
constexpr int WhiteRook = RookBit | WhiteBit;      // 65
constexpr int BlackRook = RookBit | BlackBit;      // 66
constexpr int WhiteQueen = QueenFlags | WhiteBit;  // 97
constexpr int BlackQueen = QueenFlags | BlackBit;  // 98
constexpr int WhiteKing = KingBit | WhiteBit;      // 129
constexpr int BlackKing = KingBit | BlackBit;      // 130

constexpr int PieceNb = 256;

// Kind without colour: 4 or 8 pawn, 16 knight, 32 bishop, 64 rook, 96 queen, 128 king.
constexpr int piece_kind(int piece) { return piece & ~3; }
constexpr int colour_bit(int colour) { return colour + 1; }
constexpr bool piece_is_colour(int piece, int colour) { return (piece & colour_bit(colour)) != 0; }
// Undoes colour_bit: 1 gives White, 2 gives Black. Empty and OffBoard give -1, so test for a man
// before using the result as an index.
constexpr int piece_colour(int piece) { return (piece & 3) - 1; }
constexpr bool piece_is_pawn(int piece) { return (piece & 0xC) != 0; }
constexpr bool piece_is_knight(int piece) { return (piece & KnightBit) != 0; }
constexpr bool piece_is_slider(int piece) { return (piece & QueenFlags) != 0; }
// Compares the whole kind, since a queen (97, kind 96) also has BishopBit set.
constexpr bool piece_is_bishop(int piece) { return piece_kind(piece) == BishopBit; }
constexpr bool piece_is_rook(int piece) { return piece_kind(piece) == RookBit; }
constexpr bool piece_is_queen(int piece) { return piece_kind(piece) == QueenFlags; }
constexpr bool piece_is_king(int piece) { return (piece & KingBit) != 0; }

constexpr int PawnMake[2] = {WhitePawn, BlackPawn};

extern int PieceTo12[PieceNb];
// PieceTo12 numbers the kinds pawn, knight, bishop, rook, queen, king, each
// White's before Black's: the White number of each kind (Black's is the
// next), as the board's sets by kind are indexed.
constexpr int Pawn12 = 0, Knight12 = 2, Bishop12 = 4, Rook12 = 6, Queen12 = 8, King12 = 10;
extern const int PieceFrom12[12];
extern int PieceOrder[PieceNb];
extern const char PieceString[13];
extern const int* PieceInc[PieceNb];

void piece_init();

bool piece_is_ok(int piece);
int piece_from_12(int piece_12);
int piece_to_char(int piece);
int piece_from_char(int c);
