// Piece tables.

#include "piece.h"

#include "vector.h"

// Translates the sparse piece codes into a dense index from 0 to 11, a rank by kind, a letter and
// a table of move steps. PieceFrom12 and PieceString share one index order and must change
// together. piece_init has to run before PieceTo12 is read, as piece_is_ok and piece_to_char do.
int PieceTo12[PieceNb];
const int PieceFrom12[12] = {WhitePawn,   BlackPawn,   WhiteKnight, BlackKnight,
                             WhiteBishop, BlackBishop, WhiteRook,   BlackRook,
                             WhiteQueen,  BlackQueen,  WhiteKing,   BlackKing};
int PieceOrder[PieceNb];
const char PieceString[13] = "PpNnBbRrQqKk";
const int* PieceInc[PieceNb];

void piece_init() {
    for (int piece = 0; piece < PieceNb; piece++) {
        PieceTo12[piece] = -1;
        // Codes that name no man keep -1, which piece_is_ok tests for.
        PieceOrder[piece] = -1;
        PieceInc[piece] = nullptr;
    }
    for (int piece_12 = 0; piece_12 < 12; piece_12++) {
        PieceTo12[PieceFrom12[piece_12]] = piece_12;
        // Halving merges the colours: knights 2 and 3 both get 1.
        PieceOrder[PieceFrom12[piece_12]] = piece_12 / 2;
    }
    // Pawns keep the null pointer.
    PieceInc[WhiteKnight] = PieceInc[BlackKnight] = KnightInc;
    PieceInc[WhiteBishop] = PieceInc[BlackBishop] = BishopInc;
    PieceInc[WhiteRook] = PieceInc[BlackRook] = RookInc;
    PieceInc[WhiteQueen] = PieceInc[BlackQueen] = QueenInc;
    PieceInc[WhiteKing] = PieceInc[BlackKing] = KingInc;
}

bool piece_is_ok(int piece) { return piece >= 0 && piece < PieceNb && PieceTo12[piece] >= 0; }

int piece_from_12(int piece_12) { return PieceFrom12[piece_12]; }

int piece_to_char(int piece) { return PieceString[PieceTo12[piece]]; }

int piece_from_char(int c) {
    if (c == '\0') return Empty;
    for (int piece_12 = 0; piece_12 < 12; piece_12++) {
        if (PieceString[piece_12] == c) return PieceFrom12[piece_12];
    }
    return Empty;
}
