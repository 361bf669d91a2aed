#!/usr/bin/env python3
"""Launch benchmark: the editor started under its own Xvfb server for a
number of rounds. For every start it measures

  mapped   seconds until the program's first window is viewable,
  painted  seconds until the screen shows the first frame: the window's
           views drawn (on a loaded machine the program can sit idle with
           four black views before its first paint), and
  settled  seconds until the program goes quiet after that frame: the first
           half-second window in which it uses less than 0.05 s of CPU (the
           time is the start of that window; windows start at every 0.05 s
           sample after the first frame).

Two cases: an empty start, and a 100,000-triangle model (.zlm) given on the
command line; the model is the benchmarks' rippled grid, written by the
build's zelk_bench_model into a folder of the run's own. The empty start is
the floor the model start is set against: the ratio says what opening the
model adds to starting at all. Every file of a run (the model, the
editor's profile and autosave) lies in folders of its own, removed at the
end. Not run by `make test`:

  python3 bench/launch_bench.py [--rounds 5] [--build build] [--baseline old/zelk]

With --baseline, an earlier build of the editor is started in the same
rounds, in alternating order, so a change is measured against the same runs.
"""
import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

QUIET_WINDOW = 0.5      # seconds
QUIET_CPU = 0.05        # CPU seconds allowed in a quiet window
SAMPLE_STEP = 0.05      # seconds between CPU samples
TIMEOUT = 90.0          # seconds per start


BLACK_SHARE = 0.10      # the first frame is drawn once less of the screen is black
SCREEN_STEP = 8         # pixels between the screen samples, each way


def ensure_packages():
    missing = [p for p, tool in (("xdotool", "xdotool"), ("xvfb", "Xvfb"), ("x11-apps", "xwd"))
               if shutil.which(tool) is None]
    if missing:
        subprocess.run(["apt-get", "install", "-y", *missing], check=True,
                       env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})


def write_model(build, folder):
    """The benchmark model as .zlm in folder, written by the build's
    zelk_bench_model."""
    writer = os.path.join(build, "zelk_bench_model")
    if not os.path.exists(writer):
        raise SystemExit("%s is missing: build the benchmarks first (make build)" % writer)
    zlm = os.path.join(folder, "model.zlm")
    subprocess.run([writer, zlm], check=True, stdout=subprocess.DEVNULL)
    return zlm


