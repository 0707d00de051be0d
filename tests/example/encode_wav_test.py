#!/usr/bin/python3
"""The worked example, examples/encode_wav.c, against the real library: it
writes the bytes that vorx_demo writes for the same WAV file, and refuses
every WAV file of another layout without creating its output.

  encode_wav_test.py --example PATH --program PATH

Both programs find vorx_enc.so beside themselves, as the build puts it.
"""

import argparse
import math
import os
import struct
import subprocess
import sys
import tempfile

HEADER_BYTES = 44


def wav_header(data_bytes, channels=2, rate=44100, bits=16, fmt_size=16, format_tag=1):
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", format_tag, channels, rate, rate * block, block, bits)
    fmt += bytes(fmt_size - len(fmt))
    body = b"WAVE" + b"fmt " + struct.pack("<I", fmt_size) + fmt + b"data" + struct.pack("<I", data_bytes)
    return b"RIFF" + struct.pack("<I", len(body) + data_bytes) + body


def tone(seconds):
    """Two tones, 441 Hz left and 660 Hz right."""
    frames = int(seconds * 44100)
    samples = bytearray()
    for n in range(frames):
        samples += struct.pack("<hh", round(12000 * math.sin(2 * math.pi * 441 * n / 44100)),
                               round(9000 * math.sin(2 * math.pi * 660 * n / 44100)))
    return bytes(samples)


def canonical(samples):
    return wav_header(len(samples)) + samples


def with_chunk_before_data(samples):
    """A LIST chunk between "fmt " and "data", as many editors write."""
    plain = canonical(samples)
    chunk = b"LIST" + struct.pack("<I", 4) + b"INFO"
    return plain[:36] + chunk + plain[36:]


# Name, then the file's bytes made from a short tone.
REFUSED = [
    ("mono", lambda s: wav_header(len(s), channels=1) + s),
    ("48000 Hz", lambda s: wav_header(len(s), rate=48000) + s),
    ("8 bits", lambda s: wav_header(len(s), bits=8) + s),
    ("floating point", lambda s: wav_header(len(s), format_tag=3) + s),
    ("18-byte fmt chunk", lambda s: wav_header(len(s), fmt_size=18) + s),
    ("chunk before data", with_chunk_before_data),
    ("data of half a frame", lambda s: wav_header(len(s) - 2) + s[:-2]),
    ("no RIFF", lambda s: b"RIFX" + canonical(s)[4:]),
    ("shorter than its header", lambda s: canonical(s)[:HEADER_BYTES - 1]),
]


def run(program, arguments, cwd):
    environment = {key: value for key, value in os.environ.items() if key != "LD_LIBRARY_PATH"}
    return subprocess.run([program, *arguments], cwd=cwd, env=environment, capture_output=True, timeout=120)


def check_same_bytes(options, name, contents, failures):
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "take.wav"), "wb") as wav:
            wav.write(contents)
        demo = run(options.program, ["take.wav"], work)
        example = run(options.example, ["take.wav", "example.mp3"], work)
        if demo.returncode != 0 or example.returncode != 0:
            failures.append(f"{name}: vorx_demo ended with {demo.returncode}, the example with "
                            f"{example.returncode}: {example.stderr.decode(errors='replace')}")
            return
        with open(os.path.join(work, "take.wav.mp3"), "rb") as mp3:
            expected = mp3.read()
        with open(os.path.join(work, "example.mp3"), "rb") as mp3:
            written = mp3.read()
        print(f"{name}: vorx_demo {len(expected)} bytes, the example {len(written)} bytes, "
              f"{'equal' if written == expected else 'DIFFERENT'}")
        if written != expected:
            failures.append(f"{name}: the example's MP3 differs from vorx_demo's")


def check_refused(options, name, contents, failures):
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "odd.wav"), "wb") as wav:
            wav.write(contents)
        done = run(options.example, ["odd.wav", "odd.mp3"], work)
        message = done.stderr.decode(errors="replace")
        print(f"refused, {name}: status {done.returncode}, {message.strip()!r}")
        if done.returncode != 1 or "not a WAV file of the one layout" not in message:
            failures.append(f"{name}: status {done.returncode}, message {message!r}")
        if os.path.exists(os.path.join(work, "odd.mp3")):
            failures.append(f"{name}: the refused input left an output file")


def check_truncated(options, failures):
    samples = tone(0.2)
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "cut.wav"), "wb") as wav:
            wav.write(wav_header(len(samples) + 4096) + samples)
        done = run(options.example, ["cut.wav", "cut.mp3"], work)
        message = done.stderr.decode(errors="replace")
        print(f"data chunk longer than the file: status {done.returncode}, {message.strip()!r}")
        if done.returncode != 1 or "ends before its data chunk" not in message:
            failures.append(f"truncated input: status {done.returncode}, message {message!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--example", required=True)
    parser.add_argument("--program", required=True)
    options = parser.parse_args()
    failures = []
    # Longer than one of the library's segments (98 frames, 2.6 s), so
    # that the output comes back in more than one piece.
    check_same_bytes(options, "3 s tone", canonical(tone(3.0)), failures)
    check_same_bytes(options, "no samples", canonical(b""), failures)
    short = tone(0.1)
    for name, make in REFUSED:
        check_refused(options, name, make(short), failures)
    check_truncated(options, failures)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
