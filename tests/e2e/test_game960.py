"""Whole Chess960 games against stockfish, refereed as the standard games
are (test_game.py), from different start positions: castling is written and
read as the king taking its own rook. A file of its own, so that it runs
beside the standard games."""

import unittest

import test_game
from vireolib.engine import SANITIZE
from vireolib.openings import CHESS960

class Chess960GameTest(test_game.GameTest):

    chess960 = True
    openings = CHESS960
    games = 1 if SANITIZE else 3
    ply_cap = 30 if SANITIZE else 100


if __name__ == "__main__":
    unittest.main()
