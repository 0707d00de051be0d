"""Stand-ins for the KERNEL32.dll functions our images import.

All are stdcall: each entry gives the number of 32-bit arguments, which the
stub's `ret N` pops. The process has one thread; synchronisation objects
keep their state, and a wait that could only end by another thread's doing
is a fault, since here it would never end.
"""

import os
import stat
import struct

from machine import GuestFault

ERROR_FILE_NOT_FOUND, ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND = 2, 126, 127
ERROR_PATH_NOT_FOUND, ERROR_INVALID_HANDLE, ERROR_ENVVAR_NOT_FOUND = 3, 6, 203
INVALID_FILE_ATTRIBUTES, FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_ARCHIVE = 0xFFFFFFFF, 0x10, 0x20
FILE_TYPE_UNKNOWN, FILE_TYPE_DISK, FILE_TYPE_CHAR, FILE_TYPE_PIPE = 0, 1, 2, 3
INVALID_HANDLE = 0xFFFFFFFF
PSEUDO_PROCESS, PSEUDO_THREAD = 0xFFFFFFFF, 0xFFFFFFFE
WAIT_OBJECT_0, WAIT_TIMEOUT, INFINITE = 0, 0x102, 0xFFFFFFFF
THREAD_ID, PROCESS_ID = 0x1004, 0x1000
GET_MODULE_HANDLE_EX_FLAG_PIN, GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x1, 0x4


class Event:
    def __init__(self, manual_reset, signalled):
        self.manual_reset = manual_reset
        self.signalled = signalled


