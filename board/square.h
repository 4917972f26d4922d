// Squares of the 16x16 mailbox and the compact 64-square index.
#pragma once

#include <cstdint>

// A square is rank * 16 + file, with ranks and files both running from 4 to 11, so a1 is 0x44 and
// h8 is 0xBB. The board thus sits inside a border four squares wide, and a knight or sliding step
// off its edge still indexes the 256-entry arrays. The tables convert to and from the compact
// index, and square_init must fill the two that are not constant.
constexpr int SquareNb = 256;
constexpr int NoSquare = 0;

constexpr int FileA = 4, FileB = 5, FileC = 6, FileD = 7, FileE = 8, FileF = 9, FileG = 10,
              FileH = 11;
constexpr int Rank1 = 4, Rank2 = 5, Rank3 = 6, Rank4 = 7, Rank5 = 8, Rank6 = 9, Rank7 = 10,
              Rank8 = 11;

// clang-format off
constexpr int A1 = 0x44, B1 = 0x45, C1 = 0x46, D1 = 0x47, E1 = 0x48, F1 = 0x49, G1 = 0x4A, H1 = 0x4B;
constexpr int A2 = 0x54, B2 = 0x55, C2 = 0x56, D2 = 0x57, E2 = 0x58, F2 = 0x59, G2 = 0x5A, H2 = 0x5B;
constexpr int A3 = 0x64, B3 = 0x65, C3 = 0x66, D3 = 0x67, E3 = 0x68, F3 = 0x69, G3 = 0x6A, H3 = 0x6B;
constexpr int A4 = 0x74, B4 = 0x75, C4 = 0x76, D4 = 0x77, E4 = 0x78, F4 = 0x79, G4 = 0x7A, H4 = 0x7B;
constexpr int A5 = 0x84, B5 = 0x85, C5 = 0x86, D5 = 0x87, E5 = 0x88, F5 = 0x89, G5 = 0x8A, H5 = 0x8B;
constexpr int A6 = 0x94, B6 = 0x95, C6 = 0x96, D6 = 0x97, E6 = 0x98, F6 = 0x99, G6 = 0x9A, H6 = 0x9B;
constexpr int A7 = 0xA4, B7 = 0xA5, C7 = 0xA6, D7 = 0xA7, E7 = 0xA8, F7 = 0xA9, G7 = 0xAA, H7 = 0xAB;
constexpr int A8 = 0xB4, B8 = 0xB5, C8 = 0xB6, D8 = 0xB7, E8 = 0xB8, F8 = 0xB9, G8 = 0xBA, H8 = 0xBB;
// clang-format on
constexpr int RankMask[2] = {0, 0xF};
// Indexed by colour and combined with a file: 0xB0 | 4 is 0xB4, a8.
constexpr int PromoteRank[2] = {0xB0, 0x40};

extern const int SquareFrom64[64];
extern int SquareTo64[SquareNb];
extern int SquareIsPromote[SquareNb];

// The square's bit in a set of squares indexed by their 64-square index.
inline uint64_t square_bit(int square) { return uint64_t{1} << SquareTo64[square]; }

constexpr int square_file(int square) { return square & 0xF; }
constexpr int square_rank(int square) { return square >> 4; }
constexpr int square_make(int file, int rank) { return (rank << 4) | file; }
// Subtracting a1 brings real squares to 0x00 to 0x77, with bit 3 of both digits clear. 0x4C, just
// past h1, becomes 0x08 and fails.
constexpr bool square_is_ok(int square) { return ((square - 0x44) & ~0x77) == 0; }
// Rank seen from a colour: 4 is its own first rank, 11 its eighth.
constexpr int square_rank_relative(int square, int colour) {
    // XOR with 15 swaps 4 and 11, 5 and 10, and so on; with 0 it changes nothing.
    return square_rank(square) ^ RankMask[colour];
}
// Colour of the square itself (a1 is 0, dark).
constexpr int square_colour(int square) { return ((square >> 4) ^ square) & 1; }

void square_init();

int file_from_char(int c);
int rank_from_char(int c);
int file_to_char(int file);
int rank_to_char(int rank);
bool square_to_string(int square, char string[], int size);
int square_from_string(const char string[]);
