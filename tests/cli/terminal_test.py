#!/usr/bin/env python3
"""The command at a pseudo-terminal, driven as a user's keys and shell would
drive it: a stop (Ctrl-Z) and continue (fg) at the password prompt, standard
input as the password file, and output that a terminal or --line-buffered
sees line by line.  Prints "pass" or "fail WHAT" a line, for cli_test.sh.
usage: terminal_test.py SEALWORT CIPHERTEXT  (CIPHERTEXT: "Hello, world"
under "password", from the call contract)
"""
import os
import pty
import select
import signal
import subprocess
import sys
import termios
import time

SEALWORT, CIPHERTEXT = sys.argv[1], sys.argv[2]
TIMEOUT = 10


def say(ok, what):
    print("pass" if ok else "fail " + what, flush=True)


def read_until(fd, want, seen=b""):
    """What the terminal shows until `want` is in it, or the timeout."""
    end = time.monotonic() + TIMEOUT
    while want not in seen and time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
    return seen


def echo_on(fd):
    return bool(termios.tcgetattr(fd)[3] & termios.ECHO)


def wait_for(condition):
    end = time.monotonic() + TIMEOUT
    while not condition() and time.monotonic() < end:
        time.sleep(0.02)
    return condition()


def finish(pid, fd):
    shown = read_until(fd, b"\0")  # all of it, to the end
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return shown, os.waitstatus_to_exitcode(status)


def stop_and_continue():
    """Ctrl-Z at the prompt, then fg, in an interactive bash: the password
    typed after it is not shown."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(PS1="$ ", TERM="dumb")
        os.execvp("bash", ["bash", "--norc", "--noprofile", "-i"])
    read_until(fd, b"$ ")
    os.write(fd, f"'{SEALWORT}' decrypt --ask-password {CIPHERTEXT}\n".encode())
    read_until(fd, b"Password: ")
    say(wait_for(lambda: not echo_on(fd)), "the prompt has echo on")
    os.write(fd, b"\x1a")  # the terminal's VSUSP key: SIGTSTP to the job
    stopped = read_until(fd, b"$ ", read_until(fd, b"Stopped"))
    say(b"Stopped" in stopped, f"Ctrl-Z did not stop the command: {stopped!r}")
    os.write(fd, b"fg\n")
    read_until(fd, b"decrypt")
    say(wait_for(lambda: not echo_on(fd)), "after fg, the echo is on")
    os.write(fd, b"password\n")
    shown = read_until(fd, b"$ ")
    os.write(fd, b"exit\n")
    read_until(fd, b"\0")
    os.waitpid(pid, 0)
    os.close(fd)
    say(b"Hello, world" in shown, f"no plaintext after fg: {shown!r}")
    say(b"password" not in shown, f"the password was shown after fg: {shown!r}")


def password_file_from_the_terminal():
    """--password-file - prompts when standard input is a terminal."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(SEALWORT, [SEALWORT, "decrypt", "--password-file", "-", CIPHERTEXT])
    prompted = read_until(fd, b"Password: ")
    say(b"Password: " in prompted, f"no prompt: {prompted!r}")
    os.write(fd, b"password\n")
    shown, code = finish(pid, fd)
    say(code == 0 and b"Hello, world" in shown, f"status {code}: {shown!r}")
    say(b"password" not in shown, f"the password was shown: {shown!r}")


def first_line_at_once(arguments, to_terminal):
    """The first line's result comes out before the second line is written."""
    if to_terminal:
        master, slave = pty.openpty()
        attributes = termios.tcgetattr(slave)
        attributes[1] &= ~termios.OPOST  # no CR added: the bytes as written
        termios.tcsetattr(slave, termios.TCSANOW, attributes)
        out = slave
    else:
        master, out = os.pipe()
    job = subprocess.Popen([SEALWORT, *arguments], stdin=subprocess.PIPE, stdout=out)
    os.close(out)
    job.stdin.write(b"a\n")
    job.stdin.flush()
    first = read_until(master, b"\n")
    job.stdin.write(b"b\n")
    job.stdin.close()
    rest = read_until(master, b"\0", first)
    code = job.wait()
    os.close(master)
    where = "a terminal" if to_terminal else "a pipe"
    say(first.count(b"\n") == 1, f"{' '.join(arguments)} to {where}: the first line waited")
    say(code == 0 and rest.count(b"\n") == 2, f"status {code}, output {rest!r}")


stop_and_continue()
password_file_from_the_terminal()
first_line_at_once(["encrypt"], True)
first_line_at_once(["encrypt", "--line-buffered"], False)
first_line_at_once(["encrypt", "-j", "4", "--line-buffered"], False)
