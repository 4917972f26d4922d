// Pawn structure: doubled, isolated, backward and candidate pawns, duos and
// chains, passed files and the front of a colour's lone file.

#include "pawn.h"

#include "base/option.h"
#include "base/util.h"
#include "board/value.h"

// Scores pawn structure from bit masks: a mask holds the ranks of one file's pawns, and the tables
// here answer questions such as which pawns stand ahead, or how many. pawn_init_bit and pawn_init
// must both have run before a position is scored. score_colour then walks one colour's pawns from
// that colour's own point of view, pawn_comp_info subtracts the two results, and pawn_get_info
// keeps them by pawn key. Masks of files use the same tables, because files and ranks are both
// numbered 4 to 11.
int BitEQ[16];
int BitLT[16];
int BitLE[16];
int BitGT[16];
int BitGE[16];
int BitRank1[16];
int BitRank2[16];
int BitRank3[16];
// For an empty mask BitFirst gives Rank8 and BitLast gives Rank1, so test for emptiness before
// using either as a position.
int BitFirst[256];
int BitLast[256];
int BitCount[256];
int BitRev[256];

namespace {

// Indexed by relative rank; the entries that pawn_init does not name stay 0.
int Bonus[16];
int RankBonus[16];
int FileBonus[16];

constexpr int DoubledOpening = 10, DoubledEndgame = 20;
constexpr int IsolatedOpening = 10, IsolatedOpeningOpen = 20, IsolatedEndgame = 20;
constexpr int BackwardOpening = 8, BackwardOpeningOpen = 16, BackwardEndgame = 10;
constexpr int CandidateOpeningMin = 5, CandidateOpeningMax = 55;
constexpr int CandidateEndgameMin = 10, CandidateEndgameMax = 110;

// Ranks off the board give 0, so callers can ask for rank + 1 to rank + 3 near the edge without a
// test.
int rank_bit(int rank) { return rank >= Rank1 && rank <= Rank8 ? 1 << (rank - Rank1) : 0; }

struct colour_score_t {
    int opening;
    int endgame;
    int flags;
    // One bit per file that holds a passed pawn, counted like the rank bits from 4.
    int passed;
    // File in the low four bits, relative rank above them; 0 means none, which no real square
    // gives since files start at 4.
    int lone_front;
};

// The squares are compared with the pawn's code alone, so pieces do not influence the result and
// it fits a cache keyed by pawns.
int support_of(const board_t* board, int sq, int me, int file, int rank) {
    const int pawn = PawnMake[me];
    const int* squares = board->squares;
    const bool duo = squares[sq - 1] == pawn || squares[sq + 1] == pawn;
    // Looks diagonally both ways, so the protecting and the protected pawn of a chain both count.
    // A linked pawn on e5 without a neighbour gives 1 + 2 + 4 = 7, before the caller halves the
    // sum.
    const bool linked = squares[sq - 15] == pawn || squares[sq + 15] == pawn ||
                        squares[sq - 17] == pawn || squares[sq + 17] == pawn;
    if (linked) return (duo ? 3 : 1) + FileBonus[file] + RankBonus[rank];
    if (duo) return 2 + FileBonus[file] + RankBonus[rank];
    return 0;
}

bool is_backward(int adjacent, int front, int opp_sides, int rank) {
    // A friend level with the pawn or behind it on a neighbouring file can still come to its
    // support.
    if ((adjacent & BitLE[rank]) != 0) return false;
    // One step would bring the pawn beside its friend. It is backward if a pawn of either colour
    // fills that square, or an enemy pawn one or two ranks ahead on a neighbouring file attacks
    // the pawn or the square.
    if ((adjacent & BitRank1[rank]) != 0) {
        return (front & BitRank1[rank]) != 0 || (opp_sides & BitRank2[rank]) != 0;
    }
    // The same test for the double step: two squares must be free, and the enemy pawns are looked
    // for one rank further.
    if (rank == Rank2 && (adjacent & BitEQ[Rank4]) != 0) {
        return (front & BitRank2[Rank2]) != 0 || (opp_sides & BitRank3[Rank2]) != 0;
    }
    return true;
}

bool is_candidate(int left, int right, int opp_left, int opp_right, int rank) {
    const int ahead = BitGT[rank];
    const int support = BitCount[left & BitLE[rank]] + BitCount[right & BitLE[rank]];
    const int enemies = BitCount[opp_left & ahead] + BitCount[opp_right & ahead];
    // Needs at least as many helpers level or behind as there are enemy pawns ahead on the
    // neighbouring files.
    if (support < enemies) return false;
    const int behind = BitCount[left & BitEQ[rank - 1]] + BitCount[right & BitEQ[rank - 1]];
    const int facing = BitCount[opp_left & BitEQ[rank + 1]] + BitCount[opp_right & BitEQ[rank + 1]];
    // The pawn must also be protected at least as often as it is attacked now: with pawns on e4
    // and d3 against d5, 1 against 1 passes.
    return behind >= facing;
}

colour_score_t score_colour(const board_t* board, int me) {
    const int opp = colour_opp(me);
    const int* mine = board->pawn_file_bits[me];
    const int* theirs = board->pawn_file_bits[opp];
    colour_score_t score = {0, 0, 0, 0, 0};
    int support = 0;
    int files = 0;

    for (const int* ptr = board->pawn_list[me]; *ptr != NoSquare; ptr++) {
        const int sq = *ptr;
        const int file = square_file(sq);
        const int rank = square_rank_relative(sq, me);
        files |= BitEQ[file];
        if (rank == Rank2) score.flags |= SecondRankPawnFlag;
        support += support_of(board, sq, me, file, rank);

        // For a rook pawn this reads index 3 or 12, beside the board, where the arrays have to
        // hold 0.
        const int left = mine[file - 1], right = mine[file + 1];
        const int adjacent = left | right;
        const int ahead = BitGT[rank];
        // Enemy masks are kept from the enemy's side, so they are reversed first: a black pawn on
        // e5 is on Black's fourth rank, bit 3, and becomes bit 4, White's fifth.
        const int front = mine[file] | BitRev[theirs[file]];
        const int opp_left = BitRev[theirs[file - 1]], opp_right = BitRev[theirs[file + 1]];

        // Charged to a pawn with a friend behind it, so two pawns on a file cost one penalty and
        // three cost two.
        const bool doubled = (mine[file] & BitLT[rank]) != 0;
        const bool isolated = adjacent == 0;
        // The isolated test must come first, since is_backward would return true for a pawn
        // without neighbours.
        const bool backward = !isolated && is_backward(adjacent, front, opp_left | opp_right, rank);
        // A pawn of either colour ahead closes the file, so the rear one of doubled pawns is
        // neither passed nor a candidate.
        const bool open = (front & ahead) == 0;
        bool candidate = false;
        if (open) {
            if (((opp_left | opp_right) & ahead) == 0) {
                // Passed pawns are only recorded here; they add nothing to this score for being
                // passed.
                score.passed |= BitEQ[file];
            } else {
                candidate = is_candidate(left, right, opp_left, opp_right, rank);
            }
        }

        if (doubled) score.opening -= DoubledOpening, score.endgame -= DoubledEndgame;
        if (isolated) {
            score.opening -= open ? IsolatedOpeningOpen : IsolatedOpening;
            score.endgame -= IsolatedEndgame;
        } else if (backward) {
            score.opening -= open ? BackwardOpeningOpen : BackwardOpening;
            score.endgame -= BackwardEndgame;
        }
        if (candidate) {
            // On the fourth rank this adds 5 + (50 * 26 + 128) / 256 = 10.
            score.opening += quad(CandidateOpeningMin, CandidateOpeningMax, rank);
            score.endgame += quad(CandidateEndgameMin, CandidateEndgameMax, rank);
        }
    }
    score.opening += support / 2;
    score.endgame += support / 2;

    // All pawns on one file with no enemy pawn beside them further up: the
    // front pawn's relative square, for the draw tests of small endings.
    if (files != 0 && BitCount[files] == 1) {
        const int file = BitFirst[files];
        // The enemy pawns are tested from the rearmost pawn on, while the square stored is that of
        // the foremost.
        const int rear = BitFirst[mine[file]];
        const int front_rank = BitLast[mine[file]];
        if (((BitRev[theirs[file - 1]] | BitRev[theirs[file + 1]]) & BitGT[rear]) == 0) {
            // A foremost pawn on a6 gives 4 | 9 << 4 = 148; the largest value, 187, still fits the
            // record's byte.
            score.lone_front = file | front_rank << 4;
        }
    }
    return score;
}

} // namespace

