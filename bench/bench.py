#!/usr/bin/env python3
"""Measures the correction command against grep, sed, cat and a safe-rewrite
floor, the window against the companion, one log line, and the growth from
1,000 to 100,000 files; writes bench/RESULTS.md and bench/growth.png.

Every comparison runs its commands in turn, round after round, so that a
machine that slows down meanwhile slows all of them alike; the figures are
medians. Warm cache: each command runs once before the rounds. Nothing here
is a test and nothing is asserted."""

import argparse
import datetime
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

OPENING = ('<tfd:TimbreFiscalDigital xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
           'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" Version="1.1"')
ATTRIBUTE = ('xsi:schemaLocation="http://www.sat.gob.mx/TimbreFiscalDigital '
             'http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd"')
GREP_PATTERN = 'xsi:schemaLocation="http://www.sat.gob.mx/TimbreFiscalDigital'


def run_once(command, prepare=None):
    """Wall seconds and peak resident kilobytes of one run. The peak comes from
    GNU time, whose child starts small; a child of this interpreter would count
    the interpreter's own pages from before its exec."""
    if prepare:
        prepare()
    with tempfile.NamedTemporaryFile("r") as peak:
        start = time.perf_counter()
        child = subprocess.run(["/usr/bin/time", "-q", "-f", "%M", "-o", peak.name] + command,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        seconds = time.perf_counter() - start
        kilobytes = int(peak.read().split()[-1])
    error = "\n".join(line for line in child.stderr.decode(errors="replace").splitlines()
                      if "XDG_RUNTIME_DIR" not in line)
    # grep -L answers 1 when it lists no file; anything on standard error is a failure.
    if child.returncode not in (0, 1) or error:
        sys.exit(f"{' '.join(command)} failed: {error}")
    return seconds, kilobytes


def compare(commands, rounds, prepare=None):
    """Medians (seconds, peak KB) for each named command, run in turn."""
    for command in commands.values():
        run_once(command, prepare)
    times = {name: [] for name in commands}
    peaks = {name: [] for name in commands}
    for _ in range(rounds):
        for name, command in commands.items():
            seconds, peak = run_once(command, prepare)
            times[name].append(seconds)
            peaks[name].append(peak)
    return {name: (statistics.median(times[name]), max(peaks[name])) for name in commands}


def fresh_copy(source, target):
    def prepare():
        if os.path.exists(target):
            shutil.rmtree(target)
        subprocess.run(["cp", "-a", source, target], check=True)
        subprocess.run(["sync"], check=True)
    return prepare


class Bench:
    def __init__(self, build, data, rounds):
        self.build = build
        self.data = data
        self.rounds = rounds
        self.prefix = os.path.join(data, "prefix")
        self.drive_c = os.path.join(self.prefix, "drive_c")
        self.results = []  # (section, rows); a row is a list of cells
        os.makedirs(os.path.join(self.drive_c, "bench"), exist_ok=True)

    def tool(self, name):
        return os.path.join(self.build, name)

    def corpus(self, name, count, correct, repairable):
        """The host folder of a generated corpus, made once."""
        folder = os.path.join(self.drive_c, "bench", name)
        if not os.path.isdir(folder):
            subprocess.run([self.tool("bench/bench_corpus"), folder, str(count), str(correct),
                            str(repairable)], check=True)
        return folder

    def windows(self, folder):
        return "C:\\" + os.path.relpath(folder, self.drive_c).replace("/", "\\")

    def corrige(self, folder):
        return [self.tool("corrige-cfdi"), "--prefijo", self.prefix, self.windows(folder)]

    def window(self, folder):
        return [self.tool("bench/window_batch"), self.prefix, self.windows(folder)]

    def verify(self, count):
        folder = self.corpus(f"correct-{count}", count, 100, 0)
        find_xml = ["find", folder, "-maxdepth", "1", "-name", "*.xml"]
        cat = ["sh", "-c", " ".join(find_xml) + " -print0 | xargs -0 cat > /dev/null"]
        return compare({
            "corrige-cfdi": self.corrige(folder),
            "grep -L -F": ["grep", "-L", "-r", "-F", "--include=*.xml", GREP_PATTERN, folder],
            "cat (floor)": cat,
            "same-calls floor": [self.tool("bench/verify_floor"), folder],
        }, self.rounds)

    def verify_growth(self, count):
        folder = self.corpus(f"correct-{count}", count, 100, 0)
        return compare({
            "corrige-cfdi": self.corrige(folder),
            "grep -L -F": ["grep", "-L", "-r", "-F", "--include=*.xml", GREP_PATTERN, folder],
        }, self.rounds)

    def mixed_growth(self, count):
        source = self.corpus(f"mixed-{count}", count, 70, 25)
        work = source + "-work"
        return compare({
            "corrige-cfdi": self.corrige(work),
            "safe-rewrite floor": [self.tool("bench/safe_rewrite_floor"), work],
        }, self.rounds, fresh_copy(source, work))

    def repair(self, count):
        source = self.corpus(f"repairable-{count}", count, 0, 100)
        work = source + "-work"
        sed = ["find", work, "-maxdepth", "1", "-name", "*.xml", "-exec", "sed", "-i",
               f"s|{OPENING}|& {ATTRIBUTE} |", "{}", "+"]
        return compare({
            "corrige-cfdi": self.corrige(work),
            "sed -i": sed,
            "safe-rewrite floor": [self.tool("bench/safe_rewrite_floor"), work],
        }, self.rounds, fresh_copy(source, work))

    def window_and_companion(self, count):
        source = self.corpus(f"mixed-{count}", count, 70, 25)
        work = source + "-work"
        return compare({
            "corrige-cfdi": self.corrige(work),
            "window (Button1Click)": self.window(work),
        }, self.rounds, fresh_copy(source, work))

    def log_line(self):
        folder = os.path.join(self.data, "log-prefix")
        shutil.rmtree(folder, ignore_errors=True)
        output = subprocess.run([self.tool("bench/log_line"), folder, "5000"], check=True,
                                capture_output=True, text=True).stdout
        return dict(line.split() for line in output.splitlines())


def ms(seconds):
    return f"{seconds * 1000:.0f} ms"


def machine():
    cpu = "unknown"
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as info:
        memory = int(info.readline().split()[1]) // 1024
    return f"{cpu}, {os.cpu_count()} cores, {memory} MB, Linux {platform.release()}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--sizes", default="1000,10000,100000")
    parser.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)))
    args = parser.parse_args()
    sizes = [int(size) for size in args.sizes.split(",")]
    bench = Bench(os.path.abspath(args.build), os.path.abspath(args.data), args.rounds)
    filesystem = subprocess.run(["stat", "-f", "-c", "%T", args.data], capture_output=True,
                                text=True).stdout.strip()

    lines = ["# Benchmark results", "",
             f"Made by `bench/run.sh` on {datetime.date.today().isoformat()}: {machine()}; "
             f"files on {filesystem}. Medians of {args.rounds} rounds, warm cache, every "
             "command of a table run in turn in each round.", ""]

    def table(title, note, results, baseline):
        lines.extend([f"## {title}", "", note, "",
                      "| command | time | peak memory | ratio to " + baseline + " |",
                      "|---|---|---|---|"])
        base = results[baseline][0]
        for name, (seconds, peak) in results.items():
            lines.append(f"| {name} | {ms(seconds)} | {peak / 1024:.1f} MB | {seconds / base:.2f} |")
        lines.append("")
        return results

    ten = 10000 if 10000 in sizes else sizes[0]
    verify = table(f"Verify pass: {ten} invoices, all already correct",
                   "`corrige-cfdi` on `C:\\...` against `grep -L -F` over the same files, reading "
                   "them all with `cat` (a floor), and `bench/verify_floor`, which asks the system "
                   "per file only what the program's file semantics need (the listing's look-up and "
                   "DOS attribute, the time, a shared open, the size, one read).",
                   bench.verify(ten), "grep -L -F")
    repair = table("Repair pass: 1000 repairable invoices, a fresh copy before every run",
          "Against `sed -i` making the same insertion (no flush, no time kept) and the "
          "safe-rewrite floor (`bench/safe_rewrite_floor`: read, write a temporary file, flush "
          "it, rename it over, put the time back).", bench.repair(1000), "safe-rewrite floor")
    mixed = table(f"Mixed folder: {ten} invoices, 70% correct, 25% repairable, 5% other",
                  "The companion against the same folder through the window (`bench/window_batch`: "
                  "Qt offscreen, the folder typed into `EdDir`, `Button1` clicked; process start "
                  "included).", bench.window_and_companion(ten), "corrige-cfdi")

    log = bench.log_line()
    lines.extend(["## One log line", "",
                  "5000 lines through `log1` into a prefix of their own (`bench/log_line`).", "",
                  "| part | time per line |", "|---|---|",
                  f"| `log1` whole | {float(log['log1_us']):.1f} µs |",
                  f"| reading the log folder from the store | {float(log['store_read_us']):.1f} µs |",
                  f"| appending to the day's file (folders checked) | {float(log['append_us']):.1f} µs |",
                  ""])

    growth = []
    for size in sizes:
        verified = bench.verify_growth(size)
        mixed_run = bench.mixed_growth(size)
        growth.append((size, verified["corrige-cfdi"], verified["grep -L -F"][0], mixed_run["corrige-cfdi"],
                       mixed_run["safe-rewrite floor"][0]))
    lines.extend(["## Growth", "",
                  "The verify pass beside `grep -L -F`; the mixed folders as above, a fresh copy before "
                  "every run, beside the safe-rewrite floor on the same folder.", "",
                  "| files | verify | per file | peak | grep | mixed | per file | peak | floor |",
                  "|---|---|---|---|---|---|---|---|---|"])
    for size, (vt, vp), gt, (mt, mp), ft in growth:
        lines.append(f"| {size} | {ms(vt)} | {vt / size * 1e6:.0f} µs | {vp / 1024:.1f} MB | {ms(gt)} | "
                     f"{ms(mt)} | {mt / size * 1e6:.0f} µs | {mp / 1024:.1f} MB | {ms(ft)} |")
    lines.extend(["", "![Time against the number of files](growth.png)", ""])

    grep = verify["grep -L -F"][0]
    lines.extend(["## Against the targets", "",
                  "| target | measured |", "|---|---|",
                  f"| verify ≤ 1.3 × grep -L -F | {verify['corrige-cfdi'][0] / grep:.2f} |"])
    lines.append(f"| repair ≤ 1.15 × the safe-rewrite floor | "
                 f"{repair['corrige-cfdi'][0] / repair['safe-rewrite floor'][0]:.2f} |")
    lines.append(f"| window ≤ 1.2 × the companion | "
                 f"{mixed['window (Button1Click)'][0] / mixed['corrige-cfdi'][0]:.2f} |")
    biggest = growth[-1]
    lines.append(f"| peak memory at {biggest[0]} files ≤ 64 MB | verify {biggest[1][1] / 1024:.1f} MB, "
                 f"mixed {biggest[3][1] / 1024:.1f} MB |")
    lines.append("")

    os.makedirs(args.out, exist_ok=True)
    data_file = os.path.join(args.data, "growth.dat")
    with open(data_file, "w") as out:
        for size, (vt, _), gt, (mt, _), ft in growth:
            out.write(f"{size} {vt} {gt} {mt} {ft}\n")
    plot = os.path.join(args.out, "growth.png")
    subprocess.run(["gnuplot", "-e",
                    "set terminal png size 800,500; "
                    f"set output '{plot}'; "
                    "set logscale xy; set grid; set key right bottom; "
                    "set xlabel 'files'; set ylabel 'seconds (median)'; "
                    "set title 'corrige-cfdi: time against the number of files'; "
                    f"plot '{data_file}' using 1:2 with linespoints title 'verify (all correct)', "
                    "'' using 1:3 with linespoints title 'grep -L -F, same files', "
                    "'' using 1:4 with linespoints title 'mixed (70/25/5)', "
                    "'' using 1:5 with linespoints title 'safe-rewrite floor, same mixed files', "
                    f"'' using 1:($1*{growth[0][1][0] / growth[0][0]}) with lines dashtype 2 "
                    "title 'verify, linear from the first size'"], check=True)
    with open(os.path.join(args.out, "RESULTS.md"), "w") as out:
        out.write("\n".join(lines))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
