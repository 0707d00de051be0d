"""A Windows process for our images: the program, the DLLs it loads at run
time, their imports bound to the stand-ins, the loader's order of work
(TLS callbacks, then the entry point, each told DLL_PROCESS_ATTACH), its
threads (each module told DLL_THREAD_ATTACH before a new thread's start
routine, DLL_THREAD_DETACH after it), and its end as ExitProcess does it.

The loader holds its lock around every such call, as Windows' does: a
thread started from a DllMain or a TLS callback cannot run its attach
until the lock is released, a thread cannot finish ending while another
thread holds it, and a wait for either is the deadlock it is on Windows.
Each module counts its references (LoadLibrary, GetModuleHandleEx) and
FreeLibrary unloads it at the last one, DLL_PROCESS_DETACH and unmapping,
unless it has been pinned; code that runs in it afterwards faults.

The DLL search for a bare name or a relative path is Windows' documented
order as far as this machine has it: the program's folder, then the working
directory (there are no system folders and no PATH here).
"""

import os

import pefile

from guest_files import GuestFileSystem
from guest_threads import LoaderLock, LoaderLockWait, NeverStarts
from kernel32_stand_ins import ERROR_MOD_NOT_FOUND, Kernel32
from machine import GuestExit, GuestFault, Machine
from msvcrt_stand_ins import Msvcrt
from pe_image import PeImage
from stand_ins import NOT_MODELLED
from windows_manifest import ManifestError

DLL_PROCESS_DETACH, DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH = 0, 1, 2, 3
SEM_FAILCRITICALERRORS = 0x0001
DLL_BASE_FALLBACK = 0x30000000


