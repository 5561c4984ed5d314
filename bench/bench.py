#!/usr/bin/env python3
"""Times joins of a 2 GiB series by kelvane.exe under Wine, each build (x64 and i686) in its own
prefix, against cat, md5sum, a CRC-32 tool and the pipeline a user would run instead, all on
the same bytes, and prints the ratios of both builds side by side. Also the fixed cost of a
join: a 3 MB series through the window against the same copy by the copy engine alone, under
Wine and natively. Every step runs once a round, in turn, as DESIGN.md says to time here."""
import argparse
import glob
import json
import operator
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zlib

CRC_CHECK, MD5_CHECK, APPEND, DISABLE_HASH = 1020, 1022, 1010, 40003


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


BUILDS = (("win64", "x64"), ("win32", "i686"))
VERIFIED = "Files joined and verified against series.md5, series.sfv."
# The series whose join shows the fixed cost of a join, beside the same copy by the engine alone.
SMALL_SIZE, SMALL_PART = 3 << 20, 1 << 20


class Bench:
    """One series of random bytes in a folder of its own, joined by either build's kelvane.exe
    (each in its own Wine prefix) or copied by the tools compared with it."""

    def __init__(self, build, folder, size, part):
        self.build, self.folder, self.size, self.part = build, folder, size, part
        os.makedirs(folder)
        self.original = os.path.join(folder, "series.bin")
        subprocess.run(["head", "-c", str(size), "/dev/urandom"], stdout=open(self.original, "wb"), check=True)
        subprocess.run(["split", "-b", str(part), "-d", "-a", "3", "--numeric-suffixes=1",
                        self.original, self.original + "."], check=True)
        os.remove(self.original)
        self.parts = sorted(glob.glob(self.original + ".[0-9][0-9][0-9]"))
        self.out = os.path.join(folder, "out.bin")
        self.apps = {}
        for tree, _ in BUILDS:
            app = os.path.join(folder, "app-" + tree)
            os.makedirs(app)
            shutil.copy(os.path.join(build, tree, "kelvane.exe"), app)
            self.apps[tree] = app

    def env(self, tree):
        return dict(os.environ, WINEPREFIX=os.path.join(self.build, tree, "wineprefix"))

    def settle(self, inputs):
        """Right before a timed step: its inputs read through, so that they are in the page
        cache, and a scratch file larger than its output written and deleted, so that the
        writer does not fault its memory in afresh from the host (see DESIGN.md)."""
        for path in inputs:
            with open(path, "rb") as f:
                while f.read(1 << 20):
                    pass
        scratch = os.path.join(self.folder, "scratch")
        block = bytes(1 << 16)
        with open(scratch, "wb") as f:
            for _ in range((self.size + self.part) // len(block) + 1):
                f.write(block)
        os.remove(scratch)

    def remove_out(self):
        if os.path.exists(self.out):
            os.remove(self.out)

    def drive(self, tree, *steps):
        # Output through a file: a pipe could be held open by Wine's background processes.
        with tempfile.TemporaryFile() as out:
            code = subprocess.run(["wine", os.path.join(self.build, tree, "e2e_driver.exe"), *steps],
                                  stdout=out, env=self.env(tree), stderr=subprocess.DEVNULL,
                                  timeout=900).returncode
            out.seek(0)
            text = out.read().decode()
        if code:
            raise RuntimeError("driver: %s %s" % (steps, text))
        return text.split()

    @staticmethod
    def peak_memory_kib():
        """Peak resident size of the running kelvane.exe process (VmHWM). Wine's loader that
        started it names it too: the program is the largest of them."""
        peak = 0
        for status in glob.glob("/proc/[0-9]*/status"):
            try:
                text = open(status).read()
                cmdline = open(status.replace("status", "cmdline"), "rb").read().decode("latin-1")
            except OSError:
                continue
            if "kelvane.exe" in text.split("\n", 1)[0] or "kelvane.exe" in cmdline:
                for line in text.splitlines():
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]))
        return peak

    def checksum_files(self):
        """An .md5 of the output and every part, as md5sum writes it, and an .sfv of the parts."""
        names = [os.path.basename(p) for p in self.parts]
        whole = subprocess.run("cat %s | md5sum" % " ".join(self.parts), shell=True, check=True,
                               capture_output=True, text=True).stdout.split()[0]
        parts = subprocess.run(["md5sum"] + names, cwd=self.folder, check=True,
                               capture_output=True, text=True).stdout
        sfv = ""
        for part, name in zip(self.parts, names):
            crc = 0
            with open(part, "rb") as p:
                while chunk := p.read(1 << 20):
                    crc = zlib.crc32(chunk, crc)
            sfv += "%s %08X\n" % (name, crc)
        return {"series.md5": "%s  %s\n%s" % (whole, os.path.basename(self.out), parts),
                "series.sfv": sfv}

    def checked_join(self, tree):
        """The join with CRC-32 and MD5 and the checksum files beside the parts."""
        if not hasattr(self, "checksums"):
            self.checksums = self.checksum_files()
        paths = [os.path.join(self.folder, name) for name in self.checksums]
        for path, text in zip(paths, self.checksums.values()):
            with open(path, "w") as f:
                f.write(text)
        try:
            return self.kelvane(tree, True, True, wanted=VERIFIED)
        finally:
            for path in paths:
                os.remove(path)

    def kelvane(self, tree, crc, md5, append=False, wanted=None):
        """One join by this build, timed by the driver from the Join click to the success
        message; with the growth of the program's peak memory during it."""
        app = self.apps[tree]
        self.remove_out()
        for f in (os.path.join(app, "kelvane"), os.path.join(app, "strings")):
            if os.path.exists(f):
                os.remove(f)
        first = self.parts[0]
        if append:
            shutil.copy(first, first + ".keep")
        process = subprocess.Popen(["wine", os.path.join(app, "kelvane.exe"), wine_path(first)],
                                   env=self.env(tree), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.drive(tree, "wait-window", "60")
        steps = []
        if crc or md5:
            steps += ["click", str(DISABLE_HASH)]
        if crc:
            steps += ["check", str(CRC_CHECK), "1"]
        if md5:
            steps += ["check", str(MD5_CHECK), "1"]
        if append:
            steps += ["check", str(APPEND), "1", "click", str(APPEND)]
        else:
            steps += ["settext", "1004", wine_path(self.out)]
        self.drive(tree, *steps)
        idle = self.peak_memory_kib()
        self.settle(self.parts)
        timed = ["timed-join-to", wanted, "900"] if wanted else ["timed-join", "900"]
        seconds = float(self.drive(tree, *timed)[0])
        peak = self.peak_memory_kib()
        self.drive(tree, "close", "60")
        process.wait(60)
        if append:
            shutil.move(first + ".keep", first)
        return seconds, peak - idle

    def engine(self, tree=None):
        """The same copy by the copy engine alone, natively or under Wine by this build; the
        seconds it measured itself, from creating the output to closing it."""
        self.remove_out()
        if tree:
            command = ["wine", os.path.join(self.build, tree, "copy_bench.exe"),
                       wine_path(self.out)] + [wine_path(p) for p in self.parts]
        else:
            command = [os.path.join(self.build, "bench", "copy_bench"), self.out] + self.parts
        self.settle(self.parts)
        with tempfile.TemporaryFile() as out:
            subprocess.run(command, stdout=out, env=self.env(tree) if tree else None, check=True,
                           timeout=900)
            out.seek(0)
            return float(out.read().split()[0])

    def shell(self, command, inputs):
        """A peer's command, timed from its start to its end."""
        if "cat" in command:
            self.remove_out()
        self.settle(inputs)
        start = time.perf_counter()
        subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL)
        return time.perf_counter() - start


