// Windows' full paths in the device (\\.\) and file (\\?\) namespaces: a
// whole volume or a disk is a device, whichever namespace it is written
// in, while a file or folder reached through one stays an ordinary name.
// The program and the encoder library each read them on their own (the
// library depends on nothing of the program's); both readings are held to
// the one table.

#include <gtest/gtest.h>

#include "case_label.h"
#include "windows/namespaced_name.h"
#include "namespaced_path.h"

namespace {

using platform::FileKind;

struct PathCase {
    const char* label;
    const char* fullPath;
    FileKind kind;
};

class NamespacedPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(NamespacedPathTest, TellsDevicesFromFiles) {
    EXPECT_EQ(platform::kindOfNamespacedPath(GetParam().fullPath), GetParam().kind) << GetParam().fullPath;
}

// The tag writers refuse a pipe as they refuse a device, so the library
// only needs to know that the name holds no file or folder.
TEST_P(NamespacedPathTest, TheLibraryTellsThemApartAlike) {
    EXPECT_EQ(vorx::namesNoFileOrFolder(GetParam().fullPath), GetParam().kind != FileKind::none)
        << GetParam().fullPath;
}

INSTANTIATE_TEST_SUITE_P(
    Platform, NamespacedPathTest,
    ::testing::Values(
        PathCase{"VolumeInDeviceNamespace", "\\\\.\\C:", FileKind::device},
        PathCase{"VolumeInFileNamespace", "\\\\?\\C:", FileKind::device},
        PathCase{"VolumeInLowerCase", "\\\\?\\d:", FileKind::device},
        PathCase{"VolumeByName", "\\\\?\\Volume{26a21bda-a627-11d7-9931-806e6f6e6963}", FileKind::device},
        PathCase{"PhysicalDrive", "\\\\.\\PhysicalDrive0", FileKind::device},
        PathCase{"ReservedName", "\\\\.\\NUL", FileKind::device},
        PathCase{"Port", "\\\\.\\COM1", FileKind::device},
        PathCase{"Pipe", "\\\\.\\pipe\\take", FileKind::pipe},
        PathCase{"LongPathToFile", "\\\\?\\C:\\dir\\take.wav", FileKind::none},
        PathCase{"FileThroughDeviceNamespace", "\\\\.\\C:\\dir\\take.wav", FileKind::none},
        PathCase{"RootFolderOfVolume", "\\\\?\\C:\\", FileKind::none},
        PathCase{"FileOnVolumeByName", "\\\\?\\Volume{26a21bda-a627-11d7-9931-806e6f6e6963}\\take.wav",
                 FileKind::none},
        PathCase{"FileOnShare", "\\\\?\\UNC\\server\\share\\take.wav", FileKind::none},
        PathCase{"OrdinaryPath", "C:\\dir\\take.wav", FileKind::none},
        PathCase{"ShareWithoutNamespace", "\\\\server\\share\\take.wav", FileKind::none}),
    CaseLabel());

}  // namespace
