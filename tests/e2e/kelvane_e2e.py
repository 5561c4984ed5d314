"""Runs the real kelvane.exe under Wine and drives it from outside, as a user would."""
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

# The build under test (x64 or i686), whose programs run in its own Wine prefix.
BUILD = os.environ.get("KELVANE_WIN_BUILD", "")
EXE = os.path.join(BUILD, "kelvane.exe")
DRIVER = os.path.join(BUILD, "e2e_driver.exe")
os.environ["WINEPREFIX"] = os.path.join(BUILD, "wineprefix")
# Wine forgives a double free unless its heap checks are on; with them it warns, and a test
# whose programs warned fails.
HEAP_CHECKS = os.environ.get("KELVANE_HEAP_CHECKS", "-all,err+heap,warn+heap")
# The control and menu ids, which the build writes from resource.h into the tree under test.
sys.path.insert(0, BUILD)
import resource_ids as ids  # noqa: E402

IDYES, IDNO = 6, 7
# What Wine's start.exe, which starts every program run from Linux, prints when it could not
# start the program at all. Under load it has failed so once for a program that then started
# the next time; such a start is made again, and said so in the log.
START_FAILED = "ShellExecuteEx failed"
START_ATTEMPTS = 3


def start_failed(code, output):
    return code != 0 and any(START_FAILED in line for line in output)


def log_restart(what, output):
    sys.stderr.write("Wine could not start %s (%s); starting it again\n" % (what, " ".join(output)))


