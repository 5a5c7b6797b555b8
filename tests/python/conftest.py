"""Helpers of the module's tests: quartex-batch, run to compare with."""
import ctypes
import os
import select
import signal
import subprocess

import pytest


def run_batch(*arguments):
    """quartex-batch with the arguments: (status, standard output, standard error)."""
    done = subprocess.run([os.environ["QUARTEX_BATCH"], *map(str, arguments)],
                          capture_output=True, text=True, timeout=280)
    return done.returncode, done.stdout, done.stderr


def as_batch_says(message, name, option):
    """A message of the module in quartex-batch's words: the Python name
    that starts it ("p: ", "n=", "h: ") replaced by the command line's
    ("", "N: ", "--height: "), the rest, which the same procedure wrote,
    unchanged."""
    assert message.startswith(name), (message, name)
    return option + message[len(name):]


@pytest.fixture(scope="session")
def batch():
    return run_batch


# inotify(7): a file created in a folder, or renamed into it.
IN_CREATE = 0x100
IN_MOVED_TO = 0x80
IN_CLOEXEC = 0o2000000


def wait_for_file(path, pipe):
    """Blocks until the file at path exists or the child whose output pipe
    is given ends (the pipe then reads its end): the two events, each
    reported by the kernel (inotify on path's folder; the pipe readable),
    with no pause and no deadline. True when the file exists."""
    libc = ctypes.CDLL(None, use_errno=True)
    watch = libc.inotify_init1(IN_CLOEXEC)
    assert watch >= 0, os.strerror(ctypes.get_errno())
    try:
        folder = os.fsencode(os.path.dirname(os.path.abspath(path)))
        assert libc.inotify_add_watch(watch, folder, IN_CREATE | IN_MOVED_TO) >= 0, os.strerror(ctypes.get_errno())
        # Looked at once the watch is set, so that a file written before it
        # is not missed.
        while not os.path.exists(path):
            ready, _, _ = select.select([watch, pipe], [], [])
            if watch in ready:
                os.read(watch, 65536)
            elif pipe in ready:
                return os.path.exists(path)
        return True
    finally:
        os.close(watch)


def batch_stopped_at_first_checkpoint(arguments, path):
    """Runs quartex-batch with ARGUMENTS and --checkpoint PATH, and sends it
    SIGINT once it has written its first checkpoint (the event the test
    waits for; a run that ended first is taken as it is). Asserts that it
    ended as a stopped or finished run and left its checkpoint."""
    child = subprocess.Popen([os.environ["QUARTEX_BATCH"], *arguments, "--checkpoint", str(path),
                              "--checkpoint-every", "0.01"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        # The file, or the end of the run (its standard error then closes).
        wait_for_file(path, child.stderr)
        child.send_signal(signal.SIGINT)
        _, err = child.communicate()
    finally:
        child.kill()
    assert child.returncode in (0, 130), err
    assert path.exists()
