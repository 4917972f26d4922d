"""The commands that show a position on the protocol's input: "d" (the
board, Fen, Key and Checkers lines), "go perft N" (a count per root move,
then "Nodes searched: N") and "eval" (the static evaluation term by term,
ending "Final evaluation: ..."), in the shapes that scripts written for
other engines read."""

import pathlib
import re
import time
import unittest

from vireolib.engine import SLOW, EngineTestCase, UCI_MOVE

DATA = pathlib.Path(__file__).resolve().parent.parent / "data"
START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
CHESS960 = "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1"
CHESS960_MOVES = "e1f3 a7a6 d1e3 a6a5 d2d3 h7h6 c1d2 h6h5 g1f1"
# What a stop must not wait for: a count of 3.2 billion leaves.
DEEP = 7
ONE_SECOND = 1.0 * SLOW


def placement_of(board_lines):
    """The FEN placement that the board's rank lines draw."""
    ranks = []
    for line in board_lines:
        cells = line.split("|")[1:9]
        rank, empty = "", 0
        for cell in cells:
            man = cell.strip()
            if not man:
                empty += 1
                continue
            rank += (str(empty) if empty else "") + man
            empty = 0
        ranks.append(rank + (str(empty) if empty else ""))
    return "/".join(ranks)


class BoardTest(EngineTestCase):
    """d: the board drawn from rank 8 down, the side to move, the FEN of the
    position sent, its key and the squares of the men giving check."""

    def show(self, *commands):
        """{"board": rank lines, "side", "fen", "key", "checkers": [squares]}
        of d after the commands."""
        e = self.engine
        e.send(*commands)
        e.send("d")
        _, lines, _ = e.expect(r"Checkers:")
        ranks = [l for l in lines if l.startswith(" |")]
        self.assertEqual([l[-1] for l in ranks], list("87654321"))
        files = [l for l in lines if l.strip().startswith("a   b")]
        self.assertEqual(files, ["   a   b   c   d   e   f   g   h"])
        value = {l.split(":")[0]: l.split(":", 1)[1] for l in lines if ": " in l}
        self.assertRegex(value["Key"], r"^ [0-9A-F]{16}$")
        # The board and the FEN agree.
        self.assertEqual(placement_of(ranks), value["Fen"].split()[0])
        return {"board": ranks, "side": value["Side to move"].strip(),
                "fen": value["Fen"].strip(), "key": value["Key"].strip(),
                "checkers": lines[-1][len("Checkers:"):].split()}

    def test_positions(self):
        cases = [
            # (commands, FEN shown, checkers, side to move)
            (["position startpos"], START, [], "white"),
            (["position startpos moves e2e4"],
             "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", [], "black"),
            (["position startpos moves e2e4 e7e5 g1f3"],
             "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", [], "black"),
            # In check, the move number of the FEN sent kept and counted on.
            (["position fen r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 2 4 "
              "moves h5f7"],
             "r1bqkbnr/pppp1Qpp/2n5/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4", ["f7"], "black"),
            # Double check.
            (["position fen 4k3/8/8/8/4B3/8/8/4R1K1 w - - 0 37 moves e4c6"],
             "4k3/8/2B5/8/8/8/8/4R1K1 b - - 1 37", ["c6", "e1"], "black"),
            (["position fen 8/8/8/8/8/5k2/8/4K2R w K - 13 80"],
             "8/8/8/8/8/5k2/8/4K2R w K - 13 80", [], "white"),
            # Chess960 as the engine writes it: the rooks by file letter.
            (["setoption name UCI_Chess960 value true", "position fen " + CHESS960],
             CHESS960, [], "white"),
            (["setoption name UCI_Chess960 value true",
              "position fen %s moves %s" % (CHESS960, CHESS960_MOVES)],
             "bbqnnrkr/1pppppp1/8/p6p/8/3PNN2/PPPQPPPP/BBKR3R b hf - 1 5", [], "black"),
        ]
        for commands, fen, checkers, side in cases:
            with self.subTest(commands=commands):
                shown = self.show(*commands)
                self.assertEqual(shown["fen"], fen)
                self.assertEqual(sorted(shown["checkers"]), checkers)
                self.assertEqual(shown["side"], side)
                self.engine.send("setoption name UCI_Chess960 value false")

    def test_key_is_the_book_key(self):
        # The position key is the opening book's (the published key of the
        # start position), so that a script can look a position up.
        self.assertEqual(self.show("position startpos")["key"], "463B96181691FC9C")
        self.assertEqual(self.show("position startpos moves e2e4")["key"], "823C9B50FD114196")


