# Panes that cannot be used: a file that is no property list, a list without specifiers, and a
# binary list whose UTF-16 key holds a NUL (on which the parser would stop the program); the
# panes after them are still read. plistutil reads back the other lists.
import os
import plistlib
import subprocess

os.makedirs("Settings.bundle")
root = {"PreferenceSpecifiers": [
    {"Type": "PSTextFieldSpecifier", "Key": "Before", "DefaultValue": 1},
    {"Type": "PSChildPaneSpecifier", "File": "Garbage"},
    {"Type": "PSChildPaneSpecifier", "File": "Flat"},
    {"Type": "PSChildPaneSpecifier", "File": "Nul"},
    {"Type": "PSTextFieldSpecifier", "Key": "After", "DefaultValue": 2},
]}
flat = {"Specifiers": [{"Key": "Lost", "DefaultValue": 3}]}
nul = {"PreferenceSpecifiers": [{"Key": "Lost", "DefaultValue": 4, "Caf\u00e9\x00": 1}]}
with open("Settings.bundle/Root.plist", "wb") as f:
    plistlib.dump(root, f, fmt=plistlib.FMT_XML)
with open("Settings.bundle/Garbage.plist", "w") as f:
    f.write("not a property list\n")
with open("Settings.bundle/Flat.plist", "wb") as f:
    plistlib.dump(flat, f, fmt=plistlib.FMT_BINARY)
with open("Settings.bundle/Nul.plist", "wb") as f:
    plistlib.dump(nul, f, fmt=plistlib.FMT_BINARY)
for name, want in (("Root", root), ("Flat", flat)):
    xml = subprocess.run(["plistutil", "-i", "Settings.bundle/%s.plist" % name, "-f", "xml"],
                         capture_output=True, check=True).stdout
    if plistlib.loads(xml) != want:
        raise SystemExit("plistutil reads %s.plist otherwise" % name)
