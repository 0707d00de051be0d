"""Stand-ins for the KERNEL32.dll functions our images import.

All are stdcall: each declares the number of 32-bit arguments, which its
stub's `ret N` pops. The threads are the machine's (guest_threads.py): the
last error and the TLS values are each thread's own, and a wait that is not
satisfied at once blocks the calling thread until another thread, or the
virtual clock, ends it.
"""

import os
import struct

from guest_files import ConsoleDevice, DiskFile, OpenFailed, Volume
from guest_threads import CriticalSection, CriticalSectionWait, Event, ObjectWait, Semaphore, SleepWait
from machine import GuestFault

ERROR_FILE_NOT_FOUND, ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND = 2, 126, 127
ERROR_PATH_NOT_FOUND, ERROR_INVALID_HANDLE, ERROR_TOO_MANY_POSTS = 3, 6, 298
INVALID_FILE_ATTRIBUTES, FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_ARCHIVE = 0xFFFFFFFF, 0x10, 0x20
FILE_TYPE_UNKNOWN, FILE_TYPE_DISK, FILE_TYPE_CHAR, FILE_TYPE_PIPE = 0, 1, 2, 3
INVALID_HANDLE = 0xFFFFFFFF
PSEUDO_PROCESS, PSEUDO_THREAD = 0xFFFFFFFF, 0xFFFFFFFE
WAIT_TIMEOUT, INFINITE = 0x102, 0xFFFFFFFF
DUPLICATE_CLOSE_SOURCE = 1
PROCESS_ID = 0x1000
TLS_SLOTS = 1088  # 64 in the TEB, 1024 in its expansion

# Imported by the static runtime for paths our programs never take
# (cancelling or inspecting another thread, a system error's text); a call
# to one faults with its reason.
NOT_MODELLED = {
    "GetThreadContext": "pthread_cancel of a running thread",
    "SetThreadContext": "pthread_cancel of a running thread",
    "OpenProcess": "winpthreads' process-shared objects",
    "FormatMessageA": "the text of a Windows error code",
    "LocalFree": "the text of a Windows error code",
}
GET_MODULE_HANDLE_EX_FLAG_PIN, GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x1, 0x2
GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4


def stdcall(arguments):
    """Declares a stand-in's count of 32-bit arguments."""
    def declare(function):
        function.stdcall_arguments = arguments
        return function
    return declare


