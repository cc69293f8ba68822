# Panes that name each other: Root shows A, A shows Root again and B, B shows A.
import os
import plistlib
import subprocess

os.makedirs("Settings.bundle")
panes = {
    "Root": [{"Type": "PSTextFieldSpecifier", "Key": "R", "DefaultValue": "root"},
             {"Type": "PSChildPaneSpecifier", "File": "A"}],
    "A": [{"Type": "PSChildPaneSpecifier", "File": "Root"},
          {"Type": "PSTextFieldSpecifier", "Key": "A", "DefaultValue": "a"},
          {"Type": "PSChildPaneSpecifier", "File": "B"}],
    "B": [{"Type": "PSChildPaneSpecifier", "File": "A"},
          {"Type": "PSTextFieldSpecifier", "Key": "B", "DefaultValue": "b"}],
}
for name, specifiers in panes.items():
    path = "Settings.bundle/%s.plist" % name
    with open(path, "wb") as f:
        plistlib.dump({"PreferenceSpecifiers": specifiers}, f, fmt=plistlib.FMT_BINARY)
    subprocess.run(["plistutil", "-i", path, "-f", "xml"], capture_output=True, check=True)
