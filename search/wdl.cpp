// The odds model and its text.

#include "wdl.h"

#include <cmath>
#include <cstdio>

#include "board/value.h"

namespace {

// The fitted model (tools/wdl/fit.py, on 400 self-play games at full
// strength, 2+0.02, 55 443 scored positions: tools/wdl/selfplay.pgn.gz):
// with t the material over WdlMaterialMax and s the score,
//   a(t) = A0 + A1 t + A2 t^2,  b(t) = B0 + B1 t + B2 t^2,
//   win = 1 / (1 + exp((a - s) / b)),  loss = 1 / (1 + exp((a + s) / b)).
// a is the score at which a win is as likely as not, b how fast the odds
// turn around it.
constexpr double WdlA[3] = {291.8, -584.1, 391.6};
constexpr double WdlB[3] = {99.9, -153.5, 153.4};

// Beyond this the odds no longer move by a permille.
constexpr int ScoreBound = 4000;

constexpr int PieceValues[][2] = {
    {WhitePawn, 1},   {BlackPawn, 1}, {WhiteKnight, 3}, {BlackKnight, 3}, {WhiteBishop, 3},
    {BlackBishop, 3}, {WhiteRook, 5}, {BlackRook, 5},   {WhiteQueen, 9},  {BlackQueen, 9}};

double polynomial(const double c[3], double t) { return c[0] + t * (c[1] + t * c[2]); }

wdl_t certain(int result) {
    if (result > 0) return {1000, 0, 0};
    if (result < 0) return {0, 0, 1000};
    return {0, 1000, 0};
}

const char* text_of(wdl_shown_t* shown, wdl_t wdl) {
    snprintf(shown->text, sizeof(shown->text), " wdl %d %d %d", wdl.win, wdl.draw, wdl.loss);
    return shown->text;
}

} // namespace

int wdl_material(const board_t* board) {
    int material = 0;
    for (const auto& piece : PieceValues)
        material += board->kind_count[PieceTo12[piece[0]]] * piece[1];
    return material < WdlMaterialMax ? material : WdlMaterialMax;
}

wdl_t wdl_of_value(int value, int material) {
    if (value_is_mate(value)) return certain(value);
    if (value >= ValueTBWinMin) return certain(1);
    if (value <= -ValueTBWinMin) return certain(-1);
    const double t = static_cast<double>(material) / WdlMaterialMax;
    const double a = polynomial(WdlA, t), b = polynomial(WdlB, t);
    const double s = value > ScoreBound ? ScoreBound : value < -ScoreBound ? -ScoreBound : value;
    const int win = static_cast<int>(std::lround(1000.0 / (1.0 + std::exp((a - s) / b))));
    int loss = static_cast<int>(std::lround(1000.0 / (1.0 + std::exp((a + s) / b))));
    // With a positive the two odds never sum past one; rounding could, by
    // a permille.
    if (win + loss > 1000) loss = 1000 - win;
    return {win, 1000 - win - loss, loss};
}

void wdl_start(wdl_shown_t* shown, bool show, const board_t* root) {
    shown->show = show;
    shown->root_material = wdl_material(root);
    shown->tablebase_root = false;
}

void wdl_set_tablebase_root(wdl_shown_t* shown, bool ranked) { shown->tablebase_root = ranked; }

const char* wdl_text(wdl_shown_t* shown, int value) {
    if (!shown->show) return "";
    // The tables' draws at a ranked root: 0, and the cursed win and the
    // blessed loss shown as 1 and -1.
    if (shown->tablebase_root && value >= -ValueTBCursed && value <= ValueTBCursed)
        return text_of(shown, certain(0));
    return text_of(shown, wdl_of_value(value, shown->root_material));
}

const char* wdl_game_over_text(wdl_shown_t* shown, bool mated) {
    if (!shown->show) return "";
    return text_of(shown, certain(mated ? -1 : 0));
}
