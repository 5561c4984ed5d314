"""Runs the real kelvane.exe under Wine and drives it from outside, as a user would."""
import hashlib
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import zlib

# The build under test (x64 or i686), whose programs run in its own Wine prefix.
BUILD = os.environ.get("KELVANE_WIN_BUILD", "")
EXE = os.path.join(BUILD, "kelvane.exe")
DRIVER = os.path.join(BUILD, "e2e_driver.exe")
os.environ["WINEPREFIX"] = os.path.join(BUILD, "wineprefix")

IDYES, IDNO = 6, 7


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

    def tearDown(self):
        if self.process and self.process.poll() is None:
            try:
                self.drive("close", "20")
            except AssertionError:
                pass
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
        shutil.rmtree(self.root, ignore_errors=True)

    def start(self, *args):
        self.process = subprocess.Popen(["wine", os.path.join(self.app, "kelvane.exe"), *args],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.drive("wait-window", "60")

    def drive(self, *steps):
        # Output through a file: a pipe could be held open by Wine's background processes.
        with tempfile.TemporaryFile() as file:
            code = subprocess.run(["wine", DRIVER, *steps], stdout=file,
                                  stderr=subprocess.DEVNULL, timeout=300).returncode
            file.seek(0)
            out = file.read().decode("utf-8", "replace").splitlines()
        if code != 0:
            raise AssertionError("driver failed at %s: %s" % (steps, out))
        return out

    def text(self, control):
        out = self.drive("text", str(control))
        return out[0] if out else ""

    def wait_exit(self, seconds=60):
        return self.process.wait(seconds)

    def close(self):
        self.drive("close", "30")
        self.assertEqual(self.wait_exit(), 0)


def main():
    unittest.main(verbosity=2)
