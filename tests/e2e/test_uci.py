"""The handshake, the command recognition rules and the option table, as a
controller sees them over the engine's pipes."""

import os
import re
import time
import unittest

from vireolib.engine import Engine, TIMEOUT, engine_path, processors
from vireolib.scripts import run_script

BANNER_LAST = "This is only a test version!"

# The uci reply's option lines as a controller reads them, in order: the 31
# listed options of the engine's own table at their defaults ("Vireo
# Exchange Bonus" is settable but not listed), then the names and controls
# controllers expect, then the tablebase options with the names and ranges
# GUIs know, then the strength limit, then the win, draw and loss odds.
LISTED_OPTIONS = [
    "option name Hash type spin default 128 min 4 max 1024",
    "option name Search Time type spin default 0 min 0 max 3600",
    "option name Search Depth type spin default 0 min 0 max 20",
    "option name Ponder type check default false",
    "option name OwnBook type check default true",
    "option name BookFile type string default performance.bin",
    "option name MultiPV type spin default 1 min 1 max 10",
    "option name NullMove Pruning type combo default Always var Always var Fail High var Never",
    "option name NullMove Reduction type spin default 3 min 1 max 4",
    "option name Verification Search type combo default Always var Always var Endgame var Never",
    "option name Verification Reduction type spin default 5 min 1 max 6",
    "option name History Pruning type check default true",
    "option name History Threshold type spin default 70 min 0 max 100",
    "option name Futility Pruning type check default true",
    "option name Futility Margin type spin default 100 min 0 max 500",
    "option name Extended Futility Margin type spin default 200 min 0 max 900",
    "option name Delta Pruning type check default true",
    "option name Delta Margin type spin default 50 min 0 max 500",
    "option name Quiescence Check Plies type spin default 1 min 0 max 2",
    "option name Material type spin default 100 min 0 max 400",
    "option name Piece Activity type spin default 100 min 0 max 400",
    "option name Piece Square Activity type spin default 100 min 0 max 400",
    "option name King Safety type spin default 100 min 0 max 400",
    "option name Pawn Structure type spin default 100 min 0 max 400",
    "option name Passed Pawns type spin default 100 min 0 max 400",
    "option name Vireo Lazy Eval type check default true",
    "option name Vireo Lazy Eval Margin type spin default 200 min 0 max 900",
    "option name Vireo Lazy Eval Mobility Margin type spin default 125 min 0 max 900",
    "option name Vireo King Pawn Endgame Bonus type spin default 30 min 0 max 100",
    "option name Vireo Rook Pawn Endgame Penalty type spin default 10 min 0 max 100",
    "option name Number of Threads type spin default 1 min 1 max 16",
    "option name Threads type spin default 1 min 1 max 16",
    "option name Move Overhead type spin default 0 min 0 max 5000",
    "option name Clear Hash type button",
    "option name UCI_Chess960 type check default false",
    "option name SyzygyPath type string default <empty>",
    "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
    "option name Syzygy50MoveRule type check default true",
    "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
    "option name UCI_LimitStrength type check default false",
    "option name UCI_Elo type spin default 1350 min 1350 max 2500",
    "option name Strength Seed type spin default 0 min 0 max 2147483647",
    "option name UCI_ShowWDL type check default false",
]
# An option line: the name, the default shown and what follows it (the range
# of a spin, the choices of a combo).
OPTION_LINE = re.compile(r"(option name (.+?) type \S+ default )(.*?)((?: min \S+ max \S+| var .*)?)$")


def option_lines(values=None):
    """The option lines of a uci reply, with the current values of `values`
    (by name) shown instead of the defaults; each of the two thread options
    shows the value last sent to it."""
    values = dict(values or {})
    lines = []
    for line in LISTED_OPTIONS:
        match = OPTION_LINE.match(line)
        if match is None:   # a button shows no value
            lines.append(line)
            continue
        head, name, default, tail = match.groups()
        lines.append(head + values.get(name, default) + tail)
    return lines


def id_name():
    """The 64-bit builds name themselves with their processor's suffix; the
    32-bit ones do not; a web page's engine (its node entry NAME-cli.js)
    with its build's."""
    stem = os.path.splitext(os.path.basename(engine_path()))[0]
    if stem == "vireo-cli":
        return "id name Vireo II 280513_wasm"
    if stem == "vireo-mt-cli":
        return "id name Vireo II 280513_wasm_mt"
    if stem.endswith("_arm64"):
        return "id name Vireo II 280513_arm64"
    if stem.endswith("_x64") or stem.endswith("_native"):
        return "id name Vireo II 280513_x64"
    return "id name Vireo II 280513"


