// Squares, pieces and direction tables, the score scale, moves, move lists,
// principal variations, piece-square values, the board record and the
// whole-board status queries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/list.h"
#include "board/move.h"
#include "board/piece.h"
#include "board/pv.h"
#include "board/square.h"
#include "board/value.h"
#include "board/vector.h"
#include "engine_fixture.h"
#include "movegen/board_status.h"
#include "movegen/move_do.h"

namespace {

// Mailbox square from a file 0..7 and a rank 0..7, computed here rather
// than through the engine's helpers.
int square_at(int file, int rank) { return 16 * (4 + rank) + 4 + file; }

} // namespace

// ---------------------------------------------------------------------------
// Squares

TEST(Square, NamedSquaresAndConstants) {
    // A square packs its rank into the high four bits and its file into the low four, both counted
    // from 4. a1 is therefore 0x44, and h8, with 4 + 7 = 11 = 0xB in each half, is 0xBB. The
    // offset leaves a border all round the board inside 256 entries, and 0 lies in that border, so
    // NoSquare cannot clash with a real square.
    EXPECT_EQ(A1, 0x44);
    EXPECT_EQ(H1, 0x4B);
    EXPECT_EQ(A8, 0xB4);
    EXPECT_EQ(H8, 0xBB);
    EXPECT_EQ(NoSquare, 0);
    EXPECT_EQ(FileA, 4);
    EXPECT_EQ(Rank1, 4);
    EXPECT_EQ(square_file(E4), FileE);
    EXPECT_EQ(square_rank(E4), Rank4);
    EXPECT_EQ(square_make(FileG, Rank7), G7);

    // Relative rank 4 is a colour's own first rank, 11 its eighth.
    EXPECT_EQ(square_rank_relative(E2, White), 5);
    // Black's view mirrors the rank as 15 minus it: e2 is on rank 5, giving 10, and e8 is on rank
    // 11, giving 4.
    EXPECT_EQ(square_rank_relative(E2, Black), 10);
    EXPECT_EQ(square_rank_relative(E8, Black), 4);
    EXPECT_EQ(square_rank_relative(A1, Black), 11);
    // Promotion square of a pawn on file f.
    EXPECT_EQ(PromoteRank[White] | FileE, E8);
    // The table's rank already sits in the high half of the byte, so a plain OR with a file
    // completes the square: 0x40 | 4 = 0x44, a1.
    EXPECT_EQ(PromoteRank[Black] | FileA, A1);
}

// Checks both conversion tables against arithmetic done here, first over the 64 compact indices
// and then over all 256 mailbox entries, so the border entries are covered too. Index 28, for
// example, is rank 3 and file 4 counted from zero: 16 * 7 + 8 = 0x78, e4.
TEST(Square, MailboxAndCompactIndexAgree) {
    for (int i = 0; i < 64; i++) {
        const int sq = 16 * (4 + i / 8) + 4 + i % 8;
        EXPECT_EQ(SquareFrom64[i], sq) << i;
        EXPECT_EQ(SquareTo64[sq], i) << sq;
    }
    int on_board = 0;
    for (int sq = 0; sq < 256; sq++) {
        const int file = sq & 0xF, rank = sq >> 4;
        const bool real = file >= 4 && file <= 11 && rank >= 4 && rank <= 11;
        on_board += real;
        EXPECT_EQ(square_is_ok(sq), real) << sq;
        if (!real) {
            EXPECT_EQ(SquareTo64[sq], -1) << sq;
        }
        // Both end ranks count, whatever the colour, so the table alone does not say which side
        // would promote there.
        EXPECT_EQ(SquareIsPromote[sq], real && (rank == 4 || rank == 11) ? 1 : 0) << sq;
    }
    // The count comes from the test's own range check, so it guards the expectation used in the
    // loop rather than the engine.
    EXPECT_EQ(on_board, 64);
}

TEST(Square, Text) {
    // Parsing wants exactly two characters, a lower-case file and then a digit. The odd entries
    // sit on the edges of the accepted ranges: the backquote is the character just before 'a', 'i'
    // the one after 'h', and '0' and '9' lie either side of '1' to '8'. Text that is too short,
    // too long or in the wrong order yields NoSquare.
    const struct {
        const char* text;
        int square;
    } cases[] = {
        {"a1", A1},       {"h8", H8},       {"e4", E4},       {"h1", H1},        {"a8", A8},
        {"i1", NoSquare}, {"a9", NoSquare}, {"A1", NoSquare}, {"a1x", NoSquare}, {"a", NoSquare},
        {"", NoSquare},   {"a0", NoSquare}, {"`1", NoSquare}, {"e 4", NoSquare}, {"4e", NoSquare},
    };
    for (const auto& c : cases) EXPECT_EQ(square_from_string(c.text), c.square) << c.text;

    // Two characters and the terminator need three bytes. With room for two the call must fail
    // without writing anything, which the 'x' fill makes visible.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_FALSE(square_to_string(A1, buffer, 2));
    EXPECT_EQ(std::string(buffer, 4), "xxxx");
    EXPECT_TRUE(square_to_string(A1, buffer, 3));
    EXPECT_STREQ(buffer, "a1");

    // Round trip over the whole board: the text is checked letter by letter first, so two
    // conversions that were wrong in matching ways could not hide each other.
    for (int i = 0; i < 64; i++) {
        const int sq = SquareFrom64[i];
        char text[3];
        ASSERT_TRUE(square_to_string(sq, text, sizeof(text)));
        EXPECT_EQ(text[0], 'a' + i % 8);
        EXPECT_EQ(text[1], '1' + i / 8);
        EXPECT_EQ(square_from_string(text), sq);
    }

    EXPECT_EQ(file_from_char('a'), FileA);
    EXPECT_EQ(file_from_char('h'), FileH);
    EXPECT_EQ(rank_from_char('1'), Rank1);
    EXPECT_EQ(rank_from_char('8'), Rank8);
    EXPECT_EQ(file_to_char(FileC), 'c');
    EXPECT_EQ(rank_to_char(Rank6), '6');
}

// ---------------------------------------------------------------------------
// Pieces

TEST(Piece, Codes) {
    // The two lowest bits hold the colour, 1 for White and 2 for Black, and the higher bits the
    // kind. A queen's 96 is a bishop's 32 plus a rook's 64, so a bit test for either line of
    // attack also finds queens. Pawns differ by colour in the kind bits too, 4 | 1 = 5 and 8 | 2 =
    // 10.
    const struct {
        int code, value;
    } cases[] = {
        {Empty, 0},        {OffBoard, 16},    {WhitePawn, 5},    {BlackPawn, 10},
        {WhiteKnight, 17}, {BlackKnight, 18}, {WhiteBishop, 33}, {BlackBishop, 34},
        {WhiteRook, 65},   {BlackRook, 66},   {WhiteQueen, 97},  {BlackQueen, 98},
        {WhiteKing, 129},  {BlackKing, 130},
    };
    for (const auto& c : cases) EXPECT_EQ(c.code, c.value);

    // The border marker is neither empty nor of a colour, so it stops
    // every scan.
    EXPECT_FALSE(piece_is_colour(OffBoard, White));
    EXPECT_FALSE(piece_is_colour(OffBoard, Black));
    EXPECT_TRUE(piece_is_colour(WhiteQueen, White));
    EXPECT_FALSE(piece_is_colour(WhiteQueen, Black));
    EXPECT_TRUE(piece_is_pawn(BlackPawn));
    // 16 is also the knight's kind bit, so the marker shows up as a knight without a colour to
    // code that looks at the kind alone.
    EXPECT_FALSE(piece_is_pawn(OffBoard));
    EXPECT_TRUE(piece_is_slider(WhiteQueen));
    EXPECT_FALSE(piece_is_slider(WhiteKing));
    // The kind is the code with its colour bits removed, 98 - 2 = 96. For pawns it still tells the
    // sides apart, as 4 and 8.
    EXPECT_EQ(piece_kind(BlackQueen), 96);
    EXPECT_EQ(piece_kind(WhitePawn), 4);
    EXPECT_EQ(piece_kind(BlackPawn), 8);
    EXPECT_EQ(PawnMake[White], WhitePawn);
    EXPECT_EQ(PawnMake[Black], BlackPawn);
}

