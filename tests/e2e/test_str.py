#!/usr/bin/env python3
"""End-to-end tests: run the built program as a user would and check what
reaches standard output and standard error, and the exit status.

Usage: test_str.py [unittest options] --command PROGRAM [ARGS...]

Everything after --command is the command that starts the program, so the same
cases can run a native build or one started through an emulator.
"""

import errno
import fcntl
import os
import pty
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import tty
import unittest

# The five lines, each piece's bytes as the phrase defines them plus a line feed.
EXPECTED_LINES = [
    bytes.fromhex("D0 BC D0 B0 D0 BC D0 B0 7C 0A"),
    bytes.fromhex("D0 BC D1 8B D0 BB D0 B0 7C 0A"),
    bytes.fromhex("D1 80 D0 B0 D0 BC D1 83 7C 0A"),
    bytes.fromhex("D1 81 7C 0A"),
    bytes.fromhex("D0 BC D1 8B D0 BB D0 BE D0 BC 0A"),
]
EXPECTED = b"".join(EXPECTED_LINES)
TIMEOUT = 60

COMMAND: list[str] = []


def run(stdout, stdin=subprocess.DEVNULL, args=(), env=None, preexec_fn=None, prefix=()):
    """Runs the program to completion; returns (exit status, standard error)."""
    proc = subprocess.run(
        [*prefix, *COMMAND, *args],
        stdin=stdin,
        stdout=stdout,
        stderr=subprocess.PIPE,
        env=env,
        preexec_fn=preexec_fn,
        timeout=TIMEOUT,
        check=False,
    )
    return proc.returncode, proc.stderr


def run_to_file(**kwargs):
    with tempfile.TemporaryFile() as out:
        status, err = run(stdout=out, **kwargs)
        out.seek(0)
        return status, err, out.read()


def traced_writes(stdout, **kwargs):
    """Runs the program under strace; returns (status, stderr, [(requested, result)])
    for each write call to file descriptor 1."""
    strace = shutil.which("strace")
    if strace is None:
        raise AssertionError("strace is needed to see the program's write calls")
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "trace")
        status, err = run(
            stdout=stdout,
            prefix=(strace, "-f", "-qq", "-e", "trace=write,writev,pwrite64", "-e", "signal=none", "-o", log),
            **kwargs,
        )
        with open(log, encoding="utf-8", errors="replace") as trace:
            calls = []
            for line in trace:
                match = re.search(r"\b(write|writev|pwrite64)\(1, .*, (\d+)\) += (-?\d+)", line)
                if match:
                    calls.append((match.group(1), int(match.group(2)), int(match.group(3))))
    return status, err, calls


class Output(unittest.TestCase):
    def test_file_holds_exactly_the_five_lines(self):
        status, err, data = run_to_file()
        self.assertEqual(status, 0)
        self.assertEqual(err, b"")
        self.assertEqual(data, EXPECTED)
        self.assertEqual(len(data), 45)
        self.assertNotIn(b"\r", data)
        self.assertFalse(data.startswith(b"\xef\xbb\xbf"))

    def test_each_line_is_one_write(self):
        # On a SOCK_SEQPACKET socket every write is one record, so the records
        # show the program's write calls from outside.
        reader, writer = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        with reader, writer:
            status, err = run(stdout=writer)
            writer.close()
            records = []
            while True:
                record = reader.recv(1 << 16)
                if not record:
                    break
                records.append(record)
        self.assertEqual(status, 0)
        self.assertEqual(err, b"")
        self.assertEqual(records, EXPECTED_LINES)
        self.assertEqual([len(r) for r in records], [10, 10, 10, 4, 11])

    def test_terminal_shows_the_same_characters(self):
        master, slave = pty.openpty()
        try:
            tty.setraw(slave)  # no output processing: the bytes arrive as written
            status, err = run(stdout=slave)
            os.close(slave)
            slave = -1
            data = b""
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError as error:  # EIO once the last writer has gone
                    if error.errno != errno.EIO:
                        raise
                    break
                if not chunk:
                    break
                data += chunk
        finally:
            os.close(master)
            if slave >= 0:
                os.close(slave)
        self.assertEqual(status, 0)
        self.assertEqual(err, b"")
        self.assertEqual(data, EXPECTED)

    def test_inputs_change_nothing(self):
        base_env = dict(os.environ)
        cases = {
            "arguments": dict(args=("--help", "-", "мыло|", "%s%n")),
            "environment": dict(env={**base_env, "LANG": "ru_RU.CP1251", "LC_ALL": "C", "IFS": "|", "COLUMNS": "3"}),
            "empty environment": dict(env={}),
            "standard input holds data": dict(stdin="data"),
            "standard input closed": dict(preexec_fn=lambda: os.close(0)),
        }
        for name, kwargs in cases.items():
            with self.subTest(name):
                if kwargs.get("stdin") == "data":
                    with tempfile.TemporaryFile() as data:
                        data.write(b"a|b\n" * 100)
                        data.seek(0)
                        status, err, out = run_to_file(stdin=data)
                else:
                    status, err, out = run_to_file(**kwargs)
                self.assertEqual((status, err, out), (0, b"", EXPECTED))