def in_turn(runs, steps):
    """Runs every (key, title, step) once in each of `runs` rounds, in the same order each
    round (A B C A B C ...), so that a change in the machine's load falls on all of them
    alike; then prints and returns a figure for each key."""
    results = {key: [] for key, _, _ in steps}
    for r in range(runs):
        print("round %d of %d" % (r + 1, runs), file=sys.stderr, flush=True)
        for key, _, step in steps:
            results[key].append(step())
    return {key: figure(title, results[key]) for key, title, _ in steps}


def figure(title, results):
    """Median and min-max of one step's seconds, with its seconds round by round."""
    times = [r[0] if isinstance(r, tuple) else r for r in results]
    growth = [r[1] for r in results if isinstance(r, tuple)]
    f = {"times": times, "median": statistics.median(times), "min": min(times), "max": max(times)}
    memory = ""
    if growth:
        f["memory_growth_kib"] = max(growth)
        memory = "  peak memory growth %d KiB" % f["memory_growth_kib"]
    print("%-36s median %8.4f s  min %8.4f  max %8.4f%s" % (title, f["median"], f["min"],
                                                             f["max"], memory), flush=True)
    return f


def paired(a, b, combine):
    """`combine` of two steps' seconds round by round (they ran in turn): its median and
    min-max."""
    values = [combine(x, y) for x, y in zip(a["times"], b["times"])]
    return statistics.median(values), min(values), max(values)


