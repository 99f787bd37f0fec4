#!/usr/bin/env python3
"""The Windows ravenlog-convert.exe (under Wine) against the Linux build, log by log.

compare_convert.py LINUX_TOOL WINDOWS_TOOL WINE_RUN LOG...
Standard output and the exit code must be the same byte for byte, but for the log's path in the
info line, which Windows writes as Z:\\work\\... (RTF-escaped backslashes)."""
import os
import subprocess
import sys


def main():
    linux, windows, wine, logs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    differ = 0
    for log in logs:
        log = os.path.abspath(log)
        for flags in ([], ["--settings", os.path.join(os.path.dirname(__file__), "compare_colours.ini")]):
            want = subprocess.run([linux, *flags, log], capture_output=True)
            got = subprocess.run([wine, windows, *flags, log], capture_output=True)
            shown = ("Z:" + log.replace("/", "\\\\")).encode()
            normalised = got.stdout.replace(shown, log.encode())
            same = normalised == want.stdout and got.returncode == want.returncode
            print(("same    " if same else "DIFFERS ") + " ".join(flags + [log]) + f" ({len(want.stdout)} bytes)")
            differ += not same
    print("all identical" if differ == 0 else f"{differ} difference(s)")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
