#!/usr/bin/python3
"""Times two builds of the benchmark against each other, interleaved.

    bench/compare.py OLD_BINARY NEW_BINARY [ROUNDS] [FILTER]

Runs the two binaries in turn, ROUNDS times each (default 5), so that the
load of a shared machine falls on both alike, and prints per benchmark the
median over the rounds of the mean time per face, and the change.
Benchmarks that only one binary has are listed with one figure.
"""
import json
import statistics
import subprocess
import sys


def run(binary, pattern):
    out = subprocess.run(
        [binary, "--benchmark_format=json", "--benchmark_filter=" + pattern,
         "--benchmark_min_time=0.2"],
        check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        name = b["name"].removesuffix("/manual_time")
        times[name] = b["mean"]  # seconds per face
    return times


def main():
    old, new = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    pattern = sys.argv[4] if len(sys.argv) > 4 else "."
    samples = {old: {}, new: {}}
    for _ in range(rounds):
        for binary in (old, new):
            for name, t in run(binary, pattern).items():
                samples[binary].setdefault(name, []).append(t)
    names = list(dict.fromkeys(list(samples[old]) + list(samples[new])))
    print(f"{'benchmark':36} {'before us':>10} {'after us':>10} {'change':>8}")
    for name in names:
        a = samples[old].get(name)
        b = samples[new].get(name)
        fa = f"{statistics.median(a) * 1e6:10.3f}" if a else f"{'-':>10}"
        fb = f"{statistics.median(b) * 1e6:10.3f}" if b else f"{'-':>10}"
        change = (f"{(statistics.median(b) / statistics.median(a) - 1) * 100:+7.1f}%"
                  if a and b else "")
        print(f"{name:36} {fa} {fb} {change}")


if __name__ == "__main__":
    main()
