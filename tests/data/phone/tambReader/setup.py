# A plain two-page PDF, the same encrypted by qpdf with the user password "secret", and a text
# file; pdfinfo confirms which password opens the encrypted one.
import subprocess


def pdf(pages):
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [%s] /Count %d >>"
               % (" ".join("%d 0 R" % (3 + i) for i in range(pages)), pages)]
    for _ in range(pages):
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>")
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body.encode())
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    return out


with open("plain.pdf", "wb") as f:
    f.write(pdf(2))
subprocess.run(["qpdf", "--encrypt", "secret", "owner-secret", "256", "--", "plain.pdf",
                "locked.pdf"], check=True)
with open("notes.txt", "w") as f:
    f.write("not a document\n")
for password, opens in (("secret", True), ("wrong", False)):
    info = subprocess.run(["pdfinfo", "-upw", password, "locked.pdf"], capture_output=True)
    if (info.returncode == 0) != opens:
        raise SystemExit("pdfinfo disagrees about the password " + password)
