// Endgame knowledge. Every rule is written for a pawn on files a to d
// moving up the board; positions are mirrored and flipped into that frame.

#include "recog.h"

#include "board/attack.h"
#include "board/vector.h"

namespace {

// Answers two questions about small endings: recog_draw says whether a position with few men is a
// draw outright, and recog_scale_rules lowers the scale factors where a win is unlikely. Both
// start from the material record, whose ending code and flags choose the rule. The squares are
// brought into the common frame by draw_init_list, as a list with the pawn's side first, or by
// normalise for three squares. The rules then read fixed positions of that list, so its order is
// part of their contract. A false result means that no rule applied, not that the position is won.
int mirror_file(int sq) { return sq ^ 0x0F; }
int flip_rank(int sq) { return sq ^ 0xF0; }
int file_of(int sq) { return square_file(sq); }
int rank_of(int sq) { return square_rank(sq); }

bool same_colour_squares(int a, int b) { return square_colour(a) == square_colour(b); }

// Does the bishop stand on or see along a diagonal any square of the
// pawn's path, with only `blocker` able to block the diagonals?
bool bishop_guards_path(int bishop, int path_start, int path_end, int blocker) {
    // One step of 16 is one rank up the file. The pawn's own king is not considered as a blocker.
    for (int sq = path_start; sq <= path_end; sq += 16) {
        if (sq == bishop) return true;
        const int inc = delta_inc_line(sq - bishop);
        // Skips squares that do not share a diagonal with the bishop.
        if (inc != 15 && inc != -15 && inc != 17 && inc != -17) continue;
        bool blocked = false;
        for (int s = bishop + inc; s != sq; s += inc) {
            if (s == blocker) blocked = true;
        }
        if (!blocked) return true;
    }
    return false;
}

bool knight_guards_path(int knight, int path_start, int path_end) {
    for (int sq = path_start; sq <= path_end; sq += 16) {
        if (sq == knight) return true;
        const int delta = sq - knight;
        // The range is tested before delta_mask is asked; 119 is the difference from a1 to h8, 7 *
        // 16 + 7, the largest between two squares.
        if (delta >= -119 && delta <= 119 && (delta_mask(delta) & KnightBit) != 0) return true;
    }
    return false;
}

int promotion_square(int pawn) { return square_make(file_of(pawn), Rank8); }

// KBK-style tests: [pawn side's king, pawn, defending king, piece].
bool draw_kbkp(const int list[]) {
    // The path starts on the square in front of the pawn. Whose move it is does not enter this
    // rule.
    const int pawn = list[1], king = list[2], bishop = list[3];
    return bishop_guards_path(bishop, pawn + 16, promotion_square(pawn), king);
}

bool draw_knkp(const int list[]) {
    const int pawn = list[1], knight = list[3];
    // On the rook file a knight that reaches only a8 does not count. With the pawn on a7 the path
    // is empty and the result is false.
    const int end = file_of(pawn) == FileA ? promotion_square(pawn) - 16 : promotion_square(pawn);
    return knight_guards_path(knight, pawn + 16, end);
}

bool draw_knpk(const int list[]) {
    // With a piece on the pawn's side the list is king, piece, pawn, then the defending king.
    const int pawn = list[2], defender = list[3];
    return pawn == A7 && distance(defender, A8) <= 1;
}

bool draw_krpkr(const int list[]) {
    const int king = list[0], rook = list[1], pawn = list[2], defender = list[3],
              defender_rook = list[4];
    const int prom = promotion_square(pawn);
    // Decides before the general test below: a defender on the promotion square holds only if his
    // rook stands on a file to the right of the pawn's.
    if (defender == prom) return file_of(pawn) < file_of(defender_rook);
    if (file_of(defender) == file_of(pawn) && rank_of(defender) > rank_of(pawn)) return true;
    // The stronger side's own rook blocks its pawn on the eighth rank, while the defender's rook
    // is on the pawn's file and his king on g7 or h7.
    if (rook == prom && rank_of(pawn) == Rank7 && (defender == G7 || defender == H7) &&
        file_of(defender_rook) == file_of(pawn)) {
        // The pawn's king must be further away when the defending rook stands on the fourth rank
        // or higher: more than 2, instead of more than 1 from below.
        if (rank_of(defender_rook) >= Rank4) return distance(king, pawn) > 2;
        return distance(king, pawn) > 1;
    }
    return false;
}

bool draw_kbpkb(const int list[]) {
    const int bishop = list[1], pawn = list[2], defender = list[3], defender_bishop = list[4];
    // Only bishops on opposite colours are judged; the defending bishop must then control a square
    // of the path.
    if (same_colour_squares(bishop, defender_bishop)) return false;
    return bishop_guards_path(defender_bishop, pawn + 16, promotion_square(pawn), defender);
}

// The colour whose pawn the ending is about.
int pawn_owner(int ending) {
    // An ending added to ending_is_draw with Black's pawn needs a case here, otherwise the list
    // would be built from White's side.
    switch (ending) {
        case EndingKQKP:
        case EndingKRKP:
        case EndingKBKP:
        case EndingKNKP:
        case EndingKKNP:
        case EndingKRKRP:
        case EndingKBKBP: return Black;
        default: return White;
    }
}

bool ending_is_draw(const board_t* board, int ending) {
    const int me = pawn_owner(ending);
    // 0 means that the pawn's side is to move, as in the rules called below.
    const int flag = board->side_to_move == me ? 0 : 1;
    // Room for 32 men and the closing NoSquare.
    int list[34];
    draw_init_list(list, board, me);
    switch (ending) {
        case EndingKQKP:
        // Mirrored endings share a rule, since the list already puts the pawn's side first.
        case EndingKPKQ: return draw_kpkq(list, flag);
        case EndingKRKP:
        case EndingKPKR: return draw_kpkr(list, flag);
        case EndingKBKP:
        case EndingKPKB: return draw_kbkp(list);
        case EndingKNKP:
        case EndingKPKN: return draw_knkp(list);
        case EndingKNPK:
        case EndingKKNP: return draw_knpk(list);
        case EndingKRPKR:
        case EndingKRKRP: return draw_krpkr(list);
        case EndingKBPKB:
        case EndingKBKBP: return draw_kbpkb(list);
        default: return false;
    }
}

bool has_bishop_on_colour(const board_t* board, int colour, int square_col) {
    // Starts at index 1 because the king holds index 0 of the piece list.
    for (const int* ptr = &board->piece_list[colour][1]; *ptr != NoSquare; ptr++) {
        if (piece_is_bishop(board->squares[*ptr]) && square_colour(*ptr) == square_col) return true;
    }
    return false;
}

void scale_for_colour(const board_t* board, const material_info_t* mat, const pawn_info_t* pawn,
                      int me, int scale[2]) {
    const int opp = colour_opp(me);
    const int flags = mat->side_flags[me];
    const int opp_king = king_square(board, opp);
    // Matters only to the two rules about a lone pawn file; the knight rule below takes its pawn
    // from the board.
    const int front = pawn->lone_file_front[me];

    if ((flags & WrongBishopFlag) != 0 && front != 0) {
        const int file = front & 0xF;
        if (file == FileA || file == FileH) {
            // This rule works on real squares, without the common frame, so both rook files and
            // both colours are handled here.
            const int prom = PromoteRank[me] | file;
            // The defending king holds the corner and no bishop can drive it out. A side without
            // bishops passes the second test too.
            if (distance(prom, opp_king) <= 1 &&
                !has_bishop_on_colour(board, me, square_colour(prom))) {
                scale[me] = 0;
            }
        }
    }
    if ((flags & BlockedPawnFlag) != 0 && front != 0) {
        // The king stands in front of the foremost pawn, on a square of the colour that no bishop
        // of `me` can attack.
        if (file_of(opp_king) == (front & 0xF) &&
            square_rank_relative(opp_king, me) > (front >> 4) &&
            !has_bishop_on_colour(board, me, square_colour(opp_king))) {
            scale[me] = 1;
        }
    }
    if ((flags & KnightPawnFlag) != 0) {
        // The flag is set for exactly one knight and one pawn, so the first list entry is the
        // pawn.
        const int pawn_sq = board->pawn_list[me][0];
        const int pawn_rank = square_rank_relative(pawn_sq, me);
        // The king blocks the file, and the pawn has not passed the sixth rank.
        if (file_of(opp_king) == file_of(pawn_sq) &&
            square_rank_relative(opp_king, me) > pawn_rank && pawn_rank <= Rank6) {
            scale[me] = 1;
        }
    }
}

// The rook-pawn rule: a rook pawn whose promotion square the defender holds,
// or whose king stands on the rook file with the defender on the c-file
// above the pawn. The latter is a win, not a draw, for a pawn on the
// seventh rank with its king behind it when its side is to move (it
// promotes with check: K a3, P a7 against K c8) or when the king guards it
// from a6 (the defender can reach neither b7 nor b8).
bool rook_pawn_draw(int pawn, int king, int defender, bool pawn_to_move) {
    if (file_of(pawn) != FileA) return false;
    if (distance(defender, A8) <= 1) return true;
    // The square behind the pawn is a6 here, as the pawn is on a7.
    if (rank_of(pawn) == Rank7 && rank_of(king) < Rank7 && (pawn_to_move || king == pawn - 16)) {
        return false;
    }
    // A pawn on a2 is treated as if on a3, because it can move two squares: a defender on c3 is
    // not far enough up, one on c4 is.
    const int pawn_rank = rank_of(pawn) == Rank2 ? Rank3 : rank_of(pawn);
    return file_of(king) == FileA && file_of(defender) == FileC && rank_of(defender) > pawn_rank;
}

// Normalises the squares of a single-pawn position: `pawn` on files a-d
// moving up. The others are moved with it.
void normalise(int colour, int* pawn, int* a, int* b) {
    // The rank is flipped for Black and then the file is mirrored: a black pawn on g5 becomes g4,
    // then b4.
    if (colour == Black) {
        *pawn = flip_rank(*pawn), *a = flip_rank(*a), *b = flip_rank(*b);
    }
    // The pawn alone decides whether to mirror, and the other two squares follow it.
    if (file_of(*pawn) > FileD) {
        *pawn = mirror_file(*pawn), *a = mirror_file(*a), *b = mirror_file(*b);
    }
}

bool kpk_recog(const board_t* board, int me) {
    const int opp = colour_opp(me);
    int pawn = board->pawn_list[me][0];
    int king = king_square(board, me);
    int defender = king_square(board, opp);
    normalise(me, &pawn, &king, &defender);
    // Expects exactly one pawn for `me`, as the material ending guarantees.
    return kpk_draw(pawn, king, defender, board->side_to_move == me ? 0 : 1);
}

bool kbpk_recog(const board_t* board, int me) {
    const int opp = colour_opp(me);
    int pawn = board->pawn_list[me][0];
    int bishop = board->piece_list[me][1];
    int defender = king_square(board, opp);
    normalise(me, &pawn, &bishop, &defender);
    // Mirroring changes square colours, but the bishop moves with the pawn, so comparing it with
    // a8 also answers for a pawn on the h-file.
    return file_of(pawn) == FileA && distance(defender, A8) <= 1 &&
           square_colour(bishop) != square_colour(A8);
}

} // namespace

