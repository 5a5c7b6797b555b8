"""Helpers of the module's tests: quartex-batch, run to compare with."""
import os
import subprocess

import pytest


def run_batch(*arguments):
    """quartex-batch with the arguments: (status, standard output, standard error)."""
    done = subprocess.run([os.environ["QUARTEX_BATCH"], *map(str, arguments)],
                          capture_output=True, text=True, timeout=280)
    return done.returncode, done.stdout, done.stderr


@pytest.fixture(scope="session")
def batch():
    return run_batch
