"""Controller scripts run against a fresh engine process: a fixed list of
lines, as `printf ... | engine` feeds them, and the random scripts of
tools/random_scripts.py (what a careless or hostile controller might send),
each judged by how the process ended."""

import random
import subprocess
import threading
import time

from .engine import TIMEOUT, EngineError, engine_command, engine_path, text_of

FENS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "n1n5/1Pk5/8/8/8/8/5Kp1/5N1N b - - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 0 1",
    "8/8/8/8/8/8/6k1/4K2R w K - 0 1",
    "7k/8/6K1/8/8/8/8/8 b - - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 3",
    "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1",
    "8/P7/8/8/8/8/7p/K6k w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
]

WORDS = ["uci", "isready", "go", "stop", "ponderhit", "position", "setoption", "name", "value",
         "startpos", "fen", "moves", "infinite", "depth", "nodes", "movetime", "wtime", "btime",
         "winc", "binc", "movestogo", "mate", "searchmoves", "ponder", "quit", "debug", "on",
         "register", "ucinewgame", "Hash", "Threads"]

FILES = "abcdefgh"
RANKS = "12345678"


def random_move(rng):
    """A move text: usually well formed (legal or not), sometimes garbage."""
    if rng.random() < 0.1:
        return rng.choice(["e2e4", "e7e5", "g1f3", "e1g1", "e1h1", "a7a8q", "0000", "zz99",
                           "e2e9", "e2", "e2e4e5", "A2A4", "b7c8n", "g2h1q", "h1h1"])
    move = (rng.choice(FILES) + rng.choice(RANKS) + rng.choice(FILES) + rng.choice(RANKS))
    if rng.random() < 0.1:
        move += rng.choice("qrbnkx")
    return move


def random_number(rng, least=None, most=None):
    """Any number a controller might type, with the advised range (when
    known) and its edges more likely than the rest."""
    choices = ["0", "-1", "1", "2147483647", "-2147483648", "99999999999", "-99999999999",
               "4096", "1000000", "-1000000", "", "abc", "12abc", "1e5", "0x10", " 7", "+5"]
    if least is not None and rng.random() < 0.6:
        return str(rng.randint(least, most))
    if least is not None and rng.random() < 0.5:
        return str(rng.choice([least - 1, most + 1, most * 2, most * 10, least - 100]))
    return rng.choice(choices)


def mutate_fen(rng, fen):
    """A FEN broken one way or another; most of these are fatal by design."""
    kind = rng.randrange(7)
    if kind == 0:
        cut = rng.randrange(len(fen))
        return fen[:cut]
    if kind == 1:
        i = rng.randrange(len(fen))
        return fen[:i] + rng.choice("kKqQ9/0x -") + fen[i + 1:]
    if kind == 2:
        return fen.replace("k", "", 1)
    if kind == 3:
        return fen.replace(" w ", " x ").replace(" b ", " y ")
    if kind == 4:
        fields = fen.split(" ")
        fields[2] = rng.choice(["KQkqX", "Z", "HAha", "-", "AH", "kqKQ"])
        return " ".join(fields)
    if kind == 5:
        fields = fen.split(" ")
        fields[3] = rng.choice(["e9", "z3", "e4", "a6", "-"])
        return " ".join(fields)
    return "8/8/8/8/8/8/8/8 w - - 0 1"


def position_line(rng):
    if rng.random() < 0.3:
        line = "position startpos"
    else:
        fen = rng.choice(FENS)
        # A broken FEN ends the run (fatal by design): kept rare, so that
        # most runs go on.
        if rng.random() < 0.04:
            fen = mutate_fen(rng, fen)
        line = "position fen " + fen
    if rng.random() < 0.6:
        line += " moves " + " ".join(random_move(rng) for _ in range(rng.randrange(1, 8)))
    return line


