"""Games from tablebase positions against stockfish playing without tables,
0.2 s a move each, every move refereed: from a won 4-man and a won 5-man
position far from their first capture the engine mates before the
fifty-move rule or a repetition; from a drawn one it does not lose.
tools/syzygy_games.py plays more of them."""

import unittest

from vireolib.engine import require_stockfish
from vireolib.tablebase import play_from, require_tables, start_players

MOVETIME = 200


class ConversionGameTest(unittest.TestCase):
    def play(self, fen):
        require_tables()
        require_stockfish()
        engine, opponent, referee = start_players()
        try:
            result, plies, moves = play_from(fen, engine, opponent, referee, MOVETIME, MOVETIME)
            engine.send("quit")
            self.assertEqual(engine.wait(), 0)
            self.assertEqual(engine.stderr(), "")
        finally:
            for program in (engine, opponent, referee):
                program.close()
        return result, "%s after %d plies: %s" % (result, plies, " ".join(moves))

    def test_won_four_men_mated(self):
        result, game = self.play("6Q1/7K/8/8/3k4/5r2/8/8 w - - 0 1")
        self.assertEqual(result, "mate", game)

    def test_won_five_men_mated(self):
        result, game = self.play("6k1/2n3B1/8/K7/4B3/8/8/8 w - - 0 1")
        self.assertEqual(result, "mate", game)

    def test_drawn_held(self):
        result, game = self.play("8/5R2/8/2B5/2K5/8/6r1/k7 b - - 0 1")
        self.assertIn(result, ("threefold", "fifty-move rule", "insufficient material",
                               "stalemate"), game)


if __name__ == "__main__":
    unittest.main()
