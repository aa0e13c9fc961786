#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal of its own and types a passphrase at each of its prompts,
each once the prompt is on the terminal; prints the milliseconds from the command's start to its
exit and, with --sync FILE, to the end of an fsync of FILE after that (what making its output
durable adds, for a program that does not flush it itself). Exits non-zero when the command
fails, or a prompt or the end does not come within the time allowed.

    typed_run.py [--sync FILE] PASSPHRASE PROMPT... -- COMMAND...
"""
import os
import pty
import select
import sys
import time

PROMPT_SECONDS = 60
RUN_SECONDS = 600


def read_until(fd, wanted, deadline):
    """Reads the terminal until `wanted` is in what came since the call (None: until the end)."""
    seen = b""
    while wanted is None or wanted not in seen:
        left = deadline - time.monotonic()
        if left <= 0:
            sys.exit("typed_run: timed out waiting for %r; the terminal showed %r" % (wanted, seen[-200:]))
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # the command's side is closed: it has ended
            chunk = b""
        if not chunk:
            if wanted is None:
                return
            sys.exit("typed_run: the command ended before %r; it showed %r" % (wanted, seen[-200:]))
        seen += chunk


def main(argv):
    sync = None
    if argv[:1] == ["--sync"]:
        sync, argv = argv[1], argv[2:]
    split = argv.index("--")
    passphrase, prompts, command = argv[0].encode(), argv[1:split], argv[split + 1:]
    start = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    for prompt in prompts:
        read_until(fd, prompt.encode(), time.monotonic() + PROMPT_SECONDS)
        os.write(fd, passphrase + b"\n")
    read_until(fd, None, time.monotonic() + RUN_SECONDS)
    _, status = os.waitpid(pid, 0)
    ended = time.monotonic()
    if status != 0:
        sys.exit("typed_run: %s failed (wait status %d)" % (command[0], status))
    times = [ended]
    if sync is not None:
        out = os.open(sync, os.O_RDONLY)
        os.fsync(out)
        os.close(out)
        times.append(time.monotonic())
    print(" ".join("%d" % round((t - start) * 1000) for t in times))


if __name__ == "__main__":
    main(sys.argv[1:])
