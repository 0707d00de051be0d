"""msvcrt.dll's files and console streams, formatted output among them.

FILE records live in guest memory (32 bytes each, as msvcrt's); stdin,
stdout and stderr are the first three of the `_iob` array, and a FILE's
address is its key here. Mixed into Msvcrt, whose state and helpers it
shares.
"""

import os
import struct

from guest_files import MediumFull, OpenFile, open_mode
from machine import GuestFault
from printf_format import VarArgs, format_text

FILE_SIZE = 32
EOF = 0xFFFFFFFF  # -1
ENOENT, EBADF = 2, 9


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

    def _print(self, open_file, fmt_address, args):
        text = format_text(self.memory, self.memory.read_cstring(fmt_address), args)
        open_file.write(text)
        return len(text)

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
        self._register(address, self.next_descriptor,
                       OpenFile(stream, mode[1], path=path, medium=self.process.files))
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
        except MediumFull as full:
            open_file.error = True
            self._set_errno(28)  # ENOSPC
            return full.written // size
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
