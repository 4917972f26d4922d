// The evaluation's table.

#include "explain.h"

#include <cstdio>

#include "base/send.h"

namespace {

// Prints one evaluation as text: the position is copied, evaluated once with a freshly allocated
// state, and the record filled on the way is laid out as a table with notes below it. The row
// number ties the parts together, since names, per-side parts, totals and reached flags are looked
// up by it. The columns are fixed-width strings, so the header, the rule and the row format have
// to change together.
constexpr const char* RowNames[RowNb] = {
    "Material",       "Piece-square", "Side to move", "Patterns",
    "Pawn structure", "King safety",  "Passed pawns", "Piece activity",
};
constexpr const char* Rule = "-----------------+---------------+---------------+---------------";

// The row's terms in the evaluation's record, White's point of view.
const int* row_total(const eval_terms_t* terms, int row) {
    // The order must match RowNames and the row numbers that index sides and evaluated; a swapped
    // pair would print one term's total beside another's name.
    const int* const totals[RowNb] = {terms->material, terms->pst,  terms->tempo,  terms->pattern,
                                      terms->pawn,     terms->king, terms->passed, terms->activity};
    return totals[row];
}

// The opening and endgame columns, or dashes for a row the evaluation did
// not reach.
void pair_text(char text[], int size, const int pair[2], bool reached) {
    // Both branches give 14 characters for numbers of up to six, which with the space after them
    // fill the 15 dashes of a Rule column.
    if (reached) {
        snprintf(text, size, " %6d %6d", pair[0], pair[1]);
    } else {
        snprintf(text, size, " %6s %6s", "--", "--");
    }
}

void send_row(const eval_terms_t* terms, int row) {
    const bool reached = terms->evaluated[row];
    char white[24], black[24], total[24];
    pair_text(white, sizeof(white), terms->sides[row][White], reached);
    pair_text(black, sizeof(black), terms->sides[row][Black], reached);
    pair_text(total, sizeof(total), row_total(terms, row), reached);
    send("%16s |%s |%s |%s", RowNames[row], white, black, total);
}

void send_table(const eval_terms_t* terms) {
    send("%16s |     White     |     Black     |     Total", "Term");
    send("%16s |   Open    End |   Open    End |   Open    End", "");
    send("%s", Rule);
    for (int row = 0; row < RowNb; row++) send_row(terms, row);
    send("%s", Rule);
}

void send_notes(const board_t* board, const eval_terms_t* terms) {
    send("Phase %d of 256 (0 opening, 256 endgame); blended %d, White's point of view",
         terms->phase, terms->blended);
    send("Endgame scaling (sixteenths): White %d, Black %d", terms->scale[White],
         terms->scale[Black]);
    // A blended score of 0 picks White, but the scaling note below excludes 0, so that choice has
    // no effect.
    const int ahead = terms->blended >= 0 ? White : Black;
    // A tempo row that was not reached is read as the sign that the evaluation stopped at a
    // recognised draw.
    if (!terms->evaluated[RowTempo]) {
        send("Draw: a recogniser of this material calls the position a draw (both scaled to 0)");
    } else if (terms->blended != 0 && terms->scale[ahead] == 0) {
        send("Draw: the side ahead cannot win with this material (scaled to 0)");
    }
    if (board_is_check(board)) {
        send("In check: the search takes no static value of this position, it searches the "
             "evasions");
    }
    send("Full window: the lazy exits the search may take with a narrow one are kept out");
    send("Sides: each one's own part, its own point of view; totals: the evaluation's (a weight "
         "applies to the difference, material adds the trade bonuses)");
}

} // namespace

int explain_send(const board_t* board, const eval_settings_t* settings) {
    // Static storage is shared by successive calls, so two calls must not overlap.
    static board_t copy; // not on the stack: it holds the key history
    board_copy(&copy, board);
    // The piece-square sums by the tables the options last built.
    copy.pst_opening = board_opening(&copy);
    copy.pst_endgame = board_endgame(&copy);
    static eval_state_t state;
    eval_state_alloc(&state);
    state.settings = *settings;
    eval_terms_t terms;
    const int value = eval_explain(&copy, &state, &terms);
    eval_state_free(&state);

    send_table(&terms);
    send_notes(&copy, &terms);
    // The value is the side to move's: with Black to move, 30 prints as -30 for White and +30 for
    // the side to move.
    const int white = board->side_to_move == White ? value : -value;
    send("Final evaluation: %+d cp (white side), %+d cp (side to move)", white, value);
    return value;
}