def micro(build):
    exe = os.path.join(build, "bench", "checksums_bench")
    r = subprocess.run([exe, "--benchmark_format=json", "--benchmark_min_time=0.5"],
                       capture_output=True, check=True)
    # A path the processor lacks is reported as an error, without a rate.
    rates = {b["name"]: b["bytes_per_second"] for b in json.loads(r.stdout)["benchmarks"]
             if not b.get("error_occurred")}
    for name, rate in rates.items():
        print("%-28s %8.0f MB/s" % (name, rate / 1e6))
    return rates


SHAS = (("sha1", "Sha1"), ("sha256", "Sha256"), ("sha512", "Sha512"))


def sha_rates(build, native, runs):
    """Each SHA's throughput on each path, natively (from the micro-benchmarks) and in both
    builds under Wine, against OpenSSL's and against sha1sum, sha256sum and sha512sum over a
    cached file, the builds and the tools run in turn; medians in MB/s."""
    folder = tempfile.mkdtemp(prefix="kelvane-sha-", dir=os.environ.get("KELVANE_BENCH_DIR"))
    try:
        data = os.path.join(folder, "data")
        size = 512 << 20
        subprocess.run(["head", "-c", str(size), "/dev/urandom"], stdout=open(data, "wb"), check=True)
        found = {}
        for _ in range(runs):
            for tree, name in BUILDS:
                env = dict(os.environ, WINEPREFIX=os.path.join(build, tree, "wineprefix"))
                out = subprocess.run(["wine", os.path.join(build, tree, "hash_speed.exe"), "256"],
                                     env=env, capture_output=True, text=True, check=True).stdout
                for line in out.splitlines():
                    hash_, path, rate = line.split()
                    found.setdefault((name, hash_, path), []).append(float(rate))
            for hash_, _ in SHAS:
                subprocess.run(["cat", data], stdout=subprocess.DEVNULL, check=True)
                start = time.perf_counter()
                subprocess.run([hash_ + "sum", data], stdout=subprocess.DEVNULL, check=True)
                found.setdefault(("tool", hash_, ""), []).append(size / 1e6 / (time.perf_counter() - start))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    rates = {key: statistics.median(values) for key, values in found.items()}
    for hash_, bench_name in SHAS:
        for path, suffix in (("fast", "Fast"), ("portable", "Portable")):
            key = "our%s/%s" % (bench_name, suffix)
            if key in native:
                rates[("native", hash_, path)] = native[key] / 1e6
        rates[("openssl", hash_, "")] = native["openssl/" + bench_name] / 1e6
    print("%-34s%9s%9s%9s" % ("== SHA throughput, MB/s", "native", "x64", "i686"))
    for hash_, _ in SHAS:
        for path in ("fast", "portable"):
            print("%-34s" % ("%s, %s path" % (hash_, path)) + "".join(
                "%9.0f" % rates[(n, hash_, path)] if (n, hash_, path) in rates else "%9s" % "-"
                for n in ("native", "x64", "i686")))
        print("%-34s%9.0f" % (hash_ + ", OpenSSL", rates[("openssl", hash_, "")]))
        print("%-34s%9.0f" % (hash_ + "sum", rates[("tool", hash_, "")]))
    print("%-34s%9s%9s%9s" % ("== SHA ratios (ours / theirs)", "native", "x64", "i686"))
    for hash_, _ in SHAS:
        for path in ("fast", "portable"):
            for peer, title in (("openssl", "OpenSSL"), ("tool", hash_ + "sum")):
                print("%-34s" % ("%s %s / %s" % (hash_, path, title)) + "".join(
                    "%9.2f" % (rates[(n, hash_, path)] / rates[(peer, hash_, "")])
                    if (n, hash_, path) in rates else "%9s" % "-" for n in ("native", "x64", "i686")))
    return rates


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--size", type=int, default=2 << 30)
    parser.add_argument("--part", type=int, default=64 << 20)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    print("== checksum micro-benchmarks")
    rates = micro(args.build)
    sha_rates(args.build, rates, args.runs)
    folder = tempfile.mkdtemp(prefix="kelvane-bench-", dir=os.environ.get("KELVANE_BENCH_DIR"))
    try:
        b = Bench(args.build, os.path.join(folder, "series"), args.size, args.part)
        small = Bench(args.build, os.path.join(folder, "small"), SMALL_SIZE, SMALL_PART)
        parts = " ".join(b.parts)
        steps = [
            # md5sum and rhash read the output cat has just made in the same round.
            ("cat", "cat parts > out",
             lambda: b.shell("cat %s > %s" % (parts, b.out), b.parts)),
            ("md5sum", "md5sum out", lambda: b.shell("md5sum %s" % b.out, [b.out])),
            ("crc", "rhash --crc32 out", lambda: b.shell("rhash --crc32 %s" % b.out, [b.out])),
            ("pipeline", "cat && md5sum && rhash", lambda: b.shell(
                "cat %s > %s && md5sum %s && rhash --crc32 %s" % (parts, b.out, b.out, b.out),
                b.parts)),
        ]
        for tree, name in BUILDS:
            steps += [
                ((name, "none"), name + " kelvane, no hashes",
                 lambda tree=tree: b.kelvane(tree, False, False)),
                ((name, "crc"), name + " kelvane, CRC-32",
                 lambda tree=tree: b.kelvane(tree, True, False)),
                ((name, "md5"), name + " kelvane, MD5",
                 lambda tree=tree: b.kelvane(tree, False, True)),
                ((name, "both"), name + " kelvane, CRC-32 + MD5",
                 lambda tree=tree: b.kelvane(tree, True, True)),
                ((name, "checked"), name + " kelvane, both, .md5 + .sfv",
                 lambda tree=tree: b.checked_join(tree)),
                ((name, "append"), name + " kelvane, append",
                 lambda tree=tree: b.kelvane(tree, False, False, True)),
                # The fixed cost of a join: a small series through the window, and the same
                # copy by the engine alone under Wine.
                ((name, "small"), name + " kelvane, 3 MB, no hashes",
                 lambda tree=tree: small.kelvane(tree, False, False)),
                ((name, "engine"), name + " engine alone, 3 MB",
                 lambda tree=tree: small.engine(tree)),
            ]
        steps.append(("engine", "native engine alone, 3 MB", small.engine))
        print("== %d parts, %d bytes, %d rounds in turn" % (len(b.parts), args.size, args.runs))
        f = in_turn(args.runs, steps)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    def ratio(a, b):
        return lambda n: paired(f[(n, a)], f[b], operator.truediv)

    def of_joins(a, b):
        return lambda n: paired(f[(n, a)], f[(n, b)], operator.truediv)

    def fastest(sha):
        return rates.get("our%s/Fast" % sha, rates["our%s/Portable" % sha])

    names = [name for _, name in BUILDS]
    rows = [
        ("join + CRC-32 + MD5 / md5sum", ratio("both", "md5sum"), "<= 1.0"),
        ("join, no hashes / cat", ratio("none", "cat"), "<= 1.1"),
        ("join checked by .md5 + .sfv / same join", of_joins("checked", "both"), "<= 1.05"),
        ("join + CRC-32 / rhash --crc32", ratio("crc", "crc"), "(for reference)"),
        ("join + CRC-32 + MD5 / user's pipeline", ratio("both", "pipeline"), "(for reference)"),
        ("join + CRC-32 + MD5 / the x64 build's",
         lambda n: paired(f[(n, "both")], f[("x64", "both")], operator.truediv), "(for reference)"),
    ]
    # Each ratio round by round, of steps that ran in turn: its median and min-max.
    print("%-40s" % "== ratios" + "".join("%20s" % n for n in names))
    for title, value, target in rows:
        print("%-40s" % title + "".join("%6.2f (%5.2f-%5.2f)" % value(n) for n in names) +
              "   target " + target)
    for title, value, target in (
            ("our MD5 / OpenSSL MD5 (throughput)", rates["ourMd5"] / rates["openssl/Md5"], ">= 0.95"),
            ("our CRC-32 / zlib crc32 (throughput)", rates["ourCrc"] / rates["zlibCrc"], ">= 2.0")):
        print("%-40s%20.2f   (native)   target %s" % (title, value, target))
    for title, value, target in (
            ("copy engine + SHA-256 / SHA-256 alone", fastest("Sha256") /
             rates["copyEngine/Sha256/real_time"], "<= 1.05"),
            ("copy engine + all hashes / slowest alone", min(
                rates["ourMd5"], fastest("Sha1"), fastest("Sha256"), fastest("Sha512")) /
             rates["copyEngine/Everything/real_time"], "<= 1.1")):
        print("%-40s%9.2f   (native, time)   target %s" % (title, value, target))

    def milliseconds(a, b):
        return lambda n: paired(f[a(n)], f[b(n)], lambda x, y: 1000 * (x - y))

    print("%-40s" % "== fixed cost of a 3 MB join, ms" + "".join("%20s" % n for n in names))
    for title, value in (
            ("window's join - engine alone, Wine",
             milliseconds(lambda n: (n, "small"), lambda n: (n, "engine"))),
            ("engine under Wine - native engine",
             milliseconds(lambda n: (n, "engine"), lambda n: "engine"))):
        print("%-40s" % title + "".join("%6.1f (%5.1f-%5.1f)" % value(n) for n in names))
    for n in names:
        print("%s peak memory growth during a join: %d KiB" % (n, max(
            f[(n, c)].get("memory_growth_kib", 0)
            for c in ("none", "crc", "md5", "both", "checked", "append"))))


if __name__ == "__main__":
    sys.exit(main())
