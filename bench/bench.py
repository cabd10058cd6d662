"""Measures str against a bare C floor and two peers; called by bench/run.

usage: bench.py [--check] STR FLOOR OUT_DIR
"""

import json
import os
import re
import shlex
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

# What every program must print; a program printing anything else is not
# doing the same work and its figures would mean nothing.
EXPECTED = bytes.fromhex(
    "d0bcd0b0d0bcd0b07c0a"  # мама|
    "d0bcd18bd0bbd0b07c0a"  # мыла|
    "d180d0b0d0bcd1837c0a"  # раму|
    "d1817c0a"  # с|
    "d0bcd18bd0bbd0bed0bc0a"  # мылом
)
LINES = [line.decode() for line in EXPECTED.split(b"\n")[:-1]]

RSS_RUNS = 11
WALL_RUNS = os.environ.get("BENCH_RUNS", "1000")
# Every program runs in this environment alone, so that the caller's settings
# (PYTHONUNBUFFERED, a locale without UTF-8, a long PATH) move no figure.
CLEAN_ENV = {"LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"}
# Syscall lines of `strace -f -o`; "<... resumed>" halves and "+++"/"---"
# notes do not start with a name, so each call counts once.
SYSCALL = re.compile(r"^(?:\d+\s+)?([a-z_0-9]+)\(")


def programs(str_path, floor_path):
    # The distribution's interpreter where there is one, as every Debian 12
    # has the same; always the binary itself, never a wrapper such as a
    # pyenv shim, so that valgrind and strace see only the measured process.
    if Path("/usr/bin/python3").exists():
        python = os.path.realpath("/usr/bin/python3")
    else:
        python = sys.executable
    code = "; ".join(f'print("{line}")' for line in LINES)
    return {
        "str": [str(Path(str_path).resolve())],
        "floor (C, static)": [str(Path(floor_path).resolve())],
        "coreutils printf": ["/usr/bin/printf", "%s\\n", *LINES],
        "python3 -c": [python, "-c", code],
    }


