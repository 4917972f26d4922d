"""Whole games against stockfish at its lowest skill, refereed by a second
stockfish process that knows nothing of either player: before every move
it lists the legal moves of the position reached and tells whether the side
to move is in check. The engine must only ever play legal moves, keep to its
clock (measured here from wall time) and survive every game."""

import sys
import unittest

from vireolib.engine import (BOOK, Engine, Referee, SANITIZE, SLOW, STOCKFISH, TIMEOUT, UCI_MOVE,
                             book_available, require_stockfish)
from vireolib.game import Clock, Game, started, think
from vireolib.openings import TEST_GAMES

if SANITIZE:
    GAMES = 1
    CLOCK, INCREMENT = 4.0 * SLOW, 0.05 * SLOW
    PLY_CAP = 30
else:
    GAMES = 4
    CLOCK, INCREMENT = 4.0, 0.05
    PLY_CAP = 160


def takes_own_rook(fen, move):
    """Whether the move is the king taking its own rook: Chess960 castling."""
    placement, side = fen.split()[:2]
    rows = ["".join("." * int(c) if c.isdigit() else c for c in row)
            for row in placement.split("/")]

    def man(square):
        return rows[8 - int(square[1])]["abcdefgh".index(square[0])]

    king, rook = ("K", "R") if side == "w" else ("k", "r")
    return man(move[:2]) == king and man(move[2:4]) == rook


# How a game ended, as the log of each game says it.
ENDINGS = {"stalemate": "stalemate", "repetition": "draw by repetition",
           "fifty moves": "draw by the 50-move rule",
           "insufficient material": "draw by insufficient material",
           "move cap": "adjudicated at the move cap", "opponent's time": "stockfish lost on time"}


class GameTest(unittest.TestCase):
    games = GAMES
    ply_cap = PLY_CAP

    chess960 = False
    openings, games, ply_cap = TEST_GAMES, GAMES, PLY_CAP

    @classmethod
    def setUpClass(cls):
        require_stockfish()
        cls.referee = Referee(cls.chess960)

    @classmethod
    def tearDownClass(cls):
        cls.referee.close()

    def start_opponent(self):
        options = [("Skill Level", "0"), ("Hash", "16"), ("Threads", "1")]
        if self.chess960:
            options.append(("UCI_Chess960", "true"))
        sf = started(STOCKFISH, "stockfish", options)
        sf.isready()
        return sf

    def start_engine(self):
        e = Engine()
        e.setoption("Hash", "16")
        if self.chess960:
            e.setoption("UCI_Chess960", "true")
        if book_available():
            e.setoption("BookFile", BOOK)
        e.uci()
        e.isready()
        return e

    def play(self, game, clock, engine, opponent, engine_colour):
        """Plays the game to its end; returns how it ended and the castlings
        played (the king taking its own rook)."""
        castlings = 0

        def choose(legal, fen):
            nonlocal castlings
            position = game.position()
            side = fen.split()[1]
            player = engine if side == engine_colour else opponent
            lines, elapsed = think(player, position, clock.go(), clock.left[side] + TIMEOUT)
            words = lines[-1].split()
            move = words[1]
            if player is engine:
                context = "%s (%s to move, %.3f s left)" % (position, side, clock.left[side])
                self.assertRegex(move, "^%s$" % UCI_MOVE, context)
                self.assertIn(move, legal, "illegal move %s after %s" % (move, context))
                self.assertLess(elapsed, clock.left[side],
                                "%s took %.3f s, more than its clock" % (move, elapsed))
                for line in lines[:-1]:
                    self.assertTrue(line.startswith("info "), line)
                if len(words) == 4:
                    self.assertEqual(words[2], "ponder", lines[-1])
                    after = self.referee.legal_moves(position + (" " if " moves " in position
                                                                 else " moves ") + move)
                    self.assertIn(words[3], after, "ponder move of " + lines[-1])
            elif elapsed >= clock.left[side]:
                return engine_colour, "opponent's time"
            clock.spend(side, elapsed)
            castlings += takes_own_rook(fen, move)
            return move

        winner, reason = game.play(self.referee, choose)
        if reason == "checkmate":
            return "checkmate, %s wins" % ("white" if winner == "w" else "black"), castlings
        return ENDINGS[reason], castlings

    def test_games_against_stockfish(self):
        engine = self.start_engine()
        opponent = self.start_opponent()
        try:
            for number in range(self.games):
                opening = self.openings[number % len(self.openings)]
                engine_colour = "w" if number % 2 == 0 else "b"
                with self.subTest(game=number, opening=opening, engine=engine_colour):
                    game, clock = Game(opening, self.ply_cap), Clock(CLOCK, INCREMENT)
                    for player in (engine, opponent):
                        player.send("ucinewgame", "isready")
                        player.expect(r"readyok$")
                    result, castlings = self.play(game, clock, engine, opponent, engine_colour)
                    sys.stderr.write("\n  game %d (%s, engine %s): %s after %d plies; "
                                     "clocks w %.2f s, b %.2f s%s\n"
                                     % (number + 1, opening, "white" if engine_colour == "w"
                                        else "black", result, len(game.moves),
                                        clock.left["w"], clock.left["b"],
                                        "; %d castlings" % castlings if self.chess960
                                        else ""))
                    self.assertTrue(engine.alive(), "the engine ended during the game")
            engine.send("quit")
            self.assertEqual(engine.wait(), 0)
            self.assertEqual(engine.stderr(), "")
        finally:
            engine.close()
            opponent.close()


if __name__ == "__main__":
    unittest.main()
