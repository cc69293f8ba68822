# A settings bundle that is a plain file rather than a folder.
with open("Settings.bundle", "w") as f:
    f.write("not a bundle\n")
