// Material evaluation from the ten piece counts alone.

#include "material.h"

#include "base/option.h"
#include "base/util.h"
#include "board/value.h"

namespace {

// Turns the piece counts of both colours into one record: scores, phase, ending code, flags and
// scale factors. material_get_info asks the cache by material key and lets material_comp_info fill
// the record when needed; that function takes the counts, names the ending first because the draw
// flags and the last scale override depend on it, then derives the rest. No square is read, so
// positions with equal counts can share a record. material_side_scores reuses men_score to give
// one side's part without the terms that compare both sides.
constexpr int PawnOpening = 75, PawnEndgame = 90;
constexpr int KnightOpening = 325, KnightEndgame = 310;
constexpr int BishopOpening = 325, BishopEndgame = 320;
constexpr int RookOpening = 490, RookEndgame = 510;
constexpr int QueenOpening = 975, QueenEndgame = 1000;
constexpr int BishopPairOpening = 45, BishopPairEndgame = 65;

// One colour's counts.
struct counts_t {
    int p, n, b, r, q;
    int pieces() const { return n + b + r + q; }
    int men() const { return p + pieces(); }
    int minors() const { return n + b; }
    // Counts in minor pieces: a minor is 1, a rook 2, a queen 4, so rook and two bishops weigh 4.
    int weight() const { return n + b + 2 * r + 4 * q; }
    int majors() const { return r + 2 * q; }
};

// The counts are interleaved by colour, two entries per kind, so colour must be 0 or 1; the rooks
// of colour 1 are at index 7. The initialiser relies on the field order p, n, b, r, q.
counts_t counts_of(const board_t* board, int colour) {
    const int* k = board->kind_count;
    return {k[0 + colour], k[2 + colour], k[4 + colour], k[6 + colour], k[8 + colour]};
}

// Kings are not counted. The number of men on both sides is fixed before the kinds are tested, so
// a test such as w.p == 1 with one man proves that there is nothing else.
ending_t ending_of(const counts_t& w, const counts_t& b) {
    const int wt = w.men(), bt = b.men();
    if (wt == 0 && bt == 0) return EndingKK;
    if (bt == 0 && wt == 1) {
        if (w.p == 1) return EndingKPK;
        if (w.n == 1) return EndingKNK;
        if (w.b == 1) return EndingKBK;
        // A lone rook or queen against a bare king ends here, as it has no code of its own.
        return EndingNone;
    }
    if (wt == 0 && bt == 1) {
        if (b.p == 1) return EndingKKP;
        if (b.n == 1) return EndingKKN;
        if (b.b == 1) return EndingKKB;
        return EndingNone;
    }
    if (wt == 1 && bt == 1) {
        if (w.q == 1 && b.q == 1) return EndingKQKQ;
        if (w.q == 1 && b.p == 1) return EndingKQKP;
        if (w.p == 1 && b.q == 1) return EndingKPKQ;
        if (w.r == 1 && b.r == 1) return EndingKRKR;
        if (w.r == 1 && b.p == 1) return EndingKRKP;
        if (w.p == 1 && b.r == 1) return EndingKPKR;
        if (w.b == 1 && b.b == 1) return EndingKBKB;
        if (w.b == 1 && b.p == 1) return EndingKBKP;
        if (w.p == 1 && b.b == 1) return EndingKPKB;
        if (w.n == 1 && b.n == 1) return EndingKNKN;
        if (w.n == 1 && b.p == 1) return EndingKNKP;
        if (w.p == 1 && b.n == 1) return EndingKPKN;
        return EndingNone;
    }
    if (wt == 2 && bt == 0) {
        if (w.b == 1 && w.p == 1) return EndingKBPK;
        if (w.n == 1 && w.p == 1) return EndingKNPK;
        return EndingNone;
    }
    if (wt == 0 && bt == 2) {
        if (b.b == 1 && b.p == 1) return EndingKKBP;
        if (b.n == 1 && b.p == 1) return EndingKKNP;
        return EndingNone;
    }
    if (wt == 2 && bt == 1) {
        if (w.r == 1 && w.p == 1 && b.r == 1) return EndingKRPKR;
        if (w.b == 1 && w.p == 1 && b.b == 1) return EndingKBPKB;
        return EndingNone;
    }
    if (wt == 1 && bt == 2) {
        if (w.r == 1 && b.r == 1 && b.p == 1) return EndingKRKRP;
        if (w.b == 1 && b.b == 1 && b.p == 1) return EndingKBKBP;
        return EndingNone;
    }
    return EndingNone;
}

int draw_flags_of(const counts_t& w, const counts_t& b, ending_t ending) {
    int flags = 0;
    // Pawns count as well as rooks and queens: true means that at most knights and bishops are
    // left.
    const bool no_heavy = w.p + w.r + w.q + b.p + b.r + b.q == 0;
    if (no_heavy) {
        // One minor piece or none is a candidate by itself; of the endings with two, only bishop
        // against bishop is, and recog_draw then compares their square colours.
        if (w.minors() + b.minors() < 2 || ending == EndingKBKB) flags |= DrawCandidateFlag;
    } else if (ending == EndingKPK || ending == EndingKKP || ending == EndingKBPK ||
               ending == EndingKKBP) {
        flags |= DrawCandidateFlag;
    }
    const int pawn_diff = w.p > b.p ? w.p - b.p : b.p - w.p;
    // One bishop each and otherwise only pawns, at most two apart. With no pawns left this flag is
    // set together with the candidate flag.
    if (w.b == 1 && b.b == 1 && w.n + w.r + w.q + b.n + b.r + b.q == 0 && pawn_diff <= 2) {
        flags |= BishopEndingFlag;
    }
    return flags;
}

int side_flags_of(const counts_t& me, const counts_t& opp) {
    int flags = 0;
    // No bishop is required, so a side with pawns alone also gets the flag.
    const bool bishops_and_pawns = me.n + me.r + me.q == 0 && me.p >= 1;
    if (bishops_and_pawns) flags |= WrongBishopFlag;
    if (bishops_and_pawns && me.b <= 1 && opp.pieces() >= 1) flags |= BlockedPawnFlag;
    if (me.n == 1 && me.p == 1 && me.b + me.r + me.q == 0 && opp.pieces() >= 1) {
        flags |= KnightPawnFlag;
    }
    // The queen is itself one of the pieces, so a queen and a knight, or two queens, are enough.
    if (opp.q >= 1 && opp.pieces() >= 2) flags |= KingSafetyFlag;
    return flags;
}

// How much of an advantage of `me` counts, in sixteenths: 16 leaves it whole, 0 makes it a draw.
// The tests run from special to general, and the first match decides.
int scale_of(const counts_t& me, const counts_t& opp) {
    const int weight = me.weight();
    const int majors = me.majors();
    if (me.p == 0) {
        if (weight == 1) return 0;
        // Two knights keep a sixteenth only against an opponent who has pawns and no pieces.
        if (weight == 2 && me.n == 2) return opp.weight() == 0 && opp.p > 0 ? 1 : 0;
        // This must come before the general test, which would give two bishops against a knight 2
        // (2 - 1 = 1) instead of 8.
        if (weight == 2 && me.b == 2 && opp.weight() == 1 && opp.n == 1) return 8;
        // Rook against knight gives 2 - 1 = 1 and is scaled to 2; rook against a bare king gives 2
        // and stays at 16.
        if (weight - opp.weight() <= 1 && majors <= 2) return 2;
        return 16;
    }
    if (me.p == 1) {
        // The opponent may give up a piece for the last pawn.
        int opp_weight;
        // A minor piece is given up before a rook. With neither there is nothing to give up, and
        // the score stays whole.
        if (opp.minors() > 0) {
            opp_weight = opp.weight() - 1;
        } else if (opp.r > 0) {
            opp_weight = opp.weight() - 2;
        } else {
            return 16;
        }
        if (weight == 1 || (weight == 2 && me.n == 2)) return 4;
        // Rook and pawn against rook and knight: the opponent keeps 3 - 1 = 2, the difference is
        // 0, so 8. Against a lone rook it is 2 - 0 = 2, so 16.
        if (weight - opp_weight <= 1 && majors <= 2) return 8;
        return 16;
    }
    return 16;
}

int phase_of(const counts_t& w, const counts_t& b) {
    // The full set makes 8 minors + 2 * 4 rooks + 4 * 2 queens = 24, so the phase starts at 0 and
    // grows as pieces leave.
    int phase = 24 - (w.minors() + b.minors()) - 2 * (w.r + b.r) - 4 * (w.q + b.q);
    // Promotions can take the sum past 24.
    if (phase < 0) phase = 0;
    // Rounds to the nearest of 256 steps: with only the queens gone, 8 of 24 gives (2048 + 12) /
    // 24 = 85.
    return (phase * 256 + 12) / 24;
}

int sum(const counts_t& c, int p, int n, int b, int r, int q) {
    return c.p * p + c.n * n + c.b * b + c.r * r + c.q * q;
}

// One side's men and its bishop pair, opening and endgame, before the
// weight: the part of the score that belongs to that side alone.
void men_score(const counts_t& c, int score[2]) {
    score[0] = sum(c, PawnOpening, KnightOpening, BishopOpening, RookOpening, QueenOpening);
    score[1] = sum(c, PawnEndgame, KnightEndgame, BishopEndgame, RookEndgame, QueenEndgame);
    if (c.b >= 2) score[0] += BishopPairOpening, score[1] += BishopPairEndgame;
}

void scores_of(const counts_t& w, const counts_t& b, const material_weights_t* weights,
               int* opening, int* endgame) {
    int white[2], black[2];
    men_score(w, white);
    men_score(b, black);
    int op = white[0] - black[0];
    int eg = white[1] - black[1];

    // The side ahead in pieces but behind in pawns is credited for the trade.
    const int w_pieces = 325 * w.minors() + 490 * w.r + 975 * w.q;
    // These fixed values only decide who is ahead in pieces; they are apart from the opening and
    // endgame values above.
    const int b_pieces = 325 * b.minors() + 490 * b.r + 975 * b.q;
    if (w_pieces > b_pieces && w.p < b.p) {
        op += weights->exchange_bonus, eg += weights->exchange_bonus;
    } else if (w_pieces < b_pieces && w.p > b.p) {
        op -= weights->exchange_bonus, eg -= weights->exchange_bonus;
    }

    // Pure pawn endings replace the sums computed so far: three pawns against two score 150 in
    // both columns.
    if (w.pieces() == 0 && b.pieces() == 0) op = eg = 150 * (w.p - b.p);

    if (w.pieces() == 1 && w.r == 1 && b.pieces() == 1 && b.r == 1) {
        if (w.p > b.p) eg -= weights->rook_pawn_penalty;
        if (w.p < b.p) eg += weights->rook_pawn_penalty;
    }

    // With two pieces and one queen, the other piece is single. Queen and knight get 10 over queen
    // and bishop, in the endgame column alone.
    if (w.pieces() == 2 && w.q == 1 && b.pieces() == 2 && b.q == 1) {
        if (w.n == 1 && b.b == 1) eg += 10;
        if (w.b == 1 && b.n == 1) eg -= 10;
    }

    *opening = op * weights->weight / 256;
    *endgame = eg * weights->weight / 256;
}

} // namespace