def wine_path(path):
    """The path as Wine's programs see it (Z: is the Linux root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def md5_of(path):
    with open(path, "rb") as f:
        return hashlib.md5(f.read()).hexdigest()


def crc_of(path):
    with open(path, "rb") as f:
        return "%08x" % (zlib.crc32(f.read()) & 0xFFFFFFFF)


def make_series(folder, name, size, part_size):
    """A file of random bytes split by GNU split into name.001, name.002, ..."""
    original = os.path.join(folder, name)
    with open(original, "wb") as f:
        f.write(os.urandom(size))
    subprocess.run(["split", "-b", str(part_size), "-d", "-a", "3", "--numeric-suffixes=1",
                    original, original + "."], check=True)
    return original


# Offsets of the settings file's flags that the tests set.
SETTINGS_FLAGS = {"auto_sort": 4, "clear_list": 6, "topmost": 7, "delete_parts": 15,
                  "recycle_bin": 17, "remember_position": 22, "missing_test_before_join": 36}


def settings_record(**flags):
    """A settings file as the program writes it for the start-up state, with `flags` changed."""
    values = dict(auto_sort=1, clear_list=1, recycle_bin=1, remember_position=1)
    values.update(flags)
    record = bytearray(40)
    struct.pack_into("<HH", record, 0, 1, 9)
    for name, value in values.items():
        record[SETTINGS_FLAGS[name]] = value
    struct.pack_into("<I", record, 32, 0x409)
    return bytes(record)


class HeldPart:
    """A part that does not end until the test lets it: a named pipe, listed as an empty file,
    whose writer the test holds open and leaves unwritten, so that a join's read of it waits.
    Released with `end`, it ends there, empty; with `overflow`, it yields a byte more than its
    listed size, which fails the join whatever else happens."""

    def __init__(self, path):
        self.path = path
        os.mkfifo(path)
        # Open for reading too, so that neither side's open waits for the other.
        self.fd = os.open(path, os.O_RDWR | os.O_NONBLOCK)

    def overflow(self):
        os.write(self.fd, b"\0")

    def end(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None


def append_record(before, size_after):
    """The record an append join writes beside a first part that held the bytes `before` and is
    to hold `size_after` once every part is appended; of a file system that gives no file id."""
    span = min(len(before), 64 * 1024)
    return (b"KVAR" + struct.pack("<IQQQQQ", 2, len(before), size_after, 0, 0, 0) +
            hashlib.sha256(before[:span]).digest() +
            hashlib.sha256(before[len(before) - span:]).digest())


class HeldFile:
    """Another program holding a file open for reading with a Windows share mode, from as soon
    as the file exists until `release`: the driver, started under Wine, holds it."""

    def __init__(self, case, path, share):
        self.case = case
        self.release_path = os.path.join(case.root, "release-%d" % len(os.listdir(case.root)))
        self.steps = ["hold-file", wine_path(path), str(share), wine_path(self.release_path)]
        self.process = case.wine(DRIVER, *self.steps)

    def wait_held(self, seconds=120):
        deadline = time.monotonic() + seconds
        for _ in range(START_ATTEMPTS):
            while not os.path.exists(self.release_path + ".held"):
                if self.process.poll() not in (None, 0) or time.monotonic() > deadline:
                    break
                time.sleep(0.05)
            else:
                return
            if time.monotonic() > deadline:
                break
            log_restart("the driver", ["exit code %s" % self.process.returncode])
            self.process = self.case.wine(DRIVER, *self.steps)
        self.case.fail("the file was never held")

    def release(self):
        if self.process.poll() is None:
            with open(self.release_path, "wb"):
                pass
            self.process.wait(30)


class KelvaneCase(unittest.TestCase):
    """Each test gets a folder with its own copy of kelvane.exe (so its settings files are
    its own), a folder for its data and a Recycle Bin of its own (Wine keeps it as the
    desktop's trash folder, XDG_DATA_HOME/Trash)."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kelvane-e2e-")
        self.app = os.path.join(self.root, "app")
        self.data = os.path.join(self.root, "data")
        os.makedirs(self.app)
        os.makedirs(self.data)
        shutil.copy(EXE, self.app)
        share = os.path.join(self.root, "share")
        self.trash = os.path.join(share, "Trash", "files")
        os.makedirs(self.trash)
        os.makedirs(os.path.join(share, "Trash", "info"))
        os.environ["XDG_DATA_HOME"] = share
        self.process = None
        # Wine's messages, heap warnings among them, from every program the test runs.
        self.wine_log = open(os.path.join(self.root, "wine.log"), "ab")
        self.env = dict(os.environ, WINEDEBUG=HEAP_CHECKS)

    def tearDown(self):
        try:
            if self.process and self.process.poll() is None:
                try:
                    self.drive("close", "20")
                except AssertionError:
                    pass
                try:
                    self.process.wait(30)
                except subprocess.TimeoutExpired:
                    self.process.kill()
            self.wine_log.close()
            with open(self.wine_log.name, "rb") as f:
                faults = [line for line in f.read().decode("utf-8", "replace").splitlines()
                          if ":heap:" in line]
            self.assertEqual(faults, [], "Wine reported heap faults")
        finally:
            shutil.rmtree(self.root, ignore_errors=True)

    def wine(self, *args, stdout=subprocess.DEVNULL, **kwargs):
        """A Windows program started under Wine with the heap checks on, its messages kept."""
        return subprocess.Popen(["wine", *args], stdout=stdout, stderr=self.wine_log,
                                env=self.env, **kwargs)

    def start(self, *args, then=(), **kwargs):
        """Starts kelvane.exe on `args` and waits for its window; the driver run that waits takes
        the steps `then` as well, and their output is returned. A transient message, which the
        window shows for a few seconds only, is read there: that driver is started before
        kelvane.exe, so that it is already watching when the window shows, as Wine can take
        longer to start a program on a busy machine than the message stays."""
        for attempt in range(START_ATTEMPTS):
            # Output through files: a pipe could be held open by Wine's background processes.
            with tempfile.TemporaryFile() as file, tempfile.TemporaryFile() as driven:
                driver = self.wine(DRIVER, "wait-window", "120", *then, stdout=driven)
                self.process = self.wine(os.path.join(self.app, "kelvane.exe"), *args,
                                         stdout=file, **kwargs)
                try:
                    return self.driven(driver, driven, ("wait-window", "120", *then))
                except AssertionError:
                    code = self.process.poll()
                    file.seek(0)
                    out = file.read().decode("utf-8", "replace").splitlines()
                    if code is None or not start_failed(code, out) or \
                            attempt + 1 == START_ATTEMPTS:
                        raise
                    log_restart("kelvane.exe", out)

    def driven(self, driver, output, steps):
        """The output of a driver run started with `steps`; one that Wine failed to start is run
        again (see drive)."""
        code = driver.wait(800)
        output.seek(0)
        out = output.read().decode("utf-8", "replace").splitlines()
        if start_failed(code, out):
            log_restart("the driver", out)
            return self.drive(*steps)
        if code != 0:
            raise AssertionError("driver failed at %s: %s" % (steps, out))
        return out

    def drive(self, *steps):
        for attempt in range(START_ATTEMPTS):
            # Output through a file: a pipe could be held open by Wine's background processes.
            with tempfile.TemporaryFile() as file:
                # Longer than any of its steps waits, the join of over 4 GiB's included.
                code = subprocess.run(["wine", DRIVER, *steps], stdout=file, stderr=self.wine_log,
                                      env=self.env, timeout=800).returncode
                file.seek(0)
                out = file.read().decode("utf-8", "replace").splitlines()
            # The driver never ran, so none of its steps was taken: they can all be taken again.
            if not start_failed(code, out) or attempt + 1 == START_ATTEMPTS:
                break
            log_restart("the driver", out)
        if code != 0:
            raise AssertionError("driver failed at %s: %s" % (steps, out))
        return out

    def text(self, control):
        out = self.drive("text", str(control))
        return out[0] if out else ""

    def wait_text(self, control, wanted, seconds=120):
        deadline = time.monotonic() + seconds
        while self.text(control) != wanted:
            if time.monotonic() > deadline:
                self.fail("control %d shows %r, not %r" % (control, self.text(control), wanted))
            time.sleep(0.1)

    def held_file(self, path, share=0):
        held = HeldFile(self, path, share)
        self.addCleanup(held.release)
        return held

    def held_part(self, path):
        part = HeldPart(path)
        self.addCleanup(part.end)
        return part

    def wait_exit(self, seconds=120):
        return self.process.wait(seconds)

    def close(self):
        self.drive("close", "120")
        self.assertEqual(self.wait_exit(), 0)


def main():
    unittest.main(verbosity=2)
