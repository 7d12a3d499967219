#!/usr/bin/env python3
"""Runs the benchmarks of a built tree and prints every figure against its target.

  figures.py BUILD_DIR SOURCE_DIR

The frame costs need no display; everything else runs on an Xvfb server of
its own, stopped in every path. Each game runs in a fresh folder holding a
copy of e/ and an empty score/, with its own instance-lock folder.
"""
import datetime
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

PERIOD_MS = 1000.0 / 60


def fail(msg):
    print("figures: " + msg, file=sys.stderr)


class Xvfb:
    """A private X server of the given size on a display it picks itself
    (-displayfd), kept up between clients (-noreset)."""

    def __init__(self, size="640x480"):
        self.size = size
        self.proc = None
        self.display = None

    def __enter__(self):
        read, write = os.pipe()
        try:
            self.proc = subprocess.Popen(["Xvfb", "-screen", "0", self.size + "x24", "-nolisten", "tcp", "-noreset",
                                          "-displayfd", str(write)], pass_fds=(write,),
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write)
            write = None
            with os.fdopen(read) as f:
                read = None
                line = f.readline().strip()
        finally:
            for fd in (read, write):
                if fd is not None:
                    os.close(fd)
        if not line.isdigit():
            self.__exit__()
            raise RuntimeError("no Xvfb server came up")
        self.display = ":" + line
        return self

    def __exit__(self, *exc):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def run(argv, env=None, cwd=None, timeout=120):
    return subprocess.run(argv, env=env, cwd=cwd, timeout=timeout, capture_output=True, text=True)


def cpu_seconds(pid):
    """User and system CPU seconds of a running process."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def screen_box(size, x0, y0, x1, y1):
    """A box of the 640x480 screen as the letterbox shows it on a display of
    the size "WxH": (x, y, w, h) in display pixels."""
    w, h = (int(v) for v in size.split("x"))
    bw, bh = (h * 640 // 480, h) if w * 480 > h * 640 else (w, w * 480 // 640)
    bx, by = (w - bw) // 2, (h - bh) // 2
    left, top = bx + -(-x0 * bw // 640), by + -(-y0 * bh // 480)
    return left, top, bx + -(-x1 * bw // 640) - left, by + -(-y1 * bh // 480) - top


def parse_intervals(text):
    m = re.search(r"intervals (\d+) mean_ms ([\d.]+) sd_ms ([\d.]+)", text)
    return (int(m.group(1)), float(m.group(2)), float(m.group(3))) if m else None


# ---------------------------------------------------------------- the game

class Game:
    """The real game in a fresh folder, driven with xdotool as a player would."""

    def __init__(self, build, source, display):
        self.dir = tempfile.mkdtemp(prefix="clickspeed-bench-")
        shutil.copytree(os.path.join(source, "e"), os.path.join(self.dir, "e"))
        os.mkdir(os.path.join(self.dir, "score"))
        self.env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=self.dir)
        self.binary = os.path.join(build, "clickspeed")
        self.proc = None
        self.started = None

    def start(self):
        self.started = time.time()
        self.proc = subprocess.Popen([self.binary], cwd=self.dir, env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def log(self):
        try:
            with open(os.path.join(self.dir, "App.log"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def wait_log(self, text, timeout=30):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if text in self.log():
                return True
            if self.proc.poll() is not None:
                return text in self.log()
            time.sleep(0.01)
        return False

    def wait_file(self, relative, timeout=30):
        end = time.monotonic() + timeout
        path = os.path.join(self.dir, relative)
        while time.monotonic() < end and self.proc.poll() is None:
            if os.path.exists(path):
                return True
            time.sleep(0.02)
        return os.path.exists(path)

    def first_frame_ms(self):
        """From the launch to the log line of the first present, in ms."""
        m = re.search(r"^(\S+ \S+) first frame presented", self.log(), re.M)
        if not m:
            return None
        stamp = datetime.datetime.strptime(m.group(1), "%Y-%m-%d %H:%M:%S.%f").timestamp()
        return (stamp - self.started) * 1000

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + list(args), env=self.env, check=True)

    def hold(self, key, seconds=0.1):
        self.xdotool("keydown", key)
        time.sleep(seconds)
        self.xdotool("keyup", key)

    def click(self):
        self.xdotool("mousedown", "1")
        time.sleep(0.06)
        self.xdotool("mouseup", "1")

    def cpu_seconds(self):
        return cpu_seconds(self.proc.pid)

    def end(self):
        """Holds Escape until the game ends; (exit status, peak resident KiB)."""
        status, rss = None, None
        self.xdotool("keydown", "Escape")
        try:
            end = time.monotonic() + 30
            while time.monotonic() < end:
                pid, st, usage = os.wait4(self.proc.pid, os.WNOHANG)
                if pid == self.proc.pid:
                    status, rss = os.waitstatus_to_exitcode(st), usage.ru_maxrss
                    self.proc.returncode = status
                    break
                time.sleep(0.02)
        finally:
            self.xdotool("keyup", "Escape")
            self.kill()
        return status, rss

    def kill(self):
        if self.proc and self.proc.returncode is None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def startup_and_menu(build, source, display, runs=5):
    """Start-up to the first frame (each run) and the title menu's CPU share (first run)."""
    startups, share = [], None
    for i in range(runs):
        game = Game(build, source, display)
        try:
            game.start()
            if not game.wait_log("loaded \"e/title.bmp\"", 30):
                fail("the game did not start: " + game.log())
                continue
            time.sleep(0.5)
            ms = game.first_frame_ms()
            if ms is not None:
                startups.append(ms)
            if i == 0:
                time.sleep(0.5)
                cpu0, t0 = game.cpu_seconds(), time.monotonic()
                time.sleep(5)
                cpu1, t1 = game.cpu_seconds(), time.monotonic()
                share = 100 * (cpu1 - cpu0) / (t1 - t0)
            game.end()
        finally:
            game.kill()
    return startups, share