// The order is the pawn side's king, its pieces and its pawns, then the same for the other side,
// closed by NoSquare. The caller's array must have room for the closing entry.
void draw_init_list(int list[], const board_t* board, int pawn_colour) {
    const int me = pawn_colour, opp = colour_opp(me);
    int pos = 0;
    for (const int* ptr = board->piece_list[me]; *ptr != NoSquare; ptr++) list[pos++] = *ptr;
    for (const int* ptr = board->pawn_list[me]; *ptr != NoSquare; ptr++) list[pos++] = *ptr;
    for (const int* ptr = board->piece_list[opp]; *ptr != NoSquare; ptr++) list[pos++] = *ptr;
    for (const int* ptr = board->pawn_list[opp]; *ptr != NoSquare; ptr++) list[pos++] = *ptr;
    list[pos] = NoSquare;

    const int first_pawn = board->pawn_list[me][0];
    // The first pawn decides the mirroring for the whole list, which suits endings with a single
    // pawn. Without a pawn the files stay as they are.
    if (first_pawn != NoSquare && file_of(first_pawn) > FileD) {
        // Stops before the closing entry, which must not be transformed.
        for (int i = 0; i < pos; i++) list[i] = mirror_file(list[i]);
    }
    if (me == Black) {
        for (int i = 0; i < pos; i++) list[i] = flip_rank(list[i]);
    }
}

