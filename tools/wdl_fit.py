#!/usr/bin/env python3
"""Fits the win, draw and loss model of UCI_ShowWDL to the engine's own games
and draws its curves over the outcomes observed.

    python3 tools/wdl_fit.py [--pgn FILE] [--engine PATH] [--png FILE]

The games (default: tools/wdl/selfplay.pgn.gz) are PGN whose
searched moves carry the score their search reported last, from the
mover's side, as tools/gauntlet.py writes them ({+0.35/12}). Each such move
gives a sample: the score, the material on the board before the move
(pawns 1, knights and bishops 3, rooks 5, queens 9, both sides, at most
78), and how the game ended for the mover. The material is read by
replaying the game through the engine (default build/release/vireo_x64):
its "go perft 1" gives the legal moves, its "d" the position. Mate scores
are left out: the engine shows them as certain.

The model, with t = material / 78 and s the score in centipawns:

    a(t) = A0 + A1 t + A2 t^2,   b(t) = B0 + B1 t + B2 t^2
    win = 1 / (1 + exp((a - s) / b)),   loss = 1 / (1 + exp((a + s) / b))
    draw = 1 - win - loss

fitted by maximum likelihood (Nelder-Mead on the negative log-likelihood,
numpy only). Prints the samples counted, the fit and the constants for
search/wdl.cpp, and writes the plot (default tools/wdl/fit.png):
the observed frequencies of win, draw and loss in bins of score, for three
ranges of material, with the model's curves at each range's mean material.
"""

import argparse
import gzip
import os
import re
import subprocess
import sys

import numpy as np

from vireolib.pgn import san

TOOLS = os.path.dirname(os.path.abspath(__file__))
WDL = os.path.join(TOOLS, "wdl")

MATERIAL_MAX = 78
SCORE_BOUND = 4000
VALUES = {"p": 1, "n": 3, "b": 3, "r": 5, "q": 9}
SCORE = re.compile(r"^\{([+-])(\d+\.\d+|M\d+)/\d+\}$")
RESULTS = {"1-0": 1, "0-1": -1, "1/2-1/2": 0}


def read_games(path):
    """[(result, [(san, score or None)])] of every finished game."""
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt") as f:
        text = f.read()
    games = []
    for block in re.split(r"\n\n(?=\[)", text):
        tags = dict(re.findall(r'^\[(\w+) "(.*)"\]$', block, re.MULTILINE))
        if tags.get("Result") not in RESULTS:
            continue
        body = "\n".join(l for l in block.splitlines() if not l.startswith("["))
        moves = []
        for token in re.findall(r"\{[^}]*\}|\S+", body):
            m = SCORE.match(token)
            if m:
                sign = 1 if m.group(1) == "+" else -1
                value = m.group(2)
                # Mates are certain results: not the model's to fit.
                score = None if value.startswith("M") else sign * round(float(value) * 100)
                moves[-1] = (moves[-1][0], score)
            elif not re.match(r"^\d+\.+$|^(1-0|0-1|1/2-1/2|\*)$", token):
                moves.append((token, None))
        games.append((RESULTS[tags["Result"]], moves))
    return games


class Replayer:
    """The engine, asked for the position and legal moves after each move."""

    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, bufsize=1)

    def examine(self, moves):
        """(FEN, legal moves) after the moves from the start position."""
        self.proc.stdin.write("position startpos%s\nd\ngo perft 1\n"
                              % (" moves " + " ".join(moves) if moves else ""))
        self.proc.stdin.flush()
        fen, legal = None, []
        for line in self.proc.stdout:
            line = line.rstrip("\n")
            if line.startswith("Fen: "):
                fen = line[5:]
            elif re.match(r"^[a-h][1-8][a-h][1-8][qrbn]?: 1$", line):
                legal.append(line.split(":")[0])
            elif line.startswith("Nodes searched"):
                return fen, legal
        raise RuntimeError("the engine ended early")

    def close(self):
        self.proc.stdin.write("quit\n")
        self.proc.stdin.close()
        self.proc.wait()


def material_of(fen):
    return min(sum(VALUES.get(c.lower(), 0) for c in fen.split()[0]), MATERIAL_MAX)


def samples_of(games, engine):
    """Arrays of score, material and outcome for the mover (1, 0, -1)."""
    replay = Replayer(engine)
    scores, materials, outcomes = [], [], []
    try:
        for result, moves in games:
            played = []
            for ply, (text, score) in enumerate(moves):
                fen, legal = replay.examine(played)
                plain = text.rstrip("+#")
                move = [m for m in legal if san(fen, m, legal, False, False) == plain]
                if len(move) != 1:
                    raise RuntimeError("cannot read %s after %s" % (text, " ".join(played)))
                if score is not None:
                    scores.append(score)
                    materials.append(material_of(fen))
                    outcomes.append(result if ply % 2 == 0 else -result)
                played.append(move[0])
    finally:
        replay.close()
    # As the engine reads them: past SCORE_BOUND the odds no longer move.
    return (np.clip(np.array(scores, float), -SCORE_BOUND, SCORE_BOUND),
            np.array(materials, float), np.array(outcomes))


def model(params, score, material):
    """(win, draw, loss) probabilities of the model."""
    t = material / MATERIAL_MAX
    a = params[0] + t * (params[1] + t * params[2])
    b = params[3] + t * (params[4] + t * params[5])
    with np.errstate(over="ignore"):   # far from a: the odds are 0 and 1
        win = 1.0 / (1.0 + np.exp((a - score) / b))
        loss = 1.0 / (1.0 + np.exp((a + score) / b))
    return win, 1.0 - win - loss, loss