class PerftTest(EngineTestCase):
    """go perft N: "move: count" per legal root move, a blank line,
    "Nodes searched: total"; stop and quit obeyed while it counts."""

    ROOT = r"(%s): (\d+)$" % UCI_MOVE

    def perft(self, position, depth):
        """({move: count}, total) of go perft after the position command
        (None: on the position as it is)."""
        e = self.engine
        if position is not None:
            e.send(position)
        e.send("go perft %d" % depth)
        _, lines, _ = e.expect(r"Nodes searched: (\d+)$")
        counts = {}
        for line in lines[:-2]:
            move, count = line.split(": ")
            self.assertRegex(line, self.ROOT)
            self.assertNotIn(move, counts)
            counts[move] = int(count)
        self.assertEqual(lines[-2], "")
        total = int(lines[-1].split(": ")[1])
        self.assertEqual(e.readline(), "")
        return counts, total

    def test_start_position_depth_5(self):
        counts, total = self.perft("position startpos", 5)
        self.assertEqual(total, 4865609)
        self.assertEqual(len(counts), 20)
        self.assertEqual(sum(counts.values()), total)
        self.assertEqual(counts["e2e4"], 405385)

    def test_suite_to_depth_3(self):
        for line in (DATA / "perft.epd").read_text().splitlines():
            if not line.strip() or line.startswith("#"):
                continue
            fen, *fields = [f.strip() for f in line.split(";")]
            expected = {int(f.split()[0][1:]): int(f.split()[1]) for f in fields if f}
            for depth in range(1, 4):
                with self.subTest(fen=fen, depth=depth):
                    counts, total = self.perft("position fen " + fen, depth)
                    self.assertEqual(total, expected[depth])
                    self.assertEqual(sum(counts.values()), total)

    def test_chess960_castling(self):
        rooks = "position fen 4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1"
        counts, total = self.perft(rooks, 1)
        self.assertEqual(total, 26)
        self.assertTrue({"e1g1", "e1c1"} <= set(counts))
        self.engine.send("setoption name UCI_Chess960 value true")
        counts, _ = self.perft(rooks, 1)
        self.assertTrue({"e1h1", "e1a1"} <= set(counts))
        self.assertFalse({"e1g1", "e1c1"} & set(counts))
        counts, total = self.perft("position fen " + CHESS960, 3)
        self.assertEqual(total, 9006)

    def test_depth_outside_the_range(self):
        e = self.engine
        for depth in ("0", "-3", "64", "x"):
            with self.subTest(depth=depth):
                e.send("go perft " + depth)
                self.assertRegex(e.readline(), r"^info string perft depth -?\d+ is outside 1 to 63$")

    def test_stop_answers_at_once(self):
        e = self.engine
        e.send("position startpos", "go perft %d" % DEEP)
        time.sleep(0.3)
        start = e.send("stop", "isready")
        _, lines, stamp = e.expect(r"readyok$")
        self.assertLess(stamp - start, ONE_SECOND)
        self.assertEqual(lines[-2], "info string perft stopped")
        self.assertFalse([l for l in lines if l.startswith(("bestmove", "Nodes searched"))])
        # What the root lines said so far is true: each is a full count.
        for line in lines[:-2]:
            self.assertRegex(line, self.ROOT)
        # The position and the search are as they were.
        search = e.go("depth 3")
        self.assertRegex(search.bestmove, UCI_MOVE)
        self.assertEqual(self.perft("position startpos", 2)[1], 400)

    def test_isready_while_counting(self):
        e = self.engine
        e.send("position startpos", "go perft %d" % DEEP)
        start = e.send("isready")
        _, _, stamp = e.expect(r"readyok$")
        self.assertLess(stamp - start, ONE_SECOND)
        # A command that would change the position while it counts is
        # ignored, as during a search.
        e.send("position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1", "stop")
        e.expect(r"info string perft stopped$")
        self.assertEqual(self.perft(None, 1)[1], 20)

    def test_quit_ends_the_process(self):
        e = self.engine
        e.send("position startpos", "go perft %d" % DEEP)
        time.sleep(0.3)
        start = e.send("quit")
        self.assertEqual(e.wait(), 0)
        self.assertLess(time.monotonic() - start, ONE_SECOND * 2)


