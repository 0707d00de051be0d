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

A converted input takes the program's own conversion: a 44100 Hz ADPCM file,
decoded without the resampler, gives the same bytes; a resampled file's
MP3 is held to the native one by its decoded sound instead (SOUND_TOLERANCE),
since the maths functions that libsoxr imports from msvcrt.dll are the
host's here (msvcrt_stand_ins.py), not Windows' own.

The cases with the library's default thread count run its workers as i386
code on the emulated processors that the case gives the process, some with
a forced switch between threads every so many instructions, and all end
with the same bytes as the native run with its own thread count. A case can
also fill the output's medium (natively a file-size limit) or have thread
creation fail after a number of threads.
"""

import argparse
import math
import os
import pty
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import zipfile
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

try:
    from decoded_mp3 import decoded_stereo
    from guest_files import PipeServer, console_screen
    from guest_threads import GuestDeadlock
    from machine import GuestFault
    from process import Process
except ImportError as missing:
    sys.exit(f"FAIL: the emulator needs Debian's python3-unicorn and python3-pefile "
             f"(apt-get install --no-install-recommends python3-unicorn python3-pefile): {missing}")

PROGRAM_NAME = "vorx_demo"
ONE_THREAD = {"VORX_ENC_THREADS": "1"}
DEFAULT_THREADS = {}
DAMAGED_LIBRARY = b"this is no library\n" * 100
# What the parent hands the program (no fault dialog), and what the program
# adds to it once at start-up, so that no error box waits for a user.
INHERITED_ERROR_MODE = 0x0002            # SEM_NOGPFAULTERRORBOX
PROGRAM_ERROR_MODE = 0x0001 | 0x8000     # SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX
# A forced switch every this many instructions: thousands of switches in a
# 20 s conversion, and the case still quick.
SWITCH_EVERY = 50000
# How far a resampled run's decoded MP3 may be from the native one's: the
# difference's RMS at least this many dB below the native sound's, and no
# sample apart by more than this much of full scale. Measured: 89.5 dB and
# 6.6/32768 for 2 s of the tones from 48000 Hz; the same tones written at
# 44100 Hz, which the resampler does not touch, are only 72 dB and
# 23.6/32768 from them, and a shift by one sample is 22 dB.
SOUND_TOLERANCE_DB = 80
SOUND_TOLERANCE_PEAK = 16 / 32768


@dataclass
class Case:
    arguments: list
    library: str          # "beside", "fallback", "damaged" or "absent"
    input_name: str       # the file put into the working directory, or None
    status: int           # the native status the case is about
    makes_output: bool
    wav: str = "plain"    # which of INPUTS the input file holds
    seconds: float = 0.3  # of tone in the input
    environment: dict = field(default_factory=lambda: ONE_THREAD)
    processors: int = 1   # the emulated process's affinity mask has this many bits
    switch_every: int = 0  # instructions between forced switches, 0 for none
    threads_before_failure: int = None  # _beginthreadex fails after this many
    medium_fills: str = None  # "mid-stream" or "at the last write"
    images: str = "build"     # "build", or "package": the stripped images of the zip
    relocated: bool = False   # both images away from their preferred base
    # "pipes": the input and the output are pipes, not files: FIFOs of those
    # names natively, the same names under \\.\pipe\ on Windows, served
    # by the test (the input's pipe has one instance).
    through: str = None
    # Standard output and error on a console (natively a terminal): what a
    # user reads there is compared, the console's code page being 437.
    console: bool = False
    # Another process (an indexer, say) opens the output, sharing nothing,
    # as the program closes it, and keeps it this many ms (0: for ever).
    output_held_ms: int = None
    # Why the run is known to hang at the process's end for now, if it is:
    # the case then passes only while it does, and fails once it ends.
    hangs_at_exit_until: str = None
    # The MP3s are held to each other by their decoded sound, within the
    # tolerance, not byte for byte.
    by_sound: bool = False


TAKE = "take.wav"
NON_ASCII = "Grüße ☃ テイク.wav"
FULL_MEDIUM = "Output file write error"
# 313 characters of full path on Windows (C:\work\a\b\ and these), past
# MAX_PATH, in folders of 60 characters.
LONG_PATH = "\\".join(["a folder with a name of sixty characters, as some tools make"] * 5) + "\\" + TAKE


def threaded(seconds, processors, **more):
    return Case([TAKE], "beside", TAKE, 0, True, seconds=seconds, environment=DEFAULT_THREADS,
                processors=processors, **more)


def full_medium(where):
    # note: the library gives a segment's frames back once it is encoded and
    # keeps up to twice its worker count in flight, so on 2 processors the
    # first half of the output comes while about 10 of the 20 s are still
    # to be read: the medium fills mid-stream with the workers busy.
    return Case([TAKE], "beside", TAKE, 255, True, seconds=20, environment=DEFAULT_THREADS, processors=2,
                medium_fills=where)


CASES = {
    "usage": Case([], "beside", TAKE, 255, False),
    "missing_input": Case(["nothing.wav"], "beside", TAKE, 255, False),
    # Quotes in a name reach the program as they were given.
    "missing_input_named_with_quotes": Case(['the "good" take'], "beside", TAKE, 255, False),
    "library_absent": Case([TAKE], "absent", TAKE, 255, False),
    "damaged_library": Case([TAKE], "damaged", TAKE, 255, False),
    "conversion": Case([TAKE], "beside", TAKE, 0, True),
    "conversion_from_fallback_path": Case([TAKE], "fallback", TAKE, 0, True),
    "conversion_of_non_ascii_name": Case([NON_ASCII], "beside", NON_ASCII, 0, True),
    "conversion_of_chunked_wav": Case([TAKE], "beside", TAKE, 0, True, "chunked"),
    "refusal_of_mp3_payload": Case([TAKE], "beside", TAKE, 255, False, "mp3_payload"),
    "conversion_of_adpcm_0x0011": Case([TAKE], "beside", TAKE, 0, True, "adpcm_0x0011", seconds=2),
    # On 4 processors, so that the conversion's own threads run too.
    "conversion_of_48000_hz": Case([TAKE], "beside", TAKE, 0, True, "rate_48000", seconds=2, by_sound=True,
                                   processors=4),
    "default_threads_on_2_processors": threaded(20, 2),
    "default_threads_on_8_processors": threaded(20, 8),
    "default_threads_on_2_processors_switched": threaded(20, 2, switch_every=SWITCH_EVERY),
    "default_threads_on_8_processors_switched": threaded(20, 8, switch_every=SWITCH_EVERY),
    "no_thread_starts": threaded(8, 4, threads_before_failure=0),
    "threads_fail_after_1": threaded(8, 4, threads_before_failure=1),
    "threads_fail_after_2": threaded(8, 4, threads_before_failure=2),
    "full_medium_mid_stream": full_medium("mid-stream"),
    "full_medium_at_the_last_write": full_medium("at the last write"),
    "packaged_images": threaded(8, 2, images="package"),
    "relocated_images": threaded(8, 2, relocated=True),
    "conversion_through_pipes": Case([TAKE], "beside", None, 0, True, through="pipes"),
    "missing_non_ascii_input_on_a_console": Case([NON_ASCII], "beside", None, 255, False, console=True),
    "conversion_on_a_console": Case([NON_ASCII], "beside", NON_ASCII, 0, True, console=True),
    "conversion_of_a_long_path": Case([LONG_PATH], "beside", LONG_PATH, 0, True),
    "output_held_for_a_while": Case([TAKE], "beside", TAKE, 0, True, output_held_ms=700),
    "output_held_for_ever": Case([TAKE], "beside", TAKE, 0, True, output_held_ms=0),
}


def tone_wav(native_bin, seconds=0.3, rate=44100, samples="pcm"):
    """Two tones, 441 Hz left and 660 Hz right, as 16-bit PCM behind the
    canonical 44-byte header (or in another of make_tone_wav's sample
    formats): written by the native build's make_tone_wav, the tests' one
    writer of WAV files (the Windows build's is a Windows image)."""
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "tone.wav")
        subprocess.run([os.path.join(native_bin, "make_tone_wav"), path, str(seconds), "441", "660", "0.35",
                        str(rate), samples], check=True)
        with open(path, "rb") as wav:
            return wav.read()


