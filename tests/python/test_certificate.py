"""Certificates from Python: the text of quartex-batch's certificate file,
its steps and depth, and the independent checker's verdict on it."""
import subprocess
import sys
from pathlib import Path

import pytest

import quartex
from conftest import run_batch

CHECKER = Path(__file__).resolve().parents[2] / "scripts" / "check-certificate.py"


def check(text, tmp_path):
    """The checker's verdict line on a certificate text, and its status."""
    file = tmp_path / "from-python.txt"
    file.write_text(text)
    done = subprocess.run([sys.executable, str(CHECKER), str(file)], capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout.strip()


def batch_certificates(out):
    """The certificate fields of quartex-batch's TSV records: (file, steps, depth) by record."""
    lines = out.splitlines()
    header = lines[0].split("\t")
    at = [header.index(name) for name in ("certificate", "certificate_steps", "certificate_depth")]
    return [tuple(line.split("\t")[q] for q in at) for line in lines[1:]]


def assert_same_certificate(record, file, steps, depth, tmp_path):
    assert record.certificate == Path(file).read_text()
    assert (record.certificate_steps, record.certificate_depth) == (int(steps), int(depth))
    status, verdict = check(record.certificate, tmp_path)
    assert (status, verdict) == (0, f"VALID: {steps} steps, depth {depth}, n = {record.n}")


# Generating sets: the README's of n = 5, and the set search(9, 5) finds,
# given out of rank order so that a certificate whose a to d were put in
# rank order would differ from quartex-batch's.
GENERATING = [
    (5, ["1 0 2 0 3 4 5 0", "1|23|45", "12|34", "14|25"]),
    (9, ["146|27|38|59", "456789", "1235|47|68", "12|34|56|789"]),
]


@pytest.mark.parametrize("n, texts", GENERATING)
def test_generates_certificate_is_quartex_batchs_file_and_passes_the_checker(n, texts, tmp_path):
    file = tmp_path / "batch.txt"
    status, out, _ = run_batch("generates", n, *texts, "--certificate", file)
    assert status == 0
    [(named, steps, depth)] = batch_certificates(out)
    assert named == str(file)
    record = quartex.generates(n, texts, certificate=True)
    assert record.generates
    assert_same_certificate(record, file, steps, depth, tmp_path)
    # No file was written, so the line is the one without --certificate.
    assert len(record.line().split("\t")) == 6


def test_no_certificate_unless_asked_and_generating():
    generating = quartex.generates(*GENERATING[0])
    not_generating = quartex.generates(5, ["12", "34", "12|34", "5"], certificate=True)
    assert not not_generating.generates
    for record in (generating, not_generating):
        assert (record.certificate, record.certificate_steps, record.certificate_depth) == (None, None, None)


@pytest.mark.parametrize("n, heights, asked", [
    (6, "2", 2),          # one height: one record, the file as named
    (7, "all", "all"),    # YES at 2 to 4 (FILE.hH each), NO at 1 and 5
])
def test_search_certificates_are_quartex_batchs_files(n, heights, asked, tmp_path):
    file = tmp_path / "batch.txt"
    status, out, _ = run_batch("search", n, "--height", heights, "--threads", 2, "--quiet", "--certificate", file)
    assert status == 0
    records = quartex.search(n, asked, threads=2, certificate=True)
    records = records if isinstance(records, list) else [records]
    fields = batch_certificates(out)
    assert len(records) == len(fields)
    for record, (named, steps, depth) in zip(records, fields):
        if record.verdict == "NO":
            assert named == steps == depth == ""
            assert (record.certificate, record.certificate_steps, record.certificate_depth) == (None, None, None)
        else:
            assert_same_certificate(record, named, steps, depth, tmp_path)
    assert {r.verdict for r in records} == ({"YES"} if heights == "2" else {"YES", "NO"})