void pawn_init_bit() {
    for (int rank = 0; rank < 16; rank++) {
        int lt = 0, le = 0, gt = 0, ge = 0;
        for (int r = Rank1; r <= Rank8; r++) {
            if (r < rank) lt |= rank_bit(r);
            if (r <= rank) le |= rank_bit(r);
            if (r > rank) gt |= rank_bit(r);
            if (r >= rank) ge |= rank_bit(r);
        }
        // Without this test a rank above the board would get all eight bits in the "less than"
        // masks.
        const bool on_board = rank >= Rank1 && rank <= Rank8;
        BitEQ[rank] = rank_bit(rank);
        BitLT[rank] = on_board ? lt : 0;
        BitLE[rank] = on_board ? le : 0;
        BitGT[rank] = on_board ? gt : 0;
        BitGE[rank] = on_board ? ge : 0;
        BitRank1[rank] = on_board ? rank_bit(rank + 1) : 0;
        BitRank2[rank] = on_board ? rank_bit(rank + 1) | rank_bit(rank + 2) : 0;
        BitRank3[rank] =
            on_board ? rank_bit(rank + 1) | rank_bit(rank + 2) | rank_bit(rank + 3) : 0;
    }
    for (int b = 0; b < 256; b++) {
        int first = Rank8, last = Rank1, count = 0, rev = 0;
        // Runs downwards so that the lowest set bit is the last one written.
        for (int i = 7; i >= 0; i--) {
            if ((b & (1 << i)) != 0) first = Rank1 + i;
        }
        for (int i = 0; i < 8; i++) {
            if ((b & (1 << i)) != 0) {
                last = Rank1 + i;
                count++;
                rev |= 1 << (7 - i);
            }
        }
        BitFirst[b] = first;
        BitLast[b] = last;
        BitCount[b] = count;
        BitRev[b] = rev;
    }
}

