// Square tables and their text form.

#include "square.h"

// clang-format off
const int SquareFrom64[64] = {
    A1, B1, C1, D1, E1, F1, G1, H1, A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3, A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5, A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8,
};
// clang-format on

int SquareTo64[SquareNb];
// Set to 1 on both back ranks whatever the colour, so it does not tell which side promotes there.
int SquareIsPromote[SquareNb];

// Must run before either table is read. The first pass marks all 256 entries as off the board, and
// the second overwrites the 64 real squares, so -1 remains on the border.
void square_init() {
    for (int sq = 0; sq < SquareNb; sq++) {
        SquareTo64[sq] = -1;
        SquareIsPromote[sq] = 0;
    }
    for (int sq_64 = 0; sq_64 < 64; sq_64++) {
        const int sq = SquareFrom64[sq_64];
        SquareTo64[sq] = sq_64;
        const int rank = square_rank(sq);
        SquareIsPromote[sq] = (rank == Rank1 || rank == Rank8) ? 1 : 0;
    }
}

int file_from_char(int c) { return c - 'a' + FileA; }
int rank_from_char(int c) { return c - '1' + Rank1; }
int file_to_char(int file) { return 'a' + file - FileA; }
int rank_to_char(int rank) { return '1' + rank - Rank1; }

bool square_to_string(int square, char string[], int size) {
    // Two characters and the terminator need three bytes; a smaller buffer is left untouched.
    if (size < 3) return false;
    string[0] = static_cast<char>(file_to_char(square_file(square)));
    string[1] = static_cast<char>(rank_to_char(square_rank(square)));
    string[2] = '\0';
    return true;
}

int square_from_string(const char string[]) {
    // The tests run left to right, so an empty or one-character string is rejected before anything
    // past its terminator is read.
    if (string[0] < 'a' || string[0] > 'h') return NoSquare;
    if (string[1] < '1' || string[1] > '8') return NoSquare;
    if (string[2] != '\0') return NoSquare;
    return square_make(file_from_char(string[0]), rank_from_char(string[1]));
}
