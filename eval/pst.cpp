// Building the piece-square table from small per-file and per-rank bases.

#include "pst.h"

#include "base/option.h"

// Builds the table Pst[piece][square][stage] from small bases per file and rank. pst_init reads
// three option weights, clears the table and runs one builder per kind of man, which fills the
// white entries, adds corrections for single squares and then scales them in place. The black half
// is derived last, by mirror_black, so it inherits weights and corrections alike. The order
// matters: scaling and adding work on what the table already holds, and the mirror copies whatever
// White has at that moment.
static const int PawnFile[8] = {-3, -1, +0, +1, +1, +0, -1, -3};
static const int KnightLine[8] = {-4, -2, +0, +1, +1, +0, -2, -4};
static const int KnightRank[8] = {-2, -1, +0, +1, +2, +3, +2, +1};
static const int BishopLine[8] = {-3, -1, +0, +1, +1, +0, -1, -3};
static const int RookFile[8] = {-2, -1, +0, +1, +1, +0, -1, -2};
static const int QueenLine[8] = {-3, -1, +0, +1, +1, +0, -1, -3};
static const int KingLine[8] = {-3, -1, +0, +1, +1, +0, -1, -3};
static const int KingFile[8] = {+3, +4, +2, +0, +0, +2, +4, +3};
// Index 0 is White's own first rank, so in the opening a king loses value with every rank it
// climbs.
static const int KingRank[8] = {+1, +0, -2, -3, -4, -5, -6, -7};

// White men take the even indices; mirror_black writes the black man of the same kind at index +
// 1.
enum {
    WhitePawn12 = 0,
    WhiteKnight12 = 2,
    WhiteBishop12 = 4,
    WhiteRook12 = 6,
    WhiteQueen12 = 8,
    WhiteKing12 = 10
};

static int16_t& pst_entry(int piece_12, int sq_64, int stage) {
    return Pst[piece_12][sq_64][stage];
}

static void pst_scale(int piece_12, int stage, int weight) {
    for (int sq_64 = 0; sq_64 < 64; sq_64++) {
        int16_t& value = pst_entry(piece_12, sq_64, stage);
        // A weight of 256 leaves the value as it is. The division truncates towards zero, so at
        // weight 128 a value of 25 becomes 12 and -15 becomes -7. Corrections must be added before
        // this step to be weighted too.
        value = static_cast<int16_t>(value * weight / 256);
    }
}

static void pst_add(int piece_12, int sq_64, int stage, int value) {
    pst_entry(piece_12, sq_64, stage) =
        static_cast<int16_t>(pst_entry(piece_12, sq_64, stage) + value);
}

// Both arguments count from 0, so sq64(3, 3) is 27, the square d4.
static int sq64(int file, int rank) { return rank * 8 + file; }

static void build_pawn(int pawn_weight) {
    for (int sq_64 = 0; sq_64 < 64; sq_64++) {
        pst_entry(WhitePawn12, sq_64, Opening) = static_cast<int16_t>(5 * PawnFile[sq_64 & 7]);
    }
    const int d = 3, e = 4;
    // Ranks count from 0 here: 2, 3 and 4 are the third, fourth and fifth ranks. A pawn on d4 gets
    // 5 * 1 + 20 = 25 before scaling. The endgame entries keep the zero from pst_init.
    pst_add(WhitePawn12, sq64(d, 2), Opening, 10);
    pst_add(WhitePawn12, sq64(e, 2), Opening, 10);
    pst_add(WhitePawn12, sq64(d, 4), Opening, 10);
    pst_add(WhitePawn12, sq64(e, 4), Opening, 10);
    pst_add(WhitePawn12, sq64(d, 3), Opening, 20);
    pst_add(WhitePawn12, sq64(e, 3), Opening, 20);
    pst_scale(WhitePawn12, Opening, pawn_weight);
    pst_scale(WhitePawn12, Endgame, pawn_weight);
}

static void build_knight(int piece_weight) {
    for (int sq_64 = 0; sq_64 < 64; sq_64++) {
        const int file = sq_64 & 7, rank = sq_64 >> 3;
        const int line = 5 * (KnightLine[file] + KnightLine[rank]);
        // The rank bonus counts in the opening alone. A knight on d4 has line = 5 * (1 + 1) = 10,
        // giving 15 in the opening and 10 in the endgame.
        pst_entry(WhiteKnight12, sq_64, Opening) =
            static_cast<int16_t>(line + 5 * KnightRank[rank]);
        pst_entry(WhiteKnight12, sq_64, Endgame) = static_cast<int16_t>(line);
    }
    // The corners a8 and h8 fall from -35 to -135 in the opening, before the weight.
    pst_add(WhiteKnight12, sq64(0, 7), Opening, -100);
    pst_add(WhiteKnight12, sq64(7, 7), Opening, -100);
    pst_scale(WhiteKnight12, Opening, piece_weight);
    pst_scale(WhiteKnight12, Endgame, piece_weight);
}

