#!/usr/bin/env python3
"""The engine in a real GUI: Debian's scid analyses a middlegame with it under
a virtual X server, and what scid logged of the engine's lines is checked.

    python3 tools/scid_check.py [--engine PATH] [--seconds N] [--shot FILE]

Installs what it needs when it is missing (scid, scid-data, xvfb, xdotool,
x11-utils, imagemagick, openbox; apt-get --no-install-recommends, with sudo
when not root) and builds build/release/vireo_x64 when no engine is named and
it is not there. scid starts in a private home with the engine first in its
engine list, set up as a user would leave it in the options dialog: Hash 64,
"Number of Threads" 4 and Threads left at 1 (scid sends both, in the order
of the engine's listing, at every start: the later line must not undo the
field the user changed), MultiPV 3. F2 starts the analysis; after
N seconds (default 8) a screenshot of the screen is taken (default
build/scid/scid.png, for a person to look at), the engine's threads are
counted and everything is closed again. The checks, on scid's log of the
engine's traffic:

- the engine searches with the 4 threads the user asked for;
- the nodes of the info lines never go down and each nps is its line's nodes
  over its time (within 10 %), never 0 once the time is above 0;
- no hashfull above 1000;
- every batch of MultiPV lines has three lines of distinct moves, the deepest
  first, each depth's in the order of their values;
- a bound line shows at most the root move and its refutation.

Prints one line a check and "N passed, N failed"; exits with status 1 when a
check failed, 2 when scid could not be run."""

import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time

from vireolib.engine import parse_info, score_key

ROOT = pathlib.Path(__file__).resolve().parent.parent

PACKAGES = ["scid", "scid-data", "xvfb", "xdotool", "x11-utils", "imagemagick", "openbox"]
PROGRAMS = ["/usr/games/scid", "Xvfb", "xdotool", "xdpyinfo", "import", "openbox"]
MIDDLEGAME = "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16"
THREADS = 4
LINES = 3

ENGINES_DAT = """engine {{
  Name Vireo
  Cmd  {command}
  Args {{}}
  Dir  .
  Elo  0
  Time 0
  URL  {{}}
  UCI 1
  UCIoptions {{{{Hash 64}} {{{{Number of Threads}} {threads}}} {{Threads 1}} {{MultiPV {lines}}}}}
}}
"""


class CannotRun(Exception):
    pass


def install():
    missing = [p for p in PACKAGES if subprocess.run(
        ["dpkg-query", "-W", "-f=${Status}", p], capture_output=True,
        text=True).stdout.find("ok installed") < 0]
    if not missing:
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "update", "-qq"], env=env)
    if subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends"]
                      + missing, env=env).returncode != 0:
        raise CannotRun("apt-get could not install " + " ".join(missing))


def free_display():
    for n in range(77, 200):
        if not any(os.path.exists(f % n) for f in ("/tmp/.X11-unix/X%d", "/tmp/.X%d-lock")):
            return ":%d" % n
    raise CannotRun("no free X display number")


def wait_for(what, test, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if test():
            return
        time.sleep(0.2)
    raise CannotRun("%s did not come within %d s" % (what, seconds))


def engine_pid(parent):
    """The engine: the child process of scid's own."""
    out = subprocess.run(["ps", "-o", "pid=", "--ppid", str(parent)], capture_output=True,
                         text=True).stdout.split()
    return int(out[0]) if out else None


# Where a fresh scid 4.7 on a screen of 1600x1000 shows what the analysis
# needs: it docks the analysis window as a tab beside the notation, behind
# it, and F2 opens it without starting the engine's search.
PLACES = {
    "analysis tab": (490, 63),
    "analysis tab's close button": (433, 63),
    "start button": (437, 302),
    "info button": (901, 302),
}


def click(place, env):
    x, y = PLACES[place]
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env)
    time.sleep(1)


def cpu_seconds(pid):
    """The processor time a process has used; None once it has ended."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    if fields[0] == "Z":
        return None
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_count(pid):
    try:
        return len(os.listdir("/proc/%d/task" % pid))
    except OSError:
        return 0


def run_scid(engine, seconds, shot):
    """Runs the analysis; returns scid's log of the engine and the engine's
    thread count while it analysed."""
    home = pathlib.Path(tempfile.mkdtemp(prefix="scid-check-"))
    config = home / ".scid4.7" / "config"
    config.mkdir(parents=True)
    (config / "engines.dat").write_text(ENGINES_DAT.format(
        command=engine, threads=THREADS, lines=LINES))
    (config / "options.dat").write_text("set startup(tip) 0\n")
    # The position to analyse, as the start of scid's game: a PGN file with
    # its FEN, opened from the command line.
    pgn = home / "middlegame.pgn"
    pgn.write_text('[Event "check"]\n[SetUp "1"]\n[FEN "%s"]\n\n*\n' % MIDDLEGAME)
    display = free_display()
    env = dict(os.environ, DISPLAY=display, HOME=str(home))
    started = []
    try:
        started.append(subprocess.Popen(["Xvfb", display, "-screen", "0", "1600x1000x24",
                                         "-nolisten", "tcp"], stderr=subprocess.DEVNULL))
        wait_for("the X server", lambda: subprocess.run(
            ["xdpyinfo"], env=env, capture_output=True).returncode == 0, 20)
        started.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
        scid = subprocess.Popen(["/usr/games/scid", str(pgn)], env=env, cwd=str(home),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started.append(scid)
        windows = []

        def scid_window():
            windows[:] = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                         "^Scid"], env=env, capture_output=True,
                                        text=True).stdout.split()
            return bool(windows)

        wait_for("scid's window", scid_window, 30)
        time.sleep(2)
        subprocess.run(["xdotool", "windowactivate", "--sync", windows[0]], env=env,
                       capture_output=True)
        subprocess.run(["xdotool", "key", "F2"], env=env)
        wait_for("the engine", lambda: engine_pid(scid.pid) is not None, 20)
        pid = engine_pid(scid.pid)
        started.insert(0, pid)
        time.sleep(2)
        for place in ("analysis tab", "start button", "info button"):
            click(place, env)
        cpu = cpu_seconds(pid)
        time.sleep(seconds)
        if cpu_seconds(pid) < cpu + seconds / 2:
            raise CannotRun("scid did not start the analysis (a layout other than a fresh "
                            "scid 4.7's?)")
        threads = thread_count(pid)
        shot.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["import", "-window", "root", str(shot)], env=env)
        # Closing the analysis ends the engine and closes the log, which scid
        # writes through a buffer.
        click("analysis tab's close button", env)
        wait_for("the end of the engine", lambda: cpu_seconds(pid) is None, 10)
        log = home / ".scid4.7" / "log" / "engine1.log"
        text = log.read_text(errors="replace") if log.exists() else ""
        (shot.parent / "engine1.log").write_text(text)
        return text, threads
    finally:
        # Only what this script started, by its process id: scid leaves its
        # engine behind when it ends.
        for process in started:
            try:
                if isinstance(process, int):
                    os.kill(process, 9)
                else:
                    process.kill()
                    process.wait(timeout=10)
            except (OSError, subprocess.TimeoutExpired):
                pass
        shutil.rmtree(home, ignore_errors=True)


def engine_lines(log):
    """What the engine wrote and what scid sent it, from scid's log."""
    wrote, sent = [], []
    for line in log.splitlines():
        match = re.match(r"(Engine|Scid)\s*: (.*)$", line)
        if match:
            (wrote if match.group(1) == "Engine" else sent).append(match.group(2).strip())
    return wrote, sent


