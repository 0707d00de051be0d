#!/usr/bin/python3
"""The emulator's file model alone: which names open devices and which
files, the sharing rules between handles, another process that holds a
file as it closes, and MAX_PATH on the A- and W-functions. The emulated
cases count on each to catch what Windows would refuse."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from guest_files import (  # noqa: E402
    ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_PIPE_BUSY, ERROR_SHARING_VIOLATION, FILE_SHARE_READ,
    FILE_SHARE_WRITE, FILE_TYPE_CHAR, FILE_TYPE_DISK, FILE_TYPE_PIPE, GENERIC_READ, GENERIC_WRITE,
    GuestFileSystem, OpenFailed, PipeServer)


class DeviceNamesTest(unittest.TestCase):
    def setUp(self):
        self.files = GuestFileSystem(tempfile.gettempdir(), "C:\\work", "utf-8")

    def test_each_name_opens_its_device_or_a_file(self):
        self.files.pipes["take.wav"] = PipeServer(sends=b"RIFF")
        table = [("NUL", FILE_TYPE_CHAR), ("C:\\dir\\nul.mp3", FILE_TYPE_CHAR), ("COM1.wav", FILE_TYPE_CHAR),
                 ("CON", FILE_TYPE_CHAR), ("\\\\.\\C:", FILE_TYPE_DISK), ("\\\\?\\C:", FILE_TYPE_DISK),
                 ("\\\\.\\PhysicalDrive0", FILE_TYPE_DISK), ("\\\\.\\pipe\\take.wav", FILE_TYPE_PIPE),
                 ("take.wav", None), ("\\\\?\\C:\\dir\\take.wav", None), ("\\\\.\\C:\\dir\\take.wav", None),
                 ("nullify.wav", None)]
        for name, file_type in table:
            with self.subTest(name=name):
                device = self.files.device(name)
                self.assertEqual(device and device.file_type, file_type)

    def test_a_pipe_takes_as_many_clients_as_it_has_instances(self):
        self.files.pipes["take.wav"] = PipeServer(sends=b"RIFF")
        client = self.files.device("\\\\.\\pipe\\take.wav")
        self.assertEqual(client.read(16), b"RIFF")
        with self.assertRaises(OpenFailed) as busy:
            self.files.device("\\\\.\\pipe\\TAKE.WAV")
        self.assertEqual(busy.exception.code, ERROR_PIPE_BUSY)
        with self.assertRaises(OpenFailed) as missing:
            self.files.device("\\\\.\\pipe\\other")
        self.assertEqual(missing.exception.code, ERROR_FILE_NOT_FOUND)

    def test_a_port_is_read_for_ever(self):
        self.assertIsNone(self.files.device("COM1").read(1))
        self.assertEqual(self.files.device("NUL").read(1), b"")


class SharingTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.TemporaryDirectory()
        self.files = GuestFileSystem(self.root.name, "C:\\", "utf-8")
        self.path = os.path.join(self.root.name, "take.mp3")
        with open(self.path, "wb") as made:
            made.write(b"x")
        self.now = 0
        self.files.clock = lambda: self.now

    def tearDown(self):
        self.root.cleanup()

    def open(self, access, share):
        return self.files.open_disk_file(self.path, access, share, lambda: open(self.path, "rb"))

    def test_a_handle_refuses_what_its_sharing_does_not_allow(self):
        reader = self.open(GENERIC_READ, FILE_SHARE_READ)
        self.open(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE).close()
        with self.assertRaises(OpenFailed) as refused:
            self.open(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE)
        self.assertEqual(refused.exception.code, ERROR_SHARING_VIOLATION)
        self.open(0, 0).close()  # no data access: checked against no sharing
        reader.close()
        self.open(GENERIC_READ | GENERIC_WRITE, 0).close()

    def test_another_process_holds_the_file_from_its_close_for_a_while(self):
        self.files.hold_after_close(self.path, 0, 700)
        self.open(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE).close()
        self.now = 699
        with self.assertRaises(OpenFailed):
            self.open(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE)
        self.now = 700
        self.open(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE).close()

    def test_max_path_binds_the_a_functions_and_the_w_functions_without_the_long_form(self):
        long_name = "C:\\" + "d" * 250 + "\\take.wav"
        with self.assertRaises(OpenFailed) as refused:
            self.files.check_length(long_name, wide=False)
        self.assertEqual(refused.exception.code, ERROR_PATH_NOT_FOUND)
        with self.assertRaises(OpenFailed):
            self.files.check_length(long_name, wide=True)
        self.files.check_length("\\\\?\\" + long_name, wide=True)
        self.files.check_length("C:\\" + "d" * 240 + "\\take.wav", wide=False)


class LongPathFormTest(unittest.TestCase):
    def test_the_long_path_form_is_taken_as_it_is(self):
        files = GuestFileSystem(tempfile.gettempdir(), "C:\\work", "utf-8")
        self.assertEqual(files.host_path("C:\\dir\\..\\take.wav"), files.host_path("\\\\?\\C:\\take.wav"))
        self.assertEqual(files.host_path("C:/dir/./take.wav"), files.host_path("\\\\?\\C:\\dir\\take.wav"))
        for unparsed in ("\\\\?\\C:\\dir\\..\\take.wav", "\\\\?\\C:\\dir\\.\\take.wav", "\\\\?\\C:/dir/take.wav",
                         "\\\\?\\dir\\take.wav"):
            with self.subTest(name=unparsed):
                self.assertIsNone(files.host_path(unparsed))


if __name__ == "__main__":
    unittest.main()