class Process:
    def __init__(self, root, program, argv, cwd, environment, processors=1, inherited_error_mode=0,
                 threads_before_failure=None, medium_room=None, relocated=False, console=None):
        """processors: the bits of the process's affinity mask; the error
        mode that the parent passes on; after how many threads started
        _beginthreadex fails, if it should; how many bytes the medium of
        the files the guest writes holds, if it should fill; whether every
        image is mapped away from its preferred base, as when another
        module or ASLR has taken it; console: the output code page of the
        console that the standard streams are on, None for streams
        redirected to pipes that the test reads (stdout, stderr)."""
        self.machine = Machine()
        self.relocated = relocated
        self.affinity_mask = (1 << processors) - 1
        self.inherited_error_mode = inherited_error_mode
        self.threads_before_failure = threads_before_failure
        self.threads_started = 0
        self.program_path = program          # guest path of the .exe
        self.files = GuestFileSystem(root, cwd, "utf-8", medium_room)
        self.files.clock = lambda: self.machine.scheduler.clock_ms
        self.console = None
        if console is not None:
            self.console = self.files.console
            self.console.code_page = console
        self._program = PeImage(self.files.host_path(program), program.rsplit("\\", 1)[-1])
        # note: what the A functions and argv take, as the program's manifest
        # decides; a character outside an ANSI code page becomes '?'.
        self.refusal = None
        try:
            self.code_page = self._program.active_code_page()
        except ManifestError as error:
            self.refusal, self.code_page = str(error), "cp1252"
        self.files.code_page = self.code_page
        self.argv = [self.encode(argument) for argument in argv]
        self.command_line = b" ".join(_quoted(argument) for argument in self.argv)
        # The command line as Windows keeps it, in UTF-16, whatever the code page.
        self.wide_command_line = " ".join(_quoted(argument.encode("utf-8")).decode("utf-8") for argument in argv)
        self.environment = dict(environment)
        self.stdout = bytearray()
        self.stderr = bytearray()
        self.modules = {}                    # base -> PeImage
        self.kernel32 = Kernel32(self)
        self.msvcrt = Msvcrt(self)
        self._stand_ins = self._bind_stand_ins()
        self.static_tls = []                 # (index, template start, end)
        self.ending = False
        self._linked_dlls = []               # mapped for the program's imports
        self.exit_status = None              # once the process is ending
        self._thread_return = self.machine.stub("the end of a thread's start routine", self._on_thread_return)
        self._thread_end = self.machine.stub("the end of a thread", lambda m: m.end_thread(m.current.exit_code))
        self._other_threads_end = self.machine.stub("ExitProcess ending the other threads",
                                                    self._end_other_threads)
        self._process_end = self.machine.stub("the end of the process", lambda m: _exit(self.exit_status))
        self.loader_lock = LoaderLock()
        self._loader_lock_stubs = {}
        self._leave_loader_lock = self.machine.stub("the loader releasing its lock", self._release_loader_lock)
        self.others_ended = False
        self.machine.scheduler.caller_of = self._caller_of
        self._returns_true = self.machine.stub("FreeLibrary's return", lambda m: 1)

    def _bind_stand_ins(self):
        machine = self.machine
        table = {"kernel32.dll": {}, "msvcrt.dll": {}}
        for name, (handler, arguments) in self.kernel32.functions().items():
            table["kernel32.dll"][name] = machine.stub(name, handler, arguments)
        for name, handler in self.msvcrt.functions().items():
            table["msvcrt.dll"][name] = machine.stub(name, handler)
        self._data_imports = {"msvcrt.dll": self.msvcrt.data_imports()}
        return table

    def _import_address(self, dll, name):
        dll = dll.lower()
        data = self._data_imports.get(dll, {})
        if name in data:
            return data[name]
        functions = self._stand_ins.get(dll)
        if functions is None:
            return self._import_from_image(dll, name)
        if name not in functions:
            # Bound, but called only at the guest's peril (check_stand_ins.py
            # lists every such import).
            reason = NOT_MODELLED.get(dll, {}).get(name, "no stand-in")

            def missing(_, name=name, reason=reason):
                raise GuestFault(f"calls {dll}!{name}, which is not modelled: {reason}")
            functions[name] = self.machine.stub(name, missing)
        return functions[name]

    def _import_from_image(self, dll, name):
        """An import from a DLL of ours (a program linked with vorx_enc.dll
        through its import library): the DLL is found as LoadLibraryA finds
        it and mapped; its TLS callbacks and entry point run before the
        program's own start (run)."""
        image = next((image for image in self.modules.values() if image.name.lower() == dll), None)
        if image is None:
            path = self._search(dll)
            if path is None:
                raise GuestFault(f"imports {name} from {dll}, which this machine does not have")
            image = self._map(PeImage(path, os.path.basename(path)))
            self._linked_dlls.append(image)
        address = image.exports.get(name)
        if not address:
            raise GuestFault(f"imports {name} from {dll}, which does not export it")
        return address

    # Mapping images.

    def encode(self, text):
        return text.encode(self.code_page, errors="replace")

    def _map(self, image):
        memory = self.machine.memory
        base = image.pe.OPTIONAL_HEADER.ImageBase
        if self.relocated:
            base += 0x01000000
        while not memory.is_free(base, image.size):
            base = DLL_BASE_FALLBACK if base < DLL_BASE_FALLBACK else base + 0x01000000
        image.map(memory, base)
        image.references, image.pinned = 1, False
        for dll, function, slot in image.imports():
            memory.write_u32(slot, self._import_address(dll, function))
        self._set_up_tls(image)
        self.modules[base] = image
        return image

    def _set_up_tls(self, image):
        # A static TLS block for each thread, at the index the loader gives
        # the image, as FS:[0x2c] finds it.
        tls = image.tls_directory(self.machine.memory)
        if tls is None:
            return
        start, end, index_slot, _ = tls
        index = len(self.static_tls)
        self.static_tls.append((index, start, end))
        for thread in self.machine.threads:
            self._give_tls_block(thread, index, start, end)
        if index_slot:
            self.machine.memory.write_u32(index_slot, index)

    def _give_tls_block(self, thread, index, start, end):
        memory = self.machine.memory
        block = self.machine.heap.allocate(max(end - start, 4) + 64, zero=True)
        if end > start:
            memory.write(block, memory.read(start, end - start))
        memory.write_u32(thread.tls_array + 4 * index, block)

    def _loader_calls(self, image, reason):
        """The loader's calls for an image, in order: each TLS callback,
        then a DLL's entry point, all stdcall (module, reason, reserved).
        At the process's end, reserved is non-zero."""
        args = [image.base, reason, 1 if reason == DLL_PROCESS_DETACH else 0]
        calls = [(callback, args) for callback in image.tls_callbacks(self.machine.memory)]
        if image.is_dll and image.pe.OPTIONAL_HEADER.AddressOfEntryPoint:
            calls.append((image.entry_point(), args))
        return calls

    def _notifications(self, reason):
        calls = []
        for image in self.modules.values():
            calls += self._loader_calls(image, reason)
        return calls

    def _locked(self, calls, why):
        """calls, run with the loader lock held; taking it waits for a
        thread that holds it."""
        enter = self._loader_lock_stubs.get(why)
        if enter is None:
            enter = self._loader_lock_stubs[why] = self.machine.stub(
                f"the loader taking its lock to {why}",
                lambda m: m.block(LoaderLockWait(self.loader_lock, why)))
        return [(enter, [])] + calls + [(self._leave_loader_lock, [])]

    def _release_loader_lock(self, machine):
        if not self.loader_lock.leave(machine.current):
            raise GuestFault(f"{machine.current!r} releases the loader lock, which it does not hold")
        return None

    # Threads.

    def create_thread(self, start, argument, stack_size, suspended):
        """A thread that calls start(argument) once every module has been
        told of it; None if the test has threads fail from here on."""
        if self.threads_before_failure is not None and self.threads_started >= self.threads_before_failure:
            return None
        thread = self.machine.new_thread(stack_size)
        if thread is None:
            return None
        self.threads_started += 1
        for index, begin, end in self.static_tls:
            self._give_tls_block(thread, index, begin, end)
        calls = self._locked(self._notifications(DLL_THREAD_ATTACH), "start a thread") + [(start, [argument])]
        self.machine.start_thread(thread, calls, self._thread_return)
        thread.suspended = 1 if suspended else 0
        if self.others_ended:
            thread.wait, thread.resume = NeverStarts(), (0, None)
        return thread

    def _on_thread_return(self, machine):
        self.end_thread(machine.eax())

    def end_thread(self, code):
        """_endthreadex, or the start routine's return: every module is
        told, then the thread ends with code."""
        machine = self.machine
        machine.current.exit_code = code
        calls = self._locked(self._notifications(DLL_THREAD_DETACH), "end a thread")
        machine.jump(machine.chain_stdcalls(calls, self._thread_end))

    def end_process(self, status, exit_handlers):
        """exit() or ExitProcess from guest code, in Windows' order: the C
        runtime's exit handlers (cdecl, no arguments), with the other
        threads still running; then ExitProcess takes the loader lock and
        keeps it, every other thread is ended where it stands, told
        nothing, and no thread runs again, not even one started from
        here on; then every module is told of the process's end, the DLLs
        last loaded first; then the process ends."""
        if self.ending:
            raise GuestExit(status)
        self.ending = True
        self.exit_status = status
        machine = self.machine
        machine.scheduler.phase = "the process is ending: in the C runtime's exit handlers"
        calls = [(handler, []) for handler in exit_handlers]
        calls += self._locked([], "end the process")[:1]
        machine.jump(machine.chain_stdcalls(calls, self._other_threads_end))

    def _end_other_threads(self, machine):
        self.others_ended = True
        for thread in machine.threads:
            if thread is not machine.current and not thread.ended:
                thread.ended, thread.exit_code, thread.wait = True, self.exit_status, None
        machine.scheduler.phase = ("the process is ending: ExitProcess has ended every other thread "
                                   "and tells the modules DLL_PROCESS_DETACH")
        calls = []
        for image in reversed(list(self.modules.values())):
            calls += self._loader_calls(image, DLL_PROCESS_DETACH)
        machine.jump(machine.chain_stdcalls(calls, self._process_end))

    def _caller_of(self, thread):
        """The module and offset that a blocked thread's stand-in returns to."""
        if thread.start is not None:
            return "the loader, before its start routine"
        address = self.machine.return_address(thread)
        base, image = self._image_at(address)
        return f"{image.name}+{address - base:#x}" if image else f"{address:#x}"

    # LoadLibraryA, GetProcAddress and GetModuleHandle.

    def _search(self, name):
        text = name.decode(self.code_page) if isinstance(name, bytes) else name
        windows_name = text.replace("/", "\\")
        leaf = windows_name.rsplit("\\", 1)[-1]
        if "." not in leaf:
            windows_name += ".dll"  # LoadLibrary's documented default extension
        if len(windows_name) > 1 and windows_name[1] == ":" or windows_name.startswith("\\"):
            candidates = [windows_name]
        else:
            program_folder = self.program_path.rsplit("\\", 1)[0]
            candidates = [program_folder + "\\" + windows_name, self.files.cwd + "\\" + windows_name]
        for candidate in candidates:
            path = self.files.host_path(candidate)
            if path is not None and os.path.isfile(path):
                return path
        return None

    def load_library_from_guest(self, name):
        """LoadLibraryA, called from guest code. A newly mapped DLL's TLS
        callbacks and entry point run before LoadLibraryA returns to its
        caller: they are guest code too, so they are chained on the stack in
        place of the stand-in's own return."""
        path = self._search(name)
        if path is None:
            self.kernel32.last_error = ERROR_MOD_NOT_FOUND
            return 0
        for base, image in self.modules.items():
            if os.path.samefile(image.path, path):
                image.references += 1
                return base
        try:
            image = self._map(PeImage(path, os.path.basename(path)))
        except (ValueError, OSError, pefile.PEFormatError) as error:
            # A damaged or foreign image. Windows reports it in a modal box
            # unless the process has turned that off, and returns null only
            # once someone has closed the box.
            if not self.kernel32.error_mode & SEM_FAILCRITICALERRORS:
                raise GuestFault(f"LoadLibraryA({name!r}) on a bad image ({error}) without "
                                 "SEM_FAILCRITICALERRORS: Windows would wait on a message box") from error
            self.kernel32.last_error = 193  # ERROR_BAD_EXE_FORMAT
            return 0
        machine = self.machine
        return_to = machine.pop()
        machine.pop()  # LoadLibraryA's one argument, as its `ret 4` would
        machine.push(return_to)
        finish = machine.stub(f"LoadLibraryA({name!r}) finish",
                              lambda m, base=image.base: base if m.eax() else 0)
        calls = self._locked(self._loader_calls(image, DLL_PROCESS_ATTACH), "attach a DLL")
        machine.jump(machine.chain_stdcalls(calls, finish))
        return None

    def free_library(self, module):
        """FreeLibrary: one reference fewer; at the last, unless pinned, the
        module is told DLL_PROCESS_DETACH (reserved 0) under the loader lock
        and unmapped, before FreeLibrary returns."""
        image = self.modules.get(module)
        if image is None or image is self._program:
            self.kernel32.last_error = ERROR_MOD_NOT_FOUND
            return 0
        image.references -= 1
        if image.references > 0 or image.pinned:
            return 1
        machine = self.machine
        return_to = machine.pop()
        machine.pop()
        machine.push(return_to)
        calls = [(callback, [image.base, DLL_PROCESS_DETACH, 0])
                 for callback, _ in self._loader_calls(image, DLL_PROCESS_DETACH)]
        unmap = machine.stub(f"FreeLibrary({image.name}) unmapping it", lambda m: self._unmap(image))
        machine.jump(machine.chain_stdcalls(self._locked(calls + [(unmap, [])], "detach a DLL"),
                                            self._returns_true))
        return None

    def _unmap(self, image):
        del self.modules[image.base]
        self.machine.memory.unmap(image.base, image.size)
        return None

    def add_reference(self, module, pin):
        image = self.modules.get(module)
        if image is not None:
            image.references += 1
            image.pinned = image.pinned or pin

    def find_export(self, module, name):
        image = self.modules.get(module)
        if image is None:
            raise GuestFault(f"GetProcAddress on {module:#x}, which is no loaded module")
        return image.exports.get(name, 0)

    def _image_at(self, address):
        return next(((base, image) for base, image in self.modules.items()
                     if base <= address < base + image.size), (0, None))

    def module_containing(self, address):
        base, _ = self._image_at(address)
        if not base:
            self.kernel32.last_error = ERROR_MOD_NOT_FOUND
        return base

    def module_handle(self, name):
        if not name:
            return self._program.base
        wanted = (name.decode(self.code_page) if isinstance(name, bytes) else name).lower()
        if not wanted.endswith(".dll") and "." not in wanted:
            wanted += ".dll"
        for base, image in self.modules.items():
            if image.name.lower() == wanted:
                return base
        self.kernel32.last_error = ERROR_MOD_NOT_FOUND
        return 0

    # The run.

    def run(self):
        """Starts the program as Windows would; its exit status."""
        if self.refusal:
            raise GuestFault(f"Windows does not start {self._program.name}: {self.refusal}")
        self._map(self._program)
        machine = self.machine
        exit_stub = machine.stub("return from the entry", _exit_with_eax)
        calls = []
        for image in self._linked_dlls:
            calls += self._loader_calls(image, DLL_PROCESS_ATTACH)
        calls += self._loader_calls(self._program, DLL_PROCESS_ATTACH)
        calls = self._locked(calls, "start the process") + [(self._program.entry_point(), [])]
        return machine.run(machine.chain_stdcalls(calls, exit_stub))


def _exit_with_eax(machine):
    raise GuestExit(machine.eax())


def _exit(status):
    raise GuestExit(status)


def _quoted(argument):
    """An argument as a caller must write it into a command line for the C
    runtime to split it back: as it is when it holds no blank and no quote,
    else quoted, each quote of its own escaped, and the backslashes before
    one, or before the closing quote, doubled."""
    if argument and not any(special in argument for special in (b" ", b"\t", b'"')):
        return argument
    quoted = bytearray(b'"')
    backslashes = 0
    for byte in argument:
        if byte == ord("\\"):
            backslashes += 1
            continue
        quoted += b"\\" * (2 * backslashes + 1 if byte == ord('"') else backslashes)
        quoted.append(byte)
        backslashes = 0
    quoted += b"\\" * (2 * backslashes) + b'"'
    return bytes(quoted)