def checks(log, threads):
    """(what, passed, detail) of every check."""
    wrote, sent = engine_lines(log)
    infos = [parse_info(l) for l in wrote if l.startswith("info ")]
    results = []
    order = [l for l in sent if re.match(r"setoption name (Number of Threads|Threads) ", l)]
    results.append(("the engine searches with the %d threads the user set" % THREADS,
                    threads == THREADS, "%d threads; scid sent %s" % (threads, order)))
    counted = [i for i in infos if "nodes" in i]
    down = [(a, b) for a, b in zip(counted, counted[1:]) if b["nodes"] < a["nodes"]]
    results.append(("nodes never go down (%d lines)" % len(counted), counted and not down,
                    str(down[:2])))
    wrong = []
    for i in counted:
        if "nps" not in i or i["time"] == 0:
            continue
        low = i["nodes"] / ((i["time"] + 0.5) / 1000.0)
        high = i["nodes"] / ((i["time"] - 0.5) / 1000.0) if i["time"] > 0.5 else float("inf")
        if not 0.9 * low <= i["nps"] <= 1.1 * high:
            wrong.append(i)
    with_nps = [i for i in counted if "nps" in i]
    results.append(("nps is nodes over time, never 0 (%d lines)" % len(with_nps),
                    with_nps and not wrong, str(wrong[:2])))
    fills = [i["hashfull"] for i in infos if "hashfull" in i]
    highest = max(fills or [0])
    results.append(("hashfull at most 1000 (%d lines, highest %d)" % (len(fills), highest),
                    fills and highest <= 1000, ""))
    multipv = [i for i in infos if "multipv" in i]
    batches = [multipv[k:k + LINES] for k in range(0, len(multipv), LINES)]
    bad = []
    for batch in batches:
        depths = [l["depth"] for l in batch]
        ok = ([l["multipv"] for l in batch] == list(range(1, LINES + 1))
              and len({l["pv"][0] for l in batch}) == LINES
              and depths == sorted(depths, reverse=True))
        for depth in set(depths):
            values = [score_key(l["score"]) for l in batch if l["depth"] == depth]
            ok = ok and values == sorted(values, reverse=True)
        if not ok:
            bad.append(batch)
    results.append(("MultiPV batches of %d in order (%d batches)" % (LINES, len(batches)),
                    batches and not bad, str(bad[:1])))
    long_bounds = [i for i in infos if "bound" in i
                   and len(i["pv"]) > (2 if i["bound"] == "upperbound" else 1)]
    results.append(("bound lines show what was searched (%d of them)"
                    % len([i for i in infos if "bound" in i]), not long_bounds,
                    str(long_bounds[:2])))
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--engine", help="the engine (default: build/release/vireo_x64)")
    parser.add_argument("--seconds", type=float, default=8.0)
    parser.add_argument("--shot", default=str(ROOT / "build" / "scid" / "scid.png"))
    args = parser.parse_args()
    try:
        install()
        engine = args.engine
        if engine is None:
            engine = str(ROOT / "build" / "release" / "vireo_x64")
            if not os.access(engine, os.X_OK):
                subprocess.run(["bash", str(ROOT / "tools" / "build.sh"), "vireo_x64"], check=True)
        engine = os.path.abspath(engine)
        for program in PROGRAMS:
            if shutil.which(program) is None:
                raise CannotRun("%s is not installed" % program)
        log, threads = run_scid(engine, args.seconds, pathlib.Path(args.shot))
    except (CannotRun, subprocess.CalledProcessError) as error:
        print("scid_check: %s" % error)
        return 2
    if not log:
        print("scid_check: scid wrote no log of the engine")
        return 2
    results = checks(log, threads)
    for what, passed, detail in results:
        print("%s: %s%s" % ("ok" if passed else "FAILED", what,
                            "" if passed or not detail else " -- " + detail))
    failed = sum(1 for _, passed, _ in results if not passed)
    print("screenshot: %s" % args.shot)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
