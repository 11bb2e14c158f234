#!/usr/bin/env python3
"""Measures the correction command against grep, ripgrep, sed, a read floor
and a safe-rewrite floor (warm, and cold where the page cache can be dropped,
also with io_uring refused), over trees of month folders, through a share
(sshfs on loopback), on 300,000 files in one folder and one big invoice; the
window against the companion; the Windows programs under Wine against a
minimal Win32 reader; one log line, and the growth from 1,000 to 100,000
files; writes RESULTS.md and growth.png.

Every comparison runs its commands in turn, round after round, so that a
machine that slows down meanwhile slows all of them alike. Times are medians,
wall and CPU (user + system); a ratio is the median of the ratios of each
round, whose commands ran one after the other. Warm cache: each command runs
once before the rounds. Nothing here is a test and nothing is asserted."""

import argparse
import datetime
import getpass
import os
import platform
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

import big_invoice

OPENING = ('<tfd:TimbreFiscalDigital xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
           'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" Version="1.1"')
ATTRIBUTE = ('xsi:schemaLocation="http://www.sat.gob.mx/TimbreFiscalDigital '
             'http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd"')
GREP_PATTERN = 'xsi:schemaLocation="http://www.sat.gob.mx/TimbreFiscalDigital'


class Run:
    """One run: wall and CPU seconds, peak resident kilobytes."""
    def __init__(self, wall, cpu, peak):
        self.wall, self.cpu, self.peak = wall, cpu, peak


class Command(list):
    """A command line that runs with env (the whole environment) instead of
    this process's own."""
    def __init__(self, argv, env):
        super().__init__(argv)
        self.env = env


def run_once(command, prepare=None, output=None):
    """One run of command. The peak comes from GNU time, whose child starts
    small; a child of this interpreter would count the interpreter's own
    pages from before its exec. The CPU time comes from the kernel's account
    of GNU time and what it waited for, to the microsecond (GNU time prints
    hundredths)."""
    if prepare:
        prepare()
    with tempfile.NamedTemporaryFile("r") as report, tempfile.TemporaryFile() as errors:
        start = time.perf_counter()
        child = subprocess.Popen(["/usr/bin/time", "-q", "-f", "%M", "-o", report.name] + command,
                                 stdout=output or subprocess.DEVNULL, stderr=errors,
                                 env=getattr(command, "env", None))
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        kilobytes = report.read().split()[-1]
        errors.seek(0)
        stderr = errors.read()
    error = "\n".join(line for line in stderr.decode(errors="replace").splitlines()
                      if "XDG_RUNTIME_DIR" not in line)
    # grep -L answers 1 when it lists no file; anything on standard error is a failure.
    if child.returncode not in (0, 1) or error:
        sys.exit(f"{' '.join(command)} failed: {error}")
    return Run(wall, usage.ru_utime + usage.ru_stime, int(kilobytes))


class Result:
    """What a command gave over the rounds of one comparison."""
    def __init__(self, runs):
        self.runs = runs
        self.wall = statistics.median(run.wall for run in runs)
        self.cpu = statistics.median(run.cpu for run in runs)
        self.peak = max(run.peak for run in runs)

    def ratios(self, baseline, of="wall"):
        """This run's time over the baseline's, round by round."""
        return [getattr(mine, of) / max(getattr(theirs, of), 1e-9) for mine, theirs in zip(self.runs, baseline.runs)]

    def ratio(self, baseline, of="wall"):
        """The median over the rounds of this run's time over the baseline's."""
        return statistics.median(self.ratios(baseline, of))

    def ratio_text(self, baseline, of="wall"):
        """The median ratio and, where there are several rounds, [min–max]."""
        ratios = self.ratios(baseline, of)
        text = f"{statistics.median(ratios):.2f}"
        return text + (f" [{min(ratios):.2f}–{max(ratios):.2f}]" if len(ratios) > 1 else "")

    def time_text(self, of="wall"):
        times = [getattr(run, of) for run in self.runs]
        text = ms(statistics.median(times))
        return text + (f" [{min(times) * 1000:.0f}–{max(times) * 1000:.0f}]" if len(times) > 1 else "")