def chunked_wav(native_bin, seconds=0.3):
    """The same tones, with chunks before the data (one of odd size, with its
    pad byte) and a chunk after it."""
    plain = tone_wav(native_bin, seconds)
    fmt, samples = plain[12:36], plain[44:]
    info = b"LIST" + struct.pack("<I", 26) + b"INFOISFT" + struct.pack("<I", 14) + b"vorx emulator\0"
    odd = b"bext" + struct.pack("<I", 1) + b"\x01\x00"
    trailing = b"id3 " + struct.pack("<I", 10) + b"ID3\x04" + bytes(6)
    body = b"WAVE" + fmt + info + odd + b"data" + struct.pack("<I", len(samples)) + samples + trailing
    return b"RIFF" + struct.pack("<I", len(body)) + body


def mp3_payload_wav(native_bin, seconds=0.3):
    """The tones' file with format tag 0x0055 (an MP3 stream inside a WAV
    file), which the program refuses."""
    plain = bytearray(tone_wav(native_bin, seconds))
    plain[20:22] = struct.pack("<H", 0x0055)
    return bytes(plain)


# Each makes its input with the native build's tool, from the case's length
# in seconds.
INPUTS = {"plain": tone_wav, "chunked": chunked_wav, "mp3_payload": mp3_payload_wav,
          "adpcm_0x0011": lambda native_bin, seconds: tone_wav(native_bin, seconds, samples="adpcm-0x0011"),
          "rate_48000": lambda native_bin, seconds: tone_wav(native_bin, seconds, rate=48000)}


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
        path = os.path.join(cwd, *case.input_name.split("\\"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as wav:
            wav.write(input_bytes)
    return cwd


def files_in(directory):
    """Every file under directory, by its path from there."""
    result = {}
    for folder, _, names in os.walk(directory):
        for name in sorted(names):
            path = os.path.join(folder, name)
            with open(path, "rb") as handle:
                result[os.path.relpath(path, directory).replace(os.sep, "\\")] = handle.read()
    return result


def fifo_ends(cwd, input_bytes):
    """The far ends of the input and output FIFOs, each on a thread of its
    own; joined, they give what came out of the output."""
    received = bytearray()

    def feed():
        with open(os.path.join(cwd, TAKE), "wb") as fifo:
            fifo.write(input_bytes)

    def drain():
        with open(os.path.join(cwd, TAKE + ".mp3"), "rb") as fifo:
            received.extend(fifo.read())
    for name in (TAKE, TAKE + ".mp3"):
        os.mkfifo(os.path.join(cwd, name))
    ends = [threading.Thread(target=end, daemon=True) for end in (feed, drain)]
    for end in ends:
        end.start()

    def join():
        for end in ends:
            end.join(timeout=60)
        return {TAKE + ".mp3": bytes(received)}
    return join


def run_native(root, case, native_bin, input_bytes, file_size_limit=None):
    program = os.path.join(native_bin, PROGRAM_NAME)
    cwd = lay_out(root, case, program, os.path.join(native_bin, "vorx_enc.so"), input_bytes)
    if case.through == "pipes":
        join = fifo_ends(cwd, input_bytes)
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("LD_LIBRARY_PATH", "VORX_ENC_THREADS")}
    environment.update(case.environment)

    def limit_file_size():
        # A write beyond the limit fails with EFBIG, as on a full medium,
        # instead of raising SIGXFSZ.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
    arguments = [argument.replace("\\", "/") for argument in case.arguments]
    command = dict(args=[PROGRAM_NAME, *arguments], executable=os.path.join(root, "app", PROGRAM_NAME),
                   cwd=cwd, env=environment, timeout=60,
                   preexec_fn=limit_file_size if file_size_limit is not None else None)
    if case.console:
        status, screen = run_on_a_terminal(command)
        return status, screen, b"", files_in(cwd)
    done = subprocess.run(capture_output=True, **command)
    return done.returncode, done.stdout, done.stderr, join() if case.through == "pipes" else files_in(cwd)


def run_on_a_terminal(command):
    """The program with standard output and error on a terminal of its
    own; its status and the text a user reads there."""
    leader, follower = pty.openpty()
    with subprocess.Popen(stdin=subprocess.DEVNULL, stdout=follower, stderr=follower,
                          **{k: v for k, v in command.items() if k != "timeout"}) as program:
        os.close(follower)
        shown = bytearray()
        while True:
            try:
                data = os.read(leader, 65536)
            except OSError:  # the terminal's last writer has gone
                break
            if not data:
                break
            shown += data
        os.close(leader)
        status = program.wait(timeout=command["timeout"])
    return status, console_screen(shown.decode("utf-8", errors="replace")).encode()


def medium_room(case, root, native_bin, input_bytes):
    """The bytes the case's medium holds: half the output, or all of it
    but its last byte."""
    if case.medium_fills is None:
        return None
    _, _, _, files = run_native(os.path.join(root, "whole"), Case(**{**case.__dict__, "medium_fills": None}),
                                native_bin, input_bytes)
    size = len(files[case.input_name + ".mp3"])
    return size // 2 if case.medium_fills == "mid-stream" else size - 1


def windows_images(case, windows_bin, package_config, work):
    """The program and the library that the case runs: the build's, or
    those of the zip that CPack makes from it (stripped)."""
    if case.images == "build":
        return os.path.join(windows_bin, PROGRAM_NAME + ".exe"), os.path.join(windows_bin, "vorx_enc.dll")
    made = os.path.join(work, "package")
    subprocess.run(["cpack", "--config", package_config, "-B", made], check=True, capture_output=True)
    zips = [name for name in os.listdir(made) if name.endswith(".zip")]
    with zipfile.ZipFile(os.path.join(made, zips[0])) as package:
        package.extractall(os.path.join(made, "unpacked"))
    unpacked = os.path.join(made, "unpacked", "bin")
    return os.path.join(unpacked, PROGRAM_NAME + ".exe"), os.path.join(unpacked, "vorx_enc.dll")


def run_emulated(root, case, images, room, input_bytes):
    cwd = lay_out(root, case, *images, input_bytes)
    arguments = case.arguments
    if case.through == "pipes":
        arguments = ["\\\\.\\pipe\\" + argument for argument in arguments]
    process = Process(root, "C:\\app\\" + PROGRAM_NAME + ".exe", [PROGRAM_NAME, *arguments],
                      "C:\\work\\a\\b", case.environment, processors=case.processors,
                      inherited_error_mode=INHERITED_ERROR_MODE,
                      threads_before_failure=case.threads_before_failure, medium_room=room,
                      relocated=case.relocated, console=437 if case.console else None)
    process.machine.switch_every = case.switch_every
    if case.output_held_ms is not None:
        process.files.hold_after_close(os.path.join(cwd, TAKE + ".mp3"), 0, case.output_held_ms or None)
    if case.through == "pipes":
        process.files.pipes[TAKE] = PipeServer(sends=input_bytes)
        # Any number of clients; a read from it would wait for ever.
        process.files.pipes[TAKE + ".mp3"] = PipeServer(instances=1000)
    try:
        status = process.run()
    except (GuestFault, GuestDeadlock) as fault:
        sys.stdout.buffer.write(b"emulated stdout, its end: " + bytes(process.stdout[-200:]) + b"\n")
        sys.stdout.buffer.write(b"emulated stderr: " + bytes(process.stderr) + b"\n")
        if not isinstance(fault, GuestDeadlock):
            raise SystemExit(f"FAIL: the emulated run faulted: {fault}") from fault
        if case.hangs_at_exit_until and process.ending:
            print(f"known to hang at exit until {case.hangs_at_exit_until}; as expected:\n{fault}")
            raise SystemExit(0) from fault
        raise SystemExit(f"FAIL: the emulated run deadlocked: {fault}") from fault
    files = files_in(cwd)
    if case.console:
        return (status, process.files.console.screen().encode(), b"", files), process
    if case.through == "pipes":
        files[TAKE + ".mp3"] = bytes(process.files.pipes[TAKE + ".mp3"].received)
    return (status, bytes(process.stdout), bytes(process.stderr), files), process


def check_process(case, process):
    """What the emulated process did beside its output: the threads it
    started, the images' bases, its error mode."""
    failures = []
    machine, kernel32 = process.machine, process.kernel32
    workers = len(machine.threads) - 1
    print(f"emulated processors {case.processors}, worker threads started {workers}, "
          f"forced switches {machine.forced_switches}")
    if case.threads_before_failure is not None:
        if workers != case.threads_before_failure:
            failures.append(f"{workers} threads started, the case lets {case.threads_before_failure} start")
    elif "VORX_ENC_THREADS" not in case.environment and case.makes_output and not 2 <= workers <= case.processors:
        failures.append(f"{workers} worker threads on {case.processors} processors")
    if case.switch_every and machine.forced_switches < 1000:
        failures.append(f"only {machine.forced_switches} forced switches")
    for image in process.modules.values():
        moved = image.base != image.preferred_base
        if moved != case.relocated:
            failures.append(f"{image.name} at {image.base:#x}, {'away from' if moved else 'at'} its preferred base")
    banner = re.search(rb"vorx_enc\.dll version (\d+\.\d+) ", bytes(process.stdout))
    library = next((image for image in process.modules.values() if image.name.lower() == "vorx_enc.dll"), None)
    if banner and library:
        # What the library reports at run time is what its file says it is.
        file_version = library.version_info()[0].get("FileVersion")
        print(f"the banner's version {banner.group(1).decode()}, the DLL's file version {file_version}")
        if banner.group(1).decode() != file_version:
            failures.append(f"the library reports version {banner.group(1).decode()}, its VERSIONINFO {file_version}")
    # note: the program's names go through the wide functions, so only what
    # the C runtime does with the A-functions sees the code page; the
    # manifest still sets it, and Windows reads it from one namespace only.
    if process.code_page != "utf-8":
        failures.append(f"the process runs in {process.code_page}: the manifest's UTF-8 setting is not where "
                        "Windows reads it")
    wanted = INHERITED_ERROR_MODE | PROGRAM_ERROR_MODE
    if case.output_held_ms is not None:
        # The library waits out the other process, as long as it holds the
        # file, up to 2 s; the clock passes only while every thread waits.
        waited = machine.scheduler.clock_ms
        want = (2000, 2100) if case.output_held_ms == 0 else (case.output_held_ms, case.output_held_ms + 100)
        print(f"the output was held {case.output_held_ms or 'for ever'} ms; the clock moved {waited} ms")
        if not want[0] <= waited <= want[1]:
            failures.append(f"the library waited {waited} ms, want {want[0]} to {want[1]}")
    print(f"error mode {kernel32.error_mode:#06x}, set {kernel32.error_mode_changes} times")
    if kernel32.error_mode != wanted or kernel32.error_mode_changes != 1:
        failures.append(f"error mode {kernel32.error_mode:#x} set {kernel32.error_mode_changes} times: "
                        f"want {wanted:#x} (the inherited flags and the program's), set once")
    return failures


def compare(case, native, emulated):
    failures = []
    native_status, native_out, native_err, native_files = native
    status, out, err, files = emulated
    print(f"exit status: native {native_status}, Windows {status} ({status & 0xFFFFFFFF:#010x})")
    if native_status != case.status:
        failures.append(f"the native run ended with {native_status}, the case is about {case.status}")
    if status & 0xFF != native_status or status not in (0, -1):
        failures.append(f"Windows exit status {status}, native {native_status}")
    # note: where a full medium shows natively depends on the C library's
    # buffering, so the progress lines printed before it may differ.
    streams = [("stderr", native_err, err)]
    if case.medium_fills is None:
        streams.insert(0, ("stdout", native_out, out))
    elif native_err != FULL_MEDIUM.encode():
        failures.append(f"the native run said {native_err!r}, the case is about {FULL_MEDIUM!r}")
    if case.medium_fills == "mid-stream":
        progress = out.rsplit(b"Done: ", 1)[-1].split(b"%", 1)[0]
        print(f"the emulated run stopped at {progress.decode()}% of its input")
        # note: the program writes through a 128 KiB buffer, so it meets
        # the full medium at its first flush, with the rest of the input
        # unread and the workers still busy.
        if not progress or float(progress) > 98:
            failures.append(f"the medium filled at {progress!r}% of the input, not mid-stream")
    if case.console:
        # What a user reads, the progress line overwritten in place.
        print(f"on the console:\n{out.decode()}")
        if out != native_out:
            failures.append(f"the console shows other text:\n  native:  {native_out.decode()!r}\n"
                            f"  Windows: {out.decode()!r}")
        streams = []
    for stream, native_text, text in streams:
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
        elif case.by_sound and name.endswith(".mp3"):
            failures += compare_sound(name, left, right)
        else:
            first = next((i for i, (a, b) in enumerate(zip(left, right)) if a != b), min(len(left), len(right)))
            failures.append(f"{name}: native {len(left)} bytes, Windows {len(right)}, first difference at byte {first}")
    outputs = [name for name in files if name.endswith(".mp3")]
    if case.makes_output and not outputs:
        failures.append("no MP3 was written")
    if not case.makes_output and outputs:
        failures.append(f"the failed run left {outputs}")
    return failures


def compare_sound(name, native, windows):
    """The two MP3 files decoded: the same length, and the difference
    within the tolerance."""
    decoded = []
    with tempfile.TemporaryDirectory() as scratch:
        for side, content in (("native", native), ("windows", windows)):
            path = os.path.join(scratch, side + ".mp3")
            with open(path, "wb") as mp3:
                mp3.write(content)
            decoded.append(decoded_stereo(path))
    left, right = decoded
    if not left or len(left) != len(right):
        return [f"{name}: decoded, native {len(left) // 2} frames, Windows {len(right) // 2}"]
    differences = [a - b for a, b in zip(left, right)]
    peak = max(abs(d) for d in differences)
    difference_rms = math.sqrt(sum(d * d for d in differences) / len(differences))
    sound_rms = math.sqrt(sum(a * a for a in left) / len(left))
    below = 20 * math.log10(sound_rms / difference_rms) if difference_rms else math.inf
    print(f"{name}: native {len(native)} bytes, Windows {len(windows)}; decoded {len(left) // 2} frames each, "
          f"the difference {below:.1f} dB below the sound, its peak {peak * 32768:.1f}/32768")
    if below < SOUND_TOLERANCE_DB or peak > SOUND_TOLERANCE_PEAK:
        return [f"{name}: the decoded sound differs by more than {SOUND_TOLERANCE_DB} dB below it or "
                f"{SOUND_TOLERANCE_PEAK * 32768:.0f}/32768 at a sample"]
    return []


def first_frame_length(data):
    """The length of an MPEG-1 Layer III frame from its header."""
    bitrate = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320][data[2] >> 4]
    rate = [44100, 48000, 32000][(data[2] >> 2) & 3]
    return 144000 * bitrate // rate + ((data[2] >> 1) & 1)


