"""Every link of an installed document leads to a file of the install.

    installed_links.py PREFIX

Walks the Markdown documents under PREFIX and checks each relative link
([text](target)): its target must be a file inside PREFIX, and a #fragment
must name a heading of the page it leads to. Links to the web are not
followed. The installed headers name the reference by its path; one of the
paths a header names must be a file of the install.
"""

import os
import re
import sys

LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")
# A path to a page, as a header's comment gives it: share/doc/.../x.md,
# docs/x.md.
PAGE_IN_HEADER = re.compile(r"(?<![\w/.-])((?:[\w.-]+/)+[\w.-]+\.md)\b")


def outside_fences(lines):
    fenced = False
    for line in lines:
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield line


def anchor_of(heading):
    """The fragment a heading gets: lower case, punctuation dropped, spaces
    to hyphens."""
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def anchors(page):
    with open(page, encoding="utf-8") as f:
        return {anchor_of(m.group(1)) for m in map(HEADING.match, outside_fences(f)) if m}


def link_faults(prefix, page):
    faults = []
    with open(page, encoding="utf-8") as f:
        lines = list(outside_fences(f))
    for line in lines:
        for target in LINK.findall(line):
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                continue
            path, _, fragment = target.partition("#")
            resolved = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            where = f"{os.path.relpath(page, prefix)}: ({target})"
            if os.path.commonpath([prefix, resolved]) != prefix or not os.path.isfile(resolved):
                faults.append(f"{where} leads to no file of the install")
            elif fragment and resolved.endswith(".md") and fragment not in anchors(resolved):
                faults.append(f"{where} names no heading of {os.path.relpath(resolved, prefix)}")
    return faults


def header_faults(prefix, header):
    with open(header, encoding="utf-8") as f:
        named = PAGE_IN_HEADER.findall(f.read())
    if not named:
        return [f"{os.path.relpath(header, prefix)} names no page of the reference"]
    if not any(os.path.isfile(os.path.join(prefix, page)) for page in named):
        return [f"{os.path.relpath(header, prefix)} names {', '.join(named)}: none is a file of the install"]
    return []


def main():
    prefix = os.path.realpath(sys.argv[1])
    faults, pages = [], 0
    for directory, _, files in os.walk(prefix):
        for name in sorted(files):
            path = os.path.join(directory, name)
            if name.endswith(".md"):
                pages += 1
                faults += link_faults(prefix, path)
            elif name.endswith(".h"):
                faults += header_faults(prefix, path)
    for fault in faults:
        print(fault, file=sys.stderr)
    print(f"links of {pages} installed documents: {len(faults)} faults")
    return 1 if faults or pages == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