def whole_game(build, source, display, presses=20):
    """A 5-second run with a name, as a player plays it; (peak RSS KiB, count filed, exit)."""
    game = Game(build, source, display)
    try:
        game.start()
        if not game.wait_log("loaded \"e/title.bmp\"", 30):
            return None, None, None
        time.sleep(0.5)
        game.hold("Return")  # "start"
        time.sleep(0.6)
        game.hold("Return")  # 5 seconds
        if not game.wait_log("loaded \"e/HiScore.png\"", 30):
            return None, None, None
        time.sleep(0.4)
        game.xdotool("mousemove", "320", "240")
        game.click()  # starts the clock
        for _ in range(presses):
            time.sleep(0.09)
            game.click()
        time.sleep(5.5 - 0.15 * presses + 1.0)
        game.xdotool("type", "--delay", "250", "テスト")
        time.sleep(0.3)
        game.xdotool("key", "Return")
        filed = None
        if game.wait_file("score/name1.dat", 30):
            time.sleep(0.2)
            with open(os.path.join(game.dir, "score", "Score1-1.dat")) as f:
                filed = int(f.readline())
        time.sleep(1.0)
        status, rss = game.end()
        return rss, filed, status
    finally:
        game.kill()


# ------------------------------------------------- the run at display sizes

COUNT_BOX = (350, 300, 422, 324)  # the run screen's press count, in screen pixels
RUN_PRESSES_S = 4.6                # presses go on this long, inside the 5-second run


def start_run(game):
    """From the launch to the 5-second run's first press (which starts the
    clock and does not count); False when a screen did not come."""
    game.start()
    if not game.wait_log("loaded \"e/title.bmp\"", 30):
        return False
    time.sleep(0.5)
    game.hold("Return")  # "start"
    time.sleep(0.6)
    game.hold("Return")  # 5 seconds
    if not game.wait_log("loaded \"e/HiScore.png\"", 30):
        return False
    time.sleep(0.4)
    game.xdotool("mousemove", "320", "240")
    game.click()
    time.sleep(0.2)
    return True


def filed_count(game):
    """After the run: a name, Return, and the count the score file keeps."""
    time.sleep(0.5)
    game.xdotool("type", "a")
    game.xdotool("key", "Return")
    if not game.wait_file("score/name1.dat", 30):
        return None
    time.sleep(0.2)
    with open(os.path.join(game.dir, "score", "Score1-1.dat")) as f:
        return int(f.readline())


def pressed_run(build, source, size, rate, beside=None):
    """A 5-second run on a display of the size with presses at the rate;
    (presses sent, count filed, game CPU %, CPU % of the beside process over the
    same time), or None when the game did not get to the run."""
    sent = int(RUN_PRESSES_S * rate)
    with Xvfb(size) as x:
        game = Game(build, source, x.display)
        try:
            if not start_run(game):
                fail("the game did not reach the run: " + game.log())
                return None
            t0 = time.monotonic()
            c0 = game.cpu_seconds(), beside and cpu_seconds(beside.pid)
            run([os.path.join(build, "bench", "xpress"), "presses", str(rate), str(sent)], env=game.env)
            c1 = game.cpu_seconds(), beside and cpu_seconds(beside.pid)
            span = time.monotonic() - t0
            time.sleep(5.2 - RUN_PRESSES_S)
            game_cpu = 100 * (c1[0] - c0[0]) / span
            beside_cpu = 100 * (c1[1] - c0[1]) / span if beside else None
            return sent, filed_count(game), game_cpu, beside_cpu
        finally:
            game.kill()


