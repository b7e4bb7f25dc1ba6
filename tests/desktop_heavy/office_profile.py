#!/usr/bin/python3
# Prepares, once for a run of the heavy tests, the LibreOffice user profile every Writer case starts
# from (each case works on a copy of its own), so that no case pays for a profile's first start: a
# headless start makes the profile and takes the settings of a user past the first start (no
# first-start wizard, no tip of the day, no document recovery), then Writer is started once with its
# window in the desktop session this runs in (a new profile's first window also runs LibreOffice's
# graphics checks), and ended once the window shows.
#   office_profile.py <folder>     the profile is left in <folder>/user; any older one is replaced
import os
import shutil
import signal
import subprocess
import sys
import time

# Ceilings for a broken run only: a first start has taken more than four minutes on a busy machine.
FIRST_START_SECONDS = 540
QUIT_SECONDS = 60

SETTINGS = """\
<item oor:path="/org.openoffice.Setup/Office"><prop oor:name="FirstStartWizardCompleted" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/RecoveryInfo"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/AutoSave"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
"""

EMPTY = """\
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" \
xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
</oor:items>
"""


def start(folder, arguments):
    environment = dict(os.environ, HOME=os.path.join(folder, "home"))
    # `soffice` is a launcher: the office process it starts stays in its process group.
    return subprocess.Popen(
        ["/usr/bin/soffice"] + arguments + ["--norestore", "-env:UserInstallation=file://" + folder],
        env=environment, stdout=subprocess.DEVNULL, start_new_session=True)


def stop(office, quit_seconds):
    try:
        office.wait(quit_seconds)
        return True
    except subprocess.TimeoutExpired:
        os.killpg(office.pid, signal.SIGKILL)
        office.wait()
        return False


def writer_window_shows():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "LibreOffice Writer"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
    return found.returncode == 0 and found.stdout.strip() != b""


def first_start_with_window(folder):
    office = start(folder, ["--writer", "--nologo"])
    deadline = time.monotonic() + FIRST_START_SECONDS
    while not writer_window_shows():
        if office.poll() is not None or time.monotonic() > deadline:
            stop(office, 0)
            sys.exit("Writer showed no window in %d s" % FIRST_START_SECONDS)
        time.sleep(0.5)
    # Ended as a logout ends it: LibreOffice writes its profile and lets go of it.
    os.killpg(office.pid, signal.SIGTERM)
    if not stop(office, QUIT_SECONDS):
        sys.exit("Writer did not end in %d s" % QUIT_SECONDS)


def add_settings(folder):
    path = os.path.join(folder, "user", "registrymodifications.xcu")
    try:
        with open(path, encoding="utf-8") as existing:
            content = existing.read()
    except FileNotFoundError:
        content = ""
    end = "</oor:items>"
    if end not in content:
        content = EMPTY
    at = content.rindex(end)
    with open(path, "w", encoding="utf-8") as settings:
        settings.write(content[:at] + SETTINGS + content[at:])


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: office_profile.py <folder>")
    folder = os.path.abspath(sys.argv[1])
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "home"))
    if not stop(start(folder, ["--headless", "--terminate_after_init"]), FIRST_START_SECONDS):
        sys.exit("LibreOffice's headless start did not end in %d s" % FIRST_START_SECONDS)
    if not os.path.isdir(os.path.join(folder, "user")):
        sys.exit("LibreOffice's first start made no profile in " + folder)
    add_settings(folder)
    first_start_with_window(folder)
    shutil.rmtree(os.path.join(folder, "home"), ignore_errors=True)
    print("LibreOffice profile prepared in " + folder)


main()
