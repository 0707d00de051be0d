#!/usr/bin/python3
"""The reference's table of result codes names exactly the header's codes,
with the header's values, in order of value.

  result_code_table.py HEADER REFERENCE
"""

import re
import sys


def header_codes(text):
    body = text[text.index("enum VorxEncResult"):]
    body = body[:body.index("};")]
    codes = re.findall(r"^\s*(k\w+)\s*=\s*(\d+)\s*,?\s*$", body, re.MULTILINE)
    # kResultOk is another name for kVorxOk; the reference says so in prose.
    return [(int(value), name) for name, value in codes if name != "kResultOk"]


def reference_codes(text):
    table = text[text.index("## Result codes"):]
    return [(int(value), name) for value, name in re.findall(r"^\| (\d+) \| `(\w+)` \|", table, re.MULTILINE)]


def main():
    with open(sys.argv[1], encoding="utf-8") as header, open(sys.argv[2], encoding="utf-8") as reference:
        declared, documented = header_codes(header.read()), reference_codes(reference.read())
    print(f"header: {len(declared)} codes, reference: {len(documented)} rows")
    if not declared:
        print("FAIL: no result codes found in the header")
        return 1
    failures = [f"header only: {code} {name}" for code, name in declared if (code, name) not in documented]
    failures += [f"reference only: {code} {name}" for code, name in documented if (code, name) not in declared]
    if not failures and documented != sorted(declared):
        failures.append("the reference's rows are not in order of value")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