def cpu_beside_conventional(build, source, size="1920x1080", runs=2):
    """The game's run with presses at 30 a second beside the conventional
    SDL2 program on a display of the same size: [(game %, conventional %, run)]."""
    out = []
    for _ in range(runs):
        with Xvfb(size) as other:
            conv = subprocess.Popen([os.path.join(build, "bench", "conventional"), "40"],
                                    env=dict(os.environ, DISPLAY=other.display),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                time.sleep(0.5)
                r = pressed_run(build, source, size, 30, beside=conv)
            finally:
                conv.kill()
                conv.wait()
        if r:
            out.append((r[2], r[3], r))
    return out


def press_latency(build, source, size, presses=28):
    """Press-to-screen milliseconds of the count during a run on a display of the size."""
    with Xvfb(size) as x:
        game = Game(build, source, x.display)
        try:
            if not start_run(game):
                return []
            box = screen_box(size, *COUNT_BOX)
            out = run([os.path.join(build, "bench", "xpress"), "latency"] + [str(v) for v in box] + [str(presses)],
                      env=game.env).stdout
            return [float(v) for v in re.findall(r"latency_ms ([\d.]+)", out)]
        finally:
            game.kill()


def pacing_changing(build, size, frames=600):
    """The kit's present intervals with a frame that changes every present."""
    with Xvfb(size) as x:
        lock = tempfile.mkdtemp(prefix="clickspeed-pacing-")
        try:
            env = dict(os.environ, DISPLAY=x.display, XDG_RUNTIME_DIR=lock)
            out = run([os.path.join(build, "bench", "pacing_kit"), str(frames), "changing"], env=env, cwd=lock)
            return parse_intervals(out.stdout)
        finally:
            shutil.rmtree(lock, ignore_errors=True)


def window_path_rows(build, source, row):
    """The figures of the window path at real display sizes."""
    for size in ("640x480", "1920x1080", "3840x2160"):
        iv = pacing_changing(build, size)
        if iv:
            rate = 1000 / iv[1]
            row("pacing, frame changing every present, %s" % size,
                "mean %.4f ms (%.2f a second), spread %.3f ms" % (iv[1], rate, iv[2]),
                "60 a second (mean within 0.1%% of %.3f ms)" % PERIOD_MS, abs(iv[1] - PERIOD_MS) / PERIOD_MS <= 0.001)
    pairs = cpu_beside_conventional(build, source)
    counts = {}  # runs of their own: the program beside loads the machine
    if pairs:
        ratios = [g / c for g, c, _ in pairs if c]
        row("run CPU at 1920x1080, presses 30/s, against the conventional SDL2 program",
            "%s (game %s%%, conventional %s%%)" % ("/".join("%.2f" % v for v in ratios),
                                                    "/".join("%.1f" % p[0] for p in pairs),
                                                    "/".join("%.1f" % p[1] for p in pairs)),
            "<= 0.5", max(ratios) <= 0.5)
    medians, lats = {}, {}
    for _ in range(2):  # the sizes in turn, so a change in the load meets both
        for size in ("640x480", "1920x1080"):
            lats.setdefault(size, []).extend(press_latency(build, source, size))
    for size, lat in lats.items():
        if lat:
            medians[size] = statistics.median(lat)
            row("press-to-screen latency, %s" % size, "median %.1f ms of %d (%.1f-%.1f)" %
                (medians[size], len(lat), min(lat), max(lat)), "")
    if len(medians) == 2:
        gap = medians["1920x1080"] - medians["640x480"]
        row("latency, 1920x1080 against 640x480", "%+.1f ms" % gap, "within 2 ms", gap <= 2)
    for size, rate in (("640x480", 25), ("640x480", 30), ("1920x1080", 25), ("1920x1080", 30)):
        while len(counts.setdefault((size, rate), [])) < 2:
            r = pressed_run(build, source, size, rate)
            counts[(size, rate)].append((r[0], r[1]) if r else (0, None))
    for rate in (25, 30):
        small, large = counts[("640x480", rate)], counts[("1920x1080", rate)]
        full = lambda runs: sum(1 for sent, got in runs if got == sent)
        row("count of presses sent at %d/s (counted/sent per run)" % rate,
            "640x480: %s; 1920x1080: %s" % (", ".join("%s/%d" % (g, s) for s, g in small),
                                             ", ".join("%s/%d" % (g, s) for s, g in large)),
            "every press, at 1920x1080 as often as at 640x480", full(large) >= full(small))


# ---------------------------------------------------------------- report

def main():
    build, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rows = []  # (figure, measured, target, met or None)

    def row(name, measured, target="", met=None):
        rows.append((name, measured, target, met))

    bench = os.path.join(build, "bench", "frame_bench")
    if os.path.exists(bench):
        out = run([bench, "--benchmark_color=false", "--benchmark_repetitions=5",
                   "--benchmark_min_time=0.2", "--benchmark_report_aggregates_only=true"],
                  env={k: v for k, v in os.environ.items() if k != "DISPLAY"}, timeout=300).stdout
        print(out)
        for key, label in (("BM_RunScreenFrame", "run-screen frame"), ("BM_RankingPageFrame", "ranking-page frame")):
            m = re.search(r"ratio %s ([\d.]+) screen copies \(([\d.]+) us / ([\d.]+) us\)" % key, out)
            if m:
                ratio = float(m.group(1))
                row("CPU of one %s" % label, "%.2f copies (%s us; a copy %s us)" % (ratio, m.group(2), m.group(3)),
                    "<= 8 copies", ratio <= 8)
    else:
        row("frame costs", "not built (no Google Benchmark)")

    with Xvfb() as x:
        env = dict(os.environ, DISPLAY=x.display)
        lock = tempfile.mkdtemp(prefix="clickspeed-pacing-")
        env["XDG_RUNTIME_DIR"] = lock
        try:
            kit = parse_intervals(run([os.path.join(build, "bench", "pacing_kit"), "600"], env=env, cwd=lock).stdout)
            sdl_default = run([os.path.join(build, "bench", "pacing_sdl"), "default", "600"], env=env)
            sdl_soft = run([os.path.join(build, "bench", "pacing_sdl"), "software", "600"], env=env)
            floor = parse_intervals(run([os.path.join(build, "bench", "timer_floor"), "600"]).stdout)
        finally:
            shutil.rmtree(lock, ignore_errors=True)
        if kit:
            off = 100 * abs(kit[1] - PERIOD_MS) / PERIOD_MS
            row("kit pacing: mean interval (%d presents)" % kit[0], "%.4f ms (%.3f%% off)" % (kit[1], off),
                "within 0.1%% of %.3f ms" % PERIOD_MS, off <= 0.1)
            row("kit pacing: spread (standard deviation)", "%.3f ms" % kit[2], "< 0.1 ms", kit[2] < 0.1)
        for name, res in (("default", sdl_default), ("software", sdl_soft)):
            iv = parse_intervals(res.stdout)
            m = re.search(r"renderer (\S+)", res.stdout)
            if iv:
                row("SDL PRESENTVSYNC, %s renderer (%s)" % (name, m.group(1) if m else "?"),
                    "mean %.4f ms, spread %.3f ms" % (iv[1], iv[2]), "comparison")
        if floor:
            row("bare clock_nanosleep on the same grid", "mean %.4f ms, spread %.3f ms" % (floor[1], floor[2]),
                "the machine's floor")

        startups, share = startup_and_menu(build, source, x.display)
        if share is not None:
            row("title menu CPU (5 s)", "%.2f%% of a core" % share, "< 5%", share < 5)
        if startups:
            med = statistics.median(startups)
            row("start-up to the first presented frame", "%.0f ms (median of %d; %.0f-%.0f)" %
                (med, len(startups), min(startups), max(startups)), "< 250 ms", med < 250)
        else:
            row("start-up to the first presented frame", "n/a: no \"first frame presented\" line in App.log")
        rss, filed, status = whole_game(build, source, x.display)
        if rss is not None:
            note = "" if filed == 20 and status == 0 else " (road: count %s, exit %s)" % (filed, status)
            row("peak resident memory of a whole game", "%.1f MiB%s" % (rss / 1024, note), "< 64 MiB",
                rss < 64 * 1024)

    window_path_rows(build, source, row)

    width = max(len(r[0]) for r in rows)
    mwidth = max(len(r[1]) for r in rows)
    print("%-*s  %-*s  %s" % (width, "figure", mwidth, "measured", "target"))
    for name, measured, target, met in rows:
        verdict = "" if met is None else ("  met" if met else "  MISSED")
        print("%-*s  %-*s  %s%s" % (width, name, mwidth, measured, target, verdict))
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
