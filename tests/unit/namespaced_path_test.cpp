// Windows' full paths in the device (\\.\) and file (\\?\) namespaces: a
// whole volume or a disk is a device, whichever namespace it is written
// in, while a file or folder reached through one stays an ordinary name.
// The program's platform layer and the encoder library both read them
// through windows_paths/, held here to one table.

#include <gtest/gtest.h>

#include "case_label.h"
#include "namespaced_path.h"

namespace {

using windows_paths::NamespacedTarget;

struct PathCase {
    const char* label;
    const char* fullPath;
    NamespacedTarget target;
};

class NamespacedPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(NamespacedPathTest, TellsDevicesFromFiles) {
    EXPECT_EQ(windows_paths::targetOfNamespacedPath(GetParam().fullPath), GetParam().target) << GetParam().fullPath;
}

INSTANTIATE_TEST_SUITE_P(
    Platform, NamespacedPathTest,
    ::testing::Values(
        PathCase{"VolumeInDeviceNamespace", "\\\\.\\C:", NamespacedTarget::device},
        PathCase{"VolumeInFileNamespace", "\\\\?\\C:", NamespacedTarget::device},
        PathCase{"VolumeInLowerCase", "\\\\?\\d:", NamespacedTarget::device},
        PathCase{"VolumeByName", "\\\\?\\Volume{26a21bda-a627-11d7-9931-806e6f6e6963}", NamespacedTarget::device},
        PathCase{"PhysicalDrive", "\\\\.\\PhysicalDrive0", NamespacedTarget::device},
        PathCase{"ReservedName", "\\\\.\\NUL", NamespacedTarget::device},
        PathCase{"Port", "\\\\.\\COM1", NamespacedTarget::device},
        PathCase{"Pipe", "\\\\.\\pipe\\take", NamespacedTarget::pipe},
        PathCase{"LongPathToFile", "\\\\?\\C:\\dir\\take.wav", NamespacedTarget::ordinaryName},
        PathCase{"FileThroughDeviceNamespace", "\\\\.\\C:\\dir\\take.wav", NamespacedTarget::ordinaryName},
        PathCase{"RootFolderOfVolume", "\\\\?\\C:\\", NamespacedTarget::ordinaryName},
        PathCase{"FileOnVolumeByName", "\\\\?\\Volume{26a21bda-a627-11d7-9931-806e6f6e6963}\\take.wav",
                 NamespacedTarget::ordinaryName},
        PathCase{"FileOnShare", "\\\\?\\UNC\\server\\share\\take.wav", NamespacedTarget::ordinaryName},
        PathCase{"OrdinaryPath", "C:\\dir\\take.wav", NamespacedTarget::ordinaryName},
        PathCase{"ShareWithoutNamespace", "\\\\server\\share\\take.wav", NamespacedTarget::ordinaryName}),
    CaseLabel());

}  // namespace
