# shellcheck shell=bash disable=SC2034
# Sourced by the scripts that do something as root: as_root holds the words
# that put a command there (none for root, `sudo -n` for a user whom sudo lets
# through without a password), and root_ok is empty when there is no such way,
# so that a step needing root is skipped, saying so, instead of failing.
as_root=()
root_ok=yes
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
  else
    root_ok=
  fi
fi

# apt_get ARGUMENTS: apt-get as root, asking nothing. It waits, up to 10
# minutes, while another apt-get or dpkg holds a lock (a daily update, a
# second build): dpkg's lock through apt's own option, the lists' and the
# download folder's (which apt 2.6 does not wait for) by trying again.
apt_get() {
  local deadline=$((SECONDS + 600)) errors status said=
  errors=$(mktemp)
  while true; do
    status=0
    # In English, for the check below.
    "${as_root[@]}" env LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 0)) "$@" </dev/null 2>"$errors" ||
      status=$?
    if [ "$status" -ne 0 ] && [ "$SECONDS" -lt "$deadline" ] && grep -q 'Could not get lock' "$errors"; then
      [ -n "$said" ] || echo "apt-get: waiting for another apt-get: $(grep -m1 'Could not get lock' "$errors")" >&2
      said=yes
      sleep 5
      continue
    fi
    cat "$errors" >&2
    rm -f "$errors"
    return "$status"
  done
}
