"""The position command: the position the engine reaches is compared with
the one stockfish reaches, through their legal moves.

The engine has no command that prints its board, but with MultiPV 10 a
depth-1 search reports one line per root move, up to ten: in a position
with at most ten legal moves the first moves of those lines are exactly the
legal moves. Most cases therefore end in a forcing position (a check, a
promotion, a bare ending) whose move list tells the positions apart.
"""

import unittest

from vireolib.engine import EngineTestCase
from vireolib.scripts import run_script

KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
PAWN_ENDING = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"
PINNED = "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1"
ROOKS = "4k3/8/8/8/8/8/8/R3K2R w - - 0 1"
PROMOTION = "4k3/P7/8/8/8/8/8/4K3 w - - 0 1"
START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"


def fields(fen):
    """Placement, side, castling and en passant: what the move list depends on."""
    return " ".join(fen.split()[:4])


class PositionCase(EngineTestCase):
    """Compares the positions the engine and stockfish reach."""

    options = (("OwnBook", "false"), ("Hash", "16"), ("MultiPV", "10"))
    needs_referee = "required"

    def engine_moves(self, command):
        """The root moves the engine reports after the command; [] with
        "bestmove (none)" when it has none."""
        search = self.engine.go("depth 1", command)
        if search.bestmove == "(none)":
            self.assertEqual(search.multipv(), [])
            return []
        moves = [line["pv"][0] for line in search.last_block()]
        self.assertEqual(search.bestmove, moves[0])
        self.assertEqual(len(set(moves)), len(moves), "a root move reported twice")
        return moves

    def check_reaches(self, command, fen, referee_agrees=True):
        """After the command the engine stands in the position `fen`."""
        legal, _, _ = self.referee.examine("position fen " + fen)
        if referee_agrees:
            # The case data itself: stockfish reaches the same position.
            _, _, reached = self.referee.examine(command)
            self.assertEqual(fields(reached), fields(fen), "case data: " + command)
        moves = self.engine_moves(command)
        if len(legal) <= 10:
            self.assertEqual(sorted(moves), sorted(legal), command)
        else:
            self.assertEqual(len(moves), 10, command)
            self.assertLessEqual(set(moves), legal, command)


