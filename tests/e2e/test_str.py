#!/usr/bin/env python3
"""End-to-end tests: run the built program as a user would and check what
reaches standard output and standard error, and the exit status.

Usage: test_str.py [unittest options] [--via COMMAND] [--wine RUNNER --spawner EXE] --command PROGRAM

--via runs the program under another command, such as valgrind, given as one
string of words.

With --wine the program is a Windows build, started through RUNNER (which runs
Wine in its own prefix); the system's calls are then read from Wine's relay
log instead of strace, and SPAWNER starts it with stdout handles that no shell
can give it.
"""

import errno
import fcntl
import os
import pty
import re
import shlex
import shutil
import signal
import socket
import struct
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
PROGRAM = ""
WINE_RUNNER = ""
SPAWNER = ""
KEEPER = None

# What the system says for each failure, in the C library's words on Linux and
# in Wine's for the Windows build.
REASONS = {
    "linux": {"closed": "Bad file descriptor", "full": "No space left on device"},
    "windows": {"closed": "Invalid handle.", "full": "Disk full."},
}


def on_windows():
    return bool(WINE_RUNNER)


def reason(failure):
    return REASONS["windows" if on_windows() else "linux"][failure]


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(stdout, stdin=subprocess.DEVNULL, args=(), env=None, preexec_fn=None, prefix=(), command=None):
    """Runs the program to completion; returns (exit status, standard error)."""
    proc = subprocess.run(
        [*prefix, *(command or COMMAND), *args],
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


def strace_writes(stdout, **kwargs):
    strace = shutil.which("strace")
    if strace is None:
        raise AssertionError("strace is needed to see the program's write calls")
    # LeakSanitizer cannot run under ptrace; other programs ignore this.
    kwargs["env"] = {**(kwargs.get("env") or os.environ), "ASAN_OPTIONS": "detect_leaks=0"}
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "trace")
        status, _ = run(
            stdout=stdout,
            prefix=(strace, "-f", "-qq", "-e", "trace=write,writev,pwrite64", "-e", "signal=none", "-o", log),
            **kwargs,
        )
        with open(log, encoding="utf-8", errors="replace") as trace:
            calls = []
            for line in trace:
                match = re.search(r"\b(write|writev|pwrite64)\(1, .*, (\d+)\) += (-?\d+)", line)
                if match:
                    calls.append((match.group(1), int(match.group(2)), int(match.group(3)) >= 0))
    return status, calls


def image_size(path):
    """SizeOfImage from a PE file's optional header."""
    with open(path, "rb") as image:
        header = image.read(4096)
    pe = struct.unpack_from("<I", header, 0x3C)[0]
    return struct.unpack_from("<I", header, pe + 24 + 56)[0]


def relay_calls(run_traced):
    """Runs `run_traced(env)` with Wine's relay log on standard error and returns
    (status, [(function, arguments, return value)]) for the calls that the
    program's own code makes into the system's DLLs."""
    env = {**os.environ, "WINEDEBUG": "+pid,+relay,+loaddll"}
    status, log = run_traced(env)
    log = log.decode("utf-8", "replace")
    loaded = re.search(r"^([0-9a-f]{4}):[0-9a-f]{4}:trace:loaddll:\w+ Loaded L\"[^\"]*\\\\str\.exe\" at ([0-9a-f]{8})",
                       log, re.MULTILINE)
    if loaded is None:
        raise AssertionError("the relay log does not show the program being loaded")
    pid, base = loaded.group(1), int(loaded.group(2), 16)
    end = base + image_size(PROGRAM)
    calls, pending = [], {}
    for match in re.finditer(rf"^{pid}:([0-9a-f]{{4}}):(Call|Ret)  ?[\w.]+?\.(\w+)\((.*)\)(?: retval=([0-9a-f]+))? "
                             r"ret=([0-9a-f]{8})$", log, re.MULTILINE):
        thread, kind, function, arguments, retval, ret = match.groups()
        if not base <= int(ret, 16) < end:
            continue
        if kind == "Call":
            pending[thread] = (function, [a.split(" ")[0] for a in arguments.split(",")] if arguments else [])
        elif thread in pending:
            called, args = pending.pop(thread)
            calls.append((called, args, int(retval, 16)))
    for function, args in pending.values():  # calls that never returned, such as ExitProcess
        calls.append((function, args, None))
    return status, calls