class Kernel32:
    def __init__(self, process):
        self.process = process
        self.memory = process.machine.memory
        self.last_error = 0
        self.error_mode = 0
        self.handles = {}
        self.next_handle = 0x100
        self.tls_slots = {}

    def _arg(self, index):
        return self.process.machine.arg(index)

    def _existing_path(self, index):
        """The host path of the guest name in argument `index`, or None (with
        the error Windows gives) when nothing of that name exists."""
        path = self.process.files.host_path(self.memory.read_cstring(self._arg(index)))
        if path is None or not os.path.exists(path):
            self.last_error = ERROR_FILE_NOT_FOUND
            return None
        return path

    def _new_handle(self, value):
        handle = self.next_handle
        self.next_handle += 4
        self.handles[handle] = value
        return handle

    def handle_for(self, open_file):
        for handle, value in self.handles.items():
            if value is open_file:
                return handle
        return self._new_handle(open_file)

    def functions(self):
        """name -> (handler, number of arguments)."""
        return {name[2:]: (getattr(self, name), _ARGUMENTS[name[2:]])
                for name in dir(self) if name.startswith("k_")}

    # Errors and the process.

    def k_GetLastError(self, m):
        return self.last_error

    def k_SetLastError(self, m):
        self.last_error = self._arg(0)
        return None

    def k_SetErrorMode(self, m):
        previous, self.error_mode = self.error_mode, self._arg(0)
        return previous

    def k_GetErrorMode(self, m):
        return self.error_mode

    def k_SetUnhandledExceptionFilter(self, m):
        return 0

    def k_AddVectoredExceptionHandler(self, m):
        return self._new_handle("vectored handler")

    def k_RemoveVectoredExceptionHandler(self, m):
        return 1

    def k_IsDebuggerPresent(self, m):
        return 0

    def k_OutputDebugStringA(self, m):
        return None

    def k_ExitProcess(self, m):
        self.process.end_process(_signed32(self._arg(0)), [])

    def k_RaiseException(self, m):
        raise GuestFault(f"RaiseException({self._arg(0):#x}): structured exceptions are not modelled")

    def k_GetCurrentProcess(self, m):
        return PSEUDO_PROCESS

    def k_GetCurrentProcessId(self, m):
        return PROCESS_ID

    def k_GetCurrentThread(self, m):
        return PSEUDO_THREAD

    def k_GetCurrentThreadId(self, m):
        return THREAD_ID

    def k_GetStartupInfoA(self, m):
        self.memory.write(self._arg(0), struct.pack("<I", 68) + bytes(64))
        return None

    def k_GetSystemTimeAsFileTime(self, m):
        self.memory.write(self._arg(0), struct.pack("<Q", 0x01DB000000000000))
        return None

    def k_GetTickCount64(self, m):
        return (1000, 0)

    def k_QueryPerformanceCounter(self, m):
        self.memory.write(self._arg(0), struct.pack("<q", 1000))
        return 1

    def k_QueryPerformanceFrequency(self, m):
        self.memory.write(self._arg(0), struct.pack("<q", 1000000))
        return 1

    def k_Sleep(self, m):
        return None

    def k_GetEnvironmentVariableA(self, m):
        name = self.memory.read_cstring(self._arg(0)).decode()
        value = self.process.environment.get(name)
        if value is None:
            self.last_error = ERROR_ENVVAR_NOT_FOUND
            return 0
        data = value.encode()
        if len(data) + 1 > self._arg(2):
            return len(data) + 1
        self.memory.write(self._arg(1), data + b"\0")
        return len(data)

    # The processor, as a machine of one core with SSE2.

    def k_GetSystemInfo(self, m):
        self.memory.write(self._arg(0), _SYSTEM_INFO)
        return None

    k_GetNativeSystemInfo = k_GetSystemInfo

    def k_GetActiveProcessorCount(self, m):
        return 1

    def k_GetProcessAffinityMask(self, m):
        self.memory.write_u32(self._arg(1), 1)
        self.memory.write_u32(self._arg(2), 1)
        return 1

    def k_SetProcessAffinityMask(self, m):
        return 1

    def k_IsProcessorFeaturePresent(self, m):
        # PF_XMMI_INSTRUCTIONS_AVAILABLE (6), PF_XMMI64_INSTRUCTIONS_AVAILABLE (10)
        return 1 if self._arg(0) in (6, 10) else 0

    def k_GetThreadPriority(self, m):
        return 0

    def k_SetThreadPriority(self, m):
        return 1

    # Thread-local slots.

    def k_TlsAlloc(self, m):
        index = len(self.tls_slots)
        self.tls_slots[index] = 0
        return index

    def k_TlsFree(self, m):
        return 1 if self.tls_slots.pop(self._arg(0), None) is not None else 0

    def k_TlsGetValue(self, m):
        self.last_error = 0
        return self.tls_slots[self._arg(0)]

    def k_TlsSetValue(self, m):
        self.tls_slots[self._arg(0)] = self._arg(1)
        return 1

    # Synchronisation, for one thread.

    def k_InitializeCriticalSection(self, m):
        self.memory.write(self._arg(0), bytes(24))
        return None

    def k_InitializeCriticalSectionAndSpinCount(self, m):
        self.memory.write(self._arg(0), bytes(24))
        return 1

    def k_InitializeCriticalSectionEx(self, m):
        self.memory.write(self._arg(0), bytes(24))
        return 1

    def k_DeleteCriticalSection(self, m):
        return None

    def k_EnterCriticalSection(self, m):
        return None

    def k_TryEnterCriticalSection(self, m):
        return 1

    def k_LeaveCriticalSection(self, m):
        return None

    def k_CreateEventA(self, m):
        return self._new_handle(Event(self._arg(1) != 0, self._arg(2) != 0))

    def k_CreateSemaphoreA(self, m):
        return self._new_handle(["semaphore", self._arg(1)])

    def k_SetEvent(self, m):
        self.handles[self._arg(0)].signalled = True
        return 1

    def k_ResetEvent(self, m):
        self.handles[self._arg(0)].signalled = False
        return 1

    def k_ReleaseSemaphore(self, m):
        semaphore = self.handles[self._arg(0)]
        if self._arg(2):
            self.memory.write_u32(self._arg(2), semaphore[1])
        semaphore[1] += self._arg(1)
        return 1

    def _wait(self, handle, timeout):
        waited = self.handles.get(handle)
        if isinstance(waited, Event) and waited.signalled:
            if not waited.manual_reset:
                waited.signalled = False
            return True
        if isinstance(waited, list) and waited[1] > 0:
            waited[1] -= 1
            return True
        if timeout == INFINITE:
            raise GuestFault(f"waits forever on {waited!r}, which only another thread could release")
        return False

    def k_WaitForSingleObject(self, m):
        return WAIT_OBJECT_0 if self._wait(self._arg(0), self._arg(1)) else WAIT_TIMEOUT

    def k_WaitForMultipleObjects(self, m):
        count, table, wait_all, timeout = (self._arg(i) for i in range(4))
        handles = [self.memory.read_u32(table + 4 * i) for i in range(count)]
        for index, handle in enumerate(handles):
            if self._wait(handle, 0):
                return WAIT_OBJECT_0 + index
        if timeout == INFINITE:
            raise GuestFault("waits forever on objects that only another thread could release")
        return WAIT_TIMEOUT

    def k_CreateThread(self, m):
        raise GuestFault("CreateThread: this process has one thread (run with VORX_ENC_THREADS=1)")

    def k_DuplicateHandle(self, m):
        source = self._arg(1)
        if self._arg(3):
            self.memory.write_u32(self._arg(3), source)
        return 1

    def k_GetHandleInformation(self, m):
        self.memory.write_u32(self._arg(1), 0)
        return 1

    def k_CloseHandle(self, m):
        return 1 if self.handles.pop(self._arg(0), None) is not None else 0

    # Memory.

    def k_VirtualQuery(self, m):
        address, buffer = self._arg(0), self._arg(1)
        for start, end, _ in self.memory.regions:
            if start <= address < end:
                page = address & ~0xFFF
                # MEMORY_BASIC_INFORMATION: committed, read/write/execute.
                self.memory.write(buffer, struct.pack("<7I", page, start, 0x40, end - page, 0x1000, 0x40, 0x20000))
                return 28
        return 0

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

    def k_IsDBCSLeadByteEx(self, m):
        return 0

    def k_MultiByteToWideChar(self, m):
        code_page, flags, source, size, target, room = (self._arg(i) for i in range(6))
        data = self.memory.read_cstring(source) + b"\0" if size == 0xFFFFFFFF else self.memory.read(source, size)
        wide = data.decode(self._code_page(code_page), errors="replace").encode("utf-16-le")
        if room == 0:
            return len(wide) // 2
        if len(wide) // 2 > room:
            return 0
        self.memory.write(target, wide)
        return len(wide) // 2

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

    # Files: what the program and the library ask of a name or of a file held open.

    def k_CreateFileA(self, m):
        path = self._existing_path(0)
        if path is None:
            return INVALID_HANDLE
        if self._arg(4) != 3:  # OPEN_EXISTING
            raise GuestFault("CreateFileA: only OPEN_EXISTING is modelled")
        return self._new_handle(("named", path))

    def k_GetFullPathNameA(self, m):
        full = self.process.files.full_path(self.memory.read_cstring(self._arg(0)))
        if full is None:
            self.last_error = ERROR_PATH_NOT_FOUND
            return 0
        data = full.encode(self.process.files.code_page)
        room, target, file_part = self._arg(1), self._arg(2), self._arg(3)
        if len(data) >= room:
            return len(data) + 1
        self.memory.write(target, data + b"\0")
        if file_part:
            self.memory.write(file_part, struct.pack("<I", target + data.rfind(b"\\") + 1))
        return len(data)

    def k_GetFileAttributesA(self, m):
        path = self._existing_path(0)
        if path is None:
            return INVALID_FILE_ATTRIBUTES
        return FILE_ATTRIBUTE_DIRECTORY if os.path.isdir(path) else FILE_ATTRIBUTE_ARCHIVE

    def k_GetFileType(self, m):
        value = self.handles.get(self._arg(0))
        if value is None:
            self.last_error = ERROR_INVALID_HANDLE
            return FILE_TYPE_UNKNOWN
        path = value[1] if isinstance(value, tuple) else value.path
        if path is None:
            return FILE_TYPE_PIPE  # the captured console streams
        mode = os.stat(path).st_mode
        if stat.S_ISFIFO(mode):
            return FILE_TYPE_PIPE
        return FILE_TYPE_CHAR if stat.S_ISCHR(mode) else FILE_TYPE_DISK

    def k_GetFileInformationByHandle(self, m):
        value = self.handles.get(self._arg(0))
        if value is None:
            return 0
        path = value[1] if isinstance(value, tuple) else value.path
        if path is None:
            return 0
        status = os.stat(path)
        # BY_HANDLE_FILE_INFORMATION: attributes, three times, the volume's
        # serial, the size, links, the index high and low.
        info = struct.pack("<I6IIIIIII", 0x80, *([0] * 6), status.st_dev & 0xFFFFFFFF,
                           status.st_size >> 32, status.st_size & 0xFFFFFFFF, status.st_nlink,
                           status.st_ino >> 32, status.st_ino & 0xFFFFFFFF)
        self.memory.write(self._arg(1), info)
        return 1

    # Modules.

    def k_LoadLibraryA(self, m):
        name = self.memory.read_cstring(self._arg(0))
        return self.process.load_library_from_guest(name)

    def k_LoadLibraryW(self, m):
        address, units = self._arg(0), 0
        while self.memory.read(address + 2 * units, 2) != b"\0\0":
            units += 1
        return self.process.load_library_from_guest(self.memory.read(address, 2 * units).decode("utf-16-le"))

    def k_GetModuleHandleA(self, m):
        return self.process.module_handle(self._arg(0) and self.memory.read_cstring(self._arg(0)))

    def k_GetModuleHandleW(self, m):
        address, units = self._arg(0), 0
        if address == 0:
            return self.process.module_handle(None)
        while self.memory.read(address + 2 * units, 2) != b"\0\0":
            units += 1
        return self.process.module_handle(self.memory.read(address, 2 * units).decode("utf-16-le"))

    def k_GetModuleHandleExW(self, m):
        """Only by address (the library pins itself that way); a pinned module
        stays, which every module here does anyway."""
        flags, name, result = self._arg(0), self._arg(1), self._arg(2)
        if not flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS:
            raise GuestFault("GetModuleHandleExW by name is not modelled")
        module = self.process.module_containing(name)
        self.memory.write(result, struct.pack("<I", module))
        return 1 if module else 0

    def k_GetProcAddress(self, m):
        module, name = self._arg(0), self._arg(1)
        if name < 0x10000:
            raise GuestFault("GetProcAddress by ordinal is not modelled")
        address = self.process.find_export(module, self.memory.read_cstring(name).decode())
        if address == 0:
            self.last_error = ERROR_PROC_NOT_FOUND
        return address

    def k_FreeLibrary(self, m):
        return 1


