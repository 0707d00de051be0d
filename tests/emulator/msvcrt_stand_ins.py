"""Stand-ins for the msvcrt.dll functions and data our images import: the
start-up and the end of the process, memory and strings here, the files
and the console streams in msvcrt_stdio.py.

All are cdecl: the caller pops the arguments.
"""

import math
import os
import struct

from unicorn.x86_const import UC_X86_REG_EBP, UC_X86_REG_EBX, UC_X86_REG_EDI, UC_X86_REG_ESI, UC_X86_REG_ESP

from guest_files import OpenFile
from machine import GuestExit, GuestFault
from msvcrt_stdio import FILE_SIZE, MsvcrtStdio

EAGAIN = 11
DATA_IMPORTS = ("_iob", "__initenv", "__mb_cur_max")
# Imported by the static runtime for paths our programs never take; a call
# to one faults with its reason.
NOT_MODELLED = {}


class Msvcrt(MsvcrtStdio):
    def __init__(self, process):
        self.process = process
        machine = process.machine
        self.memory = machine.memory
        self.heap = machine.heap
        data = machine.data
        self.files = {}
        self.descriptors = {}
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

    def data_imports(self):
        return {
            "_iob": self.iob,
            "__initenv": self.process.machine.data.allocate(4, struct.pack("<I", self.environment)),
            "__mb_cur_max": self.mb_cur_max,
        }

    def functions(self):
        return {name[3:]: getattr(self, name) for name in dir(self) if name.startswith("cr_")}

    # Helpers.

    def _arg(self, index):
        return self.process.machine.arg(index)

    def _string(self, index):
        return self.memory.read_cstring(self._arg(index))

    def _set_errno(self, value):
        self.memory.write_u32(self.process.machine.current.errno_slot, value)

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


    def cr__cexit(self, m):
        return 0

    def cr_exit(self, m):
        # The handlers registered with _onexit and atexit, last first, then
        # the end of the process.
        self.process.end_process(_signed32(self._arg(0)), list(reversed(self.on_exit)))


    def cr_abort(self, m):
        self.process.stderr.extend(b"\r\nabnormal program termination\r\n")
        raise GuestExit(3)

    def cr__amsg_exit(self, m):
        raise GuestExit(255)

    def cr__assert(self, m):
        raise GuestFault(f"assertion failed: {self._string(0)!r} at {self._string(1)!r}:{self._arg(2)}")

    def cr__beginthreadex(self, m):
        # (security, stack size, start, argument, flags, where the id goes):
        # start is stdcall, unsigned (void*). A handle, or 0 with errno.
        stack_size, start, argument, flags, id_slot = (self._arg(i) for i in range(1, 6))
        thread = self.process.create_thread(start, argument, stack_size, suspended=bool(flags & 4))
        if thread is None:
            self._set_errno(EAGAIN)
            return 0
        if id_slot:
            self.memory.write_u32(id_slot, thread.id)
        return self.process.kernel32.new_handle(thread)

    def cr__endthreadex(self, m):
        self.process.end_thread(self._arg(0))

    def cr__setjmp3(self, m):
        # The registers that a longjmp gives back, in msvcrt's order: EBP,
        # EBX, EDI, ESI, then ESP and EIP as the caller sees them after the
        # return. winpthreads uses the pair to leave a thread from deep
        # inside it (pthread_exit).
        buffer = self._arg(0)
        esp = m.uc.reg_read(UC_X86_REG_ESP)
        registers = [m.uc.reg_read(r) for r in (UC_X86_REG_EBP, UC_X86_REG_EBX, UC_X86_REG_EDI, UC_X86_REG_ESI)]
        self.memory.write(buffer, struct.pack("<6I", *registers, esp + 4, self.memory.read_u32(esp)))
        return 0

    def cr_longjmp(self, m):
        ebp, ebx, edi, esi, esp, eip = struct.unpack("<6I", self.memory.read(self._arg(0), 24))
        value = self._arg(1) or 1
        for register, content in ((UC_X86_REG_EBP, ebp), (UC_X86_REG_EBX, ebx), (UC_X86_REG_EDI, edi),
                                  (UC_X86_REG_ESI, esi), (UC_X86_REG_ESP, esp)):
            m.uc.reg_write(register, content)
        m.jump(eip)
        return value

    def cr_signal(self, m):
        return 0

    def cr__lock(self, m):
        return 0

    def cr__unlock(self, m):
        return 0

    def cr__errno(self, m):
        return m.current.errno_slot

    def cr_setlocale(self, m):
        return m.data.cstring("C")

    def cr_localeconv(self, m):
        if not hasattr(self, "lconv"):
            point = m.data.cstring(".")
            empty = m.data.cstring("")
            self.lconv = m.data.allocate(48, struct.pack("<3I", point, empty, empty) + bytes(36))
        return self.lconv

    def cr_time(self, m):
        # The kernel's clock, in seconds since 1970.
        seconds = self.process.kernel32.file_time() // 10_000_000 - 11_644_473_600
        if self._arg(0):
            self.memory.write_u32(self._arg(0), seconds)
        return seconds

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


    # The classification and case of the "C" locale, the only one here.

    def cr_isalpha(self, m):
        return 1 if bytes([self._arg(0) & 0xFF]).isalpha() and self._arg(0) < 0x80 else 0

    def cr_tolower(self, m):
        value = self._arg(0)
        return value + 32 if ord("A") <= value <= ord("Z") else value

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


    # Arithmetic. note: the host's libm computes these, not msvcrt's, so a
    # result may differ from Windows' in its last bits.

    def cr_asin(self, m):
        value = m.double_arg(0)
        m.return_float(math.asin(value) if -1 <= value <= 1 else math.nan)

    def cr_log10(self, m):
        value = m.double_arg(0)
        m.return_float(math.log10(value) if value > 0 else (-math.inf if value == 0 else math.nan))

    def cr_div(self, m):
        # A div_t of 8 bytes comes back in EDX:EAX; the quotient truncates.
        numerator, denominator = _signed32(self._arg(0)), _signed32(self._arg(1))
        quotient = abs(numerator) // abs(denominator) * (1 if (numerator < 0) == (denominator < 0) else -1)
        return quotient, numerator - quotient * denominator


def _signed32(value):
    return value - (1 << 32) if value & 0x80000000 else value


def _compare(left, right):
    return 0 if left == right else (0xFFFFFFFF if left < right else 1)
