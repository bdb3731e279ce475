#!/usr/bin/env bash
# Installs the checkers (Debian 12, as root) and checks the sources: every C++
# file formatted as .clang-format says (clang-format 14), every shell script
# clean under shellcheck, every Python file formatted by black, and the source
# folders' includes: none upward (core < bridge, interchange < remote, grid, desktop <
# ui < app, as scripts/include_cycles.py lists them) and no cycle between units.
# Build folders are skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(clang-format shellcheck black python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# Files named by pattern, outside .git and the build folders (build*, out).
sources() {
  find . \( -path ./.git -o -path './build*' -o -path ./out \) -prune -o \
       -type f \( "$@" \) -print0 | sort -z
}

status=0
echo "clang-format: $(clang-format --version)"
sources -name '*.cpp' -o -name '*.h' | xargs -0 clang-format --dry-run --Werror || status=1
echo "shellcheck: $(shellcheck --version | sed -n 's/^version: //p')"
{ sources -name '*.sh'; printf '%s\0' .ci/run; } | xargs -0 shellcheck -x || status=1
black --version | head -1
sources -name '*.py' | xargs -0 black --check --quiet || status=1
python3 scripts/include_cycles.py . || status=1
if [ $status -eq 0 ]; then echo "format, shell scripts and includes: clean"; fi
exit $status
