#!/usr/bin/env python3
"""Loopback servers for the socket tests, on ports the system chooses.

usage: socket_servers.py serve PORTFILE       start the servers in the background; their ports
                                              go into PORTFILE as name=port lines
       socket_servers.py addresses NAME OUT   the IPv4 addresses of NAME, in the resolver's
                                              order, one a line
       socket_servers.py name ADDRESS OUT     the name of the address (reverse lookup)

The servers end on their own once nothing has connected for a while, so a test program that
cannot stop them (one run under Wine) leaves nothing behind.

Servers:
  echo     sends back what it receives; after a line "close" it closes
  closer   sends "first\\nsecond" and closes at once
  silent   accepts and never sends
  udp      sends every datagram back
  http     python's http.server over a folder holding hello.txt
  control  one command a connection, answered with a line:
             "connect PORT N TEXT": N clients connect to PORT and send TEXT ("-" none)
             "connectclose PORT N TEXT": the same, each client closing after it sent
             "udp PORT N TEXT":     N senders each send "TEXT i" to PORT and send every reply
                                     they get back prefixed "got "
"""

import functools
import http.server
import os
import socket
import socketserver
import sys
import tempfile
import threading
import time

IDLE_LIMIT = 30.0
last_activity = time.monotonic()
keep = []


def touch():
    global last_activity
    last_activity = time.monotonic()


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 512


class Echo(socketserver.BaseRequestHandler):
    def handle(self):
        touch()
        pending = b""
        while True:
            data = self.request.recv(65536)
            if not data:
                return
            touch()
            self.request.sendall(data)
            pending = (pending + data)[-64:]
            if b"close\n" in pending:
                self.request.close()
                return


class Closer(socketserver.BaseRequestHandler):
    def handle(self):
        touch()
        self.request.sendall(b"first\nsecond")
        self.request.close()


class Silent(socketserver.BaseRequestHandler):
    def handle(self):
        touch()
        while self.request.recv(65536):
            touch()


def connect_clients(port, count, text, stay):
    for _ in range(count):
        client = socket.create_connection(("127.0.0.1", port))
        if text != "-":
            client.sendall(text.encode())
        if stay:
            keep.append(client)
        else:
            client.close()


def udp_senders(port, count, text):
    senders = []
    for index in range(count):
        sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sender.bind(("127.0.0.1", 0))
        sender.sendto(("%s %d" % (text, index)).encode(), ("127.0.0.1", port))
        senders.append(sender)

    def answer(sender):
        sender.settimeout(10)
        try:
            while True:
                reply, _ = sender.recvfrom(65536)
                touch()
                sender.sendto(b"got " + reply, ("127.0.0.1", port))
        except OSError:
            pass

    for sender in senders:
        threading.Thread(target=answer, args=(sender,), daemon=True).start()


class Control(socketserver.StreamRequestHandler):
    def handle(self):
        touch()
        words = self.rfile.readline().decode().rstrip("\n").split(" ", 3)
        if len(words) != 4 or words[0] not in ("connect", "connectclose", "udp"):
            self.wfile.write(b"unknown\n")
            return
        # Answered first, so the test's control socket is gone before anything arrives.
        self.wfile.write(b"done\n")
        self.wfile.flush()
        time.sleep(0.3)
        if words[0] == "udp":
            udp_senders(int(words[1]), int(words[2]), words[3])
        else:
            connect_clients(int(words[1]), int(words[2]), words[3], words[0] == "connect")


class UdpEcho(socketserver.BaseRequestHandler):
    def handle(self):
        touch()
        data, sock = self.request
        sock.sendto(data, self.client_address)


class QuietHttp(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        touch()


def write_whole(path, text):
    """Writes beside the file and renames, so a reader never sees part of it."""
    with open(path + ".part", "w") as out:
        out.write(text)
    os.replace(path + ".part", path)


def serve(port_file):
    folder = tempfile.mkdtemp(prefix="zq-socket-http-")
    with open(os.path.join(folder, "hello.txt"), "w") as out:
        out.write("hello over http\n")
    servers = {
        "echo": Server(("127.0.0.1", 0), Echo),
        "closer": Server(("127.0.0.1", 0), Closer),
        "silent": Server(("127.0.0.1", 0), Silent),
        "control": Server(("127.0.0.1", 0), Control),
        "udp": socketserver.ThreadingUDPServer(("127.0.0.1", 0), UdpEcho),
        "http": Server(("127.0.0.1", 0), functools.partial(QuietHttp, directory=folder)),
    }
    for server in servers.values():
        threading.Thread(target=server.serve_forever, daemon=True).start()
    lines = "".join("%s=%d\n" % (name, server.server_address[1])
                    for name, server in servers.items())
    write_whole(port_file, lines)
    while time.monotonic() - last_activity < IDLE_LIMIT:
        time.sleep(0.5)
    os.remove(os.path.join(folder, "hello.txt"))
    os.rmdir(folder)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "serve":
        # Into the background, so that the starter may wait for this process to end.
        if os.fork() != 0:
            return
        os.setsid()
        if os.fork() != 0:
            os._exit(0)
        null = os.open(os.devnull, os.O_RDWR)
        for descriptor in (0, 1, 2):
            os.dup2(null, descriptor)
        serve(sys.argv[2])
        os._exit(0)
    elif len(sys.argv) == 4 and sys.argv[1] == "addresses":
        found = []
        try:
            for entry in socket.getaddrinfo(sys.argv[2], None, socket.AF_INET,
                                            socket.SOCK_STREAM):
                found.append(entry[4][0])
        except OSError:
            pass
        write_whole(sys.argv[3], "\n".join(found))
    elif len(sys.argv) == 4 and sys.argv[1] == "name":
        try:
            name = socket.getnameinfo((sys.argv[2], 0), 0)[0]
        except OSError:
            name = ""
        write_whole(sys.argv[3], name)
    else:
        sys.stderr.write(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main()
