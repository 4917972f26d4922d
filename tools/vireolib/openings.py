"""The games' start positions: lists of a few for the match and the test
games, and the file of tools/gauntlet.py's.

A list of UCI moves from the start position (MATCH, the file's lines) is
played with both colours; a list of position commands (TEST_GAMES, CHESS960)
starts the test games from their positions."""

import os

# The gauntlets' openings, one line of UCI moves from the start position each.
FILE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "openings.txt")

# A few well-known lines.
MATCH = [
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6",
    "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6",
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6",
    "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7 e2e4 d7d6",
    "c2c4 e7e5 b1c3 g8f6 g2g3 d7d5",
    "e2e4 e7e6 d2d4 d7d5 b1c3 f8b4",
    "g1f3 d7d5 g2g3 g8f6 f1g2 c7c6",
    "e2e4 c7c6 d2d4 d7d5 e4e5 c8f5",
]

# The test games' starts: the usual one, a line of the Sicilian, and two
# positions with something to get right.
TEST_GAMES = [
    "position startpos",
    "position startpos moves e2e4 c7c5 g1f3 d7d6",
    # both sides can still castle either way; pawns ready for en passant
    "position fen r3k2r/pppq1ppp/2npbn2/4p3/4P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1",
    # a rook ending where pawns run to promote
    "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
]

# A start with the king on g1, a few moves on and both sides ready to castle
# queen side; a start with the king on c1; a game under way with both
# rights of each side still there.
CHESS960 = [
    "position fen bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1 "
    "moves e1f3 e8f6 d1e3 d8e6 d2d3 d7d6 c1d2 c8d7",
    "position fen nrkbbqrn/pppppppp/8/8/8/8/PPPPPPPP/NRKBBQRN w GBgb - 0 1",
    "position fen bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
]


def read_openings(path=FILE):
    """The openings of a file: a line each, "#" starting a comment."""
    with open(path) as f:
        return [line.split("#")[0].strip() for line in f if line.split("#")[0].strip()]
