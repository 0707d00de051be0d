"""Stand-ins for the msvcrt.dll functions and data our images import.

All are cdecl: the caller pops the arguments. FILE records live in guest
memory (32 bytes each, as msvcrt's); stdin, stdout and stderr are the first
three of the `_iob` array, and a FILE's address is its key here.
"""

import os
import struct

from guest_files import OpenFile, open_mode
from machine import GuestExit, GuestFault
from printf_format import VarArgs, format_text

FILE_SIZE = 32
EOF = 0xFFFFFFFF  # -1
ERANGE, ENOENT, EBADF = 34, 2, 9


class Msvcrt:
    def __init__(self, process):
        self.process = process
        machine = process.machine
        self.memory = machine.memory
        self.heap = machine.heap
        data = machine.data
        self.files = {}
        self.descriptors = {}
        self.errno_slot = data.allocate(4)
        self.iob = data.allocate(FILE_SIZE * 20)
        for index, (text_mode, capture) in enumerate(
                [(True, None), (True, process.stdout), (True, process.stderr)]):
            self._register(self.iob + FILE_SIZE * index, index, OpenFile(None, text_mode, capture=capture))
        self.fmode = data.allocate(4)
        self.commode = data.allocate(4)
        self.mb_cur_max = data.allocate(4, struct.pack("<I", 1))
        self.command_line = data.cstring(process.command_line)
        self.command_line_pointer = data.allocate(4, struct.pack("<I", self.command_line))
        self.environment = self._environment_block(data)
        self.on_exit = []
        self.next_descriptor = 3

    def _environment_block(self, data):
        strings = [data.cstring(self.process.encode(f"{name}={value}"))
                   for name, value in self.process.environment.items()]
        return data.allocate(4 * (len(strings) + 1), struct.pack(f"<{len(strings) + 1}I", *strings, 0))

    def _register(self, address, descriptor, open_file):
        open_file.descriptor = descriptor
        self.files[address] = open_file
        self.descriptors[descriptor] = open_file
        self.memory.write(address, struct.pack("<IiIiiiII", 0, 0, 0, 0, descriptor, 0, 0, 0))

    def data_imports(self):
        return {
            "_iob": self.iob,
            "__initenv": self.process.machine.data.allocate(4, struct.pack("<I", self.environment)),
            "__mb_cur_max": self.mb_cur_max,
            "_fmode": self.fmode,
            "_commode": self.commode,
        }

    def functions(self):
        return {name[3:]: getattr(self, name) for name in dir(self) if name.startswith("cr_")} | {
            "_" + name[4:]: getattr(self, name) for name in dir(self) if name.startswith("cr__")}

    # Helpers.

    def _arg(self, index):
        return self.process.machine.arg(index)

    def _string(self, index):
        return self.memory.read_cstring(self._arg(index))

    def _file(self, address):
        open_file = self.files.get(address)
        if open_file is None:
            raise GuestFault(f"FILE* {address:#x} is not an open file")
        return open_file

    def _set_errno(self, value):
        self.memory.write_u32(self.errno_slot, value)

    def _print(self, open_file, fmt_address, args):
        text = format_text(self.memory, self.memory.read_cstring(fmt_address), args)
        open_file.write(text)
        return len(text)

    # Start-up and the end of the process.

    def cr___set_app_type(self, m):
        return 0

    def cr___getmainargs(self, m):
        data = m.data
        argv = [data.cstring(argument) for argument in self.process.argv]
        table = data.allocate(4 * (len(argv) + 1), struct.pack(f"<{len(argv) + 1}I", *argv, 0))
        self.memory.write_u32(self._arg(0), len(argv))
        self.memory.write_u32(self._arg(1), table)
        self.memory.write_u32(self._arg(2), self.environment)
        return 0

    def cr___p__acmdln(self, m):
        return self.command_line_pointer

    def cr___p__fmode(self, m):
        return self.fmode

    def cr___p__commode(self, m):
        return self.commode

    def cr___setusermatherr(self, m):
        return 0

    def cr__initterm(self, m):
        # The table's functions are guest code: they run one after the other
        # in place of _initterm's own return.
        start, end = self._arg(0), self._arg(1)
        functions = [self.memory.read_u32(a) for a in range(start, end, 4)]
        m.run_cdecl_then_return([address for address in functions if address])
        return 0

    def cr__onexit(self, m):
        self.on_exit.append(self._arg(0))
        return self._arg(0)

    def cr_atexit(self, m):
        self.on_exit.append(self._arg(0))
        return 0

    def cr__cexit(self, m):
        return 0

    def cr_exit(self, m):
        raise GuestExit(_signed32(self._arg(0)))

    def cr__exit(self, m):
        raise GuestExit(_signed32(self._arg(0)))

    def cr_abort(self, m):
        self.process.stderr.extend(b"\r\nabnormal program termination\r\n")
        raise GuestExit(3)

    def cr__amsg_exit(self, m):
        raise GuestExit(255)

    def cr__assert(self, m):
        raise GuestFault(f"assertion failed: {self._string(0)!r} at {self._string(1)!r}:{self._arg(2)}")

    def cr_signal(self, m):
        return 0

    def cr__lock(self, m):
        return 0

    def cr__unlock(self, m):
        return 0

    def cr__errno(self, m):
        return self.errno_slot

    def cr_setlocale(self, m):
        return m.data.cstring("C")

    def cr_localeconv(self, m):
        if not hasattr(self, "lconv"):
            point = m.data.cstring(".")
            empty = m.data.cstring("")
            self.lconv = m.data.allocate(48, struct.pack("<3I", point, empty, empty) + bytes(36))
        return self.lconv

    def cr_getenv(self, m):
        value = self.process.environment.get(self._string(0).decode())
        return 0 if value is None else m.data.cstring(self.process.encode(value))

    # Memory.

    def cr_malloc(self, m):
        return self.heap.allocate(self._arg(0))

    def cr_calloc(self, m):
        count, size = self._arg(0), self._arg(1)
        if size and count > 0xFFFFFFFF // size:
            return 0
        return self.heap.allocate(count * size, zero=True)

    def cr_realloc(self, m):
        return self.heap.reallocate(self._arg(0), self._arg(1))

    def cr_free(self, m):
        self.heap.free(self._arg(0))
        return None

    def cr_memcpy(self, m):
        destination, source, size = self._arg(0), self._arg(1), self._arg(2)
        if size:
            self.memory.write(destination, self.memory.read(source, size))
        return destination

    cr_memmove = cr_memcpy

    def cr_memset(self, m):
        destination, value, size = self._arg(0), self._arg(1), self._arg(2)
        if size:
            self.memory.write(destination, bytes([value & 0xFF]) * size)
        return destination

    def cr_memcmp(self, m):
        size = self._arg(2)
        return _compare(self.memory.read(self._arg(0), size), self.memory.read(self._arg(1), size))

    def cr_memchr(self, m):
        start, value, size = self._arg(0), self._arg(1) & 0xFF, self._arg(2)
        found = self.memory.read(start, size).find(bytes([value])) if size else -1
        return 0 if found < 0 else start + found

    # Strings.

    def cr_strlen(self, m):
        return len(self._string(0))

    def cr_wcslen(self, m):
        address, count = self._arg(0), 0
        while self.memory.read(address + 2 * count, 2) != b"\0\0":
            count += 1
        return count

    def cr_strcmp(self, m):
        return _compare(self._string(0), self._string(1))

    def cr_strncmp(self, m):
        size = self._arg(2)
        return _compare(self._string(0)[:size], self._string(1)[:size])

    def cr_strchr(self, m):
        text, value = self._string(0), self._arg(1) & 0xFF
        if value == 0:
            return self._arg(0) + len(text)
        found = text.find(bytes([value]))
        return 0 if found < 0 else self._arg(0) + found

    def cr__strdup(self, m):
        text = self._string(0)
        copy = self.heap.allocate(len(text) + 1)
        self.memory.write(copy, text + b"\0")
        return copy

    def cr_strerror(self, m):
        return m.data.cstring(os.strerror(self._arg(0)))

    def cr_atoi(self, m):
        text = self._string(0).strip()
        digits = len(text) - len(text.lstrip(b"+-0123456789"))
        try:
            return int(text[:digits] or b"0")
        except ValueError:
            return 0

    def cr__ultoa(self, m):
        value, buffer, radix = self._arg(0), self._arg(1), self._arg(2)
        digits = "0123456789abcdefghijklmnopqrstuvwxyz"
        text = ""
        while True:
            text = digits[value % radix] + text
            value //= radix
            if value == 0:
                break
        self.memory.write(buffer, text.encode() + b"\0")
        return buffer

    # Formatted output.

    def cr_printf(self, m):
        return self._print(self._file(self.iob + FILE_SIZE), self._arg(0), VarArgs(self.memory, m.arg_address(1)))

    def cr_fprintf(self, m):
        return self._print(self._file(self._arg(0)), self._arg(1), VarArgs(self.memory, m.arg_address(2)))

    def cr_vfprintf(self, m):
        return self._print(self._file(self._arg(0)), self._arg(1), VarArgs(self.memory, self._arg(2)))

    def cr_fputs(self, m):
        self._file(self._arg(1)).write(self._string(0))
        return 0

    def cr_fputc(self, m):
        self._file(self._arg(1)).write(bytes([self._arg(0) & 0xFF]))
        return self._arg(0) & 0xFF

    def cr_puts(self, m):
        self._file(self.iob + FILE_SIZE).write(self._string(0) + b"\n")
        return 0

    # Files.

    def cr_fopen(self, m):
        name, mode = self._string(0), open_mode(self._string(1))
        path = self.process.files.host_path(name)
        if mode is None or path is None:
            self._set_errno(ENOENT)
            return 0
        try:
            stream = open(path, mode[0])
        except OSError as error:
            self._set_errno(error.errno or ENOENT)
            return 0
        address = m.data.allocate(FILE_SIZE)
        self._register(address, self.next_descriptor, OpenFile(stream, mode[1], path=path))
        self.next_descriptor += 1
        return address

    def cr_fclose(self, m):
        open_file = self.files.pop(self._arg(0), None)
        if open_file is None or open_file.stream is None:
            return EOF
        del self.descriptors[open_file.descriptor]
        open_file.stream.close()
        return 0

    def cr_fread(self, m):
        buffer, size, count, open_file = self._arg(0), self._arg(1), self._arg(2), self._file(self._arg(3))
        if open_file.text_mode:
            raise GuestFault("reading a text-mode stream is not modelled")
        if size == 0 or count == 0:
            return 0
        data = open_file.read(size * count)
        whole = len(data) // size
        self.memory.write(buffer, data[: whole * size])
        if len(data) > whole * size:
            # A partial item stays read, as the runtime leaves it.
            self.memory.write(buffer + whole * size, data[whole * size:])
        return whole

    def cr_fwrite(self, m):
        buffer, size, count, open_file = self._arg(0), self._arg(1), self._arg(2), self._file(self._arg(3))
        if size == 0 or count == 0:
            return 0
        try:
            open_file.write(self.memory.read(buffer, size * count))
        except OSError:
            open_file.error = True
            return 0
        return count

    def cr_fflush(self, m):
        address = self._arg(0)
        targets = list(self.files.values()) if address == 0 else [self._file(address)]
        for open_file in targets:
            if open_file.stream is not None:
                open_file.stream.flush()
        return 0

    def cr_setvbuf(self, m):
        self._file(self._arg(0))
        return 0

    def cr_ferror(self, m):
        return 1 if self._file(self._arg(0)).error else 0

    def cr_feof(self, m):
        return 1 if self._file(self._arg(0)).at_end else 0

    def cr_fgetpos(self, m):
        open_file = self._file(self._arg(0))
        if open_file.stream is None:
            return EOF
        self.memory.write(self._arg(1), struct.pack("<q", open_file.stream.tell()))
        return 0

    def cr_fsetpos(self, m):
        open_file = self._file(self._arg(0))
        position = struct.unpack("<q", self.memory.read(self._arg(1), 8))[0]
        if open_file.stream is None or position < 0:
            return EOF
        open_file.stream.seek(position)
        open_file.at_end = False
        return 0

    def cr__fileno(self, m):
        return self._file(self._arg(0)).descriptor

    def cr__isatty(self, m):
        # The console streams are captured: like a redirected run.
        return 0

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
        open_file.stream.flush()
        size = os.fstat(open_file.stream.fileno()).st_size
        return (size & 0xFFFFFFFF, size >> 32)

    def cr__read(self, m):
        open_file = self.descriptors.get(self._arg(0))
        if open_file is None:
            self._set_errno(EBADF)
            return EOF
        data = open_file.read(self._arg(2))
        self.memory.write(self._arg(1), data)
        return len(data)

    def cr__close(self, m):
        return 0 if self.descriptors.get(self._arg(0)) is not None else EOF


def _signed32(value):
    return value - (1 << 32) if value & 0x80000000 else value


def _compare(left, right):
    return 0 if left == right else (0xFFFFFFFF if left < right else 1)
