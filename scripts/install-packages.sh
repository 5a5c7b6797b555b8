#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when one is
# missing: the compiler and build tools, GoogleTest and Google Benchmark,
# CLI11 (quartex-batch's command line), Open MPI (quartex-batch across
# processes), clang with its runtime (the fuzz targets),
# pybind11 and Python's headers (the Python module), pytest (the module's
# and the certificate checker's tests), matplotlib (the atlas's plot) and
# Chromium (the atlas's screenshots in its tests). Needs root (or sudo)
# only when something is missing.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev libcli11-dev libopenmpi-dev openmpi-bin clang libclang-rt-14-dev pybind11-dev python3-dev python3-pytest python3-matplotlib chromium)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
