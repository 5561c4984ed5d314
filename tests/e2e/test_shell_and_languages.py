"""The .001 association as the shell uses it, and a translation chosen, saved and restored."""
import os
import re
import subprocess
import tempfile

from kelvane_e2e import KelvaneCase, ids, main, make_series, wine_path

ASSOCIATE, AUTO, STATUS, JOIN = ids.IDM_ASSOCIATE, ids.IDC_AUTO_SORT, ids.IDC_STATUS, ids.IDC_JOIN
USER_CLASSES, MACHINE_CLASSES = "HKCU\\Software\\Classes", "HKLM\\Software\\Classes"
PROG_ID = "Quillmor.Kelvane.001"


class ShellAndLanguages(KelvaneCase):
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
        return values[0][2].strip() if values and len(values[0]) == 3 else ""

    def shell_open(self, path, then=()):
        """Starts what the association says for `path`, as the shell does, and returns what the
        driver's steps `then`, taken as soon as the window is there, print (see start). (Wine 8's
        shell reads only the machine's classes, not the user's, so it cannot be asked itself.)"""
        command = self.reg_query(USER_CLASSES + "\\" + PROG_ID + "\\shell\\open\\command")
        self.assertIsNotNone(command)
        args = [a.replace("%1", wine_path(path)) for a in re.findall(r'"([^"]*)"', command)]
        self.assertEqual(args[0], wine_path(os.path.join(self.app, "kelvane.exe")))
        return self.start(*args[1:], then=then)

    def remove_association(self):
        for key in (".001", PROG_ID):
            subprocess.run(["wine", "reg", "delete", USER_CLASSES + "\\" + key, "/f"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env,
                           timeout=120)

    def test_opening_a_first_part_through_the_association(self):
        self.remove_association()  # one a failed run left in the prefix
        self.addCleanup(self.remove_association)
        original = make_series(self.data, "film.mkv", 2_500_000, 1_000_000)
        self.start()
        self.drive("click", str(ASSOCIATE))
        self.close()
        # The user's own classes, which a standard user may change, not the machine's.
        self.assertEqual(self.reg_query(USER_CLASSES + "\\.001"), PROG_ID)
        self.assertIsNone(self.reg_query(MACHINE_CLASSES + "\\.001"))
        self.assertEqual(self.shell_open(original + ".001", then=("count", "text", str(STATUS))),
                         ["3", "Files auto loaded: 3"])
        self.drive("click", str(ASSOCIATE))  # checked at start-up: this removes it
        self.close()
        for key in (".001", PROG_ID):
            self.assertIsNone(self.reg_query(USER_CLASSES + "\\" + key), key)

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
