#!/usr/bin/env bash
# Formats every tracked C++ file (.h, .cpp) in place by .clang-format.
# With --check it changes nothing and fails, naming each file that is not
# formatted; the test command runs it so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Versions of clang-format format differently: the check and the formatting
# both use the one Debian 12 ships.
clang_format=clang-format-14
if ! command -v "$clang_format" >/dev/null; then
  echo "format: $clang_format is missing: scripts/install-deps.sh installs it." >&2
  exit 1
fi
check=false
[ "${1:-}" = "--check" ] && check=true
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
if $check; then
  mode=(--dry-run --Werror)
else
  mode=(-i)
fi
status=0
export REPORTS="$reports"
# Each batch keeps its messages in a file of its own, so that batches running
# side by side do not mix their lines.
git ls-files -z -- '*.h' '*.cpp' |
  xargs -0 -r -n 40 -P "$(nproc)" sh -c '"$0" "$@" 2>"$(mktemp -p "$REPORTS")"' \
    "$clang_format" "${mode[@]}" || status=1
report="$reports/all"
cat "$reports"/tmp.* >"$report" 2>/dev/null || true
if [ "$status" -eq 0 ]; then
  exit 0
fi
if $check && grep -qE '^[^:]+:[0-9]+:[0-9]+: error: code should be clang-formatted' "$report"; then
  echo "format check: these C++ files are not formatted by .clang-format:"
  sed -nE 's/^([^:]+):[0-9]+:[0-9]+: error: code should be clang-formatted.*/  \1/p' "$report" | sort -u
  echo "format check: run scripts/format.sh to format them in place, then commit the result."
else
  cat "$report" >&2
fi
exit 1
