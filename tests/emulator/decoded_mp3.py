"""An MP3 file's samples, decoded by libmpg123 (Debian's libmpg123-0)
through ctypes: a reader independent of both encoders' builds, for runs
whose files are compared by their sound rather than their bytes."""

import ctypes
import ctypes.util
import struct

MPG123_ADD_FLAGS = 2
MPG123_QUIET = 0x20
MPG123_ENC_FLOAT_32 = 0x200
MPG123_DONE = -12
MPG123_NEW_FORMAT = -11
MPG123_OK = 0


def _library():
    name = ctypes.util.find_library("mpg123") or "libmpg123.so.0"
    library = ctypes.CDLL(name)
    library.mpg123_new.restype = ctypes.c_void_p
    library.mpg123_new.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
    library.mpg123_param.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_long, ctypes.c_double]
    library.mpg123_format_none.argtypes = [ctypes.c_void_p]
    library.mpg123_format.argtypes = [ctypes.c_void_p, ctypes.c_long, ctypes.c_int, ctypes.c_int]
    library.mpg123_open.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    library.mpg123_read.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t,
                                    ctypes.POINTER(ctypes.c_size_t)]
    library.mpg123_close.argtypes = [ctypes.c_void_p]
    library.mpg123_delete.argtypes = [ctypes.c_void_p]
    library.mpg123_init()
    return library


def decoded_stereo(path, rate=44100):
    """The file's interleaved stereo samples at rate, full scale 1.0, as
    libmpg123 decodes them by default (gapless, where the file says how)."""
    library = _library()
    error = ctypes.c_int(0)
    handle = library.mpg123_new(None, ctypes.byref(error))
    if not handle:
        raise RuntimeError(f"mpg123_new failed ({error.value})")
    try:
        library.mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0)
        library.mpg123_format_none(handle)
        if library.mpg123_format(handle, rate, 2, MPG123_ENC_FLOAT_32) != MPG123_OK:
            raise RuntimeError("libmpg123 takes no 32-bit float stereo output")
        if library.mpg123_open(handle, path.encode()) != MPG123_OK:
            raise RuntimeError(f"libmpg123 cannot open {path}")
        chunks = []
        buffer = ctypes.create_string_buffer(1 << 16)
        done = ctypes.c_size_t(0)
        while True:
            result = library.mpg123_read(handle, buffer, len(buffer), ctypes.byref(done))
            chunks.append(buffer.raw[:done.value])
            if result == MPG123_DONE:
                break
            if result not in (MPG123_OK, MPG123_NEW_FORMAT):
                raise RuntimeError(f"libmpg123 failed to decode {path} ({result})")
        library.mpg123_close(handle)
    finally:
        library.mpg123_delete(handle)
    data = b"".join(chunks)
    return struct.unpack(f"<{len(data) // 4}f", data)
