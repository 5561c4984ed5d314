"""The .001 association as the shell uses it, and a translation chosen, saved and restored."""
import os
import subprocess
import tempfile

from kelvane_e2e import KelvaneCase, ids, main, make_series, wine_path

ASSOCIATE, AUTO, STATUS, JOIN = ids.IDM_ASSOCIATE, ids.IDC_AUTO_SORT, ids.IDC_STATUS, ids.IDC_JOIN
USER_CLASSES, MACHINE_CLASSES = "HKCU\\Software\\Classes", "HKLM\\Software\\Classes"


class ShellAndLanguages(KelvaneCase):
    def shell_open(self, path):
        """Opens a file the way Explorer does, through its association; `start` may stay
        until what it started has ended, so it is not waited for."""
        starter = self.wine("start", "/unix", path)
        self.addCleanup(lambda: starter.poll() is None and (starter.kill() or starter.wait()))
        return starter

    def reg_query(self, key):
        """The default value of a registry key as `reg query` shows it, or None without the key."""
        with tempfile.TemporaryFile() as out:
            code = subprocess.run(["wine", "reg", "query", key, "/ve"], stdout=out,
                                  stderr=subprocess.DEVNULL, env=self.env, timeout=120).returncode
            out.seek(0)
            lines = out.read().decode("utf-8", "replace").splitlines()
        if code != 0:
            return None
        values = [line.split(None, 2) for line in lines if "REG_" in line]
        return values[0][2] if values and len(values[0]) == 3 else ""

    def test_opening_a_first_part_through_the_shell(self):
        original = make_series(self.data, "film.mkv", 2_500_000, 1_000_000)
        self.start()
        self.drive("click", str(ASSOCIATE))
        self.close()
        # The user's own classes, which a standard user may change, not the machine's.
        self.assertEqual(self.reg_query(USER_CLASSES + "\\.001"), "Quillmor.Kelvane.001")
        self.assertIsNone(self.reg_query(MACHINE_CLASSES + "\\.001"))
        self.shell_open(original + ".001")
        self.drive("wait-window", "60")
        self.assertEqual(self.drive("count"), ["3"])
        self.assertEqual(self.text(STATUS), "Files auto loaded: 3")
        self.drive("click", str(ASSOCIATE))  # checked at start-up: this removes it
        self.drive("close", "30")
        self.assertIsNone(self.reg_query(USER_CLASSES + "\\.001"))
        self.assertIsNone(self.reg_query(USER_CLASSES + "\\Quillmor.Kelvane.001"))
        self.shell_open(original + ".001")
        with self.assertRaises(AssertionError):
            self.drive("wait-window", "5")

    def test_translation_is_listed_applied_and_restored(self):
        lang = os.path.join(self.app, "lang")
        os.makedirs(lang)
        content = ("[translation]\r\nlang=Deutsch\r\nlaid=1031\r\n[controls]\r\n000=Automatisch\r\n"
                   "[messages]\r\n003=Bereit\r\n[join_button]\r\n001=&Verbinden\r\n")
        with open(os.path.join(lang, "deutsch.lng"), "wb") as f:
            f.write(b"\xff\xfe" + content.encode("utf-16-le"))
        self.start()
        self.drive("move", "150", "120", "click", str(ids.IDM_LANGUAGE_FIRST))
        self.assertEqual(self.text(AUTO), "Automatisch")
        self.assertEqual(self.text(JOIN), "&Verbinden")
        self.assertEqual(self.text(STATUS), "Bereit")
        self.close()
        self.start()
        self.assertEqual(self.text(AUTO), "Automatisch")
        self.assertEqual(self.drive("rect"), ["150 120"])
        self.close()


if __name__ == "__main__":
    main()
