#!/usr/bin/python3
"""The build installed as a user or a packager installs it.

`cmake --install` with DESTDIR into a temporary folder must lay out exactly the program, the server
and its systemd unit, the clipboard keeper, the desktop entry, the metainfo, the icon (SVG and every
PNG size, each of its own size) and the compiled translations; the desktop entry and the metainfo
must pass their validators; and a release made by scripts/package.sh must carry the clipboard keeper.

usage: install_test.py CMAKE BUILD_DIR PACKAGE_SH
"""
import os
import struct
import subprocess
import sys
import tarfile
import tempfile
import unittest

CMAKE, BUILD, PACKAGE = sys.argv[1:4]
PREFIX = "usr"
APP = "app.tovrik.Tovrik"
KEEPER = "libexec/tovrik/tovrik-clipboard-keeper"
PROGRAMS = ["bin/tovrik", "bin/tovrik-server", KEEPER]
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]
DATA = [f"share/applications/{APP}.desktop", f"share/metainfo/{APP}.metainfo.xml",
        f"share/icons/hicolor/scalable/apps/{APP}.svg", "lib/systemd/system/tovrik-server.service"]
ICONS = {size: f"share/icons/hicolor/{size}x{size}/apps/{APP}.png" for size in ICON_SIZES}
# Compiled translations go along when the build made them.
OPTIONAL_FOLDER = "share/tovrik/translations/"


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="tovrik-install-")
        cls.root = os.path.join(cls.tmp.name, "root")
        env = dict(os.environ, DESTDIR=cls.root)
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", "/" + PREFIX], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        cls.prefix = os.path.join(cls.root, PREFIX)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def path(self, relative):
        return os.path.join(self.prefix, relative)

    def test_every_file_is_installed_and_nothing_else(self):
        found = set()
        for folder, _, files in os.walk(self.root):
            for name in files:
                found.add(os.path.relpath(os.path.join(folder, name), self.prefix))
        expected = set(PROGRAMS + DATA + list(ICONS.values()))
        self.assertEqual(sorted(expected - found), [], "missing")
        extra = [p for p in found - expected if not p.startswith(OPTIONAL_FOLDER)]
        self.assertEqual(sorted(extra), [], "installed but not expected (or outside the prefix)")

    def test_programs_are_executable(self):
        for program in PROGRAMS:
            with self.subTest(program):
                self.assertTrue(os.access(self.path(program), os.X_OK))

    def test_every_icon_size_is_a_png_of_its_size(self):
        for size, relative in ICONS.items():
            with self.subTest(size):
                self.assertEqual(png_size(self.path(relative)), (size, size))

    def test_desktop_entry_and_metainfo_pass_their_validators(self):
        for command in (["desktop-file-validate", self.path(DATA[0])],
                        ["appstreamcli", "validate", "--no-net", self.path(DATA[1])]):
            with self.subTest(command[0]):
                result = subprocess.run(command, capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_release_carries_the_clipboard_keeper(self):
        key = os.path.join(self.tmp.name, "release.pem")
        feed = os.path.join(self.tmp.name, "feed")
        subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", key], check=True)
        subprocess.run([PACKAGE, "--key", key, "--feed-dir", feed, "--base-url", "http://127.0.0.1:9/updates",
                        "--build-dir", BUILD, "--build", "7", "--version", "1.0.7"], check=True,
                       stdout=subprocess.DEVNULL)
        with tarfile.open(os.path.join(feed, "Tovrik-1.0.7-7.tar.gz")) as release:
            members = {os.path.normpath(m.name): m for m in release.getmembers()}
        for program in PROGRAMS:
            with self.subTest(program):
                self.assertIn(program, members)
                self.assertTrue(members[program].isfile() and members[program].mode & 0o100)

    def test_a_release_without_the_keeper_is_not_made(self):
        key = os.path.join(self.tmp.name, "other.pem")
        feed = os.path.join(self.tmp.name, "no-keeper-feed")
        stage = os.path.join(self.tmp.name, "no-keeper")
        os.makedirs(os.path.join(stage, "bin"))
        os.symlink(self.path("bin/tovrik"), os.path.join(stage, "bin", "tovrik"))
        subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", key], check=True)
        result = subprocess.run([PACKAGE, "--key", key, "--feed-dir", feed, "--base-url", "http://127.0.0.1:9/u",
                                 "--from", stage, "--build", "8"], capture_output=True, text=True)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("no clipboard keeper", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(feed, "appcast.xml")))


if __name__ == "__main__":
    program = unittest.main(argv=sys.argv[:1], verbosity=2, exit=False)
    sys.exit(0 if program.result.wasSuccessful() else 1)