def _signed32(value):
    return value - (1 << 32) if value & 0x80000000 else value


# SYSTEM_INFO: x86, 4 KiB pages, the application's address range, one
# processor (mask 1), a Pentium-class type, 64 KiB allocation granularity,
# processor level 6.
_SYSTEM_INFO = struct.pack("<HHIIIIIIIHH", 0, 0, 0x1000, 0x10000, 0x7FFEFFFF, 1, 1, 586, 0x10000, 6, 0)

_ARGUMENTS = {
    "GetLastError": 0, "SetLastError": 1, "SetErrorMode": 1, "GetErrorMode": 0,
    "SetUnhandledExceptionFilter": 1, "AddVectoredExceptionHandler": 2,
    "RemoveVectoredExceptionHandler": 1, "IsDebuggerPresent": 0, "OutputDebugStringA": 1,
    "ExitProcess": 1, "RaiseException": 4, "GetCurrentProcess": 0, "GetCurrentProcessId": 0,
    "GetCurrentThread": 0, "GetCurrentThreadId": 0, "GetStartupInfoA": 1,
    "GetSystemTimeAsFileTime": 1, "GetTickCount64": 0, "QueryPerformanceCounter": 1,
    "QueryPerformanceFrequency": 1, "Sleep": 1, "GetEnvironmentVariableA": 3,
    "GetSystemInfo": 1, "GetNativeSystemInfo": 1, "GetActiveProcessorCount": 1,
    "GetProcessAffinityMask": 3, "SetProcessAffinityMask": 2, "IsProcessorFeaturePresent": 1,
    "GetThreadPriority": 1, "SetThreadPriority": 2, "TlsAlloc": 0, "TlsFree": 1,
    "TlsGetValue": 1, "TlsSetValue": 2, "InitializeCriticalSection": 1,
    "InitializeCriticalSectionAndSpinCount": 2, "InitializeCriticalSectionEx": 3,
    "DeleteCriticalSection": 1, "EnterCriticalSection": 1, "TryEnterCriticalSection": 1,
    "LeaveCriticalSection": 1, "CreateEventA": 4, "CreateSemaphoreA": 4, "SetEvent": 1,
    "ResetEvent": 1, "ReleaseSemaphore": 3, "WaitForSingleObject": 2,
    "WaitForMultipleObjects": 4, "CreateThread": 6, "DuplicateHandle": 7,
    "GetHandleInformation": 2, "CloseHandle": 1, "VirtualQuery": 3, "VirtualProtect": 4,
    "IsDBCSLeadByteEx": 2, "MultiByteToWideChar": 6, "WideCharToMultiByte": 8,
    "CreateFileA": 7, "GetFullPathNameA": 4, "GetFileAttributesA": 1, "GetFileType": 1,
    "GetFileInformationByHandle": 2, "LoadLibraryA": 1, "LoadLibraryW": 1,
    "GetModuleHandleA": 1, "GetModuleHandleW": 1, "GetModuleHandleExW": 3, "GetProcAddress": 2, "FreeLibrary": 1,
}
