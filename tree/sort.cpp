// Staged move ordering. A small program of stages says what to generate
// next; each stage fills the picker's list and names the test that the
// moves of that list must pass before they are handed out.

#include "sort.h"

#include <cstring>

#include "board/move.h"
#include "board/see.h"
#include "board/value.h"
#include "movegen/move_check.h"
#include "movegen/move_do.h"
#include "movegen/move_evasion.h"
#include "movegen/move_gen.h"
#include "movegen/move_legal.h"
#include "trans.h"

namespace {

// Hands out the moves of a position one at a time, generating each group only when the one before
// it is used up, so that a cutoff saves the later work. An init call chooses an entry point in the
// stage table; pick then walks the current list, puts each candidate through the current test and
// calls next_stage when the list runs out. A full-width node in check instead has its legal
// evasions generated and scored at once. Killers, refutations, history scores and success counts
// live in tables the caller supplies: the update functions change them and later orderings read
// them.
enum stage_t {
    StageNone,
    StageLegalEvasion,
    StageTrans,
    StageGoodCapture,
    StageBadCapture,
    StageKiller,
    StageQuiet,
    StageEvasionQS,
    StageCaptureQS,
    StageCheckQS,
    StageEnd,
};

// next_stage sets the test together with the list, because the checks a move still needs depend on
// where it came from.
enum test_t {
    TestNone,
    TestLegal,
    TestTransMove,
    TestGoodCapture,
    TestBadCapture,
    TestKiller,
    TestQuiet,
    TestCaptureQS,
    TestCheckQS,
    TestEvasionQS,
};

// Indexes into Code at which a picker starts. They must be changed together with the table, since
// nothing else ties them to it.
constexpr int PosLegalEvasion = 0;
constexpr int PosFullWidth = 2;
constexpr int PosEvasionQS = 8;
constexpr int PosCheckQS = 10;
constexpr int PosCaptureQS = 13;

// StageBadCapture has to follow StageGoodCapture, which collects the losing captures while its own
// list is being walked.
constexpr int Code[16] = {
    StageLegalEvasion, StageEnd,                                     // 0: in check
    StageTrans,        StageGoodCapture, StageKiller,    StageQuiet, // 2: full width
    StageBadCapture,   StageEnd,         StageEvasionQS, StageEnd,   // 8: quiescence, in check
    StageCaptureQS,    StageCheckQS,     StageEnd,                   // 10: with checks
    StageCaptureQS,    StageEnd,                                     // 13: captures only
    StageNone,
};

// The ordering values of note_moves, highest first: the table move, the
// winning and even captures by victim and attacker, the two killers, the
// quiet moves by history score, the losing captures.
constexpr int TransMoveValue = 32766;
constexpr int GoodCaptureOffset = 4000;
constexpr int FirstKillerValue = 4;
constexpr int SecondKillerValue = 2;
// A history score of 2047 becomes -11953, still below both killers; a score under about -14000
// would sink into the range of the losing captures.
constexpr int QuietOffset = 14000;
constexpr int BadCaptureOffset = -28000;

// A history score above this halves every score of the thread, and a
// success count above it halves that move's two counts: the scores stay
// within 16 bits and recent results weigh more than old ones.
constexpr int HistoryScoreLimit = 2047;
constexpr int HistoryCountLimit = 2047;

// The man that has just played the last move. A Chess960 castling move
// names the rook's square, where the king need not stand.
int last_mover(int last_move, const board_t* board) {
    if (move_is_castle(last_move)) {
        // The side to move has already changed, so the king that castled belongs to its opponent.
        return board->squares[king_square(board, colour_opp(board->side_to_move))];
    }
    return board->squares[move_to(last_move)];
}

// The man that moves and the square it goes to, which the move carries
// already numbered 0-63.
int history_index(int move, const board_t* board) {
    // Piece number 3 going to square 28 gets 3 * 64 + 28 = 220. The origin square plays no part,
    // so two knights of one colour share an entry for the same target.
    return PieceTo12[board->squares[move_from(move)]] * 64 + (move & 63);
}

// Most valuable victim, least valuable attacker; en passant is a pawn
// taking a pawn.
int capture_value(int move, const board_t* board) {
    if (move_is_en_passant(move)) return 5;
    const int captured = board->squares[move_to(move)];
    if (captured != Empty) {
        // The factor 6 puts the victim first as long as attacker ranks differ by less than 6: rank
        // 3 taken by rank 5 gives 18, rank 2 taken by rank 0 gives 17.
        return PieceOrder[captured] * 6 - PieceOrder[board->squares[move_from(move)]] + 5;
    }
    return PieceOrder[move_promote(move)] - 5;
}

// A plain move (no promotion, en passant or castling) of a man worth more
// than a pawn above what it takes, to a square an enemy pawn guards: the
// pawn, the enemy's cheapest man, takes it back, and whatever else bears
// on the square, the exchange loses. No pawn of ours can win it back with
// a promotion, since an enemy pawn guards no square of our last rank. The
// exchange evaluation would say so at much greater cost. Its lists hold
// the pawn for sure when the enemy has fewer than fifteen men besides its
// pawns.
bool loses_to_pawn(int move, const board_t* board, int taken_value) {
    const int to = move_to(move);
    const int opp = colour_opp(board->side_to_move);
    const int inc = PawnMoveInc[opp];
    const int pawn = PawnMake[opp];
    return (board->squares[to - inc + 1] == pawn || board->squares[to - inc - 1] == pawn) &&
           taken_value + ValuePawn < ValuePiece[board->squares[move_from(move)]] &&
           board->piece_count[opp] < 15;
}

// Whether a capture or promotion is worth trying early. The moves it
// passes are handed out only when legal: a king's capture, which the
// exchange evaluation finds good exactly when no enemy man would bear on
// the square, passes, and the legality test gives the same answer.
bool capture_is_good(int move, const board_t* board) {
    if (move_is_en_passant(move)) return true;
    if (move_is_under_promote(move)) return false;
    const int captured = board->squares[move_to(move)];
    if (captured == Empty) return see_at_least(move, board, 0);
    if (move_is_promote(move)) return true;
    const int mover = board->squares[move_from(move)];
    if (ValuePiece[captured] >= ValuePiece[mover] || piece_is_king(mover)) return true;
    if (loses_to_pawn(move, board, ValuePiece[captured])) return false;
    return see_at_least(move, board, 0);
}

// A quiet check the quiescence search tries: one that does not lose the
// checking man.
bool check_is_safe(int move, const board_t* board) {
    if (!move_is_special(move) && loses_to_pawn(move, board, 0)) return false;
    return see_at_least(move, board, 0);
}

// The total starts at 1 and its halving rounds up, so the division never meets zero. One success
// in a total of 4 gives a quarter of HistoryMax.
int history_ratio(int move, const board_t* board, const sort_tables_t* tables) {
    const int index = history_index(move, board);
    return tables->hist_hit[index] * HistoryMax / tables->hist_tot[index];
}

// A list of at most one move needs no order and returns with its values unset.
void note_captures(list_t* list, const board_t* board) {
    if (list->size <= 1) return;
    for (int i = 0; i < list->size; i++) {
        list->values[i] = static_cast<int16_t>(capture_value(list->moves[i], board));
    }
    list_sort(list);
}

void note_quiets(list_t* list, const board_t* board, const sort_tables_t* tables) {
    if (list->size <= 1) return;
    for (int i = 0; i < list->size; i++) {
        const int move = list->moves[i];
        // A history score can sink far below zero: its ordering value stays
        // at the bottom of the range instead of wrapping round to the top.
        list->values[i] = value_to_int16(tables->history[history_index(move, board)] - QuietOffset);
    }
    list_sort(list);
}

// Tactical evasions are ranked as captures; the quiet ones all share -14000 and so come after
// them, without any history being read.
void note_evasions_qs(list_t* list, const board_t* board) {
    if (list->size <= 1) return;
    for (int i = 0; i < list->size; i++) {
        const int move = list->moves[i];
        list->values[i] = static_cast<int16_t>(
            move_is_tactical(move, board) ? capture_value(move, board) : -QuietOffset);
    }
    list_sort(list);
}

// Applies the current test to a candidate; true when it is handed out.
bool accept(sort_t* sort, int move) {
    board_t* board = sort->board;
    switch (sort->test) {
        case TestLegal: return true;
        case TestEvasionQS: return pseudo_is_legal(move, board);
        case TestTransMove: return move_is_pseudo(move, board) && pseudo_is_legal(move, board);
        case TestGoodCapture:
            if (move == sort->trans_move) return false;
            if (!capture_is_good(move, board)) {
                list_add(&sort->bad, move);
                return false;
            }
            return pseudo_is_legal(move, board);
        case TestBadCapture: return pseudo_is_legal(move, board);
        case TestKiller:
            if (move == sort->trans_move) return false;
            return quiet_is_pseudo(move, board) && pseudo_is_legal(move, board);
        case TestQuiet:
            if (move == sort->trans_move || move == sort->killer1 || move == sort->killer2 ||
                move == sort->refutation_move) {
                return false;
            }
            sort->history_move = move;
            return true;
        case TestCaptureQS: return capture_is_good(move, board) && pseudo_is_legal(move, board);
        case TestCheckQS: return check_is_safe(move, board) && pseudo_is_legal(move, board);
        default: return false;
    }
}

// The list is left unsorted, so the killers go first and the refutation last. good_move keeps the
// two killers distinct, which is why only the refutation is compared for duplicates.
void fill_killers(sort_t* sort) {
    list_clear(&sort->list);
    if (sort->killer1 != NoMove) list_add(&sort->list, sort->killer1);
    if (sort->killer2 != NoMove) list_add(&sort->list, sort->killer2);
    if (sort->refutation_move != NoMove && sort->refutation_move != sort->killer1 &&
        sort->refutation_move != sort->killer2) {
        list_add(&sort->list, sort->refutation_move);
    }
}

// Fills the list for the next stage; false at the end of the program.
bool next_stage(sort_t* sort) {
    const int stage = Code[sort->stage_pos];
    board_t* board = sort->board;
    switch (stage) {
        case StageTrans:
            list_clear(&sort->list);
            if (sort->trans_move != NoMove) list_add(&sort->list, sort->trans_move);
            sort->test = TestTransMove;
            break;
        case StageGoodCapture:
            gen_captures(&sort->list, board);
            note_captures(&sort->list, board);
            list_clear(&sort->bad);
            sort->test = TestGoodCapture;
            break;
        case StageBadCapture:
            list_copy(&sort->list, &sort->bad);
            sort->test = TestBadCapture;
            break;
        case StageKiller:
            fill_killers(sort);
            sort->test = TestKiller;
            break;
        case StageQuiet:
            gen_legal_quiet_moves(&sort->list, board);
            note_quiets(&sort->list, board, sort->tables);
            sort->test = TestQuiet;
            break;
        case StageEvasionQS:
            gen_pseudo_evasions(&sort->list, board, sort->attack);
            note_evasions_qs(&sort->list, board);
            sort->test = TestEvasionQS;
            break;
        case StageCaptureQS:
            gen_captures(&sort->list, board);
            note_captures(&sort->list, board);
            sort->test = TestCaptureQS;
            break;
        case StageCheckQS:
            gen_quiet_checks(&sort->list, board);
            sort->test = TestCheckQS;
            break;
        default:
            // The end stays the end however often the picker is asked again.
            list_clear(&sort->list);
            sort->list_pos = 0;
            return false;
    }
    sort->stage_pos++;
    sort->list_pos = 0;
    return true;
}

int pick(sort_t* sort) {
    for (;;) {
        while (sort->list_pos < sort->list.size) {
            const int move = sort->list.moves[sort->list_pos++];
            sort->history_move = NoMove;
            if (sort->test == TestCaptureQS) trans_prefetch(Trans, move_do_key(sort->board, move));
            if (accept(sort, move)) return move;
        }
        // The end, where most pickers stop, is told without the call.
        if (Code[sort->stage_pos] == StageEnd || !next_stage(sort)) return NoMove;
    }
}

// Halves all scores alike, which keeps their relative order apart from rounding: 2100 becomes
// 1050, and -5 becomes -2.
void halve_history(sort_tables_t* tables) {
    for (int16_t& entry : tables->history) entry = static_cast<int16_t>((entry + 1) / 2);
}

// Rounding up keeps both counts at 1 or more and the hits no greater than the total: 1 of 2048
// becomes 1 of 1024.
void halve_hits(sort_tables_t* tables, int index) {
    tables->hist_hit[index] = static_cast<uint16_t>((tables->hist_hit[index] + 1) / 2);
    tables->hist_tot[index] = static_cast<uint16_t>((tables->hist_tot[index] + 1) / 2);
}

// The board must stand after last_move, because the man is looked up on its target square. The
// entry is keyed by that man and by both squares of the move.
uint16_t* refutation_of(int last_move, const board_t* board, sort_tables_t* tables) {
    const int piece = last_mover(last_move, board);
    return &tables->refutation[PieceTo12[piece]][(last_move >> 6) & 63][last_move & 63];
}

} // namespace