def go_line(rng):
    parts = ["go"]
    keywords = ["depth", "nodes", "movetime", "wtime", "btime", "winc", "binc", "movestogo",
                "mate", "infinite", "ponder", "searchmoves"]
    for _ in range(rng.randrange(0, 5)):
        word = rng.choice(keywords)
        parts.append(word)
        if word in ("infinite", "ponder"):
            continue
        if word == "searchmoves":
            parts.extend(random_move(rng) for _ in range(rng.randrange(0, 5)))
        elif word in ("depth", "mate", "movestogo"):
            parts.append(str(rng.choice([rng.randint(-3, 12), rng.randint(0, 40), 2147483647])))
        elif word == "nodes":
            parts.append(str(rng.choice([rng.randint(-10, 100000), 0, 1, 10 ** 12])))
        else:
            parts.append(str(rng.choice([rng.randint(-100, 2000), rng.randint(0, 300), 0])))
    line = " ".join(parts)
    # A keyword without its number at the end is fatal by design: rare.
    if rng.random() < 0.01:
        line += " depth"
    return line


def setoption_line(rng, options):
    if rng.random() < 0.05:
        return rng.choice(["setoption name", "setoption name Nonsense value 3",
                           "setoption value 5", "setoption name Hash", "setoption name  value",
                           "setoption name Clear Hash", "setoption name Hash value"])
    name, kind, least, most, choices = rng.choice(options)
    if kind == "button":
        return "setoption name " + name
    if kind == "spin":
        value = random_number(rng, least, most)
        if name in ("Hash",) and value.lstrip("-").isdigit() and int(value) > 256:
            # A gigabyte per engine, six at a time: only now and then.
            if rng.random() < 0.9:
                value = str(rng.randint(1, 256))
        if name in ("Threads", "Number of Threads") and rng.random() < 0.8:
            value = str(rng.randint(1, 4))
    elif kind == "check":
        value = rng.choice(["true", "false", "TRUE", "yes", "1", "0", "maybe", ""])
    elif kind == "combo":
        value = rng.choice(choices + ["bogus", "", "always"])
    else:
        value = rng.choice(["", "no such book.bin", ".", "/", "/dev/null", "book.bin",
                            "a b c", "x" * 300])
    return "setoption name %s value %s" % (name, value)


def garbage_line(rng):
    kind = rng.randrange(6)
    if kind == 0:
        return ""
    if kind == 1:
        return " ".join(rng.choice(WORDS) for _ in range(rng.randrange(1, 8)))
    if kind == 2:
        return "".join(chr(rng.randrange(32, 127)) for _ in range(rng.randrange(1, 80)))
    if kind == 3:
        return "".join(chr(rng.randrange(1, 256)) for _ in range(rng.randrange(1, 40)))
    if kind == 4:
        return "x" * rng.choice([1000, 70000])
    return rng.choice(["go", "position", "setoption", "stop now", "isready now", "  isready",
                       "quit?", "GO DEPTH 3", "\t", "ponderhit ponderhit"])


def make_script(seed, number, options):
    """Script number `number`: a list of (pause in seconds, line)."""
    rng = random.Random("%d/%d" % (seed, number))
    script = []
    for _ in range(rng.randrange(3, 25)):
        roll = rng.random()
        if roll < 0.22:
            line = go_line(rng)
        elif roll < 0.40:
            line = setoption_line(rng, options)
        elif roll < 0.55:
            line = position_line(rng)
        elif roll < 0.67:
            line = "stop"
        elif roll < 0.74:
            line = "ponderhit"
        elif roll < 0.82:
            line = rng.choice(["isready", "uci", "ucinewgame", "debug on"])
        elif roll < 0.995:
            line = garbage_line(rng)
        else:
            line = "quit"
        pause = rng.choice([0.0, 0.0, 0.0, 0.0, 0.001, 0.01, 0.03, 0.1, 0.3])
        script.append((pause, line))
    script.append((rng.choice([0.0, 0.01, 0.1, 0.3]), "stop"))
    return script


def list_options(engine):
    """(name, kind, least, most, choices) of every option the engine lists."""
    out = subprocess.run([engine], input=b"uci\nquit\n", capture_output=True, timeout=60).stdout
    return parse_options(out.decode("utf-8", "replace").splitlines())