def uci_reply(values=None):
    return [id_name(), "id author Quenlit"] + option_lines(values) + ["uciok"]


# A quiet middlegame in which White has a knight for two pawns, so that the
# exchange bonus applies to every leaf of a depth-1 search.
EXCHANGE_FEN = "r1bq1rk1/pppppppp/8/8/8/8/PPP2PPP/RNBQ1RK1 w - - 0 1"
MATE_IN_ONE_FEN = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"


class StartupTest(unittest.TestCase):

    def test_uci_then_quit(self):
        rc, out, err = run_script(["uci", "quit"])
        self.assertEqual(rc, 0)
        self.assertEqual(err, "")
        self.assertEqual(len(out), 3 + len(uci_reply()), out)
        self.assertIn("280613", out[0])
        self.assertEqual(out[2], BANNER_LAST)
        self.assertEqual(out[3:], uci_reply())

    def test_banner_comes_alone_before_any_command(self):
        with Engine(skip_banner=False) as e:
            banner = [e.readline() for _ in range(3)]
            self.assertEqual(banner[2], BANNER_LAST)
            self.assertEqual(e.read_for(0.5), [])
            e.close_stdin()
            self.assertEqual(e.wait(), 0)
            self.assertEqual(e.drain(), [])
            self.assertEqual(e.stderr(), "")

    def test_end_of_input_ends_with_status_0(self):
        cases = [
            ([], []),
            (["isready"], ["readyok"]),
            (["position startpos moves e2e4"], []),
            (["setoption name Hash value 8"], []),
            (["ucinewgame"], []),
            (["isready", "ucinewgame", "isready"], ["readyok", "readyok"]),
        ]
        for lines, replies in cases:
            with self.subTest(lines=lines):
                rc, out, err = run_script(lines)
                self.assertEqual(rc, 0)
                self.assertEqual(err, "")
                self.assertEqual(out[3:], replies)

    def test_isready_answers_before_and_after_initialisation(self):
        with Engine() as e:
            self.assertEqual(e.isready(), [])   # builds the tables first
            self.assertEqual(e.isready(), [])
            e.send("position startpos moves d2d4")
            self.assertEqual(e.isready(), [])
            e.send("quit")
            self.assertEqual(e.wait(), 0)


class RecognitionTest(unittest.TestCase):

    # Lines that must be ignored without a reply and without any effect.
    IGNORED = [
        "go",                    # no trailing space: not the go command
        "GO depth 1", "Go depth 1", "godepth 1", " go depth 1",
        "isready ", " isready", "ISREADY", "Isready", "isready\t",
        "uci ", "UCI", "Uci",
        "debug on", "debug uci", "debug isready", "debug go depth 1", "debug",
        "stop", "ponderhit", "stop ", "ponderhit ",   # nothing to stop or release
        "ucinewgame",
        "position", "setoption",
        "quit ", "QUIT", "Quit", " quit",
        "xyzzy", "", "   ", "readyok", "bestmove e2e4",
    ]

    def test_lines_ignored_without_reply(self):
        with Engine() as e:
            e.isready()
            for line in self.IGNORED:
                with self.subTest(line=line):
                    e.send(line)
                    self.assertEqual(e.isready(), [], "reply to %r" % line)
                    self.assertEqual(e.read_for(0.2), [], "late reply to %r" % line)
                    self.assertTrue(e.alive(), "ended after %r" % line)
            e.send("quit")
            self.assertEqual(e.wait(), 0)

    def test_position_and_setoption_need_their_trailing_space(self):
        with Engine() as e:
            e.send("position fen " + MATE_IN_ONE_FEN)
            for line in ["position", "positionstartpos", "Position startpos",
                         "POSITION startpos", "setoptionname MultiPV value 3",
                         "SetOption name MultiPV value 3", "Setoption name MultiPV value 3"]:
                e.send(line)
            self.assertEqual(e.isready(), [])
            search = e.go("depth 1")
            self.assertEqual(search.bestmove, "a1a8")     # still the FEN position
            self.assertEqual(len(search.last_block()), 1)  # MultiPV still 1
            self.assertEqual(e.uci(), uci_reply())

    def test_prefix_commands_take_any_spacing_after_the_word(self):
        with Engine() as e:
            e.send("position   fen " + MATE_IN_ONE_FEN)
            search = e.go("   depth    2  ")
            self.assertEqual(search.bestmove, "a1a8")
            self.assertEqual(search.max_depth(), 2)


