#!/usr/bin/env python3
"""Starts the fixture servers and makes the test certificates for the Windows
tests under Wine, which start Linux processes only awkwardly. It listens on
127.0.0.1 at a port the system chooses and prints "PORT <n>"; scripts/test
hands that port to the tests as TRACKLOFT_FIXTURE_LAUNCHER.

A test connects and sends its words, one a line, then an empty line:
  python <script> <options...>   starts the script; its first line ("PORT <n>")
                                 comes back, and closing the connection ends it
  certificates <folder> <name>   makes the test authority (tests/testcertificates.h)
                                 and answers "DONE" or "FAILED"
Words that are Windows paths (C:\\..., Z:\\...) are handed on as the POSIX paths
that Wine's drives of WINEPREFIX map them to. The launcher ends when its
standard input closes.
"""

import os
import re
import socket
import subprocess
import sys
import threading

prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")


def posix_path(word):
    m = re.match(r"^([A-Za-z]):[\\/](.*)$", word, re.S)
    if not m:
        return word
    drive = os.path.realpath(os.path.join(prefix, "dosdevices", m.group(1).lower() + ":"))
    rest = m.group(2).replace("\\", "/")
    return os.path.join(drive, rest) if rest else drive


def certificates(folder, name):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("subjectAltName=DNS:%s,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n" % name)
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    ca = ["-addext", "basicConstraints=critical,CA:TRUE",
          "-addext", "keyUsage=critical,keyCertSign,cRLSign"]
    steps = [
        ["req", "-x509"] + key + ["-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Test CA"] + ca,
        ["req", "-x509"] + key + ["-keyout", "other.key", "-out", "other.pem", "-days", "2",
                                  "-subj", "/CN=Other CA"] + ca,
        ["req"] + key + ["-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=" + name],
        ["x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
         "-days", "2", "-extfile", "server.ext", "-out", "server.pem"],
    ]
    for step in steps:
        if subprocess.run(["openssl"] + step, cwd=folder, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            return False
    return True


def serve(conn):
    with conn:
        data = b""
        while b"\n\n" not in data:
            chunk = conn.recv(4096)
            if not chunk:
                return
            data += chunk
        words = [posix_path(w) for w in data.split(b"\n\n", 1)[0].decode("utf-8").split("\n")]
        if words[0] == "certificates" and len(words) == 3:
            conn.sendall(b"DONE\n" if certificates(words[1], words[2]) else b"FAILED\n")
            return
        if words[0] != "python" or len(words) < 2:
            conn.sendall(b"FAILED\n")
            return
        server = subprocess.Popen([sys.executable] + words[1:], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, cwd=fixtures)
        conn.sendall(server.stdout.readline() or b"FAILED\n")
        # The connection stays open as long as the test wants the server.
        while conn.recv(4096):
            pass
        server.stdin.close()
        try:
            server.wait(5)
        except subprocess.TimeoutExpired:
            server.terminate()
            server.wait()


def main():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
