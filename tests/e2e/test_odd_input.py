"""Odd and large input: unusual paths, a part over 4 GiB."""
import os
import shutil

from kelvane_e2e import KelvaneCase, crc_of, main, make_series, md5_of, wine_path

JOIN, STATUS, OUTPUT = 1027, 1026, 1004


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

    def test_a_part_over_4_gib(self):
        first = os.path.join(self.data, "huge.001")
        with open(first, "wb") as f:  # sparse: it takes no room until it is read
            f.truncate((4 << 30) + (1 << 20))
        with open(os.path.join(self.data, "huge.002"), "wb") as f:
            f.write(b"tail")
        out = os.path.join(self.data, "huge")
        self.start(wine_path(first))
        self.assertEqual(self.drive("count"), ["2"])
        self.drive("click", str(JOIN), "wait-status", "Files joined successfully!", "300")
        self.assertEqual(os.path.getsize(out), (4 << 30) + (1 << 20) + 4)
        with open(out, "rb") as f:
            f.seek(-4, os.SEEK_END)
            self.assertEqual(f.read(), b"tail")
        os.remove(out)
        self.close()


if __name__ == "__main__":
    main()
