"""The C runtime's printf conversions, as msvcrt formats them, over the
32-bit guest's variable arguments (4-byte slots, 8 for double and int64)."""

import re
import struct

_CONVERSION = re.compile(
    rb"%(?P<flags>[-+ #0]*)(?P<width>\*|\d+)?(?:\.(?P<precision>\*|\d*))?"
    rb"(?P<length>hh|h|ll|l|L|I64|I32|I|z|j|t)?(?P<type>[diouxXeEfgGcspn%])")


class VarArgs:
    """Reads the guest's arguments one after another from an address."""

    def __init__(self, memory, address):
        self.memory = memory
        self.address = address

    def u32(self):
        value = self.memory.read_u32(self.address)
        self.address += 4
        return value

    def u64(self):
        low = self.u32()
        return low | (self.u32() << 32)

    def double(self):
        value = struct.unpack("<d", self.memory.read(self.address, 8))[0]
        self.address += 8
        return value


def _signed(value, bits):
    return value - (1 << bits) if value & (1 << (bits - 1)) else value


def format_text(memory, fmt, args):
    """fmt (bytes) with its conversions filled from args (VarArgs)."""
    out = bytearray()
    position = 0
    for match in _CONVERSION.finditer(fmt):
        out += fmt[position:match.start()]
        position = match.end()
        out += _convert(memory, match, args)
    out += fmt[position:]
    if b"%" in fmt[position:]:
        raise ValueError(f"unsupported conversion in {fmt!r}")
    return bytes(out)


def _convert(memory, match, args):
    kind = match["type"].decode()
    if kind == "%":
        return b"%"
    flags = match["flags"].decode()
    width = match["width"]
    width = _signed(args.u32(), 32) if width == b"*" else int(width) if width else None
    if width is not None and width < 0:
        flags, width = flags + "-", -width
    precision = match["precision"]
    if precision == b"*":
        precision = _signed(args.u32(), 32)
        precision = None if precision < 0 else precision
    elif precision is not None:
        precision = int(precision or b"0")
    length = (match["length"] or b"").decode()
    wide = length in ("ll", "I64", "j")

    pattern = "%" + flags + (str(width) if width is not None else "")
    if precision is not None:
        pattern += "." + str(precision)
    if kind in "di":
        value = _signed(args.u64(), 64) if wide else _signed(args.u32(), 32)
        if length == "h":
            value = _signed(value & 0xFFFF, 16)
        return (pattern + "d").encode() % value
    if kind in "ouxX":
        value = args.u64() if wide else args.u32()
        if length == "h":
            value &= 0xFFFF
        return (pattern + ("d" if kind == "u" else kind)).encode() % value
    if kind in "eEfgG":
        return (pattern + kind).encode() % args.double()
    if kind == "c":
        return (pattern + "c").encode() % (args.u32() & 0xFF)
    if kind == "s":
        address = args.u32()
        text = b"(null)" if address == 0 else memory.read_cstring(address)
        return (pattern + "s").encode() % text
    if kind == "p":
        return b"%08X" % args.u32()
    raise ValueError(f"unsupported conversion %{kind}")
