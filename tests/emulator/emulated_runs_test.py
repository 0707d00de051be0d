#!/usr/bin/python3
"""The 32-bit Windows program and vorx_enc.dll, run under the emulator, do
what the native program and vorx_enc.so do on the same input: the same
console text (once the Windows runtime's CR LF line ends are read as LF),
the same exit status and the same files, byte for byte.

  emulated_runs_test.py --windows-bin DIR --native-bin DIR CASE

Both sides get the same layout: the program in app/, its library beside it,
or at work/output/ (the loader's ..\\..\\output\\ from the working directory
work/a/b/), or nowhere; the input in work/a/b/. The native reference is run
here, at test time, from the native build.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from dataclasses import dataclass

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

try:
    from machine import GuestFault
    from process import Process
except ImportError as missing:
    sys.exit(f"FAIL: the emulator needs Debian's python3-unicorn and python3-pefile "
             f"(apt-get install --no-install-recommends python3-unicorn python3-pefile): {missing}")

PROGRAM_NAME = "vorx_demo"
ENVIRONMENT = {"VORX_ENC_THREADS": "1"}
DAMAGED_LIBRARY = b"this is no library\n" * 100


@dataclass
class Case:
    arguments: list
    library: str          # "beside", "fallback", "damaged" or "absent"
    input_name: str       # the file put into the working directory, or None
    status: int           # the native status the case is about
    makes_output: bool
    wav: str = "plain"    # which of INPUTS the input file holds


TAKE = "take.wav"
NON_ASCII = "Grüße ☃ テイク.wav"
CASES = {
    "usage": Case([], "beside", TAKE, 255, False),
    "missing_input": Case(["nothing.wav"], "beside", TAKE, 255, False),
    "library_absent": Case([TAKE], "absent", TAKE, 255, False),
    "damaged_library": Case([TAKE], "damaged", TAKE, 255, False),
    "conversion": Case([TAKE], "beside", TAKE, 0, True),
    "conversion_from_fallback_path": Case([TAKE], "fallback", TAKE, 0, True),
    "conversion_of_non_ascii_name": Case([NON_ASCII], "beside", NON_ASCII, 0, True),
    "conversion_of_chunked_wav": Case([TAKE], "beside", TAKE, 0, True, "chunked"),
    "refusal_of_22050_hz": Case([TAKE], "beside", TAKE, 255, False, "rate_22050"),
}


def tone_wav(native_bin, seconds=0.3, rate=44100):
    """Two tones, 441 Hz left and 660 Hz right, behind the canonical 44-byte
    header: written by the native build's make_tone_wav, the tests' one
    writer of WAV files (the Windows build's is a Windows image)."""
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "tone.wav")
        subprocess.run([os.path.join(native_bin, "make_tone_wav"), path, str(seconds), "441", "660", "0.35",
                        str(rate)], check=True)
        with open(path, "rb") as wav:
            return wav.read()


def chunked_wav(native_bin):
    """The same tones, with chunks before the data (one of odd size, with its
    pad byte) and a chunk after it."""
    plain = tone_wav(native_bin)
    fmt, samples = plain[12:36], plain[44:]
    info = b"LIST" + struct.pack("<I", 26) + b"INFOISFT" + struct.pack("<I", 14) + b"vorx emulator\0"
    odd = b"bext" + struct.pack("<I", 1) + b"\x01\x00"
    trailing = b"id3 " + struct.pack("<I", 10) + b"ID3\x04" + bytes(6)
    body = b"WAVE" + fmt + info + odd + b"data" + struct.pack("<I", len(samples)) + samples + trailing
    return b"RIFF" + struct.pack("<I", len(body)) + body


# Each makes its input with the native build's tool.
INPUTS = {"plain": tone_wav, "chunked": chunked_wav,
          "rate_22050": lambda native_bin: tone_wav(native_bin, rate=22050)}


def lay_out(root, case, program, library, input_bytes):
    """The case's directories under root, its input holding input_bytes;
    the working directory."""
    app, cwd, output = (os.path.join(root, *parts) for parts in (["app"], ["work", "a", "b"], ["work", "output"]))
    for directory in (app, cwd, output):
        os.makedirs(directory)
    shutil.copy(program, app)
    library_name = os.path.basename(library)
    if case.library == "beside":
        shutil.copy(library, app)
    elif case.library == "fallback":
        shutil.copy(library, output)
    elif case.library == "damaged":
        with open(os.path.join(app, library_name), "wb") as damaged:
            damaged.write(DAMAGED_LIBRARY)
    if case.input_name:
        with open(os.path.join(cwd, case.input_name), "wb") as wav:
            wav.write(input_bytes)
    return cwd


