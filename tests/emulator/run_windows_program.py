#!/usr/bin/python3
"""Runs a 32-bit Windows console program (ours, or an integrator's that
uses vorx_enc.dll) under the CPU emulator.

  run_windows_program.py --root DIR --program 'C:\\app\\vorx_demo.exe'
      [--cwd 'C:\\app'] [--env NAME=VALUE]... [--processors N]
      [--console [CODE_PAGE]] -- ARGV0 [ARG]...

DIR is drive C:. The guest's console output is written here as it was
written there (text mode: each line ends in CR LF); with --console its
standard streams are a console of that output code page (437 by default)
instead, and what a user would read on it is printed at the end. The exit
status is the guest's, modulo 256 as a POSIX shell sees it; 125 when the
emulator stops the run (a call it does not model, a fault of the guest's,
or a deadlock, with each thread's wait).
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from guest_threads import GuestDeadlock  # noqa: E402
from machine import GuestFault  # noqa: E402
from process import Process  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--cwd")
    parser.add_argument("--env", action="append", default=[])
    parser.add_argument("--processors", type=int, default=1)
    parser.add_argument("--console", type=int, nargs="?", const=437)
    parser.add_argument("argv", nargs="+")
    options = parser.parse_args()
    environment = dict(entry.split("=", 1) for entry in options.env)
    cwd = options.cwd or options.program.rsplit("\\", 1)[0]
    process = Process(options.root, options.program, options.argv, cwd, environment,
                      processors=options.processors, console=options.console)
    try:
        status = process.run()
    except (GuestFault, GuestDeadlock) as fault:
        show(process)
        print(f"\nemulator: {fault}", file=sys.stderr)
        return 125
    show(process)
    return status & 0xFF


def show(process):
    if process.console is not None:
        print(process.console.screen())
    sys.stdout.buffer.write(process.stdout)
    sys.stderr.buffer.write(process.stderr)


if __name__ == "__main__":
    sys.exit(main())