static void build_bishop(int piece_weight) {
    for (int sq_64 = 0; sq_64 < 64; sq_64++) {
        const int file = sq_64 & 7, rank = sq_64 >> 3;
        const int line = BishopLine[file] + BishopLine[rank];
        pst_entry(WhiteBishop12, sq_64, Opening) = static_cast<int16_t>(2 * line);
        pst_entry(WhiteBishop12, sq_64, Endgame) = static_cast<int16_t>(3 * line);
    }
    for (int file = 0; file < 8; file++) pst_add(WhiteBishop12, sq64(file, 0), Opening, -10);
    for (int i = 0; i < 8; i++) {
        // The two long diagonals share no square, so a square gains the 4 at most once: d4 ends at
        // 2 * 2 + 4 = 8.
        pst_add(WhiteBishop12, sq64(i, i), Opening, 4);
        pst_add(WhiteBishop12, sq64(7 - i, i), Opening, 4);
    }
    pst_scale(WhiteBishop12, Opening, piece_weight);
    pst_scale(WhiteBishop12, Endgame, piece_weight);
}

static void build_rook(int piece_weight) {
    for (int sq_64 = 0; sq_64 < 64; sq_64++) {
        // Files alone matter for a rook, and its endgame entries stay 0.
        pst_entry(WhiteRook12, sq_64, Opening) = static_cast<int16_t>(3 * RookFile[sq_64 & 7]);
    }
    pst_scale(WhiteRook12, Opening, piece_weight);
    pst_scale(WhiteRook12, Endgame, piece_weight);
}

static void build_queen(int piece_weight) {
    for (int sq_64 = 0; sq_64 < 64; sq_64++) {
        const int file = sq_64 & 7, rank = sq_64 >> 3;
        pst_entry(WhiteQueen12, sq_64, Endgame) =
            static_cast<int16_t>(4 * (QueenLine[file] + QueenLine[rank]));
        // Off the first rank the opening value stays at the 0 set by pst_init.
        if (rank == 0) pst_entry(WhiteQueen12, sq_64, Opening) = -5;
    }
    pst_scale(WhiteQueen12, Opening, piece_weight);
    pst_scale(WhiteQueen12, Endgame, piece_weight);
}

static void build_king(int piece_weight, int king_weight) {
    for (int sq_64 = 0; sq_64 < 64; sq_64++) {
        const int file = sq_64 & 7, rank = sq_64 >> 3;
        pst_entry(WhiteKing12, sq_64, Opening) =
            static_cast<int16_t>(10 * (KingFile[file] + KingRank[rank]));
        pst_entry(WhiteKing12, sq_64, Endgame) =
            static_cast<int16_t>(12 * (KingLine[file] + KingLine[rank]));
    }
    // The two stages follow different options: shelter in the opening goes with the king weight,
    // centralisation in the endgame with the piece weight. Before scaling, g1 is worth 10 * (4 +
    // 1) = 50 in the opening and 12 * (-1 - 3) = -48 in the endgame.
    pst_scale(WhiteKing12, Opening, king_weight);
    pst_scale(WhiteKing12, Endgame, piece_weight);
}

// A black man's value is the negated white value of the mirrored square, so
// the board's sums simply add over all men of both colours.
static void mirror_black() {
    for (int white_12 = 0; white_12 < 12; white_12 += 2) {
        for (int sq_64 = 0; sq_64 < 64; sq_64++) {
            for (int stage = 0; stage < StageNb; stage++) {
                // The xor with 56 flips the rank and keeps the file: a black pawn on d5 (35) takes
                // the negated value of a white pawn on d4 (27).
                Pst[white_12 + 1][sq_64][stage] =
                    static_cast<int16_t>(-Pst[white_12][sq_64 ^ 56][stage]);
            }
        }
    }
}

void pst_init() {
    const int piece_weight = option_get_weight("Piece Square Activity");
    const int king_weight = option_get_weight("King Safety");
    const int pawn_weight = option_get_weight("Pawn Structure");

    // Some builders leave a stage unwritten and rely on this zero. It also lets a later call with
    // changed weights start afresh instead of scaling old values again.
    for (auto& piece : Pst) {
        for (auto& square : piece) square[Opening] = square[Endgame] = 0;
    }
    build_pawn(pawn_weight);
    build_knight(piece_weight);
    build_bishop(piece_weight);
    build_rook(piece_weight);
    build_queen(piece_weight);
    build_king(piece_weight, king_weight);
    mirror_black();
}
