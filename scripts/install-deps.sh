#!/usr/bin/env bash
# Installs, with apt-get, the packages named (by default what the Linux build
# and its tests need) that this machine lacks. Needs root (or sudo) only when
# something is missing; without either it says what is missing and fails.
set -euo pipefail
source "$(dirname "$0")/as-root.sh"

packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(g++ cmake make pkgconf libgtest-dev liburing-dev qt6-base-dev qt6-translations-l10n)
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
