"""Odd and large input: unusual paths, a part over 4 GiB."""
import hashlib
import os
import zlib

from kelvane_e2e import KelvaneCase, ids, main, make_series, md5_of, wine_path

JOIN, STATUS, OUTPUT, APPEND = ids.IDC_JOIN, ids.IDC_STATUS, ids.IDC_OUTPUT_PATH, ids.IDC_APPEND
CRC_CHECK, MD5_CHECK = ids.IDC_CRC_CHECK, ids.IDC_MD5_CHECK
CRC, MD5 = ids.IDC_CRC_RESULT, ids.IDC_MD5_RESULT
DISABLE_HASH = ids.IDM_DISABLE_HASH


def hashes_of_zeros_and(size, tail):
    """CRC-32 and MD5 of `size` zero bytes followed by `tail`, as kelvane.exe shows them."""
    md5, crc, block = hashlib.md5(), 0, bytes(1 << 20)
    for _ in range(size // len(block)):
        md5.update(block)
        crc = zlib.crc32(block, crc)
    md5.update(bytes(size % len(block)) + tail)
    crc = zlib.crc32(bytes(size % len(block)) + tail, crc)
    return "%08x" % crc, md5.hexdigest()


class OddInput(KelvaneCase):
    def test_paths_with_spaces_commas_other_scripts_and_over_300_characters(self):
        folder = os.path.join(self.data, "with spaces, and commas", "Ünïcödé 日本語 Ελληνικά",
                              "x" * 120, "y" * 120)
        os.makedirs(folder)
        original = make_series(folder, "ファイル, one.bin", 2_200_000, 1_000_000)
        self.assertGreater(len(wine_path(original + ".001")), 300)
        expected = md5_of(original)
        os.remove(original)
        self.start(wine_path(original + ".001"))
        self.assertEqual(self.drive("count"), ["3"])
        self.assertEqual(self.text(OUTPUT), wine_path(original))
        self.drive("click", str(JOIN), "wait-status", "Files joined successfully!", "120")
        self.assertEqual(md5_of(original), expected)
        self.close()

    def test_a_part_over_4_gib_joined_and_appended_to_with_both_hashes(self):
        size = (4 << 30) + (1 << 20)
        crc, md5 = hashes_of_zeros_and(size, b"tail")
        for append in (False, True):
            with self.subTest(append=append):
                for settings in ("kelvane", "strings"):  # each run starts from the defaults
                    if os.path.exists(os.path.join(self.app, settings)):
                        os.remove(os.path.join(self.app, settings))
                first = os.path.join(self.data, "huge.001")
                with open(first, "wb") as f:  # sparse: it takes no room until it is written
                    f.truncate(size)
                with open(os.path.join(self.data, "huge.002"), "wb") as f:
                    f.write(b"tail")
                out = first if append else os.path.join(self.data, "huge")
                self.start(wine_path(first))
                self.assertEqual(self.drive("count"), ["2"])
                self.drive("click", str(DISABLE_HASH), "check", str(CRC_CHECK), "1",
                           "click", str(CRC_CHECK), "check", str(MD5_CHECK), "1",
                           "click", str(MD5_CHECK))
                if append:
                    self.drive("check", str(APPEND), "1", "click", str(APPEND))
                # Over 4 GiB written and hashed: on a slow disk of a busy machine, minutes.
                self.drive("click", str(JOIN), "wait-status", "Files joined successfully!", "600")
                self.assertEqual(os.path.getsize(out), size + 4)
                with open(out, "rb") as f:
                    f.seek(-5, os.SEEK_END)
                    self.assertEqual(f.read(), b"\0tail")
                self.assertEqual((self.text(CRC), self.text(MD5)), (crc, md5))
                os.remove(out)
                self.close()

if __name__ == "__main__":
    main()
