"""Helpers of the module's tests: quartex-batch, run to compare with."""
import os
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
