"""A small UCI controller for the end-to-end tests and the tools.

The engine under test is the program named by the environment variable
VIREO_ENGINE. It is started as a child process with pipes on its three
standard streams; two reader threads collect what it writes, so that every
read has a timeout. A read that times out kills the child and fails the test:
a hang must never block the test run.

The same class drives Debian's stockfish, which the tests use as an
independent referee (legal move lists, check state) and opponent.

A Windows build (a .exe) runs under Wine: VIREO_WINE names the launcher
(default "wine"); VIREO_PIPE_HOST, when set, names a Windows program that
starts the engine on Windows pipes, as a Windows GUI does. Windows writes
its line ends as "\r\n"; they are read as "\n". A 64-bit ARM build, on a
machine of another kind, runs under QEMU's user-mode emulator, VIREO_QEMU
(default "qemu-aarch64-static").

What the environment should provide (the referee, the reference data beside
the checkout, the 32-bit builds) is asked for through `require`: a test
that lacks it skips, saying what is missing; under continuous integration
(CI=true) it fails instead, since there the environment is set up in full.
"""

import os
import platform
import queue
import re
import shutil
import subprocess
import threading
import time
import unittest

QEMU = os.environ.get("VIREO_QEMU") or "qemu-aarch64-static"
ELF_MACHINE_AARCH64 = 183


def emulated(path):
    """Whether the program at `path` is a 64-bit ARM one and this machine
    cannot run it itself."""
    if platform.machine().lower() in ("aarch64", "arm64"):
        return False
    try:
        with open(path, "rb") as program:
            head = program.read(20)
    except OSError:
        return False
    if len(head) < 20 or head[:4] != b"\x7fELF":
        return False
    order = "little" if head[5] == 1 else "big"
    return int.from_bytes(head[18:20], order) == ELF_MACHINE_AARCH64


SANITIZE = os.environ.get("VIREO_SANITIZE", "")
# Instrumented builds run several times slower, thread-sanitized ones most;
# so does an emulated one.
SLOW = ((1 if not SANITIZE else (8 if "thread" in SANITIZE else 4))
        * (4 if emulated(os.environ.get("VIREO_ENGINE", "")) else 1))

# Generous: these only turn a hang into a failure.
TIMEOUT = 20.0 * SLOW
# The referee: Debian's package, or the program named by VIREO_REFEREE.
STOCKFISH = os.environ.get("VIREO_REFEREE") or "/usr/games/stockfish"
CI = os.environ.get("CI", "").lower() in ("true", "1", "yes")

# The reference data beside the checkout (../shared/data), as the build
# names it; empty when the build found none.
SHARED_DATA = os.environ.get("VIREO_SHARED_DATA", "")
BOOK = os.path.join(SHARED_DATA, "books", "gm2001.bin") if SHARED_DATA else ""

UCI_MOVE = r"[a-h][1-8][a-h][1-8][qrbn]?"


class EngineError(AssertionError):
    """The engine did not behave as the protocol needs (timeout, early end)."""


def engine_path():
    path = os.environ.get("VIREO_ENGINE")
    if not path:
        raise EngineError("VIREO_ENGINE is not set: it must name the built engine")
    if not os.access(path, os.X_OK):
        raise EngineError("VIREO_ENGINE=%s is not an executable file" % path)
    return path


def engine_command(path):
    """The command line that starts the program at `path`."""
    if path.endswith(".exe"):
        host = os.environ.get("VIREO_PIPE_HOST", "")
        return [os.environ.get("VIREO_WINE", "wine")] + ([host] if host else []) + [path]
    if emulated(path):
        require(shutil.which(QEMU), "%s is not installed (apt-get install qemu-user-static): "
                "it runs the ARM program here" % QEMU)
        return [QEMU, path]
    return [path]


def text_of(raw):
    return raw.decode("utf-8", "replace").replace("\r\n", "\n")


def require(available, missing):
    """Skips the test when something the environment should provide is
    missing (`missing` says what); under CI that is a failure."""
    if available:
        return
    if CI:
        raise AssertionError("missing under CI: " + missing)
    raise unittest.SkipTest(missing)


