"""End-to-end runs of kelvane.exe as a user makes them."""
import os
import shutil

from kelvane_e2e import (IDNO, IDYES, KelvaneCase, crc_of, ids, main, make_series, md5_of,
                         settings_record, wine_path)

JOIN, APPEND, STATUS, OUTPUT = ids.IDC_JOIN, ids.IDC_APPEND, ids.IDC_STATUS, ids.IDC_OUTPUT_PATH
CRC_CHECK, MD5_CHECK = ids.IDC_CRC_CHECK, ids.IDC_MD5_CHECK
CRC, MD5 = ids.IDC_CRC_RESULT, ids.IDC_MD5_RESULT
OPEN_FILE, BROWSE, DELETE_PARTS = ids.IDC_OPEN_FILE, ids.IDC_BROWSE, ids.IDC_DELETE_PARTS
DISABLE_HASH, TOPMOST = ids.IDM_DISABLE_HASH, ids.IDM_TOPMOST
KEY_J = 0x4A


class UserRuns(KelvaneCase):
    def test_first_part_on_the_command_line_loads_joins_and_hashes(self):
        original = make_series(self.data, "movie.bin", 3_500_000, 1_000_000)
        os.rename(original, original + ".orig")
        shown = self.start(wine_path(original + ".001"), then=("count", "text", str(STATUS)))
        self.assertEqual(shown, ["4", "Files auto loaded: 4"])
        self.assertEqual(self.text(OUTPUT), wine_path(original))
        self.drive("click", str(DISABLE_HASH), "check", str(CRC_CHECK), "1", "click", str(CRC_CHECK),
                   "check", str(MD5_CHECK), "1", "click", str(MD5_CHECK))
        self.drive("key", str(KEY_J), "wait-status", "Files joined successfully!", "120")
        self.assertEqual(md5_of(original), md5_of(original + ".orig"))
        self.assertEqual(self.text(MD5), md5_of(original + ".orig"))
        self.assertEqual(self.text(CRC), crc_of(original + ".orig"))
        self.assertEqual(self.drive("count"), ["0"])  # the list is cleared after the join
        self.close()

    def test_append_mode_on_a_copy_of_a_series(self):
        original = make_series(self.data, "data", 2_200_000, 1_000_000)
        expected = md5_of(original)
        self.start(wine_path(original + ".001"))
        self.drive("check", str(APPEND), "1", "click", str(APPEND))
        self.assertEqual(self.text(OUTPUT), wine_path(original + ".001"))
        self.drive("click", str(JOIN), "wait-status", "Files joined successfully!", "120")
        self.assertEqual(md5_of(original + ".001"), expected)
        self.assertEqual(os.path.getsize(original + ".003"), 200_000)  # parts untouched
        self.close()

    def test_delete_parts_moves_them_to_the_recycle_bin(self):
        original = make_series(self.data, "r.bin", 2_500_000, 1_000_000)
        parts = {p: md5_of(original + p) for p in (".001", ".002", ".003")}
        expected = md5_of(original)
        os.remove(original)
        self.start(wine_path(original + ".001"))
        self.drive("check", str(DELETE_PARTS), "1", "click", str(JOIN),
                   "wait-status", "Files joined successfully!", "120")
        self.assertEqual(md5_of(original), expected)
        self.assertEqual(sorted(os.listdir(self.data)), ["r.bin"])
        self.assertEqual({os.path.splitext(name)[1]: md5_of(os.path.join(self.trash, name))
                          for name in os.listdir(self.trash)}, parts)
        self.close()

    def test_overwrite_question_answered_no_then_yes(self):
        original = make_series(self.data, "x.iso", 1_500_000, 1_000_000)
        shutil.move(original, original + ".orig")
        with open(original, "wb") as f:
            f.write(b"keep me")
        self.start(wine_path(original + ".001"))
        self.drive("click", str(JOIN))
        self.assertEqual(self.drive("answer", str(IDNO), "120"),
                         ["Output file already exists. Do you wish to overwrite file?"])
        self.drive("wait-status", "Ready", "120")
        with open(original, "rb") as f:
            self.assertEqual(f.read(), b"keep me")
        self.drive("click", str(JOIN), "answer", str(IDYES), "120",
                   "wait-status", "Files joined successfully!", "120")
        self.assertEqual(md5_of(original), md5_of(original + ".orig"))
        self.close()

    def test_relative_paths_from_a_console_then_a_file_dialog_then_delete_parts(self):
        # The same names in two folders; started in the one, the user browses to the other.
        here, there = os.path.join(self.data, "here"), os.path.join(self.data, "there")
        os.makedirs(here)
        os.makedirs(there)
        original = make_series(here, "r", 1_500_000, 1_000_000)
        make_series(there, "r", 700_000, 500_000)
        untouched = {n: md5_of(os.path.join(there, n)) for n in ("r", "r.001", "r.002")}
        with open(os.path.join(self.app, "kelvane"), "wb") as f:
            f.write(settings_record(recycle_bin=0))  # parts deleted for good
        self.start("r.001", "r.002", cwd=here)
        self.assertEqual(self.drive("count"), ["2"])
        out = os.path.join(there, "joined")
        self.drive("click", str(BROWSE), "choose-file", wine_path(there), "120",
                   "choose-file", "joined", "120")
        self.wait_text(OUTPUT, wine_path(out))
        self.drive("check", str(DELETE_PARTS), "1", "click", str(JOIN),
                   "wait-status", "Files joined successfully!", "120")
        self.assertEqual(md5_of(out), md5_of(original))
        self.assertFalse(os.path.exists(original + ".001"))
        self.assertFalse(os.path.exists(original + ".002"))
        self.assertEqual({n: md5_of(os.path.join(there, n)) for n in untouched}, untouched)
        self.close()

    def test_second_start_shows_what_the_first_saved(self):
        self.start()
        self.drive("move", "210", "140", "click", str(TOPMOST), "check", str(OPEN_FILE), "1",
                   "click", str(DISABLE_HASH), "check", str(CRC_CHECK), "1")
        self.close()
        settings = os.path.join(self.app, "kelvane")
        with open(settings, "rb") as f:
            saved = f.read()
        self.assertEqual(len(saved), 40)
        self.assertEqual((saved[7], saved[10], saved[12]), (1, 1, 1))  # topmost, panel, open file
        self.assertEqual(os.path.getsize(os.path.join(self.app, "strings")), 6)
        self.start()
        self.assertEqual(self.drive("rect"), ["210 140"])
        self.assertEqual(self.drive("visible", str(CRC_CHECK), "checked", str(OPEN_FILE),
                                    "checked", str(CRC_CHECK)), ["1", "1", "1"])
        self.close()
        with open(settings, "rb") as f:
            self.assertEqual(f.read(), saved)  # what was restored is saved again


if __name__ == "__main__":
    main()
