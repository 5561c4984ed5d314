#!/usr/bin/env python3
"""Times joins of a 2 GiB series by kelvane.exe under Wine, each build (x64 and i686) in its own
prefix, against cat, md5sum, a CRC-32 tool and the pipeline a user would run instead, and
each build's plainest copy (one 64 KiB buffer through ReadFile and WriteFile), all on the same
bytes, and prints the ratios of both builds side by side. Also the fixed cost of a
join: a 3 MB series through the window against the same copy by the copy engine alone, under
Wine and natively. The joins checked by a SHA1SUMS and a SHA512SUMS against the same SHA
alone and against sha512sum, and the same bytes in 999 parts against them in 32. And each SHA
on each of its paths by both builds against sha1sum, sha256sum and sha512sum over the same
number of bytes, beside the native micro-benchmarks against OpenSSL's. And the peak memory of a
join checked by a 16 MiB .sfv against one checked by a short one. And the start of the program,
up to its window's first paint, with no parts and with 32 on the command line, against that of a
minimal dialog program and of its own window shown by a program with none of its code. And a 1 GiB series with a PAR 2.0 set beside it, joined with a part
damaged and so repaired, against par2 repair and cat, and joined undamaged against par2 verify.
Every step runs once a round, in turn, as DESIGN.md says to time here."""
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


def output_of(command, env):
    """A command's output, read through a file: a pipe could be held open by Wine's background
    processes."""
    with tempfile.TemporaryFile() as out:
        code = subprocess.run(command, stdout=out, env=env, stderr=subprocess.DEVNULL,
                              timeout=900).returncode
        out.seek(0)
        text = out.read().decode()
    if code:
        raise RuntimeError("%s: %s" % (command, text))
    return text


