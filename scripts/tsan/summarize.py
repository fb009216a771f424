#!/usr/bin/python3
"""Reads ThreadSanitizer's report files (log_path=DIR/tsan, one per process)
and prints each distinct report once, with how often it came: its kind, and
for each of the two accesses (or lock acquisitions) the thread that made it
and the innermost frame of ours (src/, tests/), or the library function at
the top when no frame is ours.

Usage: summarize.py REPORT_DIR SOURCE_DIR
"""

import collections
import os.path
import pathlib
import re
import sys

FRAME = re.compile(r"^\s+#(?P<n>\d+) (?P<function>.*?) (?P<file>[^\s:]+|<null>)(?::(?P<line>\d+))?(?::\d+)? \((?P<module>[^)+]*)")
SECTION = re.compile(r"^  (?P<head>\S.*)$")
THREAD = re.compile(r"(?:by|in) (?P<thread>main thread|thread T\d+)")
THREAD_NAME = re.compile(r"^  Thread (?P<id>T\d+) (?:'(?P<name>[^']*)' )?")


def reports(text):
    block = []
    for line in text.splitlines():
        if line.startswith("WARNING: ThreadSanitizer:"):
            block = [line]
        elif line.startswith("=================="):
            if block:
                yield block
            block = []
        elif block:
            block.append(line)


def sections(block):
    current = None
    for line in block[1:]:
        m = SECTION.match(line)
        if m:
            current = [m["head"]]
            yield current
        elif current is not None and line.strip():
            current.append(line)


def ours(m, source):
    file = os.path.normpath(m["file"]) if m["file"] != "<null>" else ""
    rel = file[len(source):] if file.startswith(source) else ""
    return f"{rel}:{m['line']} {m['function'][:60]}" if rel.startswith(("src/", "tests/")) else None


def where(frames, source):
    """Who made the access: the first frame past the intercepted call and the
    inline code of system headers. Ours, or a library's (then with the
    innermost frame of ours below it, if any)."""
    for i, m in enumerate(frames):
        interceptor = i == 0 and m["file"] == "<null>" and not m["module"].startswith("lib")
        if interceptor or m["file"].startswith("/usr/"):
            continue
        mine = ours(m, source)
        if mine:
            return f"ours: {mine}"
        name = m["function"] if m["function"] != "<null>" else m["module"]
        below = next(filter(None, (ours(f, source) for f in frames[i + 1:])), None)
        return f"library: {name[:60]}" + (f" (under {below})" if below else "")
    return "library: no frames"


def summary(block, source):
    kind = block[0].split("ThreadSanitizer:", 1)[1].split("(pid")[0].strip()
    parts = list(sections(block))
    names = {}
    for part in parts:
        m = THREAD_NAME.match("  " + part[0])
        if m:
            names[m["id"]] = m["name"] or m["id"]
    accesses = []
    for part in parts:
        head = part[0]
        if head.startswith(("Location", "Thread T", "As if synchronized", "Cycle", "SUMMARY")) or (
                head.startswith("Mutex M") and "acquired" not in head):
            continue
        frames = [m for m in map(FRAME.match, part[1:]) if m]
        t = THREAD.search(head)
        thread = t["thread"] if t else "same thread" if "same thread" in head else "?"
        if thread.startswith("thread "):
            tid = thread.split()[1]
            thread = f"thread '{names.get(tid, tid)}'"
        accesses.append(f"{thread}, {where(frames, source)}")
        if len(accesses) == 2:
            break
    return kind, tuple(accesses)


def main():
    folder, source = pathlib.Path(sys.argv[1]), str(pathlib.Path(sys.argv[2]).resolve()) + "/"
    seen = collections.Counter()
    first = {}
    broken = []
    for path in sorted(folder.glob("tsan*")):
        text = path.read_text(errors="replace")
        # The runtime's own failures end the process with TSAN_OPTIONS' exit code (0 here).
        if "ThreadSanitizer: CHECK failed" in text or "FATAL: ThreadSanitizer" in text:
            broken.append(path.name)
        for block in reports(text):
            key = summary(block, source)
            seen[key] += 1
            first.setdefault(key, path.name)
    if broken:
        print(f"ThreadSanitizer itself failed in {len(broken)} process(es), which ended there: {' '.join(broken)}")
    if not seen:
        print("ThreadSanitizer: no reports")
        return
    mine = sum(n for (kind, accesses), n in seen.items() if any(", ours:" in a for a in accesses))
    print(f"ThreadSanitizer: {sum(seen.values())} reports, {len(seen)} distinct;"
          f" {mine} with an access made by our code (full text in {folder})")
    for (kind, accesses), count in sorted(seen.items(), key=lambda kv: (not any(", ours:" in a for a in kv[0][1]), -kv[1])):
        print(f"- {kind} x{count} (first in {first[(kind, accesses)]})")
        for access in accesses:
            print(f"    {access}")


if __name__ == "__main__":
    main()