TEST(Piece, Tables) {
    // White and Black alternate within each kind, so half the index gives the kind and its lowest
    // bit the colour. The expected tables below are all derived from this order.
    const int men[12] = {WhitePawn, BlackPawn, WhiteKnight, BlackKnight, WhiteBishop, BlackBishop,
                         WhiteRook, BlackRook, WhiteQueen,  BlackQueen,  WhiteKing,   BlackKing};
    // Pawns have no increment list because their direction depends on the colour; code that walks
    // PieceInc has to deal with the null entry first.
    const int* const incs[6] = {nullptr, KnightInc, BishopInc, RookInc, QueenInc, KingInc};
    for (int code = 0; code < 256; code++) {
        // Running through all 256 codes rather than the twelve men shows that the unused codes,
        // Empty and OffBoard hold -1 or a null pointer as well.
        const int* found = std::find(men, men + 12, code);
        const int index = found == men + 12 ? -1 : static_cast<int>(found - men);
        EXPECT_EQ(PieceTo12[code], index) << code;
        EXPECT_EQ(PieceOrder[code], index < 0 ? -1 : index / 2) << code;
        EXPECT_EQ(PieceInc[code], index < 0 ? nullptr : incs[index / 2]) << code;
        EXPECT_EQ(piece_is_ok(code), index >= 0) << code;
    }
    // The tables have 256 entries, so the check must also turn down values just outside them.
    EXPECT_FALSE(piece_is_ok(-1));
    EXPECT_FALSE(piece_is_ok(256));
    EXPECT_STREQ(PieceString, "PpNnBbRrQqKk");
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(PieceFrom12[i], men[i]);
        EXPECT_EQ(piece_from_12(i), men[i]);
        EXPECT_EQ(piece_to_char(men[i]), "PpNnBbRrQqKk"[i]);
        EXPECT_EQ(piece_from_char("PpNnBbRrQqKk"[i]), men[i]);
    }
    EXPECT_EQ(PieceOrder[WhiteQueen], 4);
    EXPECT_EQ(PieceOrder[BlackQueen], 4);
    EXPECT_EQ(PieceInc[WhitePawn], nullptr);
    EXPECT_EQ(piece_from_char('k'), BlackKing);
    // The zero matters because a library search such as strchr also matches the terminator of
    // PieceString; it has to come back as Empty, like any other character that names no man.
    for (int c : {int{'/'}, int{' '}, 0, int{'x'}, int{'1'}, int{'A'}, int{'z'}})
        EXPECT_EQ(piece_from_char(c), Empty) << c;
}

// ---------------------------------------------------------------------------
// Direction tables and distances

TEST(Vector, DirectionTables) {
    // The expected increments are extended by a 0, since each list ends with one and a scan loop
    // stops there. The order of the entries is checked as well as their values.
    const auto expect_table = [](const int* table, std::vector<int> expected) {
        expected.push_back(0);
        for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(table[i], expected[i]) << i;
    };
    expect_table(KnightInc, {-33, -31, -18, -14, +14, +18, +31, +33});
    expect_table(BishopInc, {-17, -15, +15, +17});
    expect_table(RookInc, {-16, -1, +1, +16});
    expect_table(QueenInc, {-17, -16, -15, -1, +1, +15, +16, +17});
    expect_table(KingInc, {-17, -16, -15, -1, +1, +15, +16, +17});
    EXPECT_EQ(PawnMoveInc[White], +16);
    EXPECT_EQ(PawnMoveInc[Black], -16);
    // The largest difference between two board squares is h8 - a1 = 0xBB - 0x44 = 119. Adding it
    // turns any such difference into an index from 0 to 238.
    EXPECT_EQ(DeltaBias, 119);
}

TEST(Vector, Distance) {
    // Builds the table from its meaning. Each rank difference fills 15 neighbouring entries and
    // the next one starts 16 further on, so no entry is written twice and one gap stays between
    // neighbouring rows.
    std::vector<int> expected(239, -1);
    for (int dy = -7; dy <= 7; dy++) {
        for (int dx = -7; dx <= 7; dx++) {
            expected[119 + 16 * dy + dx] = std::max(std::abs(dx), std::abs(dy));
        }
    }
    // 239 entries less 15 * 15 = 225 real differences leaves 14 gaps, which keep -1.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), -1), 14);
    for (int i = 0; i < 239; i++) EXPECT_EQ(Distance[i], expected[i]) << i - 119;

    EXPECT_EQ(Distance[DeltaBias + 0x77], 7);
    // A difference of 8 would need eight files to the right, or eight to the left and one rank up;
    // neither fits on the board.
    EXPECT_EQ(Distance[DeltaBias + 8], -1);
    for (int a = 0; a < 64; a++) {
        for (int b = 0; b < 64; b++) {
            const int want = std::max(std::abs(a % 8 - b % 8), std::abs(a / 8 - b / 8));
            ASSERT_EQ(distance(SquareFrom64[a], SquareFrom64[b]), want) << a << " " << b;
        }
    }
}

TEST(Vector, DeltaAndIncPredicates) {
    // Every difference of two board squares, and nothing else, is valid.
    std::vector<bool> real(400, false);
    // The offset of 200 lets negative differences index the vector. Differences of board squares
    // reach 119 either way, so the scan below also tries values well beyond the largest valid one.
    for (int a = 0; a < 64; a++) {
        for (int b = 0; b < 64; b++) real[200 + SquareFrom64[b] - SquareFrom64[a]] = true;
    }
    for (int delta = -199; delta < 200; delta++) {
        EXPECT_EQ(delta_is_ok(delta), real[200 + delta]) << delta;
    }
    // The range takes in the knight's increments, up to 33, which are valid differences between
    // squares but must not pass as single steps along a line.
    for (int inc = -40; inc <= 40; inc++) {
        const bool king_step = inc == 1 || inc == -1 || inc == 15 || inc == -15 || inc == 16 ||
                               inc == -16 || inc == 17 || inc == -17;
        EXPECT_EQ(inc_is_ok(inc), king_step) << inc;
    }
}

// ---------------------------------------------------------------------------
// Score scale

// The ends of the scale and its bands are pinned by the predicates and the
// conversions below (a mate at 30000, evaluations up to 29744, the winning
// band beyond 3000). What the scale's markers must guarantee: no value is
// "none", and "none" survives the 16-bit fields that hold values (a move
// list's, the table's); a draw is worth the same to either side.
TEST(Value, NoneLiesOffTheScaleInSixteenBitsAndADrawIsEven) {
    EXPECT_LT(ValueNone, -ValueMate);
    // Together with the bound above, this confines ValueNone to -32768 up to -30001: below the
    // worst score and still exact in a signed 16-bit field.
    EXPECT_EQ(value_to_int16(ValueNone), ValueNone);
    EXPECT_EQ(static_cast<int16_t>(ValueNone), ValueNone);
    EXPECT_EQ(-ValueDraw, ValueDraw);
}

TEST(Value, PieceValues) {
    for (int code = 0; code < 256; code++) {
        // Codes that stand for nothing keep -1, which separates them from Empty and OffBoard, both
        // worth 0. Values go by kind, so the two colours agree.
        int want = -1;
        switch (code) {
            case Empty:
            case OffBoard: want = 0; break;
            case WhitePawn:
            case BlackPawn: want = 100; break;
            case WhiteKnight:
            case BlackKnight:
            case WhiteBishop:
            case BlackBishop: want = 325; break;
            case WhiteRook:
            case BlackRook: want = 500; break;
            case WhiteQueen:
            case BlackQueen: want = 1000; break;
            case WhiteKing:
            case BlackKing: want = 10000; break;
        }
        EXPECT_EQ(ValuePiece[code], want) << code;
    }
}

