"""The emulated 32-bit x86 machine: memory, the threads' stacks and TEBs,
the stubs that stand in for imported functions, the heap, and the loop
that runs the threads in turn on its one CPU.

A stub is a few bytes of real code (`nop`, then `ret` or `ret N`) at an
address of its own; a hook on that address runs the Python stand-in first,
which sets EAX (and may redirect EIP), and the `ret` then returns to the
caller and, for a stdcall function, pops its arguments, as the real
function would. A stand-in that blocks, yields or ends its thread stops
the CPU instead; the thread resumes later at the `ret`, with the result its
wait gave.
"""

import math
import struct

from unicorn import UC_ARCH_X86, UC_HOOK_CODE, UC_MODE_32, Uc, UcError
from unicorn.x86_const import (
    UC_X86_REG_CR4, UC_X86_REG_EAX, UC_X86_REG_EBP, UC_X86_REG_EDX, UC_X86_REG_EIP, UC_X86_REG_ESP,
    UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_FPCW, UC_X86_REG_FS, UC_X86_REG_GDTR, UC_X86_REG_MXCSR,
    UC_X86_REG_FP0, UC_X86_REG_FPSW, UC_X86_REG_FPTAG, UC_X86_REG_SS,
)

from guest_threads import Scheduler, Thread

PAGE = 0x1000

# Where things live in the 4 GiB space, away from the images' preferred bases
# (0x400000 for a program, 0x6xxx0000 for our DLLs).
STUB_BASE = 0x00100000
STUB_SIZE = 0x00010000
STACK_TOP = 0x00300000
STACK_SIZE = 0x00100000
HEAP_BASE = 0x10000000
HEAP_SIZE = 0x08000000
DATA_BASE = 0x20000000
DATA_SIZE = 0x00100000
TEB_BASE = 0x7FFD0000
GDT_BASE = 0x7FFC0000
# Every other thread's stack and TEB, a slot each.
THREAD_AREA = 0x40000000
THREAD_SLOT = 0x00200000
THREAD_AREA_END = 0x60000000
THREAD_STACK_MOST = THREAD_SLOT - 0x10000
MAIN_SELECTOR_INDEX = 3


class GuestExit(Exception):
    """The guest process ended (exit, abort, ExitProcess)."""

    def __init__(self, status):
        super().__init__(status)
        self.status = status


class GuestFault(Exception):
    """Something the stand-ins do not model, or a fault of the guest's."""


class Memory:
    def __init__(self, uc):
        self.uc = uc
        self.regions = []

    def map(self, base, size, what):
        for start, end, other in self.regions:
            if base < end and start < base + size:
                raise GuestFault(f"{what} at {base:#x} overlaps {other}")
        self.uc.mem_map(base, size)
        self.regions.append((base, base + size, what))

    def unmap(self, base, size):
        self.uc.mem_unmap(base, size)
        self.regions = [region for region in self.regions if region[0] != base]

    def is_free(self, base, size):
        return all(base >= end or start >= base + size for start, end, _ in self.regions)

    def write(self, address, data):
        self.uc.mem_write(address, bytes(data))

    def read(self, address, size):
        return bytes(self.uc.mem_read(address, size))

    def read_u32(self, address):
        return struct.unpack("<I", self.read(address, 4))[0]

    def write_u32(self, address, value):
        self.write(address, struct.pack("<I", value & 0xFFFFFFFF))

    def read_cstring(self, address, limit=1 << 16):
        out = bytearray()
        while len(out) < limit:
            chunk = self.read(address + len(out), 64)
            end = chunk.find(b"\0")
            if end >= 0:
                return bytes(out + chunk[:end])
            out += chunk
        raise GuestFault(f"unterminated string at {address:#x}")


class Heap:
    """A bump allocator that remembers each block's size; free keeps the
    memory out of use, which a short run can afford."""

    def __init__(self, memory):
        self.memory = memory
        memory.map(HEAP_BASE, HEAP_SIZE, "heap")
        self.next = HEAP_BASE
        self.sizes = {}

    def allocate(self, size, zero=False):
        size = max(size, 1)
        address = self.next
        end = (address + size + 15) & ~15
        if end > HEAP_BASE + HEAP_SIZE:
            return 0
        self.next = end
        self.sizes[address] = size
        if zero:
            self.memory.write(address, bytes(size))
        return address

    def free(self, address):
        if address and self.sizes.pop(address, None) is None:
            raise GuestFault(f"free of {address:#x}, which is no live block")

    def reallocate(self, address, size):
        if address == 0:
            return self.allocate(size)
        old = self.sizes.get(address)
        if old is None:
            raise GuestFault(f"realloc of {address:#x}, which is no live block")
        new = self.allocate(size)
        if new:
            self.memory.write(new, self.memory.read(address, min(old, size)))
            self.free(address)
        return new


