#!/usr/bin/env python3
"""Times joins of a 2 GiB series by kelvane.exe under Wine, each build (x64 and i686) in its own
prefix, against cat, md5sum, a CRC-32 tool and the pipeline a user would run instead, all on
the same bytes, and prints the ratios of both builds side by side."""
import argparse
import glob
import json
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


class Bench:
    def __init__(self, build, folder, size, part, runs):
        self.build, self.folder, self.runs = build, folder, runs
        self.original = os.path.join(folder, "series.bin")
        subprocess.run(["head", "-c", str(size), "/dev/urandom"], stdout=open(self.original, "wb"), check=True)
        subprocess.run(["split", "-b", str(part), "-d", "-a", "3", "--numeric-suffixes=1",
                        self.original, self.original + "."], check=True)
        os.remove(self.original)
        self.parts = sorted(glob.glob(self.original + ".[0-9][0-9][0-9]"))
        self.out = os.path.join(folder, "out.bin")
        subprocess.run("cat %s > /dev/null" % " ".join(self.parts), shell=True, check=True)  # warm cache
        self.use_build("win64")

    def use_build(self, tree):
        """Joins from here on run this build's kelvane.exe, in its own Wine prefix."""
        self.app = os.path.join(self.folder, "app-" + tree)
        os.makedirs(self.app, exist_ok=True)
        shutil.copy(os.path.join(self.build, tree, "kelvane.exe"), self.app)
        self.driver = os.path.join(self.build, tree, "e2e_driver.exe")
        self.env = dict(os.environ, WINEPREFIX=os.path.join(self.build, tree, "wineprefix"))

    def drive(self, *steps):
        # Output through a file: a pipe could be held open by Wine's background processes.
        with tempfile.TemporaryFile() as out:
            code = subprocess.run(["wine", self.driver, *steps], stdout=out, env=self.env,
                                  stderr=subprocess.DEVNULL, timeout=900).returncode
            out.seek(0)
            text = out.read().decode()
        if code:
            raise RuntimeError("driver: %s %s" % (steps, text))
        return text.split()

    def peak_memory_kib(self, pid_hint):
        """Peak resident size of the running kelvane.exe process (VmHWM)."""
        for status in glob.glob("/proc/[0-9]*/status"):
            try:
                text = open(status).read()
            except OSError:
                continue
            if "kelvane.exe" in text.split("\n", 1)[0] or "kelvane.exe" in open(
                    status.replace("status", "cmdline"), "rb").read().decode("latin-1"):
                for line in text.splitlines():
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1])
        return 0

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

    def checked_join(self):
        """The join with CRC-32 and MD5 and the checksum files beside the parts."""
        if not hasattr(self, "checksums"):
            self.checksums = self.checksum_files()
        paths = [os.path.join(self.folder, name) for name in self.checksums]
        for path, text in zip(paths, self.checksums.values()):
            with open(path, "w") as f:
                f.write(text)
        try:
            return self.kelvane(True, True, wanted=VERIFIED)
        finally:
            for path in paths:
                os.remove(path)

    def kelvane(self, crc, md5, append=False, wanted=None):
        """One join, timed by the driver from the Join click to the success message."""
        for f in (self.out, os.path.join(self.app, "kelvane"), os.path.join(self.app, "strings")):
            if os.path.exists(f):
                os.remove(f)
        first = self.parts[0]
        if append:
            shutil.copy(first, first + ".keep")
        process = subprocess.Popen(["wine", os.path.join(self.app, "kelvane.exe"), wine_path(first)],
                                   env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.drive("wait-window", "60")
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
        if steps:
            self.drive(*steps)
        idle = self.peak_memory_kib(process.pid)
        timed = ["timed-join-to", wanted, "900"] if wanted else ["timed-join", "900"]
        seconds = float(self.drive(*timed)[0])
        peak = self.peak_memory_kib(process.pid)
        self.drive("close", "60")
        process.wait(60)
        if append:
            shutil.move(first + ".keep", first)
        return seconds, peak - idle

    def shell(self, command):
        if os.path.exists(self.out) and "cat" in command:
            os.remove(self.out)
        start = time.perf_counter()
        subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL)
        return time.perf_counter() - start

    def measure(self, name, run):
        return self.alternate((name, run))[0]

    def alternate(self, *named_runs):
        """Runs each (name, run) in turn, `runs` times over, so that a change in the machine's
        load falls on all of them alike; one figure each."""
        results = [[] for _ in named_runs]
        for _ in range(self.runs):
            for (_, run), out in zip(named_runs, results):
                out.append(run())
        return [self.figure(name, out) for (name, _), out in zip(named_runs, results)]

    @staticmethod
    def figure(name, results):
        times = [r[0] if isinstance(r, tuple) else r for r in results]
        extra = [r[1] for r in results if isinstance(r, tuple)]
        figure = {"median": statistics.median(times), "min": min(times), "max": max(times)}
        if extra:
            figure["memory_growth_kib"] = max(extra)
        print("%-28s median %7.3f s  min %7.3f  max %7.3f%s" % (
            name, figure["median"], figure["min"], figure["max"],
            "  peak memory growth %d KiB" % figure["memory_growth_kib"] if extra else ""), flush=True)
        return figure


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
        b = Bench(args.build, folder, args.size, args.part, args.runs)
        parts = " ".join(b.parts)
        print("== %d parts, %d bytes, %d runs each" % (len(b.parts), args.size, args.runs))
        f = {}
        f["cat"] = b.measure("cat parts > out", lambda: b.shell("cat %s > %s" % (parts, b.out)))
        f["md5sum"] = b.measure("md5sum out", lambda: b.shell("md5sum %s" % b.out))
        f["crc"] = b.measure("rhash --crc32 out", lambda: b.shell("rhash --crc32 %s" % b.out))
        f["pipeline"] = b.measure("cat && md5sum && rhash", lambda: b.shell(
            "cat %s > %s && md5sum %s && rhash --crc32 %s" % (parts, b.out, b.out, b.out)))
        k = {}
        for tree, name in BUILDS:
            b.use_build(tree)
            k[name] = {
                "none": b.measure(name + " kelvane, no hashes", lambda: b.kelvane(False, False)),
                "crc": b.measure(name + " kelvane, CRC-32", lambda: b.kelvane(True, False)),
                "md5": b.measure(name + " kelvane, MD5", lambda: b.kelvane(False, True)),
            }
            # The checked join and the same join without checksum files, run in turn.
            k[name]["both"], k[name]["checked"] = b.alternate(
                (name + " kelvane, CRC-32 + MD5", lambda: b.kelvane(True, True)),
                (name + " kelvane, both, .md5 + .sfv", b.checked_join))
            k[name]["append"] = b.measure(name + " kelvane, append",
                                          lambda: b.kelvane(False, False, True))
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    def ratio(build, a, b):
        return k[build][a]["median"] / f[b]["median"]

    def fastest(sha):
        return rates.get("our%s/Fast" % sha, rates["our%s/Portable" % sha])

    names = [name for _, name in BUILDS]
    rows = [
        ("join + CRC-32 + MD5 / md5sum", lambda n: ratio(n, "both", "md5sum"), "<= 1.0"),
        ("join, no hashes / cat", lambda n: ratio(n, "none", "cat"), "<= 1.1"),
        ("join checked by .md5 + .sfv / same join", lambda n: k[n]["checked"]["median"] /
         k[n]["both"]["median"], "<= 1.05"),
        ("join + CRC-32 / rhash --crc32", lambda n: ratio(n, "crc", "crc"), "(for reference)"),
        ("join + CRC-32 + MD5 / user's pipeline", lambda n: ratio(n, "both", "pipeline"),
         "(for reference)"),
        ("join + CRC-32 + MD5 / the x64 build's", lambda n: k[n]["both"]["median"] /
         k["x64"]["both"]["median"], "(for reference)"),
    ]
    print("%-40s" % "== ratios" + "".join("%9s" % n for n in names))
    for title, value, target in rows:
        print("%-40s" % title + "".join("%9.2f" % value(n) for n in names) + "   target " + target)
    for title, value, target in (
            ("our MD5 / OpenSSL MD5 (throughput)", rates["ourMd5"] / rates["openssl/Md5"], ">= 0.95"),
            ("our CRC-32 / zlib crc32 (throughput)", rates["ourCrc"] / rates["zlibCrc"], ">= 2.0")):
        print("%-40s%9.2f   (native)   target %s" % (title, value, target))
    for title, value, target in (
            ("copy engine + SHA-256 / SHA-256 alone", fastest("Sha256") /
             rates["copyEngine/Sha256/real_time"], "<= 1.05"),
            ("copy engine + all hashes / slowest alone", min(
                rates["ourMd5"], fastest("Sha1"), fastest("Sha256"), fastest("Sha512")) /
             rates["copyEngine/Everything/real_time"], "<= 1.1")):
        print("%-40s%9.2f   (native, time)   target %s" % (title, value, target))
    for n in names:
        print("%s peak memory growth during a join: %d KiB" % (n, max(
            k[n][c].get("memory_growth_kib", 0) for c in ("none", "crc", "md5", "both", "checked", "append"))))


if __name__ == "__main__":
    sys.exit(main())
