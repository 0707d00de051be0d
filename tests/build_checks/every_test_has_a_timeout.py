"""Fails when a test of the build has no TIMEOUT property of its own.

ctest's default for such a test is 1500 s, so a test that hangs would hold
a run for 25 minutes instead of failing. Usage: CTEST BUILD_DIR
"""
import json
import subprocess
import sys


def main():
    ctest, build = sys.argv[1], sys.argv[2]
    listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, check=True,
                             capture_output=True, text=True, timeout=100)
    tests = json.loads(listing.stdout)["tests"]
    if not tests:
        print("no tests listed")
        return 1
    missing = []
    for test in tests:
        names = {p["name"] for p in test.get("properties", [])}
        if "TIMEOUT" not in names:
            missing.append(test["name"])
    for name in missing:
        print("no TIMEOUT:", name)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