def flip_colours(fen):
    """The same position for the other side: ranks reversed, colours swapped."""
    placement, side, castling, passant = fen.split()[:4]
    placement = "/".join(reversed(placement.split("/"))).swapcase()
    castling = "".join(sorted(castling.swapcase(), key="KQkq-".index))
    passant = passant if passant == "-" else passant[0] + ("6" if passant[1] == "3" else "3")
    return "%s %s %s %s 0 1" % (placement, "b" if side == "w" else "w", castling, passant)


class EvalTest(EngineTestCase):
    """eval: a row per term with each side's own part and the total, opening
    and endgame; notes; the final value from both sides, the search's."""

    FINAL = r"Final evaluation: ([+-]\d+) cp \(white side\), ([+-]\d+) cp \(side to move\)$"
    ROWS = ("Material", "Piece-square", "Side to move", "Patterns", "Pawn structure",
            "King safety", "Passed pawns", "Piece activity")

    def explain(self, fen):
        """({row: [white open, white end, black open, black end, total open,
        total end] (None for a term not reached)}, notes, white's value,
        side to move's value)."""
        e = self.engine
        e.send("position fen " + fen, "eval")
        match, lines, _ = e.expect(r"Final evaluation")
        self.assertRegex(lines[-1], self.FINAL)
        rows, notes = {}, []
        for line in lines[:-1]:
            name, _, rest = line.partition(" | ")
            if name.strip() in self.ROWS:
                rows[name.strip()] = [None if v == "--" else int(v)
                                      for v in rest.replace("|", " ").split()]
            elif not line.startswith(("-", " ")):
                notes.append(line)
        self.assertEqual(list(rows), list(self.ROWS))
        white, to_move = (int(v) for v in re.match(self.FINAL, lines[-1]).groups())
        return rows, notes, white, to_move

    def test_colour_mirror(self):
        for fen in ("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
                    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1"):
            with self.subTest(fen=fen):
                rows, _, white, to_move = self.explain(fen)
                flipped, _, flipped_white, flipped_to_move = self.explain(flip_colours(fen))
                self.assertEqual(to_move, flipped_to_move)
                self.assertEqual(white, -flipped_white)
                for name, row in rows.items():
                    self.assertEqual(row[:2], flipped[name][2:4], name)
                    self.assertEqual(row[2:4], flipped[name][:2], name)
                    self.assertEqual(row[4:], [-v for v in flipped[name][4:]], name)

    def test_both_points_of_view(self):
        # That the value is the search's own evaluation is a unit test
        # (eval_test.cpp): here, what the table says of it.
        fen = "4k3/pp3p2/8/8/8/2P5/PP1P4/4K3 b - - 0 1"
        _, notes, white, to_move = self.explain(fen)
        self.assertEqual(white, -to_move)
        self.assertIn("Full window: the lazy exits the search may take with a narrow one are "
                      "kept out", notes)

    def test_weight_moves_its_row(self):
        fen = "4k3/pp3p2/8/8/8/2P5/PP1P4/4K3 w - - 0 1"
        rows, _, before, _ = self.explain(fen)
        self.assertNotEqual(rows["Pawn structure"], [0] * 6)
        self.engine.setoption("Pawn Structure", "0")
        rows, _, after, _ = self.explain(fen)
        self.assertEqual(rows["Pawn structure"], [0] * 6)
        self.assertNotEqual(before, after)
        self.engine.setoption("Pawn Structure", "100")
        self.assertEqual(self.explain(fen)[2], before)

    def test_notes(self):
        _, notes, _, _ = self.explain(
            "r1bqkbnr/pppp1Qpp/2n5/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4")
        self.assertTrue([n for n in notes if n.startswith("In check:")], notes)
        rows, notes, white, to_move = self.explain("4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1")
        self.assertTrue([n for n in notes if n.startswith("Draw: a recogniser")], notes)
        self.assertEqual((white, to_move), (0, 0))
        self.assertEqual(rows["King safety"], [None] * 6)
        _, notes, white, _ = self.explain("8/8/8/4k3/8/8/4K3/4B3 w - - 0 1")
        self.assertTrue([n for n in notes if n.startswith("Draw: the side ahead")], notes)
        self.assertEqual(white, 0)


if __name__ == "__main__":
    unittest.main()
