# A settings bundle beside the program: the root pane in XML, its child pane in binary form, a
# child pane without "File" and one whose file is missing; plistutil reads both files back.
import os
import plistlib
import subprocess

os.makedirs("Settings.bundle")
root = {"PreferenceSpecifiers": [
    {"Type": "PSGroupSpecifier", "Title": "General"},
    {"Type": "PSTextFieldSpecifier", "Key": "K", "DefaultValue": 5},
    {"Type": "PSTextFieldSpecifier", "Key": "Shared", "DefaultValue": "from root"},
    {"Type": "PSToggleSwitchSpecifier", "Key": "Flag", "DefaultValue": True},
    {"Type": "PSChildPaneSpecifier", "Title": "More", "File": "Child"},
    {"Type": "PSChildPaneSpecifier", "Title": "Nameless"},
    {"Type": "PSChildPaneSpecifier", "Title": "Gone", "File": "Missing"},
]}
child = {"PreferenceSpecifiers": [
    {"Type": "PSTextFieldSpecifier", "Key": "Shared", "DefaultValue": "from child"},
    {"Type": "PSSliderSpecifier", "Key": "Volume", "DefaultValue": 0.25},
]}
with open("Settings.bundle/Root.plist", "wb") as f:
    plistlib.dump(root, f, fmt=plistlib.FMT_XML)
with open("Settings.bundle/Child.plist", "wb") as f:
    plistlib.dump(child, f, fmt=plistlib.FMT_BINARY)
for name, want in (("Root", root), ("Child", child)):
    xml = subprocess.run(["plistutil", "-i", "Settings.bundle/%s.plist" % name, "-f", "xml"],
                         capture_output=True, check=True).stdout
    if plistlib.loads(xml) != want:
        raise SystemExit("plistutil reads %s.plist otherwise" % name)
