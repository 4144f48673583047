#!/usr/bin/env python3
"""The set-up check of the upload pair: compares what the two sides sent to
the logging fixture server (tests/fixtures/soundcloudserver.py --log), one log
for each side's run.

    uploadcheck.py OURS.log BASE.log FILE

Both sides must have made the same requests (method and path, in order), each
on one connection, and sent the same parts in the same order: the same names,
the same text values, file parts of the same size and sha256, which must be
FILE's. Nothing may have been refused or cut short. Prints what differs and
exits 1; exits 0 silently when nothing does.
"""

import hashlib
import json
import os
import sys

SIDES = ("the program", "the baseline")


def records(path):
    try:
        with open(path, encoding="utf-8") as source:
            return [json.loads(line) for line in source if line.strip()]
    except OSError:
        return []


def part_key(record):
    # What a part is: its name and content, not how the sender labels it.
    if "value" in record:
        return (record["name"], "value", record["value"])
    return (record["name"], "file", record.get("size"), record.get("sha256"))


def show(key):
    if key[1] == "value":
        return "%s=%r" % (key[0], key[2])
    return "%s: a file of %s bytes, sha256 %s" % (key[0], key[2], (key[3] or "")[:16])


def main():
    ours, base, file = sys.argv[1:4]
    hashed = hashlib.sha256()
    with open(file, "rb") as source:
        for block in iter(lambda: source.read(1 << 20), b""):
            hashed.update(block)
    digest = hashed.hexdigest()
    size = os.path.getsize(file)
    problems = []
    sent = []
    for side, path in zip(SIDES, (ours, base)):
        log = records(path)
        requests = [(r["method"], r["path"]) for r in log if r["kind"] == "request"]
        peers = {r["peer"] for r in log if r["kind"] == "request"}
        parts = [part_key(r) for r in log if r["kind"] == "part"]
        sent.append((requests, parts))
        if not requests:
            problems.append("%s made no request" % side)
        if len(peers) > 1:
            problems.append("%s used %d connections for its %d requests" % (side, len(peers), len(requests)))
        for r in log:
            if r["kind"] in ("refused", "cut"):
                problems.append("%s: request %d %s" % (side, r["n"], r["kind"]))
        for key in parts:
            if key[1] == "file" and (key[2] != size or key[3] != digest):
                problems.append("%s sent %s, not the file (%d bytes, sha256 %s)" % (side, show(key), size, digest[:16]))
    if sent[0][0] != sent[1][0]:
        problems.append("the requests differ: %s against %s" % (sent[0][0], sent[1][0]))
    if sent[0][1] != sent[1][1]:
        for side, mine, theirs in ((SIDES[0], sent[0][1], sent[1][1]), (SIDES[1], sent[1][1], sent[0][1])):
            for key in mine:
                if key not in theirs:
                    problems.append("only %s sent the part %s" % (side, show(key)))
        if not problems:
            problems.append("the parts come in another order: %s against %s" % (
                [k[0] for k in sent[0][1]], [k[0] for k in sent[1][1]]))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
