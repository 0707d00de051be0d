"""msvcrt.dll's files and console streams, formatted output among them.

FILE records live in guest memory (32 bytes each, as msvcrt's); stdin,
stdout and stderr are the first three of the `_iob` array, and a FILE's
address is its key here. Mixed into Msvcrt, whose state and helpers it
shares.

Buffering is msvcrt's: a stream gets a buffer of 4096 bytes at its first
write, redirected stdout and stderr too; stdout and stderr on a console or
another character device write at the end of each call instead; setvbuf
sets a buffer of its size or none (_IOLBF is _IOFBF there). What a buffer
holds reaches the file when it fills, on fflush, on fclose, whose result
then says whether it could, and at exit. Text mode writes each "\\n" as
"\\r\\n" on its way out of the buffer.
"""

import os
import struct

from guest_files import (
    FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_TYPE_CHAR, FILE_TYPE_DISK, GENERIC_READ, GENERIC_WRITE, MediumFull,
    OpenFailed, Volume)
from machine import GuestFault
from printf_format import VarArgs, format_text

FILE_SIZE = 32
EOF = 0xFFFFFFFF  # -1
ENOENT, EBADF, EACCES, EINVAL, ENOSPC = 2, 9, 13, 22, 28
DEFAULT_BUFFER = 4096
_IOFBF, _IOLBF, _IONBF = 0, 0x40, 0x4
# How msvcrt's _dosmaperr turns the open's Windows error into errno.
ERRNO_OF = {2: ENOENT, 3: ENOENT, 5: EACCES, 32: EACCES, 206: ENOENT}


class ForEver:
    """A read that waits for data that never comes: a port, a console
    nobody types on, a pipe whose server sends nothing."""

    deadline = None

    def __init__(self, what):
        self.what = what

    def try_complete(self, thread):
        return None

    def describe(self):
        return f"a read of {self.what}, which no data will ever end"


class OpenFile:
    """A C runtime stream over what its handle leads to (guest_files.py)."""

    def __init__(self, target, text_mode, standard=False):
        self.target = target
        self.text_mode = text_mode
        self.standard = standard
        self.buffer = bytearray()
        # None until the first write decides, as msvcrt's _getbuf does.
        self.buffer_size = None
        self.error = False
        self.eof = False
        self.descriptor = None

    @property
    def path(self):
        return getattr(self.target, "path", None)

    def _decide_buffering(self):
        if self.buffer_size is None:
            char = self.standard and self.target.file_type == FILE_TYPE_CHAR
            self.buffer_size = 0 if char else DEFAULT_BUFFER

    def write(self, data):
        """Takes data (one call's); raises MediumFull or OSError as the
        buffer's bytes fail to reach the file, which sets the error flag."""
        self._decide_buffering()
        if self.buffer_size == 0:
            self._emit(bytes(data))
            return len(data)
        self.buffer += data
        while len(self.buffer) >= self.buffer_size:
            piece = bytes(self.buffer[:self.buffer_size])
            del self.buffer[:self.buffer_size]
            self._emit(piece)
        return len(data)

    def _emit(self, data):
        if self.text_mode:
            data = data.replace(b"\n", b"\r\n")
        try:
            self.target.write(data)
        except OSError:
            self.error = True
            self.buffer.clear()
            raise

    def flush(self):
        """False when what the buffer held could not all be written."""
        if not self.buffer:
            return True
        data = bytes(self.buffer)
        self.buffer.clear()
        try:
            self._emit(data)
        except OSError:
            return False
        return True

    def set_buffer(self, mode, size):
        if mode == _IONBF:
            self.buffer_size = 0
        elif mode in (_IOFBF, _IOLBF) and 2 <= size <= 0x7FFFFFFF:
            self.buffer_size = size & ~1
        else:
            return False
        return True

    def read(self, size):
        """Bytes, or None when the read would wait for ever."""
        self.flush()
        data = self.target.read(size)
        if data is not None and len(data) < size:
            self.eof = True
        return data

    @property
    def stream(self):
        return getattr(self.target, "stream", None)