class StaticData:
    """Room for the stand-ins' own data: argv, FILE records, data imports."""

    def __init__(self, memory):
        memory.map(DATA_BASE, DATA_SIZE, "stand-in data")
        self.memory = memory
        self.next = DATA_BASE

    def allocate(self, size, content=b""):
        address = self.next
        self.next = (address + max(size, len(content), 1) + 15) & ~15
        if self.next > DATA_BASE + DATA_SIZE:
            raise GuestFault("stand-in data area is full")
        if content:
            self.memory.write(address, content)
        return address

    def cstring(self, text):
        data = text if isinstance(text, bytes) else text.encode()
        return self.allocate(len(data) + 1, data + b"\0")


class Machine:
    def __init__(self):
        self.uc = Uc(UC_ARCH_X86, UC_MODE_32)
        self.memory = Memory(self.uc)
        self.memory.map(STUB_BASE, STUB_SIZE, "import stubs")
        self.memory.map(STACK_TOP - STACK_SIZE, STACK_SIZE, "stack")
        self.heap = Heap(self.memory)
        self.data = StaticData(self.memory)
        self.stubs = {}
        self.next_stub = STUB_BASE
        self.scheduler = Scheduler()
        # Forced switches: after this many instructions a running thread
        # gives the CPU to the next ready one (0: only when it waits).
        self.switch_every = 0
        self.forced_switches = 0
        self._set_up_segments()
        self.current = self._add_thread(TEB_BASE, STACK_TOP - STACK_SIZE, STACK_TOP)
        # note: SSE instructions fault unless the OS has announced that it
        # saves their state (CR4.OSFXSR, OSXMMEXCPT), as Windows does.
        self.uc.reg_write(UC_X86_REG_CR4, self.uc.reg_read(UC_X86_REG_CR4) | 0x600)
        self.uc.hook_add(UC_HOOK_CODE, self._on_stub, begin=STUB_BASE, end=STUB_BASE + STUB_SIZE - 1)
        self.uc.reg_write(UC_X86_REG_ESP, STACK_TOP - 0x100)
        self.uc.reg_write(UC_X86_REG_FS, self.current.selector)

    @property
    def threads(self):
        return self.scheduler.threads

    def _set_up_segments(self):
        # Flat 32-bit data segments (the stack's among them); each thread's
        # FS gets a descriptor of its own, based at its TEB.
        self.memory.map(GDT_BASE, PAGE, "GDT")
        self.memory.write(GDT_BASE + 8 * 2, struct.pack("<Q", _segment_descriptor(0, 0xFFFFF, 0xC)))
        self.uc.reg_write(UC_X86_REG_GDTR, (0, GDT_BASE, PAGE - 1, 0))
        for register in (UC_X86_REG_SS, UC_X86_REG_DS, UC_X86_REG_ES):
            self.uc.reg_write(register, 2 << 3)

    def _add_thread(self, teb, stack_low, stack_top):
        # The thread environment block: the stack's bounds at 4 and 8,
        # itself at 0x18, the TLS slot array at 0x2c, the process's block
        # (the first thread's) at 0x30.
        number = len(self.threads) + 1
        index = MAIN_SELECTOR_INDEX + number - 1
        if 8 * index >= PAGE:
            raise GuestFault("no room for another thread's segment")
        self.memory.map(teb, 0x10000, f"TEB of thread {number}")
        self.memory.write_u32(teb + 0x00, 0xFFFFFFFF)
        self.memory.write_u32(teb + 0x04, stack_top)
        self.memory.write_u32(teb + 0x08, stack_low)
        self.memory.write_u32(teb + 0x18, teb)
        self.memory.write_u32(teb + 0x2C, teb + 0x1000)
        self.memory.write_u32(teb + 0x30, TEB_BASE + 0x2000)
        self.memory.write(GDT_BASE + 8 * index, struct.pack("<Q", _segment_descriptor(teb, 0xFFFF, 0x4)))
        thread = Thread(number, teb, stack_low, stack_top, index << 3, self.data.allocate(4))
        self.threads.append(thread)
        return thread

    def new_thread(self, stack_size):
        """A thread that has not run yet, with a stack of at least
        stack_size bytes; start_thread gives it its first instruction."""
        slot = THREAD_AREA + THREAD_SLOT * (len(self.threads) - 1)
        size = min(max((stack_size + PAGE - 1) & ~(PAGE - 1), STACK_SIZE), THREAD_STACK_MOST)
        if slot + THREAD_SLOT > THREAD_AREA_END or not self.memory.is_free(slot, THREAD_SLOT):
            return None
        self.memory.map(slot, size, f"stack of thread {len(self.threads) + 1}")
        thread = self._add_thread(slot + THREAD_STACK_MOST, slot, slot + size)
        thread.context = self.uc.context_save()
        return thread

    def start_thread(self, thread, calls, then):
        """Its first instructions: the stdcall functions of calls, one
        after the other, the last returning to then."""
        esp = thread.stack_top - 0x10

        def push(value):
            nonlocal esp
            esp -= 4
            self.memory.write_u32(esp, value)
        eip = _chain_stdcalls(calls, then, push)
        thread.start = (eip, esp)

    # Stubs.

    def stub(self, name, handler, stdcall_args=0):
        """An address that runs handler(machine) when called. The handler's
        result goes to EAX (a pair fills EDX:EAX); None leaves EAX alone."""
        address = self.next_stub
        code = b"\x90" + (b"\xc3" if stdcall_args == 0 else b"\xc2" + struct.pack("<H", 4 * stdcall_args))
        self.memory.write(address, code)
        self.next_stub += 16
        self.stubs[address] = (name, handler)
        return address

    def _on_stub(self, uc, address, size, _):
        entry = self.stubs.get(address)
        if entry is None:
            return
        name, handler = entry
        self._stub_address = address
        try:
            result = handler(self)
        except GuestExit as ended:
            self.exit_status = ended.status
            uc.emu_stop()
            return
        except Exception as error:  # noqa: BLE001 - reported after the stop
            self.failure = GuestFault(f"in the stand-in for {name} on {self.current!r}: {error!r}")
            self.failure.__cause__ = error
            uc.emu_stop()
            return
        if isinstance(result, tuple):
            uc.reg_write(UC_X86_REG_EAX, result[0] & 0xFFFFFFFF)
            uc.reg_write(UC_X86_REG_EDX, result[1] & 0xFFFFFFFF)
        elif result is not None:
            uc.reg_write(UC_X86_REG_EAX, result & 0xFFFFFFFF)

    # What a stand-in does with its thread: it waits, yields or ends it.
    # Each stops the CPU; the loop in run() then picks the next thread.

    def block(self, wait):
        """The stand-in's result if wait is satisfied now; otherwise the
        thread waits on it and None is returned, and the result that ends
        the wait reaches the caller when the thread runs again."""
        result = wait.try_complete(self.current)
        if result is not None:
            return result
        self.current.wait = wait
        self._stop_stub(None)
        return None

    def yield_thread(self, result):
        """Returns result to the caller once every other ready thread has
        had its turn."""
        self._stop_stub(result)

    def end_thread(self, code):
        thread = self.current
        thread.ended, thread.exit_code = True, code
        self.uc.emu_stop()
        self._stopped = True

    def _stop_stub(self, result):
        self.current.resume = (self._stub_address + 1, result)
        self.uc.emu_stop()
        self._stopped = True

    def return_address(self, thread):
        """Where the stand-in that a stopped thread is in returns to."""
        esp = thread.context.reg_read(UC_X86_REG_ESP) if thread is not self.current or self._stopped \
            else self.uc.reg_read(UC_X86_REG_ESP)
        return self.memory.read_u32(esp)

    # The calling convention, seen from a stand-in that runs before its `ret`.

    def arg(self, index):
        """The index-th 32-bit argument of the call being made."""
        return self.memory.read_u32(self.uc.reg_read(UC_X86_REG_ESP) + 4 + 4 * index)

    def arg_address(self, index):
        return self.uc.reg_read(UC_X86_REG_ESP) + 4 + 4 * index

    def eax(self):
        return self.uc.reg_read(UC_X86_REG_EAX)

    def double_arg(self, index):
        """The double that starts at the index-th 32-bit argument."""
        return struct.unpack("<d", self.memory.read(self.arg_address(index), 8))[0]

    def return_float(self, value):
        """What a cdecl function returning a double does: pushes it onto the
        x87 stack, as ST(0), for the caller to pop."""
        status = self.uc.reg_read(UC_X86_REG_FPSW)
        top = ((status >> 11) - 1) & 7
        self.uc.reg_write(UC_X86_REG_FP0 + top, _float80(value))
        self.uc.reg_write(UC_X86_REG_FPSW, (status & ~0x3800) | (top << 11))
        # note: the tag word as Windows reports it, two bits a physical
        # register, 00 for a valid one.
        self.uc.reg_write(UC_X86_REG_FPTAG, self.uc.reg_read(UC_X86_REG_FPTAG) & ~(3 << (2 * top)))

    def push(self, value):
        esp = self.uc.reg_read(UC_X86_REG_ESP) - 4
        self.memory.write_u32(esp, value)
        self.uc.reg_write(UC_X86_REG_ESP, esp)

    def pop(self):
        esp = self.uc.reg_read(UC_X86_REG_ESP)
        value = self.memory.read_u32(esp)
        self.uc.reg_write(UC_X86_REG_ESP, esp + 4)
        return value

    def jump(self, address):
        self.uc.reg_write(UC_X86_REG_EIP, address)

    def chain_stdcalls(self, calls, then):
        """Arranges the stack so that the stdcall functions of calls, each
        (address, args), run one after the other and the last returns to
        then; returns the address to jump to. Each function's `ret N` pops
        its own arguments and lands on the next one."""
        return _chain_stdcalls(calls, then, self.push)

    def run_cdecl_then_return(self, functions):
        """From a stand-in: runs the guest's argument-less cdecl functions
        one after the other, the last returning to the stand-in's caller."""
        if not functions:
            return
        return_to = self.pop()
        self.push(return_to)
        for address in reversed(functions[1:]):
            self.push(address)
        self.jump(functions[0])

    # The run.

    def run(self, start):
        """Runs from start until the guest exits; returns its exit status.
        Raises GuestDeadlock when no thread can ever run again."""
        self.exit_status = None
        self.failure = None
        self.current.start = (start, self.uc.reg_read(UC_X86_REG_ESP))
        self.current.context = self.uc.context_save()
        thread = self.current
        while True:
            self.current = thread
            self._stopped = False
            eip = self._switch_to(thread)
            try:
                self.uc.emu_start(eip, 0, 0, self.switch_every)
            except UcError as error:
                eip = self.uc.reg_read(UC_X86_REG_EIP)
                raise GuestFault(f"CPU fault at {eip:#x} on {thread!r}: {error}") from error
            if self.failure is not None:
                raise self.failure
            if self.exit_status is not None:
                return self.exit_status
            if not self._stopped:
                if not self.switch_every:
                    raise GuestFault(f"{thread!r} stopped without ending its process")
                self.forced_switches += 1
            if not thread.ended:
                thread.context = self.uc.context_save()
            elif not self.scheduler.live():
                # The last thread has ended: so has the process, with its code.
                return thread.exit_code
            thread = self.scheduler.next_after(thread)

    def _switch_to(self, thread):
        """Loads the thread's CPU state; the address it goes on from."""
        self.uc.context_restore(thread.context)
        if thread.start is not None:
            # A new thread: Windows' initial state, on its own stack and TEB.
            eip, esp = thread.start
            thread.start = None
            self.uc.reg_write(UC_X86_REG_ESP, esp)
            self.uc.reg_write(UC_X86_REG_EBP, 0)
            self.uc.reg_write(UC_X86_REG_FS, thread.selector)
            self.uc.reg_write(UC_X86_REG_FPCW, 0x27F)
            self.uc.reg_write(UC_X86_REG_MXCSR, 0x1F80)
            return eip
        if thread.resume is not None:
            eip, result = thread.resume
            thread.resume = None
            if result is not None:
                self.uc.reg_write(UC_X86_REG_EAX, result & 0xFFFFFFFF)
            return eip
        return self.uc.reg_read(UC_X86_REG_EIP)


