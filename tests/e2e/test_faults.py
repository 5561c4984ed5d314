"""Faults a user can meet during a join: each gives its message and loses nothing."""
import os
import shutil
import subprocess
import tempfile
import unittest

from kelvane_e2e import IDYES, KelvaneCase, main, make_series, md5_of, wine_path

JOIN, STATUS, OUTPUT, DELETE_PARTS = 1027, 1026, 1004, 1032


class Faults(KelvaneCase):
    def test_part_removed_or_replaced_by_a_folder_after_it_was_listed(self):
        for folder in (False, True):
            with self.subTest(folder=folder):
                original = make_series(self.data, "s%d" % folder, 2_500_000, 1_000_000)
                self.start(wine_path(original + ".001"))
                os.remove(original + ".002")
                if folder:
                    os.mkdir(original + ".002")
                os.remove(original)
                self.drive("check", str(DELETE_PARTS), "1")
                self.drive("click", str(JOIN), "wait-status", "File cannot be opened!", "60")
                self.assertEqual(os.path.getsize(original), 1_000_000)  # the part before it
                self.assertTrue(os.path.exists(original + ".001"))  # no after-join action
                self.assertTrue(os.path.exists(original + ".003"))
                self.close()

    def test_output_folder_missing(self):
        original = make_series(self.data, "t", 1_500_000, 1_000_000)
        self.start(wine_path(original + ".001"))
        # The output path edit takes what the user types.
        self.drive("settext", str(OUTPUT), wine_path(os.path.join(self.data, "gone", "out")),
                   "click", str(JOIN),
                   "wait-status", "The specified output file cannot be created!", "60")
        self.close()

    def test_output_naming_one_of_the_parts_is_refused(self):
        original = make_series(self.data, "u", 1_500_000, 1_000_000)
        size = os.path.getsize(original + ".002")
        self.start(wine_path(original + ".001"))
        self.drive("settext", str(OUTPUT), wine_path(original + ".002"), "click", str(JOIN))
        self.drive("wait-status", "The output file is one of the parts in the list!", "60")
        self.assertEqual(os.path.getsize(original + ".002"), size)
        self.close()

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("mount"), "mounting needs root")
    def test_disk_full_during_the_join(self):
        original = make_series(self.data, "big", 3_000_000, 1_000_000)
        small = tempfile.mkdtemp(prefix="kelvane-full-")
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", small]).returncode:
            self.skipTest("cannot mount a small file system here")
        try:
            before = {p: md5_of(original + p) for p in (".001", ".002", ".003")}
            self.start(wine_path(original + ".001"))
            self.drive("settext", str(OUTPUT), wine_path(os.path.join(small, "out")),
                       "check", str(DELETE_PARTS), "1", "click", str(JOIN),
                       "wait-status", "File write failed! Disk space low?", "60")
            for p, digest in before.items():
                self.assertEqual(md5_of(original + p), digest)
            self.close()
        finally:
            subprocess.run(["umount", small])
            os.rmdir(small)

    def test_closing_during_a_join_and_answering_yes(self):
        original = make_series(self.data, "c", 60_000_000, 20_000_000)
        for run in range(3):
            with self.subTest(run=run):
                if os.path.exists(original):
                    os.remove(original)
                self.start(wine_path(original + ".001"))
                self.drive("click", str(JOIN), "wait-status", "Joining...", "30", "post-close")
                # The question shows while the join runs; on a fast disk the join may win.
                try:
                    self.drive("answer", str(IDYES), "5")
                except AssertionError:
                    pass
                self.assertEqual(self.wait_exit(60), 0)
                self.assertEqual(os.path.getsize(os.path.join(self.app, "kelvane")), 40)
                os.remove(os.path.join(self.app, "kelvane"))


if __name__ == "__main__":
    main()
