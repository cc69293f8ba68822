#!/usr/bin/env python3
"""TLS servers for the socket tests: a test authority, certificates made with the openssl tool and
`openssl s_server` instances on loopback ports the system chooses.

usage: tls_servers.py serve FOLDER PORTFILE   make the certificates in FOLDER, start the servers
                                              in the background and write their ports into
                                              PORTFILE as name=port lines
       tls_servers.py certificates FOLDER     only make the certificates

The servers answer each line reversed (-rev); they end when FOLDER/stop appears or after a few
minutes, so a test program that cannot stop them (one run under Wine) leaves nothing behind.

Authorities: ca.pem (the test authority), ca2.pem (a second one), other-root.pem (trusted by no
test). Servers, by name (certificate: names):
  good      localhost, IP 127.0.0.1
  mixed     DNS Mixed.Example.Test
  wild      DNS *.wild.example.test
  other     CN localhost, DNS other.example.test only
  cnonly    CN localhost, no alternative names
  ipdns     DNS 127.0.0.1 (a DNS name that looks like an address), IP 127.0.0.2
  self      self-signed, localhost
  expired   localhost, valid only in 2001
  chain     localhost, issued by an intermediate of other-root, sent with the intermediate
  sni       good's certificate, or two.example.test's (by ca2) for that server name
  tls11     good's certificate, TLS 1.1 only
  drop      no TLS: takes what the client sends first and closes without a word
"""

import os
import socket
import subprocess
import sys
import threading
import time

LIFETIME = 240.0
OPENSSL = "/usr/bin/openssl"


