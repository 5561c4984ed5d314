"""Joins checked against the checksum files that came with the parts: an .md5 made by md5sum,
an .sfv made by the small writer below, the sum files of sha1sum, sha256sum and sha512sum, and
a file holding the digest alone."""
import os
import subprocess
import zlib

from kelvane_e2e import KelvaneCase, ids, main, make_series, md5_of, settings_record, wine_path

JOIN, STATUS, MD5, APPEND = ids.IDC_JOIN, ids.IDC_STATUS, ids.IDC_MD5_RESULT, ids.IDC_APPEND
CRC, OUTPUT = ids.IDC_CRC_RESULT, ids.IDC_OUTPUT_PATH
CRC_CHECK, MD5_CHECK = ids.IDC_CRC_CHECK, ids.IDC_MD5_CHECK
DELETE_PARTS, DISABLE_HASH = ids.IDC_DELETE_PARTS, ids.IDM_DISABLE_HASH
PART_SIZE = 1_000_000


def write_sfv(path, parts, encoding="utf-8"):
    """One line per part: its name, spaces, its CRC-32 in upper-case hex."""
    lines = ["; made by the test"]
    for part in parts:
        with open(part, "rb") as f:
            lines.append("%s  %08X" % (os.path.basename(part), zlib.crc32(f.read()) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode(encoding))


class ChecksumFiles(KelvaneCase):
    def series(self, name, size=3_500_000):
        """A series with an .md5 of the whole file and every part, made by md5sum."""
        original = make_series(self.data, name, size, PART_SIZE)
        parts = sorted(p for p in os.listdir(self.data) if p.startswith(name + "."))
        with open(os.path.join(self.data, name + ".md5"), "wb") as f:
            subprocess.run(["md5sum", name] + parts, cwd=self.data, stdout=f, check=True)
        self.expected = md5_of(original)
        os.remove(original)
        return original, [os.path.join(self.data, p) for p in parts]

    def join(self, original, wanted, hashes=True, listed=None, crc=1, md5=1, output=None,
             append=False):
        """Starts on the first part (or the paths `listed`) and joins with "Delete parts" on;
        with `hashes`, hashing is on, and the CRC32 and MD5 boxes as `crc` and `md5` say; into
        `output` when given, or in append mode."""
        self.start(*[wine_path(p) for p in (listed or [original + ".001"])])
        if hashes:
            self.drive("click", str(DISABLE_HASH), "check", str(CRC_CHECK), str(crc), "click",
                       str(CRC_CHECK), "check", str(MD5_CHECK), str(md5), "click", str(MD5_CHECK))
        if output:
            self.drive("settext", str(OUTPUT), wine_path(output))
        if append:
            self.drive("check", str(APPEND), "1", "click", str(APPEND))
        self.drive("check", str(DELETE_PARTS), "1", "click", str(JOIN), "wait-status", wanted, "120")

    def whole_md5_only(self, name, size=3_500_000):
        """A series with `md5sum name > name.md5`: the whole file's MD5 alone."""
        original, parts = self.series(name, size)
        with open(original + ".md5") as f:
            whole = f.readline()
        with open(original + ".md5", "w") as f:
            f.write(whole)
        return original, parts

    def assert_parts_kept(self, parts):
        for part in parts:
            self.assertTrue(os.path.exists(part), part)

    def damage(self, path):
        """One byte changed, the size kept."""
        with open(path, "r+b") as f:
            f.seek(4321)
            byte = f.read(1)
            f.seek(4321)
            f.write(bytes([byte[0] ^ 0x20]))

    def sums(self, name):
        """A series with sha1sum's list of its parts, sha256sum --tag's of its parts and
        sha512sum's of the whole file and its parts, and no other checksum file."""
        original, parts = self.series(name)
        os.remove(original + ".md5")
        with open(original, "wb") as f:  # the whole file again, for sha512sum
            for part in parts:
                with open(part, "rb") as p:
                    f.write(p.read())
        names = [os.path.basename(p) for p in parts]
        for tool, listed, ending in ((["sha1sum"], names, ".sha1"),
                                     (["sha256sum", "--tag"], names, ".sha256"),
                                     (["sha512sum"], [name] + names, ".sha512")):
            with open(original + ending, "wb") as f:
                subprocess.run(tool + listed, cwd=self.data, stdout=f, check=True)
        os.remove(original)
        return original, parts

    def sfv_only(self, name, size=3_500_000):
        """A series with an .sfv of its parts, and no other checksum file."""
        original, parts = self.series(name, size)
        os.remove(original + ".md5")
        write_sfv(original + ".sfv", parts)
        return original, parts

    def test_every_value_matches(self):
        original, parts = self.series("movie.avi")
        write_sfv(original + ".sfv", parts)
        self.join(original, "Files joined and verified against movie.avi.md5, movie.avi.sfv.")
        self.assertEqual(md5_of(original), self.expected)
        self.drive("wait-status", "Ready", "120")  # the list was cleared, the message transient
        for part in parts:  # the after-join actions ran
            self.assertFalse(os.path.exists(part), part)
        self.close()

    def test_one_byte_of_one_part_changed(self):
        original, parts = self.series("disk.iso")
        write_sfv(original + ".sfv", parts)
        with open(parts[2], "r+b") as f:
            f.seek(123_456)
            byte = f.read(1)
            f.seek(123_456)
            f.write(bytes([byte[0] ^ 0x20]))
        self.join(original, "1 part(s) do not match disk.iso.md5, disk.iso.sfv!")
        self.assertEqual(self.drive("count"), ["4"])  # not cleared
        self.assertEqual([self.drive("cell", str(i), "2")[0] for i in range(4)],
                         ["ok", "ok", "error", "ok"])
        self.assertEqual(self.text(MD5), md5_of(original))  # what was computed, as always
        self.assert_parts_kept(parts)  # "Delete parts" deleted nothing
        self.assertTrue(os.path.exists(original))
        self.close()

    def test_the_whole_file_md5_wrong(self):
        original, parts = self.series("data.bin", 2_500_000)
        md5 = original + ".md5"
        with open(md5) as f:
            lines = f.read().splitlines()
        lines[0] = "0" * 32 + lines[0][32:]
        with open(md5, "w") as f:
            f.write("\n".join(lines) + "\n")
        self.join(original, "The joined file does not match data.bin.md5!")
        self.assertEqual(md5_of(original), self.expected)
        self.assertEqual([self.drive("cell", str(i), "2")[0] for i in range(3)], ["ok"] * 3)
        self.assert_parts_kept(parts)
        self.close()

    def test_no_checksum_file_is_todays_join(self):
        original, parts = self.series("plain.bin", 2_500_000)
        os.remove(original + ".md5")
        self.join(original, "Files joined successfully!")
        self.assertEqual(md5_of(original), self.expected)
        self.close()

    def test_nothing_is_read_while_hashing_is_disabled(self):
        # Checksum files that all disagree.
        original, parts = self.series("off.bin", 2_500_000)
        with open(original + ".md5", "w") as f:
            f.write("".join("%s  %s\n" % ("0" * 32, os.path.basename(p)) for p in parts + [original]))
        with open(original + ".sfv", "w") as f:
            f.write("".join("%s 00000000\n" % os.path.basename(p) for p in parts))
        self.join(original, "Files joined successfully!", hashes=False)
        self.assertEqual(md5_of(original), self.expected)
        self.drive("wait-status", "Ready", "120")
        for part in parts:
            self.assertFalse(os.path.exists(part), part)
        self.close()

    def test_hostile_checksum_files(self):
        original, parts = self.series("big.bin", 2_500_000)
        with open(original + ".md5") as f:
            md5sum_lines = f.readlines()
        os.remove(original + ".md5")
        # Too large to be read (a sparse file past the limit of 64 MiB), though it would say
        # every part is damaged.
        with open(os.path.join(self.data, "huge.md5"), "w") as f:
            f.write("".join("%s  %s\n" % ("0" * 32, os.path.basename(p)) for p in parts))
            f.truncate((64 << 20) + 1)
        # Binary noise; 100,000 lines of which those that md5sum wrote count, each once however
        # often it stands there.
        with open(os.path.join(self.data, "noise.sfv"), "wb") as f:
            f.write(os.urandom(1 << 20))
        with open(os.path.join(self.data, "lines.md5"), "w") as f:
            f.write("".join("%08x\n" % i for i in range(100_000 - 10 * len(md5sum_lines))))
            f.write("".join(md5sum_lines * 10))
        # UTF-16, as some tools on Windows write it.
        write_sfv(os.path.join(self.data, "parts.sfv"), parts, "utf-16")
        self.join(original, "Files joined and verified against lines.md5, parts.sfv.")
        self.assertEqual(md5_of(original), self.expected)
        self.close()

    def test_parts_out_of_order_or_listed_twice_are_not_verified(self):
        original, parts = self.sfv_only("order.bin")
        for listing in ([0, 2, 1, 3], [0, 1, 1, 2, 3]):
            with self.subTest(listing=listing):
                # Written anew each time: the last run saved the hash menu as it left it.
                with open(os.path.join(self.app, "kelvane"), "wb") as f:
                    f.write(settings_record(auto_sort=0))
                # Each part matches its own entry; the output is not the file that was split.
                self.join(original, "Not verified: the parts are not listed once each in the "
                          "order of order.bin.sfv!", listed=[parts[i] for i in listing])
                self.assertEqual(self.drive("count"), [str(len(listing))])
                self.assert_parts_kept(parts)
                self.close()
                os.remove(original)

    def test_the_last_part_missing_from_the_folder_is_not_verified(self):
        original, parts = self.sfv_only("short.bin")
        os.remove(parts[-1])
        self.join(original, "Not verified: short.bin.sfv names parts that are not in the list!")
        self.assertEqual(self.drive("count"), [str(len(parts) - 1)])
        self.assert_parts_kept(parts[:-1])
        self.close()

    def test_the_series_files_are_read_whatever_else_the_folder_holds(self):
        original, parts = self.sfv_only("dl.bin")
        for i in range(16):  # other downloads' files, all sorting before the series' own
            with open(os.path.join(self.data, "a%02d.md5" % i), "w") as f:
                f.write("%s  other%d.bin\n" % ("0" * 32, i))
        self.damage(parts[2])
        self.join(original, "1 part(s) do not match dl.bin.sfv!")
        self.assert_parts_kept(parts)
        self.close()

    def test_seventeen_other_files_all_read(self):
        original, parts = self.series("dl17.bin")
        os.remove(original + ".md5")
        for i in range(16):  # other downloads' files
            with open(os.path.join(self.data, "other%02d.sha256" % i), "w") as f:
                f.write("%s  other%d.bin\n" % ("0" * 64, i))
        with open(os.path.join(self.data, "zz-checksums.sha256"), "wb") as f:
            subprocess.run(["sha256sum"] + [os.path.basename(p) for p in parts], cwd=self.data,
                           stdout=f, check=True)
        self.damage(parts[2])
        self.join(original, "1 part(s) do not match zz-checksums.sha256!")
        self.assert_parts_kept(parts)
        self.close()

    def test_append_mode_against_the_whole_file_by_the_series_name(self):
        original, parts = self.whole_md5_only("whole.bin")
        with open(parts[0], "rb") as f:
            first = f.read()
        with open(parts[1], "rb") as f:
            second = f.read()
        self.damage(parts[1])
        self.join(original, "The joined file does not match whole.bin.md5!", append=True)
        with open(parts[0], "rb") as f:
            self.assertTrue(f.read() == first)  # put back
        self.assert_parts_kept(parts)
        with open(parts[1], "wb") as f:
            f.write(second)
        self.drive("click", str(JOIN),
                   "wait-status", "Files joined and verified against whole.bin.md5.", "120")
        self.assertEqual(md5_of(parts[0]), self.expected)
        self.drive("wait-status", "Ready", "120")
        for part in parts[1:]:
            self.assertFalse(os.path.exists(part), part)
        self.close()

    def test_a_renamed_output_against_the_whole_file_by_the_series_name(self):
        original, parts = self.whole_md5_only("named.bin")
        renamed = os.path.join(self.data, "renamed.bin")
        self.damage(parts[1])
        self.join(original, "The joined file does not match named.bin.md5!", output=renamed)
        self.assertTrue(os.path.exists(renamed))  # kept for the user to look at
        self.assert_parts_kept(parts)
        self.close()

    def test_a_file_of_the_digest_alone(self):
        original, parts = self.series("digest.bin")
        os.remove(original + ".md5")
        sha256 = subprocess.run("cat %s | sha256sum" % " ".join(parts), shell=True, check=True,
                                capture_output=True, text=True).stdout.split()[0]
        with open(original + ".sha256", "w") as f:
            f.write(sha256)  # no line end
        self.damage(parts[1])
        self.join(original, "The joined file does not match digest.bin.sha256!")
        self.assert_parts_kept(parts)
        self.close()

    def test_an_empty_file_of_the_series(self):
        original, parts = self.series("empty.bin")
        os.remove(original + ".md5")
        open(original + ".sha256", "w").close()
        self.damage(parts[1])
        self.join(original, "Not verified: empty.bin.sha256 has no entry for the joined file or "
                  "its parts!")
        self.assertEqual([self.drive("cell", str(i), "2")[0] for i in range(4)], ["ok"] * 4)
        self.assert_parts_kept(parts)
        self.close()

    def test_per_part_files_with_the_last_part_absent(self):
        original = make_series(self.data, "show.mkv", 4 * PART_SIZE, PART_SIZE)
        os.remove(original)
        parts = sorted(os.path.join(self.data, p) for p in os.listdir(self.data))
        for part in parts:
            with open(part + ".md5", "wb") as f:
                subprocess.run(["md5sum", os.path.basename(part)], cwd=self.data, stdout=f,
                               check=True)
        os.remove(parts[3])
        os.remove(parts[3] + ".md5")
        self.join(original, "Not verified: the checksum files do not show that the last listed "
                  "part is the last one!")
        self.assertEqual(os.path.getsize(original), 3 * PART_SIZE)
        self.assert_parts_kept(parts[:3])
        self.close()

    def test_twenty_per_part_md5_files(self):
        original = make_series(self.data, "many.bin", 20 * 100_000 - 7, 100_000)
        os.remove(original)
        parts = sorted(os.path.join(self.data, p) for p in os.listdir(self.data))
        self.assertEqual(len(parts), 20)
        for part in parts:
            with open(part + ".md5", "wb") as f:
                subprocess.run(["md5sum", os.path.basename(part)], cwd=self.data, stdout=f,
                               check=True)
        self.damage(parts[17])
        self.join(original, "1 part(s) do not match many.bin.018.md5!")
        self.assert_parts_kept(parts)
        self.close()

    def test_an_sfv_over_one_mebibyte_is_read(self):
        original, parts = self.sfv_only("large.bin")
        with open(original + ".sfv", "ab") as f:
            f.write(b";" * ((1 << 20) + 1 - f.tell()))
        self.assertEqual(os.path.getsize(original + ".sfv"), (1 << 20) + 1)
        self.damage(parts[1])
        self.join(original, "1 part(s) do not match large.bin.sfv!")
        self.assert_parts_kept(parts)
        self.close()

    def test_an_sfv_in_the_ansi_code_page(self):
        original, parts = self.series("Caf\u00e9.avi")
        os.remove(original + ".md5")
        write_sfv(original + ".sfv", parts, "cp1252")
        self.damage(parts[0])
        self.join(original, "1 part(s) do not match Caf\u00e9.avi.sfv!")
        self.assert_parts_kept(parts)
        self.close()

    def test_sums_of_every_kind_verify_with_both_boxes_off(self):
        original, parts = self.sums("sums.bin")
        self.join(original, "Files joined and verified against sums.bin.sha1, sums.bin.sha256, "
                  "sums.bin.sha512.", crc=0, md5=0)
        self.assertEqual(md5_of(original), self.expected)
        self.assertEqual([self.text(CRC), self.text(MD5)], ["", ""])  # the panel shows neither
        self.drive("wait-status", "Ready", "120")
        for part in parts:
            self.assertFalse(os.path.exists(part), part)
        self.close()

    def test_one_byte_of_a_part_changed_under_sums(self):
        original, parts = self.sums("bad.bin")
        self.damage(parts[1])
        self.join(original, "1 part(s) do not match bad.bin.sha1, bad.bin.sha256, bad.bin.sha512!",
                  md5=0)
        self.assertEqual([self.drive("cell", str(i), "2")[0] for i in range(4)],
                         ["ok", "error", "ok", "ok"])
        self.assertEqual(self.text(MD5), "")
        self.assertNotEqual(self.text(CRC), "")
        self.assert_parts_kept(parts)
        self.close()

    def test_a_sha256sums_of_other_files_too_and_an_md5_with_crc32_ticked_only(self):
        original, parts = self.series("list.bin")
        for other in ("other.iso", "readme.txt"):
            with open(os.path.join(self.data, other), "wb") as f:
                f.write(other.encode() * 1000)
        with open(os.path.join(self.data, "SHA256SUMS"), "wb") as f:
            subprocess.run(["sha256sum", "other.iso"] + [os.path.basename(p) for p in parts] +
                           ["readme.txt"], cwd=self.data, stdout=f, check=True)
        self.damage(parts[3])
        self.join(original, "1 part(s) do not match list.bin.md5, SHA256SUMS!", md5=0)
        self.assertEqual([self.drive("cell", str(i), "2")[0] for i in range(4)],
                         ["ok", "ok", "ok", "error"])
        self.assertEqual(self.text(MD5), "")  # computed for the .md5, not shown
        self.assert_parts_kept(parts)
        self.close()

    def test_append_mode_puts_back_a_first_part_that_does_not_match(self):
        original, parts = self.series("app.bin")
        write_sfv(original + ".sfv", parts)
        with open(parts[0], "rb") as f:
            first = f.read()
        with open(parts[2], "rb") as f:
            third = f.read()
        self.damage(parts[2])
        self.start(wine_path(parts[0]))
        self.drive("click", str(DISABLE_HASH), "check", str(CRC_CHECK), "1", "click", str(CRC_CHECK),
                   "check", str(MD5_CHECK), "1", "click", str(MD5_CHECK),
                   "check", str(APPEND), "1", "click", str(APPEND), "check", str(DELETE_PARTS), "1")
        self.drive("click", str(JOIN),
                   "wait-status", "1 part(s) do not match app.bin.md5, app.bin.sfv!", "120")
        with open(parts[0], "rb") as f:
            self.assertTrue(f.read() == first)
        self.assert_parts_kept(parts)
        # Repaired, the part verifies, and the join is kept.
        with open(parts[2], "wb") as f:
            f.write(third)
        self.drive("click", str(JOIN),
                   "wait-status", "Files joined and verified against app.bin.md5, app.bin.sfv.", "120")
        self.assertEqual(md5_of(parts[0]), self.expected)
        self.drive("wait-status", "Ready", "120")
        for part in parts[1:]:
            self.assertFalse(os.path.exists(part), part)
        self.close()


if __name__ == "__main__":
    main()