def traced_writes(stdout, **kwargs):
    """Runs the program and returns (status, [(call, bytes or units, succeeded)])
    for each write call that its own code makes to standard output."""
    if not on_windows():
        return strace_writes(stdout, **kwargs)

    status, calls = relay_calls(lambda env: run(stdout=stdout, env=env, **kwargs))
    handles = [rv for f, args, rv in calls if f == "GetStdHandle" and int(args[0], 16) == 0xFFFFFFF5]
    if len(handles) != 1:
        raise AssertionError(f"standard output's handle was taken {len(handles)} times, not once")
    return status, [(f, int(args[2], 16), rv != 0) for f, args, rv in calls
                    if f in ("WriteFile", "WriteConsoleW") and int(args[0], 16) == handles[0]]


def read_all(fd):
    data = b""
    while True:
        try:
            chunk = os.read(fd, 1 << 16)
        except OSError as error:  # a terminal reports EIO once its last writer has gone
            if error.errno != errno.EIO:
                raise
            break
        if not chunk:
            break
        data += chunk
    return data


def write_calls(call, *lengths, succeeded=True):
    return [(call, n, succeeded) for n in lengths]


def byte_writes(succeeded=True):
    """The five line writes that standard output should see for a file or pipe."""
    return write_calls("WriteFile" if on_windows() else "write", 10, 10, 10, 4, 11, succeeded=succeeded)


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
            while record := reader.recv(1 << 16):
                records.append(record)
        self.assertEqual(status, 0)
        self.assertEqual(err, b"")
        self.assertEqual(records, EXPECTED_LINES)
        self.assertEqual([len(r) for r in records], [10, 10, 10, 4, 11])

    def test_pipe_gets_one_write_call_per_line(self):
        read_end, write_end = os.pipe()
        try:
            status, calls = traced_writes(stdout=write_end)
            os.close(write_end)
            write_end = -1
            data = read_all(read_end)
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)
        self.assertEqual(status, 0)
        self.assertEqual(data, EXPECTED)
        self.assertEqual(calls, byte_writes())

    def run_on_terminal(self, env=None):
        """Runs the program with a pseudo-terminal as standard output and
        returns (status, stderr, what the terminal received)."""
        master, slave = pty.openpty()
        try:
            tty.setraw(slave)  # no output processing: the bytes arrive as written
            result = run(stdout=slave, env=env)
            os.close(slave)
            slave = -1
            return (*result, read_all(master))
        finally:
            os.close(master)
            if slave >= 0:
                os.close(slave)

    def test_terminal_shows_the_same_characters(self):
        # A UTF-8 terminal under a UTF-8 locale: Wine's console then uses code
        # page 437, so only wide-character output comes out right there.
        status, err, data = self.run_on_terminal(env={**os.environ, "LC_ALL": "C.UTF-8"})
        self.assertEqual(status, 0)
        self.assertEqual(err, b"")
        if on_windows():
            # Wine's console draws the text with cursor controls and returns.
            data = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", data).replace(b"\r", b"")
        self.assertEqual(data, EXPECTED)

    def test_console_gets_one_wide_call_per_line(self):
        if not on_windows():
            self.skipTest("a console differs from a byte stream on Windows only")

        def run_traced(env):
            status, err, _ = self.run_on_terminal(env={**env, "LC_ALL": "C.UTF-8"})
            return status, err

        status, calls = relay_calls(run_traced)
        self.assertEqual(status, 0)
        self.assertEqual([f for f, _, _ in calls].count("GetConsoleMode"), 1)
        self.assertEqual([(f, int(args[2], 16), rv != 0) for f, args, rv in calls if f.startswith("Write")],
                         write_calls("WriteConsoleW", 6, 6, 6, 3, 6))

    def test_inputs_change_nothing(self):
        base_env = dict(os.environ)
        cases = {
            "arguments": dict(args=("--help", "-", "мыло|", "%s%n")),
            "environment": dict(env={**base_env, "LANG": "ru_RU.CP1251", "LC_ALL": "C", "IFS": "|", "COLUMNS": "3"}),
            "standard input holds data": dict(stdin="data"),
            "standard input closed": dict(preexec_fn=lambda: os.close(0)),
        }
        if not on_windows():  # Wine itself needs a few settings to start
            cases["empty environment"] = dict(env={})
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
        self.assertEqual(err, f"str: write error: {reason('closed')}\n".encode())

    def test_full_disk_is_reported(self):
        with open("/dev/full", "wb") as full:
            status, err = run(stdout=full)
        self.assertEqual(status, 1)
        self.assertEqual(err, f"str: write error: {reason('full')}\n".encode())

    def test_full_disk_still_tries_every_line(self):
        with open("/dev/full", "wb") as full:
            status, calls = traced_writes(stdout=full)
        self.assertEqual(status, 1)
        self.assertEqual(calls, byte_writes(succeeded=False))

    def test_reader_gone_is_quiet_success(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            status, err = run(stdout=write_end)
            traced_status, calls = traced_writes(stdout=write_end)
        finally:
            os.close(write_end)
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(traced_status, 0)
        self.assertEqual(calls, byte_writes(succeeded=False))

    def test_invalid_or_null_handle_is_reported(self):
        if not on_windows():
            self.skipTest("only Windows can start a process with these handles")
        # A handle of 0 is handed to the system, which refuses every write.
        # Wine's C runtime turns an invalid-handle value into 0 while it
        # loads, before the program runs, so both end the same way here; the
        # program's own path for that value is shown by its unit test.
        for handle in ("invalid", "null"):
            with self.subTest(handle):
                command = [WINE_RUNNER, SPAWNER, handle, windows_path(PROGRAM)]
                status, err = run(stdout=subprocess.DEVNULL, command=command)
                self.assertEqual(status, 1)
                self.assertEqual(err, f"str: write error: {reason('closed')}\n".encode())
        traced_status, calls = traced_writes(stdout=subprocess.DEVNULL,
                                             command=[WINE_RUNNER, SPAWNER, "null", windows_path(PROGRAM)])
        self.assertEqual(traced_status, 1)
        self.assertEqual(calls, byte_writes(succeeded=False))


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
    def signal_while_blocked(self, signum):
        """Starts the program on a full pipe, sends `signum` while its first
        write is blocked, and returns (status, stderr, filler, pipe contents)."""
        read_end, write_end = os.pipe()
        try:
            filler = fill_pipe(write_end)
            proc = subprocess.Popen(COMMAND, stdin=subprocess.DEVNULL, stdout=write_end, stderr=subprocess.PIPE)
            os.close(write_end)
            write_end = -1
            try:
                self.assertTrue(wait_until_sleeping(proc.pid, time.monotonic() + TIMEOUT),
                                "the program never blocked on the full pipe")
                proc.send_signal(signum)
                err = proc.stderr.read()
                status = proc.wait(timeout=TIMEOUT)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
                proc.stderr.close()
            return status, err, filler, read_all(read_end)
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)

    def test_ctrl_c_while_a_write_is_blocked(self):
        status, err, filler, data = self.signal_while_blocked(signal.SIGINT)
        self.assertEqual(status, 2)
        self.assertEqual(err, b"")
        self.assertEqual(data, filler, "a line was written after the interruption")

    def test_other_signals_keep_their_default_action(self):
        if on_windows():
            self.skipTest("Wine handles these signals itself")
        for signum in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signum.name):
                status, err, filler, data = self.signal_while_blocked(signum)
                self.assertEqual(status, -signum)
                self.assertEqual((err, data), (b"", filler))


