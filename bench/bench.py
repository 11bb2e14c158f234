#!/usr/bin/env python3
"""Measures the correction command against grep, ripgrep, sed, cat and a
safe-rewrite floor (warm, and cold where the page cache can be dropped), the
window against the companion, one log line, and the growth from 1,000 to
100,000 files; writes RESULTS.md and growth.png.

Every comparison runs its commands in turn, round after round, so that a
machine that slows down meanwhile slows all of them alike. Times are medians,
wall and CPU (user + system); a ratio is the median of the ratios of each
round, whose commands ran one after the other. Warm cache: each command runs
once before the rounds. Nothing here is a test and nothing is asserted."""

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


class Run:
    """One run: wall and CPU seconds, peak resident kilobytes."""
    def __init__(self, wall, cpu, peak):
        self.wall, self.cpu, self.peak = wall, cpu, peak


def run_once(command, prepare=None):
    """One run of command. The CPU time and the peak come from GNU time, whose
    child starts small; a child of this interpreter would count the
    interpreter's own pages from before its exec."""
    if prepare:
        prepare()
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        child = subprocess.run(["/usr/bin/time", "-q", "-f", "%M %U %S", "-o", report.name] + command,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wall = time.perf_counter() - start
        kilobytes, user, system = report.read().split()[-3:]
    error = "\n".join(line for line in child.stderr.decode(errors="replace").splitlines()
                      if "XDG_RUNTIME_DIR" not in line)
    # grep -L answers 1 when it lists no file; anything on standard error is a failure.
    if child.returncode not in (0, 1) or error:
        sys.exit(f"{' '.join(command)} failed: {error}")
    return Run(wall, float(user) + float(system), int(kilobytes))


class Result:
    """What a command gave over the rounds of one comparison."""
    def __init__(self, runs):
        self.runs = runs
        self.wall = statistics.median(run.wall for run in runs)
        self.cpu = statistics.median(run.cpu for run in runs)
        self.peak = max(run.peak for run in runs)

    def ratio(self, baseline, of="wall"):
        """The median over the rounds of this run's time over the baseline's."""
        return statistics.median(getattr(mine, of) / max(getattr(theirs, of), 1e-9)
                                 for mine, theirs in zip(self.runs, baseline.runs))


def compare(commands, rounds, prepare=None, warm=True):
    """A Result for each named command, the commands run in turn each round."""
    if warm:
        for command in commands.values():
            run_once(command, prepare)
    runs = {name: [] for name in commands}
    for _ in range(rounds):
        for name, command in commands.items():
            runs[name].append(run_once(command, prepare))
    return {name: Result(runs[name]) for name in commands}


def drop_caches():
    """Empties the page cache, so the next run reads from the disk."""
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as caches:
        caches.write("3\n")


def can_drop_caches():
    try:
        drop_caches()
        return True
    except OSError:
        return False


def fresh_copy(source, target):
    def prepare():
        if os.path.exists(target):
            shutil.rmtree(target)
        subprocess.run(["cp", "-a", source, target], check=True)
        subprocess.run(["sync"], check=True)
    return prepare


class Bench:
    def __init__(self, build, data, rounds, baseline=None):
        self.build = build
        self.baseline = baseline
        self.data = data
        self.rounds = rounds
        self.prefix = os.path.join(data, "prefix")
        self.drive_c = os.path.join(self.prefix, "drive_c")
        self.results = []  # (section, rows); a row is a list of cells
        self.complete = set()  # folders --completo was seen to leave as they are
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

    def corrige(self, folder, windows_path=True, program=None, options=()):
        """The companion on folder, named as a Windows path or as a Linux one."""
        return [program or self.tool("corrige-cfdi"), "--prefijo", self.prefix, *options,
                self.windows(folder) if windows_path else folder]

    def completo(self, folder, count):
        """The companion with --completo on folder, once it has been seen to
        find all count invoices complete: the count its only line. Simulated
        first, so that a corpus it would edit stays as it is, then for real, as
        measured. Anything else ends the benchmark, since the timing would not
        be that of a verify pass."""
        command = self.corrige(folder, options=["--completo"])
        if folder in self.complete:
            return command
        for simulating in (True, False):
            run = command[:1] + ["--simular"] + command[1:] if simulating else command
            child = subprocess.run(run, capture_output=True, text=True, errors="replace")
            verb = "Se verificarian o corregirian" if simulating else "Se verificaron o corrigieron"
            summary = f"{verb} {count} de {count} archivos de la carpeta {self.windows(folder)}"
            error = [line for line in child.stderr.splitlines() if "XDG_RUNTIME_DIR" not in line]
            if child.returncode != 0 or error or child.stdout.splitlines() != [summary]:
                sys.exit(f"{' '.join(run)}: the corpus is not complete for --completo (exit status "
                         f"{child.returncode}); expected only\n  {summary}\ngot\n{child.stdout}{child.stderr}\n"
                         f"(a corpus made by an older bench_corpus stays in the data folder until removed)")
        self.complete.add(folder)
        return command

    def window(self, folder):
        return [self.tool("bench/window_batch"), self.prefix, self.windows(folder)]

    @staticmethod
    def grep(folder):
        return ["grep", "-L", "-r", "-F", "--include=*.xml", GREP_PATTERN, folder]

    @staticmethod
    def ripgrep(folder):
        return ["rg", "--files-without-match", "-F", "--no-ignore", "--hidden", "-g", "*.xml", "--max-depth",
                "1", GREP_PATTERN, folder]

    def verify(self, count):
        folder = self.corpus(f"correct-{count}", count, 100, 0)
        find_xml = ["find", folder, "-maxdepth", "1", "-name", "*.xml"]
        cat = ["sh", "-c", " ".join(find_xml) + " -print0 | xargs -0 cat > /dev/null"]
        return compare({
            "corrige-cfdi C:\\...": self.corrige(folder),
            "corrige-cfdi /...": self.corrige(folder, windows_path=False),
            "corrige-cfdi --completo C:\\...": self.completo(folder, count),
            "grep -L -F": self.grep(folder),
            "rg --files-without-match -F": self.ripgrep(folder),
            "cat (floor)": cat,
            "same-calls floor": [self.tool("bench/verify_floor"), folder],
        }, self.rounds)

    def verify_cold(self, count):
        folder = self.corpus(f"correct-{count}", count, 100, 0)
        return compare({
            "corrige-cfdi C:\\...": self.corrige(folder),
            "grep -L -F": self.grep(folder),
            "rg --files-without-match -F": self.ripgrep(folder),
        }, self.rounds, drop_caches, warm=False)

    def verify_growth(self, count):
        folder = self.corpus(f"correct-{count}", count, 100, 0)
        return compare({
            "corrige-cfdi": self.corrige(folder),
            "corrige-cfdi --completo": self.completo(folder, count),
            "grep -L -F": self.grep(folder),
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
        commands = {
            "corrige-cfdi": self.corrige(work),
            "window (Button1Click)": self.window(work),
        }
        if self.baseline:
            commands["corrige-cfdi before"] = self.corrige(work, program=os.path.join(self.baseline, "corrige-cfdi"))
        return compare(commands, self.rounds, fresh_copy(source, work))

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


def filesystem_of(path):
    """The mounted file system's own name (ext4, xfs, tmpfs, ...); the
    superblock's magic number would not tell ext4 from ext2."""
    found = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "-T", path], capture_output=True, text=True)
    return found.stdout.strip() or "unknown"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--sizes", default="1000,10000,100000")
    parser.add_argument("--baseline", help="a build folder of the program as it was before, for the mixed "
                                           "folder's ratio to it")
    parser.add_argument("--baseline-name", default="before", help="what the baseline is, for the tables")
    parser.add_argument("--out", help="where RESULTS.md and growth.png go: by default bench/ for a full "
                                      "run (15 rounds or more, up to 100000 files), else the build folder")
    args = parser.parse_args()
    sizes = [int(size) for size in args.sizes.split(",")]
    full = args.rounds >= 15 and max(sizes) >= 100000
    out = args.out or (os.path.dirname(os.path.abspath(__file__)) if full else os.path.abspath(args.build))
    baseline = os.path.abspath(args.baseline) if args.baseline else None
    bench = Bench(os.path.abspath(args.build), os.path.abspath(args.data), args.rounds, baseline)
    cold = can_drop_caches()

    lines = ["# Benchmark results", "",
             f"Made by `bench/run.sh` on {datetime.date.today().isoformat()}: {machine()}; "
             f"files on {filesystem_of(args.data)}. {args.rounds} rounds, every command of a table "
             "run in turn in each round; times are medians, wall and CPU (user + system), and a "
             "ratio is the median of the ratios of each round.", ""]

    def table(title, note, results, baseline):
        lines.extend([f"## {title}", "", note, "",
                      f"| command | wall | CPU | peak memory | wall / {baseline} | CPU / {baseline} |",
                      "|---|---|---|---|---|---|"])
        base = results[baseline]
        for name, result in results.items():
            lines.append(f"| {name} | {ms(result.wall)} | {ms(result.cpu)} | {result.peak / 1024:.1f} MB | "
                         f"{result.ratio(base):.2f} | {result.ratio(base, 'cpu'):.2f} |")
        lines.append("")
        return results

    ten = 10000 if 10000 in sizes else sizes[0]
    verify = table(f"Verify pass: {ten} invoices, all already correct, warm cache",
                   "`corrige-cfdi` on the folder as a `C:\\...` path and as a Linux path, and with "
                   "`--completo` (every invoice's schema locations already complete), against "
                   "`grep -L -F` and `rg --files-without-match -F` over the same files, reading them "
                   "all with `cat` (a floor), and `bench/verify_floor`, which asks the system per file "
                   "only what the program's file semantics need (the listing's look-up and DOS "
                   "attribute, the time, a shared open, the size, one read).",
                   bench.verify(ten), "grep -L -F")
    if cold:
        verify_cold = table(f"Verify pass: {ten} invoices, all already correct, cold cache",
                            "The page cache emptied (`/proc/sys/vm/drop_caches`) before every run.",
                            bench.verify_cold(ten), "grep -L -F")
    else:
        verify_cold = None
        lines.extend(["## Verify pass, cold cache", "",
                      "Not measured: the page cache cannot be dropped here (it takes root).", ""])
    repair = table("Repair pass: 1000 repairable invoices, a fresh copy before every run",
                   "Against `sed -i` making the same insertion (no flush, no time kept) and the "
                   "safe-rewrite floor (`bench/safe_rewrite_floor`: read, write a temporary file, flush "
                   "it, rename it over, put the time back, one file after the other).",
                   bench.repair(1000), "safe-rewrite floor")
    mixed = table(f"Mixed folder: {ten} invoices, 70% correct, 25% repairable, 5% other",
                  "The companion against the same folder through the window (`bench/window_batch`: "
                  "Qt offscreen, the folder typed into `EdDir`, `Button1` clicked; process start "
                  "included)" + (f", and the companion as it was before (`{args.baseline_name}`)"
                                 if baseline else "") + ".",
                  bench.window_and_companion(ten), "corrige-cfdi")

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
        growth.append((size, verified["corrige-cfdi"], verified["grep -L -F"], mixed_run["corrige-cfdi"],
                       mixed_run["safe-rewrite floor"], verified["corrige-cfdi --completo"]))
    lines.extend(["## Growth", "",
                  "The verify pass, and with `--completo`, beside `grep -L -F`; the mixed folders as above, "
                  "a fresh copy before every run, beside the safe-rewrite floor on the same folder. Wall times.",
                  "",
                  "| files | verify | per file | peak | `--completo` | peak | grep | mixed | per file | peak | floor |",
                  "|---|---|---|---|---|---|---|---|---|---|---|"])
    for size, v, g, m, f, c in growth:
        lines.append(f"| {size} | {ms(v.wall)} | {v.wall / size * 1e6:.0f} µs | {v.peak / 1024:.1f} MB | "
                     f"{ms(c.wall)} | {c.peak / 1024:.1f} MB | "
                     f"{ms(g.wall)} | {ms(m.wall)} | {m.wall / size * 1e6:.0f} µs | {m.peak / 1024:.1f} MB | "
                     f"{ms(f.wall)} |")
    lines.extend(["", "![Time against the number of files](growth.png)", ""])

    grep = verify["grep -L -F"]
    lines.extend(["## Against the targets", "",
                  "| figure | target | wall | CPU |", "|---|---|---|---|"])
    for path in ("C:\\...", "/..."):
        mine = verify[f"corrige-cfdi {path}"]
        lines.append(f"| verify, {ten} correct files, warm, `{path}` | ≤ 1.0 × grep -L -F | "
                     f"{mine.ratio(grep):.2f} | {mine.ratio(grep, 'cpu'):.2f} |")
    default, completo = verify["corrige-cfdi C:\\..."], verify["corrige-cfdi --completo C:\\..."]
    lines.append(f"| verify, --completo | ≤ 1.3 × default verify | {completo.ratio(default):.2f} | "
                 f"{completo.ratio(default, 'cpu'):.2f} |")
    if verify_cold:
        mine = verify_cold["corrige-cfdi C:\\..."]
        lines.append(f"| verify, cold cache | ≤ 0.5 × grep -L -F | {mine.ratio(verify_cold['grep -L -F']):.2f} | "
                     f"{mine.ratio(verify_cold['grep -L -F'], 'cpu'):.2f} |")
        lines.append(f"| verify, cold cache | ahead of ripgrep (< 1.0) | "
                     f"{mine.ratio(verify_cold['rg --files-without-match -F']):.2f} | "
                     f"{mine.ratio(verify_cold['rg --files-without-match -F'], 'cpu'):.2f} |")
    floor = repair["safe-rewrite floor"]
    lines.append(f"| repair, 1000 files | ≤ 0.5 × the safe-rewrite floor | "
                 f"{repair['corrige-cfdi'].ratio(floor):.2f} | {repair['corrige-cfdi'].ratio(floor, 'cpu'):.2f} |")
    lines.append(f"| repair, 1000 files | ahead of sed -i (< 1.0) | "
                 f"{repair['corrige-cfdi'].ratio(repair['sed -i']):.2f} | "
                 f"{repair['corrige-cfdi'].ratio(repair['sed -i'], 'cpu'):.2f} |")
    if baseline:
        before = mixed["corrige-cfdi before"]
        lines.append(f"| mixed, {ten} files (70/25/5) | ≤ 0.7 × before | "
                     f"{mixed['corrige-cfdi'].ratio(before):.2f} | {mixed['corrige-cfdi'].ratio(before, 'cpu'):.2f} |")
    window = mixed["window (Button1Click)"]
    lines.append(f"| window vs companion | ≤ 1.05 | {window.ratio(mixed['corrige-cfdi']):.2f} | "
                 f"{window.ratio(mixed['corrige-cfdi'], 'cpu'):.2f} |")
    biggest = growth[-1]
    lines.append(f"| peak memory at {biggest[0]} files | ≤ 32 MB | verify {biggest[1].peak / 1024:.1f} MB, "
                 f"verify --completo {biggest[5].peak / 1024:.1f} MB, mixed {biggest[3].peak / 1024:.1f} MB | |")
    lines.append("")

    os.makedirs(out, exist_ok=True)
    data_file = os.path.join(args.data, "growth.dat")
    with open(data_file, "w") as data:
        for size, v, g, m, f, _ in growth:
            data.write(f"{size} {v.wall} {g.wall} {m.wall} {f.wall}\n")
    plot = os.path.join(out, "growth.png")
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
                    f"'' using 1:($1*{growth[0][1].wall / growth[0][0]}) with lines dashtype 2 "
                    "title 'verify, linear from the first size'"], check=True)
    with open(os.path.join(out, "RESULTS.md"), "w") as results:
        results.write("\n".join(lines))
    print("\n".join(lines))
    print(f"\nwritten to {out}", file=sys.stderr)


if __name__ == "__main__":
    main()
