"""The guest's file system, its devices and its open files.

Drive C: is a directory of the host. Names arrive as the guest's bytes in
the process's code page (UTF-8 when the program's manifest asks for it), or
as UTF-16 from the wide functions, with either separator; a component is
matched without regard to case, as NTFS does. The A-functions, and the
W-functions for a name without the \\?\\ prefix, take at most MAX_PATH
characters of full path, as Windows does without its long-path setting.

A name that the system reserves for a device (NUL, CON, COM1, also in a
folder and with an extension), a name in the device namespace (\\.\\C:,
\\.\\PhysicalDrive0, \\.\\pipe\\x) and a whole volume (\\?\\C:,
\\?\\Volume{...}) open devices, not files: NUL takes every write and
reads nothing, CON is the console, COM1 is a port that takes writes and
whose reads wait for data that never comes, a pipe is served by the test
(one client per instance), a volume opens only without read or write
access. Every handle to a file on disk records its access and its sharing;
an open that conflicts with another handle fails with a sharing violation,
and the test can have a handle of another process (an indexer, say) take
a file as the guest closes it and keep it for a while or for ever.

Open files are the C runtime's (msvcrt_stdio.py): a descriptor, a FILE
record in guest memory, a buffer, and text mode, which writes each "\\n" as
"\\r\\n".
"""

import errno
import os

MAX_PATH = 260
ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED = 2, 3, 5
ERROR_SHARING_VIOLATION, ERROR_FILENAME_EXCED_RANGE, ERROR_PIPE_BUSY = 32, 206, 231
GENERIC_READ, GENERIC_WRITE = 0x80000000, 0x40000000
FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE = 1, 2, 4
FILE_TYPE_DISK, FILE_TYPE_CHAR, FILE_TYPE_PIPE = 1, 2, 3
LONG_PATH_PREFIX = "\\\\?\\"


class MediumFull(OSError):
    """A write that found the medium full after `written` of its bytes."""

    def __init__(self, written):
        super().__init__(errno.ENOSPC, "the medium is full")
        self.written = written


class OpenFailed(Exception):
    """An open that Windows refuses, with its error code."""

    def __init__(self, code):
        super().__init__(code)
        self.code = code