// The counts start at 1 of 1, so a quiet move without a record has the full ratio HistoryMax.
void sort_clear(sort_tables_t* tables) {
    memset(tables->killer, 0, sizeof(tables->killer));
    memset(tables->refutation, 0, sizeof(tables->refutation));
    memset(tables->history, 0, sizeof(tables->history));
    for (int i = 0; i < HistorySize; i++) tables->hist_hit[i] = tables->hist_tot[i] = 1;
}

void sort_init(sort_t* sort, board_t* board, const attack_t* attack, int height, int trans_move,
               int last_move, sort_tables_t* tables) {
    sort->board = board;
    sort->attack = attack;
    sort->tables = tables;
    sort->trans_move = trans_move;
    // Killers and refutation are copied once for the node. The killer stage and the quiet filter
    // then agree even if the tables change while the moves are being searched.
    sort->killer1 = tables->killer[height][0];
    sort->killer2 = tables->killer[height][1];
    sort->refutation_move = NoMove;
    // Without a real previous move there is no man to look up, hence no refutation.
    if (last_move != NoMove && last_move != NullMove) {
        sort->refutation_move = *refutation_of(last_move, board, tables);
    }
    sort->history_move = NoMove;

    if (attack_is_check(attack)) {
        gen_legal_evasions(&sort->list, board, attack);
        note_moves(&sort->list, board, height, trans_move, tables);
        list_sort(&sort->list);
        sort->test = TestLegal;
        // The list is already complete, so the program resumes at StageEnd and pick stops once the
        // evasions run out.
        sort->stage_pos = PosLegalEvasion + 1;
    } else {
        list_clear(&sort->list);
        sort->test = TestNone;
        sort->stage_pos = PosFullWidth;
    }
    sort->list_pos = 0;
}