def files_in(directory):
    result = {}
    for name in sorted(os.listdir(directory)):
        with open(os.path.join(directory, name), "rb") as handle:
            result[name] = handle.read()
    return result


def run_native(root, case, native_bin, input_bytes):
    program = os.path.join(native_bin, PROGRAM_NAME)
    cwd = lay_out(root, case, program, os.path.join(native_bin, "vorx_enc.so"), input_bytes)
    environment = {key: value for key, value in os.environ.items() if key != "LD_LIBRARY_PATH"}
    environment.update(ENVIRONMENT)
    done = subprocess.run([PROGRAM_NAME, *case.arguments], executable=os.path.join(root, "app", PROGRAM_NAME),
                          cwd=cwd, env=environment, capture_output=True, timeout=60)
    return done.returncode, done.stdout, done.stderr, files_in(cwd)


def run_emulated(root, case, windows_bin, input_bytes):
    cwd = lay_out(root, case, os.path.join(windows_bin, PROGRAM_NAME + ".exe"),
                  os.path.join(windows_bin, "vorx_enc.dll"), input_bytes)
    process = Process(root, "C:\\app\\" + PROGRAM_NAME + ".exe", [PROGRAM_NAME, *case.arguments],
                      "C:\\work\\a\\b", ENVIRONMENT)
    try:
        status = process.run()
    except GuestFault as fault:
        sys.stdout.buffer.write(b"emulated stdout: " + bytes(process.stdout) + b"\n")
        sys.stdout.buffer.write(b"emulated stderr: " + bytes(process.stderr) + b"\n")
        raise SystemExit(f"FAIL: the emulated run faulted: {fault}")
    return status, bytes(process.stdout), bytes(process.stderr), files_in(cwd)


def compare(case, native, emulated):
    failures = []
    native_status, native_out, native_err, native_files = native
    status, out, err, files = emulated
    print(f"exit status: native {native_status}, Windows {status} ({status & 0xFFFFFFFF:#010x})")
    if native_status != case.status:
        failures.append(f"the native run ended with {native_status}, the case is about {case.status}")
    if status & 0xFF != native_status or status not in (0, -1):
        failures.append(f"Windows exit status {status}, native {native_status}")
    for stream, native_text, text in (("stdout", native_out, out), ("stderr", native_err, err)):
        line_ends = text.count(b"\r\n")
        lone_line_feeds = text.count(b"\n") - line_ends
        as_lf = text.replace(b"\r\n", b"\n")
        same = as_lf == native_text
        print(f"{stream}: native {len(native_text)} bytes, Windows {len(text)} bytes "
              f"({line_ends} CR LF), {'equal' if same else 'DIFFERENT'} read as LF")
        if not same:
            failures.append(f"{stream} differs:\n  native:  {native_text!r}\n  Windows: {text!r}")
        if lone_line_feeds:
            failures.append(f"{stream} has {lone_line_feeds} line feeds that text mode did not write")
    for name in sorted(set(native_files) | set(files)):
        left, right = native_files.get(name), files.get(name)
        if left == right:
            print(f"{name}: {len(left)} bytes on both, equal")
            continue
        if left is None or right is None:
            failures.append(f"{name} exists only on the {'Windows' if left is None else 'native'} side")
        else:
            first = next((i for i, (a, b) in enumerate(zip(left, right)) if a != b), min(len(left), len(right)))
            failures.append(f"{name}: native {len(left)} bytes, Windows {len(right)}, first difference at byte {first}")
    outputs = [name for name in files if name.endswith(".mp3")]
    if case.makes_output and not outputs:
        failures.append("no MP3 was written")
    if not case.makes_output and outputs:
        failures.append(f"the failed run left {outputs}")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--windows-bin", required=True)
    parser.add_argument("--native-bin", required=True)
    parser.add_argument("case", choices=sorted(CASES))
    options = parser.parse_args()
    native_program = os.path.join(options.native_bin, PROGRAM_NAME)
    if not os.path.exists(native_program) or not os.path.exists(os.path.join(options.native_bin, "vorx_enc.so")):
        sys.exit(f"FAIL: no native {PROGRAM_NAME} and vorx_enc.so in {options.native_bin} to compare with: "
                 "build the default preset first (scripts/check does)")
    case = CASES[options.case]
    # One input for both runs.
    input_bytes = INPUTS[case.wav](options.native_bin)
    with tempfile.TemporaryDirectory() as work:
        native = run_native(os.path.join(work, "native"), case, options.native_bin, input_bytes)
        emulated = run_emulated(os.path.join(work, "windows"), case, options.windows_bin, input_bytes)
    failures = compare(case, native, emulated)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
