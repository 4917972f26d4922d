"""Whole games against stockfish at its lowest skill, refereed by a second
stockfish process that knows nothing of either player: before every move
it lists the legal moves of the position reached and tells whether the side
to move is in check. The engine must only ever play legal moves, keep to its
clock (measured here from wall time) and survive every game."""

import os
import sys
import unittest

from vireolib.engine import (BOOK, Engine, Referee, SANITIZE, SLOW, STOCKFISH, TIMEOUT, UCI_MOVE,
                    book_available, require_stockfish)


OPENINGS = [
    "position startpos",
    "position startpos moves e2e4 c7c5 g1f3 d7d6",
    # both sides can still castle either way; pawns ready for en passant
    "position fen r3k2r/pppq1ppp/2npbn2/4p3/4P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1",
    # a rook ending where pawns run to promote
    "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
]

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


def insufficient_material(fen):
    men = [c for c in fen.split()[0] if c.isalpha() and c not in "Kk"]
    return not men or (len(men) == 1 and men[0] in "NBnb")


class Game:
    """One game: the position so far and the two clocks."""

    def __init__(self, opening):
        self.opening = opening
        self.moves = []
        self.castlings = 0
        self.clock = {"w": CLOCK, "b": CLOCK}
        self.seen = {}

    def position(self):
        if not self.moves:
            return self.opening
        joiner = " " if " moves " in self.opening else " moves "
        return self.opening + joiner + " ".join(self.moves)

    def go(self):
        return "go wtime %d btime %d winc %d binc %d" % (
            max(self.clock["w"], 0.001) * 1000, max(self.clock["b"], 0.001) * 1000,
            INCREMENT * 1000, INCREMENT * 1000)


class GameTest(unittest.TestCase):
    games = GAMES
    ply_cap = PLY_CAP

    chess960 = False
    openings, games, ply_cap = OPENINGS, GAMES, PLY_CAP

    @classmethod
    def setUpClass(cls):
        require_stockfish()
        cls.referee = Referee(cls.chess960)

    @classmethod
    def tearDownClass(cls):
        cls.referee.close()

    def start_opponent(self):
        sf = Engine(STOCKFISH, name="stockfish")
        sf.send("uci")
        sf.expect(r"uciok$")
        options = [("Skill Level", "0"), ("Hash", "16"), ("Threads", "1")]
        if self.chess960:
            options.append(("UCI_Chess960", "true"))
        for name, value in options:
            sf.send("setoption name %s value %s" % (name, value))
        sf.send("isready")
        sf.expect(r"readyok$")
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

    def play(self, game, engine, opponent, engine_colour):
        """Plays the game to its end; returns how it ended."""
        while True:
            position = game.position()
            legal, in_check, fen = self.referee.examine(position)
            side = fen.split()[1]
            if not legal:
                return ("checkmate, %s wins" % ("black" if side == "w" else "white")
                        if in_check else "stalemate")
            key = " ".join(fen.split()[:4])
            game.seen[key] = game.seen.get(key, 0) + 1
            if game.seen[key] >= 3:
                return "draw by repetition"
            if int(fen.split()[4]) >= 100:
                return "draw by the 50-move rule"
            if insufficient_material(fen):
                return "draw by insufficient material"
            if len(game.moves) >= self.ply_cap:
                return "adjudicated at the move cap"

            player = engine if side == engine_colour else opponent
            player.send(position)
            start = player.send(game.go())
            _, lines, stamp = player.expect(r"bestmove ", timeout=game.clock[side] + TIMEOUT)
            elapsed = stamp - start
            words = lines[-1].split()
            move = words[1]
            if player is engine:
                context = "%s (%s to move, %.3f s left)" % (position, side, game.clock[side])
                self.assertRegex(move, "^%s$" % UCI_MOVE, context)
                self.assertIn(move, legal, "illegal move %s after %s" % (move, context))
                self.assertLess(elapsed, game.clock[side],
                                "%s took %.3f s, more than its clock" % (move, elapsed))
                for line in lines[:-1]:
                    self.assertTrue(line.startswith("info "), line)
                if len(words) == 4:
                    self.assertEqual(words[2], "ponder", lines[-1])
                    after = self.referee.legal_moves(position + (" " if " moves " in position
                                                                 else " moves ") + move)
                    self.assertIn(words[3], after, "ponder move of " + lines[-1])
            elif elapsed >= game.clock[side]:
                return "stockfish lost on time"
            game.clock[side] += INCREMENT - elapsed
            game.castlings += takes_own_rook(fen, move)
            game.moves.append(move)

    def test_games_against_stockfish(self):
        engine = self.start_engine()
        opponent = self.start_opponent()
        try:
            for number in range(self.games):
                opening = self.openings[number % len(self.openings)]
                engine_colour = "w" if number % 2 == 0 else "b"
                with self.subTest(game=number, opening=opening, engine=engine_colour):
                    game = Game(opening)
                    for player in (engine, opponent):
                        player.send("ucinewgame", "isready")
                        player.expect(r"readyok$")
                    result = self.play(game, engine, opponent, engine_colour)
                    sys.stderr.write("\n  game %d (%s, engine %s): %s after %d plies; "
                                     "clocks w %.2f s, b %.2f s%s\n"
                                     % (number + 1, opening, "white" if engine_colour == "w"
                                        else "black", result, len(game.moves),
                                        game.clock["w"], game.clock["b"],
                                        "; %d castlings" % game.castlings if self.chess960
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
