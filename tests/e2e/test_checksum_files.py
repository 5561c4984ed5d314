"""Joins checked against the checksum files that came with the parts: an .md5 made by md5sum
and an .sfv made by the small writer below."""
import os
import subprocess
import zlib

from kelvane_e2e import KelvaneCase, ids, main, make_series, md5_of, wine_path

JOIN, STATUS, MD5 = ids.IDC_JOIN, ids.IDC_STATUS, ids.IDC_MD5_RESULT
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

    def join(self, original, wanted, hashes=True):
        self.start(wine_path(original + ".001"))
        if hashes:
            self.drive("click", str(DISABLE_HASH), "check", str(CRC_CHECK), "1", "click", str(CRC_CHECK),
                       "check", str(MD5_CHECK), "1", "click", str(MD5_CHECK))
        self.drive("check", str(DELETE_PARTS), "1", "click", str(JOIN), "wait-status", wanted, "120")

    def assert_parts_kept(self, parts):
        for part in parts:
            self.assertTrue(os.path.exists(part), part)

    def test_every_value_matches(self):
        original, parts = self.series("movie.avi")
        write_sfv(original + ".sfv", parts)
        self.join(original, "Files joined and verified against movie.avi.md5, movie.avi.sfv.")
        self.assertEqual(md5_of(original), self.expected)
        self.drive("wait-status", "Ready", "30")  # the list was cleared, the message transient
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
        self.drive("wait-status", "Ready", "30")
        for part in parts:
            self.assertFalse(os.path.exists(part), part)
        self.close()

    def test_hostile_checksum_files(self):
        original, parts = self.series("big.bin", 2_500_000)
        with open(original + ".md5") as f:
            md5sum_lines = f.readlines()
        os.remove(original + ".md5")
        # Too large to be read, though it would say every part is damaged.
        with open(os.path.join(self.data, "huge.md5"), "w") as f:
            f.write("".join("%s  %s\n" % ("0" * 32, os.path.basename(p)) for p in parts))
            f.write("x" * (2 << 20) + "\n")
        # Binary noise; 100,000 lines (just under the size limit) of which those that md5sum
        # wrote count, each once however often it stands there.
        with open(os.path.join(self.data, "noise.sfv"), "wb") as f:
            f.write(os.urandom(1 << 20))
        with open(os.path.join(self.data, "lines.md5"), "w") as f:
            f.write("".join("%08x\n" % i for i in range(100_000 - 10 * len(md5sum_lines))))
            f.write("".join(md5sum_lines * 10))
        self.assertLess(os.path.getsize(os.path.join(self.data, "lines.md5")), 1 << 20)
        # UTF-16, as some tools on Windows write it.
        write_sfv(os.path.join(self.data, "parts.sfv"), parts, "utf-16")
        self.join(original, "Files joined and verified against lines.md5, parts.sfv.")
        self.assertEqual(md5_of(original), self.expected)
        self.close()

if __name__ == "__main__":
    main()