class Kernel32:
    def __init__(self, process):
        self.process = process
        self.machine = process.machine
        self.memory = process.machine.memory
        self.error_mode = process.inherited_error_mode
        self.error_mode_changes = 0
        self.handles = {}
        self.next_handle = 0x100
        self.tls_indexes = set()
        self.critical_sections = {}

    @property
    def last_error(self):
        return self.machine.current.last_error

    @last_error.setter
    def last_error(self, value):
        self.machine.current.last_error = value

    def _arg(self, index):
        return self.machine.arg(index)

    def _name(self, index, wide):
        address = self._arg(index)
        return self.wide_string(address) if wide else self.memory.read_cstring(address)

    def _existing_path(self, name, wide):
        """The host path of a guest name, or None (with the error Windows
        gives) when nothing of that name exists or the name is too long."""
        files = self.process.files
        try:
            files.check_length(name, wide)
        except OpenFailed as refused:
            self.last_error = refused.code
            return None
        path = files.host_path(name)
        if path is None or not os.path.exists(path):
            self.last_error = ERROR_FILE_NOT_FOUND
            return None
        return path

    def wide_string(self, address):
        units = 0
        while self.memory.read(address + 2 * units, 2) != b"\0\0":
            units += 1
        return self.memory.read(address, 2 * units).decode("utf-16-le", errors="surrogatepass")

    def new_handle(self, value):
        handle = self.next_handle
        self.next_handle += 4
        self.handles[handle] = value
        return handle

    def handle_for(self, open_file):
        for handle, value in self.handles.items():
            if value is open_file:
                return handle
        return self.new_handle(open_file)

    def _object(self, handle):
        if handle == PSEUDO_THREAD:
            return self.machine.current
        waited = self.handles.get(handle)
        if waited is None:
            raise GuestFault(f"handle {handle:#x} is not open")
        return waited

    def functions(self):
        """name -> (handler, number of arguments)."""
        return {name[2:]: (getattr(self, name), getattr(self, name).stdcall_arguments)
                for name in dir(self) if name.startswith("k_")}

    # Errors and the process.

    @stdcall(0)
    def k_GetLastError(self, m):
        return self.last_error

    @stdcall(1)
    def k_SetLastError(self, m):
        self.last_error = self._arg(0)
        return None

    @stdcall(1)
    def k_SetErrorMode(self, m):
        previous, self.error_mode = self.error_mode, self._arg(0)
        self.error_mode_changes += 1
        return previous

    @stdcall(0)
    def k_GetErrorMode(self, m):
        return self.error_mode

    @stdcall(1)
    def k_SetUnhandledExceptionFilter(self, m):
        return 0

    @stdcall(2)
    def k_AddVectoredExceptionHandler(self, m):
        return self.new_handle("vectored handler")

    @stdcall(1)
    def k_RemoveVectoredExceptionHandler(self, m):
        return 1

    @stdcall(0)
    def k_IsDebuggerPresent(self, m):
        return 0

    @stdcall(1)
    def k_OutputDebugStringA(self, m):
        return None


    @stdcall(4)
    def k_RaiseException(self, m):
        raise GuestFault(f"RaiseException({self._arg(0):#x}): structured exceptions are not modelled")

    @stdcall(0)
    def k_GetCurrentProcess(self, m):
        return PSEUDO_PROCESS

    @stdcall(0)
    def k_GetCurrentProcessId(self, m):
        return PROCESS_ID

    @stdcall(0)
    def k_GetCommandLineW(self, m):
        if not hasattr(self, "wide_command_line"):
            text = self.process.wide_command_line.encode("utf-16-le") + b"\0\0"
            self.wide_command_line = m.data.allocate(len(text), text)
        return self.wide_command_line

    @stdcall(1)
    def k_GetStartupInfoA(self, m):
        self.memory.write(self._arg(0), struct.pack("<I", 68) + bytes(64))
        return None

    # The clock: virtual milliseconds, which pass only while every thread
    # waits (guest_threads.py).

    def _now_ms(self):
        return 1000 + self.machine.scheduler.clock_ms

    def file_time(self):
        """The system time: 100 ns units since 1601, a fixed day at the start."""
        return 0x01DB000000000000 + 10000 * self._now_ms()

    @stdcall(1)
    def k_GetSystemTimeAsFileTime(self, m):
        self.memory.write(self._arg(0), struct.pack("<Q", self.file_time()))
        return None

    @stdcall(0)
    def k_GetTickCount64(self, m):
        now = self._now_ms()
        return (now & 0xFFFFFFFF, now >> 32)

    # Threads.

    @stdcall(0)
    def k_GetCurrentThread(self, m):
        return PSEUDO_THREAD

    @stdcall(0)
    def k_GetCurrentThreadId(self, m):
        return m.current.id

    @stdcall(1)
    def k_GetThreadPriority(self, m):
        return 0

    @stdcall(2)
    def k_SetThreadPriority(self, m):
        return 1

    @stdcall(1)
    def k_ResumeThread(self, m):
        thread = self._object(self._arg(0))
        previous = thread.suspended
        thread.suspended = max(previous - 1, 0)
        return previous

    @stdcall(1)
    def k_SuspendThread(self, m):
        thread = self._object(self._arg(0))
        previous = thread.suspended
        thread.suspended += 1
        if thread is m.current:
            m.yield_thread(previous)
        return previous

    @stdcall(1)
    def k_Sleep(self, m):
        # Sleep(0) gives up the rest of the thread's turn; a longer sleep
        # lets the virtual clock pass once nothing else can run.
        milliseconds = self._arg(0)
        if milliseconds == 0:
            m.yield_thread(None)
            return None
        return m.block(SleepWait(m.scheduler.deadline(milliseconds)))

    # The processors: as many as the process's affinity mask, which the
    # test sets, has bits; SSE2 on each.

    @stdcall(3)
    def k_GetProcessAffinityMask(self, m):
        self.memory.write_u32(self._arg(1), self.process.affinity_mask)
        self.memory.write_u32(self._arg(2), self.process.affinity_mask)
        return 1

    @stdcall(2)
    def k_SetProcessAffinityMask(self, m):
        mask = self._arg(1)
        if mask == 0 or mask & ~self.process.affinity_mask:
            self.last_error = 87  # ERROR_INVALID_PARAMETER
            return 0
        self.process.affinity_mask = mask
        return 1

    # Thread-local slots: the index is the process's, the value each thread's.

    @stdcall(0)
    def k_TlsAlloc(self, m):
        index = next(i for i in range(TLS_SLOTS + 1) if i not in self.tls_indexes)
        if index == TLS_SLOTS:
            return 0xFFFFFFFF  # TLS_OUT_OF_INDEXES
        self.tls_indexes.add(index)
        for thread in m.threads:
            thread.tls_values.pop(index, None)
        return index

    @stdcall(1)
    def k_TlsGetValue(self, m):
        self.last_error = 0
        return m.current.tls_values.get(self._arg(0), 0)

    @stdcall(2)
    def k_TlsSetValue(self, m):
        if self._arg(0) not in self.tls_indexes:
            self.last_error = 87
            return 0
        m.current.tls_values[self._arg(0)] = self._arg(1)
        return 1

    # Critical sections: known by their address; the owner may enter again.

    def _section(self, address):
        section = self.critical_sections.get(address)
        if section is None:
            section = self.critical_sections[address] = CriticalSection(address)
        return section

    @stdcall(1)
    def k_InitializeCriticalSection(self, m):
        self.memory.write(self._arg(0), bytes(24))
        self.critical_sections[self._arg(0)] = CriticalSection(self._arg(0))
        return None

    @stdcall(1)
    def k_DeleteCriticalSection(self, m):
        self.critical_sections.pop(self._arg(0), None)
        return None

    @stdcall(1)
    def k_EnterCriticalSection(self, m):
        return m.block(CriticalSectionWait(self._section(self._arg(0))))

    @stdcall(1)
    def k_TryEnterCriticalSection(self, m):
        return 1 if self._section(self._arg(0)).try_enter(m.current) else 0

    @stdcall(1)
    def k_LeaveCriticalSection(self, m):
        if not self._section(self._arg(0)).leave(m.current):
            raise GuestFault(f"LeaveCriticalSection at {self._arg(0):#x} by a thread that does not hold it")
        return None

    # Events, semaphores and waits.

    @stdcall(4)
    def k_CreateEventA(self, m):
        return self.new_handle(Event(self._arg(1) != 0, self._arg(2) != 0))

    @stdcall(4)
    def k_CreateSemaphoreA(self, m):
        return self.new_handle(Semaphore(self._arg(1), self._arg(2)))

    @stdcall(1)
    def k_SetEvent(self, m):
        self._object(self._arg(0)).signalled = True
        return 1

    @stdcall(1)
    def k_ResetEvent(self, m):
        self._object(self._arg(0)).signalled = False
        return 1

    @stdcall(3)
    def k_ReleaseSemaphore(self, m):
        semaphore = self._object(self._arg(0))
        if semaphore.count + self._arg(1) > semaphore.maximum:
            self.last_error = ERROR_TOO_MANY_POSTS
            return 0
        if self._arg(2):
            self.memory.write_u32(self._arg(2), semaphore.count)
        semaphore.count += self._arg(1)
        return 1

    def _wait(self, function, handles, wait_all, timeout):
        wait = ObjectWait(function, [(handle, self._object(handle)) for handle in handles], wait_all,
                          self.machine.scheduler.deadline(timeout))
        if timeout == 0:
            result = wait.try_complete(self.machine.current)
            return WAIT_TIMEOUT if result is None else result
        return self.machine.block(wait)

    @stdcall(2)
    def k_WaitForSingleObject(self, m):
        return self._wait("WaitForSingleObject", [self._arg(0)], False, self._arg(1))

    @stdcall(4)
    def k_WaitForMultipleObjects(self, m):
        count, table, wait_all, timeout = (self._arg(i) for i in range(4))
        handles = [self.memory.read_u32(table + 4 * i) for i in range(count)]
        return self._wait("WaitForMultipleObjects", handles, wait_all != 0, timeout)

    @stdcall(7)
    def k_DuplicateHandle(self, m):
        source, target, options = self._arg(1), self._arg(3), self._arg(6)
        value = "process" if source == PSEUDO_PROCESS else self._object(source)
        if options & DUPLICATE_CLOSE_SOURCE:
            self.handles.pop(source, None)
        if target:
            self.memory.write_u32(target, self.new_handle(value))
        return 1

    @stdcall(2)
    def k_GetHandleInformation(self, m):
        self.memory.write_u32(self._arg(1), 0)
        return 1

    @stdcall(1)
    def k_CloseHandle(self, m):
        value = self.handles.pop(self._arg(0), None)
        if value is None:
            self.last_error = ERROR_INVALID_HANDLE
            return 0
        if isinstance(value, DiskFile) or hasattr(value, "server"):
            value.close()
        return 1

    # Memory.

    @stdcall(3)
    def k_VirtualQuery(self, m):
        address, buffer = self._arg(0), self._arg(1)
        for start, end, _ in self.memory.regions:
            if start <= address < end:
                page = address & ~0xFFF
                # MEMORY_BASIC_INFORMATION: committed, read/write/execute.
                self.memory.write(buffer, struct.pack("<7I", page, start, 0x40, end - page, 0x1000, 0x40, 0x20000))
                return 28
        return 0

    @stdcall(4)
    def k_VirtualProtect(self, m):
        if self._arg(3):
            self.memory.write_u32(self._arg(3), 0x40)
        return 1

    # Text.

    def _code_page(self, number):
        # CP_ACP and CP_THREAD_ACP are the process's; CP_UTF8 is UTF-8.
        if number in (0, 3):
            return self.process.code_page
        if number == 65001:
            return "utf-8"
        return f"cp{number}"

    @stdcall(2)
    def k_IsDBCSLeadByteEx(self, m):
        return 0

    @stdcall(6)
    def k_MultiByteToWideChar(self, m):
        code_page, flags, source, size, target, room = (self._arg(i) for i in range(6))
        data = self.memory.read_cstring(source) + b"\0" if size == 0xFFFFFFFF else self.memory.read(source, size)
        try:
            # MB_ERR_INVALID_CHARS: a byte sequence that is not of the code
            # page fails the call instead of becoming U+FFFD.
            text = data.decode(self._code_page(code_page), errors="strict" if flags & 0x8 else "replace")
        except UnicodeDecodeError:
            self.last_error = 1113  # ERROR_NO_UNICODE_TRANSLATION
            return 0
        wide = text.encode("utf-16-le")
        if room == 0:
            return len(wide) // 2
        if len(wide) // 2 > room:
            return 0
        self.memory.write(target, wide)
        return len(wide) // 2

    @stdcall(8)
    def k_WideCharToMultiByte(self, m):
        code_page, flags, source, size, target, room = (self._arg(i) for i in range(6))
        if size == 0xFFFFFFFF:
            size = 0
            while self.memory.read(source + 2 * size, 2) != b"\0\0":
                size += 1
            size += 1
        data = self.memory.read(source, 2 * size).decode("utf-16-le").encode(self._code_page(code_page), errors="replace")
        if room == 0:
            return len(data)
        if len(data) > room:
            return 0
        self.memory.write(target, data)
        return len(data)

    # Files: what the program and the library ask of a name or of a file
    # held open (guest_files.py: devices, sharing, MAX_PATH).

    def _create_file(self, wide):
        name, access, share, disposition = self._name(0, wide), self._arg(1), self._arg(2), self._arg(4)
        files = self.process.files
        try:
            files.check_length(name, wide)
            target = files.device(name)
            if isinstance(target, Volume) and access & 0xC0000000:
                raise OpenFailed(5)  # ERROR_ACCESS_DENIED: only an administrator reads a volume
            if target is None:
                target = self._open_on_disk(files, name, access, share, disposition)
        except OpenFailed as refused:
            self.last_error = refused.code
            return INVALID_HANDLE
        return self.new_handle(target)

    def _open_on_disk(self, files, name, access, share, disposition):
        path = files.host_path(name)
        if path is None:
            raise OpenFailed(ERROR_PATH_NOT_FOUND)
        exists = os.path.exists(path)
        if disposition in (3, 5) and not exists:  # OPEN_EXISTING, TRUNCATE_EXISTING
            raise OpenFailed(ERROR_FILE_NOT_FOUND)
        if disposition == 1 and exists:  # CREATE_NEW
            raise OpenFailed(80)  # ERROR_FILE_EXISTS
        if os.path.isdir(path):
            return files.open_disk_file(path, 0, share, lambda: None)
        truncate = disposition in (2, 5)
        mode = "w+b" if truncate or not exists else "r+b" if access & 0x40000000 else "rb"
        return files.open_disk_file(path, access & 0xC0000000, share,
                                    lambda: open(path, mode) if access & 0xC0000000 or not exists else None)

    @stdcall(7)
    def k_CreateFileA(self, m):
        return self._create_file(wide=False)

    @stdcall(7)
    def k_CreateFileW(self, m):
        return self._create_file(wide=True)

    def _full_path_name(self, wide):
        files = self.process.files
        full = files.full_path(self._name(0, wide))
        if full is None:
            self.last_error = ERROR_PATH_NOT_FOUND
            return 0
        data = full.encode("utf-16-le") if wide else full.encode(files.code_page, errors="replace")
        unit = 2 if wide else 1
        room, target, file_part = self._arg(1), self._arg(2), self._arg(3)
        if len(data) // unit >= room:
            return len(data) // unit + 1
        self.memory.write(target, data + bytes(unit))
        if file_part:
            separator = full.rfind("\\") + 1
            offset = len(full[:separator].encode("utf-16-le")) if wide else len(full[:separator].encode(files.code_page, errors="replace"))
            self.memory.write_u32(file_part, target + offset)
        return len(data) // unit

    @stdcall(4)
    def k_GetFullPathNameA(self, m):
        return self._full_path_name(wide=False)

    @stdcall(4)
    def k_GetFullPathNameW(self, m):
        return self._full_path_name(wide=True)

    def _attributes(self, wide):
        path = self._existing_path(self._name(0, wide), wide)
        if path is None:
            return INVALID_FILE_ATTRIBUTES
        return FILE_ATTRIBUTE_DIRECTORY if os.path.isdir(path) else FILE_ATTRIBUTE_ARCHIVE

    @stdcall(1)
    def k_GetFileAttributesA(self, m):
        return self._attributes(wide=False)

    @stdcall(1)
    def k_GetFileAttributesW(self, m):
        return self._attributes(wide=True)

    def _target(self, handle):
        """What a handle leads to: a C runtime stream's, or a CreateFile one's."""
        value = self.handles.get(handle)
        return getattr(value, "target", value)

    @stdcall(1)
    def k_GetFileType(self, m):
        target = self._target(self._arg(0))
        if target is None or not hasattr(target, "file_type"):
            self.last_error = ERROR_INVALID_HANDLE
            return FILE_TYPE_UNKNOWN
        return target.file_type

    @stdcall(2)
    def k_GetFileInformationByHandle(self, m):
        target = self._target(self._arg(0))
        path = getattr(target, "path", None)
        if path is None:
            self.last_error = ERROR_INVALID_HANDLE
            return 0
        status = os.stat(path)
        # BY_HANDLE_FILE_INFORMATION: attributes, three times, the volume's
        # serial, the size, links, the index high and low.
        info = struct.pack("<I6IIIIIII", 0x80, *([0] * 6), status.st_dev & 0xFFFFFFFF,
                           status.st_size >> 32, status.st_size & 0xFFFFFFFF, status.st_nlink,
                           status.st_ino >> 32, status.st_ino & 0xFFFFFFFF)
        self.memory.write(self._arg(1), info)
        return 1

    # The console: what the standard handles lead to, and its wide output,
    # which reaches it as the characters they are whatever its code page.

    @stdcall(1)
    def k_GetStdHandle(self, m):
        descriptor = {0xFFFFFFF6: 0, 0xFFFFFFF5: 1, 0xFFFFFFF4: 2}.get(self._arg(0))
        if descriptor is None:
            self.last_error = 87
            return INVALID_HANDLE
        return self.handle_for(self.process.msvcrt.descriptors[descriptor])

    @stdcall(2)
    def k_GetConsoleMode(self, m):
        if not isinstance(self._target(self._arg(0)), ConsoleDevice):
            self.last_error = ERROR_INVALID_HANDLE
            return 0
        self.memory.write_u32(self._arg(1), 0x3)  # ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT
        return 1

    @stdcall(5)
    def k_WriteConsoleW(self, m):
        handle, text, count, written = self._arg(0), self._arg(1), self._arg(2), self._arg(3)
        target = self._target(handle)
        if not isinstance(target, ConsoleDevice):
            self.last_error = ERROR_INVALID_HANDLE
            return 0
        target.console.show(self.memory.read(text, 2 * count).decode("utf-16-le", errors="replace"))
        if written:
            self.memory.write_u32(written, count)
        return 1

    # Modules.

    @stdcall(1)
    def k_LoadLibraryA(self, m):
        name = self.memory.read_cstring(self._arg(0))
        return self.process.load_library_from_guest(name)

    @stdcall(1)
    def k_LoadLibraryW(self, m):
        return self.process.load_library_from_guest(self.wide_string(self._arg(0)))

    @stdcall(1)
    def k_GetModuleHandleA(self, m):
        return self.process.module_handle(self._arg(0) and self.memory.read_cstring(self._arg(0)))

    @stdcall(1)
    def k_GetModuleHandleW(self, m):
        address = self._arg(0)
        return self.process.module_handle(None if address == 0 else self.wide_string(address))

    @stdcall(3)
    def k_GetModuleHandleExW(self, m):
        # (flags, name or an address in the module, where the handle goes):
        # a reference more, unless asked not to; pinned, the module stays
        # mapped whatever FreeLibrary calls follow.
        flags, name, target = self._arg(0), self._arg(1), self._arg(2)
        if flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS:
            module = self.process.module_containing(name)
        else:
            module = self.process.module_handle(None if name == 0 else self.wide_string(name))
        self.memory.write_u32(target, module)
        if module and (flags & GET_MODULE_HANDLE_EX_FLAG_PIN or not flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT):
            self.process.add_reference(module, pin=bool(flags & GET_MODULE_HANDLE_EX_FLAG_PIN))
        return 1 if module else 0

    @stdcall(2)
    def k_GetProcAddress(self, m):
        module, name = self._arg(0), self._arg(1)
        if name < 0x10000:
            raise GuestFault("GetProcAddress by ordinal is not modelled")
        address = self.process.find_export(module, self.memory.read_cstring(name).decode())
        if address == 0:
            self.last_error = ERROR_PROC_NOT_FOUND
        return address

    @stdcall(1)
    def k_FreeLibrary(self, m):
        return self.process.free_library(self._arg(0))


def _signed32(value):
    return value - (1 << 32) if value & 0x80000000 else value
