#!/usr/bin/env python3
"""Launch to the first presented frame of `cakegame play` in a window, as a whole process.

Starts a private Xvfb, then runs the player RUNS times with a fresh data folder; each run is timed from just
before exec to the player's "first frame presented" log line on standard error, then the player is ended.
Prints each run, then the median, the worst and how many runs took longer than the target.

    bench/window_launch.py [CAKEGAME] [RUNS] [TARGET_MS]   defaults: build/release/cakegame, 20, 150
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

MARK = b"first frame presented"


def free_display():
    for n in range(140, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise SystemExit("window_launch: no free display number")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "release", "cakegame")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    target = float(sys.argv[3]) if len(sys.argv) > 3 else 150.0
    if not os.access(binary, os.X_OK):
        raise SystemExit(f"window_launch: no cakegame at {binary}")
    if not shutil.which("Xvfb"):
        raise SystemExit("window_launch: Xvfb is not installed (apt-get install xvfb)")

    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=f":{display}")
    env.pop("WAYLAND_DISPLAY", None)
    try:
        deadline = time.monotonic() + 10
        while not os.path.exists(f"/tmp/.X11-unix/X{display}"):
            if time.monotonic() > deadline or xvfb.poll() is not None:
                raise SystemExit("window_launch: Xvfb did not start")
            time.sleep(0.05)
        times = []
        for i in range(runs):
            with tempfile.TemporaryDirectory() as data:
                start = time.perf_counter()
                p = subprocess.Popen([binary, "play", "--data", data, "--verbose"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                elapsed = None
                for line in p.stderr:
                    if MARK in line:
                        elapsed = (time.perf_counter() - start) * 1000
                        break
                p.kill()
                p.wait()
                if elapsed is None:
                    raise SystemExit(f"window_launch: run {i + 1} never presented a frame")
                times.append(elapsed)
                print(f"run {i + 1:2d}: {elapsed:7.1f} ms")
        times.sort()
        over = sum(1 for t in times if t > target)
        print(f"launch to first presented frame, window under Xvfb, {runs} runs: median {times[len(times) // 2]:.1f} ms,"
              f" worst {times[-1]:.1f} ms, best {times[0]:.1f} ms; {runs - over} of {runs} within {target:.0f} ms")
        return 1 if over else 0
    finally:
        xvfb.kill()
        xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