def processors(count):
    """Marks a test method that keeps `count` processors busy (see cases.py);
    more than a runner's parallel jobs makes it run alone."""
    def mark(test):
        test.processors = count
        return test
    return mark


def stockfish_available():
    return os.access(STOCKFISH, os.X_OK)


def book_available():
    return bool(BOOK) and os.path.exists(BOOK)


NO_BOOK = "no opening book: ../shared/data/books/gm2001.bin is not beside the checkout"


def require_stockfish():
    require(stockfish_available(),
            "no referee: stockfish is not installed at %s (apt-get install stockfish)" % STOCKFISH)


def require_book():
    require(book_available(), NO_BOOK)


class Engine:
    """One running engine process."""

    def __init__(self, path=None, name="engine", skip_banner=None):
        self.path = path or engine_path()
        self.name = name
        self.proc = subprocess.Popen(
            engine_command(self.path), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, bufsize=0)
        self.started = time.monotonic()
        self.lines = []          # every stdout line read so far, in order
        self.sent = []           # every write, in order
        self._queue = queue.Queue()
        self._stderr = []
        self._eof = False
        self._out = threading.Thread(target=self._read_stdout, daemon=True)
        self._err = threading.Thread(target=self._read_stderr, daemon=True)
        self._out.start()
        self._err.start()
        if skip_banner is None:
            skip_banner = path is None
        # The engine's three banner lines, read here unless the test wants them.
        self.banner = [self.readline() for _ in range(3)] if skip_banner else []

    # -- reader threads -------------------------------------------------

    def _read_stdout(self):
        for raw in iter(self.proc.stdout.readline, b""):
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            self._queue.put((time.monotonic(), line))
        self._queue.put((time.monotonic(), None))

    def _read_stderr(self):
        for raw in iter(self.proc.stderr.readline, b""):
            self._stderr.append(text_of(raw))

    # -- writing --------------------------------------------------------

    def send(self, *lines):
        """Writes each line with a newline; returns the time of the last."""
        for line in lines:
            self.write((line + "\n").encode())
        return time.monotonic()

    def write(self, data):
        """Writes the bytes as they are, in one write; returns the time."""
        self.sent.append(data.decode("utf-8", "replace"))
        try:
            self.proc.stdin.write(data)
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            raise EngineError("%s closed its input before %r%s"
                              % (self.name, data[:80], self._context()))
        return time.monotonic()

    def close_stdin(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass

    # -- reading --------------------------------------------------------

    def _context(self):
        tail = "\n".join(self.lines[-15:])
        err = self.stderr()
        text = "\n--- last lines read:\n" + tail if tail else ""
        if err:
            text += "\n--- stderr:\n" + err
        return text

    def _fail(self, message):
        self.kill()
        raise EngineError("%s: %s%s" % (self.name, message, self._context()))

    def read_timed(self, timeout=TIMEOUT):
        """The next line and its arrival time; (time, None) at end of output.
        Kills the engine and fails when nothing comes within the timeout."""
        if self._eof:
            return time.monotonic(), None
        try:
            stamp, line = self._queue.get(timeout=timeout)
        except queue.Empty:
            self._fail("no output within %.1f s" % timeout)
        if line is None:
            self._eof = True
        else:
            self.lines.append(line)
        return stamp, line

    def readline(self, timeout=TIMEOUT):
        return self.read_timed(timeout)[1]

    def expect(self, pattern, timeout=TIMEOUT):
        """Reads until a line matches the regular expression (anchored at the
        start of the line). Returns (match, lines read, arrival time of the
        matching line); the matching line is the last of the lines."""
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        seen = []
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                self._fail("no line matching %r within %.1f s" % (pattern, timeout))
            stamp, line = self.read_timed(left)
            if line is None:
                raise EngineError("%s: output ended before a line matching %r%s"
                                  % (self.name, pattern, self._context()))
            seen.append(line)
            match = regex.match(line)
            if match:
                return match, seen, stamp

    def _take(self, timeout):
        """The next line if one comes within `timeout` seconds (None: one
        already read), else None, as at the end of output."""
        try:
            _, line = (self._queue.get_nowait() if timeout is None
                       else self._queue.get(timeout=timeout))
        except queue.Empty:
            return None
        if line is None:
            self._eof = True
        else:
            self.lines.append(line)
        return line

    def collect(self, quiet=0.5, timeout=TIMEOUT):
        """Every line until the engine has been silent for `quiet` seconds
        (or its output ended)."""
        deadline = time.monotonic() + timeout
        seen = []
        while time.monotonic() < deadline:
            line = self._take(quiet)
            if line is None:
                return seen
            seen.append(line)
        self._fail("output did not pause for %.1f s within %.1f s" % (quiet, timeout))

    def read_for(self, seconds):
        """Every line written within the next `seconds`."""
        deadline = time.monotonic() + seconds
        seen = []
        while not self._eof:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            line = self._take(left)
            if line is None:
                break
            seen.append(line)
        return seen

    # -- process --------------------------------------------------------

    def wait(self, timeout=TIMEOUT):
        """Waits for the process to end; returns its exit status."""
        try:
            rc = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self._fail("did not exit within %.1f s" % timeout)
        self._out.join(timeout=5)
        self._err.join(timeout=5)
        return rc

    def drain(self):
        """After the end: every line not yet read."""
        seen = []
        while True:
            line = self._take(None)
            if line is None:
                return seen
            seen.append(line)

    def stderr(self):
        return "".join(self._stderr)

    def alive(self):
        return self.proc.poll() is None

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass

    def close(self):
        self.kill()
        for stream in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            try:
                stream.close()
            except OSError:
                pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # -- UCI helpers ----------------------------------------------------

    def uci(self):
        """The handshake; returns the lines up to and including uciok."""
        self.send("uci")
        return self.expect(r"uciok$")[1]

    def isready(self, timeout=TIMEOUT):
        """Synchronises: returns the lines read before readyok."""
        self.send("isready")
        return self.expect(r"readyok$", timeout)[1][:-1]

    def setoption(self, name, value):
        self.send("setoption name %s value %s" % (name, value))

    def go(self, args="", position=None, timeout=TIMEOUT):
        """Sends the position (if any) and "go <args>", reads through the
        bestmove line and returns a Search with what was read."""
        if position is not None:
            self.send(position)
        start = self.send(("go " + args) if args else "go ")
        return self.finish(start, timeout)

    def finish(self, start, timeout=TIMEOUT):
        _, lines, stamp = self.expect(r"bestmove\b", timeout)
        return Search(lines, stamp - start)


class Search:
    """What one go command produced, up to its bestmove line."""

    BEST = re.compile(r"bestmove (\S+)(?: ponder (\S+))?$")

    def __init__(self, lines, elapsed):
        self.lines = lines
        self.elapsed = elapsed   # seconds from "go" to the bestmove line
        match = self.BEST.match(lines[-1])
        if not match:
            raise EngineError("malformed reply %r" % lines[-1])
        self.bestmove, self.ponder = match.group(1), match.group(2)
        self.infos = [parse_info(l) for l in lines[:-1] if l.startswith("info")]

    def depths(self):
        """The depths announced by "info depth N" iteration starts."""
        return [i["depth"] for i in self.infos if set(i) == {"depth"}]

    def max_depth(self):
        d = self.depths()
        return max(d) if d else None

    def multipv(self):
        return [i for i in self.infos if "multipv" in i]

    def last_block(self):
        """The lines of the last complete report of all principal
        variations (multipv 1..n as printed last)."""
        lines = self.multipv()
        if not lines:
            return []
        end = len(lines)
        start = end - 1
        while start > 0 and lines[start]["multipv"] != 1:
            start -= 1
        return lines[start:end]

    def final_nodes(self):
        finals = [i for i in self.infos
                  if set(i) == {"time", "nodes", "nps", "cpuload"}]
        return finals[-1]["nodes"] if finals else None


INFO_INT = ("depth", "seldepth", "time", "nodes", "nps", "multipv",
            "currmovenumber", "hashfull", "cpuload", "tbhits")


def parse_info(line):
    """An info line as a dict: numbers as ints, "score" as ("cp"|"mate", n),
    "wdl" as (win, draw, loss), "bound" as "lowerbound"/"upperbound", "pv" as a list of moves, "string"
    as its text."""
    words = line.split()
    if not words or words[0] != "info":
        raise EngineError("not an info line: %r" % line)
    info = {}
    i = 1
    while i < len(words):
        key = words[i]
        if key in INFO_INT:
            info[key] = int(words[i + 1])
            i += 2
        elif key == "score":
            info["score"] = (words[i + 1], int(words[i + 2]))
            i += 3
        elif key == "wdl":
            info["wdl"] = tuple(int(w) for w in words[i + 1:i + 4])
            i += 4
        elif key in ("lowerbound", "upperbound"):
            info["bound"] = key
            i += 1
        elif key == "currmove":
            info["currmove"] = words[i + 1]
            i += 2
        elif key == "pv":
            info["pv"] = words[i + 1:]
            break
        elif key == "string":
            info["string"] = " ".join(words[i + 1:])
            break
        else:
            raise EngineError("unknown word %r in %r" % (key, line))
    return info


def score_key(score):
    """Orders ("cp", n) and ("mate", n) scores as the engine's values do."""
    kind, n = score
    if kind == "cp":
        return n
    return 30000 - n if n > 0 else -30000 - n


class Referee:
    """Stockfish as the judge of positions: legal moves and check state."""

    PERFT = re.compile(r"(%s): 1$" % UCI_MOVE)

    def __init__(self, chess960=False):
        """With chess960, it judges Chess960: castling is the king taking
        its own rook, FENs name the rooks by file."""
        require_stockfish()
        self.engine = Engine(STOCKFISH, name="stockfish")
        self.engine.send("uci")
        self.engine.expect(r"uciok$")
        if chess960:
            self.engine.send("setoption name UCI_Chess960 value true")

    def close(self):
        if self.engine.alive():
            try:
                self.engine.send("quit")
            except EngineError:
                pass
            try:
                self.engine.wait(timeout=5)
            except EngineError:
                pass
        self.engine.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def examine(self, position):
        """(legal moves as a set, side to move in check, FEN) for a
        position command."""
        e = self.engine
        e.send(position, "d")
        fen = e.expect(r"Fen: ")[1][-1][5:].strip()
        checkers = e.expect(r"Checkers:")[1][-1][len("Checkers:"):].strip()
        e.send("go perft 1")
        _, lines, _ = e.expect(r"Nodes searched: (\d+)")
        moves = set()
        for line in lines:
            m = self.PERFT.match(line)
            if m:
                moves.add(m.group(1))
        count = int(lines[-1].split(":")[1])
        if count != len(moves):
            raise EngineError("stockfish perft listing inconsistent: %r" % lines)
        return moves, bool(checkers), fen

    def legal_moves(self, position):
        return self.examine(position)[0]


class EngineTestCase(unittest.TestCase):
    """One fresh engine per test, set up with `options`; every test ends with
    a clean quit (status 0) and nothing on standard error, so that the
    sanitizer builds report what they find. With `needs_referee` set, a
    stockfish referee shared by the class as `referee`, judging Chess960
    when `chess960` is set: "required" asks for it before any test of the
    class, "optional" starts it when it is there and leaves the asking to the
    test that uses it (`require_referee`). `processors` is how many
    processors a test of the class keeps busy."""

    options = (("OwnBook", "false"), ("Hash", "16"))
    needs_referee = None   # None, "optional" or "required"
    chess960 = False
    referee = None
    processors = 1

    @classmethod
    def setUpClass(cls):
        cls.referee = None
        if cls.needs_referee == "required" or (cls.needs_referee == "optional"
                                               and stockfish_available()):
            cls.referee = Referee(cls.chess960)

    def require_referee(self):
        """The referee, or the test ends here as require() says."""
        if self.referee is None:
            require_stockfish()
        return self.referee

    @classmethod
    def tearDownClass(cls):
        if cls.referee:
            cls.referee.close()

    def setUp(self):
        self.engine = Engine()
        for name, value in self.options:
            self.engine.setoption(name, value)

    def tearDown(self):
        e = self.engine
        try:
            if e.alive():
                e.send("quit")
                self.assertEqual(e.wait(), 0)
            self.assertEqual(e.stderr(), "")
        finally:
            e.close()
