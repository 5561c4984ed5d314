"""Joins checked against, and repaired from, the PAR 2.0 sets made by par2cmdline over the parts
or over the whole file before it was split."""
import os
import subprocess

from kelvane_e2e import (KelvaneCase, crc_of, ids, main, make_series, md5_of, settings_record,
                         wine_path)

JOIN, APPEND, DELETE_PARTS = ids.IDC_JOIN, ids.IDC_APPEND, ids.IDC_DELETE_PARTS
CRC, CRC_CHECK, MD5, MD5_CHECK = (ids.IDC_CRC_RESULT, ids.IDC_CRC_CHECK, ids.IDC_MD5_RESULT,
                                  ids.IDC_MD5_CHECK)
IDYES = 6
DISABLE_HASH = ids.IDM_DISABLE_HASH
PART_SIZE = 1_000_000
SLICE = 65_536


def par2_create(folder, set_name, files, recovery):
    """A set of `recovery` recovery slices of SLICE bytes, in one volume beside the index."""
    subprocess.run(["par2", "create", "-q", "-q", "-s%d" % SLICE, "-c%d" % recovery, "-n1",
                    set_name] + files, cwd=folder, check=True, stdout=subprocess.DEVNULL)


def flip(path, *offsets):
    """Changes one byte at each offset, the size kept."""
    with open(path, "r+b") as f:
        for offset in offsets:
            f.seek(offset)
            byte = f.read(1)
            f.seek(offset)
            f.write(bytes([byte[0] ^ 0x20]))


