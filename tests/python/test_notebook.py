"""The example notebook examples/quartex.ipynb, executed as a reader would
run it: jupyter nbconvert --execute (Debian's python3-nbconvert and
python3-ipykernel), on a kernel of the interpreter the module was built
for. Skipped where nbconvert or ipykernel is missing."""
import importlib.util
import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

import quartex

NOTEBOOK = Path(__file__).resolve().parents[2] / "examples" / "quartex.ipynb"


def test_the_example_notebook_runs_to_its_checked_certificate(tmp_path):
    # Looked for, not imported: the module would take an imported ipykernel
    # for nothing, but the tests' process should stay as a user's is.
    for needed in ("nbconvert", "ipykernel"):
        if importlib.util.find_spec(needed) is None:
            pytest.skip(f"{needed} is not installed (Debian's python3-nbconvert, python3-ipykernel)")
    # A kernel of this interpreter, whatever python3 comes first on the PATH.
    kernel = tmp_path / "jupyter" / "kernels" / "quartex-test"
    kernel.mkdir(parents=True)
    (kernel / "kernel.json").write_text(json.dumps({
        "argv": [sys.executable, "-m", "ipykernel_launcher", "-f", "{connection_file}"],
        "display_name": "quartex test", "language": "python"}))
    # The kernel runs in the notebook's folder: the module by its absolute path.
    environment = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.abspath(quartex.__file__)), JUPYTER_PATH=str(tmp_path / "jupyter"), PYDEVD_DISABLE_FILE_VALIDATION="1",
                       JUPYTER_RUNTIME_DIR=str(tmp_path / "runtime"), JUPYTER_CONFIG_DIR=str(tmp_path / "config"))
    done = subprocess.run([sys.executable, "-m", "nbconvert", "--to", "notebook", "--execute",
                           "--ExecutePreprocessor.kernel_name=quartex-test", "--ExecutePreprocessor.timeout=600",
                           "--output-dir", str(tmp_path), str(NOTEBOOK)],
                          capture_output=True, text=True, env=environment, timeout=900)
    assert done.returncode == 0, done.stderr
    executed = json.loads((tmp_path / "quartex.ipynb").read_text())
    outputs = [output for cell in executed["cells"] if cell["cell_type"] == "code" for output in cell["outputs"]]
    assert not [output for output in outputs if output["output_type"] == "error"]
    text = "".join("".join(output.get("text", "")) for output in outputs)
    assert "n = 10: generates True" in text
    assert "VALID: 133 steps, depth 15, n = 9" in text
    assert any("image/svg+xml" in output.get("data", {}) for output in outputs)
    # The notebook leaves nothing beside itself.
    assert sorted(p.name for p in NOTEBOOK.parent.iterdir()) == ["quartex.ipynb"]
