#!/usr/bin/env bash
# scripts/setup run by a user who is not root, on a system without sudo: with nothing missing it ends
# at once; with a package missing it says that it needs root or sudo, and installs nothing.
set -euo pipefail
setup="$1"
fake="$(mktemp -d)"
trap 'rm -rf "$fake"' EXIT
for tool in bash grep; do
  ln -s "$(command -v "$tool")" "$fake/$tool"
done
printf '#!/bin/sh\necho 1000\n' >"$fake/id"
# Every package is installed unless MISSING is set.
printf '#!/bin/sh\n[ -n "$MISSING" ] || printf "install ok installed"\n' >"$fake/dpkg-query"
printf '#!/bin/sh\ntouch "%s/apt-get ran"\n' "$fake" >"$fake/apt-get"
chmod +x "$fake/id" "$fake/dpkg-query" "$fake/apt-get"

fail() { echo "FAILED: $*" >&2; exit 1; }

PATH="$fake" MISSING="" "$fake/bash" "$setup" >"$fake/out" 2>&1 || fail "nothing missing: $(cat "$fake/out")"

status=0
PATH="$fake" MISSING=1 "$fake/bash" "$setup" >"$fake/out" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "a missing package without root or sudo ended with status 0"
grep -q "needs root or sudo" "$fake/out" || fail "no word of root or sudo: $(cat "$fake/out")"
grep -q "cmake" "$fake/out" || fail "the missing packages are not named: $(cat "$fake/out")"
[ ! -e "$fake/apt-get ran" ] || fail "apt-get was run"
echo "passed"