void material_weights_read(material_weights_t* weights) {
    weights->weight = option_get_weight("Material");
    weights->exchange_bonus = option_get_int("Vireo Exchange Bonus");
    weights->rook_pawn_penalty = option_get_int("Vireo Rook Pawn Endgame Penalty");
    // "Vireo King Pawn Endgame Bonus" is a listed option that no term reads.
}

void material_comp_info(material_info_t* info, const board_t* board,
                        const material_weights_t* weights) {
    const counts_t w = counts_of(board, White);
    const counts_t b = counts_of(board, Black);
    const ending_t ending = ending_of(w, b);
    info->ending = ending;
    info->draw_flags = static_cast<uint8_t>(draw_flags_of(w, b, ending));
    info->side_flags[White] = static_cast<uint8_t>(side_flags_of(w, b));
    info->side_flags[Black] = static_cast<uint8_t>(side_flags_of(b, w));
    info->scale[White] = static_cast<uint8_t>(scale_of(w, b));
    info->scale[Black] = static_cast<uint8_t>(scale_of(b, w));
    // Must follow scale_of, which gives these endings 2 per side: equal weights differ by 0,
    // within its limit of 1.
    if (ending == EndingKQKQ || ending == EndingKRKR) info->scale[White] = info->scale[Black] = 0;
    info->phase = static_cast<int16_t>(phase_of(w, b));
    int opening, endgame;
    scores_of(w, b, weights, &opening, &endgame);
    // The largest weights can carry a score past the 16-bit field.
    info->opening = value_to_int16(opening);
    info->endgame = value_to_int16(endgame);
}

// Dividing per side can differ by one from the record, which divides the difference. At weight 128
// a knight against knight and pawn gives 162 - 200 = -38 here, but -75 * 128 / 256 = -37 in the
// record's opening score.
void material_side_scores(const board_t* board, int colour, const material_weights_t* weights,
                          int score[2]) {
    men_score(counts_of(board, colour), score);
    score[0] = score[0] * weights->weight / 256;
    score[1] = score[1] * weights->weight / 256;
}

void material_get_info(material_info_t* info, const board_t* board, material_cache_t* cache,
                       const material_weights_t* weights) {
    // The weights are not part of the key, so a record made with other weights would be found
    // again just the same.
    cache_get(cache, board->material_key, info, [board, weights](material_info_t* record) {
        material_comp_info(record, board, weights);
    });
}