def compare(commands, rounds, prepare=None, warm=True, silent=()):
    """A Result for each named command, the commands run in turn each round.
    The commands named in silent list the files that lack the attribute, on
    a folder where none does: their first run must list nothing, or they
    would be timing a failure (a file they could not read is one they list)."""
    def first(name, command):
        if name not in silent:
            return run_once(command, prepare)
        with tempfile.TemporaryFile("w+") as output:
            run = run_once(command, prepare, output)
            output.seek(0)
            listed = output.read().splitlines()
        if listed:
            sys.exit(f"{name} ({' '.join(command)}) listed {len(listed)} files as lacking the attribute, "
                     f"on a folder where every file has it; the first: {listed[0]}")
        return run

    runs = {name: [] for name in commands}
    for name, command in commands.items():
        run = first(name, command)
        if not warm:
            runs[name].append(run)
    for _ in range(rounds - (0 if warm else 1)):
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


class Share:
    """An sshfs mount over loopback, as a stand-in for an office's share: an
    sshd of its own on 127.0.0.1 with a host key and a login key made for the
    run, so the files go through SSH and FUSE as they would over a network
    (without its latency)."""
    def __init__(self, data):
        self.folder = os.path.join(data, "share")
        self.sshd = None
        self.mounts = []

    @staticmethod
    def missing():
        """Why there can be no share here, or None."""
        if not os.path.exists("/dev/fuse"):
            return "there is no /dev/fuse"
        for program in ("/usr/sbin/sshd", "sshfs", "ssh-keygen"):
            if not shutil.which(program):
                return f"{program} is not installed"
        return None

    def start(self):
        os.makedirs(self.folder, exist_ok=True)
        key, host_key = os.path.join(self.folder, "key"), os.path.join(self.folder, "host_key")
        for path in (key, host_key):
            if not os.path.exists(path):
                subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", path], check=True)
        shutil.copy(key + ".pub", os.path.join(self.folder, "authorized_keys"))
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        config = os.path.join(self.folder, "sshd_config")
        with open(config, "w") as out:
            out.write(f"Port {self.port}\nListenAddress 127.0.0.1\nHostKey {host_key}\n"
                      f"AuthorizedKeysFile {self.folder}/authorized_keys\nPidFile none\n"
                      "PermitRootLogin prohibit-password\nPasswordAuthentication no\n"
                      "KbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\n"
                      "Subsystem sftp internal-sftp\n")
        # Its privilege separation folder; a package's service would make it.
        os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
        self.sshd = subprocess.Popen(["/usr/sbin/sshd", "-D", "-f", config, "-E",
                                      os.path.join(self.folder, "sshd.log")])
        for _ in range(100):
            with socket.socket() as probe:
                if probe.connect_ex(("127.0.0.1", self.port)) == 0:
                    break
            time.sleep(0.05)
        else:
            sys.exit(f"sshd did not listen on port {self.port}: see {self.folder}/sshd.log")
        self.key = key

    def mount(self, exported, mountpoint):
        os.makedirs(mountpoint, exist_ok=True)
        if os.path.ismount(mountpoint):
            subprocess.run(["fusermount", "-u", mountpoint], check=True)
        subprocess.run(["sshfs", "-p", str(self.port), "-o",
                        f"IdentityFile={self.key},StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,"
                        "BatchMode=yes,LogLevel=ERROR",
                        f"{getpass.getuser()}@127.0.0.1:{exported}", mountpoint], check=True)
        self.mounts.append(mountpoint)

    def stop(self):
        for mountpoint in self.mounts:
            subprocess.run(["fusermount", "-u", mountpoint])
        self.mounts = []
        if self.sshd:
            self.sshd.terminate()
            self.sshd.wait()
            self.sshd = None


class Wine:
    """A Wine prefix of the benchmark's own in the data folder, its server
    started once and kept for every run (so no round pays its start), and
    drive letters mapped to host folders."""
    WINE, WINESERVER = "/usr/lib/wine/wine64", "/usr/lib/wine/wineserver"

    def __init__(self, build_win, data):
        self.build_win = build_win
        self.prefix = os.path.join(data, "wine-prefix")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all", WINEARCH="win64",
                        WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8")

    def exe(self, name):
        found = [os.path.join(root, name) for root, _, files in os.walk(self.build_win) if name in files]
        if not found:
            sys.exit(f"no {name} in {self.build_win} (bench/run.sh --windows cross-builds it)")
        return found[0]

    def start(self):
        subprocess.run([self.WINESERVER, "-k"], env=self.env, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.prefix, ignore_errors=True)
        os.makedirs(self.prefix)
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([self.WINESERVER, "-p"], env=self.env, check=True)
        subprocess.run([self.WINE, "wineboot", "--init"], env=self.env, **quiet)
        subprocess.run([self.WINE, "cmd", "/c", "exit"], env=self.env, **quiet)

    def drive(self, letter, folder):
        link = os.path.join(self.prefix, "dosdevices", letter.lower() + ":")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(folder, link)

    def command(self, program, *args):
        return Command([self.WINE, program, *args], self.env)

    def stop(self):
        subprocess.run([self.WINESERVER, "-k"], env=self.env, stderr=subprocess.DEVNULL)