class SetoptionTest(unittest.TestCase):

    def test_second_uci_shows_values_set(self):
        settings = [
            # (line, option name, value shown)
            ("setoption name multipv value 3", "MultiPV", "3"),
            ("setoption name HASH value 64", "Hash", "64"),
            ("setoption name bookfile value my opening book.bin", "BookFile",
             "my opening book.bin"),
            ("setoption name nullmove PRUNING value Fail High", "NullMove Pruning", "Fail High"),
            ("setoption name Ponder value YES", "Ponder", "YES"),
            ("setoption name Search Depth value 12abc", "Search Depth", "12abc"),
            ("setoption name Delta Margin value 9999", "Delta Margin", "9999"),
            ("setoption name number of threads value 2", "Number of Threads", "2"),
            ("setoption name Move Overhead value 30", "Move Overhead", "30"),
            ("setoption name King Safety value 50", "King Safety", "50"),
            ("setoption name King Safety value 150", "King Safety", "150"),  # last one stays
        ]
        with Engine() as e:
            self.assertEqual(e.uci(), uci_reply())
            values = {}
            for line, name, shown in settings:
                e.send(line)
                values[name] = shown
            # The one value outside its advised range is noted, and kept.
            self.assertEqual(e.isready(), ["info string Delta Margin 9999 is outside the advised "
                                           "range 0 to 500: it is used as it is"])
            self.assertEqual(e.uci(), uci_reply(values))
            e.send("setoption name Search Depth value 0")   # back to normal searches
            e.send("setoption name Ponder value false")
            values.update({"Search Depth": "0", "Ponder": "false"})
            self.assertEqual(e.uci(), uci_reply(values))

    def test_lines_that_store_nothing(self):
        lines = [
            "setoption name MultiPV",              # no value
            "setoption name MultiPV value",        # "value" without its space
            "setoption value 3 name MultiPV",      # value before name
            "setoption MultiPV value 3",           # no name
            "setoption name Foo value 3",          # unknown option
            "setoption name Multi value 3",        # part of a name
            "setoption name MultiPVs value 3",
            "setoption name MultiPV  value 3",     # name would be "MultiPV "
            "setoption nam e MultiPV value 3",
        ]
        with Engine() as e:
            for line in lines:
                e.send(line)
            self.assertEqual(e.isready(), [])
            self.assertEqual(e.uci(), uci_reply())

    def depth1_score(self, settings):
        with Engine() as e:
            for name, value in settings:
                e.setoption(name, value)
            search = e.go("depth 1", "position fen " + EXCHANGE_FEN)
            kind, value = search.multipv()[-1]["score"]
            self.assertEqual(kind, "cp")
            e.send("quit")
            e.wait()
            return value

    def test_unlisted_exchange_bonus_is_settable(self):
        # The bonus is added to every leaf of this position, so the depth-1
        # score moves by exactly the change in the bonus. Integer values
        # are read like atoi: leading blanks and a sign, trailing text
        # ignored, no digits giving 0.
        base = self.depth1_score([("Vireo Exchange Bonus", "0")])
        self.assertEqual(self.depth1_score([]), base + 20)     # the default
        cases = [
            ("Vireo Exchange Bonus", "100", 100),
            ("vireo exchange BONUS", "60", 60),
            ("Vireo Exchange Bonus", "45abc", 45),
            ("Vireo Exchange Bonus", "abc", 0),
            ("Vireo Exchange Bonus", " 50", 50),
            ("Vireo Exchange Bonus", "-20", -20),
        ]
        for name, value, bonus in cases:
            with self.subTest(name=name, value=value):
                self.assertEqual(self.depth1_score([(name, value)]), base + bonus)

    POSITION = "position startpos moves e2e4 e7e5 g1f3"

    def search_nodes_hashfull(self, e):
        search = e.go("depth 9", self.POSITION, timeout=TIMEOUT * 3)
        hashfull = [int(l.split()[2]) for l in search.lines if l.startswith("info hashfull")]
        return search.final_nodes(), hashfull[-1]

    def test_hash_before_and_after_initialisation(self):
        # Before the first initialisation the value is only recorded; the
        # table is then allocated at that size. A table 32 times smaller
        # fills a far larger share of itself in the same search.
        with Engine() as big, Engine() as small:
            for e in (big, small):
                e.setoption("OwnBook", "false")
            small.setoption("Hash", "4")
            nodes_big, full_big = self.search_nodes_hashfull(big)
            nodes_small, full_small = self.search_nodes_hashfull(small)
            self.assertGreaterEqual(full_small, 50)
            self.assertGreater(full_small, 8 * full_big)

            # After it, setting Hash reallocates: the same search fills
            # the new small table as much as in the other engine.
            big.setoption("Hash", "4")
            big.send("ucinewgame")
            _, full_after = self.search_nodes_hashfull(big)
            self.assertGreater(full_after, 8 * full_big)

    def test_hash_set_after_initialisation_loses_the_contents(self):
        # A single-threaded search to a fixed depth depends on nothing but
        # the position and the table. Repeated with the table kept it is
        # much cheaper; after "Hash" is set (even to its current value), as
        # after ucinewgame, it costs exactly what it cost the first time.
        results = {}
        for how in ("kept", "cleared", "reallocated"):
            with Engine() as e:
                e.setoption("OwnBook", "false")
                results["first"] = self.search_nodes_hashfull(e)[0]
                if how == "cleared":
                    e.send("ucinewgame")
                elif how == "reallocated":
                    e.setoption("Hash", "128")
                results[how] = self.search_nodes_hashfull(e)[0]
        self.assertEqual(results["reallocated"], results["first"], results)
        self.assertEqual(results["cleared"], results["first"], results)
        self.assertLess(results["kept"], results["first"], results)

    def test_a_weight_set_between_searches_is_the_one_searched_with(self):
        # The threads' pawn and material caches hold records scored with
        # the weights of their time: after a weight changes (and ucinewgame
        # empties the table) the search must cost exactly what it costs an
        # engine started with that weight, whatever was searched before.
        position = ("position fen r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2N2N2/PP1B1PPP/R2QKB1R"
                    " w KQ - 0 9")
        for name, value in (("Pawn Structure", "0"), ("Material", "50")):
            with self.subTest(option=name), Engine() as fresh, Engine() as used:
                for e in (fresh, used):
                    e.setoption("OwnBook", "false")
                used.go("depth 9", position, timeout=TIMEOUT * 3)
                used.setoption(name, value)
                used.send("ucinewgame")
                fresh.setoption(name, value)
                nodes = [e.go("depth 9", position, timeout=TIMEOUT * 3).final_nodes()
                         for e in (fresh, used)]
                self.assertEqual(nodes[0], nodes[1])

    def test_threads_before_initialisation(self):
        with Engine() as e:
            e.setoption("OwnBook", "false")
            e.setoption("Number of Threads", "3")
            e.isready()
            for _ in range(3):
                search = e.go("depth 5", "position startpos moves e2e4")
                self.assertEqual(search.max_depth(), 5)
            e.send("quit")
            self.assertEqual(e.wait(), 0)
            self.assertEqual(e.stderr(), "")

    def test_ucinewgame_before_initialisation_does_nothing(self):
        with Engine() as e:
            e.send("ucinewgame", "setoption name Hash value 16", "ucinewgame")
            self.assertEqual(e.read_for(0.3), [])
            self.assertEqual(e.isready(), [])
            e.send("ucinewgame")
            search = e.go("depth 1", "position fen " + MATE_IN_ONE_FEN)
            self.assertEqual(search.bestmove, "a1a8")
            self.assertEqual(e.uci(), uci_reply({"Hash": "16"}))

    def test_setoption_ignored_during_a_search(self):
        with Engine() as e:
            e.setoption("OwnBook", "false")
            e.send("position startpos", "go infinite")
            e.expect(r"info depth 2$")
            e.send("setoption name MultiPV value 3")
            e.isready()   # served at once, from inside the search
            e.send("stop")
            e.expect(r"bestmove ")
            self.assertEqual(e.uci(), uci_reply({"OwnBook": "false"}))

    def test_uci_answered_during_a_search(self):
        with Engine() as e:
            e.setoption("OwnBook", "false")
            e.send("position startpos", "go infinite")
            e.expect(r"info depth 2$")
            e.send("uci")
            _, lines, _ = e.expect(r"uciok$")
            reply = [l for l in lines if not l.startswith("info")]
            expected = uci_reply({"OwnBook": "false"})
            self.assertEqual(reply[-len(expected):], expected)
            self.assertFalse(any(l.startswith("bestmove") for l in lines))
            start = e.send("stop")
            e.finish(start)
            self.assertEqual(e.read_for(0.3), [])