int sort_next(sort_t* sort) { return pick(sort); }

// Must be called before the picked move is made, since the history index reads the man on its
// origin square. Moves from stages other than the quiet one, evasions included, return HistoryMax.
int sort_move_value(const sort_t* sort) {
    if (sort->history_move == NoMove) return HistoryMax;
    return history_ratio(sort->history_move, sort->board, sort->tables);
}

void sort_init_qs(sort_t* sort, board_t* board, const attack_t* attack, bool checks) {
    sort->board = board;
    sort->attack = attack;
    // Quiescence ordering reads no history, and history_move stays NoMove, so the tables are not
    // needed.
    sort->tables = nullptr;
    sort->trans_move = NoMove;
    sort->killer1 = sort->killer2 = sort->refutation_move = NoMove;
    sort->history_move = NoMove;
    list_clear(&sort->list);
    sort->list_pos = 0;
    sort->test = TestNone;
    // In check the checks flag has no effect: all evasions are considered, quiet ones too.
    if (attack_is_check(attack)) {
        sort->stage_pos = PosEvasionQS;
    } else {
        sort->stage_pos = checks ? PosCheckQS : PosCaptureQS;
    }
}

int sort_next_qs(sort_t* sort) { return pick(sort); }

// Needs the board as it stood before the move, like the other updates that take the history index.
// Tactical moves are ignored, as their order comes from capture_value.
void good_move(int move, const board_t* board, int depth, int height, sort_tables_t* tables) {
    if (move_is_tactical(move, board)) return;
    uint16_t* killers = tables->killer[height];
    // Shifting only when the move is new keeps the same move from filling both slots.
    if (killers[0] != move) {
        killers[1] = killers[0];
        killers[0] = static_cast<uint16_t>(move);
    }
    int16_t& entry = tables->history[history_index(move, board)];
    entry = static_cast<int16_t>(entry + depth * depth);
    // At depth 10 a score of 2000 rises to 2100, and the halving brings it to 1050.
    if (entry > HistoryScoreLimit) halve_history(tables);
}

