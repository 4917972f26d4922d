"""Syzygy tablebases as a GUI uses them: loading with SyzygyPath and what the
engine says about it, bad folders and files, the root moves the tables
allow, the values shown, the fifty-move rule option, and many threads
probing freshly loaded tables. Debian's stockfish, probing the same tables
with its own code, judges every move."""

import os
import shutil
import tempfile
import unittest

from vireolib.engine import SANITIZE, SLOW, Engine, EngineTestCase
from test_bench import deliverables
from vireolib.tablebase import (OUTCOMES, TABLES, Prober, counted, file_in, path_list,
                                require_tables, windows_engine)

FOUND = "info string found 41 WDL and 41 DTZ tables, up to 5 men"
TB_WIN_MIN = 20000 - 256

# Root positions: (what they show, FEN). Each is searched to depth 10; the
# move must keep the best outcome any move has, by the prober's account.
ROOTS = [
    ("4-man win, only by a capture into a smaller table", "8/8/8/8/8/2k5/8/KR4r1 w - - 0 1"),
    ("5-man win far from zeroing", "8/5R2/8/2B5/2K5/8/6r1/k7 w - - 0 1"),
    ("5-man win of two bishops against a knight", "8/K7/8/8/8/2B4n/k7/7B w - - 0 1"),
    ("5-man win with a pawn", "r6K/k7/8/8/8/8/4P3/1R6 w - - 0 1"),
    ("drawn, with losing moves", "8/8/4k3/8/8/2K5/3R4/6r1 w - - 0 1"),
    ("drawn, most moves lose", "8/5R2/8/2B5/2K5/8/6r1/k7 b - - 0 1"),
    ("lost", "8/8/8/8/8/2k5/8/K5R1 b - - 0 1"),
    ("cursed win", "8/7k/5K2/8/6R1/1r2B3/8/8 w - - 0 1"),
    ("a win the fifty-move counter has spoiled", "8/5R2/8/2B5/2K5/8/6r1/k7 w - - 90 1"),
    ("a win with the counter high but in time", "r6K/k7/8/8/8/8/4P3/1R6 w - - 60 1"),
    ("an en passant capture among the winning moves", "3K4/8/8/1pP5/8/8/8/k7 w - b6 0 1"),
    ("the only winning move a promotion", "8/1K3P2/8/8/8/1b6/8/1k6 w - - 0 1"),
    ("the only winning move a promotion, against a rook", "8/3P4/8/8/8/8/k6r/5K2 w - - 0 1"),
]


def score_of(search):
    lines = [i for i in search.infos if "score" in i]
    return lines[-1]["score"]


def write(path, text):
    with open(path, "w") as file:
        file.write(text)


def tbhits_of(search):
    return max((i.get("tbhits", 0) for i in search.infos), default=0)


class TablebaseTest(EngineTestCase):
    def setUp(self):
        require_tables()
        super().setUp()

    def load(self, path):
        self.engine.setoption("SyzygyPath", path)
        return [l for l in self.engine.isready() if l.startswith("info string")]


class LoadingTest(TablebaseTest):
    def test_found_line_and_switching_off(self):
        self.assertEqual(self.load(TABLES), [FOUND])
        search = self.engine.go("depth 6", position="position fen 8/8/8/8/8/2k5/8/KR4r1 w - - 0 1")
        self.assertGreater(tbhits_of(search), 0)
        self.assertTrue(all("tbhits" in l for l in search.lines if " nodes " in l), search.lines)
        for off in ("<empty>", ""):
            self.assertEqual(self.load(TABLES), [FOUND])
            self.assertEqual(self.load(off), [])
            self.engine.send("ucinewgame")
            search = self.engine.go("depth 6")
            self.assertFalse(any("tbhits" in l for l in search.lines), search.lines)
            self.assertNotEqual(score_of(search), ("cp", 19999))

    def test_evaluation_stays_below_the_tablebase_values(self):
        # Eight queens at four times their weight: beyond any bound.
        self.engine.setoption("Material", "400")
        position = "position fen krr5/ppp5/8/8/8/8/2QQQQQQ/5QQK b - - 0 1"
        self.assertLess(score_of(self.engine.go("depth 1", position=position))[1], -16000)
        self.assertEqual(self.load(TABLES), [FOUND])
        self.engine.send("ucinewgame")
        self.assertEqual(score_of(self.engine.go("depth 1", position=position)), ("cp", -16000))

    def test_folders_missing_or_repeated(self):
        lines = self.load(path_list("/no/such/folder", TABLES, TABLES))
        self.assertEqual(lines, ["info string tablebase folder /no/such/folder does not exist",
                                 FOUND])
        self.assertEqual(self.load("/no/such/folder"),
                         ["info string tablebase folder /no/such/folder does not exist",
                          "info string no tablebases found in /no/such/folder"])

    def test_set_while_searching_is_ignored(self):
        engine = self.engine
        engine.send("position fen 8/8/8/8/8/2k5/8/KR4r1 w - - 0 1")
        start = engine.send("go infinite")
        engine.setoption("SyzygyPath", TABLES)
        engine.send("stop")
        search = engine.finish(start)
        self.assertFalse(any("tbhits" in l for l in search.lines))
        self.assertEqual(self.load(TABLES), [FOUND])