bool draw_kpkq(const int list[], int flag) {
    // Here `defender` is the pawn's own king and `king` belongs to the queen's side, the reverse
    // of the rules above.
    const int defender = list[0], pawn = list[1], king = list[2], queen = list[3];
    const bool queen_to_move = flag == 1;
    int threshold;
    // Only pawns on a7 and c7 are handled; mirroring brings those on h7 and f7 here as well.
    if (pawn == A7) {
        if (defender == B7 || defender == B8) {
            // With the queen to move her king must be one step further away for the draw.
            threshold = queen_to_move ? 4 : 3;
        } else if (defender == A8) {
            // With the pawn's king on a8 and the queen to move, the draw is claimed only when she
            // is on the b-file.
            if (queen_to_move && file_of(queen) != FileB) return false;
            threshold = 4;
        } else if (defender == C7 || defender == C8) {
            // A queen on the promotion square stops the pawn for good.
            if (queen == A8) return false;
            if (queen_to_move && file_of(queen) != FileB) return false;
            threshold = 4;
        } else {
            return false;
        }
        return distance(king, A8) > threshold;
    }
    if (pawn == C7) {
        // The defending king directly behind c7 as seen from the queen
        // shields the pawn once more.
        const bool shielded = delta_inc_line(C7 - queen) == defender - C7;
        if (defender == C8) {
            threshold = queen_to_move ? 5 : 4;
        } else if (defender == B7 || defender == B8) {
            threshold = (queen_to_move ? 3 : 2) + (shielded ? 1 : 0);
        } else if (defender == D7 || defender == D8) {
            threshold = (queen_to_move ? 4 : 3) + (shielded ? 1 : 0);
        } else if (defender == A7 || defender == A8) {
            if (queen == C8) return false;
            if (queen_to_move && file_of(queen) != FileB) return false;
            threshold = 3;
        } else if (defender == E7 || defender == E8) {
            if (queen == C8) return false;
            if (queen_to_move && file_of(queen) != FileD) return false;
            threshold = 4;
        } else {
            return false;
        }
        // The draw needs the queen's king beyond the threshold, measured from the promotion
        // square.
        return distance(king, C8) > threshold;
    }
    return false;
}