void pawn_init() {
    // Clears the tables first, so the function can be run again.
    for (int i = 0; i < 16; i++) Bonus[i] = RankBonus[i] = FileBonus[i] = 0;
    Bonus[Rank4] = 26, Bonus[Rank5] = 77, Bonus[Rank6] = 154, Bonus[Rank7] = 256;
    RankBonus[Rank4] = 2, RankBonus[Rank5] = 4, RankBonus[Rank6] = 8, RankBonus[Rank7] = 20;
    FileBonus[FileC] = 1, FileBonus[FileD] = 2, FileBonus[FileE] = 2, FileBonus[FileF] = 1;
}

// Moves from low to high by the rank's share of 256, rounded: the seventh rank gives exactly high.
int quad(int low, int high, int rank) { return low + ((high - low) * Bonus[rank] + 128) / 256; }

bool quad_is_low(int rank) { return Bonus[rank] == 0; }

void pawn_comp_info(pawn_info_t* info, const board_t* board, int weight) {
    const colour_score_t white = score_colour(board, White);
    const colour_score_t black = score_colour(board, Black);
    // The weight is applied to the difference, so rounding happens once; pawn_side_scores rounds
    // per side and may differ by one.
    info->opening = value_to_int16((white.opening - black.opening) * weight / 256);
    info->endgame = value_to_int16((white.endgame - black.endgame) * weight / 256);
    info->pawn_flags[White] = static_cast<uint8_t>(white.flags);
    info->pawn_flags[Black] = static_cast<uint8_t>(black.flags);
    info->passed_files[White] = static_cast<uint8_t>(white.passed);
    info->passed_files[Black] = static_cast<uint8_t>(black.passed);
    info->lone_file_front[White] = static_cast<uint8_t>(white.lone_front);
    info->lone_file_front[Black] = static_cast<uint8_t>(black.lone_front);
}

void pawn_side_scores(const board_t* board, int colour, int weight, int score[2]) {
    const colour_score_t own = score_colour(board, colour);
    score[0] = own.opening * weight / 256;
    score[1] = own.endgame * weight / 256;
}

void pawn_get_info(pawn_info_t* info, const board_t* board, pawn_cache_t* cache, int weight) {
    cache_get(cache, board->pawn_key, info,
              [board, weight](pawn_info_t* record) { pawn_comp_info(record, board, weight); });
}