class Bench:
    def __init__(self, build, data, rounds, baseline=None):
        self.build = build
        self.baseline = baseline
        self.data = data
        self.rounds = rounds
        self.prefix = os.path.join(data, "prefix")
        self.drive_c = os.path.join(self.prefix, "drive_c")
        self.complete = set()  # folders --completo was seen to leave as they are
        os.makedirs(os.path.join(self.drive_c, "bench"), exist_ok=True)

    def tool(self, name):
        return os.path.join(self.build, name)

    def no_uring(self):
        """The launcher that refuses io_uring, where it was built."""
        for name in ("no_uring", "bench/no_uring"):
            if os.path.exists(self.tool(name)):
                return self.tool(name)
        return None

    def corpus(self, name, count, correct, repairable, folders=0, under=None):
        """The host folder of a generated corpus, made once."""
        folder = os.path.join(under or os.path.join(self.drive_c, "bench"), name)
        if not os.path.isdir(folder):
            made = folder + ".making"
            shutil.rmtree(made, ignore_errors=True)
            os.makedirs(os.path.dirname(folder), exist_ok=True)
            subprocess.run([self.tool("bench/bench_corpus"), made, str(count), str(correct), str(repairable),
                            "2018", str(folders)], check=True)
            os.rename(made, folder)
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

    def read_floor(self, folder, recursive=False):
        return [self.tool("bench/read_floor"), *(["-r"] if recursive else []), folder]

    @staticmethod
    def grep(folder):
        """Into subfolders too: the corpora of one folder have none."""
        return ["grep", "-L", "-r", "-F", "--include=*.xml", GREP_PATTERN, folder]

    @staticmethod
    def ripgrep(folder):
        return ["rg", "--files-without-match", "-F", "--no-ignore", "--hidden", "-g", "*.xml", "--max-depth",
                "1", GREP_PATTERN, folder]

    def verify(self, count):
        folder = self.corpus(f"correct-{count}", count, 100, 0)
        return compare({
            "corrige-cfdi C:\\...": self.corrige(folder),
            "corrige-cfdi /...": self.corrige(folder, windows_path=False),
            "corrige-cfdi --completo C:\\...": self.completo(folder, count),
            "grep -L -F": self.grep(folder),
            "rg --files-without-match -F": self.ripgrep(folder),
            "read floor": self.read_floor(folder),
            "same-calls floor": [self.tool("bench/verify_floor"), folder],
        }, self.rounds, silent=("grep -L -F", "rg --files-without-match -F", "read floor"))

    def verify_cold(self, count):
        folder = self.corpus(f"correct-{count}", count, 100, 0)
        commands = {
            "corrige-cfdi C:\\...": self.corrige(folder),
            "grep -L -F": self.grep(folder),
            "rg --files-without-match -F": self.ripgrep(folder),
        }
        if self.no_uring():
            commands["corrige-cfdi, io_uring refused"] = [self.no_uring()] + self.corrige(folder)
        return compare(commands, self.rounds, drop_caches, warm=False,
                       silent=("grep -L -F", "rg --files-without-match -F"))

    def verify_growth(self, count, rounds):
        folder = self.corpus(f"correct-{count}", count, 100, 0)
        return compare({
            "corrige-cfdi": self.corrige(folder),
            "corrige-cfdi --completo": self.completo(folder, count),
            "grep -L -F": self.grep(folder),
        }, rounds, silent=("grep -L -F",))

    def mixed_growth(self, count, rounds):
        source = self.corpus(f"mixed-{count}", count, 70, 25)
        work = source + "-work"
        return compare({
            "corrige-cfdi": self.corrige(work),
            "safe-rewrite floor": [self.tool("bench/safe_rewrite_floor"), work],
        }, rounds, fresh_copy(source, work))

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

    def window_start(self):
        """Both on an empty folder: what starting costs."""
        folder = os.path.join(self.drive_c, "bench", "empty")
        os.makedirs(folder, exist_ok=True)
        return compare({
            "corrige-cfdi": self.corrige(folder),
            "window (Button1Click)": self.window(folder),
        }, self.rounds)

    def tree(self, folders, per_folder, rounds):
        folder = self.corpus(f"tree-{folders}x{per_folder}", folders * per_folder, 100, 0, folders)
        return compare({
            "corrige-cfdi --recursivo": self.corrige(folder, options=["--recursivo"]),
            "grep -r -L -F": self.grep(folder),
            "read floor -r": self.read_floor(folder, recursive=True),
        }, rounds, silent=("grep -r -L -F", "read floor -r"))

    def many(self, count, rounds):
        folder = self.corpus(f"correct-{count}", count, 100, 0)
        return compare({
            "corrige-cfdi": self.corrige(folder),
            "grep -L -F": self.grep(folder),
        }, rounds, silent=("grep -L -F",))

    def big(self, megabytes, rounds):
        """One invoice of that size to repair, a fresh copy before every run."""
        source = os.path.join(self.drive_c, "bench", f"big-{megabytes}")
        if not os.path.isdir(source):
            os.makedirs(source + ".making", exist_ok=True)
            big_invoice.write_invoice(os.path.join(source + ".making", "a.xml"), megabytes, "utf-8", False)
            os.rename(source + ".making", source)
        work = source + "-work"
        results = compare({
            "corrige-cfdi": self.corrige(work),
            "safe-rewrite floor": [self.tool("bench/safe_rewrite_floor"), work],
        }, rounds, fresh_copy(source, work))
        return results, os.path.getsize(os.path.join(source, "a.xml"))

    def share(self, share, count, rounds):
        """The corpus through the share, mounted inside drive C:."""
        exported = self.corpus(f"correct-{count}", count, 100, 0, under=os.path.join(self.data, "exported"))
        mountpoint = os.path.join(self.drive_c, "bench", "share")
        share.mount(os.path.dirname(exported), mountpoint)
        folder = os.path.join(mountpoint, os.path.basename(exported))
        return compare({
            "corrige-cfdi C:\\...": self.corrige(folder),
            "rg --files-without-match -F": self.ripgrep(folder),
            "grep -L -F": self.grep(folder),
            "read floor": self.read_floor(folder),
        }, rounds, silent=("rg --files-without-match -F", "grep -L -F", "read floor"))

    def log_line(self):
        folder = os.path.join(self.data, "log-prefix")
        shutil.rmtree(folder, ignore_errors=True)
        output = subprocess.run([self.tool("bench/log_line"), folder, "5000"], check=True,
                                capture_output=True, text=True).stdout
        return dict(line.split() for line in output.splitlines())