class GuestFileSystem:
    def __init__(self, root, cwd, code_page, room=None):
        self.root = os.path.abspath(root)
        self.cwd = cwd  # a guest path, "C:\\..."
        self.code_page = code_page
        self.room = room  # the bytes that writes may still add, None for no end
        self.pipes = {}   # name after \\.\\pipe\\, lower case -> PipeServer
        self.console = Console(437)
        self.handles = []  # every open DiskFile, for the sharing rules
        self.holders = []  # other processes' handles that take files as they close
        self.clock = lambda: 0
        self.longest_name_opened = 0

    def take_room(self, size):
        """How many of size bytes the medium still takes."""
        if self.room is None:
            return size
        taken = min(size, self.room)
        self.room -= taken
        return taken

    def host_path(self, name):
        """The host path for a guest name, or None if it leaves drive C:."""
        text = name.decode(self.code_page) if isinstance(name, bytes) else name
        # The long-path form of an ordinary name reaches the file system as
        # it is: a full path, with no working folder to resolve it against,
        # "/" no separator, and "." and ".." no folders.
        literal = text.startswith("\\\\?\\")
        if literal:
            text = text[4:]
            if not (len(text) >= 2 and text[1] == ":"):
                return None
        else:
            text = text.replace("/", "\\")
        if len(text) >= 2 and text[1] == ":":
            if text[0].upper() != "C":
                return None
            text = text[2:]
        elif not text.startswith("\\"):
            text = self.cwd[2:] + "\\" + text
        parts = []
        for part in text.split("\\"):
            if literal and (part in (".", "..") or "/" in part):
                return None
            if part in ("", "."):
                continue
            if part == "..":
                if parts:
                    parts.pop()
                continue
            parts.append(part)
        path = self.root
        for part in parts:
            path = os.path.join(path, _matching_case(path, part))
        return path

    def full_path(self, name):
        """The guest's full path for a name, as GetFullPathNameA gives it: a
        name that the system reserves for a device, in any folder and with
        any extension, is that device in the \\\\.\\ namespace."""
        text = name.decode(self.code_page) if isinstance(name, bytes) else name
        text = text.replace("/", "\\")
        if text.startswith(("\\\\.\\", "\\\\?\\")):
            return text  # not parsed, as the system leaves names in either namespace
        device = text.rsplit("\\", 1)[-1].split(".", 1)[0].rstrip(" ").upper()
        if device in _DEVICE_NAMES:
            return "\\\\.\\" + device
        host = self.host_path(text)
        return None if host is None else self.guest_path(host)

    def guest_path(self, host_path):
        relative = os.path.relpath(os.path.abspath(host_path), self.root)
        return "C:\\" + ("" if relative == "." else relative.replace("/", "\\"))


    # Names.

    def text(self, name):
        return name.decode(self.code_page) if isinstance(name, bytes) else name

    def check_length(self, name, wide):
        """Raises OpenFailed for a name too long for the function it came
        through: MAX_PATH characters of full path at most, unless it is a
        wide name in the \\?\\ form."""
        text = self.text(name).replace("/", "\\")
        if wide and text.startswith(LONG_PATH_PREFIX):
            return
        full = self.full_path(text) or text
        self.longest_name_opened = max(self.longest_name_opened, len(full))
        if len(full) >= MAX_PATH:
            raise OpenFailed(ERROR_PATH_NOT_FOUND if not wide else ERROR_FILENAME_EXCED_RANGE)

    def device(self, name):
        """The device a name opens, None for a file on disk; raises
        OpenFailed for a device that this machine does not have."""
        text = self.text(name).replace("/", "\\")
        if text.startswith(("\\\\.\\", LONG_PATH_PREFIX)):
            rest = text[4:]
            lower = rest.lower()
            if lower.startswith("pipe\\"):
                server = self.pipes.get(lower[5:])
                if server is None:
                    raise OpenFailed(ERROR_FILE_NOT_FOUND)
                return server.connect()
            if len(rest) == 2 and rest[1] == ":" or lower.startswith("volume{") and "}\\" not in lower \
                    or lower.startswith(("physicaldrive", "harddisk")):
                return Volume(text)
            if len(rest) > 2 and rest[1] == ":" or text.startswith(LONG_PATH_PREFIX):
                return None  # a file or folder in either namespace
            return self._bound(_named_device(rest.upper()))
        leaf = text.rsplit("\\", 1)[-1].split(".", 1)[0].rstrip(" ").upper()
        return self._bound(_named_device(leaf)) if leaf in _DEVICE_NAMES else None

    def _bound(self, device):
        if isinstance(device, ConsoleDevice):
            device.console = self.console
        return device

    # Sharing.

    def open_disk_file(self, path, access, share, opener):
        """A handle to a file on disk, if no other handle's sharing forbids
        its access (nor its sharing theirs); opener() then gives the host
        stream, or None for a handle without read or write access, which
        Windows checks against no sharing."""
        if access & (GENERIC_READ | GENERIC_WRITE):
            now = self.clock()
            self.holders = [holder for holder in self.holders if not holder.released(now)]
            others = [handle for handle in self.handles if _same_file(handle.path, path)]
            others += [holder for holder in self.holders if holder.holds(path)]
            for other in others:
                if not _compatible(other.access, other.share, access, share):
                    raise OpenFailed(ERROR_SHARING_VIOLATION)
        try:
            stream = opener()
        except FileNotFoundError as error:
            raise OpenFailed(ERROR_PATH_NOT_FOUND if not os.path.isdir(os.path.dirname(path))
                             else ERROR_FILE_NOT_FOUND) from error
        except OSError as error:
            raise OpenFailed(ERROR_ACCESS_DENIED) from error
        handle = DiskFile(self, path, access, share, stream)
        self.handles.append(handle)
        return handle

    def closed(self, handle):
        self.handles.remove(handle)
        for holder in self.holders:
            holder.on_close(handle.path, self.clock())

    def hold_after_close(self, host_path, share, milliseconds):
        """Another process opens host_path when the guest closes it, with
        share as its sharing, and keeps it for milliseconds of the guest's
        clock (None: for ever)."""
        self.holders.append(Holder(host_path, share, milliseconds))


_DEVICE_NAMES = {"CON", "PRN", "AUX", "NUL"} | {f"{port}{n}" for port in ("COM", "LPT") for n in range(1, 10)}


class Holder:
    access = GENERIC_READ

    def __init__(self, path, share, milliseconds):
        self.path, self.share, self.milliseconds = path, share, milliseconds
        self.since = None
        self.taken = 0

    def on_close(self, path, now):
        if self.since is None and _same_file(path, self.path):
            self.since = now
            self.taken += 1

    def holds(self, path):
        return self.since is not None and _same_file(path, self.path)

    def released(self, now):
        return self.since is not None and self.milliseconds is not None and now >= self.since + self.milliseconds


def _same_file(left, right):
    return os.path.normcase(os.path.abspath(left)) == os.path.normcase(os.path.abspath(right))