class ControllerOptionsTest(unittest.TestCase):
    """The options controllers and testing frameworks set by their usual
    names: Threads, Move Overhead, Clear Hash."""

    def thread_count(self, e, expected):
        """Threads of the engine process, as the system counts them, once
        they are `expected` or after a few seconds: a worker that has said
        it ended may take a moment to be gone."""
        deadline = time.monotonic() + 5.0
        while True:
            count = len(os.listdir("/proc/%d/task" % e.proc.pid))
            if count == expected or time.monotonic() > deadline:
                return count
            time.sleep(0.02)

    @unittest.skipUnless(os.path.isdir("/proc/self/task"), "no /proc to count threads")
    @processors(4)
    def test_threads_and_number_of_threads_are_one_setting(self):
        # Each listing keeps the value last sent to it; the count in force is
        # that of the listing whose own value changed last. A GUI that sends
        # every option at each start (scid: in the order of the listing)
        # gets the count its user changed, in either field.
        cases = [
            # (lines sent to a fresh engine, threads searching)
            ((("Number of Threads", "1"), ("Threads", "4")), 4),
            ((("Number of Threads", "4"), ("Threads", "1")), 4),
            ((("Threads", "1"), ("Number of Threads", "4")), 4),
            ((("Threads", "4"), ("Number of Threads", "1")), 4),
            ((("Threads", "4"), ("Number of Threads", "1"), ("threads", "4")), 4),
            ((("Threads", "4"), ("Number of Threads", "2"), ("Threads", "4")), 2),
            ((("Threads", "4"), ("Threads", "1")), 1),
            ((("Threads", "3"), ("Number of Threads", "2"), ("Threads", "40")), 16),
        ]
        for sent, count in cases:
            with self.subTest(sent=sent), Engine() as e:
                e.setoption("OwnBook", "false")
                shown = {"Number of Threads": "1", "Threads": "1"}
                for name, value in sent:
                    e.setoption(name, value)
                    shown["Threads" if name.lower() == "threads" else name] = value
                e.isready()
                self.assertEqual([l for l in e.uci() if "Threads type spin" in l], [
                    "option name %s type spin default %s min 1 max 16" % (name, shown[name])
                    for name in ("Number of Threads", "Threads")])
                # the search threads are the process's threads
                e.send("position startpos moves d2d4", "go infinite")
                e.expect(r"info depth 2$")
                self.assertEqual(self.thread_count(e, count), count)
                e.finish(e.send("stop"))
                e.send("quit")
                self.assertEqual(e.wait(), 0)
                self.assertEqual(e.stderr(), "")

    def search_nodes(self, e):
        return e.go("depth 8", "position startpos moves e2e4 c7c5").final_nodes()

    def test_clear_hash_empties_the_table(self):
        # A one-thread search to a fixed depth repeated on a kept table is
        # cheaper; after the button it costs what it cost the first time.
        with Engine() as e:
            e.setoption("OwnBook", "false")
            first = self.search_nodes(e)
            self.assertLess(self.search_nodes(e), first)
            e.send("setoption name Clear Hash")
            self.assertEqual(self.search_nodes(e), first)
            e.send("setoption name clear hash value whatever")
            self.assertEqual(self.search_nodes(e), first)
            # a button pressed before the first initialisation, or a name
            # without a value that is not a button, changes nothing
            e.send("setoption name Hash")
            self.assertLess(self.search_nodes(e), first)
            self.assertEqual(e.read_for(0.2), [])
        with Engine() as e:
            e.send("setoption name Clear Hash")
            self.assertEqual(e.isready(), [])
            self.assertEqual(e.uci(), uci_reply())

    def test_move_overhead_comes_off_the_move_time(self):
        with Engine() as e:
            e.setoption("OwnBook", "false")
            e.setoption("Hash", "16")
            e.setoption("Move Overhead", "600")
            e.isready()     # the tables are built before the clock runs
            search = e.go("movetime 1000", "position startpos")
            self.assertGreaterEqual(search.elapsed, 0.38)
            self.assertLess(search.elapsed, 0.9)
            # never less than a millisecond: the first iteration still
            # answers with a move
            e.setoption("Move Overhead", "5000")
            search = e.go("movetime 200", "position startpos")
            self.assertRegex(search.bestmove, "^[a-h][1-8][a-h][1-8]$")
            self.assertLess(search.elapsed, 0.19)


if __name__ == "__main__":
    unittest.main()
