"""The release archives of make dist as a user gets them: each unpacks into one folder whose
stripped kelvane.exe carries its manifest and version, starts under Wine and loads a series."""
import glob
import hashlib
import os
import re
import struct
import zipfile
import xml.etree.ElementTree as ET

from kelvane_e2e import BUILD, KelvaneCase, ids, main, make_series, wine_path

SOURCE = os.environ.get("KELVANE_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
DIST = os.path.join(SOURCE, "build", "dist")
MACHINES = {"win64": 0x8664, "win32": 0x14C}
# The archive of the build under test; its kelvane.exe runs in that build's Wine prefix.
PLATFORM = os.path.basename(os.path.normpath(BUILD))
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # Windows 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # Windows 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
}
NS = {"asm1": "urn:schemas-microsoft-com:asm.v1", "asm3": "urn:schemas-microsoft-com:asm.v3",
      "compat": "urn:schemas-microsoft-com:compatibility.v1",
      "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
      "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}
STATUS = ids.IDC_STATUS


def project_version():
    """The version as CMakeLists.txt sets it, the one place it is given."""
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        return re.search(r"project\(Kelvane VERSION ([0-9.]+)", f.read()).group(1)


def pe_header(data):
    """The machine, the number of COFF symbols and the section names of a PE file."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0"
    machine, sections, _, table, symbols, optional = struct.unpack_from("<HHIIIH", data, pe + 4)
    first = pe + 24 + optional
    names = []
    for i in range(sections):
        name = data[first + 40 * i:first + 40 * i + 8].rstrip(b"\0")
        if name.startswith(b"/"):  # a long name, kept in the string table after the symbols
            start = table + 18 * symbols + int(name[1:])
            name = data[start:data.index(b"\0", start)]
        names.append(name.decode("ascii", "replace"))
    return machine, symbols, names


class ReleaseArchives(KelvaneCase):
    def unpack(self, platform):
        archive = os.path.join(DIST, "kelvane-%s-%s.zip" % (project_version(), platform))
        self.assertTrue(os.path.isfile(archive), "no %s: run make dist" % archive)
        with zipfile.ZipFile(archive) as z:
            names = z.namelist()
            z.extractall(self.root)
        return names

    def test_checksums_list_both_archives(self):
        names = {"kelvane-%s-%s.zip" % (project_version(), p) for p in MACHINES}
        with open(os.path.join(DIST, "SHA256SUMS")) as f:
            listed = dict(reversed(line.split()) for line in f if line.strip())
        self.assertEqual(set(listed), names)
        name = "kelvane-%s-%s.zip" % (project_version(), PLATFORM)
        with open(os.path.join(DIST, name), "rb") as f:
            self.assertEqual(listed[name], hashlib.sha256(f.read()).hexdigest())

    def test_the_archive_unpacks_into_a_program_that_joins(self):
        version = project_version()
        shipped = sorted(os.path.basename(p)
                         for p in glob.glob(os.path.join(SOURCE, "lang", "*.lng")))
        if shipped:  # the translators' template ships with the translations
            shipped.append("English.lng.template")
        folder = "kelvane-%s-%s" % (version, PLATFORM)
        names = self.unpack(PLATFORM)
        self.assertTrue(all(n.startswith(folder + "/") for n in names), names)
        files = sorted(n[len(folder) + 1:] for n in names if not n.endswith("/"))
        self.assertEqual(files, sorted(["kelvane.exe", "README.txt"] +
                                       ["lang/" + n for n in shipped]))
        self.app = os.path.join(self.root, folder)
        exe = os.path.join(self.app, "kelvane.exe")
        with open(exe, "rb") as f:
            found, symbols, sections = pe_header(f.read())
        self.assertEqual(found, MACHINES[PLATFORM])
        self.assertEqual(symbols, 0)  # stripped: no symbols, no debug sections
        self.assertFalse([s for s in sections if s.startswith(".debug")], sections)
        with open(os.path.join(self.app, "README.txt"), "rb") as f:
            self.assertNotIn(b"\n", f.read().replace(b"\r\n", b""))

        info = dict(line.split("=", 1)
                    for line in self.drive("file-version", wine_path(exe)))
        self.assertEqual(info["ProductName"], "Kelvane")
        self.assertEqual(info["CompanyName"], "Quillmor")  # the maker, as in the ProgID
        self.assertEqual(info["ProductVersion"], version)
        self.assertEqual(info["FileVersion"], version)
        self.assertEqual(info["FixedFileVersion"], version + ".0")
        self.assertTrue(info["FileDescription"])

        manifest = ET.fromstring("\n".join(self.drive("manifest", wine_path(exe))).encode())
        identity = manifest.find("asm1:assemblyIdentity", NS)
        self.assertEqual(identity.get("version"), version + ".0")
        supported = {e.get("Id") for e in manifest.iterfind(".//compat:supportedOS", NS)}
        self.assertEqual(supported, SUPPORTED_OS)
        settings = manifest.find("asm3:application/asm3:windowsSettings", NS)
        self.assertEqual(settings.find("ws2005:dpiAware", NS).text.strip(), "true")
        awareness = settings.find("ws2016:dpiAwareness", NS).text
        self.assertEqual(awareness.split(",")[0].strip(), "PerMonitorV2")

        original = make_series(self.data, "film-%s.mkv" % PLATFORM, 2_500_000, 1_000_000)
        shown = self.start(wine_path(original + ".001"), then=("count", "text", str(STATUS)))
        self.assertEqual(shown, ["3", "Files auto loaded: 3"])
        self.close()


if __name__ == "__main__":
    main()
