#!/usr/bin/env bash
# Fails when a C++ file of the project is not as clang-format (.clang-format) writes it.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "Run: clang-format -i <file> (or: git ls-files '*.cpp' '*.h' | xargs clang-format -i)" >&2
  exit 1
fi