// The penalty is the plain depth against the squared depth of a reward: at depth 8 a failure costs
// 8 where a success earns 64.
void bad_move(int move, const board_t* board, int depth, sort_tables_t* tables) {
    if (move_is_tactical(move, board)) return;
    int16_t& entry = tables->history[history_index(move, board)];
    entry = static_cast<int16_t>(entry - depth);
    if (entry > HistoryScoreLimit) halve_history(tables);
}

void history_good(int move, const board_t* board, sort_tables_t* tables) {
    if (move_is_tactical(move, board)) return;
    const int index = history_index(move, board);
    tables->hist_hit[index]++;
    tables->hist_tot[index]++;
    if (tables->hist_tot[index] > HistoryCountLimit) halve_hits(tables, index);
}

// Raising the total alone lowers the ratio: from 1 of 1, one failure gives half of HistoryMax.
void history_bad(int move, const board_t* board, sort_tables_t* tables) {
    if (move_is_tactical(move, board)) return;
    const int index = history_index(move, board);
    tables->hist_tot[index]++;
    if (tables->hist_tot[index] > HistoryCountLimit) halve_hits(tables, index);
}

// Replaces whatever reply was stored. Unlike sort_init it does not filter last_move, so the caller
// must pass a real move and a board on which it has been played.
void refutation_update(int move, int last_move, const board_t* board, sort_tables_t* tables) {
    *refutation_of(last_move, board, tables) = static_cast<uint16_t>(move);
}

// Only assigns the values; the caller sorts. The tests run from the table move down, so a table
// move that is also a capture or killer keeps the top value.
void note_moves(list_t* list, const board_t* board, int height, int trans_move,
                const sort_tables_t* tables) {
    if (list->size <= 1) return;
    for (int i = 0; i < list->size; i++) {
        const int move = list->moves[i];
        int value;
        if (move == trans_move) {
            value = TransMoveValue;
        } else if (move_is_tactical(move, board)) {
            if (capture_is_good(move, board)) {
                value = capture_value(move, board) + GoodCaptureOffset;
            } else {
                value = capture_value(move, board) + BadCaptureOffset;
            }
        } else if (move == tables->killer[height][0]) {
            value = FirstKillerValue;
        } else if (move == tables->killer[height][1]) {
            value = SecondKillerValue;
        } else {
            value = tables->history[history_index(move, board)] - QuietOffset;
        }
        list->values[i] = value_to_int16(value);
    }
}
