#!/usr/bin/python3
"""Runs a 32-bit Windows console program of ours under the CPU emulator.

  run_windows_program.py --root DIR --program 'C:\\app\\vorx_demo.exe'
      [--cwd 'C:\\app'] [--env NAME=VALUE]... -- ARGV0 [ARG]...

DIR is drive C:. The guest's console output is written here as it was
written there (text mode: each line ends in CR LF); the exit status is the
guest's, modulo 256 as a POSIX shell sees it.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from machine import GuestFault  # noqa: E402
from process import Process  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--cwd")
    parser.add_argument("--env", action="append", default=[])
    parser.add_argument("argv", nargs="+")
    options = parser.parse_args()
    environment = dict(entry.split("=", 1) for entry in options.env)
    cwd = options.cwd or options.program.rsplit("\\", 1)[0]
    process = Process(options.root, options.program, options.argv, cwd, environment)
    try:
        status = process.run()
    except GuestFault as fault:
        sys.stdout.buffer.write(process.stdout)
        sys.stderr.buffer.write(process.stderr)
        print(f"\nemulator: {fault}", file=sys.stderr)
        return 125
    sys.stdout.buffer.write(process.stdout)
    sys.stderr.buffer.write(process.stderr)
    return status & 0xFF


if __name__ == "__main__":
    sys.exit(main())
