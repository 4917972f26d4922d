// Piece-square tables: the built values, their weights and the board sums
// that carry them into the evaluation.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "board/fen.h"
#include "board/piece.h"
#include "board/square.h"
#include "engine_fixture.h"
#include "eval/pst.h"
#include "movegen/move_do.h"
#include "movegen/move_gen.h"

namespace {

// The square's name becomes the board's own square number first. PieceTo12 and SquareTo64 then map
// piece and square to the table's indexes, which run over 12 pieces and 64 squares instead of the
// board's codes.
int value(int piece, const char* square, int stage) {
    const int sq = square_from_string(square);
    EXPECT_NE(sq, NoSquare) << square;
    return Pst[PieceTo12[piece]][SquareTo64[sq]][stage];
}

// The sums the board should hold: every man's value taken from the table.
void table_sums(const board_t* board, int* opening, int* endgame) {
    *opening = *endgame = 0;
    // Both sums are rebuilt from nothing, which makes them an independent check on the sums a
    // board carries along from move to move. Here i is the table's own index, and SquareFrom64
    // turns it into the board's numbering.
    for (int i = 0; i < 64; i++) {
        const int piece = board->squares[SquareFrom64[i]];
        if (piece == Empty) continue;
        *opening += Pst[PieceTo12[piece]][i][Opening];
        *endgame += Pst[PieceTo12[piece]][i][Endgame];
    }
}

// Setting a weight option changes the Pst table that all tests read, so the options go back to
// their defaults after each test, even one that an ASSERT ended early.
class PstTest : public ::testing::Test {
  protected:
    void TearDown() override { engine_reset_options(); }
};

// One expected table entry. The values are signed from White's side, so a black man's good square
// has a negative number.
struct entry_t {
    int piece;
    const char* square;
    int opening;
    int endgame;
};

TEST_F(PstTest, DefaultValues) {
    const entry_t entries[] = {
        {WhitePawn, "a2", -15, 0},
        {WhitePawn, "b5", -5, 0},
        {WhitePawn, "c7", 0, 0},
        {WhitePawn, "d2", 5, 0},
        {WhitePawn, "e7", 5, 0},
        {WhitePawn, "g4", -5, 0},
        {WhitePawn, "h3", -15, 0},
        {WhitePawn, "d3", 15, 0},
        {WhitePawn, "d4", 25, 0},
        {WhitePawn, "d5", 15, 0},
        {WhitePawn, "e3", 15, 0},
        {WhitePawn, "e4", 25, 0},
        {WhitePawn, "e5", 15, 0},
        {WhitePawn, "d6", 5, 0},
        {WhiteKnight, "a1", -50, -40},
        {WhiteKnight, "b1", -40, -30},
        {WhiteKnight, "d4", 15, 10},
        {WhiteKnight, "d5", 20, 10},
        {WhiteKnight, "a8", -135, -40},
        {WhiteKnight, "h8", -135, -40},
        {WhiteKnight, "g8", -25, -30},
        {WhiteBishop, "a1", -18, -18},
        {WhiteBishop, "h1", -18, -18},
        {WhiteBishop, "d1", -14, -6},
        {WhiteBishop, "d4", 8, 6},
        {WhiteBishop, "b2", 0, -6},
        {WhiteBishop, "c3", 4, 0},
        {WhiteBishop, "c4", 2, 3},
        {WhiteRook, "a1", -6, 0},
        {WhiteRook, "b5", -3, 0},
        {WhiteRook, "d8", 3, 0},
        {WhiteRook, "h7", -6, 0},
        {WhiteQueen, "a1", -5, -24},
        {WhiteQueen, "e1", -5, -8},
        {WhiteQueen, "a2", 0, -16},
        {WhiteQueen, "d4", 0, 8},
        {WhiteKing, "a1", 40, -72},
        {WhiteKing, "b1", 50, -48},
        {WhiteKing, "d1", 10, -24},
        {WhiteKing, "g1", 50, -48},
        {WhiteKing, "e8", -70, -24},
        {WhiteKing, "d4", -30, 24},
        // A black man is the negated white value of the mirrored square.
        {BlackKnight, "h1", 135, 40},
        {BlackKnight, "b8", 40, 30},
        {BlackPawn, "e5", -25, 0},
        {BlackKing, "g8", -50, 48},
        {BlackQueen, "d8", 5, 8},
    };
    for (const entry_t& e : entries) {
        SCOPED_TRACE(std::string(1, static_cast<char>(piece_to_char(e.piece))) + e.square);
        EXPECT_EQ(value(e.piece, e.square, Opening), e.opening);
        EXPECT_EQ(value(e.piece, e.square, Endgame), e.endgame);
    }
}

// XOR with 56 flips the three rank bits of a 0 to 63 index and keeps the file bits: 3 becomes 59,
// the same file on the mirrored rank.
TEST_F(PstTest, BlackIsNegatedMirrorOfWhite) {
    const int weights[] = {100, 37, 0, 400};
    for (const int w : weights) {
        engine_setoption("Piece Square Activity", std::to_string(w));
        // The two weights always add up to 400, giving the pairs 100/300, 37/363, 0/400 and 400/0.
        // The king's opening and endgame values are thus scaled differently, and both ends of the
        // range are covered for each option.
        engine_setoption("King Safety", std::to_string(400 - w));
        // White pieces have the even indexes 0 to 10, and the black piece of the same kind is the
        // next odd one.
        for (int white = 0; white < 12; white += 2) {
            for (int sq = 0; sq < 64; sq++) {
                for (int stage = 0; stage < StageNb; stage++) {
                    ASSERT_EQ(Pst[white + 1][sq][stage], -Pst[white][sq ^ 56][stage])
                        << "piece " << white << " square " << sq << " weight " << w;
                }
            }
        }
    }
}

// Each option is raised to 400 on its own, which would magnify a stray non-zero endgame value.
// Indexes 0 and 1 are the pawns, 6 and 7 the rooks.
TEST_F(PstTest, PawnAndRookEndgameAlwaysZero) {
    const char* options[] = {"Piece Square Activity", "Pawn Structure", "King Safety"};
    for (const char* option : options) {
        engine_setoption(option, "400");
        for (int sq = 0; sq < 64; sq++) {
            for (int piece12 = 0; piece12 < 2; piece12++) {
                EXPECT_EQ(Pst[piece12][sq][Endgame], 0);
                EXPECT_EQ(Pst[6 + piece12][sq][Endgame], 0);
            }
        }
        engine_reset_options();
    }
}

TEST_F(PstTest, PieceSquareActivityZero) {
    engine_setoption("Piece Square Activity", "0");
    for (int sq = 0; sq < 64; sq++) {
        // Indexes 2 to 9 are knights to queens, whose values in both stages follow this weight.
        // For the kings, 10 and 11, only the endgame value does, so only that is expected to
        // vanish.
        for (int piece12 = 2; piece12 < 10; piece12++) {
            EXPECT_EQ(Pst[piece12][sq][Opening], 0);
            EXPECT_EQ(Pst[piece12][sq][Endgame], 0);
        }
        EXPECT_EQ(Pst[10][sq][Endgame], 0);
        EXPECT_EQ(Pst[11][sq][Endgame], 0);
    }
    // The king's opening values follow "King Safety", the pawns "Pawn Structure".
    EXPECT_EQ(value(WhiteKing, "b1", Opening), 50);
    EXPECT_EQ(value(WhiteKing, "e8", Opening), -70);
    EXPECT_EQ(value(WhitePawn, "d4", Opening), 25);
    EXPECT_EQ(value(WhitePawn, "a2", Opening), -15);
}

TEST_F(PstTest, WeightsScaleFinishedValuesTruncatingTowardZero) {
    // Weight 37% is 95/256; each finished white value is scaled once.
    engine_setoption("King Safety", "37");
    // 50 * 95 / 256 is 18.55, cut to 18.
    EXPECT_EQ(value(WhiteKing, "b1", Opening), 18);
    // -70 * 95 / 256 is -25.98. Truncation gives -25, where a right shift or rounding down would
    // give -26.
    EXPECT_EQ(value(WhiteKing, "e8", Opening), -25);
    EXPECT_EQ(value(WhiteKing, "a1", Opening), 14);
    EXPECT_EQ(value(WhiteKing, "a1", Endgame), -72); // the endgame follows the other weight
    // The black king on e1 mirrors the white king on e8. White's value is scaled first and then
    // negated, so -25 becomes 25.
    EXPECT_EQ(value(BlackKing, "e1", Opening), 25);
    EXPECT_EQ(value(WhiteKnight, "a8", Opening), -135);
    engine_reset_options();

    engine_setoption("Piece Square Activity", "37");
    // -135 as a whole: scaling the two parts (-35, -100) separately gives -49.
    EXPECT_EQ(value(WhiteKnight, "a8", Opening), -50);
    EXPECT_EQ(value(WhiteKnight, "d5", Opening), 7);
    EXPECT_EQ(value(WhiteKnight, "a1", Endgame), -14);
    EXPECT_EQ(value(WhiteBishop, "a1", Opening), -6);
    EXPECT_EQ(value(WhiteRook, "a1", Opening), -2);
    EXPECT_EQ(value(WhiteQueen, "a1", Endgame), -8);
    EXPECT_EQ(value(WhiteKing, "a1", Endgame), -26);
    // The king's opening value and the pawn's below keep their defaults, as they belong to the two
    // options left alone here.
    EXPECT_EQ(value(WhiteKing, "a1", Opening), 40);
    EXPECT_EQ(value(BlackKnight, "h1", Opening), 50);
    EXPECT_EQ(value(WhitePawn, "d4", Opening), 25);
    engine_reset_options();

    engine_setoption("Pawn Structure", "37");
    EXPECT_EQ(value(WhitePawn, "d4", Opening), 9);
    EXPECT_EQ(value(WhitePawn, "a2", Opening), -5);
    EXPECT_EQ(value(BlackPawn, "a7", Opening), 5);
    EXPECT_EQ(value(WhiteKnight, "a8", Opening), -135);
    engine_reset_options();

    // 1% is (256 + 50) / 100 = 3/256; 400% is exactly four times.
    engine_setoption("Piece Square Activity", "1");
    // -135 * 3 / 256 is -1.58, cut to -1, while 20 * 3 / 256 is below one and vanishes. At 400 the
    // factor is (102400 + 50) / 100 = 1024, so 1024/256 multiplies by exactly four.
    EXPECT_EQ(value(WhiteKnight, "a8", Opening), -1);
    EXPECT_EQ(value(WhiteKnight, "d5", Opening), 0);
    engine_setoption("Piece Square Activity", "400");
    EXPECT_EQ(value(WhiteKnight, "a8", Opening), -540);
    EXPECT_EQ(value(WhiteBishop, "d4", Endgame), 24);
}

// Every white man at the start faces a black man of the same kind on the mirrored square, so their
// values cancel pair by pair. Both the board's stored sums and the recomputed ones must show this.
TEST_F(PstTest, StartPositionSumsToZero) {
    const auto board = board_load(StartFen);
    EXPECT_EQ(board->pst_opening, 0);
    EXPECT_EQ(board->pst_endgame, 0);
    int opening, endgame;
    table_sums(board.get(), &opening, &endgame);
    EXPECT_EQ(opening, 0);
    EXPECT_EQ(endgame, 0);
}

TEST_F(PstTest, BoardSumsFollowTheTable) {
    // Loaded boards and boards reached by moves (castling, promotion, en
    // passant and captures included) carry the sums of the current table.
    const int weights[] = {100, 37};
    for (const int w : weights) {
        // The weights have to be set before board_load, because the sums stored in a board come
        // from the table as it was when they were added up.
        engine_setoption("Piece Square Activity", std::to_string(w));
        engine_setoption("King Safety", std::to_string(w + 50));
        // The seed depends only on the weight (107 and 44), so a failing game can be replayed
        // exactly.
        std::mt19937 random(7u + static_cast<unsigned>(w));
        for (const perft_case_t& c : perft_suite()) {
            auto board = board_load(c.fen);
            for (int ply = 0; ply < 30; ply++) {
                int opening, endgame;
                // The comparison comes before the move, so ply 0 checks the sums of the freshly
                // loaded board and later plies those that move_do maintained.
                table_sums(board.get(), &opening, &endgame);
                ASSERT_EQ(board->pst_opening, opening) << board_fen(board.get());
                ASSERT_EQ(board->pst_endgame, endgame) << board_fen(board.get());
                list_t list;
                gen_legal_moves(&list, board.get());
                // Mate or stalemate ends the game. Leaving here also keeps the modulo below from
                // dividing by zero.
                if (list.size == 0) break;
                undo_t undo;
                move_do(board.get(), list.moves[random() % list.size], &undo);
            }
        }
    }
}

} // namespace
