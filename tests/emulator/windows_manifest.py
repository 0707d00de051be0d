"""An application manifest read as Windows reads it: XML with namespaces.
A manifest that is not well-formed stops the program from starting at all
(its side-by-side configuration is incorrect); a setting counts only in the
namespace that Windows looks for it in, so one written in another is
ignored, as Windows ignores it."""

import xml.etree.ElementTree as ElementTree

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V2 = "urn:schemas-microsoft-com:asm.v2"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
SETTINGS_2019 = "http://schemas.microsoft.com/SMI/2019/WindowsSettings"
WINDOWS_7 = "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


class ManifestError(ValueError):
    """Windows would not start a program with this manifest."""


class Manifest:
    def __init__(self, data):
        try:
            root = ElementTree.fromstring(data)
        except ElementTree.ParseError as error:
            raise ManifestError(f"the manifest is not well-formed XML: {error}") from error
        if root.tag != f"{{{ASM_V1}}}assembly" or root.get("manifestVersion") != "1.0":
            raise ManifestError(f"the manifest's root is {root.tag} (manifestVersion "
                                f"{root.get('manifestVersion')}), not an asm.v1 assembly of version 1.0")
        self.root = root

    def _settings(self, namespace, name):
        return [element.text.strip() for element in self.root.findall(
            f"{{{ASM_V3}}}application/{{{ASM_V3}}}windowsSettings/{{{namespace}}}{name}") if element.text]

    @property
    def active_code_page(self):
        values = self._settings(SETTINGS_2019, "activeCodePage")
        return values[0] if values else None

    @property
    def long_path_aware(self):
        return [value.lower() for value in self._settings(SETTINGS_2016, "longPathAware")] == ["true"]

    @property
    def execution_level(self):
        for namespace in (ASM_V3, ASM_V2):
            found = self.root.find(f"{{{namespace}}}trustInfo/{{{namespace}}}security/"
                                   f"{{{namespace}}}requestedPrivileges/{{{namespace}}}requestedExecutionLevel")
            if found is not None:
                return found.get("level")
        return None

    @property
    def supported_os(self):
        return {element.get("Id") for element in self.root.findall(
            f"{{{COMPATIBILITY}}}compatibility/{{{COMPATIBILITY}}}application/{{{COMPATIBILITY}}}supportedOS")}