class PositionTest(PositionCase):

    def test_move_sequences(self):
        cases = [
            # several spaces between moves and after the last one
            ("position startpos moves e2e4   e7e5 f1c4  b8c6    d1h5 g8f6 h5f7   ",
             "r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4"),
            ("position startpos moves g2g4 e7e5 f2f3 d8h4",
             "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3"),
            # both sides castle short; the rook on f1 can take the checker
            ("position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6 d2d3 e8g8 "
             "b1c3 c5f2",
             "r1bq1rk1/pppp1ppp/2n2n2/4p3/2B1P3/2NP1N2/PPP2bPP/R1BQ1RK1 w - - 0 7"),
            # both sides castle long; the rook on d8 can block
            ("position startpos moves d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e1c1 e8c8 "
             "c3b5 f5c2 d2c2 d7f5 c2f5",
             "2kr1bnr/ppp1pppp/2n5/1N1p1Q2/3P1B2/8/PP2PPPP/2KR1BNR b - - 0 8"),
            # en passant, then a capturing under-promotion that gives check
            ("position startpos moves e2e4 d7d5 e4e5 f7f5 e5f6 e8f7 f6g7 f7g6 g7h8n",
             "rnbq1bnN/ppp1p2p/6k1/3p4/8/8/PPPP1PPP/RNBQKBNR b KQ - 0 5"),
            # a FEN with moves: white short, black long, one legal reply left
            ("position fen " + KIWIPETE + " moves e1g1 e8c8 e5f7 e7f7 f3f6 g7f6 d5e6 f7e6 "
             "e2a6 b6a4 a6b7",
             "2kr3r/p1pp4/Bn2qbp1/8/1p2P3/2N4p/PPPB1PPP/R4RK1 b - - 0 5"),
            ("position fen " + KIWIPETE + " moves e1c1 e8g8",
             "r4rk1/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/2KR3R w - - 2 2"),
            # en passant in both directions on a bare board: the captured
            # pawn's own moves disappear with it
            ("position fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1 moves e5d6",
             "4k3/8/3P4/8/8/8/8/4K3 b - - 0 1"),
            ("position fen 4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1 moves d4e3",
             "4k3/8/8/8/8/4p3/8/4K3 w - - 0 2"),
            ("position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1g1",
             "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"),
            ("position fen r3k3/8/8/8/8/8/8/4K3 b q - 0 1 moves e8c8",
             "2kr4/8/8/8/8/8/8/4K3 w - - 1 2"),
            # a FEN without its two counters, then moves
            ("position fen 4k3/8/8/8/8/8/4P3/4K3 w - - moves e2e4",
             "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1"),
        ]
        for command, fen in cases:
            with self.subTest(command=command):
                self.check_reaches(command, fen)

    def test_promotion_letters(self):
        # Every promotion piece leaves a different set of king moves.
        white = "8/k1P5/8/8/8/8/8/4K3 w - - 0 1"
        black = "4k3/8/8/8/8/8/2p4K/8 b - - 0 1"
        cases = []
        for letter, upper in (("q", "Q"), ("r", "R"), ("b", "B"), ("n", "N")):
            cases.append(("position fen %s moves c7c8%s" % (white, letter),
                          "2%s5/k7/8/8/8/8/8/4K3 b - - 0 1" % upper))
            cases.append(("position fen %s moves c2c1%s" % (black, letter),
                          "4k3/8/8/8/8/8/7K/2%s5 w - - 0 2" % letter))
        for command, fen in cases:
            with self.subTest(command=command):
                self.check_reaches(command, fen)

    def test_start_position_forms(self):
        cases = [
            ("position startpos", START),
            ("position startpos moves", START),
            ("position startpos moves ", START),
            ("position xyzzy", START),               # any word stands for startpos
            ("position xyzzy moves e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"),
            ("position  moves e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"),
            ("position fen " + PAWN_ENDING + " moves", PAWN_ENDING),
            ("position fen " + PAWN_ENDING + " moves ", PAWN_ENDING),
            ("position fen " + PAWN_ENDING, PAWN_ENDING),
        ]
        for command, fen in cases:
            with self.subTest(command=command):
                self.check_reaches(command, fen, referee_agrees=False)

    def test_position_replaces_and_persists(self):
        e = self.engine
        e.send("position fen " + PROMOTION)
        e.send("position startpos moves e2e4")      # replaces, does not add
        self.assertEqual(self.engine_moves("position fen " + PAWN_ENDING + " moves e2e4"),
                         self.engine_moves("position fen " + PAWN_ENDING + " moves e2e4"))
        # A go without a position searches the position last set.
        e.send("position fen " + PAWN_ENDING + " moves e2e4")
        first = e.go("depth 1")
        again = e.go("depth 1")
        legal = self.referee.legal_moves("position fen " + PAWN_ENDING + " moves e2e4")
        self.assertEqual(sorted(l["pv"][0] for l in again.last_block()), sorted(legal))
        self.assertEqual(first.bestmove, again.bestmove)

    def test_first_go_searches_the_start_position(self):
        search = self.engine.go("depth 1")
        moves = {l["pv"][0] for l in search.last_block()}
        self.assertEqual(len(moves), 10)
        self.assertLessEqual(moves, self.referee.legal_moves("position startpos"))

    def test_list_stops_at_a_bad_move(self):
        # The engine plays the moves up to the first one that does not read
        # or is not legal, and none after it. Each bad move is followed by a
        # move that would be legal had the bad one been skipped, and by one
        # that is legal in no position reached.
        after_e4 = "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1"
        cases = [
            ("position fen %s moves e2e5 e2e4" % PAWN_ENDING, PAWN_ENDING),
            ("position fen %s moves e2e5 e8d8" % PAWN_ENDING, PAWN_ENDING),
            ("position fen %s moves e2x4 e2e4" % PAWN_ENDING, PAWN_ENDING),
            ("position fen %s moves e2e9 e2e4" % PAWN_ENDING, PAWN_ENDING),
            ("position fen %s moves i2e4 e2e4" % PAWN_ENDING, PAWN_ENDING),
            ("position fen %s moves E2E4 e2e4" % PAWN_ENDING, PAWN_ENDING),
            ("position fen %s moves e8d8 e2e4" % PAWN_ENDING, PAWN_ENDING),   # wrong side
            ("position fen %s moves e4e5 e2e4" % PAWN_ENDING, PAWN_ENDING),   # empty square
            ("position fen %s moves e2e4 e7e5 e8d8" % PAWN_ENDING, after_e4),
            ("position fen %s moves e2e4 e8" % PAWN_ENDING, after_e4),         # short text
            ("position fen %s moves e2e4 e8d" % PAWN_ENDING, after_e4),
            ("position fen %s moves e2d3 e1d1" % PINNED, PINNED),              # pinned piece
            ("position fen %s moves e1e2 e1d1" % PINNED, PINNED),              # own piece there
            ("position fen %s moves e1g1 h1h2" % ROOKS, ROOKS),                # no castling right
            ("position fen %s moves e1c1 a1a2" % ROOKS, ROOKS),
            ("position fen %s moves a7a8Q e1d1" % PROMOTION, PROMOTION),       # upper case letter
            ("position fen %s moves a7a8 e1d1" % PROMOTION, PROMOTION),        # letter missing
            ("position fen %s moves a7a8k e1d1" % PROMOTION, PROMOTION),
            # the promotion is played, the king step into its file is not
            ("position fen %s moves a7a8q e8d8" % PROMOTION, "Q3k3/8/8/8/8/8/8/4K3 b - - 0 1"),
        ]
        for command, fen in cases:
            with self.subTest(command=command):
                self.check_reaches(command, fen, referee_agrees=False)