TEST(Value, RangeAndMatePredicates) {
    EXPECT_TRUE(value_is_ok(30000));
    EXPECT_TRUE(value_is_ok(-30000));
    EXPECT_FALSE(value_is_ok(30001));
    EXPECT_FALSE(value_is_ok(-30001));
    EXPECT_FALSE(value_is_ok(ValueNone));

    // A search window needs both bounds on the scale and the lower one strictly below the upper.
    // The narrowest window is one point wide, as with 5 and 6; equal bounds are refused.
    EXPECT_TRUE(range_is_ok(-30000, 30000));
    EXPECT_TRUE(range_is_ok(5, 6));
    EXPECT_FALSE(range_is_ok(6, 6));
    EXPECT_FALSE(range_is_ok(7, 6));
    EXPECT_FALSE(range_is_ok(ValueNone, 0));
    EXPECT_FALSE(range_is_ok(0, 30001));

    // The limit is 30000 - 256 = 29744 and does not itself count as a mate. Mates from 1 to 255
    // plies away thus have scores of their own above it.
    EXPECT_FALSE(value_is_mate(29744));
    EXPECT_FALSE(value_is_mate(-29744));
    EXPECT_TRUE(value_is_mate(29745));
    EXPECT_TRUE(value_is_mate(-29745));
    EXPECT_FALSE(value_is_mate(0));
}