def setUpModule():
    global KEEPER
    if on_windows():
        # Wine's service processes start with the first Wine process of a
        # session and inherit its standard error; one quiet process kept
        # alive for the whole run keeps them out of the tests' pipes and logs.
        KEEPER = subprocess.Popen([WINE_RUNNER, "cmd", "/k"], stdin=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([WINE_RUNNER, "cmd", "/c", "exit"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=TIMEOUT, check=True)


def tearDownModule():
    if KEEPER is not None:
        KEEPER.stdin.close()
        try:
            KEEPER.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            KEEPER.kill()
            KEEPER.wait()


def main():
    global COMMAND, PROGRAM, WINE_RUNNER, SPAWNER
    argv = sys.argv[1:]
    options = {}
    for option in ("--via", "--wine", "--spawner", "--command"):
        if option in argv:
            at = argv.index(option)
            if at + 1 >= len(argv):
                sys.exit(__doc__)
            options[option] = argv[at + 1]
            del argv[at:at + 2]
    if "--command" not in options:
        sys.exit(__doc__)
    PROGRAM = options["--command"]
    WINE_RUNNER = options.get("--wine", "")
    SPAWNER = options.get("--spawner", "")
    COMMAND = [*shlex.split(options.get("--via", "")), *([WINE_RUNNER] if WINE_RUNNER else []), PROGRAM]
    unittest.main(argv=[sys.argv[0], *argv])


if __name__ == "__main__":
    main()