class Chess960PositionTest(PositionCase):

    options = PositionCase.options + (("UCI_Chess960", "true"),)
    chess960 = True

    def test_castling_as_the_king_taking_its_rook(self):
        start = "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1"
        open_ranks = "r5kr/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1"
        cases = [
            # a Chess960 start: the queen-side castling of a king on g1
            ("position fen %s moves e1f3 a7a6 d1e3 a6a5 d2d3 h7h6 c1d2 h6h5 g1f1" % start,
             "bbqnnrkr/1pppppp1/8/p6p/8/3PNN2/PPPQPPPP/BBKR3R b hf - 1 5"),
            # a king going the whole way, a king and a rook that stay
            ("position fen %s moves b1h1 g8h8" % open_ranks,
             "r4rk1/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 w - - 2 2"),
            # a king stepping toward the centre for its queen side
            ("position fen %s moves b1a1 g8a8" % open_ranks,
             "2kr3r/pppppppp/8/8/8/8/PPPPPPPP/2KR3R w - - 2 2"),
            # the standard arrangement, and KQkq naming its rooks
            ("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1 e8a8",
             "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2"),
            ("position startpos moves g1f3 g8f6 g2g3 g7g6 f1g2 f8g7 e1h1",
             "rnbqk2r/ppppppbp/5np1/8/8/5NP1/PPPPPPBP/RNBQ1RK1 b ha - 5 4"),
        ]
        for command, fen in cases:
            with self.subTest(command=command):
                self.check_reaches(command, fen)

    def test_castling_that_is_not_legal_ends_the_list(self):
        cases = [
            # an enemy queen behind the castling rook: the king would stand
            # in check on c1
            "4k3/8/8/8/8/8/8/qR1K4 w B - 0 1",
            # the king's move of the standard game is no castling here
            "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
        ]
        for fen, move in zip(cases, ["d1b1", "e1g1"]):
            with self.subTest(fen=fen):
                self.check_reaches("position fen %s moves %s a1a2" % (fen, move), fen,
                                   referee_agrees=False)

    def test_search_answers_in_the_chess960_form(self):
        # The position named for Chess960 support: a legal answer.
        fen = "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9"
        e = self.engine
        e.setoption("MultiPV", "1")
        search = e.go("depth 10", "position fen " + fen)
        self.assertIn(search.bestmove, self.referee.legal_moves("position fen " + fen))
        # Castling with the rook to f1 is the only mate: the king on g1
        # stays where it is.
        mate = "4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1"
        search = e.go("depth 3", "position fen " + mate)
        self.assertEqual(search.bestmove, "g1h1")
        self.assertEqual(search.last_block()[0]["pv"][0], "g1h1")


class FatalInputTest(unittest.TestCase):

    def check_fatal(self, lines, message):
        rc, out, err = run_script(lines + ["isready"])
        self.assertEqual(rc, 1)
        self.assertEqual(err, message)
        self.assertEqual(out[3:], [], "no reply after a fatal error")

    def test_malformed_fen(self):
        placement = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR"
        cases = [
            ("", 0),
            (" " + placement + " w KQkq - 0 1", 0),
            (placement, 43),                                      # text ends after the placement
            (placement + " moves e2e4", 43),                     # cut before "moves"
            ("rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 18),
            ("rnbqkbnr/pppppppp/8/0/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 20),
            ("rnbqkbnr/ppppppp2/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 16),  # past file h
            ("rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8),  # '/' expected
            ("rnbqkbnr/pppxpppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 12),
            ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", 42),  # rank 1 short
            (placement + "/ w KQkq - 0 1", 43),
            (placement + " x KQkq - 0 1", 44),
            (placement + " W KQkq - 0 1", 44),
            (placement + " wKQkq - 0 1", 45),
            (placement + " w QK - 0 1", 47),                     # out of order
            (placement + " w KK - 0 1", 47),                     # repeated
            (placement + " w KQkx - 0 1", 49),
            (placement + " w KQkq", 50),
            (placement + " w KQkq e3 0 1", 52),                  # rank must be 6 with White to move
            (placement + " b KQkq e6 0 1", 52),
            (placement + " w KQkq i6 0 1", 51),
        ]
        for fen, pos in cases:
            with self.subTest(fen=fen):
                self.check_fatal(["position fen " + fen],
                                 "board_from_fen(): bad FEN (pos=%d)\n" % pos)

    def test_impossible_positions(self):
        cases = [
            "8/8/8/8/8/8/8/8 w - - 0 1",                # no kings
            "4k3/8/8/8/8/8/8/4KK2 w - - 0 1",           # two white kings
            "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",           # pawn on the last rank
            "4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1",          # side to move attacks the king
        ]
        for fen in cases:
            with self.subTest(fen=fen):
                self.check_fatal(["position fen " + fen], "board_init_list(): illegal position\n")

    def test_go_with_a_missing_argument(self):
        lines = ["go depth", "go depth ", "go wtime", "go btime 1000 wtime", "go winc",
                 "go binc", "go movetime", "go movestogo", "go mate", "go nodes",
                 "go infinite depth", "go searchmoves e2e4 depth"]
        for line in lines:
            with self.subTest(line=line):
                self.check_fatal(["position startpos", line], "parse_go(): missing argument\n")


if __name__ == "__main__":
    unittest.main()