TEST(Value, MateDistance) {
    // The distance from 30000 is counted in plies and the result in moves. The winning side rounds
    // up, so 9 plies are (9 + 1) / 2 = 5 moves; the losing side rounds down, so 255 plies are
    // -(255 / 2) = -127. One ply on the losing side therefore gives 0, the same answer as a score
    // that is no mate.
    const struct {
        int score, moves;
    } cases[] = {
        {ValueMate - 1, 1},
        {ValueMate - 2, 1},
        {ValueMate - 3, 2},
        {ValueMate - 4, 2},
        {ValueMate - 9, 5},
        {-(ValueMate - 2), -1},
        {-(ValueMate - 4), -2},
        {-(ValueMate - 1), 0},
        {-(ValueMate - 3), -1},
        {0, 0},
        {29744, 0},
        {-29744, 0},
        {29745, 128},
        {-29745, -127},
        {1234, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(value_to_mate(c.score), c.moves) << c.score;
}

TEST(Value, TranspositionConversion) {
    // Scores are stored relative to the node instead of the root. A mate moves away from zero by
    // one point per ply of height, so 29990 at height 10 is stored as 30000. A score strictly
    // between 3000 and 29744 moves by 40 per ply: 5000 + 40 * 10 = 5400. Both limits themselves,
    // and everything nearer zero than 3000, are stored as they are.
    const struct {
        int score, height, stored;
    } cases[] = {
        {ValueMate - 10, 10, ValueMate},
        {-(ValueMate - 10), 10, -ValueMate},
        {5000, 10, 5400},
        {-5000, 10, -5400},
        {3000, 10, 3000},
        {-3000, 10, -3000},
        {3001, 1, 3041},
        {-3001, 1, -3041},
        {29744, 10, 29744},
        {-29744, 10, -29744},
        {29743, 2, 29823},
        {0, 100, 0},
        {29745, 0, 29745},
        {100, 255, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(value_to_trans(c.score, c.height), c.stored) << c.score << " @" << c.height;
    }
    // Reading undoes the shift at the height of the reader, so 5400 at height 10 becomes 5400 -
    // 400 = 5000. The rule to apply is picked from the stored number alone.
    EXPECT_EQ(value_from_trans(ValueMate, 10), ValueMate - 10);
    EXPECT_EQ(value_from_trans(-ValueMate, 10), -(ValueMate - 10));
    EXPECT_EQ(value_from_trans(5400, 10), 5000);
    EXPECT_EQ(value_from_trans(-5400, 10), -5000);
    for (int v : {3000, -3000, 29744, -29744}) {
        EXPECT_EQ(value_from_trans(v, 10), v);
        EXPECT_EQ(value_to_trans(v, 10), v);
    }

    // The read-back tests the stored value: a band score shifted past the
    // mate limit is read back as a mate, by one per ply.
    EXPECT_EQ(value_to_trans(29000, 20), 29800);
    // 29000 + 40 * 20 = 29800 lies above 29744, so 20 is taken off instead of 800.
    EXPECT_EQ(value_from_trans(29800, 20), 29780);
    EXPECT_EQ(value_to_trans(-29000, 20), -29800);
    EXPECT_EQ(value_from_trans(-29800, 20), -29780);
    // Carried far past it and read back nearer the root, it stops at the
    // end of the scale instead of leaving it.
    EXPECT_EQ(value_from_trans(value_to_trans(29700, 11), 3), ValueMate);
    // The shift gives 29700 + 440 = 30140. Taking off 3 leaves 30137, which is cut to 30000; the
    // negative side mirrors this.
    EXPECT_EQ(value_from_trans(value_to_trans(-29700, 11), 3), -ValueMate);

    // Mates, and band scores that stay inside the band, come back unchanged
    // at any height.
    for (int height = 0; height <= 255; height += 15) {
        // Steps of 17 run from 29745 to exactly 30000, so both ends of the mate range are tried,
        // just as steps of 15 reach height 255. A stored mate may leave the scale: 30000 at height
        // 255 is kept as 30255 and must not be clipped on the way in.
        for (int v = 29745; v <= 30000; v += 17) {
            EXPECT_EQ(value_from_trans(value_to_trans(v, height), height), v);
            EXPECT_EQ(value_from_trans(value_to_trans(-v, height), height), -v);
        }
        for (int v = -3000; v <= 3000; v += 250) EXPECT_EQ(value_to_trans(v, height), v);
        // The loop bound keeps the stored value below the mate limit, since past it the round trip
        // is not exact. At height 255 the shift is 10200, so only scores below 19544 are tried.
        for (int v = 3001; v + 40 * height < 29744; v += 1999) {
            EXPECT_EQ(value_from_trans(value_to_trans(v, height), height), v);
            EXPECT_EQ(value_from_trans(value_to_trans(-v, height), height), -v);
        }
    }
}

// ---------------------------------------------------------------------------
// Moves

TEST(Move, Encoding) {
    // The origin's compact index sits in bits 6 to 11 and the destination's in bits 0 to 5. e2 is
    // index 12 and e4 index 28, so e2e4 is 12 * 64 + 28 = 796.
    EXPECT_EQ(move_make(E2, E4), (12 << 6) | 28);
    EXPECT_EQ(move_from(move_make(E2, E4)), E2);
    EXPECT_EQ(move_to(move_make(E2, E4)), E4);
    EXPECT_EQ(move_make_flags(H7, H8, FlagPromotion | PromoteQueen),
              0x8000 | 0x3000 | (55 << 6) | 63);
    // The kind of special move takes the top two bits as one field. En passant sets both, so
    // testing a single bit would mistake it for castling or promotion; the whole field has to be
    // compared.
    EXPECT_EQ(FlagCastle, 0x4000);
    EXPECT_EQ(FlagPromotion, 0x8000);
    EXPECT_EQ(FlagEnPassant, 0xC000);
    // The promotion field indexes this table, which gives the kind without a colour: 16 for a
    // knight up to 96 for a queen.
    EXPECT_EQ(PromotePiece[0], 16);
    EXPECT_EQ(PromotePiece[1], 32);
    EXPECT_EQ(PromotePiece[2], 64);
    EXPECT_EQ(PromotePiece[3], 96);

    // The null move is the code of a1d2, which no man can play.
    EXPECT_EQ(NullMove, 11);
    EXPECT_EQ(move_from(NullMove), A1);
    EXPECT_EQ(move_to(NullMove), D2);

    // The check covers the form of the code, not its sense: it refuses NoMove, NullMove and
    // anything outside 16 bits. The neighbours of NullMove, 10 and 12, pass, and so does 0xFFFF.
    EXPECT_FALSE(move_is_ok(NoMove));
    EXPECT_FALSE(move_is_ok(NullMove));
    EXPECT_FALSE(move_is_ok(-1));
    EXPECT_FALSE(move_is_ok(0x10000));
    EXPECT_TRUE(move_is_ok(1));
    EXPECT_TRUE(move_is_ok(10));
    EXPECT_TRUE(move_is_ok(12));
    EXPECT_TRUE(move_is_ok(0xFFFF));

    const struct {
        int move, piece;
    } promotions[] = {
        {move_make_flags(A7, A8, FlagPromotion | PromoteQueen), WhiteQueen},
        {move_make_flags(A7, B8, FlagPromotion | PromoteKnight), WhiteKnight},
        {move_make_flags(H7, H8, FlagPromotion | PromoteBishop), WhiteBishop},
        {move_make_flags(C7, C8, FlagPromotion | PromoteRook), WhiteRook},
        {move_make_flags(A2, A1, FlagPromotion | PromoteKnight), BlackKnight},
        {move_make_flags(G2, H1, FlagPromotion | PromoteQueen), BlackQueen},
    };
    // No board is passed, so the colour of the new man follows from the squares: arriving on rank
    // 8 gives a white man, on rank 1 a black one.
    for (const auto& p : promotions) EXPECT_EQ(move_promote(p.move), p.piece) << p.move;

    // The order index separates the four promotions of one pawn step.
    const int step = move_make(E7, E8);
    // The twelve square bits move up by two and the promotion field fills the gap, while the flag
    // bits are dropped. The index thus has 14 bits, with a maximum of 4095 * 4 + 3 = 16383, and
    // negated it still fits a 16-bit list value.
    EXPECT_EQ(move_order(step), step << 2);
    EXPECT_EQ(move_order(step | FlagPromotion | PromoteQueen), (step << 2) | 3);
    EXPECT_EQ(move_order(step | FlagPromotion | PromoteRook), (step << 2) | 2);
    EXPECT_EQ(move_order(move_make(E1, G1) | FlagCastle), move_make(E1, G1) << 2);
    EXPECT_EQ(move_order(0xFFFF), 16383);
}

TEST(Move, CaptureAndTacticalPredicates) {
    // White: Ke1, pawns b7 and e5; Black: Ra8, pawn d5 (just advanced), Nf1.
    auto board = board_load("r3k3/1P6/8/3pP3/8/8/8/4Kn2 w - d6 0 1");
    ASSERT_EQ(board->en_passant_square, D6);
    // In the en passant case d6 is empty and the victim stands on d5, so looking at the
    // destination alone would report no capture. Tactical covers captures and all promotions, and
    // under means a promotion to anything but a queen. The castling entry could not be played
    // here, with a knight on f1 and no rights: these functions classify a move and do not test it.
    const struct {
        const char* name;
        int move;
        bool capture, tactical, under;
        int captured;
    } cases[] = {
        {"ep", move_make_flags(E5, D6, FlagEnPassant), true, true, false, BlackPawn},
        {"promote capture", move_make_flags(B7, A8, FlagPromotion | PromoteQueen), true, true,
         false, BlackRook},
        {"under promotion", move_make_flags(B7, B8, FlagPromotion | PromoteKnight), false, true,
         true, Empty},
        {"rook promotion", move_make_flags(B7, B8, FlagPromotion | PromoteRook), false, true, true,
         Empty},
        {"queen promotion", move_make_flags(B7, B8, FlagPromotion | PromoteQueen), false, true,
         false, Empty},
        {"king capture", move_make(E1, F1), true, true, false, BlackKnight},
        {"quiet", move_make(E1, D2), false, false, false, Empty},
        {"pawn push", move_make(E5, E6), false, false, false, Empty},
        {"castle", move_make_flags(E1, G1, FlagCastle), false, false, false, Empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(move_capture(c.move, board.get()) != Empty, c.capture);
        EXPECT_EQ(move_is_tactical(c.move, board.get()), c.tactical);
        EXPECT_EQ(move_is_under_promote(c.move), c.under);
        EXPECT_EQ(move_capture(c.move, board.get()), c.captured);
    }

    // A black pawn taking en passant captures a white pawn.
    auto black = board_load("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
    ASSERT_EQ(black->en_passant_square, E3);
    // The destination is empty again, and the colour of the victim must follow the side that
    // moves.
    const int ep = move_make_flags(D4, E3, FlagEnPassant);
    EXPECT_EQ(move_capture(ep, black.get()), WhitePawn);
}

TEST(Move, Text) {
    // Flags leave no trace in the text apart from the promotion letter, which is lower case for
    // both colours. Castling is written as the king's own step, and NullMove has a word of its own
    // instead of a1d2.
    const struct {
        int move;
        const char* text;
    } cases[] = {
        {move_make(E2, E4), "e2e4"},
        {move_make(G8, F6), "g8f6"},
        {move_make_flags(A7, A8, FlagPromotion | PromoteKnight), "a7a8n"},
        {move_make_flags(A2, A1, FlagPromotion | PromoteKnight), "a2a1n"},
        {move_make_flags(H7, H8, FlagPromotion | PromoteBishop), "h7h8b"},
        {move_make_flags(H2, G1, FlagPromotion | PromoteRook), "h2g1r"},
        {move_make_flags(E7, E8, FlagPromotion | PromoteQueen), "e7e8q"},
        {move_make_flags(E1, G1, FlagCastle), "e1g1"},
        {move_make_flags(E8, C8, FlagCastle), "e8c8"},
        {move_make_flags(E5, D6, FlagEnPassant), "e5d6"},
        {NullMove, "null"},
        {NoMove, "a1a1"},
    };
    for (const auto& c : cases) {
        char text[6];
        ASSERT_TRUE(move_to_string(c.move, text, sizeof(text)));
        EXPECT_STREQ(text, c.text);
    }
    // Six bytes are demanded whatever the move, enough for a promotion and the terminator. "e2e4"
    // would fit in five, yet the call refuses and leaves the buffer alone.
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_FALSE(move_to_string(move_make(E2, E4), small, sizeof(small)));
    EXPECT_EQ(std::string(small, 5), "xxxxx");
    EXPECT_FALSE(move_to_string(NullMove, small, sizeof(small)));
    EXPECT_EQ(std::string(small, 5), "xxxxx");
}

// The text carries no flags, so the parser takes them from the board: a king going two files along
// its rank gets the castling flag, a pawn reaching the en passant square its own flag, and a fifth
// letter the promotion flag. e1g2 is also two files away but changes rank, so it stays a plain
// move, and so does a rook's e1g1.
TEST(Move, Parse) {
    const char* const castle = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* const bare_king = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
    const char* const rook_e1 = "k7/8/8/8/8/8/8/4R2K w - - 0 1";
    const char* const passant = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";
    const char* const promote = "k7/4P3/8/8/8/8/8/4K3 w - - 0 1";
    const struct {
        const char* fen;
        const char* text;
        int move;
    } cases[] = {
        {StartFen, "e2e4", move_make(E2, E4)},
        {StartFen, "g1f3", move_make(G1, F3)},
        {castle, "e1g1", move_make_flags(E1, G1, FlagCastle)},
        {castle, "e1c1", move_make_flags(E1, C1, FlagCastle)},
        {castle, "e1f1", move_make(E1, F1)},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", move_make_flags(E8, C8, FlagCastle)},
        // Only the man and the distance count, not the rights.
        {bare_king, "e1g1", move_make_flags(E1, G1, FlagCastle)},
        {bare_king, "e1g2", move_make(E1, G2)},
        {rook_e1, "e1g1", move_make(E1, G1)},
        {passant, "e5d6", move_make_flags(E5, D6, FlagEnPassant)},
        {passant, "e5e6", move_make(E5, E6)},
        {passant, "e1d2", move_make(E1, D2)},
        {promote, "e7e8q", move_make_flags(E7, E8, FlagPromotion | PromoteQueen)},
        {promote, "e7e8r", move_make_flags(E7, E8, FlagPromotion | PromoteRook)},
        {promote, "e7e8b", move_make_flags(E7, E8, FlagPromotion | PromoteBishop)},
        {promote, "e7e8n", move_make_flags(E7, E8, FlagPromotion | PromoteKnight)},
        {promote, "e7e8", move_make(E7, E8)},
        // Characters after the fifth are not examined.
        {promote, "e7e8q ", move_make_flags(E7, E8, FlagPromotion | PromoteQueen)},
        {promote, "e7e8Q", NoMove},
        {promote, "e7e8 ", NoMove},
        {promote, "e7e8k", NoMove},
        {promote, "e7e8p", NoMove},
        // The board is not asked whether a man stands there.
        {StartFen, "d4d5", move_make(D4, D5)},
        {StartFen, "", NoMove},
        {StartFen, "e2", NoMove},
        {StartFen, "e2e", NoMove},
        {StartFen, "i2e4", NoMove},
        {StartFen, "e0e4", NoMove},
        {StartFen, "e2e9", NoMove},
        {StartFen, "E2E4", NoMove},
        {StartFen, " e2e4", NoMove},
    };
    for (const auto& c : cases) {
        auto board = board_load(c.fen);
        // A result other than NoMove says only that the text has the form of a move. e7e8 without
        // a letter, for instance, comes back with no promotion flag, so a caller still has to look
        // the move up among the legal ones.
        EXPECT_EQ(move_from_string(c.text, board.get()), c.move) << c.fen << " '" << c.text << "'";
    }
}

// ---------------------------------------------------------------------------
// Move lists

namespace {

// Builds a list whose moves are simply 1, 2, 3 and so on in order of insertion. After a sort the
// move number tells where an entry came from, which is how the tests see whether ties kept their
// order.
list_t make_list(const std::vector<int>& values) {
    list_t list;
    list_clear(&list);
    for (size_t i = 0; i < values.size(); i++)
        list_add_value(&list, static_cast<int>(i + 1), values[i]);
    return list;
}

} // namespace

TEST(List, SortIsDescendingAndStable) {
    list_t list = make_list({5, 7, 5, 9});
    list_sort(&list);
    ASSERT_EQ(list.size, 4);
    // The value 9 was entered fourth and 7 second, so moves 4 and 2 lead. The two fives follow as
    // 1 and then 3, in the order they were added.
    const int moves[] = {4, 2, 1, 3};
    const int values[] = {9, 7, 5, 5};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(list.moves[i], moves[i]) << i;
        EXPECT_EQ(list.values[i], values[i]) << i;
    }

    list_t empty = make_list({});
    list_sort(&empty);
    EXPECT_EQ(empty.size, 0);
    list_t one = make_list({-3});
    list_sort(&one);
    EXPECT_EQ(one.size, 1);
    EXPECT_EQ(one.moves[0], 1);

    // A full list, with the extremes of the value range and many ties.
    std::mt19937 random(7);
    std::vector<int> full;
    for (int i = 0; i < ListSize - 1; i++) full.push_back(static_cast<int>(random() % 9) - 4);
    // These are the ends of the 16-bit range. -32768 has no positive counterpart in 16 bits, so a
    // sort that negated its keys would misplace it, and having it twice also tests a tie at the
    // very bottom.
    full[10] = -32768;
    full[20] = 32767;
    full[30] = -32768;
    list_t big = make_list(full);
    ASSERT_EQ(big.size, ListSize - 1);
    list_sort(&big);
    std::vector<std::pair<int, int>> want; // value, move
    for (size_t i = 0; i < full.size(); i++) want.emplace_back(full[i], static_cast<int>(i + 1));
    // The comparison looks at the value alone. Comparing whole pairs would order ties by move
    // number and no longer describe a stable sort.
    std::stable_sort(want.begin(), want.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    ASSERT_EQ(big.size, ListSize - 1);
    for (int i = 0; i < big.size; i++) {
        EXPECT_EQ(big.values[i], want[i].first) << i;
        EXPECT_EQ(big.moves[i], want[i].second) << i;
    }
}

// Short lists and long ones are sorted in different ways: every length up
// to well past the switch, with many ties or with values spread over the
// whole range, must come out as a stable sort has it.
TEST(List, SortMatchesAStableSortAtEveryLength) {
    std::mt19937 random(11);
    // A spread of 3 gives the values -1, 0 and 1, so long lists are nearly all ties; 65536 gives
    // -32768 to 32767. The fixed seed makes a failure repeatable.
    for (const int spread : {3, 65536}) {
        for (int size = 0; size <= 48; size++) {
            std::vector<int> values;
            for (int i = 0; i < size; i++)
                values.push_back(static_cast<int>(random() % spread) - spread / 2);
            list_t list = make_list(values);
            list_sort(&list);
            std::vector<int> want(size); // moves, in the order of a stable sort
            std::iota(want.begin(), want.end(), 1);
            // The entries being sorted are move numbers, which start at 1, hence the a - 1 when
            // looking up their values.
            std::stable_sort(want.begin(), want.end(),
                             [&](int a, int b) { return values[a - 1] > values[b - 1]; });
            ASSERT_EQ(list.size, size);
            for (int i = 0; i < size; i++) {
                ASSERT_EQ(list.moves[i], want[i]) << "size " << size << " spread " << spread;
                ASSERT_EQ(list.values[i], values[want[i] - 1]) << i;
            }
        }
    }
}

TEST(List, CopyContain) {
    list_t list = make_list({10, 20, 30, 40});
    // Shortening the list by hand leaves moves 3 and 4 in memory, where a search that ignored the
    // size would still find them.
    list.size = 2;

    EXPECT_TRUE(list_contain(&list, 1));
    EXPECT_TRUE(list_contain(&list, 2));
    EXPECT_FALSE(list_contain(&list, 5));
    EXPECT_FALSE(list_contain(&list, 3)); // still in the array, past the end

    list_t copy;
    // The fill pattern makes sure that the fields compared below were really written by the copy.
    memset(&copy, 0x55, sizeof(copy));
    list_copy(&copy, &list);
    ASSERT_EQ(copy.size, 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(copy.moves[i], list.moves[i]);
        EXPECT_EQ(copy.values[i], list.values[i]);
    }

    EXPECT_TRUE(list_is_ok(&list));
    EXPECT_FALSE(list_is_ok(nullptr));
    // The size may run from 0 to ListSize - 1; a count equal to the array's length is already
    // refused.
    list.size = ListSize;
    EXPECT_FALSE(list_is_ok(&list));
    list.size = -1;
    EXPECT_FALSE(list_is_ok(&list));
    list.size = ListSize - 1;
    EXPECT_TRUE(list_is_ok(&list));
}

// list_note stores the negated order index as the value, so the usual descending sort puts the
// smallest index first. b7b8 has the squares code 49 * 64 + 57 = 3193, which makes the knight
// promotion 12772 and the queen 12775; -12772 is the larger value, so the knight comes first.
TEST(List, NoteThenSortGivesAscendingOrderIndex) {
    const int step = move_make(B7, B8);
    const std::vector<int> moves = {
        step | FlagPromotion | PromoteQueen,  move_make(H2, H3),
        step | FlagPromotion | PromoteKnight, move_make(A2, A3),
        step | FlagPromotion | PromoteRook,   step | FlagPromotion | PromoteBishop,
        move_make_flags(E1, G1, FlagCastle),
    };
    list_t list;
    list_clear(&list);
    for (int move : moves) list_add(&list, move);
    list_note(&list);
    for (int i = 0; i < list.size; i++) EXPECT_EQ(list.values[i], -move_order(list.moves[i]));
    list_sort(&list);
    ASSERT_EQ(list.size, static_cast<int>(moves.size()));
    // Strictly less, because no two moves here share an index; promotions on the same squares
    // differ in the low two bits.
    for (int i = 1; i < list.size; i++) {
        EXPECT_LT(move_order(list.moves[i - 1]), move_order(list.moves[i])) << i;
    }
    // The four promotions come out knight, bishop, rook, queen.
    int promotions = 0;
    for (int i = 0; i < list.size; i++) {
        if (!move_is_promote(list.moves[i])) continue;
        // The promotion field rises in steps of 0x1000 from knight to queen, so the number of
        // promotions seen so far predicts the next one.
        EXPECT_EQ(list.moves[i] & 0x3000, promotions * 0x1000);
        promotions++;
    }
    EXPECT_EQ(promotions, 4);
}

// ---------------------------------------------------------------------------
// Principal variations

TEST(Pv, IsOk) {
    const uint16_t e2e4 = static_cast<uint16_t>(move_make(E2, E4));
    const uint16_t e7e5 = static_cast<uint16_t>(move_make(E7, E5));
    EXPECT_FALSE(pv_is_ok(nullptr));
    const uint16_t empty[] = {NoMove};
    EXPECT_TRUE(pv_is_ok(empty));
    const uint16_t two[] = {e2e4, e7e5, NoMove};
    EXPECT_TRUE(pv_is_ok(two));
    // A null move is a valid entry for the search but not for a line shown as play, so one in the
    // middle spoils the whole line.
    const uint16_t null_inside[] = {e2e4, NullMove, e7e5, NoMove};
    EXPECT_FALSE(pv_is_ok(null_inside));

    std::vector<uint16_t> long_pv(300, e2e4);
    // The terminator at index 255 leaves 255 moves, the longest line accepted; one move more is
    // refused. The vector is longer than either case, so the scan stays inside it.
    long_pv[255] = NoMove;
    EXPECT_TRUE(pv_is_ok(long_pv.data()));
    long_pv[255] = e2e4;
    long_pv[256] = NoMove;
    EXPECT_FALSE(pv_is_ok(long_pv.data()));
}

TEST(Pv, Cat) {
    const uint16_t a = static_cast<uint16_t>(move_make(E2, E4));
    const uint16_t b = static_cast<uint16_t>(move_make(E7, E5));
    const uint16_t c = static_cast<uint16_t>(move_make(G1, F3));
    // The moves behind the terminator are leftovers that must not be copied. The nines in the
    // target show where writing stopped: one move in front, two copied, the terminator, and then
    // an untouched entry.
    const uint16_t src[] = {b, c, NoMove, a, a};
    uint16_t cat[6] = {9, 9, 9, 9, 9, 9};
    pv_cat(cat, src, a);
    EXPECT_EQ(cat[0], a);
    EXPECT_EQ(cat[1], b);
    EXPECT_EQ(cat[2], c);
    EXPECT_EQ(cat[3], NoMove);
    EXPECT_EQ(cat[4], 9);

    const uint16_t none[] = {NoMove};
    pv_cat(cat, none, c);
    EXPECT_EQ(cat[0], c);
    EXPECT_EQ(cat[1], NoMove);

    // A child line as long as a whole buffer still leaves a valid line.
    std::vector<uint16_t> full(PvSize, b);
    // The child holds PvSize - 1 moves, so a further move in front plus the terminator would need
    // PvSize + 1 entries. The tail has to be cut to keep the terminator inside the parent's
    // buffer.
    full[PvSize - 1] = NoMove;
    std::vector<uint16_t> parent(PvSize, 9);
    pv_cat(parent.data(), full.data(), a);
    EXPECT_EQ(parent[0], a);
    EXPECT_TRUE(pv_is_ok(parent.data()));
}

TEST(Pv, ToString) {
    const uint16_t e2e4 = static_cast<uint16_t>(move_make(E2, E4));
    const uint16_t e7e5 = static_cast<uint16_t>(move_make(E7, E5));
    const uint16_t promo =
        static_cast<uint16_t>(move_make_flags(B7, A8, FlagPromotion | PromoteRook));
    char text[PvStringSize];

    const uint16_t one[] = {e2e4, NoMove};
    ASSERT_TRUE(pv_to_string(one, text, sizeof(text)));
    EXPECT_STREQ(text, "e2e4");
    const uint16_t empty[] = {NoMove};
    ASSERT_TRUE(pv_to_string(empty, text, sizeof(text)));
    EXPECT_STREQ(text, "");
    const uint16_t three[] = {e2e4, e7e5, promo, NoMove};
    ASSERT_TRUE(pv_to_string(three, text, sizeof(text)));
    EXPECT_STREQ(text, "e2e4 e7e5 b7a8r");

    // The size is checked against PvStringSize and not against the line itself. These three moves
    // take 15 characters, but a buffer one byte short of the constant is refused and left
    // untouched.
    std::vector<char> small(PvStringSize - 1, 'x');
    EXPECT_FALSE(pv_to_string(three, small.data(), static_cast<int>(small.size())));
    EXPECT_EQ(std::count(small.begin(), small.end(), 'x'), PvStringSize - 1);

    // A line too long for the buffer keeps as many whole moves as fit.
    std::vector<uint16_t> line;
    // Alternating moves of four and five characters makes the cut depend on real text lengths and
    // not on a fixed width per move.
    for (int i = 0; i < PvSize - 1; i++) line.push_back(i % 2 == 0 ? e2e4 : promo);
    line.push_back(NoMove);
    // The bytes beyond PvStringSize are a guard: the call is told the smaller size, and the first
    // byte after it must still be 'x'.
    std::vector<char> buffer(PvStringSize + 64, 'x');
    ASSERT_TRUE(pv_to_string(line.data(), buffer.data(), PvStringSize));
    EXPECT_EQ(buffer[PvStringSize], 'x');
    const std::string got(buffer.data());
    ASSERT_LT(got.size(), static_cast<size_t>(PvStringSize));
    std::string whole;
    size_t kept = 0;
    // Rebuilds the expected text by adding whole moves with a space between them. It stops once
    // the text would reach PvStringSize, because the terminator needs one byte of that.
    for (; kept < line.size() - 1; kept++) {
        const std::string next = (whole.empty() ? "" : whole + " ") + move_text(line[kept]);
        if (next.size() >= static_cast<size_t>(PvStringSize)) break;
        whole = next;
    }
    // Guards against a comparison of two texts cut far too early.
    EXPECT_GT(kept, 90u);
    EXPECT_EQ(got, whole);
}

// ---------------------------------------------------------------------------
// Board record

TEST(Board, Clear) {
    auto board = std::make_unique<board_t>();
    // Filling the record with a pattern first means that each field checked below must have been
    // set by board_clear, not left at a lucky zero.
    memset(board.get(), 0x5A, sizeof(board_t));
    const uint64_t stale_key = board->key;
    board_clear(board.get());
    int off = 0, empty = 0;
    for (int sq = 0; sq < 256; sq++) {
        if (square_is_ok(sq)) {
            empty += board->squares[sq] == Empty;
        } else {
            off += board->squares[sq] == OffBoard;
        }
    }
    EXPECT_EQ(off, 192);
    EXPECT_EQ(empty, 64);
    // -1 is neither colour, so a cleared board is not yet a position; the side to move has to be
    // set afterwards.
    EXPECT_EQ(board->side_to_move, -1);
    EXPECT_EQ(board->castle_flags, 0);
    EXPECT_EQ(board->en_passant_square, NoSquare);
    EXPECT_EQ(board->reversible_plies, 0);
    // Clearing leaves the key alone. Code that fills the board must compute the key itself once
    // the men are placed.
    EXPECT_EQ(board->key, stale_key);
}

TEST(Board, CopyIsWholeRecord) {
    auto board = board_load("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 7 1");
    // Two castlings and a capture first, so that rights, lists, counts and the key stack have
    // moved away from what loading produced.
    play(board.get(), {"e1g1", "e8c8", "e5f7"});
    auto copy = std::make_unique<board_t>();
    memset(copy.get(), 0, sizeof(board_t));
    board_copy(copy.get(), board.get());
    // A byte comparison takes in padding and unused stack entries as well, so it demands a copy of
    // the raw memory; copying field by field could fail here.
    EXPECT_EQ(memcmp(copy.get(), board.get(), sizeof(board_t)), 0);
}

TEST(Board, StartPositionLists) {
    auto board = board_load(StartFen);
    // Pieces are listed by falling kind, king, queen, rooks, bishops, knights, and by rising
    // square within a kind. NoSquare ends the list, and the loop to 9 checks that terminator too.
    const int white[] = {E1, D1, A1, H1, C1, F1, B1, G1, NoSquare};
    const int black[] = {E8, D8, A8, H8, C8, F8, B8, G8, NoSquare};
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(board->piece_list[White][i], white[i]) << i;
        EXPECT_EQ(board->piece_list[Black][i], black[i]) << i;
    }
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(board->pawn_list[White][i], square_at(i, 1));
        EXPECT_EQ(board->pawn_list[Black][i], square_at(i, 6));
    }
    EXPECT_EQ(board->pawn_list[White][8], NoSquare);
    EXPECT_EQ(board->pawn_list[Black][8], NoSquare);
    EXPECT_EQ(board->piece_count[White], 8);
    EXPECT_EQ(board->pawn_count[Black], 8);
    EXPECT_EQ(board->total_pieces, 32);
    // Indexed like PieceTo12, with White and Black alternating from pawns to kings.
    const int kinds[12] = {8, 8, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1};
    for (int i = 0; i < 12; i++) EXPECT_EQ(board->kind_count[i], kinds[i]) << i;
    for (int file = FileA; file <= FileH; file++) {
        // 2 is bit 1, the second rank as seen from the pawn's own side, so both colours show the
        // same value at the start.
        EXPECT_EQ(board->pawn_file_bits[White][file], 2) << file;
        EXPECT_EQ(board->pawn_file_bits[Black][file], 2) << file;
    }
    EXPECT_EQ(board->side_to_move, White);
    EXPECT_EQ(board->castle_flags, 15);
    EXPECT_EQ(board->en_passant_square, NoSquare);
    EXPECT_EQ(board->reversible_plies, 0);
    EXPECT_EQ(board->stack_top, 0);
    EXPECT_EQ(king_square(board.get(), White), E1);
    EXPECT_EQ(king_square(board.get(), Black), E8);
}

TEST(Board, ListsOrderedByKindThenSquare) {
    // White: K, two queens, two rooks, two bishops, two knights, pawns
    // a2 b2 f2 g2 h2 h4. Black: k, two rooks, a bishop, knights b4 and g8,
    // pawns c3 a7 b7 f7 g7 h7.
    auto board = board_load("r1b1k1nr/pp3ppp/8/8/1n1Q3P/2p5/PP3PPP/RNBQKBNR w KQkq - 0 1");
    // Kind goes before square, so the queen on d4 precedes the rook on a1. Squares compare by
    // mailbox number, rank first and from White's side for both colours, which puts Black's b4
    // knight ahead of the one on g8.
    const std::vector<int> white = {E1, D1, D4, A1, H1, C1, F1, B1, G1};
    const std::vector<int> black = {E8, A8, H8, C8, B4, G8};
    const std::vector<int> white_pawns = {A2, B2, F2, G2, H2, H4};
    const std::vector<int> black_pawns = {C3, A7, B7, F7, G7, H7};
    // Checks the list and its inverse together: list_index must give back the slot in which each
    // square stands. Removing or moving a man relies on the two agreeing.
    const auto expect_list = [&](const int* list, const std::vector<int>& want) {
        for (size_t i = 0; i < want.size(); i++) {
            EXPECT_EQ(list[i], want[i]) << i;
            EXPECT_EQ(board->list_index[want[i]], static_cast<int>(i)) << i;
        }
        EXPECT_EQ(list[want.size()], NoSquare);
    };
    expect_list(board->piece_list[White], white);
    expect_list(board->piece_list[Black], black);
    expect_list(board->pawn_list[White], white_pawns);
    expect_list(board->pawn_list[Black], black_pawns);
    EXPECT_EQ(board->piece_count[White], 9);
    EXPECT_EQ(board->piece_count[Black], 6);
    EXPECT_EQ(board->pawn_count[White], 6);
    EXPECT_EQ(board->pawn_count[Black], 6);
    EXPECT_EQ(board->total_pieces, 27);
    const int kinds[12] = {6, 6, 2, 2, 2, 1, 2, 2, 2, 0, 1, 1};
    for (int i = 0; i < 12; i++) EXPECT_EQ(board->kind_count[i], kinds[i]) << i;

    // Empty and border squares have no index.
    for (int sq = 0; sq < 256; sq++) {
        if (board->squares[sq] == Empty || board->squares[sq] == OffBoard) {
            EXPECT_EQ(board->list_index[sq], -1) << sq;
        }
    }

    // Bit r - 4 of the file entry, with r the rank seen from the pawn's side.
    EXPECT_EQ(board->pawn_file_bits[White][FileA], 1 << 1);
    EXPECT_EQ(board->pawn_file_bits[White][FileH], (1 << 1) | (1 << 3));
    EXPECT_EQ(board->pawn_file_bits[White][FileC], 0);
    EXPECT_EQ(board->pawn_file_bits[Black][FileA], 1 << 1);
    // c3 has rank 6, which Black sees as 15 - 6 = 9, and 9 - 4 = 5.
    EXPECT_EQ(board->pawn_file_bits[Black][FileC], 1 << 5);
    EXPECT_EQ(board->pawn_file_bits[Black][FileD], 0);
}

TEST(Board, KeyStackReservesTheClock) {
    auto board = board_load("4k3/8/8/8/8/8/8/4K1N1 w - - 57 40");
    EXPECT_EQ(board->reversible_plies, 57);
    ASSERT_EQ(board->stack_top, 57);
    // Loading reserves one entry for each ply on the clock, so looking back as far as the clock
    // allows stays inside the stack. A FEN does not tell those earlier positions, so their keys
    // are zero.
    for (int i = 0; i < 57; i++) EXPECT_EQ(board->key_stack[i], 0u) << i;
    const uint64_t before = board->key;
    play(board.get(), {"g1f3"});
    EXPECT_EQ(board->stack_top, 58);
    // A move pushes the key of the position it leaves, which is why the newest entry is the key
    // read before the move.
    EXPECT_EQ(board->key_stack[57], before);
    EXPECT_EQ(board->reversible_plies, 58);
}

// ---------------------------------------------------------------------------
// Position status

TEST(Status, CheckMateStalemate) {
    // In the double check the knight on d6 and the rook on e1 both attack the king, so no single
    // capture or block can answer. The pinned knight on b7 tests that pins are respected: the
    // bishop on d5 would attack a8 if it moved, while a7 and b8 are covered. Without the bishop
    // the knight is free and the stalemate is gone.
    const struct {
        const char* name;
        const char* fen;
        bool check, mate, stalemate;
    } cases[] = {
        {"start", StartFen, false, false, false},
        {"queen mate", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", true, true, false},
        {"double check mate", "3qkb2/3p1p2/3N4/8/8/8/8/4R1K1 b - - 0 1", true, true, false},
        {"check with a flight square", "7k/8/6K1/8/8/8/8/7Q b - - 0 1", true, false, false},
        {"check answered by capture", "4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", true, false, false},
        {"queen stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, false, true},
        {"stalemate with a pinned knight", "k7/1nK5/1P6/3B4/8/8/8/8 b - - 0 1", false, false, true},
        {"pinned knight freed", "k7/1nK5/1P6/8/8/8/8/8 b - - 0 1", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto board = board_load(c.fen);
        EXPECT_TRUE(board_is_legal(board.get()));
        EXPECT_EQ(board_is_check(board.get()), c.check);
        EXPECT_EQ(board_is_mate(board.get()), c.mate);
        EXPECT_EQ(board_is_stalemate(board.get()), c.stalemate);
        EXPECT_EQ(board_fen(board.get()), c.fen); // the queries leave the board alone
    }
}

TEST(Status, IllegalWhenTheMoverAttacksTheKing) {
    // A null move while in check leaves the side to move attacking the king.
    auto board = board_load("7k/8/6K1/8/8/8/8/7Q b - - 0 1");
    undo_t undo;
    // The turn passes to White with the queen on h1 still attacking h8, a position no legal move
    // could have produced.
    move_do_null(board.get(), &undo);
    EXPECT_FALSE(board_is_legal(board.get()));
    move_undo_null(board.get(), &undo);
    EXPECT_TRUE(board_is_legal(board.get()));
}

TEST(Status, RepetitionFourPliesBack) {
    auto board = board_load(StartFen);
    const std::vector<std::string> moves = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (size_t i = 0; i < moves.size(); i++) {
        // Checked before each move, so a repetition reported too early, on any of the first four
        // positions, fails as well.
        EXPECT_FALSE(board_is_repetition(board.get())) << i;
        play(board.get(), {moves[i]});
    }
    EXPECT_TRUE(board_is_repetition(board.get()));
    // Going on, the position four plies back differs again.
    play(board.get(), {"b1c3"});
    EXPECT_FALSE(board_is_repetition(board.get()));
}

TEST(Status, RepetitionSixPliesBack) {
    // Both kings walk a triangle: the start comes back after six plies.
    auto board = board_load("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    // Each king needs three moves for its round, d2, d1 and back, so the full position cannot
    // recur after four plies and the test must look six back.
    const std::vector<std::string> moves = {"e1d2", "e8d7", "d2d1", "d7d8", "d1e1", "d8e8"};
    for (size_t i = 0; i < moves.size(); i++) {
        EXPECT_FALSE(board_is_repetition(board.get())) << i;
        play(board.get(), {moves[i]});
    }
    EXPECT_EQ(board->reversible_plies, 6);
    EXPECT_TRUE(board_is_repetition(board.get()));
}

TEST(Status, NoRepetitionAcrossANullMove) {
    // The start position comes back four plies later, but each null move
    // reset the clock, so the earlier key is out of reach.
    auto board = board_load(StartFen);
    const uint64_t start = board->key;
    undo_t undo;
    play(board.get(), {"g1f3"});
    // The same undo record serves both null moves because neither is taken back.
    move_do_null(board.get(), &undo);
    play(board.get(), {"f3g1"});
    move_do_null(board.get(), &undo);
    ASSERT_EQ(board->key, start);
    // Null moves push a key like any other move, so the start key really is four entries down.
    // Only the clock of 0 keeps the test from reaching it.
    ASSERT_EQ(board->key_stack[board->stack_top - 4], start);
    EXPECT_EQ(board->reversible_plies, 0);
    EXPECT_FALSE(board_is_repetition(board.get()));
}

// A long game history is cut back to its most recent keys, which are all a
// repetition test can reach; a repetition across the cut is still seen.
TEST(Status, RepetitionSurvivesTrimmingTheStack) {
    auto board = board_load("4k3/8/8/8/8/8/4P3/4K1N1 w - - 3583 200");
    ASSERT_EQ(board->stack_top, 3583);
    // Plays a move and trims right after it, checking each time that the room kept for the
    // search's own pushes is still free.
    const auto step = [&](const char* move) {
        play(board.get(), {move});
        board_trim_stack(board.get());
        EXPECT_LE(board->stack_top, KeyStackSize - KeyStackSearchRoom);
    };
    step("e2e3");
    const uint64_t after_pawn = board->key;
    // The pawn move pushes one key and makes 3584 entries, which is not yet cut. The next push
    // goes over the bound, and the trim leaves the newest KeyStackKeep entries.
    EXPECT_EQ(board->stack_top, 3584);
    step("e8d8");
    EXPECT_EQ(board->stack_top, KeyStackKeep);
    // The cut must drop the oldest keys and shift the rest down, so the key of the position after
    // e2e3, pushed last, ends up on top.
    EXPECT_EQ(board->key_stack[KeyStackKeep - 1], after_pawn);
    step("g1f3");
    step("d8e8");
    EXPECT_FALSE(board_is_repetition(board.get()));
    step("f3g1");
    // Three more pushes follow the cut, so the matching key lies four entries below the top,
    // inside the part that was kept. The pawn move had reset the clock, which now reads 4 and just
    // allows that distance.
    EXPECT_EQ(board->key, after_pawn);
    EXPECT_EQ(board->reversible_plies, 4);
    EXPECT_TRUE(board_is_repetition(board.get()));
}

// Only keys an even number of plies back, from four up to the clock, are
// compared; an equal key anywhere else on the stack is no repetition.
TEST(Status, RepetitionLooksAtEvenDistancesWithinTheClock) {
    const struct {
        int clock, distance;
        bool draw;
    } cases[] = {
        {10, 4, true},  {10, 6, true},  {10, 10, true},  {10, 2, false},
        {10, 3, false}, {10, 5, false}, {10, 12, false}, {9, 10, false},
        {3, 4, false},  {99, 98, true}, {99, 99, false}, {99, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "clock " << c.clock << " distance " << c.distance);
        auto board = board_load("4k3/8/8/8/8/8/8/4K1N1 w - - " + std::to_string(c.clock) + " 1");
        // Pretend the earlier positions are on the stack above a longer game.
        board->stack_top += 200;
        // XOR with a nonzero number makes each filler key differ from the current one, so the
        // entry planted below is the single match on the stack.
        for (int i = 1; i <= board->stack_top; i++) {
            board->key_stack[board->stack_top - i] = board->key ^ static_cast<uint64_t>(i);
        }
        // The 200 extra entries keep even distance 100 inside the stack, so a refusal beyond the
        // clock comes from the clock and not from running out of keys. The clocks stay below 100,
        // where the fifty-move rule would give a draw by itself.
        board->key_stack[board->stack_top - c.distance] = board->key;
        EXPECT_EQ(board_is_repetition(board.get()), c.draw);
    }
}

// board_is_repetition also answers for the fifty-move rule, counted as 100 plies. At exactly 100 a
// mate on the board takes precedence; at 101 the limit had already passed on an earlier ply, so
// even a mate comes too late.
TEST(Status, FiftyMoveRule) {
    const struct {
        const char* fen;
        bool draw;
    } cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 100 80", false}, // mated on the hundredth ply
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 101 80", true},
        {"7k/8/6K1/8/8/8/8/7Q b - - 100 80", true},  // in check, not mated
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 100 80", true}, // stalemate
        {"4k3/8/8/8/8/8/8/4K1N1 w - - 100 80", true},
        {"4k3/8/8/8/8/8/8/4K1N1 w - - 99 80", false},
        {"4k3/8/8/8/8/8/8/4K1N1 w - - 3 80", false},
    };
    for (const auto& c : cases) {
        auto board = board_load(c.fen);
        EXPECT_EQ(board_is_repetition(board.get()), c.draw) << c.fen;
    }
    auto board = board_load("4k3/8/8/8/8/8/8/4K1N1 w - - 99 80");
    // The clock goes from 99 to 100 through a played move here, which shows that counting during
    // play leads to the same draw as a clock read from the FEN.
    play(board.get(), {"g1f3"});
    EXPECT_TRUE(board_is_repetition(board.get()));
}
