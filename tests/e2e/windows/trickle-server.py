#!/usr/bin/env python3
"""A web server on loopback that never finishes an answer's headers: it sends "HTTP/1.1 200 OK" and then header
lines without end, one byte every 100 ms, for as long as the client stays.
    trickle-server.py DIR   writes its port to DIR/port and one line per request received to DIR/requests
"""
import pathlib
import socket
import sys
import threading
import time

folder = pathlib.Path(sys.argv[1])


def trickle(client):
    with client:
        try:
            request = client.recv(4096).split(b"\r\n", 1)[0].decode("latin-1")
            with open(folder / "requests", "a") as log:
                log.write(request + "\n")
            number = 0
            while True:
                number += 1
                line = b"HTTP/1.1 200 OK\r\n" if number == 1 else b"X-Trickle: %d\r\n" % number
                for byte in line:
                    client.sendall(bytes([byte]))
                    time.sleep(0.1)
        except OSError:
            pass


server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(8)
(folder / "port.new").write_text(str(server.getsockname()[1]))
(folder / "port.new").rename(folder / "port")
while True:
    connection, _ = server.accept()
    threading.Thread(target=trickle, args=(connection,), daemon=True).start()
