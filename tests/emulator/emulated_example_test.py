#!/usr/bin/python3
"""The worked example as a Windows image: encode_wav.exe, loading
vorx_enc.dll from its own folder under the emulator, writes the MP3 that
vorx_demo.exe writes there and that the native vorx_demo writes here, byte
for byte, for the same WAV file.

  emulated_example_test.py --windows-bin DIR --native-bin DIR
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from emulated_runs_test import ONE_THREAD, tone_wav  # noqa: E402
from machine import GuestFault  # noqa: E402
from process import Process  # noqa: E402


def emulate(root, program, arguments):
    process = Process(root, "C:\\app\\" + program, [program, *arguments], "C:\\app", ONE_THREAD)
    try:
        status = process.run()
    except GuestFault as fault:
        raise SystemExit(f"FAIL: {program} faulted under the emulator: {fault}\n"
                         f"stderr: {bytes(process.stderr)!r}")
    if status != 0:
        raise SystemExit(f"FAIL: {program} ended with {status}: {bytes(process.stderr)!r}")


def read(path):
    with open(path, "rb") as handle:
        return handle.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--windows-bin", required=True)
    parser.add_argument("--native-bin", required=True)
    options = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        native = os.path.join(work, "native")
        os.makedirs(native)
        with open(os.path.join(native, "take.wav"), "wb") as wav:
            wav.write(tone_wav(options.native_bin))
        environment = {key: value for key, value in os.environ.items() if key != "LD_LIBRARY_PATH"}
        subprocess.run([os.path.join(options.native_bin, "vorx_demo"), "take.wav"], cwd=native,
                       env=environment, check=True, capture_output=True, timeout=60)

        app = os.path.join(work, "windows", "app")
        os.makedirs(app)
        for image in ("encode_wav.exe", "vorx_demo.exe", "vorx_enc.dll"):
            shutil.copy(os.path.join(options.windows_bin, image), app)
        shutil.copy(os.path.join(native, "take.wav"), app)
        root = os.path.join(work, "windows")
        emulate(root, "vorx_demo.exe", ["take.wav"])
        emulate(root, "encode_wav.exe", ["take.wav", "example.mp3"])

        outputs = {"native vorx_demo": read(os.path.join(native, "take.wav.mp3")),
                   "vorx_demo.exe": read(os.path.join(app, "take.wav.mp3")),
                   "encode_wav.exe": read(os.path.join(app, "example.mp3"))}
    for name, data in outputs.items():
        print(f"{name}: {len(data)} bytes")
    if len(set(outputs.values())) != 1:
        print("FAIL: the MP3s differ")
        return 1
    print("all equal")
    return 0


if __name__ == "__main__":
    sys.exit(main())
