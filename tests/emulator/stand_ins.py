"""What the machine offers each DLL name that our images import from:
the stand-ins' names, and those that are imported but deliberately not
modelled (a call to one faults with its reason)."""

from kernel32_stand_ins import NOT_MODELLED as KERNEL32_NOT_MODELLED
from kernel32_stand_ins import Kernel32
from msvcrt_stand_ins import DATA_IMPORTS as MSVCRT_DATA
from msvcrt_stand_ins import NOT_MODELLED as MSVCRT_NOT_MODELLED
from msvcrt_stand_ins import Msvcrt

NOT_MODELLED = {"kernel32.dll": KERNEL32_NOT_MODELLED, "msvcrt.dll": MSVCRT_NOT_MODELLED}


def offered():
    """dll (lower case) -> the names of its imports that the machine binds."""
    return {
        "kernel32.dll": {name[2:] for name in dir(Kernel32) if name.startswith("k_")} | set(KERNEL32_NOT_MODELLED),
        "msvcrt.dll": ({name[3:] for name in dir(Msvcrt) if name.startswith("cr_")} | set(MSVCRT_DATA)
                       | set(MSVCRT_NOT_MODELLED)),
    }
