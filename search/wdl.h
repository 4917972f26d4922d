// Win, draw and loss odds of a score, for "UCI_ShowWDL": a logistic model
// of the game's outcome against the score and the material left on the
// board, fitted to the engine's own games at full strength
// (tools/wdl/fit.py reproduces the fit and its plot).
#pragma once

#include "board/board.h"

// Odds in permille, summing to 1000, from the side to move's point of view.
struct wdl_t {
    int win;
    int draw;
    int loss;
};

// The material the model reads: pawns 1, knights and bishops 3, rooks 5,
// queens 9, both sides together, at most WdlMaterialMax (the start).
constexpr int WdlMaterialMax = 78;
int wdl_material(const board_t* board);

// The model's odds of a score in centipawns with this much material. A
// mate score is a certain result, and so is a tablebase win or loss.
wdl_t wdl_of_value(int value, int material);

// The odds a search shows, kept by the thread that reports: whether they
// are shown, the material of the root, whether the tablebases rank the
// root (their draws, cursed wins and blessed losses among them, are then
// certain too), and the room for the text.
struct wdl_shown_t {
    bool show;
    int root_material;
    bool tablebase_root;
    char text[32];
};

// Set as a search starts, and once its root is known to be ranked.
void wdl_start(wdl_shown_t* shown, bool show, const board_t* root);
void wdl_set_tablebase_root(wdl_shown_t* shown, bool ranked);
// " wdl W D L" for a line's score (a bound's odds are those of its value),
// or "" while they are not shown; the text lasts until the next one.
const char* wdl_text(wdl_shown_t* shown, int value);
// The same for a root without legal moves: mated, or a stalemate's draw.
const char* wdl_game_over_text(wdl_shown_t* shown, bool mated);