def run(folder, *arguments):
    subprocess.run([OPENSSL, *arguments], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def key(folder, name):
    run(folder, "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256",
        "-out", name + ".key")


def extensions(folder, name, lines):
    with open(os.path.join(folder, name + ".ext"), "w") as out:
        out.write("\n".join(lines) + "\n")
    return name + ".ext"


def authority(folder, name, subject):
    key(folder, name)
    ext = extensions(folder, name, ["basicConstraints=critical,CA:true",
                                    "keyUsage=critical,keyCertSign,cRLSign",
                                    "subjectKeyIdentifier=hash"])
    run(folder, "req", "-new", "-x509", "-key", name + ".key", "-subj", subject, "-days", "30",
        "-out", name + ".pem", "-addext", "basicConstraints=critical,CA:true",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    os.remove(os.path.join(folder, ext))


def leaf(folder, name, subject, names, issuer="ca", ca=False):
    key(folder, name)
    run(folder, "req", "-new", "-key", name + ".key", "-subj", subject, "-out", name + ".csr")
    lines = ["basicConstraints=critical,CA:" + ("true" if ca else "false")]
    if ca:
        lines.append("keyUsage=critical,keyCertSign,cRLSign")
    if names:
        lines.append("subjectAltName=" + ",".join(names))
    ext = extensions(folder, name, lines)
    run(folder, "x509", "-req", "-in", name + ".csr", "-CA", issuer + ".pem",
        "-CAkey", issuer + ".key", "-CAcreateserial", "-days", "30", "-extfile", ext,
        "-out", name + ".pem")


def expired(folder):
    # `openssl ca` is the tool that takes start and end dates.
    key(folder, "expired")
    run(folder, "req", "-new", "-key", "expired.key", "-subj", "/CN=localhost",
        "-out", "expired.csr")
    os.makedirs(os.path.join(folder, "ca-db"), exist_ok=True)
    open(os.path.join(folder, "ca-db", "index.txt"), "w").close()
    with open(os.path.join(folder, "ca-db", "serial"), "w") as out:
        out.write("1000\n")
    with open(os.path.join(folder, "ca.cnf"), "w") as out:
        out.write("[ca]\ndefault_ca=test\n[test]\ndir=ca-db\ndatabase=ca-db/index.txt\n"
                  "serial=ca-db/serial\nnew_certs_dir=ca-db\ndefault_md=sha256\n"
                  "policy=any\ncopy_extensions=none\nx509_extensions=leaf\n"
                  "[any]\ncommonName=supplied\n"
                  "[leaf]\nbasicConstraints=critical,CA:false\n"
                  "subjectAltName=DNS:localhost,IP:127.0.0.1\n")
    run(folder, "ca", "-batch", "-config", "ca.cnf", "-cert", "ca.pem", "-keyfile", "ca.key",
        "-startdate", "20010101000000Z", "-enddate", "20011231000000Z", "-in", "expired.csr",
        "-out", "expired.pem", "-notext")


def certificates(folder):
    os.makedirs(folder, exist_ok=True)
    authority(folder, "ca", "/CN=Zorquine Test Authority")
    authority(folder, "ca2", "/CN=Zorquine Second Authority")
    authority(folder, "other-root", "/CN=Zorquine Untrusted Root")
    leaf(folder, "good", "/CN=localhost", ["DNS:localhost", "IP:127.0.0.1"])
    leaf(folder, "mixed", "/CN=mixed", ["DNS:Mixed.Example.Test"])
    leaf(folder, "wild", "/CN=wild", ["DNS:*.wild.example.test"])
    leaf(folder, "other", "/CN=localhost", ["DNS:other.example.test"])
    leaf(folder, "cnonly", "/CN=localhost", [])
    leaf(folder, "ipdns", "/CN=ipdns", ["DNS:127.0.0.1", "IP:127.0.0.2"])
    leaf(folder, "two", "/CN=two", ["DNS:two.example.test"], issuer="ca2")
    leaf(folder, "intermediate", "/CN=Zorquine Intermediate", [], issuer="other-root", ca=True)
    leaf(folder, "chain", "/CN=localhost", ["DNS:localhost"], issuer="intermediate")
    key(folder, "self")
    run(folder, "req", "-new", "-x509", "-key", "self.key", "-subj", "/CN=zq self", "-days", "30",
        "-addext", "subjectAltName=DNS:localhost", "-out", "self.pem")
    expired(folder)


SERVERS = {
    "good": ["-cert", "good.pem", "-key", "good.key"],
    "mixed": ["-cert", "mixed.pem", "-key", "mixed.key"],
    "wild": ["-cert", "wild.pem", "-key", "wild.key"],
    "other": ["-cert", "other.pem", "-key", "other.key"],
    "cnonly": ["-cert", "cnonly.pem", "-key", "cnonly.key"],
    "ipdns": ["-cert", "ipdns.pem", "-key", "ipdns.key"],
    "self": ["-cert", "self.pem", "-key", "self.key"],
    "expired": ["-cert", "expired.pem", "-key", "expired.key"],
    "chain": ["-cert", "chain.pem", "-key", "chain.key", "-cert_chain", "intermediate.pem"],
    "sni": ["-cert", "good.pem", "-key", "good.key", "-servername", "two.example.test",
            "-cert2", "two.pem", "-key2", "two.key"],
    "tls11": ["-cert", "good.pem", "-key", "good.key", "-tls1_1", "-cipher", "DEFAULT@SECLEVEL=0"],
}


def start(folder, name, arguments):
    log = open(os.path.join(folder, name + ".log"), "w")
    process = subprocess.Popen([OPENSSL, "s_server", "-accept", "127.0.0.1:0", "-rev",
                                "-naccept", "100000", *arguments],
                               cwd=folder, stdin=subprocess.DEVNULL, stdout=log,
                               stderr=subprocess.STDOUT)
    return process, os.path.join(folder, name + ".log")


def port_of(log):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        with open(log) as text:
            for line in text:
                if line.startswith("ACCEPT "):
                    return int(line.rsplit(":", 1)[1])
        time.sleep(0.02)
    return 0


def dropper():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)

    def run():
        while True:
            connection, _ = listener.accept()
            connection.settimeout(5)
            try:
                connection.recv(65536)
            except OSError:
                pass
            connection.close()

    threading.Thread(target=run, daemon=True).start()
    return listener.getsockname()[1]


def serve(folder, port_file):
    certificates(folder)
    processes = []
    lines = ["drop=%d" % dropper()]
    for name, arguments in SERVERS.items():
        process, log = start(folder, name, arguments)
        processes.append(process)
        lines.append("%s=%d" % (name, port_of(log)))
    with open(port_file + ".part", "w") as out:
        out.write("\n".join(lines) + "\n")
    os.replace(port_file + ".part", port_file)
    stop = os.path.join(folder, "stop")
    end = time.monotonic() + LIFETIME
    while time.monotonic() < end and not os.path.exists(stop):
        time.sleep(0.1)
    for process in processes:
        process.terminate()
    for process in processes:
        process.wait()


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "serve":
        # Into the background, so that the starter may wait for this process to end.
        if os.fork() != 0:
            return
        os.setsid()
        if os.fork() != 0:
            os._exit(0)
        null = os.open(os.devnull, os.O_RDWR)
        for descriptor in (0, 1, 2):
            os.dup2(null, descriptor)
        serve(sys.argv[2], sys.argv[3])
        os._exit(0)
    elif len(sys.argv) == 3 and sys.argv[1] == "certificates":
        certificates(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