bool draw_kpkr(const int list[], int flag) {
    // Again `defender` is the pawn's king and `king` the rook's.
    const int defender = list[0], pawn = list[1], king = list[2], rook = list[3];
    const int d = distance(pawn, defender);
    if (d > 2) return false;
    if (d == 2) {
        const int rank_diff = rank_of(defender) - rank_of(pawn);
        // At distance 2 the pawn's king may be at most one rank above or below the pawn.
        if (rank_diff > 1 || rank_diff < -1) return false;
        // With the rook to move it must already stand on the file between king and pawn: pawn on
        // the a-file, king on the c-file, rook on the b-file.
        if (flag == 1 && file_of(rook) != (file_of(defender) + file_of(pawn)) / 2) return false;
    }
    const int prom = promotion_square(pawn);
    // A race count. With both distances 2, n starts at 4; a rook off the eighth rank and off the
    // pawn's file makes it 3 and the pawn's move 2, so a rook's king at distance 3 or more gives a
    // draw.
    int n = distance(prom, defender) + distance(prom, pawn);
    // The king has to step off the promotion square first. With the pawn on the seventh rank the
    // next test holds too, and n grows by 2.
    if (defender == prom) n++;
    if (defender == pawn + 16) {
        if (file_of(pawn) == FileA) return false;
        n++;
    }
    if (rank_of(rook) != Rank8 && file_of(rook) != file_of(pawn)) n--;
    if (flag == 0) n--;
    return n < distance(prom, king);
}

