// Score scale and the height adjustment of stored mate and winning scores.

#include "value.h"

#include <cassert>

#include "piece.h"

int ValuePiece[256];

namespace {

// Tablebase values are stored shifted by one per ply, as mates are, and
// moved above every other stored value (mates reach 30255 at most), so
// that the read-back knows them from the winning band's 40 per ply.
constexpr int TablebaseStoreShift = 11000;
constexpr int TablebaseStoredMin = ValueTBWinMin + TablebaseStoreShift;

} // namespace

void value_init() {
    for (int piece = 0; piece < 256; piece++) ValuePiece[piece] = -1;
    ValuePiece[Empty] = 0;
    ValuePiece[OffBoard] = 0;
    ValuePiece[WhitePawn] = ValuePiece[BlackPawn] = ValuePawn;
    ValuePiece[WhiteKnight] = ValuePiece[BlackKnight] = ValueKnight;
    ValuePiece[WhiteBishop] = ValuePiece[BlackBishop] = ValueBishop;
    ValuePiece[WhiteRook] = ValuePiece[BlackRook] = ValueRook;
    ValuePiece[WhiteQueen] = ValuePiece[BlackQueen] = ValueQueen;
    ValuePiece[WhiteKing] = ValuePiece[BlackKing] = ValueKing;
}

bool value_is_ok(int value) { return value >= -ValueMate && value <= ValueMate; }

bool range_is_ok(int min, int max) { return value_is_ok(min) && value_is_ok(max) && min < max; }

bool value_is_mate(int value) { return value < -ValueEvalLimit || value > ValueEvalLimit; }

bool value_is_tablebase(int value) {
    return (value >= ValueTBWinMin && value <= ValueTBWin) ||
           (value <= -ValueTBWinMin && value >= -ValueTBWin);
}

int value_to_mate(int value) {
    if (value > ValueEvalLimit) return (ValueMate + 1 - value) / 2;
    if (value < -ValueEvalLimit) return -((ValueMate + value) / 2);
    return 0;
}

// Won or lost scores are stored relative to the node, mates by one per ply
// and the winning band by 40 per ply, so that a stored score means the same
// at whatever height it is read back.
int16_t value_to_int16(int value) {
    if (value < -32767) return -32767;
    if (value > 32767) return 32767;
    return static_cast<int16_t>(value);
}

int value_to_trans(int value, int height) {
    // A stored value keeps 16 bits: only values of the score scale fit.
    assert(value_is_ok(value));
    if (value_is_tablebase(value)) {
        return value > 0 ? value + height + TablebaseStoreShift
                         : value - height - TablebaseStoreShift;
    }
    if (value < -ValueEvalLimit) return value - height;
    if (value > ValueEvalLimit) return value + height;
    if (value < -ValueWinBand && value > -ValueEvalLimit) return value - 40 * height;
    if (value > ValueWinBand && value < ValueEvalLimit) return value + 40 * height;
    return value;
}

int value_from_trans(int value, int height) {
    if (value >= TablebaseStoredMin) return value - height - TablebaseStoreShift;
    if (value <= -TablebaseStoredMin) return value + height + TablebaseStoreShift;
    // A band score that the shift carried far past the mate limit (only a
    // static value near the end of the scale does that, which only extreme
    // weights give) would come back off the scale: it stops at its end.
    if (value < -ValueEvalLimit) return value + height > -ValueMate ? value + height : -ValueMate;
    if (value > ValueEvalLimit) return value - height < ValueMate ? value - height : ValueMate;
    if (value < -ValueWinBand && value > -ValueEvalLimit) return value + 40 * height;
    if (value > ValueWinBand && value < ValueEvalLimit) return value - 40 * height;
    return value;
}