def _compatible(held_access, held_share, access, share):
    # Each handle's sharing must allow the other's access.
    def allows(sharing, wanted):
        return (not wanted & GENERIC_READ or sharing & FILE_SHARE_READ) and \
               (not wanted & GENERIC_WRITE or sharing & FILE_SHARE_WRITE)
    return allows(held_share, access) and allows(share, held_access)


def _named_device(name):
    if name == "NUL":
        return NullDevice()
    if name in ("CON", "CONOUT$", "CONIN$"):
        return ConsoleDevice()
    if name == "COM1":
        return Port(name)
    raise OpenFailed(ERROR_FILE_NOT_FOUND)


def _matching_case(directory, name):
    if os.path.exists(os.path.join(directory, name)):
        return name
    try:
        for entry in os.listdir(directory):
            if entry.casefold() == name.casefold():
                return entry
    except OSError:
        pass
    return name




# What a handle leads to. Each has the type GetFileType reports; read gives
# bytes (empty at the end) or None when the read would wait for ever; write
# takes bytes, or raises MediumFull or OSError.

class NullDevice:
    file_type = FILE_TYPE_CHAR
    path = None

    def read(self, size):
        return b""

    def write(self, data):
        return len(data)

    def close(self):
        return True


class ConsoleDevice(NullDevice):
    """CON opened by name: the console of the process (Process binds it)."""

    console = None

    def read(self, size):
        return None  # a user who never types

    def write(self, data):
        if self.console is not None:
            self.console.show_bytes(data)
        return len(data)


class Port(NullDevice):
    """A serial port: it takes what is written; nothing ever arrives."""

    def __init__(self, name):
        self.name = name
        self.written = bytearray()

    def read(self, size):
        return None

    def write(self, data):
        self.written += data
        return len(data)


class Volume(NullDevice):
    """A whole volume or disk: opened for reading or writing only by an
    administrator, which the guest is not."""

    file_type = FILE_TYPE_DISK

    def __init__(self, name):
        self.name = name


class PipeServer:
    """A named pipe that the test serves: each client connection takes an
    instance; a client reads what the server sends, then the end (the
    server closes its end), or waits for ever if it sends nothing."""

    def __init__(self, sends=None, instances=1):
        self.sends = sends
        self.instances = instances
        self.received = bytearray()
        self.connections = 0

    def connect(self):
        if self.connections >= self.instances:
            raise OpenFailed(ERROR_PIPE_BUSY)
        self.connections += 1
        return PipeClient(self)


class PipeClient(NullDevice):
    file_type = FILE_TYPE_PIPE

    def __init__(self, server):
        self.server = server
        self.position = 0

    def read(self, size):
        if self.server.sends is None:
            return None
        data = self.server.sends[self.position:self.position + size]
        self.position += len(data)
        return data

    def write(self, data):
        self.server.received += data
        return len(data)


class Capture(NullDevice):
    """A standard stream redirected to the test: a pipe that it reads."""

    file_type = FILE_TYPE_PIPE

    def __init__(self, sink):
        self.sink = sink

    def write(self, data):
        self.sink += data
        return len(data)


class Console:
    """The console window: its output code page, which only the bytes that
    reach it are decoded with, and the text a user reads on it, where a
    carriage return goes back to the start of the line."""

    def __init__(self, code_page):
        self.code_page = code_page
        self.lines = [""]
        self.column = 0

    def show_bytes(self, data):
        self.show(data.decode(f"cp{self.code_page}", errors="replace"))

    def show(self, text):
        for character in text:
            if character == "\r":
                self.column = 0
            elif character == "\n":
                self.lines.append("")
                self.column = 0
            else:
                line = self.lines[-1]
                self.lines[-1] = line[:self.column] + character + line[self.column + 1:]
                self.column += 1

    def screen(self):
        return "\n".join(self.lines)


def console_screen(text):
    """What a console shows for text (a native terminal's output, say)."""
    console = Console(437)
    console.show(text)
    return console.screen()


class DiskFile:
    file_type = FILE_TYPE_DISK

    def __init__(self, files, path, access, share, stream):
        self.files, self.path, self.access, self.share, self.stream = files, path, access, share, stream

    def read(self, size):
        return self.stream.read(size)

    def write(self, data):
        room = self.files.take_room(len(data))
        self.stream.write(data[:room])
        if room < len(data):
            self.stream.flush()
            raise MediumFull(room)
        return len(data)

    def close(self):
        if self.stream is not None:
            self.stream.close()
        self.files.closed(self)
        return True
