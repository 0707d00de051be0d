"""Maps a 32-bit PE image (program or DLL) into the emulated address space.

What a Windows loader does for our images, and no more: sections at their
addresses (relocated if the preferred base is taken), the import address
table filled by a resolver, the export table for GetProcAddress, the TLS
callbacks and the entry point.
"""

import pefile

from windows_manifest import Manifest

PAGE = 0x1000


def page_up(value):
    return (value + PAGE - 1) & ~(PAGE - 1)


class PeImage:
    def __init__(self, path, name):
        self.path = path
        self.name = name
        self.pe = pefile.PE(path, fast_load=False)
        if self.pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]:
            raise ValueError(f"{path}: not an i386 image")
        self.size = page_up(self.pe.OPTIONAL_HEADER.SizeOfImage)
        self.preferred_base = self.pe.OPTIONAL_HEADER.ImageBase
        self.base = None
        self.exports = {}

    @property
    def is_dll(self):
        return bool(self.pe.FILE_HEADER.Characteristics & 0x2000)

    def map(self, memory, base):
        """Writes the image at base, applying base relocations if it moved."""
        self.base = base
        pe = self.pe
        preferred = pe.OPTIONAL_HEADER.ImageBase
        if base != preferred:
            pe.relocate_image(base)
        memory.map(base, self.size, f"image {self.name}")
        memory.write(base, pe.header)
        for section in pe.sections:
            data = section.get_data()
            start = base + section.VirtualAddress
            memory.write(start, data[: max(section.Misc_VirtualSize, 0) or len(data)])
        if hasattr(pe, "DIRECTORY_ENTRY_EXPORT"):
            for symbol in pe.DIRECTORY_ENTRY_EXPORT.symbols:
                if symbol.name:
                    self.exports[symbol.name.decode()] = base + symbol.address

    def imports(self):
        """(dll, name, address of the IAT slot) for every import by name."""
        for entry in getattr(self.pe, "DIRECTORY_ENTRY_IMPORT", []):
            dll = entry.dll.decode()
            for imported in entry.imports:
                if imported.name is None:
                    raise ValueError(f"{self.name}: import by ordinal from {dll}")
                slot = imported.address - self.pe.OPTIONAL_HEADER.ImageBase + self.base
                yield dll, imported.name.decode(), slot

    def entry_point(self):
        return self.base + self.pe.OPTIONAL_HEADER.AddressOfEntryPoint

    def tls_directory(self, memory):
        """The mapped TLS directory's fields (virtual addresses, rebased with
        the image), or None: start, end, index slot, callback table."""
        directory = self.pe.OPTIONAL_HEADER.DATA_DIRECTORY[9]
        if not directory.VirtualAddress:
            return None
        start = self.base + directory.VirtualAddress
        return [memory.read_u32(start + 4 * field) for field in range(4)]

    def tls_callbacks(self, memory):
        tls = self.tls_directory(memory)
        if tls is None or not tls[3]:
            return []
        callbacks = []
        while True:
            callback = memory.read_u32(tls[3] + 4 * len(callbacks))
            if callback == 0:
                return callbacks
            callbacks.append(callback)

    def manifest_data(self):
        """The bytes of the manifest a process starts with (type 24, ID 1),
        or None."""
        resources = getattr(self.pe, "DIRECTORY_ENTRY_RESOURCE", None)
        for kind in resources.entries if resources else []:
            if kind.id != 24:
                continue
            for entry in kind.directory.entries:
                if entry.id == 1:
                    data = entry.directory.entries[0].data.struct
                    return self.pe.get_data(data.OffsetToData, data.Size)
        return None

    def manifest(self):
        """The manifest, read as XML (windows_manifest.py); None without
        one. Raises ManifestError for one that Windows would refuse."""
        data = self.manifest_data()
        return None if data is None else Manifest(data)

    def active_code_page(self):
        """The code page of the A functions: UTF-8 if the manifest asks for
        it (Windows 10 1903 and later), else the system's ANSI code page,
        taken here to be Western European (1252)."""
        manifest = self.manifest()
        code_page = manifest.active_code_page if manifest else None
        return "utf-8" if code_page and code_page.upper() == "UTF-8" else "cp1252"

    def version_info(self):
        """The VERSIONINFO strings, and the fixed file version as four parts."""
        strings = {}
        for info in getattr(self.pe, "FileInfo", []):
            for entry in info:
                for table in getattr(entry, "StringTable", []):
                    strings.update({key.decode(): value.decode() for key, value in table.entries.items()})
        fixed = getattr(self.pe, "VS_FIXEDFILEINFO", None)
        version = None
        if fixed:
            high, low = fixed[0].FileVersionMS, fixed[0].FileVersionLS
            version = (high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF)
        return strings, version
