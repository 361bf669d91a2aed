#!/usr/bin/env python3
"""Launch benchmark: the editor next to the light peer editor mm3d (Debian's
package, installed here when missing), both under one Xvfb server, started in
alternating order for a number of rounds. For every start it measures

  mapped   seconds until the program's first window is viewable, and
  settled  seconds until the program goes quiet: the first half-second
           window in which it uses less than 0.05 s of CPU (the time is the
           start of that window).

Two cases: an empty start, and a 100,000-triangle model given on the command
line (the editor opens it as .zlm, the peer the same model as OBJ). Prints
the medians of every figure and the ratios the issue names. Not run by
`make test`:

  python3 bench/launch_bench.py [--rounds 5] [--build build]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

QUIET_WINDOW = 0.5      # seconds
QUIET_CPU = 0.05        # CPU seconds allowed in a quiet window
TIMEOUT = 90.0          # seconds per start
COLUMNS, ROWS = 250, 200  # the benchmark model: 250 x 200 quads


def ensure_packages():
    missing = [p for p, tool in (("mm3d", "mm3d"), ("xdotool", "xdotool"), ("xvfb", "Xvfb"))
               if shutil.which(tool) is None]
    if missing:
        subprocess.run(["apt-get", "install", "-y", *missing], check=True,
                       env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})


def write_models(build, folder):
    """The benchmark model as .zlm (written by zelk_bench) and as OBJ."""
    bench = os.path.join(build, "zelk_bench")
    subprocess.run([bench, "--benchmark_filter=BM_SaveNativeFile", "--benchmark_min_time=0.01"],
                   check=True, stdout=subprocess.DEVNULL)
    zlm = os.path.join(folder, "model.zlm")
    shutil.copy(os.path.join(tempfile.gettempdir(), "zelk-bench.zlm"), zlm)
    obj = os.path.join(folder, "model.obj")
    with open(obj, "w") as out:
        for r in range(ROWS + 1):
            for c in range(COLUMNS + 1):
                out.write("v %d %d %g\n" % (c, r, ((c * 7 + r * 3) % 5) * 0.1))
        at = lambda r, c: r * (COLUMNS + 1) + c + 1
        for r in range(ROWS):
            if r % (ROWS // 10) == 0:
                out.write("g Group_%d\n" % (r * 10 // ROWS))
            for c in range(COLUMNS):
                out.write("f %d %d %d\n" % (at(r, c), at(r, c + 1), at(r + 1, c + 1)))
                out.write("f %d %d %d\n" % (at(r, c), at(r + 1, c + 1), at(r + 1, c)))
    return zlm, obj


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
    """(mapped, settled) seconds of one start; the program is ended after."""
    home = tempfile.mkdtemp(prefix="launch-home-")
    env = {**os.environ, "DISPLAY": display, "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
           "XDG_DATA_HOME": os.path.join(home, ".local/share")}
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped = settled = None
    try:
        while mapped is None and time.monotonic() - start < TIMEOUT:
            if process.poll() is not None:
                raise RuntimeError("%s ended early" % command[0])
            if has_visible_window(process.pid, display):
                mapped = time.monotonic() - start
            else:
                time.sleep(0.01)
        window_start, window_cpu = time.monotonic(), cpu_seconds(process.pid)
        while settled is None and time.monotonic() - start < TIMEOUT:
            time.sleep(QUIET_WINDOW)
            now, cpu = time.monotonic(), cpu_seconds(process.pid)
            if cpu - window_cpu < QUIET_CPU:
                settled = window_start - start
            window_start, window_cpu = now, cpu
    finally:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        shutil.rmtree(home, ignore_errors=True)
    if mapped is None or settled is None:
        raise RuntimeError("%s did not map or settle in %d s" % (command[0], TIMEOUT))
    return mapped, settled


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--build", default="build")
    args = parser.parse_args()
    ensure_packages()
    folder = tempfile.mkdtemp(prefix="launch-bench-")
    zlm, obj = write_models(args.build, folder)
    display = ":%d" % (200 + os.getpid() % 500)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    zelk = os.path.join(args.build, "zelk")
    cases = {
        "empty": {"zelk": [zelk], "mm3d": ["mm3d"]},
        "100k": {"zelk": [zelk, zlm], "mm3d": ["mm3d", obj]},
    }
    figures = {(case, program, kind): [] for case in cases for program in ("zelk", "mm3d")
               for kind in ("mapped", "settled")}
    try:
        for round_number in range(args.rounds):
            order = ("zelk", "mm3d") if round_number % 2 == 0 else ("mm3d", "zelk")
            for case, commands in cases.items():
                for program in order:
                    mapped, settled = time_start(commands[program], display)
                    figures[(case, program, "mapped")].append(mapped)
                    figures[(case, program, "settled")].append(settled)
                    print("round %d %-5s %-4s mapped %.2f s settled %.2f s" %
                          (round_number + 1, case, program, mapped, settled), flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(folder, ignore_errors=True)

    median = {key: statistics.median(values) for key, values in figures.items()}
    print("\nmedians of %d rounds:" % args.rounds)
    for case in cases:
        for kind in ("mapped", "settled"):
            z, m = median[(case, "zelk", kind)], median[(case, "mm3d", kind)]
            print("%-5s %-7s zelk %.2f s  mm3d %.2f s  ratio %.2f" % (case, kind, z, m, z / m))
    print("empty start settled: %.2f x the peer (goal 1.2)" %
          (median[("empty", "zelk", "settled")] / median[("empty", "mm3d", "settled")]))
    print("100k model settled:  %.2f x the peer opening OBJ (goal 0.6)" %
          (median[("100k", "zelk", "settled")] / median[("100k", "mm3d", "settled")]))


if __name__ == "__main__":
    sys.exit(main())