def negative_log_likelihood(params, score, material, outcome):
    t = np.linspace(0.0, 1.0, 11)
    # a and b positive at every material: a draw has a chance, the odds
    # rise with the score.
    if np.any(params[0] + t * (params[1] + t * params[2]) <= 0.0) or \
            np.any(params[3] + t * (params[4] + t * params[5]) <= 1.0):
        return np.inf
    win, draw, loss = model(params, score, material)
    p = np.where(outcome > 0, win, np.where(outcome < 0, loss, draw))
    return -np.sum(np.log(np.clip(p, 1e-12, None)))


def nelder_mead(f, start, steps, iterations=6000, tolerance=1e-9):
    """The minimum of f from `start`: the simplex method, its usual constants."""
    n = len(start)
    simplex = [np.array(start, float)]
    for i in range(n):
        point = np.array(start, float)
        point[i] += steps[i]
        simplex.append(point)
    values = [f(p) for p in simplex]
    for _ in range(iterations):
        order = np.argsort(values)
        simplex = [simplex[i] for i in order]
        values = [values[i] for i in order]
        if abs(values[-1] - values[0]) <= tolerance * (abs(values[0]) + 1.0):
            break
        centre = np.mean(simplex[:-1], axis=0)
        reflected = centre + (centre - simplex[-1])
        fr = f(reflected)
        if fr < values[0]:
            expanded = centre + 2.0 * (centre - simplex[-1])
            fe = f(expanded)
            simplex[-1], values[-1] = (expanded, fe) if fe < fr else (reflected, fr)
        elif fr < values[-2]:
            simplex[-1], values[-1] = reflected, fr
        else:
            contracted = centre + 0.5 * (simplex[-1] - centre)
            fc = f(contracted)
            if fc < values[-1]:
                simplex[-1], values[-1] = contracted, fc
            else:
                for i in range(1, n + 1):
                    simplex[i] = simplex[0] + 0.5 * (simplex[i] - simplex[0])
                    values[i] = f(simplex[i])
    best = int(np.argmin(values))
    return simplex[best], values[best]


def fit(score, material, outcome):
    f = lambda p: negative_log_likelihood(p, score, material, outcome)  # noqa: E731
    params, value = np.array([150.0, 0.0, 0.0, 100.0, 0.0, 0.0]), None
    # Restarted from its own result until it moves no more.
    for _ in range(6):
        params, new = nelder_mead(f, params, [50.0, 50.0, 50.0, 30.0, 30.0, 30.0])
        if value is not None and value - new < 1e-6:
            break
        value = new
    return params, f(params)


def plot(params, score, material, outcome, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    bands = [(0, 24, "material 0-24"), (25, 52, "material 25-52"), (53, 78, "material 53-78")]
    bins = np.arange(-600, 601, 50)
    fig, axes = plt.subplots(1, len(bands), figsize=(15, 4.8), sharey=True)
    for ax, (low, high, title) in zip(axes, bands):
        inside = (material >= low) & (material <= high)
        s, o = score[inside], outcome[inside]
        centres, counts, freq = [], [], {1: [], 0: [], -1: []}
        for left in bins[:-1]:
            cell = (s >= left) & (s < left + 50)
            if cell.sum() < 20:
                continue
            centres.append(left + 25)
            counts.append(cell.sum())
            for k in freq:
                freq[k].append(np.mean(o[cell] == k))
        xs = np.linspace(-600, 600, 241)
        win, draw, loss = model(params, xs, np.mean(material[inside]) if inside.any() else low)
        for k, curve, colour, name in ((1, win, "tab:green", "win"), (0, draw, "tab:gray", "draw"),
                                       (-1, loss, "tab:red", "loss")):
            ax.plot(xs, curve, color=colour, label=name + " (model)")
            ax.scatter(centres, freq[k], color=colour, s=12, alpha=0.7, label=name + " (games)")
        ax.set_title("%s: %d positions, mean %.0f" % (title, inside.sum(),
                                                     np.mean(material[inside]) if inside.any() else 0))
        ax.set_xlabel("score, centipawns, side to move")
        ax.grid(alpha=0.3)
    axes[0].set_ylabel("share of outcomes")
    handles, labels = axes[0].get_legend_handles_labels()
    fig.legend(handles, labels, loc="lower center", ncol=6, fontsize=9)
    fig.suptitle("Vireo's win, draw and loss model (UCI_ShowWDL) over its own self-play games")
    fig.tight_layout(rect=(0, 0.07, 1, 1))
    fig.savefig(path, dpi=80)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pgn", default=os.path.join(WDL, "selfplay.pgn.gz"))
    parser.add_argument("--engine", default=os.path.join(TOOLS, "..", "build", "release",
                                                         "vireo_x64"))
    parser.add_argument("--png", default=os.path.join(WDL, "fit.png"))
    args = parser.parse_args()
    games = read_games(args.pgn)
    score, material, outcome = samples_of(games, args.engine)
    print("%d games (%d won by White, %d drawn, %d won by Black), %d scored positions" % (
        len(games), sum(1 for r, _ in games if r > 0), sum(1 for r, _ in games if r == 0),
        sum(1 for r, _ in games if r < 0), len(score)))
    params, nll = fit(score, material, outcome)
    print("negative log-likelihood %.1f (%.4f a position)" % (nll, nll / len(score)))
    print("constexpr double WdlA[3] = {%.1f, %.1f, %.1f};" % tuple(params[:3]))
    print("constexpr double WdlB[3] = {%.1f, %.1f, %.1f};" % tuple(params[3:]))
    plot(params, score, material, outcome, args.png)
    print("plot: %s" % os.path.relpath(args.png))
    return 0


if __name__ == "__main__":
    sys.exit(main())
