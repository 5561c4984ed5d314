"""The .001 association as the shell uses it, and a translation chosen, saved and restored."""
import os

from kelvane_e2e import KelvaneCase, ids, main, make_series, wine_path

ASSOCIATE, AUTO, STATUS, JOIN = ids.IDM_ASSOCIATE, ids.IDC_AUTO_SORT, ids.IDC_STATUS, ids.IDC_JOIN


class ShellAndLanguages(KelvaneCase):
    def shell_open(self, path):
        """Opens a file the way Explorer does, through its association; `start` may stay
        until what it started has ended, so it is not waited for."""
        starter = self.wine("start", "/unix", path)
        self.addCleanup(lambda: starter.poll() is None and (starter.kill() or starter.wait()))
        return starter

    def test_opening_a_first_part_through_the_shell(self):
        original = make_series(self.data, "film.mkv", 2_500_000, 1_000_000)
        self.start()
        self.drive("click", str(ASSOCIATE))
        self.close()
        self.shell_open(original + ".001")
        self.drive("wait-window", "60")
        self.assertEqual(self.drive("count"), ["3"])
        self.assertEqual(self.text(STATUS), "Files auto loaded: 3")
        self.drive("click", str(ASSOCIATE))  # checked at start-up: this removes it
        self.drive("close", "30")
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