def untagged_output(native, emulated):
    """The output that another process never let go of: the library gave
    up after its 2 s, so the MP3 is the native one but for its first frame,
    where the tag goes; the input is untouched."""
    native_files, files = native[3], emulated[3]
    failures = [] if native_files.get(TAKE) == files.get(TAKE) else ["the input differs"]
    left, right = native_files.get(TAKE + ".mp3", b""), files.get(TAKE + ".mp3", b"")
    frame = first_frame_length(left) if len(left) > 4 else 0
    print(f"the MP3: native {len(left)} bytes, Windows {len(right)}; the first frame {frame} bytes")
    if len(left) != len(right) or left[frame:] != right[frame:] or left[:frame] == right[:frame]:
        failures.append("the held output is not the native MP3 without its tag")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--windows-bin", required=True)
    parser.add_argument("--native-bin", required=True)
    parser.add_argument("--package-config", help="the build's CPackConfig.cmake, for the packaged images")
    parser.add_argument("case", choices=sorted(CASES))
    options = parser.parse_args()
    native_program = os.path.join(options.native_bin, PROGRAM_NAME)
    if not os.path.exists(native_program) or not os.path.exists(os.path.join(options.native_bin, "vorx_enc.so")):
        sys.exit(f"FAIL: no native {PROGRAM_NAME} and vorx_enc.so in {options.native_bin} to compare with: "
                 "build the default preset first (scripts/check does)")
    case = CASES[options.case]
    # One input for every run of the case.
    input_bytes = INPUTS[case.wav](options.native_bin, case.seconds)
    with tempfile.TemporaryDirectory() as work:
        room = medium_room(case, work, options.native_bin, input_bytes)
        native = run_native(os.path.join(work, "native"), case, options.native_bin, input_bytes, room)
        images = windows_images(case, options.windows_bin, options.package_config, work)
        emulated, process = run_emulated(os.path.join(work, "windows"), case, images, room, input_bytes)
    failures = check_process(case, process)
    if case.output_held_ms == 0:
        failures += untagged_output(native, emulated)
        # The rest as in every case; the MP3 has been judged.
        emulated[3][TAKE + ".mp3"] = native[3].get(TAKE + ".mp3")
    failures += compare(case, native, emulated)
    if case.hangs_at_exit_until:
        failures.append(f"the run ended, which it was known not to do until {case.hangs_at_exit_until}: "
                        "drop the case's mark")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
