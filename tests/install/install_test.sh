#!/bin/bash
# cmake --install into a temporary prefix, then the installed files run
# from there: the four programs, the certificate checker on a certificate
# the installed quartex-batch writes, and the Python module when it is built.
#
#   install_test.sh CMAKE BUILD_DIR PYTHON_MODULE(0|1) PYTHON
set -u
cmake=$1 build=$2 module=$3 python=$4
prefix=$(mktemp -d /tmp/quartex-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" > "$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; fail "cmake --install"; }
rm -f "$prefix.log"
for program in partitions quartex quartex-slim quartex-batch quartex-check-certificate; do
    [ -x "$prefix/bin/$program" ] || fail "$prefix/bin/$program is not installed as a program"
done

# The dialogue programs answer --version without touching a file.
for program in partitions quartex quartex-slim; do
    "$prefix/bin/$program" --version > /dev/null || fail "$program --version"
done
"$prefix/bin/quartex-batch" --version | grep -q '^quartex-batch ' || fail "quartex-batch --version"

# The installed quartex-batch answers, and the installed checker checks its
# certificate.
cd "$prefix" || fail "cd $prefix"
record=$("$prefix/bin/quartex-batch" generates 4 "1 0 2 3 4 0" "12|34" "123|4" "13|24" --certificate c4.txt) \
    || fail "quartex-batch generates"
[[ "$record" == *$'\ttrue\t'* ]] || fail "the record of generates: $record"
checked=$("$prefix/bin/quartex-check-certificate" c4.txt) || fail "quartex-check-certificate c4.txt: $checked"
[ "$checked" = "VALID: 8 steps, depth 3, n = 4" ] || fail "quartex-check-certificate said: $checked"

if [ "$module" = 1 ]; then
    site=$(find "$prefix" -name 'quartex*.so' -printf '%h\n' | head -1)
    [ -n "$site" ] || fail "the Python module is not installed"
    [ -f "$site/quartex.pyi" ] || fail "the module's type hints are not installed"
    PYTHONPATH=$site "$python" -c 'import quartex, sys; sys.exit(0 if quartex.__file__.startswith(sys.argv[1]) else 1)' "$prefix" \
        || fail "the installed module does not import from $site"
fi
echo "installed and run from $prefix"