def parse_options(lines):
    """(name, kind, least, most, choices) of every option line of a `uci`
    reply."""
    options = []
    for line in lines:
        if not line.startswith("option name "):
            continue
        rest = line[len("option name "):]
        name, _, details = rest.partition(" type ")
        words = details.split()
        kind = words[0]
        least = most = None
        choices = []
        if kind == "spin":
            least, most = int(words[words.index("min") + 1]), int(words[words.index("max") + 1])
        if kind == "combo":
            choices = details.split(" var ")[1:]
        options.append((name, kind, least, most, choices))
    return options


def drain(stream, chunks, keep):
    """Reads a stream to its end, keeping its last `keep` reads (all when
    `keep` is None)."""
    while True:
        data = stream.read1(65536) if hasattr(stream, "read1") else stream.read(65536)
        if not data:
            return
        chunks.append(data)
        while keep is not None and len(chunks) > keep:
            chunks.pop(0)


def feed(proc, script):
    """Writes the script's bytes with its pauses, then ends the engine's
    input."""
    for pause, data in script:
        if pause:
            time.sleep(pause)
        try:
            proc.stdin.write(data)
            proc.stdin.flush()
        except OSError:
            break                       # the engine has ended (quit, fatal)
    try:
        proc.stdin.close()
    except OSError:
        pass


def judge(status, errors):
    """The outcome of a run that ended with `status` and wrote `errors`."""
    if status == 0 and not errors:
        return "exit 0"
    sanitizer = "runtime error" in errors or "Sanitizer" in errors or "Assertion" in errors
    if status == 1 and errors and not sanitizer and errors.count("\n") <= 1:
        return "fatal"
    return "crash"


def run(engine, script, grace, keep=8):
    """Runs the program at `engine` on a script of (pause, bytes) and ends
    its input; returns (exit status, or None when it was still running
    `grace` seconds later and was killed; seconds from the end of input to
    the exit; standard output and standard error, the last `keep` reads of
    each, or all when `keep` is None)."""
    with subprocess.Popen(engine_command(engine), stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE) as proc:
        out, err = [], []
        readers = [threading.Thread(target=drain, args=(proc.stdout, out, keep), daemon=True),
                   threading.Thread(target=drain, args=(proc.stderr, err, keep), daemon=True)]
        for reader in readers:
            reader.start()
        feed(proc, script)
        ended = time.monotonic()
        try:
            status = proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            status = None
        took = time.monotonic() - ended
        for reader in readers:
            reader.join(timeout=5)
    return status, took, b"".join(out), b"".join(err)


def run_script(lines, timeout=TIMEOUT, path=None):
    """Feeds the lines to a fresh engine as `printf ... | engine` would (in
    one write) and waits for its end. Returns (exit status, stdout lines,
    stderr text)."""
    data = "".join(l + "\n" for l in lines).encode()
    status, _, out, err = run(path or engine_path(), [(0, data)], timeout, keep=None)
    if status is None:
        raise EngineError("engine did not end within %.1f s after %r\n%s"
                          % (timeout, lines, out.decode(errors="replace")[-2000:]))
    return status, out.decode("utf-8", "replace").splitlines(), text_of(err)


def try_script(engine, script, grace):
    """Runs one random script; returns (outcome, seconds from the end of
    input to the exit, the tail of standard error)."""
    data = [(pause, line.encode("latin-1") + b"\n") for pause, line in script]
    status, took, _, err = run(engine, data, grace)
    errors = err.decode("utf-8", "replace")
    if status is None:
        return "hang", None, errors[-2000:]
    outcome = judge(status, errors)
    if outcome == "exit 0":
        return outcome, took, ""
    if outcome == "fatal":
        return outcome, took, errors.strip()
    return outcome, took, errors[-2000:] or "status %d" % status


def script_text(script):
    return "".join(line + "\n" for _, line in script)