class WindowsBench:
    """The Windows programs under Wine: the companion against the reader of
    bench/win32_reader.cpp, on drive D: (the host's corpora) and on drive S:
    (the same files through the share)."""
    def __init__(self, bench, wine, rounds):
        self.bench, self.wine, self.rounds = bench, wine, rounds
        self.corpora = os.path.join(bench.data, "windows")
        os.makedirs(self.corpora, exist_ok=True)
        wine.drive("d", self.corpora)
        self.corrige = wine.exe("corrige-cfdi.exe")
        self.reader = wine.exe("win32_reader.exe")

    def verify(self, count):
        folder = self.bench.corpus(f"correct-{count}", count, 100, 0, under=self.corpora)
        path = "D:\\" + os.path.basename(folder)
        return compare({
            "corrige-cfdi.exe": self.wine.command(self.corrige, path),
            "Win32 reader": self.wine.command(self.reader, path),
        }, self.rounds, silent=("Win32 reader",))

    def repair(self, count):
        source = self.bench.corpus(f"mixed95-{count}", count, 95, 5, under=self.corpora)
        work = source + "-work"
        path = "D:\\" + os.path.basename(work)
        return compare({
            "corrige-cfdi.exe": self.wine.command(self.corrige, path),
            "Win32 reader + safe rewrite": self.wine.command(self.reader, "--reparar", path),
        }, self.rounds, fresh_copy(source, work))

    def slow_drive(self, share, count):
        exported = self.bench.corpus(f"correct-{count}", count, 100, 0,
                                     under=os.path.join(self.bench.data, "exported"))
        mountpoint = os.path.join(self.bench.data, "share-wine")
        share.mount(os.path.dirname(exported), mountpoint)
        self.wine.drive("s", mountpoint)
        path = "S:\\" + os.path.basename(exported)
        return compare({
            "corrige-cfdi.exe": self.wine.command(self.corrige, path),
            "Win32 reader": self.wine.command(self.reader, path),
        }, self.rounds, silent=("Win32 reader",))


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


