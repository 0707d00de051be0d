#!/usr/bin/python3
"""The text files of the unpacked Windows zip: each ends its lines in CR LF
and nowhere else, and every link of its Markdown files leads to a file in
the zip (and an anchor to a heading of the file it names).

  check_zip_texts.py UNPACKED_DIR
"""

import os
import re
import sys

TEXT = (".md", ".txt", ".c", ".h", ".def")
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")


def anchors(text):
    """The anchors of a Markdown file's headings, as the usual renderers
    make them: lower case, spaces to hyphens, other punctuation dropped."""
    found = set()
    for heading in re.findall(r"^#+ (.+?)\s*$", text, re.MULTILINE):
        slug = re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")
        found.add(slug)
    return found


def main(root):
    failures = []
    files = sorted(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                   for folder, _, names in os.walk(root) for name in names)
    for name in files:
        if not (name.endswith(TEXT) or "." not in os.path.basename(name)):
            continue
        with open(os.path.join(root, name), "rb") as handle:
            data = handle.read()
        lone = data.replace(b"\r\n", b"").count(b"\n") + data.replace(b"\r\n", b"").count(b"\r")
        line_ends = data.count(b"\r\n")
        print(f"{name}: {line_ends} CR LF, {lone} other line ends")
        if lone or b"\r\n" not in data:
            failures.append(f"{name} has line ends other than CR LF")
        if not name.endswith(".md"):
            continue
        text = data.decode("utf-8")
        for target in LINK.findall(text):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            linked = os.path.normpath(os.path.join(os.path.dirname(name), path)).replace(os.sep, "/") if path \
                else name
            if linked not in files:
                failures.append(f"{name} links to {target}, which the zip does not hold")
            elif anchor:
                with open(os.path.join(root, linked), encoding="utf-8") as handle:
                    if anchor not in anchors(handle.read()):
                        failures.append(f"{name} links to {target}, a heading {linked} does not have")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