class Par2Sets(KelvaneCase):
    def series(self, name, recovery=4, over_whole=False):
        """A series of 3.5 MB in four parts with a set over its parts, or over the whole file;
        no other checksum file."""
        original = make_series(self.data, name, 3_500_000, PART_SIZE)
        parts = sorted(os.path.join(self.data, p) for p in os.listdir(self.data)
                       if p.startswith(name + "."))
        files = [name] if over_whole else [os.path.basename(p) for p in parts]
        par2_create(self.data, name + ".par2", files, recovery)
        self.expected = md5_of(original)
        os.remove(original)
        self.contents = {}
        for part in parts:
            with open(part, "rb") as f:
                self.contents[part] = f.read()
        return original, parts

    def join(self, original, wanted, delete=False, append=False, listed=None, asked=None,
             boxes=False):
        """Joins with hashing on, and so the check; "Delete parts" as `delete` says, and the list
        kept after the join unless it is on. With `asked`, the missing parts are asked about
        before the join, and the question, which must be `asked`, is answered Yes. With `boxes`,
        the CRC32 and MD5 boxes are ticked."""
        with open(os.path.join(self.app, "kelvane"), "wb") as f:
            f.write(settings_record(clear_list=int(delete),
                                    missing_test_before_join=int(asked is not None)))
        self.start(*[wine_path(p) for p in (listed or [original + ".001"])])
        self.drive("click", str(DISABLE_HASH))
        if boxes:
            self.drive("check", str(CRC_CHECK), "1", "click", str(CRC_CHECK),
                       "check", str(MD5_CHECK), "1", "click", str(MD5_CHECK))
        if append:
            self.drive("check", str(APPEND), "1", "click", str(APPEND))
        self.drive("check", str(DELETE_PARTS), "1" if delete else "0", "click", str(JOIN))
        if asked is not None:
            self.assertEqual(self.drive("answer", str(IDYES), "120")[0], asked)
        self.drive("wait-status", wanted, "120")

    def statuses(self, count):
        return [self.drive("cell", str(i), "2")[0] for i in range(count)]

    def assert_parts_as_made(self, parts):
        for part in parts:
            with open(part, "rb") as f:
                self.assertTrue(f.read() == self.contents[part], part)

    def test_a_set_over_the_parts_verifies_the_join(self):
        original, parts = self.series("movie.avi")
        self.join(original, "Files joined and verified against movie.avi.par2.", delete=True)
        self.assertEqual(md5_of(original), self.expected)
        self.drive("wait-status", "Ready", "120")
        for part in parts:  # the after-join actions ran
            self.assertFalse(os.path.exists(part), part)
        self.close()

    def test_damaged_slices_of_a_part_are_rebuilt_in_the_output(self):
        # Two slices of the third part, one of them its short last one.
        original, parts = self.series("disk.iso")
        flip(parts[2], 70_000, PART_SIZE - 10)
        with open(parts[2], "rb") as f:
            self.contents[parts[2]] = f.read()
        self.join(original, "Files joined, 2 slice(s) rebuilt from disk.iso.par2 and verified.",
                  boxes=True)
        self.assertEqual(md5_of(original), self.expected)
        # The checksums shown are the repaired file's, not those of what was copied.
        self.assertEqual([self.text(CRC), self.text(MD5)], [crc_of(original), self.expected])
        self.assertEqual(self.statuses(4), ["ok", "ok", "warning", "ok"])
        self.assert_parts_as_made(parts)  # the damaged part too
        self.close()

    def test_damage_beyond_the_set_says_how_many_more_slices_are_needed(self):
        original, parts = self.series("data.bin", recovery=2)
        flip(parts[0], 10)
        flip(parts[1], 10, 200_000, 400_000)
        self.join(original, "Not repaired: data.bin.par2 needs 2 more recovery slice(s)!",
                  delete=True)
        self.assertEqual(self.statuses(4), ["error", "error", "ok", "ok"])
        for part in parts:
            self.assertTrue(os.path.exists(part), part)
        self.close()

    def folder(self):
        return sorted(os.listdir(self.data))

    def rebuilds_a_missing_part(self, gone, slices):
        """Joins the series without its part `gone` of `slices` slices, from a set with just
        enough recovery slices, listed by hand: the list shows the part missing, the output is
        the original file, and nothing else in the folder changed."""
        original, parts = self.series("gone.bin", recovery=slices)
        os.remove(parts[gone])
        before = self.folder()
        listed = [p for p in parts if p != parts[gone]]
        self.join(original, "Files joined, %d slice(s) rebuilt from gone.bin.par2 and verified."
                  % slices, listed=listed)
        self.assertEqual(md5_of(original), self.expected)
        # Listed as missing; the part after a gap keeps its warning of an unexpected number.
        statuses = ["ok"] * 4
        statuses[gone] = "error"
        if gone + 1 < 4:
            statuses[gone + 1] = "warning"
        self.assertEqual(self.statuses(4), statuses)
        self.assertIn("gone.bin.00%d" % (gone + 1), self.drive("cell", str(gone), "0")[0])
        self.assert_parts_as_made(listed)
        self.assertEqual(self.folder(), sorted(before + ["gone.bin"]))
        self.close()

    def test_a_middle_part_the_folder_lacks_is_rebuilt_in_the_output(self):
        self.rebuilds_a_missing_part(1, 16)

    def test_a_last_part_the_folder_lacks_is_rebuilt_in_the_output(self):
        self.rebuilds_a_missing_part(3, 8)

    def test_a_missing_last_part_is_asked_about_as_a_gap_is(self):
        # Auto-load lists the first three; only the set tells of the fourth.
        original, parts = self.series("asked.bin", recovery=8)
        os.remove(parts[3])
        self.join(original, "Files joined, 8 slice(s) rebuilt from asked.bin.par2 and verified.",
                  asked="asked.bin.par2 names parts that are not in the folder: asked.bin.004. "
                  "They are to be rebuilt from it.")
        self.assertEqual(md5_of(original), self.expected)
        self.close()

    def test_a_missing_part_and_damage_the_set_cannot_see_that_a_sha256sums_names(self):
        # The set covers the first three parts only, and its values of them are MD5s: the
        # parts' SHA-256s, left out of the copy, are read again once the whole file's differs,
        # and name the fourth part as damaged; the set cannot rebuild it, so nothing is.
        original = make_series(self.data, "seen.bin", 4 * PART_SIZE, PART_SIZE)
        parts = sorted(os.path.join(self.data, p) for p in os.listdir(self.data)
                       if p.startswith("seen.bin."))
        names = [os.path.basename(p) for p in parts]
        par2_create(self.data, "seen.bin.par2", names[:3], 16)
        with open(os.path.join(self.data, "SHA256SUMS"), "wb") as f:
            f.write(subprocess.run(["sha256sum", "seen.bin"] + names, cwd=self.data, check=True,
                                   stdout=subprocess.PIPE).stdout)
        os.remove(original)
        os.remove(parts[1])
        flip(parts[3], 4321)
        listed = parts[:1] + parts[2:]
        self.contents = {}
        for part in listed:
            with open(part, "rb") as f:
                self.contents[part] = f.read()
        self.join(original, "Not repaired: seen.bin has zeros for missing parts!", delete=True,
                  listed=listed)
        self.assertEqual(self.statuses(4), ["ok", "error", "warning", "error"])
        self.assert_parts_as_made(listed)  # no after-join action ran
        self.close()

    def test_a_missing_part_beyond_the_set_keeps_every_part_and_says_what_the_output_holds(self):
        original, parts = self.series("short.bin", recovery=4)
        os.remove(parts[1])
        listed = parts[:1] + parts[2:]
        self.join(original, "Not repaired: short.bin.par2 needs 12 more recovery slice(s); "
                  "short.bin has zeros for missing parts!", delete=True, listed=listed)
        self.assertEqual(self.statuses(4), ["ok", "error", "warning", "ok"])
        self.assert_parts_as_made(listed)  # no after-join action ran
        self.close()

    def test_a_set_over_the_whole_file_verifies_the_output(self):
        original, parts = self.series("video.mkv", over_whole=True)
        self.join(original, "Files joined and verified against video.mkv.par2.")
        self.assertEqual(md5_of(original), self.expected)
        self.close()

    def test_a_set_over_the_whole_file_repairs_the_output(self):
        original, parts = self.series("video.mkv", over_whole=True)
        flip(parts[1], 4321)
        self.join(original, "Files joined, 1 slice(s) rebuilt from video.mkv.par2 and verified.")
        self.assertEqual(md5_of(original), self.expected)
        self.assertEqual(self.statuses(4), ["ok"] * 4)
        self.close()

    def test_a_set_over_the_whole_file_repairs_a_part_an_sfv_of_the_parts_calls_damaged(self):
        # The .sfv names the part that differs before the set is heard: the set still rebuilds
        # it in the output, and the .sfv then agrees.
        original, parts = self.series("video.mkv", over_whole=True)
        with open(original + ".sfv", "w") as f:
            f.writelines("%s %s\n" % (os.path.basename(p), crc_of(p)) for p in parts)
        flip(parts[1], 4321)
        self.join(original, "Files joined, 1 slice(s) rebuilt from video.mkv.par2 and verified.",
                  boxes=True)
        self.assertEqual(md5_of(original), self.expected)
        self.assertEqual(self.text(MD5), self.expected)
        self.assertEqual(self.statuses(4), ["ok", "warning", "ok", "ok"])
        self.close()

    def test_a_checksum_file_the_repaired_output_does_not_match_keeps_the_parts(self):
        # The .md5 disagrees with the set: the repair makes the file the set describes, and the
        # .md5 still says that it is not the right one.
        original, parts = self.series("video.mkv", over_whole=True)
        with open(original + ".md5", "w") as f:
            f.write("%s  video.mkv\n" % md5_of(parts[0]))
        flip(parts[1], 4321)
        self.join(original, "The joined file does not match video.mkv.md5!", delete=True,
                  boxes=True)
        self.assertEqual(md5_of(original), self.expected)  # repaired all the same
        self.assertEqual(self.text(MD5), self.expected)
        for part in parts:  # no after-join action ran
            self.assertTrue(os.path.exists(part), part)
        self.close()

    def test_a_repaired_output_that_cannot_be_read_again_is_said_to_be_changed_and_unchecked(self):
        # Another program holds the old output open, letting others write it but not read it:
        # the join replaces it and the repair writes the rebuilt slices, but reads nothing back.
        original, parts = self.series("locked.bin")
        flip(parts[2], 70_000)
        with open(original, "wb") as f:
            f.write(b"old")
        other = self.held_file(original, share=2)  # FILE_SHARE_WRITE
        other.wait_held()
        self.join(original, "Not verified: locked.bin was changed by the repair from "
                  "locked.bin.par2 and could not be checked!", delete=True, boxes=True,
                  asked="Output file already exists. Do you wish to overwrite file?")
        # Neither the copy's checksums nor any other: the file is no longer what was copied.
        self.assertEqual([self.text(CRC), self.text(MD5)], ["", ""])
        self.assertEqual(self.statuses(4), ["ok", "ok", "error", "ok"])
        for part in parts:  # no after-join action ran
            self.assertTrue(os.path.exists(part), part)
        other.release()
        self.close()

    def test_append_mode_puts_back_a_first_part_that_the_set_calls_damaged(self):
        original, parts = self.series("app.bin")
        flip(parts[3], 4321)
        with open(parts[3], "rb") as f:
            self.contents[parts[3]] = f.read()
        self.join(original, "1 part(s) do not match app.bin.par2!", append=True)
        self.assert_parts_as_made(parts)
        self.close()


if __name__ == "__main__":
    main()
