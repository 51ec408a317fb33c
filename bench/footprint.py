#!/usr/bin/python3
"""Footprint of the running program: average CPU over 60 seconds of a running focus
session with the tray icon and no window open, and resident memory.

Usage: bench/footprint.py [--program build-release/bin/tamlo] [--seconds 60]
Goals: CPU under 0.2 % of one core, resident memory under 60 MB."""

import argparse
import time

import tamlo_desktop


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=tamlo_desktop.DEFAULT_PROGRAM)
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()

    with tamlo_desktop.desktop(args.program) as d:
        window = d.add_window("notes", "Bench Notes")
        pid = d.start_tamlo()
        d.xdotool("windowactivate", "--sync", window)
        time.sleep(10)  # the session has started and start-up work is over

        start_cpu = tamlo_desktop.cpu_seconds(pid)
        start = time.monotonic()
        step = 0
        while time.monotonic() - start < args.seconds:
            d.xdotool("mousemove", str(100 + (step % 20) * 10), "300")  # a person at work
            step += 1
            time.sleep(5)
        elapsed = time.monotonic() - start
        cpu = tamlo_desktop.cpu_seconds(pid) - start_cpu
        rss = tamlo_desktop.memory_kib(pid, "VmRSS") / 1024
        peak = tamlo_desktop.memory_kib(pid, "VmHWM") / 1024

    percent = 100 * cpu / elapsed
    print(f"CPU over {elapsed:.0f} s of a running session: {cpu:.2f} s = {percent:.3f} % of one core (goal < 0.2 %)")
    print(f"Resident memory: {rss:.1f} MB now, {peak:.1f} MB at most (goal < 60 MB)")
    return 0 if percent < 0.2 and rss < 60 else 1


if __name__ == "__main__":
    raise SystemExit(main())
