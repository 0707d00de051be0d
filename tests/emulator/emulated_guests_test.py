#!/usr/bin/python3
"""Programs of an integrator's kind under the emulator.

  emulated_guests_test.py --guests DIR --windows-bin DIR --source DIR CASE

c_runtime: c_runtime_probe.exe prints what the C runtime's common
functions give; the same source, built here with the host's compiler,
must print the same (CR LF read as LF).
unload_with_stream_open: the program unloads vorx_enc.dll with a stream
open and its workers busy on 2 processors; the library pins itself, so it
stays mapped and the program ends with 0 (unpinned, the workers would run
into unmapped code).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from guest_threads import GuestDeadlock  # noqa: E402
from machine import GuestFault  # noqa: E402
from process import Process  # noqa: E402

PROBE_ENVIRONMENT = {"VORX_PROBE": "set"}


def emulate(root, program, arguments, environment, processors=1):
    process = Process(root, "C:\\app\\" + program, [program, *arguments], "C:\\app", environment,
                      processors=processors)
    try:
        status = process.run()
    except (GuestFault, GuestDeadlock) as fault:
        raise SystemExit(f"FAIL: {program} under the emulator: {fault}\nstderr: {bytes(process.stderr)!r}")
    return status, bytes(process.stdout).replace(b"\r\n", b"\n")


def c_runtime(options, work):
    native = os.path.join(work, "probe")
    subprocess.run(["cc", "-std=c99", "-o", native, os.path.join(options.source, "c_runtime_probe.c")],
                   check=True)
    expected = subprocess.run([native, os.path.join(work, "scratch")], capture_output=True, check=True,
                              env={**os.environ, **PROBE_ENVIRONMENT}, timeout=60).stdout
    status, output = emulate(work, "c_runtime_probe.exe", ["scratch"], PROBE_ENVIRONMENT)
    failures = [] if status == 0 else [f"status {status}"]
    for number, (want, have) in enumerate(zip(expected.split(b"\n"), output.split(b"\n")), 1):
        if want != have:
            failures.append(f"line {number}: native {want!r}, Windows {have!r}")
    if len(expected) != len(output) and not failures:
        failures.append(f"native {len(expected)} bytes, Windows {len(output)}")
    return failures


def unload_with_stream_open(options, work):
    shutil.copy(os.path.join(options.windows_bin, "vorx_enc.dll"), os.path.join(work, "app"))
    status, _ = emulate(work, "unload_with_stream_open.exe", [], {}, processors=2)
    return [] if status == 0 else [f"status {status}, want 0"]


CASES = {"c_runtime": (c_runtime, "c_runtime_probe.exe"),
         "unload_with_stream_open": (unload_with_stream_open, "unload_with_stream_open.exe")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--guests", required=True)
    parser.add_argument("--windows-bin", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("case", choices=sorted(CASES))
    options = parser.parse_args()
    check, program = CASES[options.case]
    with tempfile.TemporaryDirectory() as work:
        os.makedirs(os.path.join(work, "app"))
        shutil.copy(os.path.join(options.guests, program), os.path.join(work, "app"))
        failures = check(options, work)
    for failure in failures:
        print("FAIL:", failure)
    print("passed" if not failures else "")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