bool kpk_draw(int pawn, int king, int defender, int flag) {
    const int rank = rank_of(pawn);
    const bool pawn_to_move = flag == 0;
    // Diagonally behind the pawn; a king directly behind it is not included.
    const bool king_behind = king == pawn - 15 || king == pawn - 17;
    const bool king_beside = king == pawn - 1 || king == pawn + 1;

    // The defender stands right in front of the pawn, which is a draw up to the sixth rank.
    if (defender == pawn + 16) {
        if (rank <= Rank6) return true;
        // On the seventh rank the move matters. With pawn e7, king d6 and defender e8, White to
        // move must give up the pawn or stalemate, but Black to move has to leave e8.
        if (pawn_to_move)
            return king_behind ? true : rook_pawn_draw(pawn, king, defender, pawn_to_move);
        return king_behind ? rook_pawn_draw(pawn, king, defender, pawn_to_move) : true;
    }
    if (defender == pawn + 32) {
        // With the defender two squares ahead, the sixth rank is the only one left after this
        // test.
        if (rank <= Rank5) return true;
        if (!pawn_to_move) return true;
        // Pawn e6 with its king on d6 against e8: the pawn's advance to e7 forces the defender
        // away, so just the rook-pawn rule can still give a draw.
        return king_beside ? rook_pawn_draw(pawn, king, defender, pawn_to_move) : true;
    }
    const bool king_in_front =
        (king == pawn + 15 || king == pawn + 16 || king == pawn + 17) && rank <= Rank4;
    // The kings face each other with one rank between them, so the side that must move gives way:
    // a draw if it is the pawn's side.
    if ((king_beside || king_in_front) && defender == king + 32) {
        return pawn_to_move ? true : rook_pawn_draw(pawn, king, defender, pawn_to_move);
    }
    return rook_pawn_draw(pawn, king, defender, pawn_to_move);
}

void recog_scale_rules(const board_t* board, const material_info_t* mat, const pawn_info_t* pawn,
                       int scale[2]) {
    for (int me = 0; me < ColourNb; me++) {
        // Factors that no rule touches keep the values the caller passed in.
        if ((mat->side_flags[me] & ScaleRuleFlags) != 0) {
            scale_for_colour(board, mat, pawn, me, scale);
        }
    }
    if (mat->ending != EndingNone && ending_is_draw(board, mat->ending)) {
        // A recognised draw leaves both sides a sixteenth of the score, not zero.
        scale[White] = scale[Black] = 1;
    }
}

// The rules of the lone pawn file: the wrong bishop and the blocked pawn.
bool recog_scale_reads_pawns(const material_info_t* mat) {
    const int flags = mat->side_flags[White] | mat->side_flags[Black];
    // The knight rule is left out because it uses the board's pawn list and not the pawn record.
    return (flags & (WrongBishopFlag | BlockedPawnFlag)) != 0;
}

bool recog_draw(board_t* board, eval_state_t* state) {
    // The largest endings judged below have four men with the kings, so larger positions leave
    // before the table is asked.
    if (board->total_pieces > 4) return false;
    material_info_t mat;
    material_get_info(&mat, board, &state->materials, &state->settings.material);
    if ((mat.draw_flags & DrawCandidateFlag) == 0) return false;

    switch (mat.ending) {
        case EndingKK:
        case EndingKBK:
        case EndingKKB:
        case EndingKNK:
        case EndingKKN: return true;
        case EndingKPK: return kpk_recog(board, White);
        case EndingKKP: return kpk_recog(board, Black);
        case EndingKBKB: {
            const int w = board->piece_list[White][1], b = board->piece_list[Black][1];
            // Bishops on squares of one colour are a draw; on opposite colours no draw is claimed.
            return same_colour_squares(w, b);
        }
        case EndingKBPK: return kbpk_recog(board, White);
        case EndingKKBP: return kbpk_recog(board, Black);
        default: return false;
    }
}