BUILDS = (("win64", "x64"), ("win32", "i686"))
VERIFIED = "Files joined and verified against %s."
# The series whose join shows the fixed cost of a join, beside the same copy by the engine alone.
SMALL_SIZE, SMALL_PART = 3 << 20, 1 << 20
# The bytes each SHA hashes a round, by each build and by sha1sum, sha256sum and sha512sum.
SHA_MIB = 256
SHAS = (("sha1", "Sha1"), ("sha256", "Sha256"), ("sha512", "Sha512"))
# The paths of hash_speed.exe: the one a join takes, SHA-512's AVX2 one (where AVX-512 is
# taken) and SSE one, the plain C one.
SHA_PATHS = ("fast", "avx2", "sse", "portable")
# The series of many parts, of the same size as the main one.
MANY_PARTS = 999
# The series checked against and repaired from a PAR 2.0 set made over its parts: 1 GiB in 32
# parts, slices of 512 KiB and 5% of them recovery slices; the part damaged is overwritten whole,
# so that all its 64 slices are rebuilt.
PAR2_SIZE, PAR2_PARTS, PAR2_SLICE, PAR2_DAMAGED = 1 << 30, 32, 512 << 10, 6
REPAIRED = "Files joined, %d slice(s) rebuilt from series.bin.par2 and verified."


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
        return output_of(["wine", os.path.join(self.build, tree, "e2e_driver.exe"), *steps],
                         self.env(tree)).split()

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

    def sums(self, tool):
        """The output and every part as `tool` (md5sum, sha256sum) writes them."""
        names = [os.path.basename(p) for p in self.parts]
        whole = subprocess.run("cat %s | %s" % (" ".join(self.parts), tool), shell=True,
                               check=True, capture_output=True, text=True).stdout.split()[0]
        parts = subprocess.run([tool] + names, cwd=self.folder, check=True,
                               capture_output=True, text=True).stdout
        return "%s  %s\n%s" % (whole, os.path.basename(self.out), parts)

    def sfv(self):
        """An .sfv of the parts."""
        sfv = ""
        for part in self.parts:
            crc = 0
            with open(part, "rb") as p:
                while chunk := p.read(1 << 20):
                    crc = zlib.crc32(chunk, crc)
            sfv += "%s %08X\n" % (os.path.basename(part), crc)
        return sfv

    def checksum_files(self):
        """An .md5, a SHA1SUMS, a SHA256SUMS and a SHA512SUMS of the output and every part, and an
        .sfv of the parts."""
        return {"series.md5": self.sums("md5sum"), "series.sfv": self.sfv(),
                "SHA1SUMS": self.sums("sha1sum"), "SHA256SUMS": self.sums("sha256sum"),
                "SHA512SUMS": self.sums("sha512sum")}

    def sfv_join(self, tree, mib):
        """The join checked by an .sfv of the parts filled up to `mib` MiB with short lines of
        other files (as one made over a whole folder of downloads), CRC-32 alone on; its seconds
        and the growth of the program's peak memory."""
        path = os.path.join(self.folder, "series.sfv")
        with open(path, "w") as f:
            f.write(self.sfv())
            line = 0
            while f.tell() < mib << 20:
                f.write("f%07d.bin %08X\n" % (line, line))
                line += 1
        try:
            return self.kelvane(tree, True, False, wanted=VERIFIED % "series.sfv")
        finally:
            os.remove(path)

    def checked_join(self, tree, names=("series.md5", "series.sfv"), md5=True, seconds=900):
        """The join with CRC-32 (and MD5) and the checksum files `names` beside the parts,
        until the program reports them verified."""
        if not hasattr(self, "checksums"):
            self.checksums = self.checksum_files()
        paths = [os.path.join(self.folder, name) for name in names]
        for path, name in zip(paths, names):
            with open(path, "w") as f:
                f.write(self.checksums[name])
        try:
            return self.kelvane(tree, True, md5, wanted=VERIFIED % ", ".join(names),
                                seconds=seconds)
        finally:
            for path in paths:
                os.remove(path)

    def sums_join(self, tree, name="SHA256SUMS", seconds=900):
        """The join with a SHA1SUMS, SHA256SUMS or SHA512SUMS beside the parts and only CRC-32
        on: the SHA is what the file asks for."""
        return self.checked_join(tree, (name,), False, seconds)

    def kelvane(self, tree, crc, md5, append=False, wanted=None, seconds=900, hashing=False):
        """One join by this build, timed by the driver from the Join click to the success
        message; with the growth of the program's peak memory during it. Hashing is turned on
        for either box, or with `hashing` for the checksum files alone."""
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
        if crc or md5 or hashing:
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
        timed = ["timed-join-to", wanted] if wanted else ["timed-join"]
        try:
            took = float(self.drive(tree, *timed, str(seconds))[0])
            peak = self.peak_memory_kib()
        finally:
            self.drive(tree, "close", "60")
            process.wait(60)
            if append:
                shutil.move(first + ".keep", first)
        return took, peak - idle

    def engine(self, tree=None, sha1=False):
        """The same copy by the copy engine alone, natively or under Wine by this build, with
        `sha1` computing the CRC-32 and the SHA-1 of the output as it goes; the seconds it
        measured itself, from creating the output to closing it."""
        self.remove_out()
        flags = ["--sha1"] if sha1 else []
        if tree:
            command = ["wine", os.path.join(self.build, tree, "copy_bench.exe"), *flags,
                       wine_path(self.out)] + [wine_path(p) for p in self.parts]
        else:
            command = [os.path.join(self.build, "bench", "copy_bench"), *flags,
                       self.out] + self.parts
        self.settle(self.parts)
        return float(output_of(command, self.env(tree) if tree else None).split()[0])

    def plain_copy(self, tree):
        """The same copy by this build's plainest Windows program, one 64 KiB buffer through
        ReadFile and WriteFile; the seconds it measured itself, from creating the output to
        closing it."""
        self.remove_out()
        command = ["wine", os.path.join(self.build, tree, "plain_copy.exe"),
                   wine_path(self.out)] + [wine_path(p) for p in self.parts]
        self.settle(self.parts)
        return float(output_of(command, self.env(tree)).split()[0])

    def hash_speed(self, tree, *args):
        """Lines of this build's hash_speed.exe: each SHA path's seconds over SHA_MIB MiB."""
        return output_of(["wine", os.path.join(self.build, tree, "hash_speed.exe"), *args],
                         self.env(tree)).splitlines()

    def hash_seconds(self, tree, mib, hash_, path):
        """The seconds this build's `hash_` takes on `path` over `mib` MiB."""
        return float(self.hash_speed(tree, str(mib), hash_, path)[0].split()[2])

    def make_par2(self):
        """A PAR 2.0 set over the parts, made once, and a copy of the part to damage with other
        bytes of its size."""
        names = [os.path.basename(p) for p in self.parts]
        subprocess.run(["par2", "create", "-q", "-q", "-s%d" % PAR2_SLICE, "-r5",
                        "series.bin.par2"] + names, cwd=self.folder, check=True)
        self.par2_files = glob.glob(os.path.join(self.folder, "series.bin*.par2"))
        self.damaged = self.parts[PAR2_DAMAGED]
        self.good_copy = os.path.join(os.path.dirname(self.folder), "good-part")
        self.bad_copy = os.path.join(os.path.dirname(self.folder), "damaged-part")
        shutil.copy(self.damaged, self.good_copy)
        subprocess.run(["head", "-c", str(os.path.getsize(self.damaged)), "/dev/urandom"],
                       stdout=open(self.bad_copy, "wb"), check=True)

    def par2_join(self, tree, damaged):
        """The join with the set beside the parts, hashing on and no box ticked: verified by
        it, or with one part damaged, repaired from it."""
        if not damaged:
            return self.kelvane(tree, False, False, wanted=VERIFIED % "series.bin.par2",
                                hashing=True)
        shutil.copy(self.bad_copy, self.damaged)
        try:
            return self.kelvane(tree, False, False, hashing=True, wanted=REPAIRED % (
                -(-os.path.getsize(self.damaged) // PAR2_SLICE)))
        finally:
            shutil.copy(self.good_copy, self.damaged)

    def par2_repair(self):
        """What a user runs instead: par2 repairs the part in place (keeping the damaged one
        beside it, which goes) and cat joins the parts."""
        shutil.copy(self.bad_copy, self.damaged)
        seconds = self.shell("par2 repair -q -q %s && cat %s > %s" % (
            os.path.join(self.folder, "series.bin.par2"), " ".join(self.parts), self.out),
            self.parts + self.par2_files)
        for kept in glob.glob(self.damaged + ".[0-9]*"):
            os.remove(kept)
        if subprocess.run(["cmp", "-s", self.damaged, self.good_copy]).returncode:
            raise RuntimeError("par2 did not repair %s" % self.damaged)
        return seconds

    def shell(self, command, inputs):
        """A peer's command, timed from its start to its end."""
        if "cat" in command:
            self.remove_out()
        self.settle(inputs)
        start = time.perf_counter()
        subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL)
        return time.perf_counter() - start


# The parts given on the command line in the start-up's second case.
START_PARTS = 32


class StartUp:
    """Each build's kelvane.exe with the shipped languages beside it, the minimal dialog program
    of the same build, and kelvane.exe's window shown from its resources by a program with none
    of its code (window_alone), started by that build's start_time.exe, which times a start from
    the creation of the process to its first wait for input, the window shown and painted."""

    def __init__(self, build, folder, root):
        self.build = build
        os.makedirs(folder)
        self.parts = []
        for n in range(1, START_PARTS + 1):
            part = os.path.join(folder, "movie.avi.%03d" % n)
            with open(part, "wb") as f:
                f.write(os.urandom(64 << 10))
            self.parts.append(part)
        self.apps = {}
        for tree, _ in BUILDS:
            app = os.path.join(folder, "app-" + tree)
            shutil.copytree(os.path.join(root, "lang"), os.path.join(app, "lang"))
            for program in ("kelvane.exe", "minimal_dialog.exe", "window_alone.exe"):
                shutil.copy(os.path.join(build, tree, program), app)
            self.apps[tree] = app

    def start(self, tree, program, parts=()):
        """Seconds from the start of `program` to its first paint; kelvane.exe with its default
        settings, as the joins have them."""
        app = self.apps[tree]
        for f in (os.path.join(app, "kelvane"), os.path.join(app, "strings")):
            if os.path.exists(f):
                os.remove(f)
        inputs = [os.path.join(app, program)] + list(parts) + glob.glob(
            os.path.join(app, "lang", "*"))
        for path in inputs:
            with open(path, "rb") as f:
                while f.read(1 << 20):
                    pass
        env = dict(os.environ, WINEPREFIX=os.path.join(self.build, tree, "wineprefix"))
        # Read through a pipe: with start_time's output in a file, kelvane.exe's starts came out
        # shorter than the work its own clock saw between its entry point and its first paint.
        run = subprocess.run(["wine", os.path.join(self.build, tree, "start_time.exe"),
                              wine_path(os.path.join(app, program))] +
                             [wine_path(p) for p in parts], env=env, capture_output=True,
                             text=True, timeout=300)
        if run.returncode:
            raise RuntimeError("start_time %s: %s" % (program, run.stderr))
        return float(run.stdout.split()[0])

    def steps(self):
        steps = []
        for tree, name in BUILDS:
            steps += [
                ((name, "minimal"), name + " minimal dialog, start",
                 lambda tree=tree: self.start(tree, "minimal_dialog.exe")),
                ((name, "window"), name + " its window alone, start",
                 lambda tree=tree: self.start(tree, "window_alone.exe")),
                ((name, "start"), name + " kelvane, start",
                 lambda tree=tree: self.start(tree, "kelvane.exe")),
                ((name, "start-parts"), "%s kelvane, start, %d parts" % (name, START_PARTS),
                 lambda tree=tree: self.start(tree, "kelvane.exe", self.parts)),
            ]
        return steps


def print_start_up(f):
    names = [name for _, name in BUILDS]
    print("%-40s" % "== start to first paint" + "".join("%20s" % n for n in names))
    # What the window alone costs over the minimal dialog bounds what the program's own start
    # can reach; the program over its window alone is what its own code adds.
    for title, key, peer, target in (
            ("start / a minimal dialog program", "start", "minimal", "   target <= 1.2"),
            ("  %d parts on the command line" % START_PARTS, "start-parts", "minimal",
             "   target <= 1.2"),
            ("its window alone / minimal dialog", "window", "minimal", "   report"),
            ("start / its window alone", "start", "window", "   report"),
            ("  %d parts on the command line" % START_PARTS, "start-parts", "window", "   report")):
        print("%-40s" % title + "".join(
            "%6.2f (%5.2f-%5.2f)" % paired(f[(n, key)], f[(n, peer)], operator.truediv)
            for n in names) + target)


def sums_verified(b, tree, name, sums="SHA256SUMS"):
    """Whether this build reports a join of `b` verified against a `sums` file beside it."""
    try:
        b.sums_join(tree, sums, 20)
        return True
    except RuntimeError as e:
        print("%s join checked by %s skipped: the program did not report it verified"
              " (status line: %s)" % (name, sums, str(e).split("status: ")[-1].strip()), flush=True)
        return False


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


def par2_steps(build, folder):
    """The joins checked against and repaired from a PAR 2.0 set by both builds, and par2's
    verify, and its repair followed by cat."""
    b = Bench(build, os.path.join(folder, "par2"), PAR2_SIZE, PAR2_SIZE // PAR2_PARTS)
    b.make_par2()
    steps = [("par2-repair", "par2 repair && cat", b.par2_repair),
             ("par2-verify", "par2 verify", lambda: b.shell("par2 verify -q -q %s" % os.path.join(
                 b.folder, "series.bin.par2"), b.parts + b.par2_files))]
    for tree, name in BUILDS:
        steps += [((name, "par2-repair"), name + " kelvane, repairing from PAR2",
                   lambda tree=tree: b.par2_join(tree, True)),
                  ((name, "par2-verify"), name + " kelvane, checked by PAR2",
                   lambda tree=tree: b.par2_join(tree, False))]
    return steps


def par2_rows(f):
    """The ratios of the PAR2 steps, each build's seconds over par2's round by round."""
    return [
        ("repairing join / par2 repair && cat",
         lambda n: paired(f[(n, "par2-repair")], f["par2-repair"], operator.truediv),
         "<= 0.6 (x64)"),
        ("join checked by PAR2 / par2 verify",
         lambda n: paired(f[(n, "par2-verify")], f["par2-verify"], operator.truediv),
         "(for reference)"),
    ]


def micro(build, only=None):
    """The checksum micro-benchmarks' rates, of those whose names hold `only` if given."""
    exe = os.path.join(build, "bench", "checksums_bench")
    r = subprocess.run([exe, "--benchmark_format=json", "--benchmark_min_time=0.5",
                        *(["--benchmark_filter=" + only] if only else [])],
                       capture_output=True, check=True)
    # A path the processor lacks is reported as an error, without a rate.
    rates = {b["name"]: b["bytes_per_second"] for b in json.loads(r.stdout)["benchmarks"]
             if not b.get("error_occurred")}
    for name, rate in rates.items():
        print("%-28s %8.0f MB/s" % (name, rate / 1e6))
    return rates


def joins_over(f, kind, peer):
    """Each build's join `kind` over a peer's seconds, round by round: the peer a key of f, or a
    key of the build's own steps; none for a build whose join did not run."""
    def value(n):
        if (n, kind) not in f:
            return None
        return paired(f[(n, kind)], f[peer] if peer in f else f[(n,) + peer], operator.truediv)
    return value


def copy_rows(f):
    """The join's own copy against cat and the plain 64 KiB loop, without hashes, the loop
    against cat, and the join checked by a SHA1SUMS and the copy engine with the same hashes
    against SHA-1 alone, each build's round by round."""
    return [("join, no hashes / cat", joins_over(f, "none", "cat"), "<= 1.0"),
            ("join, no hashes / plain 64 KiB loop", joins_over(f, "none", ("plain",)), "<= 1.0"),
            # What Wine's ReadFile and WriteFile cost over the host's own copy.
            ("plain 64 KiB loop / cat", joins_over(f, "plain", "cat"), "(for reference)"),
            # The same copy without the window: what is left of the join's own copy once the
            # window's part (the checks before it, the progress, the end) is taken away.
            ("engine alone, no hashes / plain loop",
             joins_over(f, "engine none", ("plain",)), "(for reference)"),
            ("join checked by SHA1SUMS / SHA-1 alone",
             joins_over(f, "SHA1SUMS", ("sha1", "alone")), "<= 1.05"),
            # The same copy and hashes without the window: what the join's copy itself costs
            # the SHA-1.
            ("engine alone with SHA-1 / SHA-1 alone",
             joins_over(f, "engine sha1", ("sha1", "alone")), "(for reference)")]


def engine_sha1_step(b, tree, name):
    """The step of the copy engine alone computing a SHA1SUMS join's CRC-32 and SHA-1 over the
    series of `b`, by this build."""
    return ((name, "engine sha1"), name + " engine alone, CRC-32, SHA-1",
            lambda: b.engine(tree, sha1=True))


def engine_step(b, tree, name):
    """The step of the copy engine alone copying the series of `b` without hashes, by this
    build."""
    return ((name, "engine none"), name + " engine alone, no hashes", lambda: b.engine(tree))


def sha512_rows(f, alone):
    """The join checked by a SHA512SUMS against sha512sum and against this build's SHA-512 alone,
    the step `alone` of the build's own steps."""
    return [("join checked by SHA512SUMS / sha512sum", joins_over(f, "SHA512SUMS", "sha512sum"),
             "<= 0.75 (x64)"),
            ("join checked by SHA512SUMS / SHA-512 alone", joins_over(f, "SHA512SUMS", alone),
             "(for reference)")]


def cell(value):
    """A ratio round by round (its median and min-max), a plain figure, or none: "-"."""
    if value is None:
        return "%20s" % "-"
    if isinstance(value, tuple):
        return "%6.2f (%5.2f-%5.2f)" % value
    return "%6.2f%14s" % (value, "")


def print_ratios(rows):
    """Each (title, value, target) row, value giving each build's cell."""
    names = [name for _, name in BUILDS]
    print("%-40s" % "== ratios" + "".join("%20s" % n for n in names))
    for title, value, target in rows:
        print("%-40s" % title + "".join(cell(value(n)) for n in names) + "   target " + target)


def print_many_parts(f, many, few):
    """The same bytes joined in `many` parts against `few`, each build's round by round."""
    names = [name for _, name in BUILDS]
    print("%-40s" % "== many parts, s" + "".join("%20s" % n for n in names))
    print("%-40s" % ("%d parts - %d parts, same bytes" % (many, few)) +
          "".join("%6.2f (%5.2f-%5.2f)" % paired(f[(n, "many")], f[(n, "none")], operator.sub)
                  for n in names) + "   target <= 0.2")


def copy_only(args):
    """The rows of the join's own copy alone: the series joined without hashes by each build
    against cat and that build's plain 64 KiB loop, and joined checked by a SHA1SUMS against
    that build's SHA-1 over as many bytes, in turn."""
    folder = tempfile.mkdtemp(prefix="kelvane-bench-", dir=os.environ.get("KELVANE_BENCH_DIR"))
    try:
        b = Bench(args.build, os.path.join(folder, "series"), args.size, args.part)
        parts = " ".join(b.parts)
        steps = [("cat", "cat parts > out",
                  lambda: b.shell("cat %s > %s" % (parts, b.out), b.parts))]
        for tree, name in BUILDS:
            steps += [((name, "none"), name + " kelvane, no hashes",
                       lambda tree=tree: b.kelvane(tree, False, False)),
                      ((name, "plain"), name + " plain 64 KiB loop",
                       lambda tree=tree: b.plain_copy(tree)),
                      engine_step(b, tree, name)]
            if sums_verified(b, tree, name, "SHA1SUMS"):
                steps += [((name, "SHA1SUMS"), name + " kelvane, CRC-32, SHA1SUMS",
                           lambda tree=tree: b.sums_join(tree, "SHA1SUMS")),
                          engine_sha1_step(b, tree, name),
                          ((name, "sha1", "alone"), "%s sha1 alone, %d MiB" % (
                              name, args.size >> 20), lambda tree=tree: b.hash_seconds(
                                  tree, args.size >> 20, "sha1", "fast"))]
        print("== %d parts, %d bytes, %d rounds in turn" % (len(b.parts), args.size, args.runs))
        f = in_turn(args.runs, steps)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print_ratios(copy_rows(f))


def fixed_cost(args):
    """The fixed cost of a join alone: the 3 MB series through the window and by the copy
    engine alone, by each build, in turn."""
    folder = tempfile.mkdtemp(prefix="kelvane-bench-", dir=os.environ.get("KELVANE_BENCH_DIR"))
    try:
        small = Bench(args.build, os.path.join(folder, "small"), SMALL_SIZE, SMALL_PART)
        steps = []
        for tree, name in BUILDS:
            steps += [((name, "small"), name + " kelvane, 3 MB, no hashes",
                       lambda tree=tree: small.kelvane(tree, False, False)),
                      ((name, "engine"), name + " engine alone, 3 MB",
                       lambda tree=tree: small.engine(tree))]
        print("== %d rounds in turn" % args.runs)
        f = in_turn(args.runs, steps)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    names = [name for _, name in BUILDS]
    print("%-40s" % "== fixed cost of a 3 MB join, ms" + "".join("%20s" % n for n in names))
    print("%-40s" % "window's join - engine alone, Wine" + "".join(
        "%6.1f (%5.1f-%5.1f)" % paired(f[(n, "small")], f[(n, "engine")],
                                       lambda x, y: 1000 * (x - y)) for n in names) +
          "   target <= 10 (x64), <= 15 (i686)")


def many_only(args):
    """The per-part cost of a join alone: the same bytes in 32 parts and in 999, joined without
    hashes by each build, in turn."""
    folder = tempfile.mkdtemp(prefix="kelvane-bench-", dir=os.environ.get("KELVANE_BENCH_DIR"))
    try:
        few = Bench(args.build, os.path.join(folder, "few"), args.size, -(-args.size // 32))
        many = Bench(args.build, os.path.join(folder, "many"), args.size,
                     -(-args.size // MANY_PARTS))
        steps = []
        for tree, name in BUILDS:
            steps += [((name, "none"), "%s kelvane, %d parts, no hashes" % (name, len(few.parts)),
                       lambda tree=tree: few.kelvane(tree, False, False)),
                      ((name, "many"), "%s kelvane, %d parts, no hashes" % (name, len(many.parts)),
                       lambda tree=tree: many.kelvane(tree, False, False))]
        print("== %d bytes, %d rounds in turn" % (args.size, args.runs))
        f = in_turn(args.runs, steps)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print_many_parts(f, len(many.parts), len(few.parts))


def sha_only(args):
    """Only SHA-512: the join checked by a SHA512SUMS by each build against sha512sum over its
    output and against the build's SHA-512 alone over as many bytes, in turn; then each path's
    throughput natively and by each build."""
    rates = micro(args.build, "Sha512")
    folder = tempfile.mkdtemp(prefix="kelvane-bench-", dir=os.environ.get("KELVANE_BENCH_DIR"))
    try:
        b = Bench(args.build, os.path.join(folder, "series"), args.size, args.part)
        small = Bench(args.build, os.path.join(folder, "small"), SMALL_SIZE, SMALL_PART)
        hashed = Bench(args.build, os.path.join(folder, "hashed"), SHA_MIB << 20, SHA_MIB << 20)
        parts = " ".join(b.parts)
        steps = [("cat", "cat parts > out",
                  lambda: b.shell("cat %s > %s" % (parts, b.out), b.parts)),
                 ("sha512sum", "sha512sum out",
                  lambda: b.shell("sha512sum %s" % b.out, [b.out])),
                 (("tool", "sha512"), "sha512sum, %d MiB" % SHA_MIB,
                  lambda: hashed.shell("sha512sum %s" % hashed.parts[0], hashed.parts))]
        for tree, name in BUILDS:
            if sums_verified(small, tree, name, "SHA512SUMS"):
                steps.append(((name, "SHA512SUMS"), name + " kelvane, CRC-32, SHA512SUMS",
                              lambda tree=tree: b.sums_join(tree, "SHA512SUMS")))
            steps.append(((name, "alone"), "%s sha512 alone, %d MiB" % (name, args.size >> 20),
                          lambda tree=tree: hashed.hash_seconds(
                              tree, args.size >> 20, "sha512", "fast")))
            for line in hashed.hash_speed(tree, "0"):
                hash_, path, _ = line.split()
                if hash_ == "sha512":
                    steps.append(((name, path), "%s sha512, %s path, %d MiB" % (
                        name, path, SHA_MIB), lambda tree=tree, path=path:
                        hashed.hash_seconds(tree, SHA_MIB, "sha512", path)))
        print("== %d parts, %d bytes, %d rounds in turn" % (len(b.parts), args.size, args.runs))
        f = in_turn(args.runs, steps)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print_ratios(sha512_rows(f, ("alone",)))
    names = [name for _, name in BUILDS]
    print("%-40s" % "== SHA-512 throughput, MB/s" + "".join(
        "%20s" % n for n in ["native"] + names))
    for path in SHA_PATHS:
        native = rates.get("ourSha512/" + path.capitalize())
        print("%-40s" % ("sha512, %s path" % path) + "%20s" % (
            "%.0f" % (native / 1e6) if native else "-") + "".join(
            "%20s" % ("%.0f" % ((SHA_MIB << 20) / 1e6 / f[(n, path)]["median"])
                      if (n, path) in f else "-") for n in names))
    print("%-40s%20.0f" % ("sha512, OpenSSL", rates["openssl/Sha512"] / 1e6))
    print("%-40s%20.0f" % ("sha512sum", (SHA_MIB << 20) / 1e6 / f[("tool", "sha512")]["median"]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--size", type=int, default=2 << 30)
    parser.add_argument("--part", type=int, default=64 << 20)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--fixed-cost", action="store_true",
                        help="only the fixed cost of a join, under Wine by each build")
    parser.add_argument("--start-up-only", action="store_true",
                        help="measure only the start to first paint (the joins take long)")
    parser.add_argument("--many-only", action="store_true",
                        help="only the same bytes in 999 parts against them in 32, by each build")
    parser.add_argument("--sha-only", action="store_true",
                        help="only SHA-512: the join checked by a SHA512SUMS, and each path")
    parser.add_argument("--copy-only", action="store_true",
                        help="only the join's own copy: without hashes against cat and a plain "
                        "64 KiB loop, checked by a SHA1SUMS against SHA-1 alone")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if args.copy_only:
        copy_only(args)
        return 0
    if args.fixed_cost:
        fixed_cost(args)
        return 0
    if args.many_only:
        many_only(args)
        return 0
    if args.sha_only:
        sha_only(args)
        return 0

    if args.start_up_only:
        folder = tempfile.mkdtemp(prefix="kelvane-bench-",
                                  dir=os.environ.get("KELVANE_BENCH_DIR"))
        try:
            start_up = StartUp(args.build, os.path.join(folder, "start"), root)
            print("== start-up, %d rounds in turn" % args.runs)
            print_start_up(in_turn(args.runs, start_up.steps()))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        return 0

    print("== checksum micro-benchmarks")
    rates = micro(args.build)
    folder = tempfile.mkdtemp(prefix="kelvane-bench-", dir=os.environ.get("KELVANE_BENCH_DIR"))
    try:
        b = Bench(args.build, os.path.join(folder, "series"), args.size, args.part)
        small = Bench(args.build, os.path.join(folder, "small"), SMALL_SIZE, SMALL_PART)
        hashed = Bench(args.build, os.path.join(folder, "hashed"), SHA_MIB << 20, SHA_MIB << 20)
        start_up = StartUp(args.build, os.path.join(folder, "start"), root)
        many = Bench(args.build, os.path.join(folder, "many"), args.size,
                     -(-args.size // MANY_PARTS))
        parts = " ".join(b.parts)
        # The join checked by a SHA256SUMS only where the program reports the file verified: a
        # join of the small series, given far longer than it takes, tells.
        sums = [name for tree, name in BUILDS if sums_verified(small, tree, name)]
        checked = {(name, kind): sums_verified(small, tree, name, kind)
                   for tree, name in BUILDS for kind in ("SHA1SUMS", "SHA512SUMS")}
        steps = [
            # md5sum and rhash read the output cat has just made in the same round.
            ("cat", "cat parts > out",
             lambda: b.shell("cat %s > %s" % (parts, b.out), b.parts)),
            ("md5sum", "md5sum out", lambda: b.shell("md5sum %s" % b.out, [b.out])),
            *([("sha256sum", "sha256sum out",
                lambda: b.shell("sha256sum %s" % b.out, [b.out]))] if sums else []),
            ("sha512sum", "sha512sum out", lambda: b.shell("sha512sum %s" % b.out, [b.out])),
            ("crc", "rhash --crc32 out", lambda: b.shell("rhash --crc32 %s" % b.out, [b.out])),
            ("pipeline", "cat && md5sum && rhash", lambda: b.shell(
                "cat %s > %s && md5sum %s && rhash --crc32 %s" % (parts, b.out, b.out, b.out),
                b.parts)),
        ]
        for tree, name in BUILDS:
            steps += [
                ((name, "none"), name + " kelvane, no hashes",
                 lambda tree=tree: b.kelvane(tree, False, False)),
                ((name, "plain"), name + " plain 64 KiB loop",
                 lambda tree=tree: b.plain_copy(tree)),
                engine_step(b, tree, name),
                ((name, "crc"), name + " kelvane, CRC-32",
                 lambda tree=tree: b.kelvane(tree, True, False)),
                ((name, "md5"), name + " kelvane, MD5",
                 lambda tree=tree: b.kelvane(tree, False, True)),
                ((name, "both"), name + " kelvane, CRC-32 + MD5",
                 lambda tree=tree: b.kelvane(tree, True, True)),
                ((name, "checked"), name + " kelvane, both, .md5 + .sfv",
                 lambda tree=tree: b.checked_join(tree)),
                *([((name, "sha256sums"), name + " kelvane, CRC-32, SHA256SUMS",
                    lambda tree=tree: b.sums_join(tree))] if name in sums else []),
                *[((name, kind), "%s kelvane, CRC-32, %s" % (name, kind),
                   lambda tree=tree, kind=kind: b.sums_join(tree, kind))
                  for kind in ("SHA1SUMS", "SHA512SUMS") if checked[(name, kind)]],
                # The same SHAs alone over as many bytes, by this build.
                *[((name, hash_, "alone"), "%s %s alone, %d MiB" % (name, hash_, args.size >> 20),
                   lambda tree=tree, hash_=hash_: hashed.hash_seconds(
                       tree, args.size >> 20, hash_, "fast"))
                  for hash_ in ("sha1", "sha512")],
                engine_sha1_step(b, tree, name),
                ((name, "many"), "%s kelvane, %d parts, no hashes" % (name, len(many.parts)),
                 lambda tree=tree: many.kelvane(tree, False, False)),
                ((name, "append"), name + " kelvane, append",
                 lambda tree=tree: b.kelvane(tree, False, False, True)),
                # The fixed cost of a join: a small series through the window, and the same
                # copy by the engine alone under Wine.
                ((name, "small"), name + " kelvane, 3 MB, no hashes",
                 lambda tree=tree: small.kelvane(tree, False, False)),
                ((name, "engine"), name + " engine alone, 3 MB",
                 lambda tree=tree: small.engine(tree)),
                # What reading a large checksum file costs in memory: the small series checked
                # by a 16 MiB .sfv and by one of its three lines.
                ((name, "sfv-16mib"), name + " kelvane, 3 MB, 16 MiB .sfv",
                 lambda tree=tree: small.sfv_join(tree, 16)),
                ((name, "sfv-short"), name + " kelvane, 3 MB, short .sfv",
                 lambda tree=tree: small.sfv_join(tree, 0)),
            ]
        steps.append(("engine", "native engine alone, 3 MB", small.engine))
        steps += par2_steps(args.build, folder)
        # Each SHA over the same number of bytes: the coreutils tool over a cached file, and
        # each build on each path the processor has.
        for hash_, _ in SHAS:
            steps.append((("tool", hash_), "%ssum, %d MiB" % (hash_, SHA_MIB), lambda hash_=hash_:
                          hashed.shell("%ssum %s" % (hash_, hashed.parts[0]), hashed.parts)))
        for tree, name in BUILDS:
            for line in hashed.hash_speed(tree, "0"):
                hash_, path, _ = line.split()
                steps.append(((name, hash_, path), "%s %s, %s path, %d MiB" % (
                    name, hash_, path, SHA_MIB), lambda tree=tree, hash_=hash_, path=path:
                        hashed.hash_seconds(tree, SHA_MIB, hash_, path)))
        steps += start_up.steps()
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
        *copy_rows(f),
        ("join checked by .md5 + .sfv / same join", of_joins("checked", "both"), "<= 1.05"),
        ("join checked by SHA256SUMS / sha256sum", joins_over(f, "sha256sums", "sha256sum"),
         "(for reference)" if sums else "(skipped: not verified)"),
        *sha512_rows(f, ("sha512", "alone")),
        ("join + CRC-32 / rhash --crc32", ratio("crc", "crc"), "(for reference)"),
        ("join + CRC-32 + MD5 / user's pipeline", ratio("both", "pipeline"), "(for reference)"),
        ("join + CRC-32 + MD5 / the x64 build's",
         lambda n: paired(f[(n, "both")], f[("x64", "both")], operator.truediv), "(for reference)"),
        *par2_rows(f),
    ]
    # Each ratio round by round, of steps that ran in turn: its median and min-max.
    print_ratios(rows)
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
        print("%-40s%20.2f   (native, time)   target %s" % (title, value, target))

    def milliseconds(a, b):
        return lambda n: paired(f[a(n)], f[b(n)], lambda x, y: 1000 * (x - y))

    print_many_parts(f, len(many.parts), len(b.parts))

    print("%-40s" % "== fixed cost of a 3 MB join, ms" + "".join("%20s" % n for n in names))
    for title, value in (
            ("window's join - engine alone, Wine",
             milliseconds(lambda n: (n, "small"), lambda n: (n, "engine"))),
            ("engine under Wine - native engine",
             milliseconds(lambda n: (n, "engine"), lambda n: "engine"))):
        print("%-40s" % title + "".join("%6.1f (%5.1f-%5.1f)" % value(n) for n in names))
    print_start_up(f)

    def sha_rate(n, hash_, path):
        """The median MB/s of one SHA path natively (micro-benchmarks) or by a build."""
        if n == "native":
            key = "our%s/%s" % (dict(SHAS)[hash_], path.capitalize())
            return rates[key] / 1e6 if key in rates else None
        key = (n, hash_, path)
        return (SHA_MIB << 20) / 1e6 / f[key]["median"] if key in f else None

    columns = ["native"] + names
    print("%-40s" % "== SHA throughput, MB/s" + "".join("%20s" % n for n in columns))
    for hash_, bench_name in SHAS:
        for path in SHA_PATHS:
            if all(sha_rate(n, hash_, path) is None for n in columns):
                continue
            print("%-40s" % ("%s, %s path" % (hash_, path)) + "".join(
                "%20s" % ("-" if sha_rate(n, hash_, path) is None else
                          "%.0f" % sha_rate(n, hash_, path)) for n in columns))
        print("%-40s%20.0f" % (hash_ + ", OpenSSL", rates["openssl/" + bench_name] / 1e6))
        print("%-40s%20.0f" % (hash_ + "sum", (SHA_MIB << 20) / 1e6 /
                               f[("tool", hash_)]["median"]))

    def against_tool(n, hash_, path):
        """Ours / the coreutils tool: natively from the medians; by each build round by
        round, the tool's seconds over the build's."""
        if n == "native":
            ours = sha_rate(n, hash_, path)
            return ours and ours * f[("tool", hash_)]["median"] / ((SHA_MIB << 20) / 1e6)
        key = (n, hash_, path)
        return paired(f[("tool", hash_)], f[key], operator.truediv) if key in f else None

    print("%-40s" % "== SHA, ours / theirs (throughput)" + "".join("%20s" % n for n in columns))
    for hash_, bench_name in SHAS:
        openssl = rates["openssl/" + bench_name] / 1e6
        for path in SHA_PATHS:
            if all(sha_rate(n, hash_, path) is None for n in columns):
                continue
            print("%-40s" % ("%s %s / OpenSSL" % (hash_, path)) + "".join(
                cell(sha_rate(n, hash_, path) and sha_rate(n, hash_, path) / openssl)
                for n in columns))
            print("%-40s" % ("%s %s / %ssum" % (hash_, path, hash_)) + "".join(
                cell(against_tool(n, hash_, path)) for n in columns))
    for n in names:
        print("%s peak memory growth during a join: %d KiB" % (n, max(
            f[(n, c)].get("memory_growth_kib", 0)
            for c in ("none", "crc", "md5", "both", "checked", "append"))))
    print("%-40s" % "== peak memory, KiB" + "".join("%20s" % n for n in names))
    print("%-40s" % "join checked by a 16 MiB .sfv - by short" + "".join(
        "%20d" % (f[(n, "sfv-16mib")]["memory_growth_kib"] -
                  f[(n, "sfv-short")]["memory_growth_kib"]) for n in names) +
          "   target <= 4096")


if __name__ == "__main__":
    sys.exit(main())
