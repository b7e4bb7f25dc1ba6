#!/usr/bin/python3
"""The updater end to end, on loopback, in a temporary home.

A stand-in program (tovrik_update_probe: the real Updates over the real framework) is installed in
the version layout as build 1. A release is made with scripts/package.sh, signed with a key made
here, and served by tovrik-server --updates-dir. A fake logind (python-dbusmock) on a private
system bus says the machine goes to sleep; the program must then install and relaunch from the
new version folder. Broken releases must leave build 1 running and untouched, with the error
recorded.

usage: update_end_to_end.py PROBE TOVRIK_SERVER PACKAGE_SH KEEPER
"""
import base64
import io
import json
import os
import shutil
import signal
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

import dbus
import dbusmock

PROBE, SERVER, PACKAGE, KEEPER = sys.argv[1:5]
# Where an installed program finds its clipboard keeper; a release without it would lose the user's
# clipboard at every quit.
KEEPER_PATH = os.path.join("libexec", "tovrik", "tovrik-clipboard-keeper")
NS = "https://tovrik.app/xml/appcast"
PROBE_NAME = os.path.basename(PROBE)


def wait_for(predicate, what, timeout=60.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def make_key(folder, name):
    path = os.path.join(folder, name)
    subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", path], check=True)
    der = subprocess.run(["openssl", "pkey", "-in", path, "-pubout", "-outform", "DER"], check=True,
                         capture_output=True).stdout
    return path, base64.b64encode(der[-32:]).decode()


class UpdaterEndToEnd(dbusmock.DBusTestCase):
    @classmethod
    def setUpClass(cls):
        cls.start_system_bus()
        cls.dbus_con = cls.get_dbus(system_bus=True)
        # One logind for every case: it keeps no state a case changes (the sleep is a signal).
        cls.logind, cls.logind_obj = cls.spawn_server_template("logind", {}, stdout=subprocess.DEVNULL)
        cls.logind_obj.AddSession("c1", "seat0", dbus.UInt32(os.getuid()), "tester", True,
                                  dbus_interface=dbusmock.MOCK_IFACE)

    @classmethod
    def tearDownClass(cls):
        cls.logind.terminate()
        cls.logind.wait()
        super().tearDownClass()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tovrik-update-")
        self.home = os.path.join(self.tmp, "home")
        self.data = os.path.join(self.home, ".local/share/app.tovrik.Tovrik")
        self.versions = os.path.join(self.data, "versions")
        self.feed = os.path.join(self.tmp, "feed")
        self.status = os.path.join(self.tmp, "status")
        os.makedirs(self.feed)
        self.key, self.public_key = make_key(self.tmp, "release.pem")
        self.children = []

        # One program's few connections: the server keeps a thread ready for each connection it
        # allows (1,024 by default), which a sanitized build starts, and scans at the exit, slowly.
        server = subprocess.Popen([SERVER, "--port", "0", "--max-connections", "64", "--updates-dir", self.feed],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.children.append(server)
        line = server.stdout.readline()
        self.base_url = line.split("listening on ")[1].strip().rstrip("/") + "/updates"
        self.feed_url = self.base_url + "/appcast.xml"

        self.install_version(1)

    def tearDown(self):
        # A relaunched program is the updater's child, not ours: it is found by the pid it reported
        # and stopped only while that pid still runs a program from this test's folder.
        for line in self.running_lines():
            words = line.split()
            pid = int(words[words.index("pid") + 1]) if "pid" in words else 0
            if pid and pid not in [child.pid for child in self.children]:
                try:
                    with open(f"/proc/{pid}/cmdline", "rb") as f:
                        ours = f.read().startswith(self.tmp.encode())
                except OSError:
                    ours = False
                if ours:
                    os.kill(pid, signal.SIGTERM)
                    wait_for(lambda: not os.path.exists(f"/proc/{pid}/cmdline") or
                             open(f"/proc/{pid}/cmdline", "rb").read() == b"", "the relaunched program to quit")
        # All asked to quit at once, so their exits (a sanitized build checks for leaks) overlap.
        running = [child for child in self.children if child.poll() is None]
        for child in running:
            child.terminate()
        for child in running:
            try:
                child.wait(10)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # The layout and the releases

    def info(self, build):
        return {"TovrikFeedURL": self.feed_url, "TovrikUpdatePublicKey": self.public_key,
                "CFBundleDisplayName": "Tovrik", "CFBundleShortVersionString": f"1.0.{build}",
                "CFBundleVersion": str(build)}

    def stage(self, build, runs=True):
        """The release's folder. A release that never runs (refused, or never fetched) carries a
        small stand-in for the program: packing the program itself is most of a release's cost."""
        folder = os.path.join(self.tmp, f"stage-{build}")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(os.path.join(folder, "bin"))
        program = os.path.join(folder, "bin", PROBE_NAME)
        if runs:
            shutil.copy2(PROBE, program)
        else:
            with open(program, "w") as f:
                f.write("#!/bin/sh\necho 'this release was meant never to run' >&2\nexit 1\n")
            os.chmod(program, 0o755)
        os.makedirs(os.path.dirname(os.path.join(folder, KEEPER_PATH)))
        shutil.copy2(KEEPER, os.path.join(folder, KEEPER_PATH))
        with open(os.path.join(folder, "Info.json"), "w") as f:
            json.dump(self.info(build), f)
        return folder

    def install_version(self, build):
        os.makedirs(self.versions)
        shutil.copytree(self.stage(build), os.path.join(self.versions, str(build)))
        os.symlink(str(build), os.path.join(self.versions, "current"))

    def package(self, build, key=None, runs=False):
        # The script's own Python is the system one this test runs on (a version manager's shim
        # found first in PATH costs a second a call).
        env = dict(os.environ, PATH=os.path.dirname(sys.executable) + os.pathsep + os.environ.get("PATH", ""))
        subprocess.run([PACKAGE, "--from", self.stage(build, runs), "--key", key or self.key, "--build", str(build),
                        "--version", f"1.0.{build}", "--feed-dir", self.feed, "--base-url", self.base_url,
                        "--notes", "Faster corrections."], check=True, stdout=subprocess.DEVNULL, env=env)
        return os.path.join(self.feed, f"Tovrik-1.0.{build}-{build}.tar.gz")

    def edit_feed(self, **attributes):
        path = os.path.join(self.feed, "appcast.xml")
        ET.register_namespace("tovrik", NS)
        tree = ET.parse(path)
        enclosure = tree.getroot().find("channel/item/enclosure")
        for name, value in attributes.items():
            enclosure.set(name if name != "signature" else f"{{{NS}}}edSignature", value)
        tree.write(path, encoding="utf-8", xml_declaration=True)

    # The program

    def start(self):
        env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"), XDG_SESSION_ID="c1",
                   TOVRIK_PROBE_STATUS=self.status, QT_QPA_PLATFORM="offscreen")
        env.pop("DISPLAY", None)
        program = os.path.join(self.versions, "current", "bin", PROBE_NAME)
        with open(os.path.join(self.tmp, "probe.log"), "a") as log:
            probe = subprocess.Popen([program, "--first-check-after", "0"], env=env, stdout=subprocess.DEVNULL,
                                     stderr=log)
        self.children.append(probe)
        return probe

    def lines(self):
        try:
            with open(self.status) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def has(self, line):
        return line in self.lines()

    def running_lines(self):
        return [line for line in self.lines() if line.startswith("running ")]

    def log(self):
        with open(os.path.join(self.tmp, "probe.log")) as f:
            return f.read()

    def assert_untouched(self, probe):
        self.assertEqual(os.readlink(os.path.join(self.versions, "current")), "1")
        self.assertEqual(sorted(os.listdir(self.versions)), ["1", "current"], "nothing else unpacked or left")
        self.assertEqual(os.listdir(os.path.join(self.home, ".cache/app.tovrik.Tovrik")), [], "download removed")
        self.assertIsNone(probe.poll(), "the running program keeps working")
        self.assertEqual(len(self.running_lines()), 1, "no relaunch")
        self.assertNotIn("event install installed", self.lines())

    # The cases

    def test_installs_when_the_machine_sleeps_and_relaunches_from_the_new_version(self):
        self.package(2, runs=True)
        probe = self.start()
        wait_for(lambda: self.has("session /org/freedesktop/login1/session/c1"), "the logind session")
        wait_for(lambda: self.has("ready 1"), "the downloaded update")
        self.assertEqual(self.lines().count("event check available"), 1)
        self.assertIn("event check downloaded", self.lines())
        self.assertEqual(os.readlink(os.path.join(self.versions, "current")), "1", "nothing installed before away")
        self.assertIsNone(probe.poll())

        self.logind_obj.EmitSignal("org.freedesktop.login1.Manager", "PrepareForSleep", "b", [True],
                                   dbus_interface=dbusmock.MOCK_IFACE)
        relaunched = wait_for(lambda: [l for l in self.running_lines() if " 2 " in l], "the relaunch")
        self.assertIn(os.path.join(self.versions, "2", "bin", PROBE_NAME), relaunched[0])
        self.assertIn("event install installed", self.lines())
        wait_for(lambda: probe.poll() is not None, "the old program to quit")
        self.assertEqual(os.readlink(os.path.join(self.versions, "current")), "2")
        self.assertTrue(os.path.isdir(os.path.join(self.versions, "1")), "the old version is kept for a rollback")
        keeper = os.path.join(self.versions, "current", KEEPER_PATH)
        self.assertTrue(os.path.isfile(keeper) and os.access(keeper, os.X_OK), "the clipboard keeper came along")
        # The new version is the newest: its own first check finds nothing.
        wait_for(lambda: self.has("event check upToDate"), "the new version's check")

    def broken_release(self, prepare, expected_line="event check error", reason=None):
        prepare()
        probe = self.start()
        wait_for(lambda: self.has(expected_line), expected_line)
        self.assert_untouched(probe)
        if reason:
            self.assertIn(reason, self.log())

    def test_a_tampered_archive_is_refused(self):
        def prepare():
            archive = self.package(2)
            with open(archive, "r+b") as f:
                f.seek(200)
                byte = f.read(1)
                f.seek(200)
                f.write(bytes([byte[0] ^ 0xFF]))
        self.broken_release(prepare, reason="not signed by Tovrik's key")

    def test_a_signature_by_another_key_is_refused(self):
        other, _ = make_key(self.tmp, "other.pem")
        self.broken_release(lambda: self.package(2, key=other), reason="not signed by Tovrik's key")

    def test_a_wrong_length_is_refused(self):
        def prepare():
            archive = self.package(2)
            self.edit_feed(length=str(os.path.getsize(archive) - 1))
        self.broken_release(prepare, reason="bytes, not the")

    def test_an_older_build_is_not_an_update(self):
        def prepare():
            shutil.rmtree(os.path.join(self.versions, "1"))
            os.unlink(os.path.join(self.versions, "current"))
            os.rmdir(self.versions)
            self.install_version(1)
            # The feed's only release is build 1 signed properly; the running program is newer.
            self.package(1)
            with open(os.path.join(self.versions, "1", "Info.json"), "w") as f:
                json.dump(self.info(3), f)
        prepare()
        probe = self.start()
        wait_for(lambda: self.has("event check upToDate"), "the up-to-date check")
        self.assertEqual(sorted(os.listdir(self.versions)), ["1", "current"])
        self.assertIsNone(probe.poll())
        self.assertNotIn("event check available", self.lines())

    def test_archives_that_reach_outside_their_folder_are_refused(self):
        cases = {
            "dotdot": [("../../../../escaped", "file", b"owned")],
            "absolute": [("/tmp/tovrik-update-absolute-escape", "file", b"owned")],
            "escaping link": [("bin/out", "link", "../../../../..")],
            # Each link's text stays inside; together E leads to the versions folder.
            "link through a link": [("L", "link", "."), ("E", "link", "L/..")],
            # Each entry under the entry limit, together over the total: refused before any is written.
            "total size": [(f"share/blob-{n}", "zeros", 400 << 20) for n in range(3)],
        }
        for name, members in cases.items():
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                self.package(2)
                crafted = os.path.join(self.tmp, "crafted.tar.gz")
                real = os.path.join(self.feed, "Tovrik-1.0.2-2.tar.gz")
                with tarfile.open(crafted, "w:gz", format=tarfile.GNU_FORMAT, compresslevel=1,
                                  copybufsize=1 << 20) as tar:
                    with tarfile.open(real, "r:gz") as source:
                        for member in source.getmembers():
                            tar.addfile(member, source.extractfile(member) if member.isfile() else None)
                    for member_name, kind, payload in members:
                        entry = tarfile.TarInfo(member_name)
                        if kind == "file":
                            entry.size = len(payload)
                            tar.addfile(entry, io.BytesIO(payload))
                        elif kind == "zeros":
                            entry.size = payload
                            tar.addfile(entry, Zeros())
                        else:
                            entry.type = tarfile.SYMTYPE
                            entry.linkname = payload
                            tar.addfile(entry)
                shutil.copy(crafted, real)
                signature = subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", self.key, "-rawin", "-in",
                                            real], check=True, capture_output=True).stdout
                self.edit_feed(length=str(os.path.getsize(real)), signature=base64.b64encode(signature).decode())
                probe = self.start()
                wait_for(lambda: self.has("event check error"), "the refusal")
                self.assert_untouched(probe)
                self.assertIn("the update archive was refused", self.log())
                self.assertFalse([d for d, _, files in os.walk(self.tmp) if "escaped" in files])
                self.assertFalse(os.path.exists("/tmp/tovrik-update-absolute-escape"))
                if name == "total size":
                    self.assertIn("unpacks to more than", self.log())


class Zeros:
    """A file of zeros as long as the reader wants, without holding it in memory."""

    def read(self, size=-1):
        return bytes(size if size >= 0 else 0)

if __name__ == "__main__":
    # Every release packs the probe again: without its debug information it packs in a fraction of
    # the time, which keeps the test well inside its limit on a busy machine.
    with tempfile.TemporaryDirectory() as lean:
        stripped = os.path.join(lean, PROBE_NAME)
        subprocess.run(["strip", "--strip-debug", "-o", stripped, PROBE], check=True)
        PROBE = stripped
        stripped = os.path.join(lean, os.path.basename(KEEPER))
        subprocess.run(["strip", "--strip-debug", "-o", stripped, KEEPER], check=True)
        KEEPER = stripped
        program = unittest.main(argv=sys.argv[:1], verbosity=2, exit=False)
    sys.exit(0 if program.result.wasSuccessful() else 1)
