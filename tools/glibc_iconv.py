"""The C library's iconv converters, called through ctypes, for the table generators.

A converter is asked one short input at a time: a byte sequence or a code point.
"""

import ctypes
import ctypes.util

ROOM = 64  # bytes of output for one short input


def open_libc():
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    libc.iconv_open.restype = ctypes.c_void_p
    libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    libc.iconv.restype = ctypes.c_size_t
    pointer = ctypes.POINTER(ctypes.c_char_p)
    size = ctypes.POINTER(ctypes.c_size_t)
    libc.iconv.argtypes = [ctypes.c_void_p, pointer, size, pointer, size]
    libc.gnu_get_libc_version.restype = ctypes.c_char_p
    return libc


class Iconv:
    """One glibc iconv descriptor, converting a whole short input or failing."""

    def __init__(self, libc, to_code, from_code, fail):
        self.libc = libc
        self.cd = libc.iconv_open(to_code.encode(), from_code.encode())
        if self.cd in (None, ctypes.c_void_p(-1).value):
            fail("iconv_open(%s, %s) failed" % (to_code, from_code))

    def convert(self, data):
        """The whole output for `data` from the initial state, or None when the
        converter refuses any of it."""
        self.libc.iconv(self.cd, None, None, None, None)
        inbuf = ctypes.create_string_buffer(data, len(data))
        outbuf = ctypes.create_string_buffer(ROOM)
        inptr = ctypes.c_char_p(ctypes.addressof(inbuf))
        inleft = ctypes.c_size_t(len(data))
        outptr = ctypes.c_char_p(ctypes.addressof(outbuf))
        outleft = ctypes.c_size_t(ROOM)
        result = self.libc.iconv(self.cd, ctypes.byref(inptr), ctypes.byref(inleft),
                                 ctypes.byref(outptr), ctypes.byref(outleft))
        if result == ctypes.c_size_t(-1).value or inleft.value != 0:
            return None
        # Flush any pending state, as the command-line converter does at the end.
        flushed = self.libc.iconv(self.cd, None, None, ctypes.byref(outptr), ctypes.byref(outleft))
        if flushed == ctypes.c_size_t(-1).value:
            return None
        return outbuf.raw[:ROOM - outleft.value]