def run_quiet(argv, out):
    # The exit status is the measured program's, which the checks judge from
    # output_ok; a tool that failed leaves no fresh `out` to read.
    out.unlink(missing_ok=True)
    subprocess.run(argv, env=CLEAN_ENV, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return out.read_text()


def output_ok(argv):
    done = subprocess.run(argv, env=CLEAN_ENV, capture_output=True)
    return done.returncode == 0 and done.stdout == EXPECTED


def instructions(argv, scratch):
    out = scratch / "callgrind.out"
    text = run_quiet(["valgrind", "--tool=callgrind", "--trace-children=no",
                      f"--callgrind-out-file={out}", "--", *argv], out)
    match = re.search(r"^summary:\s*(\d+)", text, re.M)
    return int(match.group(1))


def syscalls(argv, scratch):
    out = scratch / "strace.out"
    text = run_quiet(["strace", "-f", "-qq", "-o", str(out), "--", *argv], out)
    names = [m.group(1) for m in map(SYSCALL.match, text.splitlines()) if m]
    writes = sum(name in ("write", "writev", "pwrite64", "pwritev") for name in names)
    return len(names), writes


def peak_rss_kib(argv, scratch):
    out = scratch / "time.out"
    samples = []
    for _ in range(RSS_RUNS):
        text = run_quiet(["/usr/bin/time", "-f", "%M", "-o", str(out), "--", *argv], out)
        samples.append(int(text.split()[-1]))
    return statistics.median(samples)


def wall_medians_us(progs, scratch):
    # One hyperfine run for all four, so they share the machine's state; -N
    # keeps a shell's start-up out of every figure.
    out = scratch / "hyperfine.json"
    text = run_quiet(["hyperfine", "-N", "--warmup", "50", "--runs", WALL_RUNS,
                      "--style", "none", "--export-json", str(out),
                      *(shlex.join(argv) for argv in progs.values())], out)
    results = json.loads(text)["results"]
    return [r["median"] * 1e6 for r in results]


def windows_row(repo):
    exe = repo / "build/windows-x86/str.exe"
    if not exe.exists():
        return f"Windows build: `{exe.relative_to(repo)}` not built, skipped.\n"
    dump = subprocess.run(["i686-w64-mingw32-objdump", "-p", str(exe)],
                          check=True, capture_output=True, text=True).stdout
    dlls = re.findall(r"DLL Name:\s*(\S+)", dump)
    return (f"Windows build: `{exe.relative_to(repo)}`, {exe.stat().st_size} bytes, "
            f"imports: {', '.join(dlls) or 'none'}.\n")


def cell(value, floor, fmt="{:.0f}"):
    ratio = value / floor if floor else float("nan")
    return f"{fmt.format(value)} ({ratio:.2f}×)"


def table(names, figures, with_runtime):
    columns = ["program", "instructions", "syscalls", "writes"]
    if with_runtime:
        columns += ["peak RSS KiB", "wall median µs"]
    rows = ["| " + " | ".join(columns) + " |", "|" + "---|" * len(columns)]
    floor = figures["floor (C, static)"]
    for name in names:
        f = figures[name]
        cells = [name] + [cell(f[k], floor[k]) for k in ("instr", "sys", "writes")]
        if with_runtime:
            cells += [cell(f["rss"], floor["rss"]), cell(f["wall"], floor["wall"], "{:.1f}")]
        rows.append("| " + " | ".join(cells) + " |")
    legend = ("\nInstructions: callgrind Ir. Syscalls and writes: `strace -f`, from "
              "execve to exit_group. Ratios are to the floor. Environment: "
              f"{' '.join(f'{k}={v}' for k, v in CLEAN_ENV.items())}.\n")
    if with_runtime:
        legend += (f"Peak RSS: `/usr/bin/time -f %M`, median of {RSS_RUNS} runs. "
                   f"Wall: `hyperfine -N`, median of {WALL_RUNS} runs.\n")
    return "\n".join(rows) + "\n" + legend


def check(figures, outputs):
    s, fl = figures["str"], figures["floor (C, static)"]
    peers = ["coreutils printf", "python3 -c"]
    results = [
        ("str prints the expected 45 bytes and exits 0", outputs["str"]),
        (f"str instructions {s['instr']} <= 1.6 × floor {fl['instr']}",
         s["instr"] <= 1.6 * fl["instr"]),
        (f"str syscalls {s['sys']} <= floor {fl['sys']} + 2", s["sys"] <= fl["sys"] + 2),
        (f"str write calls {s['writes']} == 5", s["writes"] == 5),
    ]
    for peer in peers:
        p = figures[peer]
        results.append((f"str instructions {s['instr']} < {peer} {p['instr']}",
                        s["instr"] < p["instr"]))
        results.append((f"str syscalls {s['sys']} < {peer} {p['sys']}", s["sys"] < p["sys"]))
    for label, ok in results:
        print(f"{'PASS' if ok else 'FAIL'}: {label}")
    failed = sum(not ok for _, ok in results)
    print(f"{len(results) - failed} passed, {failed} failed")
    return failed == 0


def main():
    args = sys.argv[1:]
    check_mode = args[:1] == ["--check"]
    if check_mode:
        args = args[1:]
    str_path, floor_path, out_dir = args
    out_dir = Path(out_dir)
    repo = Path(__file__).resolve().parent.parent
    progs = programs(str_path, floor_path)

    outputs = {name: output_ok(argv) for name, argv in progs.items()}
    # A program printing something else is a broken bench, not a result;
    # only the checks go on, to report str's own output as a failure.
    broken = [name for name, ok in outputs.items()
              if not ok and not (check_mode and name == "str")]
    if broken:
        sys.exit(f"bench: wrong output from {', '.join(broken)}")

    figures = {}
    with tempfile.TemporaryDirectory() as tmp:
        scratch = Path(tmp)
        for name, argv in progs.items():
            sys_count, writes = syscalls(argv, scratch)
            figures[name] = {"instr": instructions(argv, scratch),
                             "sys": sys_count, "writes": writes}
            if not check_mode:
                figures[name]["rss"] = peak_rss_kib(argv, scratch)
        if not check_mode:
            for name, wall in zip(progs, wall_medians_us(progs, scratch)):
                figures[name]["wall"] = wall

    report = table(progs, figures, not check_mode)
    if not check_mode:
        report += "\n" + windows_row(repo)
        out_dir.mkdir(parents=True, exist_ok=True)
        (out_dir / "results.md").write_text(report)
    print(report)
    if not check_mode:
        print(f"written to {out_dir / 'results.md'}")
        return 0
    return 0 if check(figures, outputs) else 1


if __name__ == "__main__":
    sys.exit(main())