class MsvcrtStdio:
    def _register(self, address, descriptor, open_file):
        open_file.descriptor = descriptor
        self.files[address] = open_file
        self.descriptors[descriptor] = open_file
        self.memory.write(address, struct.pack("<IiIiiiII", 0, 0, 0, 0, descriptor, 0, 0, 0))

    def _file(self, address):
        open_file = self.files.get(address)
        if open_file is None:
            raise GuestFault(f"FILE* {address:#x} is not an open file")
        return open_file

    def _put(self, open_file, data):
        """One call's output; its result as fputs gives it."""
        try:
            open_file.write(data)
        except MediumFull:
            self._set_errno(ENOSPC)
            return EOF
        except OSError:
            return EOF
        return len(data)

    def _print(self, open_file, fmt_address, args):
        text = format_text(self.memory, self.memory.read_cstring(fmt_address), args)
        return self._put(open_file, text)

    def flush_all(self, m=None):
        """At exit: every stream's buffer written out."""
        for open_file in list(self.files.values()):
            open_file.flush()
        return None

    # Formatted output and text.

    def cr_printf(self, m):
        return self._print(self._file(self.iob + FILE_SIZE), self._arg(0), VarArgs(self.memory, m.arg_address(1)))

    def cr_fprintf(self, m):
        return self._print(self._file(self._arg(0)), self._arg(1), VarArgs(self.memory, m.arg_address(2)))

    def cr_vfprintf(self, m):
        return self._print(self._file(self._arg(0)), self._arg(1), VarArgs(self.memory, self._arg(2)))

    def cr_fputs(self, m):
        return 0 if self._put(self._file(self._arg(1)), self._string(0)) != EOF else EOF

    def cr_puts(self, m):
        return 0 if self._put(self._file(self.iob + FILE_SIZE), self._string(0) + b"\n") != EOF else EOF

    def cr_fputc(self, m):
        value = self._arg(0) & 0xFF
        return value if self._put(self._file(self._arg(1)), bytes([value])) != EOF else EOF

    # Files.

    def _open(self, m, name, mode_text, wide):
        """fopen and _wfopen: a FILE*, or 0 with errno and the last error."""
        mode = open_mode(mode_text)
        files = self.process.files
        if mode is None:
            self._set_errno(EINVAL)
            return 0
        host_mode, text_mode, access = mode
        try:
            files.check_length(name, wide)
            target = files.device(name)
            if target is None:
                path = files.host_path(name)
                if path is None:
                    raise OpenFailed(3)
                if host_mode.startswith("r") and not os.path.isfile(path):
                    raise OpenFailed(5 if os.path.isdir(path) else 2)
                # msvcrt's fopen shares the file for reading and writing.
                target = files.open_disk_file(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              lambda: open(path, host_mode))
            elif isinstance(target, Volume):
                raise OpenFailed(5)
        except OpenFailed as refused:
            m.current.last_error = refused.code
            self._set_errno(ERRNO_OF.get(refused.code, EINVAL))
            return 0
        address = m.data.allocate(FILE_SIZE)
        self._register(address, self.next_descriptor, OpenFile(target, text_mode))
        self.next_descriptor += 1
        return address

    def cr_fopen(self, m):
        return self._open(m, self._string(0), self._string(1).decode(), wide=False)

    def cr__wfopen(self, m):
        return self._open(m, self._wide(0), self._wide(1), wide=True)

    def cr_fclose(self, m):
        open_file = self.files.pop(self._arg(0), None)
        if open_file is None:
            return EOF
        written = open_file.flush()
        del self.descriptors[open_file.descriptor]
        if hasattr(open_file.target, "close"):
            open_file.target.close()
        if not written:
            self._set_errno(ENOSPC)
        return 0 if written else EOF

    def _read_or_wait(self, m, open_file, size):
        data = open_file.read(size)
        if data is None:
            m.block(ForEver(getattr(open_file.target, "name", type(open_file.target).__name__)))
        return data

    def cr_fread(self, m):
        buffer, size, count, open_file = self._arg(0), self._arg(1), self._arg(2), self._file(self._arg(3))
        if open_file.text_mode and not open_file.standard:
            raise GuestFault("fread of a text-mode file is not modelled")
        if size == 0 or count == 0:
            return 0
        data = self._read_or_wait(m, open_file, size * count)
        if data is None:
            return None
        whole = len(data) // size
        # A partial item stays read, as the runtime leaves it.
        self.memory.write(buffer, data)
        return whole

    def _getc(self, m, open_file):
        """The next byte (text mode reads CR LF as LF), None at the end, or
        False when the read waits for ever."""
        data = self._read_or_wait(m, open_file, 1)
        if data is None:
            return False
        if not data:
            return None
        if open_file.text_mode and data == b"\r":
            following = open_file.read(1)
            if following == b"\n":
                return ord("\n")
            if following and open_file.stream is not None:
                open_file.stream.seek(-1, os.SEEK_CUR)
                open_file.eof = False
        return data[0]

    def cr_fgetc(self, m):
        value = self._getc(m, self._file(self._arg(0)))
        if value is False:
            return None
        return EOF if value is None else value

    def cr_fgets(self, m):
        buffer, room, open_file = self._arg(0), _signed32(self._arg(1)), self._file(self._arg(2))
        if room <= 0:
            return 0
        line = bytearray()
        while len(line) < room - 1:
            value = self._getc(m, open_file)
            if value is False:
                return None
            if value is None:
                break
            line.append(value)
            if value == ord("\n"):
                break
        if not line:
            return 0
        self.memory.write(buffer, bytes(line) + b"\0")
        return buffer

    def cr_fwrite(self, m):
        buffer, size, count, open_file = self._arg(0), self._arg(1), self._arg(2), self._file(self._arg(3))
        if size == 0 or count == 0:
            return 0
        try:
            open_file.write(self.memory.read(buffer, size * count))
        except MediumFull:
            self._set_errno(ENOSPC)
            return count - 1
        except OSError:
            return 0
        return count

    def cr_fflush(self, m):
        address = self._arg(0)
        targets = list(self.files.values()) if address == 0 else [self._file(address)]
        written = all([open_file.flush() for open_file in targets])
        return 0 if written else EOF

    def cr_setvbuf(self, m):
        open_file = self._file(self._arg(0))
        return 0 if open_file.set_buffer(self._arg(2), self._arg(3)) else EOF

    def cr_ferror(self, m):
        return 1 if self._file(self._arg(0)).error else 0

    def cr_feof(self, m):
        return 1 if self._file(self._arg(0)).eof else 0

    def _seek(self, open_file, offset, origin):
        stream = open_file.stream
        if stream is None or open_file.target.file_type != FILE_TYPE_DISK:
            self._set_errno(EINVAL)
            return False
        if not open_file.flush():
            return False
        start = {0: 0, 1: stream.tell(), 2: os.fstat(stream.fileno()).st_size}.get(origin)
        if start is None or start + offset < 0:
            self._set_errno(EINVAL)
            return False
        stream.seek(start + offset)
        open_file.eof = False
        return True

    def _tell(self, open_file):
        stream = open_file.stream
        if stream is None:
            self._set_errno(EINVAL)
            return -1
        return stream.tell() + len(open_file.buffer)

    def cr_fseek(self, m):
        return 0 if self._seek(self._file(self._arg(0)), _signed32(self._arg(1)), self._arg(2)) else EOF

    def cr_ftell(self, m):
        position = self._tell(self._file(self._arg(0)))
        return EOF if position < 0 or position > 0x7FFFFFFF else position

    def cr_rewind(self, m):
        open_file = self._file(self._arg(0))
        self._seek(open_file, 0, 0)
        open_file.error = False
        return None

    def cr_fgetpos(self, m):
        position = self._tell(self._file(self._arg(0)))
        if position < 0:
            return EOF
        self.memory.write(self._arg(1), struct.pack("<q", position))
        return 0

    def cr_fsetpos(self, m):
        position = struct.unpack("<q", self.memory.read(self._arg(1), 8))[0]
        return 0 if self._seek(self._file(self._arg(0)), position, 0) else EOF

    def cr__fileno(self, m):
        return self._file(self._arg(0)).descriptor

    def cr__isatty(self, m):
        # msvcrt's flag for any character device: the console, NUL, a port.
        open_file = self.descriptors.get(self._arg(0))
        return 0x40 if open_file is not None and open_file.target.file_type == FILE_TYPE_CHAR else 0

    def cr__get_osfhandle(self, m):
        open_file = self.descriptors.get(self._arg(0))
        if open_file is None:
            self._set_errno(EBADF)
            return 0xFFFFFFFF
        return self.process.kernel32.handle_for(open_file)

    def cr__filelengthi64(self, m):
        open_file = self.descriptors.get(self._arg(0))
        if open_file is None or open_file.stream is None:
            self._set_errno(EBADF)
            return (0xFFFFFFFF, 0xFFFFFFFF)
        open_file.flush()
        open_file.stream.flush()
        size = os.fstat(open_file.stream.fileno()).st_size
        return (size & 0xFFFFFFFF, size >> 32)

    def cr__read(self, m):
        open_file = self.descriptors.get(self._arg(0))
        if open_file is None:
            self._set_errno(EBADF)
            return EOF
        data = self._read_or_wait(m, open_file, self._arg(2))
        if data is None:
            return None
        self.memory.write(self._arg(1), data)
        return len(data)

    def cr__close(self, m):
        return 0 if self.descriptors.get(self._arg(0)) is not None else EOF


def open_mode(mode):
    """The host mode, the text flag and the Windows access for a C runtime
    fopen mode, or None."""
    base = mode[:1]
    if base not in ("r", "w", "a"):
        return None
    host = {"r": "rb", "w": "wb", "a": "ab"}[base]
    access = GENERIC_READ if base == "r" else GENERIC_WRITE
    if "+" in mode:
        host = {"r": "r+b", "w": "w+b", "a": "a+b"}[base]
        access = GENERIC_READ | GENERIC_WRITE
    return host, "b" not in mode, access


def _signed32(value):
    return value - (1 << 32) if value & 0x80000000 else value