def _float80(value):
    """A double as the x87 unit holds it: (64-bit mantissa with its integer
    bit, sign and 15-bit exponent)."""
    sign = 0x8000 if math.copysign(1.0, value) < 0 else 0
    if math.isnan(value):
        return 0xC000000000000000, 0x7FFF
    if math.isinf(value):
        return 1 << 63, sign | 0x7FFF
    if value == 0:
        return 0, sign
    fraction, exponent = math.frexp(abs(value))
    return int(fraction * (1 << 64)), sign | (exponent - 1 + 16383)


def _chain_stdcalls(calls, then, push):
    if not calls:
        return then
    returns = [address for address, _ in calls[1:]] + [then]
    for (address, args), return_to in reversed(list(zip(calls, returns))):
        for value in reversed(args):
            push(value)
        push(return_to)
    return calls[0][0]


def _segment_descriptor(base, limit, flags):
    # Present, ring 0, read/write data; flags 0x4 is 32-bit, 0x8 counts the
    # limit in pages.
    access = 0x92
    value = limit & 0xFFFF
    value |= (base & 0xFFFFFF) << 16
    value |= access << 40
    value |= ((limit >> 16) & 0xF) << 48
    value |= flags << 52
    value |= ((base >> 24) & 0xFF) << 56
    return value
