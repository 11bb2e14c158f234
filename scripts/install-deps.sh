#!/usr/bin/env bash
# Installs, with apt-get, the packages named (by default what the Linux build
# needs, GoogleTest included) that this machine lacks. --tests adds to them
# what only some tests and fuzz targets link: libxml2, the reference they hold
# the program's reading of XML to, which the program itself never links.
# Needs root (or sudo) only when something is missing; without either it says
# what is missing and fails.
set -euo pipefail
source "$(dirname "$0")/as-root.sh"

test_only=(libxml2-dev)
with_tests=
if [ "${1:-}" = --tests ]; then
  with_tests=yes
  shift
fi
packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(g++ cmake make pkgconf libgtest-dev liburing-dev qt6-base-dev qt6-translations-l10n)
[ -z "$with_tests" ] || packages+=("${test_only[@]}")
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ -z "$root_ok" ]; then
  # A person at a terminal can give sudo a password.
  if command -v sudo >/dev/null 2>&1 && [ -t 0 ]; then
    as_root=(sudo)
  else
    {
      echo "install-deps: missing: ${missing[*]}"
      echo "install-deps: installing them needs root, and $(id -un) is not root and has no sudo without a password."
      echo "install-deps: as root, run:"
      echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
    } >&2
    exit 1
  fi
fi
apt_get update
apt_get install -y --no-install-recommends "${missing[@]}"
