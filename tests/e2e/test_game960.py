"""Whole Chess960 games against stockfish, refereed as the standard games
are (test_game.py), from different start positions: castling is written and
read as the king taking its own rook. A file of its own, so that it runs
beside the standard games."""

import unittest

import test_game
from vireolib.engine import SANITIZE

# A start with the king on g1, a few moves on and both sides ready to castle
# queen side; a start with the king on c1; a game under way with both
# rights of each side still there.
OPENINGS = [
    "position fen bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1 "
    "moves e1f3 e8f6 d1e3 d8e6 d2d3 d7d6 c1d2 c8d7",
    "position fen nrkbbqrn/pppppppp/8/8/8/8/PPPPPPPP/NRKBBQRN w GBgb - 0 1",
    "position fen bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
]


class Chess960GameTest(test_game.GameTest):

    chess960 = True
    openings = OPENINGS
    games = 1 if SANITIZE else 3
    ply_cap = 30 if SANITIZE else 100


if __name__ == "__main__":
    unittest.main()
