"""Helpers of the module's tests: quartex-batch, run to compare with."""
import os
import signal
import subprocess
import time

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


def batch_stopped_at_first_checkpoint(arguments, path):
    """Runs quartex-batch with ARGUMENTS and --checkpoint PATH, and sends it
    SIGINT once it has written its first checkpoint (the event the test
    waits for; a run that ended first is taken as it is). Asserts that it
    ended as a stopped or finished run and left its checkpoint."""
    child = subprocess.Popen([os.environ["QUARTEX_BATCH"], *arguments, "--checkpoint", str(path),
                              "--checkpoint-every", "0.01"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        # Polls for the file between short pauses; the loop ends with the
        # event or with the run, never after a set time.
        while not path.exists() and child.poll() is None:
            time.sleep(0.01)
        child.send_signal(signal.SIGINT)
        _, err = child.communicate()
    finally:
        child.kill()
    assert child.returncode in (0, 130), err
    assert path.exists()