class BadInputTest(TablebaseTest):
    """Bad folders and files: each is named, its table treated as absent,
    and the engine goes on, under the address sanitizer too."""

    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix="vireo tables ")   # a path with spaces
        for name in ("KRvK", "KQvK", "KPvK", "KRvKR", "KRPvKR", "KQvKR", "KRvKP"):
            for suffix in (".rtbw", ".rtbz"):
                shutil.copy(os.path.join(TABLES, name + suffix), self.folder)
        # name: how it is spoilt, what the engine says of it
        self.bad = {
            "KQvK.rtbw": (lambda path: write(path, "not a table\n" * 6 + "!" * 8),
                          "is not a table of its kind"),   # text, of a size a table may have
            "KPvK.rtbz": (lambda path: write(path, ""), "is empty"),
            "KRPvKR.rtbw": (lambda path: os.truncate(path, 64 * 1000 + 16), "is cut short"),
            "KRvKR.rtbz": (lambda path: os.truncate(path, os.path.getsize(path) - 1000),
                           "has the size of no table"),
            "KNvK.rtbw": (os.mkdir, "is a folder"),
        }
        for name, (spoil, _) in self.bad.items():
            spoil(os.path.join(self.folder, name))

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_bad_files_named_and_left_out(self):
        lines = self.load(path_list("/no/such/folder", self.folder))
        self.assertEqual(lines[0], "info string tablebase folder /no/such/folder does not exist")
        named = [l for l in lines if l.startswith("info string tablebase file ")]
        self.assertEqual(len(named), len(self.bad), lines)
        for name, (_, reason) in self.bad.items():
            self.assertIn("info string tablebase file %s %s" % (file_in(self.folder, name), reason),
                          [l[:l.find(reason) + len(reason)] for l in named], lines)
        self.assertTrue(all(l.endswith(": the table is not used") for l in named), named)
        # KRvK, KQvKR and KRvKP are left.
        self.assertEqual(lines[-1], "info string found 3 WDL and 3 DTZ tables, up to 4 men")

        good = self.engine.go("depth 8", position="position fen 8/8/8/4k3/8/8/8/KR6 w - - 0 1")
        self.assertGreater(tbhits_of(good), 0)
        kind, value = score_of(good)
        self.assertTrue(kind == "mate" or value >= TB_WIN_MIN, value)
        # Wins far from zeroing, which the search alone does not see: KRPvKR
        # is spoilt; KQvKR is whole, but a capture leads from it into the
        # spoilt KQvK.
        for fen in ("r6K/k7/8/8/8/8/4P3/1R6 w - - 0 1", "6Q1/7K/8/8/3k4/5r2/8/8 w - - 0 1"):
            search = self.engine.go("depth 8", position="position fen " + fen)
            kind, value = score_of(search)
            self.assertTrue(kind == "cp" and value < TB_WIN_MIN, (fen, kind, value))

    def test_a_pipe_named_as_a_table(self):
        # Opening it would wait for a writer for ever: its folder is left out.
        if windows_engine():
            self.skipTest("a pipe in a folder is a Linux case")
        os.mkfifo(os.path.join(self.folder, "KBvK.rtbw"))
        lines = self.load(path_list(self.folder, TABLES))
        self.assertEqual(lines, ["info string tablebase folder %s holds a table name that is not "
                                 "a file: the folder is not used" % self.folder, FOUND])

    def test_reloading_between_searches(self):
        for path in (self.folder, TABLES, "<empty>", self.folder, TABLES, TABLES):
            self.load(path)
            search = self.engine.go("depth 8", position="position fen 8/8/8/8/8/2k5/8/KR4r1 w - - 0 1")
            self.assertEqual(search.bestmove, "b1g1")
        self.assertEqual(self.load(TABLES), [FOUND])


