"""Faults a user can meet during a join: each gives its message and loses nothing."""
import os
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

from kelvane_e2e import (EXE, IDYES, KelvaneCase, append_record, ids, main, make_series,
                         md5_of, settings_record, wine_path)

JOIN, STATUS, OUTPUT = ids.IDC_JOIN, ids.IDC_STATUS, ids.IDC_OUTPUT_PATH
DELETE_PARTS, APPEND = ids.IDC_DELETE_PARTS, ids.IDC_APPEND
TOPMOST, SETTINGS, CUSTOM_FOLDER = ids.IDM_TOPMOST, ids.IDM_SETTINGS, ids.IDC_CUSTOM_FOLDER
MD5, MD5_CHECK, DISABLE_HASH = ids.IDC_MD5_RESULT, ids.IDC_MD5_CHECK, ids.IDM_DISABLE_HASH
SAVE = 1  # the dialog's IDOK button
NOT_PROVEN = ("%s does not fit its file, which was left as it is: remove it to append to that "
              "file!")


def can_mount():
    return os.geteuid() == 0 and shutil.which("mount")


class SmallDisk:
    """A file system of `size` at a folder of its own, unmounted and removed on close."""

    def __init__(self, size):
        self.path = tempfile.mkdtemp(prefix="kelvane-small-")
        self.mounted = not subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs",
                                           self.path]).returncode

    def fill(self):
        """Takes every byte that is left."""
        fd = os.open(os.path.join(self.path, "filler"), os.O_WRONLY | os.O_CREAT)
        try:
            for chunk in (65536, 4096, 1):
                try:
                    while True:
                        os.write(fd, b"\0" * chunk)
                except OSError:
                    pass
        finally:
            os.close(fd)

    def close(self):
        if self.mounted:
            subprocess.run(["umount", self.path])
        os.rmdir(self.path)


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
                self.drive("click", str(JOIN), "wait-status", "File cannot be opened!", "120")
                self.assertFalse(os.path.exists(original))  # found before it was created
                self.assertTrue(os.path.exists(original + ".001"))  # no after-join action
                self.assertTrue(os.path.exists(original + ".003"))
                self.close()

    def test_output_folder_missing(self):
        original = make_series(self.data, "t", 1_500_000, 1_000_000)
        self.start(wine_path(original + ".001"))
        # The output path edit takes what the user types.
        self.drive("settext", str(OUTPUT), wine_path(os.path.join(self.data, "gone", "out")),
                   "click", str(JOIN),
                   "wait-status", "The specified output file cannot be created!", "120")
        self.close()

    def test_output_naming_one_of_the_parts_is_refused(self):
        original = make_series(self.data, "u", 1_500_000, 1_000_000)
        size = os.path.getsize(original + ".002")
        self.start(wine_path(original + ".001"))
        self.drive("settext", str(OUTPUT), wine_path(original + ".002"), "click", str(JOIN))
        self.drive("wait-status", "The output file is one of the parts in the list!", "120")
        self.assertEqual(os.path.getsize(original + ".002"), size)
        self.close()

    @unittest.skipUnless(can_mount(), "mounting needs root")
    def test_disk_full_during_the_join(self):
        original = make_series(self.data, "big", 3_000_000, 1_000_000)
        small = SmallDisk("1m")
        self.addCleanup(small.close)
        if not small.mounted:
            self.skipTest("cannot mount a small file system here")
        before = {p: md5_of(original + p) for p in (".001", ".002", ".003")}
        self.start(wine_path(original + ".001"))
        self.drive("settext", str(OUTPUT), wine_path(os.path.join(small.path, "out")),
                   "check", str(DELETE_PARTS), "1", "click", str(JOIN),
                   "wait-status", "File write failed! Disk space low?", "120")
        for p, digest in before.items():
            self.assertEqual(md5_of(original + p), digest)
        self.close()

    @unittest.skipUnless(can_mount(), "mounting needs root")
    def test_settings_saved_on_a_full_disk_leave_the_old_files(self):
        small = SmallDisk("4m")
        self.addCleanup(small.close)
        if not small.mounted:
            self.skipTest("cannot mount a small file system here")
        self.app = small.path  # the settings files are written beside the program
        shutil.copy(EXE, self.app)
        old = {"kelvane": settings_record(), "strings": b"\1\0\0\0\0\0"}
        for name, content in old.items():
            with open(os.path.join(self.app, name), "wb") as f:
                f.write(content)
        self.start()
        small.fill()
        # Saving now needs more room than the old files take: another flag, and a folder
        # longer than a page of the file system.
        self.drive("click", str(TOPMOST), "click", str(SETTINGS),
                   "dialog-text", str(CUSTOM_FOLDER), "Z:\\" + "f" * 3000, "120",
                   "answer", str(SAVE), "120")
        self.close()
        for name, content in old.items():
            with open(os.path.join(self.app, name), "rb") as f:
                self.assertEqual(f.read(), content, name)
        self.assertEqual(sorted(os.listdir(self.app)),
                         ["filler", "kelvane", "kelvane.exe", "strings"])  # no temporary file

    def start_on_a_held_series(self, name):
        """Starts the program on a series whose third part does not end until the test lets
        it: a join of it runs until then, however fast the machine."""
        first = os.path.join(self.data, name + ".001")
        for ordinal in (1, 2):
            with open(os.path.join(self.data, "%s.%03d" % (name, ordinal)), "wb") as f:
                f.write(os.urandom(1_000_000))
        held = self.held_part(os.path.join(self.data, name + ".003"))
        self.start(wine_path(first))
        self.assertEqual(self.drive("count"), ["3"])
        return first, held

    def test_closing_during_a_join_and_answering_yes(self):
        first, held = self.start_on_a_held_series("c")
        self.drive("check", str(DELETE_PARTS), "1", "click", str(JOIN),
                   "wait-status", "Joining...", "120", "post-close")
        # The join cannot have ended: the question must come.
        self.assertEqual(self.drive("answer", str(IDYES), "120"), [
            "Join operation is in progress, do you really want to exit (not recommended)?"])
        # The program waits for the join, which then fails, stopped or not: never a success.
        held.overflow()
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(os.path.getsize(os.path.join(self.app, "kelvane")), 40)
        self.assertTrue(os.path.exists(first))  # no after-join action

    def test_log_off_during_a_join(self):
        first, held = self.start_on_a_held_series("l")
        self.drive("move", "160", "130", "check", str(DELETE_PARTS), "1", "click", str(JOIN),
                   "wait-status", "Joining...", "120")
        # Windows asks, then says that the session ends: the settings are saved and the join
        # asked to stop, which it does as soon as its read returns.
        self.assertEqual(self.drive("end-session"), ["1"])
        held.end()
        self.wait_text(JOIN, "&Join")
        self.drive("terminate")
        self.wait_exit()
        saved = self.saved_settings()
        self.assertEqual(saved[15], 1)  # Delete parts
        self.assertEqual(struct.unpack_from("<ii", saved, 24), (160, 130))
        self.assertTrue(os.path.exists(first))

    def test_an_interrupted_append_is_cut_back_only_when_the_first_part_proves_it(self):
        first, held = self.start_on_a_held_series("a")
        record = first + ".kelvane-append"
        with open(first, "rb") as f:
            before = f.read()
        with open(os.path.join(self.data, "a.002"), "rb") as f:
            second = f.read()
        self.drive("check", str(APPEND), "1", "click", str(APPEND), "check", str(DELETE_PARTS), "1",
                   "click", str(JOIN), "wait-status", "Joining...", "120")
        # The second part is appended; the join waits for the third when the process is killed.
        deadline = time.monotonic() + 120
        while os.path.getsize(first) < len(before + second) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.drive("terminate")
        self.wait_exit()
        self.assertTrue(os.path.exists(record))
        held.end()
        os.remove(held.path)
        # The third part was listed empty: the first part holds every byte the join was to
        # write, and is never cut. Nor is a new, larger file written over it in place.
        replaced = os.urandom(1_500_000)
        for contents in (before + second, replaced):
            with open(first, "r+b") as f:
                f.write(contents)
                f.truncate()
            self.start(wine_path(first))
            self.wait_text(STATUS, NOT_PROVEN % "a.001.kelvane-append")
            with open(first, "rb") as f:
                self.assertTrue(f.read() == contents)
            self.assertTrue(os.path.exists(record))
            self.close()
        # A record that proves itself: the first part as it was, and part of the second after.
        with open(first, "wb") as f:
            f.write(before + second[:1000])
        with open(record, "wb") as f:
            f.write(append_record(before, len(before + second) + 3))
        with open(held.path, "wb") as f:
            f.write(b"end")
        # Told in a transient message.
        self.assertEqual(self.start(wine_path(first), then=("text", str(STATUS))),
                         ["a.001 was put back as it was before an interrupted join."])
        with open(first, "rb") as f:
            self.assertTrue(f.read() == before)
        self.assertFalse(os.path.exists(record))
        self.drive("check", str(APPEND), "1", "click", str(APPEND),
                   "click", str(JOIN), "wait-status", "Files joined successfully!", "120")
        with open(first, "rb") as f:
            self.assertTrue(f.read() == before + second + b"end")
        self.close()

    def test_a_second_window_during_an_append_join_leaves_its_first_part_alone(self):
        first, held = self.start_on_a_held_series("w")
        with open(first, "rb") as f:
            joined = f.read()
        with open(os.path.join(self.data, "w.002"), "rb") as f:
            joined += f.read()
        mine = ["window-of", wine_path(os.path.join(self.app, "kelvane.exe"))]
        self.drive(*mine, "check", str(APPEND), "1", "click", str(APPEND), "click", str(JOIN),
                   "wait-status", "Joining...", "120")
        # The second part is appended; the join waits for the third.
        deadline = time.monotonic() + 120
        while os.path.getsize(first) < len(joined) and time.monotonic() < deadline:
            time.sleep(0.05)
        other_app = os.path.join(self.root, "app2")
        os.makedirs(other_app)
        shutil.copy(EXE, other_app)
        theirs = ["window-of", wine_path(os.path.join(other_app, "kelvane.exe"))]
        other = self.wine(os.path.join(other_app, "kelvane.exe"), wine_path(first))
        self.addCleanup(other.kill)
        self.drive(*theirs, "wait-window", "120")
        # In use, not a first part that could not be put back; and not appended to.
        self.assertEqual(self.drive(*theirs, "cell", "0", "2"), ["error"])
        self.assertNotIn("could not be put back", self.drive(*theirs, "text", str(STATUS))[0])
        stale = "w.001 was in use when it was listed: add it again to append to it!"
        self.drive(*theirs, "check", str(APPEND), "1", "click", str(APPEND), "click", str(JOIN),
                   "wait-status", stale, "120")
        held.end()
        self.drive(*mine, "wait-status", "Files joined successfully!", "120")
        # Its listing of the first part still tells nothing of what the file holds now.
        self.drive(*theirs, "settext", str(STATUS), "-", "click", str(JOIN),
                   "wait-status", stale, "120")
        with open(first, "rb") as f:
            self.assertTrue(f.read() == joined)
        self.drive(*theirs, "close", "120")
        self.assertEqual(other.wait(120), 0)
        self.drive(*mine, "close", "120")
        self.assertEqual(self.wait_exit(), 0)

    def test_records_a_download_can_ship_cut_nothing(self):
        original = make_series(self.data, "dl.zip", 2_500_000, 1_000_000)
        parts = [original + ".%03d" % n for n in (1, 2, 3)]
        before = [md5_of(p) for p in parts]
        expected = md5_of(original)
        # Beside the second part, a record of the first version of size 12345; beside the
        # first, one of the first version of size 0 and no identity, or one of the second made
        # of constants alone (of an empty first part, whose digests are those of nothing).
        with open(parts[1] + ".kelvane-append", "wb") as f:
            f.write(b"KVAR" + struct.pack("<IQQQQ", 1, 12345, 0, 0, 0))
        for record in (b"KVAR" + struct.pack("<IQQQQ", 1, 0, 0, 0, 0),
                       append_record(b"", 1 << 62)):
            with open(parts[0] + ".kelvane-append", "wb") as f:
                f.write(record)
            with open(os.path.join(self.app, "kelvane"), "wb") as f:
                f.write(settings_record(clear_list=0))
            os.remove(original)
            self.start(wine_path(parts[0]))
            self.wait_text(STATUS, NOT_PROVEN % "dl.zip.001.kelvane-append")
            # A join into a new file goes on; an append join onto the first part is refused.
            self.drive("click", str(JOIN), "wait-status", "Files joined successfully!", "120")
            self.assertEqual(md5_of(original), expected)
            self.drive("check", str(APPEND), "1", "click", str(APPEND), "click", str(JOIN),
                       "wait-status", NOT_PROVEN % "dl.zip.001.kelvane-append", "120")
            self.assertEqual([md5_of(p) for p in parts], before)
            self.close()

    def test_a_record_that_outlives_a_kept_join_runs_no_after_join_action(self):
        first, held = self.start_on_a_held_series("k")
        record = first + ".kelvane-append"
        with open(first, "rb") as f:
            joined = f.read()
        with open(os.path.join(self.data, "k.002"), "rb") as f:
            joined += f.read()
        # A scanner holds the new record, and lets nobody delete it, until the test lets go.
        scanner = self.held_file(record)
        self.drive("check", str(APPEND), "1", "click", str(APPEND), "check", str(DELETE_PARTS), "1",
                   "click", str(JOIN), "wait-status", "Joining...", "120")
        scanner.wait_held()
        held.end()
        self.drive("wait-status", "Files joined, but k.001.kelvane-append could not be removed!",
                   "120")
        for ordinal in (2, 3):
            self.assertTrue(os.path.exists(os.path.join(self.data, "k.%03d" % ordinal)))
        scanner.release()
        self.close()
        # Listed again, the joined file is never cut.
        self.start(wine_path(first))
        self.wait_text(STATUS, NOT_PROVEN % "k.001.kelvane-append")
        with open(first, "rb") as f:
            self.assertTrue(f.read() == joined)
        self.close()

    def test_a_part_another_program_locked_fails_the_join_before_the_output_is_touched(self):
        original = make_series(self.data, "lk", 2_500_000, 1_000_000)
        with open(original, "wb") as f:
            f.write(b"a good earlier join")
        locker = self.held_file(original + ".002", share=0)
        locker.wait_held()
        self.start(wine_path(original + ".001"))
        self.drive("click", str(JOIN), "wait-status", "File cannot be opened!", "120")
        self.assertEqual(self.drive("cell", "1", "2"), ["error"])
        with open(original, "rb") as f:
            self.assertEqual(f.read(), b"a good earlier join")
        locker.release()
        self.close()

    def test_a_first_part_put_back_at_join_time_is_hashed_from_its_start(self):
        original = make_series(self.data, "h.bin", 2_500_000, 1_000_000)
        first = original + ".001"
        with open(os.path.join(self.app, "kelvane"), "wb") as f:
            f.write(settings_record(clear_list=0))
        self.start(wine_path(first))
        # Killed after the listing, as the program sees it: part of the second part appended.
        with open(first, "rb") as f:
            before = f.read()
        with open(first + ".kelvane-append", "wb") as f:
            f.write(append_record(before, 2_500_000))
        with open(first, "ab") as f:
            f.write(b"x" * 4000)
        self.drive("click", str(DISABLE_HASH), "check", str(MD5_CHECK), "1", "click", str(MD5_CHECK),
                   "check", str(APPEND), "1", "click", str(APPEND),
                   "click", str(JOIN), "wait-status", "Files joined successfully!", "120")
        self.assertEqual(md5_of(first), md5_of(original))
        self.assertEqual(self.text(MD5), md5_of(original))
        self.assertEqual(self.drive("cell", "0", "2"), ["ok"])
        self.close()

    def saved_settings(self):
        with open(os.path.join(self.app, "kelvane"), "rb") as f:
            saved = f.read()
        self.assertEqual(len(saved), 40)
        return saved

    def test_log_off_with_the_overwrite_question_open(self):
        original = make_series(self.data, "o", 2_500_000, 1_000_000)
        before = md5_of(original)
        self.start(wine_path(original + ".001"))
        self.drive("move", "170", "140", "check", str(DELETE_PARTS), "1", "click", str(JOIN))
        self.assertEqual(self.drive("wait-box", "120"),
                         ["Output file already exists. Do you wish to overwrite file?"])
        # The worker waits for the answer: the session end answers No for the user who left,
        # and returns with the settings saved.
        self.assertEqual(self.drive("end-session"), ["1"])
        self.assertEqual(self.saved_settings()[15], 1)  # Delete parts
        self.assertEqual(struct.unpack_from("<ii", self.saved_settings(), 24), (170, 140))
        self.wait_text(JOIN, "&Join")
        self.drive("terminate")
        self.wait_exit()
        self.assertEqual(md5_of(original), before)
        self.assertTrue(os.path.exists(original + ".001"))

    def test_closing_for_a_restart_with_a_pre_join_question_open(self):
        paths = []
        for ordinal in (1, 2, 4):
            paths.append(os.path.join(self.data, "m.%03d" % ordinal))
            with open(paths[-1], "wb") as f:
                f.write(b"x" * 10)
        record = bytearray(settings_record())
        record[36] = 1  # the missing-parts test before a join
        with open(os.path.join(self.app, "kelvane"), "wb") as f:
            f.write(record)
        self.start(*map(wine_path, paths))
        self.drive("move", "180", "150", "check", str(DELETE_PARTS), "1", "click", str(JOIN))
        self.assertIn("missing 1 part(s) with ordinal(s): 3.", self.drive("wait-box", "120")[0])
        # A restart manager closing only this program: the question is ended, the settings are
        # saved, and the program closes by itself.
        self.assertEqual(self.drive("close-app"), ["1"])
        self.assertEqual(self.wait_exit(), 0)
        saved = self.saved_settings()
        self.assertEqual((saved[15], saved[36]), (1, 1))
        self.assertEqual(struct.unpack_from("<ii", saved, 24), (180, 150))
        self.assertFalse(os.path.exists(os.path.join(self.data, "m")))
        self.assertTrue(all(os.path.exists(p) for p in paths))

    def test_log_off_while_a_part_never_answers(self):
        """A read that does not return holds the worker beyond any stop: the session end
        waits for it only briefly, and the settings are saved all the same."""
        first = os.path.join(self.data, "h.001")
        os.mkfifo(first)
        # Held open and never written, so that a read of it waits until the test ends.
        fd = os.open(first, os.O_RDWR | os.O_NONBLOCK)
        self.addCleanup(os.close, fd)
        with open(os.path.join(self.data, "h.002"), "wb") as f:
            f.write(b"y" * 10)
        self.start(wine_path(first))
        self.drive("move", "190", "160", "check", str(DELETE_PARTS), "1", "click", str(JOIN),
                   "wait-status", "Joining...", "120")
        self.assertEqual(self.drive("end-session"), ["1"])
        self.assertEqual(self.text(JOIN), "&Stop")  # the worker is still held
        saved = self.saved_settings()
        self.assertEqual(saved[15], 1)
        self.assertEqual(struct.unpack_from("<ii", saved, 24), (190, 160))
        self.drive("terminate")
        self.wait_exit()


if __name__ == "__main__":
    main()