def black_share(display):
    """The share of pure black pixels on the screen (every SCREEN_STEP-th
    pixel each way), from an xwd dump of the root window."""
    dump = subprocess.run(["xwd", "-root", "-silent"], env={**os.environ, "DISPLAY": display},
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout
    (header_size, _version, _format, _depth, width, height, _xoffset, byte_order, _unit, _bit_order, _pad,
     bits_per_pixel, bytes_per_line, _class, red, green, blue, _bits_per_rgb, _entries,
     colours) = struct.unpack(">20I", dump[:80])
    if bits_per_pixel not in (24, 32):
        raise RuntimeError("xwd gave %d bits per pixel" % bits_per_pixel)
    size = bits_per_pixel // 8
    start = header_size + 12 * colours
    mask = red | green | blue
    order = "little" if byte_order == 0 else "big"
    black = samples = 0
    for y in range(0, height, SCREEN_STEP):
        row = start + y * bytes_per_line
        for x in range(0, width, SCREEN_STEP):
            at = row + size * x
            pixel = int.from_bytes(dump[at:at + size], order)
            samples += 1
            black += (pixel & mask) == 0
    return black / samples if samples else 1.0


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def has_visible_window(pid, display):
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                            env={**os.environ, "DISPLAY": display}, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    return result.returncode == 0 and result.stdout.strip() != b""


def time_start(command, display):
    """(mapped, painted, settled, CPU seconds used until settled) of one
    start; the program is ended after."""
    home = tempfile.mkdtemp(prefix="launch-home-")
    env = {**os.environ, "DISPLAY": display, "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
           "XDG_DATA_HOME": os.path.join(home, ".local/share"), "TMPDIR": home,
           "ZELK_CONFIG": os.path.join(home, "zelk.ini")}
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped = painted = settled = settled_cpu = None
    try:
        while mapped is None and time.monotonic() - start < TIMEOUT:
            if process.poll() is not None:
                raise RuntimeError("%s ended early" % command[0])
            if has_visible_window(process.pid, display):
                mapped = time.monotonic() - start
            else:
                time.sleep(0.01)
        # The first frame: the moment a screen dump shows the views drawn.
        while mapped is not None and painted is None and time.monotonic() - start < TIMEOUT:
            if process.poll() is not None:
                raise RuntimeError("%s ended early" % command[0])
            if black_share(display) < BLACK_SHARE:
                painted = time.monotonic() - start
            else:
                time.sleep(SAMPLE_STEP)
        # (time, CPU) samples from the first frame on; a window may start at
        # any sample, so the figure does not jump by whole windows.
        samples = [(time.monotonic(), cpu_seconds(process.pid))]
        while painted is not None and settled is None and time.monotonic() - start < TIMEOUT:
            time.sleep(SAMPLE_STEP)
            now, cpu = time.monotonic(), cpu_seconds(process.pid)
            samples.append((now, cpu))
            while len(samples) > 1 and now - samples[1][0] >= QUIET_WINDOW:
                samples.pop(0)
            window_start, window_cpu = samples[0]
            if now - window_start >= QUIET_WINDOW and cpu - window_cpu < QUIET_CPU:
                settled, settled_cpu = window_start - start, window_cpu
    finally:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        shutil.rmtree(home, ignore_errors=True)
    if mapped is None or painted is None or settled is None:
        raise RuntimeError("%s did not map, paint or settle in %d s" % (command[0], TIMEOUT))
    return mapped, painted, settled, settled_cpu


def time_start_retrying(command, display, attempts=3):
    """time_start, started again when the program ended early."""
    for attempt in range(attempts):
        try:
            return time_start(command, display)
        except RuntimeError as error:
            if attempt + 1 == attempts:
                raise
            print("  %s; started again" % error, flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--build", default="build")
    parser.add_argument("--baseline", help="an earlier zelk binary, started in the same rounds")
    args = parser.parse_args()
    ensure_packages()
    folder = tempfile.mkdtemp(prefix="launch-bench-")
    try:
        zlm = write_model(args.build, folder)
    except BaseException:
        shutil.rmtree(folder, ignore_errors=True)
        raise
    display = ":%d" % (200 + os.getpid() % 500)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    editors = {"zelk": os.path.join(args.build, "zelk")}
    if args.baseline:
        editors["base"] = args.baseline
    programs = list(editors)
    cases = {
        "empty": {name: [path] for name, path in editors.items()},
        "100k": {name: [path, zlm] for name, path in editors.items()},
    }
    kinds = ("mapped", "painted", "settled", "cpu")
    figures = {(case, program, kind): [] for case in cases for program in programs for kind in kinds}
    try:
        for round_number in range(args.rounds):
            # Each round starts the programs in another order.
            shift = round_number % len(programs)
            order = programs[shift:] + programs[:shift]
            if round_number % 2 == 1:
                order.reverse()
            for case, commands in cases.items():
                for program in order:
                    result = time_start_retrying(commands[program], display)
                    for kind, value in zip(kinds, result):
                        figures[(case, program, kind)].append(value)
                    print("round %d %-5s %-4s mapped %.2f s painted %.2f s settled %.2f s (CPU %.2f s)" %
                          ((round_number + 1, case, program) + result), flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(folder, ignore_errors=True)

    median = {key: statistics.median(values) for key, values in figures.items()}
    print("\nmedians of %d rounds:" % args.rounds)
    for case in cases:
        for kind in kinds:
            line = "%-5s %-7s" % (case, kind)
            for name in editors:
                line += "  %s %.2f s" % (name, median[(case, name, kind)])
                if name != "zelk":
                    rounds = [z / b for z, b in zip(figures[(case, "zelk", kind)], figures[(case, name, kind)])]
                    line += " (zelk / %s: per round %.2f)" % (name, statistics.median(rounds))
            print(line)
    for name in editors:
        rounds = [m / e for m, e in zip(figures[("100k", name, "settled")], figures[("empty", name, "settled")])]
        print("%s: 100k model settled %.2f x the empty start (per round %.2f)" % (
            name, median[("100k", name, "settled")] / median[("empty", name, "settled")], statistics.median(rounds)))


if __name__ == "__main__":
    sys.exit(main())
