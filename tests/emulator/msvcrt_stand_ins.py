"""Stand-ins for the msvcrt.dll functions and data our images import: the
start-up and the end of the process, memory and strings here, the files
and the console streams in msvcrt_stdio.py.

All are cdecl: the caller pops the arguments.
"""

import math
import os
import struct

from unicorn.x86_const import UC_X86_REG_EBP, UC_X86_REG_EBX, UC_X86_REG_EDI, UC_X86_REG_ESI, UC_X86_REG_ESP

from guest_files import Capture, ConsoleDevice, NullDevice
from machine import GuestExit, GuestFault
from msvcrt_stdio import FILE_SIZE, MsvcrtStdio, OpenFile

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
        # On a console all three are the console; redirected, standard
        # input is an empty pipe and the others pipes that the test reads.
        if process.console is not None:
            targets = [ConsoleDevice(), ConsoleDevice(), ConsoleDevice()]
            for target in targets:
                target.console = process.console
        else:
            targets = [Capture(bytearray()), Capture(process.stdout), Capture(process.stderr)]
        for index, target in enumerate(targets):
            self._register(self.iob + FILE_SIZE * index, index, OpenFile(target, True, standard=True))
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

    def _wide(self, index):
        return self.process.kernel32.wide_string(self._arg(index))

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
        # every stream's buffer written out, then the end of the process.
        if not hasattr(self, "flush_at_exit"):
            self.flush_at_exit = m.stub("the C runtime writing out its streams at exit", self.flush_all)
        self.process.end_process(_signed32(self._arg(0)), list(reversed(self.on_exit)) + [self.flush_at_exit])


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

    def cr__putenv(self, m):
        # "NAME=value" sets the variable, "NAME=" removes it; 0, or -1 for
        # a string without "=".
        name, equals, value = self._string(0).decode().partition("=")
        if not equals or not name:
            return 0xFFFFFFFF
        if value:
            self.process.environment[name] = value
        else:
            self.process.environment.pop(name, None)
        return 0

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

    def cr_strcpy(self, m):
        self.memory.write(self._arg(0), self._string(1) + b"\0")
        return self._arg(0)

    def cr_strncpy(self, m):
        # Pads with NULs up to the count; no NUL when the source is longer.
        size = self._arg(2)
        self.memory.write(self._arg(0), self._string(1)[:size].ljust(size, b"\0"))
        return self._arg(0)

    def cr_strcat(self, m):
        end = self._arg(0) + len(self._string(0))
        self.memory.write(end, self._string(1) + b"\0")
        return self._arg(0)

    def _find_character(self, last):
        # The terminating NUL is found too, at the string's end.
        text, value = self._string(0), self._arg(1) & 0xFF
        if value == 0:
            return self._arg(0) + len(text)
        found = text.rfind(bytes([value])) if last else text.find(bytes([value]))
        return 0 if found < 0 else self._arg(0) + found

    def cr_strrchr(self, m):
        return self._find_character(last=True)

    def cr_strstr(self, m):
        found = self._string(0).find(self._string(1))
        return 0 if found < 0 else self._arg(0) + found

    def _strtol(self, m, signed):
        # (text, where the end goes, base): the "C" locale's rules; the
        # value saturates with ERANGE.
        text, end_slot, base = self._string(0), self._arg(1), _signed32(self._arg(2))
        position = len(text) - len(text.lstrip(b" \t\n\v\f\r"))
        negative = text[position:position + 1] == b"-"
        if text[position:position + 1] in (b"-", b"+"):
            position += 1
        if base in (0, 16) and text[position:position + 2].lower() == b"0x" and \
                text[position + 2:position + 3].lower() in [bytes([c]) for c in b"0123456789abcdef"]:
            position, base = position + 2, 16
        elif base == 0:
            base = 8 if text[position:position + 1] == b"0" else 10
        digits = "0123456789abcdefghijklmnopqrstuvwxyz"[:base]
        start, value = position, 0
        while position < len(text) and chr(text[position]).lower() in digits:
            value = value * base + digits.index(chr(text[position]).lower())
            position += 1
        if position == start:
            position, value = 0, 0
        if end_slot:
            self.memory.write_u32(end_slot, self._arg(0) + position)
        if negative:
            value = -value
        low, high = (-(1 << 31), (1 << 31) - 1) if signed else (-0xFFFFFFFF, 0xFFFFFFFF)
        if not low <= value <= high:
            self._set_errno(34)  # ERANGE
            value = (high if value > 0 else low) if signed else 0xFFFFFFFF
        return value & 0xFFFFFFFF

    def cr_strtol(self, m):
        return self._strtol(m, signed=True)

    def cr_strtoul(self, m):
        return self._strtol(m, signed=False)

    # The classification and case of the "C" locale, the only one here.

    def cr_isalpha(self, m):
        return 1 if bytes([self._arg(0) & 0xFF]).isalpha() and self._arg(0) < 0x80 else 0

    def cr_tolower(self, m):
        value = self._arg(0)
        return value + 32 if ord("A") <= value <= ord("Z") else value

    def cr_strchr(self, m):
        return self._find_character(last=False)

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

    def cr_qsort(self, m):
        # (base, count, size, compare): the comparisons are the guest's, so
        # the sort runs a comparison at a time: each calls compare, which
        # returns to a stub that sends its result on; the last one's return
        # goes back to qsort's caller.
        base, count, size, compare = (self._arg(i) for i in range(4))
        sort = {"items": [self.memory.read(base + size * i, size) for i in range(count)],
                "order": _merge_sort(count), "base": base, "size": size, "compare": compare,
                "scratch": self.heap.allocate(2 * max(size, 1))}
        if not hasattr(self, "compared"):
            self.sorts = []
            self.compared = m.stub("qsort's comparison returning", self._on_compared)
        self.sorts.append(sort)
        return self._sort_step(m, sort, None)

    def _on_compared(self, m):
        m.pop()
        m.pop()
        return self._sort_step(m, self.sorts[-1], _signed32(m.eax()))

    def _sort_step(self, m, sort, result):
        try:
            left, right = sort["order"].send(result)
        except StopIteration as done:
            for index, item in enumerate(done.value):
                self.memory.write(sort["base"] + sort["size"] * index, sort["items"][item])
            self.heap.free(sort["scratch"])
            self.sorts.pop()
            return None
        scratch, size = sort["scratch"], sort["size"]
        self.memory.write(scratch, sort["items"][left])
        self.memory.write(scratch + size, sort["items"][right])
        m.push(scratch + size)
        m.push(scratch)
        m.push(self.compared)
        m.jump(sort["compare"])
        return None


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


def _merge_sort(count):
    """A stable merge sort of the indexes 0 to count - 1: it yields each
    pair to compare and is sent the comparison's result; its value is the
    sorted order."""
    result = list(range(count))
    width = 1
    while width < len(result):
        merged = []
        for start in range(0, len(result), 2 * width):
            left, right = result[start:start + width], result[start + width:start + 2 * width]
            while left and right:
                if (yield left[0], right[0]) <= 0:
                    merged.append(left.pop(0))
                else:
                    merged.append(right.pop(0))
            merged += left + right
        result = merged
        width *= 2
    return result


def _compare(left, right):
    return 0 if left == right else (0xFFFFFFFF if left < right else 1)
