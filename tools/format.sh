#!/usr/bin/env bash
# Formats C++ sources with the project's .clang-format, using clang-format 14
# (Debian's clang-format-14), the one version CI checks with.
#
#   tools/format.sh              format the files changed since the last commit (and new ones)
#   tools/format.sh --all        format every source of the tree
#   tools/format.sh --check      only report changed files that are not formatted (exit 1 if any)
#   tools/format.sh --check --all   the same for the whole tree (what CI runs)
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
all=0
for arg in "$@"; do
  case "$arg" in
    --check) check=1 ;;
    --all) all=1 ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "format.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done

FORMAT=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null 2>&1 && "$candidate" --version | grep -q 'version 14\.'; then
    FORMAT="$candidate"
    break
  fi
done
if [ -z "$FORMAT" ]; then
  echo "format.sh: clang-format 14 is needed (Debian package clang-format-14)" >&2
  exit 2
fi

if [ "$all" -eq 1 ]; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <({ git diff --name-only --diff-filter=d HEAD -- '*.cpp' '*.h';
                         git ls-files --others --exclude-standard -- '*.cpp' '*.h'; } | sort -u)
fi
if [ "${#files[@]}" -eq 0 ]; then
  exit 0
fi

if [ "$check" -eq 1 ]; then
  # Files are checked in batches on every core (JOBS limits them); each file
  # that is not formatted is named in clang-format's own report.
  status=0
  report=$(printf '%s\0' "${files[@]}" |
           xargs -0 -n 64 -P "${JOBS:-$(nproc)}" "$FORMAT" --dry-run -Werror 2>&1 >/dev/null) || status=$?
  mapfile -t bad < <(printf '%s\n' "$report" |
                     sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
  if [ "$status" -ne 0 ] && [ "${#bad[@]}" -eq 0 ]; then
    echo "format.sh: clang-format failed:" >&2
    printf '%s\n' "$report" >&2
    exit 2
  fi
  if [ "${#bad[@]}" -gt 0 ]; then
    echo "Not formatted (run tools/format.sh):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
  fi
  echo "Formatting: ${#files[@]} files checked, all formatted."
else
  "$FORMAT" -i "${files[@]}"
fi
