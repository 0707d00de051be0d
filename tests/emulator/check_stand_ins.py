#!/usr/bin/python3
"""Each image's import list against the stand-ins: every function or data
import of every image has a stand-in (or is declared as not modelled). A
toolchain that brings new imports fails here, with the list, rather than
mid-run. The stand-ins that none of the images imports are listed too, to
be dropped once no image of any branch needs them.

  check_stand_ins.py IMAGE...
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

try:
    import pefile

    from stand_ins import offered
except ImportError as missing:
    sys.exit(f"FAIL: the emulator needs Debian's python3-unicorn and python3-pefile: {missing}")


def imports_of(path):
    pe = pefile.PE(path, fast_load=False)
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        for imported in entry.imports:
            yield entry.dll.decode().lower(), imported.name.decode() if imported.name else f"#{imported.ordinal}"


def main(images):
    available = offered()
    used = {dll: set() for dll in available}
    failures = []
    for image in images:
        imported = sorted(set(imports_of(image)))
        print(f"{os.path.basename(image)}: {len(imported)} imports")
        for dll, name in imported:
            if dll not in available:
                failures.append(f"{os.path.basename(image)} imports {dll}!{name}: the machine has no {dll}")
            elif name not in available[dll]:
                failures.append(f"{os.path.basename(image)} imports {dll}!{name}, which has no stand-in")
            else:
                used[dll].add(name)
    for dll in sorted(available):
        for name in sorted(available[dll] - used[dll]):
            print(f"note: the stand-in for {dll}!{name} is imported by none of the images")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