class RootTest(TablebaseTest):
    needs_referee = "required"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.prober = Prober() if os.path.exists(os.path.join(TABLES, "KRvK.rtbw")) else None

    @classmethod
    def tearDownClass(cls):
        if cls.prober:
            cls.prober.close()
        super().tearDownClass()

    def best_outcomes(self, position, rule50=True):
        """Each legal move's outcome by the prober, and the best of them."""
        outcomes = {move: counted(self.prober.outcome_after(position, move), rule50)
                    for move in self.referee.legal_moves(position)}
        return outcomes, min(outcomes.values(), key=OUTCOMES.index)

    def test_moves_keep_the_best_outcome(self):
        self.assertEqual(self.load(TABLES), [FOUND])
        for what, fen in ROOTS:
            with self.subTest(what, fen=fen):
                position = "position fen " + fen
                outcomes, best = self.best_outcomes(position)
                search = self.engine.go("depth 10", position=position)
                self.assertEqual(outcomes[search.bestmove], best, (search.bestmove, outcomes))
                self.assertGreater(tbhits_of(search), 0)
                kind, value = score_of(search)
                if best == "win":
                    self.assertTrue(kind == "mate" and value > 0 or value >= TB_WIN_MIN, value)
                elif best == "loss":
                    self.assertTrue(kind == "mate" and value < 0 or value <= -TB_WIN_MIN, value)
                else:
                    self.assertEqual((kind, value), ("cp", {"cursed win": 1, "draw": 0,
                                                            "blessed loss": -1}[best]))

    def test_fifty_move_rule_option_on_a_cursed_win(self):
        self.assertEqual(self.load(TABLES), [FOUND])
        position = "position fen 8/7k/5K2/8/6R1/1r2B3/8/8 w - - 0 1"
        for rule50, shown in (("true", ("cp", 1)), ("false", ("cp", 19999))):
            self.engine.setoption("Syzygy50MoveRule", rule50)
            outcomes, best = self.best_outcomes(position, rule50 == "true")
            search = self.engine.go("depth 10", position=position)
            self.assertEqual(score_of(search), shown, rule50)
            self.assertEqual(outcomes[search.bestmove], best, rule50)

    def test_multipv_lines_in_rank_order(self):
        self.assertEqual(self.load(TABLES), [FOUND])
        self.engine.setoption("MultiPV", "3")
        position = "position fen 8/8/4k3/8/8/2K5/3R4/6r1 w - - 0 1"
        outcomes, _ = self.best_outcomes(position)
        search = self.engine.go("depth 8", position=position)
        block = search.last_block()
        self.assertEqual(len(block), 3)
        self.assertEqual([outcomes[line["pv"][0]] for line in block], ["draw"] * 3)

    def test_searchmoves_restricts_the_ranked_moves(self):
        self.assertEqual(self.load(TABLES), [FOUND])
        search = self.engine.go("depth 8 searchmoves a1a2 b1c1",
                                position="position fen 8/8/8/8/8/2k5/8/KR4r1 w - - 0 1")
        self.assertEqual(search.bestmove, "a1a2")
        self.assertEqual(score_of(search), ("cp", 0))

    def test_a_capture_into_a_table_resolves_a_position_without_one(self):
        # Queen and rook against queen has no table here; taking the queen
        # leads into one.
        self.assertEqual(self.load(TABLES), [FOUND])
        search = self.engine.go("depth 8", position="position fen 3qk3/8/8/8/8/8/3R4/3QK3 w - - 0 1")
        self.assertEqual(search.bestmove, "d2d8")
        self.assertGreater(tbhits_of(search), 0)
        kind, value = score_of(search)
        self.assertTrue(kind == "mate" or value >= TB_WIN_MIN, value)


class DeliverablesTest(TablebaseTest):
    """Every deliverable of the tree gives the same answers from the same
    tables, node for node."""

    def answers(self, path):
        with Engine(path, skip_banner=False) as engine:
            engine.setoption("Hash", "16")
            engine.setoption("OwnBook", "false")
            engine.setoption("SyzygyPath", TABLES)
            found = [l for l in engine.isready() if l.startswith("info string")]
            searches = [engine.go("depth 10", position="position fen " + fen) for _, fen in ROOTS]
            engine.send("quit")
            engine.wait()
        return found, [(s.bestmove, score_of(s), s.infos[-1].get("nodes"), tbhits_of(s))
                       for s in searches]

    def test_the_same_answers(self):
        programs = deliverables()
        first = self.answers(programs[0])
        self.assertEqual(first[0], [FOUND])
        for path in programs[1:]:
            with self.subTest(engine=os.path.basename(path)):
                self.assertEqual(self.answers(path), first)


class ThreadsTest(TablebaseTest):
    """Sixteen threads making their first probes of tables just loaded, at
    the same moment: clean under the thread sanitizer."""
    options = (("OwnBook", "false"), ("Hash", "16"), ("Threads", "16"))
    processors = 16

    def test_first_probes_from_sixteen_threads(self):
        for fen in ("8/8/8/3k4/8/1R6/2K1P3/3r4 w - - 0 1", "8/5R2/8/2B5/2K5/8/6r1/k7 w - - 0 1",
                    "8/K7/8/8/8/2B4n/k7/7B w - - 0 1") * (1 if SANITIZE else 3):
            self.assertEqual(self.load(TABLES), [FOUND])
            search = self.engine.go("depth %d" % (10 if SANITIZE else 14),
                                    position="position fen " + fen, timeout=60 * SLOW)
            self.assertGreater(tbhits_of(search), 0)


if __name__ == "__main__":
    unittest.main()
