#!/usr/bin/python3
"""What a Windows image says of itself, read with python3-pefile: its
VERSIONINFO (product, description, copyright, and the file version equal
to the version record the library reports), the Windows version it asks
for (6.0, Vista, as subsystem and as OS version), and for the program its
manifest, read as XML with its namespaces as Windows reads it: UTF-8 as
the active code page, asInvoker, and Windows 7 and 10 among the supported
versions.

  check_image_identity.py IMAGE program|library VERSION
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "emulator"))

try:
    from pe_image import PeImage
    from windows_manifest import WINDOWS_7, WINDOWS_10, ManifestError
except ImportError as missing:
    sys.exit(f"FAIL: the check needs Debian's python3-pefile: {missing}")


def identity_failures(image, version):
    failures = []
    header = image.pe.OPTIONAL_HEADER
    for what, major, minor in (("subsystem", header.MajorSubsystemVersion, header.MinorSubsystemVersion),
                               ("OS", header.MajorOperatingSystemVersion, header.MinorOperatingSystemVersion)):
        print(f"  {what} version {major}.{minor}")
        if (major, minor) != (6, 0):
            failures.append(f"{what} version {major}.{minor}, want 6.0 (Windows Vista)")
    strings, fixed = image.version_info()
    print(f"  VERSIONINFO {fixed}: {strings}")
    major, minor = (int(part) for part in version.split("."))
    if fixed != (major, minor, 0, 0):
        failures.append(f"file version {fixed}, want {major}.{minor}.0.0 (the library's version record {version})")
    for key in ("ProductName", "FileDescription", "LegalCopyright"):
        if not strings.get(key):
            failures.append(f"no {key} in VERSIONINFO")
    for key in ("FileVersion", "ProductVersion"):
        if strings.get(key) != version:
            failures.append(f"{key} {strings.get(key)!r}, want {version!r}")
    if strings.get("OriginalFilename", "").lower() != image.name.lower():
        failures.append(f"OriginalFilename {strings.get('OriginalFilename')!r}, the file is {image.name}")
    return failures


def manifest_failures(image):
    try:
        manifest = image.manifest()
    except ManifestError as error:
        return [str(error)]
    if manifest is None:
        return ["no manifest resource (type 24, ID 1)"]
    print(f"  manifest: activeCodePage {manifest.active_code_page}, "
          f"requestedExecutionLevel {manifest.execution_level}, supportedOS {sorted(manifest.supported_os)}")
    failures = []
    if manifest.active_code_page != "UTF-8":
        failures.append("the manifest does not set the active code page to UTF-8 where Windows reads it")
    if manifest.execution_level != "asInvoker":
        failures.append("the manifest does not ask to run asInvoker")
    for os_id in (WINDOWS_7, WINDOWS_10):
        if os_id not in manifest.supported_os:
            failures.append(f"the manifest does not list the supported version {os_id}")
    return failures


def main(path, kind, version):
    image = PeImage(path, os.path.basename(path))
    print(path)
    failures = identity_failures(image, version)
    if kind == "program":
        failures += manifest_failures(image)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[2] not in ("program", "library"):
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
