#!/usr/bin/env python3
"""Prints one line that counts the tests CTest skipped and says why, from the JUnit files that
`ctest --output-junit` wrote. Usage: skip_summary.py JUNIT_FILE...

The reason is the message a test gave GTEST_SKIP(): the line after GoogleTest's "Skipped"."""

import collections
import sys
import xml.etree.ElementTree as ElementTree


def skip_reasons(case):
    """The skip messages in one test case's output, in order, each once."""
    lines = (case.findtext("system-out") or "").splitlines()
    reasons = []
    for line, following in zip(lines, lines[1:]):
        if line.endswith(": Skipped") and following and following not in reasons:
            reasons.append(following)
    return reasons or ["no reason given"]


def main(paths):
    total = 0
    skipped = 0
    reasons = collections.Counter()
    for path in paths:
        for case in ElementTree.parse(path).getroot().iter("testcase"):
            total += 1
            if case.find("skipped") is not None:
                skipped += 1
                reasons.update(skip_reasons(case))
    line = f"Skipped {skipped} of {total} tests"
    if reasons:
        line += ": " + "; ".join(f"{count} because {reason}" for reason, count in
                                 reasons.most_common())
    print(line + ".")


if __name__ == "__main__":
    main(sys.argv[1:])