ROWS = ("verify", "cold", "repair", "mixed", "log", "growth", "tree", "share", "many", "window", "big", "windows")


def pair(text):
    folders, files = text.split("x")
    return int(folders), int(files)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--rounds", type=int, default=15, help="rounds of the Linux tables")
    parser.add_argument("--sizes", default="1000,10000,100000")
    parser.add_argument("--rows", default=",".join(ROWS), help="which tables, of: " + ",".join(ROWS))
    parser.add_argument("--trees", default="3000x10,30000x1", help="--recursivo trees, FOLDERSxFILES each")
    parser.add_argument("--tree-rounds", type=int, default=7)
    parser.add_argument("--share-count", type=int, default=2000)
    parser.add_argument("--share-rounds", type=int, default=7)
    parser.add_argument("--growth-rounds", type=int, default=7)
    parser.add_argument("--many", type=int, default=300000, help="files in one folder for the memory row")
    parser.add_argument("--many-rounds", type=int, default=3)
    parser.add_argument("--window-count", type=int, default=20000)
    parser.add_argument("--big", type=int, default=500, help="megabytes of the big invoice")
    parser.add_argument("--big-rounds", type=int, default=5)
    parser.add_argument("--windows", metavar="BUILD_WIN", help="the cross build whose programs run under Wine")
    parser.add_argument("--wine-rounds", type=int, default=5)
    parser.add_argument("--wine-count", type=int, default=10000)
    parser.add_argument("--slow-count", type=int, default=2000)
    parser.add_argument("--baseline", help="a build folder of the program as it was before, for the mixed "
                                           "folder's ratio to it")
    parser.add_argument("--baseline-name", default="before", help="what the baseline is, for the tables")
    parser.add_argument("--out", help="where RESULTS.md and growth.png go: by default bench/ for a full "
                                      "run (15 rounds or more, up to 100000 files, every table), else the "
                                      "build folder")
    args = parser.parse_args()
    rows = set(args.rows.split(","))
    if rows - set(ROWS):
        parser.error(f"unknown tables: {','.join(sorted(rows - set(ROWS)))}")
    sizes = [int(size) for size in args.sizes.split(",")]
    full = args.rounds >= 15 and max(sizes) >= 100000 and rows == set(ROWS) and args.windows
    out = args.out or (os.path.dirname(os.path.abspath(__file__)) if full else os.path.abspath(args.build))
    baseline = os.path.abspath(args.baseline) if args.baseline else None
    bench = Bench(os.path.abspath(args.build), os.path.abspath(args.data), args.rounds, baseline)
    cold = can_drop_caches()

    lines = ["# Benchmark results", "",
             f"Made by `bench/run.sh` on {datetime.date.today().isoformat()}: {machine()}; "
             f"files on {filesystem_of(args.data)}. {args.rounds} rounds unless a table says otherwise, "
             "every command of a table run in turn in each round; times are medians [min–max] in ms, "
             "wall and CPU (user + system), and a ratio is the median [min–max] of the ratios of each "
             "round.", ""]
    targets = []  # (figure, target, wall ratio, CPU ratio)

    clock = [time.monotonic()]

    def table(title, note, results, baseline, size=None):
        # How long each table took, its corpora made included, to size a run.
        print(f"bench: {title}: {time.monotonic() - clock[0]:.0f} s", file=sys.stderr)
        lines.extend([f"## {title}", "", note, "",
                      f"| command | wall | CPU | peak memory | wall / {baseline} | CPU / {baseline} |"
                      + (" peak / file |" if size else ""),
                      "|---|---|---|---|---|---|" + ("---|" if size else "")])
        base = results[baseline]
        for name, result in results.items():
            lines.append(f"| {name} | {result.time_text()} | {result.time_text('cpu')} | "
                         f"{result.peak / 1024:.1f} MB | {result.ratio_text(base)} | "
                         f"{result.ratio_text(base, 'cpu')} |" + (f" {result.peak * 1024 / size:.2f} |"
                                                                  if size else ""))
        lines.append("")
        clock[0] = time.monotonic()
        return results

    def target(figure, goal, results, mine, theirs):
        targets.append((figure, goal, results[mine].ratio_text(results[theirs]),
                        results[mine].ratio_text(results[theirs], "cpu")))

    def skipped(title, why):
        lines.extend([f"## {title}", "", f"Not measured: {why}.", ""])
        print(f"bench: {title}: not measured: {why}", file=sys.stderr)

    ten = 10000 if 10000 in sizes else sizes[0]
    if "verify" in rows:
        verify = table(f"Verify pass: {ten} invoices, all already correct, warm cache",
                       "`corrige-cfdi` on the folder as a `C:\\...` path and as a Linux path, and with "
                       "`--completo` (every invoice's schema locations already complete), against "
                       "`grep -L -F` and `rg --files-without-match -F` over the same files, the read floor "
                       "(`bench/read_floor`: each file opened, read into one buffer kept for the run, closed, "
                       "searched) and `bench/verify_floor`, which asks the system per file only what the "
                       "program's file semantics need (the listing's look-up and DOS attribute, the time, a "
                       "shared open, the size, one read).",
                       bench.verify(ten), "grep -L -F")
        for path in ("C:\\...", "/..."):
            target(f"verify, {ten} correct files, warm, `{path}`", "≤ 1.0 × grep -L -F", verify,
                   f"corrige-cfdi {path}", "grep -L -F")
        target(f"verify, {ten} correct files, warm, against the read floor", "(none)", verify,
               "corrige-cfdi C:\\...", "read floor")
        target("verify, --completo", "≤ 1.3 × default verify", verify, "corrige-cfdi --completo C:\\...",
               "corrige-cfdi C:\\...")
    if "cold" in rows:
        if cold:
            verify_cold = table(f"Verify pass: {ten} invoices, all already correct, cold cache",
                                "The page cache emptied (`/proc/sys/vm/drop_caches`) before every run; "
                                "with io_uring refused, the companion started by `no_uring`, whose seccomp "
                                "filter answers `io_uring_setup` with ENOSYS.",
                                bench.verify_cold(ten), "grep -L -F")
            target("verify, cold cache", "≤ 0.5 × grep -L -F", verify_cold, "corrige-cfdi C:\\...", "grep -L -F")
            target("verify, cold cache", "ahead of ripgrep (< 1.0)", verify_cold, "corrige-cfdi C:\\...",
                   "rg --files-without-match -F")
            if "corrige-cfdi, io_uring refused" in verify_cold:
                target("verify, cold, io_uring refused", "≤ 0.7 × grep -L -F", verify_cold,
                       "corrige-cfdi, io_uring refused", "grep -L -F")
            else:
                print("bench: no no_uring in the build folder: the cold table has no row with io_uring refused",
                      file=sys.stderr)
        else:
            skipped("Verify pass, cold cache", "the page cache cannot be dropped here (it takes root)")
    if "repair" in rows:
        repair = table("Repair pass: 1000 repairable invoices, a fresh copy before every run",
                       "Against `sed -i` making the same insertion (no flush, no time kept) and the "
                       "safe-rewrite floor (`bench/safe_rewrite_floor`: read, write a temporary file, flush "
                       "it, rename it over, put the time back, one file after the other).",
                       bench.repair(1000), "safe-rewrite floor")
        target("repair, 1000 files", "≤ 0.5 × the safe-rewrite floor", repair, "corrige-cfdi",
               "safe-rewrite floor")
        target("repair, 1000 files", "ahead of sed -i (< 1.0)", repair, "corrige-cfdi", "sed -i")
    if "mixed" in rows:
        mixed = table(f"Mixed folder: {ten} invoices, 70% correct, 25% repairable, 5% other",
                      "The companion against the same folder through the window (`bench/window_batch`: "
                      "Qt offscreen, the folder typed into `EdDir`, `Button1` clicked; process start "
                      "included)" + (f", and the companion as it was before (`{args.baseline_name}`)"
                                     if baseline else "") + ".",
                      bench.window_and_companion(ten), "corrige-cfdi")
        if baseline:
            target(f"mixed, {ten} files (70/25/5)", "≤ 0.7 × before", mixed, "corrige-cfdi", "corrige-cfdi before")
    if "window" in rows:
        window = table(f"Window and companion: {args.window_count} invoices, 70% correct, 25% repairable",
                       "As above, on the larger folder.", bench.window_and_companion(args.window_count),
                       "corrige-cfdi")
        target(f"window vs companion, {args.window_count}", "≤ 1.1 ×", window, "window (Button1Click)",
               "corrige-cfdi")
        start = table("Window and companion: an empty folder",
                      "What starting costs, with nothing to read.", bench.window_start(), "corrige-cfdi")
        target("window vs companion, empty folder (start)", "(none)", start, "window (Button1Click)", "corrige-cfdi")
    if "tree" in rows:
        for folders, files in (pair(tree) for tree in args.trees.split(",")):
            tree = table(f"`--recursivo`: {folders} folders of {files} invoices, all correct, warm cache",
                         f"Month folders, twelve a client (`cliente-0001/2018-01`, ...), {args.tree_rounds} "
                         "rounds; against `grep -r -L -F` and the read floor going into the subfolders "
                         "(`read_floor -r`).", bench.tree(folders, files, args.tree_rounds), "grep -r -L -F")
            target(f"`--recursivo`, {folders} × {files}", "≤ 1.1 × grep -r -L -F", tree,
                   "corrige-cfdi --recursivo", "grep -r -L -F")
    share = Share(bench.data)
    why_no_share = Share.missing()
    if (rows & {"share", "windows"}) and not why_no_share:
        share.start()
    try:
        if "share" in rows:
            if why_no_share:
                skipped("A share", why_no_share)
            else:
                shared = table(f"A share: {args.share_count} invoices over sshfs on loopback, warm",
                               "The folder mounted by `sshfs` from an `sshd` of the run's own on 127.0.0.1, "
                               f"inside drive C:; {args.share_rounds} rounds.",
                               bench.share(share, args.share_count, args.share_rounds),
                               "rg --files-without-match -F")
                target(f"share (sshfs over loopback), {args.share_count}", "≤ 1.0 × ripgrep", shared,
                       "corrige-cfdi C:\\...", "rg --files-without-match -F")
        if "windows" in rows:
            if not args.windows:
                skipped("Windows, under Wine", "no cross build given (bench/run.sh --windows)")
            else:
                wine = Wine(os.path.abspath(args.windows), bench.data)
                wine.start()
                try:
                    windows = WindowsBench(bench, wine, args.wine_rounds)
                    note = (f"{args.wine_rounds} rounds. Wine in a prefix of its own, its server started once "
                            "for every run; the reader is `bench/win32_reader.cpp` (FindFirstFileW, "
                            "CreateFileW, ReadFile into one buffer, CloseHandle, a byte search). CPU counts "
                            "the Wine process, not its server.")
                    result = table(f"Windows verify: {args.wine_count} invoices, all correct, under Wine",
                                   note, windows.verify(args.wine_count), "Win32 reader")
                    target(f"Windows verify, {args.wine_count}", "≤ 1.3 × the Win32 reader", result,
                           "corrige-cfdi.exe", "Win32 reader")
                    result = table(f"Windows repair: {args.wine_count} invoices, 5% repairable, under Wine",
                                   "A fresh copy before every run; the reader with `--reparar` also rewrites "
                                   "each repairable one safely (a temporary file beside it, written, its time "
                                   "set back, FlushFileBuffers, MoveFileExW over it).",
                                   windows.repair(args.wine_count), "Win32 reader + safe rewrite")
                    target(f"Windows repair, 5 % of {args.wine_count}", "≤ 1.5 × the reader + safe rewrite",
                           result, "corrige-cfdi.exe", "Win32 reader + safe rewrite")
                    if why_no_share:
                        skipped("Windows verify on a slow drive", why_no_share)
                    else:
                        result = table(f"Windows verify on a slow drive: {args.slow_count} invoices, under Wine",
                                       "Drive S: a link to an sshfs mount over loopback.",
                                       windows.slow_drive(share, args.slow_count), "Win32 reader")
                        target(f"Windows verify, slow drive, {args.slow_count}", "≤ 0.5 × the Win32 reader",
                               result, "corrige-cfdi.exe", "Win32 reader")
                finally:
                    wine.stop()
    finally:
        share.stop()
    if "many" in rows:
        many = table(f"Peak memory: {args.many} invoices in one folder, verify, warm",
                     f"{args.many_rounds} rounds.", bench.many(args.many, args.many_rounds), "grep -L -F")
        targets.append((f"peak memory, {args.many} files in one folder", "≤ 32 MB",
                        f"{many['corrige-cfdi'].peak / 1024:.1f} MB (grep {many['grep -L -F'].peak / 1024:.1f} MB)",
                        ""))
    if "big" in rows:
        results, size = bench.big(args.big, args.big_rounds)
        table(f"One invoice of {args.big} MB to repair, a fresh copy before every run",
              f"{args.big_rounds} rounds; UTF-8. The floor (`bench/safe_rewrite_floor`) reads it into one buffer "
              "and writes the bytes before the insertion, the insertion and the rest to a temporary file, "
              "flushes it, renames it over and puts the time back.", results, "safe-rewrite floor", size)
        target(f"{args.big} MB invoice", "≤ 1.2 × the floor", results, "corrige-cfdi", "safe-rewrite floor")
        targets.append((f"{args.big} MB invoice, peak memory", "≤ 1.1 × the file + 16 MB",
                        f"{results['corrige-cfdi'].peak * 1024 / size:.2f} × the file "
                        f"({results['corrige-cfdi'].peak / 1024:.0f} MB)", ""))
    if "log" in rows:
        log = bench.log_line()
        lines.extend(["## One log line", "",
                      "5000 lines through `log1` into a prefix of their own (`bench/log_line`).", "",
                      "| part | time per line |", "|---|---|",
                      f"| `log1` whole | {float(log['log1_us']):.1f} µs |",
                      f"| reading the log folder from the store | {float(log['store_read_us']):.1f} µs |",
                      f"| appending to the day's file (folders checked) | {float(log['append_us']):.1f} µs |",
                      ""])

    if "growth" in rows:
        growth = []
        for size in sizes:
            verified = bench.verify_growth(size, args.growth_rounds)
            mixed_run = bench.mixed_growth(size, args.growth_rounds)
            growth.append((size, verified["corrige-cfdi"], verified["grep -L -F"], mixed_run["corrige-cfdi"],
                           mixed_run["safe-rewrite floor"], verified["corrige-cfdi --completo"]))
        lines.extend(["## Growth", "",
                      f"{args.growth_rounds} rounds. The verify pass, and with `--completo`, beside "
                      "`grep -L -F`; the mixed folders as above, a fresh copy before every run, beside the "
                      "safe-rewrite floor on the same folder. Wall times.", "",
                      "| files | verify | per file | peak | `--completo` | peak | grep | mixed | per file | peak "
                      "| floor |",
                      "|---|---|---|---|---|---|---|---|---|---|---|"])
        for size, v, g, m, f, c in growth:
            lines.append(f"| {size} | {ms(v.wall)} | {v.wall / size * 1e6:.0f} µs | {v.peak / 1024:.1f} MB | "
                         f"{ms(c.wall)} | {c.peak / 1024:.1f} MB | "
                         f"{ms(g.wall)} | {ms(m.wall)} | {m.wall / size * 1e6:.0f} µs | {m.peak / 1024:.1f} MB | "
                         f"{ms(f.wall)} |")
        lines.extend(["", "![Time against the number of files](growth.png)", ""])
        biggest = growth[-1]
        targets.append((f"peak memory at {biggest[0]} files", "≤ 32 MB",
                        f"verify {biggest[1].peak / 1024:.1f} MB, verify --completo {biggest[5].peak / 1024:.1f} MB, "
                        f"mixed {biggest[3].peak / 1024:.1f} MB", ""))

    lines.extend(["## Against the targets", "", "| figure | target | wall | CPU |", "|---|---|---|---|"])
    lines.extend(f"| {figure} | {goal} | {wall} | {cpu} |" for figure, goal, wall, cpu in targets)
    lines.append("")

    os.makedirs(out, exist_ok=True)
    if "growth" in rows:
        plot_growth(growth, args.data, out)
    with open(os.path.join(out, "RESULTS.md"), "w") as results:
        results.write("\n".join(lines))
    print("\n".join(lines))
    print(f"\nwritten to {out}", file=sys.stderr)


def plot_growth(growth, data, out):
    data_file = os.path.join(data, "growth.dat")
    with open(data_file, "w") as points:
        for size, v, g, m, f, _ in growth:
            points.write(f"{size} {v.wall} {g.wall} {m.wall} {f.wall}\n")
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


if __name__ == "__main__":
    main()
