"""The guest's file system and its open files.

Drive C: is a directory of the host. Names arrive as the guest's bytes in
the process's code page (UTF-8 when the program's manifest asks for it),
with either separator; a component is matched without regard to case, as NTFS
does. Open files are the C runtime's: a descriptor, a FILE record in guest
memory, and text mode, which writes each "\\n" as "\\r\\n".
"""

import errno
import os


class MediumFull(OSError):
    """A write that found the medium full after `written` of its bytes."""

    def __init__(self, written):
        super().__init__(errno.ENOSPC, "the medium is full")
        self.written = written


class GuestFileSystem:
    def __init__(self, root, cwd, code_page, room=None):
        self.root = os.path.abspath(root)
        self.cwd = cwd  # a guest path, "C:\\..."
        self.code_page = code_page
        self.room = room  # the bytes that writes may still add, None for no end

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
        text = text.replace("/", "\\")
        if text.startswith("\\\\?\\"):
            text = text[4:]  # the long-path form of an ordinary name
        if len(text) >= 2 and text[1] == ":":
            if text[0].upper() != "C":
                return None
            text = text[2:]
        elif not text.startswith("\\"):
            text = self.cwd[2:] + "\\" + text
        parts = []
        for part in text.split("\\"):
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


_DEVICE_NAMES = {"CON", "PRN", "AUX", "NUL"} | {f"{port}{n}" for port in ("COM", "LPT") for n in range(1, 10)}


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


class OpenFile:
    def __init__(self, stream, text_mode, path=None, capture=None, medium=None):
        self.stream = stream          # a host file object, or None for a capture
        self.capture = capture        # bytearray of a console stream
        self.text_mode = text_mode
        self.path = path
        self.medium = medium          # the file system whose room it takes
        self.error = False

    def write(self, data):
        if self.text_mode:
            data = data.replace(b"\n", b"\r\n")
        if self.capture is not None:
            self.capture += data
            return len(data)
        room = self.medium.take_room(len(data)) if self.medium else len(data)
        self.stream.write(data[:room])
        if room < len(data):
            self.stream.flush()
            raise MediumFull(room)
        return len(data)

    def read(self, size):
        if self.stream is None:
            return b""
        return self.stream.read(size)


def open_mode(mode):
    """The host mode and text flag for a C runtime fopen mode, or None."""
    text = mode.decode()
    base = text[:1]
    if base not in ("r", "w", "a"):
        return None
    host = {"r": "rb", "w": "wb", "a": "ab"}[base]
    if "+" in text:
        host = {"r": "r+b", "w": "w+b", "a": "a+b"}[base]
    return host, "b" not in text
