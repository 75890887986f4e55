#!/usr/bin/env python3
"""Runs a test program under strace, following every process it starts, and fails unless the
tests passed, the named program was started, and every connection tried (connect, and sendto or
sendmsg with an address) went to the loopback interface (127.0.0.0/8, ::1) or a local socket.
The loopback test service must already run (CTest's fixture starts it): one that the tests
started themselves would be traced too, and strace would wait for it to end."""

import argparse
import ipaddress
import os
import re
import subprocess
import sys
import tempfile

CALLS = "connect,sendto,sendmsg,sendmmsg,execve"
FAMILY = re.compile(r"sa_family=(AF_\w+)")
IPV4 = re.compile(r'inet_addr\("([^"]+)"\)')
IPV6 = re.compile(r'inet_pton\(AF_INET6, "([^"]+)"')
LOCAL_FAMILIES = {"AF_UNIX", "AF_LOCAL", "AF_NETLINK", "AF_UNSPEC"}


def on_loopback(text):
    try:
        address = ipaddress.ip_address(text)
    except ValueError:
        return False
    if isinstance(address, ipaddress.IPv6Address) and address.ipv4_mapped:
        address = address.ipv4_mapped
    return address.is_loopback


def outside(line):
    """Why the traced call leaves the machine, or None when it stays on it."""
    match = FAMILY.search(line)
    if not match or match.group(1) in LOCAL_FAMILIES:
        return None
    family = match.group(1)
    found = (IPV4 if family == "AF_INET" else IPV6).search(line) if family in ("AF_INET", "AF_INET6") else None
    if found and on_loopback(found.group(1)):
        return None
    return f"{family} {found.group(1) if found else '?'}"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--started", help="file name of a program the tests must start")
    parser.add_argument("command", nargs=argparse.REMAINDER, help="-- the test program and its arguments")
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no test program given")
    with tempfile.TemporaryDirectory() as folder:
        trace = os.path.join(folder, "trace")
        run = subprocess.run(["strace", "-f", "--seccomp-bpf", "-qq", "-e", "trace=" + CALLS, "-e", "signal=none",
                              "-o", trace, "--"] + command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        with open(trace, errors="replace") as f:
            lines = f.read().splitlines()
    problems = []
    if run.returncode != 0:
        problems.append(f"the traced tests ended with {run.returncode}:\n{run.stdout[-4000:]}")
    name = re.escape(args.started or "")
    started = [l for l in lines if args.started and re.search(r'execve\("[^"]*/' + name + r'", .*\) = 0', l)]
    if args.started and not started:
        problems.append(f"no process ran {args.started}")
    for line in lines:
        if "execve(" in line:
            continue
        why = outside(line)
        if why:
            problems.append(f"leaves the machine ({why}): {line[:300]}")
    calls = sum(1 for l in lines if "execve(" not in l and FAMILY.search(l))
    print(f"{len(started)} starts of {args.started or 'no program'}, {calls} addressed calls traced, "
          f"{len(problems)} problems")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
