#!/usr/bin/env python3
"""Calls the game's JSON-RPC endpoint as a developer tool would: starts the program with
-rpcport=0, reads the port from its log, calls every method, sends bad input, then stops the
program with SIGTERM and expects it to end with 0."""

import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

TIMEOUT = 60.0


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


class Client:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
        self.buffer = b""

    def send(self, text):
        self.sock.sendall(text.encode() + b"\n")

    def reply(self):
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                fail("the endpoint closed the connection")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def call(self, text):
        self.send(text)
        return self.reply()


def expect(condition, message):
    if not condition:
        fail(message)


def expect_error(reply, code, request_id):
    expect(reply.get("jsonrpc") == "2.0", "reply without jsonrpc 2.0: %r" % reply)
    expect("error" in reply and reply["error"].get("code") == code, "expected error %d: %r" % (code, reply))
    expect(reply.get("id", "missing") == request_id, "expected id %r: %r" % (request_id, reply))


def run(client):
    identity = client.call('{"jsonrpc":"2.0","method":"game.identity","id":1}')
    expect(isinstance(identity.get("result"), str) and identity["result"], "identity: %r" % identity)
    expect(identity["id"] == 1, "identity id: %r" % identity)
    noop = client.call('{"jsonrpc":"2.0","method":"game.noop","params":[],"id":"n"}')
    expect(noop.get("result") == {} and noop["id"] == "n", "no-operation: %r" % noop)
    stats = client.call('{"jsonrpc":"2.0","method":"game.frameStatistics","id":3}')
    result = stats.get("result", {})
    expect(all(isinstance(result.get(k), list) and len(result[k]) == 2 for k in "abc"), "statistics: %r" % stats)
    screen = client.call('{"jsonrpc":"2.0","method":"game.progressScreen","id":4}')
    expect(screen.get("result") is False, "progress screen: %r" % screen)
    start = client.call('{"jsonrpc":"2.0","method":"game.start","params":["no such entry"],"id":5}')
    expect(start.get("result") is False, "start of an unknown entry: %r" % start)
    invalid = client.call('{"jsonrpc":"2.0","method":"game.start","params":[5],"id":6}')
    expect_error(invalid, -32602, 6)

    expect_error(client.call("{not json"), -32700, None)
    expect_error(client.call('{"jsonrpc":"2.0","method":"game.nowhere","id":7}'), -32601, 7)
    expect_error(client.call('{"jsonrpc":"1.0","method":"game.noop","id":8}'), -32600, 8)
    expect_error(client.call('{"jsonrpc":"2.0","method":"game.noop","params":3,"id":9}'), -32600, 9)
    expect_error(client.call("[]"), -32600, None)

    # A notification gets no reply: the next reply is the next call's.
    client.send('{"jsonrpc":"2.0","method":"game.noop"}')
    after = client.call('{"jsonrpc":"2.0","method":"game.noop","id":10}')
    expect(after.get("id") == 10, "a notification was answered: %r" % after)

    batch = client.call('[{"jsonrpc":"2.0","method":"game.identity","id":11},'
                        '{"jsonrpc":"2.0","method":"game.noop"},'
                        '{"jsonrpc":"2.0","method":"game.nowhere","id":12}]')
    expect(isinstance(batch, list) and [r.get("id") for r in batch] == [11, 12], "batch: %r" % batch)
    expect(batch[0]["result"] == identity["result"], "batch identity: %r" % batch)
    expect_error(batch[1], -32601, 12)

    client.send('{"jsonrpc":"2.0","method":"game.noop","params":["' + "x" * (70 * 1024) + '"],"id":13}')
    expect_error(client.reply(), -32600, None)
    after = client.call('{"jsonrpc":"2.0","method":"game.noop","id":14}')
    expect(after.get("id") == 14 and after.get("result") == {}, "after an oversized line: %r" % after)

    # A client that goes away mid-request changes nothing for the next one.
    half = socket.create_connection(("127.0.0.1", client.sock.getpeername()[1]), timeout=TIMEOUT)
    half.sendall(b'{"jsonrpc":"2.0","method":"game.identity"')
    half.close()
    again = client.call('{"jsonrpc":"2.0","method":"game.identity","id":15}')
    expect(again.get("result") == identity["result"], "after a closed client: %r" % again)


def main():
    if len(sys.argv) != 2:
        fail("usage: rpc_client_test.py GAME")
    with tempfile.TemporaryDirectory(prefix="rpc-client-") as data_home:
        run_program(dict(os.environ, XDG_DATA_HOME=data_home))
    print("ok")


def run_program(env):
    game = subprocess.Popen([sys.argv[1], "-rpcport=0", "-engineframes=1000000"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, env=env, text=True)
    port_found = threading.Event()
    found = {}

    def read_log():
        for line in game.stderr:
            match = re.search(r"rpc endpoint: listening on 127\.0\.0\.1:(\d+)", line)
            if match and not port_found.is_set():
                found["port"] = int(match.group(1))
                port_found.set()

    reader = threading.Thread(target=read_log, daemon=True)
    reader.start()
    try:
        if not port_found.wait(TIMEOUT):
            fail("no port in the program's log")
        run(Client(found["port"]))
    finally:
        game.send_signal(signal.SIGTERM)
        try:
            code = game.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            game.kill()
            fail("the program did not end after SIGTERM")
    expect(code == 0, "the program ended with %d" % code)


if __name__ == "__main__":
    main()
