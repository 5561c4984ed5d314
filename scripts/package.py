#!/usr/bin/env python3
"""Packs one build of kelvane.exe for users: NAME.zip holding the folder NAME with the stripped
kelvane.exe, README.txt and lang/ (the translations and the translators' template). Then writes
SHA256SUMS beside the archives of this version."""
import argparse
import glob
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--exe", required=True)
    p.add_argument("--strip", required=True, help="the toolchain's strip")
    p.add_argument("--version", required=True)
    p.add_argument("--platform", required=True, help="win64 or win32")
    p.add_argument("--readme", required=True)
    p.add_argument("--lang", required=True, help="the folder of the shipped *.lng files")
    p.add_argument("--template", default="", help="the translators' template, when the build made one")
    p.add_argument("--out", required=True)
    a = p.parse_args()

    name = "kelvane-%s-%s" % (a.version, a.platform)
    files = []  # (path in the archive, bytes)
    with tempfile.TemporaryDirectory() as work:
        exe = os.path.join(work, "kelvane.exe")
        shutil.copyfile(a.exe, exe)
        subprocess.run([a.strip, "--strip-all", exe], check=True)
        with open(exe, "rb") as f:
            files.append(("kelvane.exe", f.read()))
    with open(a.readme, "rb") as f:
        # Notepad before Windows 10 shows only CR LF as a line end.
        files.append(("README.txt", f.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")))
    languages = sorted(glob.glob(os.path.join(a.lang, "*.lng")))
    if a.template:
        if not os.path.isfile(a.template):
            sys.exit("no translators' template at " + a.template)
        languages.append(a.template)
    for path in languages:
        with open(path, "rb") as f:
            files.append(("lang/" + os.path.basename(path), f.read()))

    os.makedirs(a.out, exist_ok=True)
    archive = os.path.join(a.out, name + ".zip")
    # Every entry takes the time the program was built.
    built = time.localtime(os.path.getmtime(a.exe))[:6]
    with zipfile.ZipFile(archive + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        folders = [name + "/"] + ([name + "/lang/"] if languages else [])
        for folder in folders:
            z.writestr(zipfile.ZipInfo(folder, date_time=built), b"")
        for inside, data in files:
            info = zipfile.ZipInfo(name + "/" + inside, date_time=built)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, data)
    os.replace(archive + ".part", archive)

    sums = []
    for path in sorted(glob.glob(os.path.join(a.out, "kelvane-%s-*.zip" % a.version))):
        with open(path, "rb") as f:
            sums.append("%s  %s\n" % (hashlib.sha256(f.read()).hexdigest(), os.path.basename(path)))
    with open(os.path.join(a.out, "SHA256SUMS"), "w", newline="\n") as f:
        f.writelines(sums)
    print(archive)


if __name__ == "__main__":
    main()
