"""Standard input as the command loop reads it from its own buffer: the
line ends of either system, lines that arrive together or in parts, a line
longer than the line buffer, a last line without its line end."""

import time
import unittest

from vireolib.engine import SLOW, EngineTestCase

# The command loop's line buffer: 65535 bytes and the terminator.
LINE_SIZE = 65536
MARGIN = 1.5 * SLOW


class InputTest(EngineTestCase):

    def test_crlf_reads_as_lf(self):
        # Each of these would fail with the "\r" left on the line: the
        # exact commands would not be recognised, the move not read.
        e = self.engine
        e.write(b"uci\r\n")
        e.expect(r"uciok$")
        e.write(b"isready\r\n")
        e.expect(r"readyok$")
        e.write(b"position startpos moves e2e4\r\ngo depth 1\r\n")
        search = e.finish(time.monotonic())
        self.assertRegex(search.bestmove, r"^[a-h][78][a-h][5-8]$", "Black moves after 1.e4")
        e.write(b"quit\r\n")
        self.assertEqual(e.wait(), 0)

    def test_lines_arriving_together_during_a_search(self):
        # The second line is already in the engine's buffer when the first
        # is read: the system has nothing more to report, yet it waits.
        e = self.engine
        e.send("position startpos", "go infinite")
        e.expect(r"info depth 2$")
        sent = e.write(b"isready\nstop\n")
        _, lines, _ = e.expect(r"readyok$")
        self.assertFalse([l for l in lines if l.startswith("bestmove")], lines)
        search = e.finish(sent)
        self.assertLessEqual(search.elapsed, MARGIN)

    def test_a_line_in_parts(self):
        e = self.engine
        e.write(b"isr")
        time.sleep(0.2)
        e.write(b"eady\n")
        e.expect(r"readyok$")

    def test_a_long_line_comes_in_pieces(self):
        # A line of more than 65535 bytes is read as pieces of 65535 bytes,
        # each a line of its own: blanks then "isready" split just before
        # the command, or inside it.
        for blanks, replies in ((LINE_SIZE - 1, 2), (LINE_SIZE - 2, 1)):
            with self.subTest(blanks=blanks):
                e = self.engine
                e.write(b" " * blanks + b"isready\nisready\n")
                self.assertEqual(e.collect(), ["readyok"] * replies)

    def test_last_line_without_line_end(self):
        e = self.engine
        e.write(b"isready")
        e.close_stdin()
        e.expect(r"readyok$")
        self.assertEqual(e.wait(), 0)


if __name__ == "__main__":
    unittest.main()