class Failures(unittest.TestCase):
    def test_closed_standard_output_is_reported(self):
        status, err = run(stdout=subprocess.DEVNULL, preexec_fn=lambda: os.close(1))
        self.assertEqual(status, 1)
        self.assertEqual(err, b"str: write error: Bad file descriptor\n")

    def test_full_disk_is_reported_after_every_line_is_tried(self):
        with open("/dev/full", "wb") as full:
            status, err, calls = traced_writes(stdout=full)
        self.assertEqual(status, 1)
        self.assertEqual(err, b"str: write error: No space left on device\n")
        self.assertEqual(calls, [("write", n, -1) for n in (10, 10, 10, 4, 11)])

    def test_full_disk_without_tracing(self):
        with open("/dev/full", "wb") as full:
            status, err = run(stdout=full)
        self.assertEqual(status, 1)
        self.assertEqual(err, b"str: write error: No space left on device\n")

    def test_reader_gone_is_quiet_success(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            status, err, calls = traced_writes(stdout=write_end)
        finally:
            os.close(write_end)
        self.assertEqual(status, 0)
        self.assertEqual(err, b"")
        self.assertEqual(calls, [("write", n, -1) for n in (10, 10, 10, 4, 11)])

    def test_pipe_writes_seen_by_tracing(self):
        with tempfile.TemporaryFile() as out:
            status, err, calls = traced_writes(stdout=out)
            out.seek(0)
            data = out.read()
        self.assertEqual((status, err, data), (0, b"", EXPECTED))
        self.assertEqual(calls, [("write", n, n) for n in (10, 10, 10, 4, 11)])


def fill_pipe(write_end):
    """Fills the pipe so that the next write blocks; returns what it wrote."""
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
    flags = fcntl.fcntl(write_end, fcntl.F_GETFL)
    fcntl.fcntl(write_end, fcntl.F_SETFL, flags | os.O_NONBLOCK)
    filler = b""
    try:
        while True:
            filler += b"f" * os.write(write_end, b"f" * 4096)
    except BlockingIOError:
        pass
    fcntl.fcntl(write_end, fcntl.F_SETFL, flags)
    return filler


def wait_until_sleeping(pid, deadline):
    """Waits until some thread of `pid` sleeps in the kernel, as a write to a
    full pipe does."""
    while time.monotonic() < deadline:
        try:
            for task in os.listdir(f"/proc/{pid}/task"):
                with open(f"/proc/{pid}/task/{task}/wchan", encoding="ascii") as wchan:
                    if wchan.read().strip().endswith("pipe_write"):
                        return True
        except FileNotFoundError:
            return False
        time.sleep(0.01)
    return False


class Interrupt(unittest.TestCase):
    def test_ctrl_c_while_a_write_is_blocked(self):
        read_end, write_end = os.pipe()
        try:
            filler = fill_pipe(write_end)
            proc = subprocess.Popen(COMMAND, stdin=subprocess.DEVNULL, stdout=write_end, stderr=subprocess.PIPE)
            os.close(write_end)
            write_end = -1
            try:
                self.assertTrue(wait_until_sleeping(proc.pid, time.monotonic() + TIMEOUT),
                                "the program never blocked on the full pipe")
                proc.send_signal(signal.SIGINT)
                err = proc.stderr.read()
                status = proc.wait(timeout=TIMEOUT)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
                proc.stderr.close()
            data = b""
            while chunk := os.read(read_end, 1 << 16):
                data += chunk
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)
        self.assertEqual(status, 2)
        self.assertEqual(err, b"")
        self.assertEqual(data, filler, "a line was written after the interruption")


def main():
    global COMMAND
    argv = sys.argv[1:]
    if "--command" not in argv:
        sys.exit(__doc__)
    split = argv.index("--command")
    COMMAND = argv[split + 1:]
    if not COMMAND:
        sys.exit(__doc__)
    unittest.main(argv=[sys.argv[0], *argv[:split]])


if __name__ == "__main__":
    main()
