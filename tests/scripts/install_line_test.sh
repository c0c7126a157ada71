#!/usr/bin/env bash
# scripts/packages.sh for a user who can neither install nor sudo: install_missing must fail and name the
# apt-get line to run, with --no-install-recommends (as the script itself installs). Run as root, it takes
# the user nobody; as a user with sudo it exits 77 (a skip for ctest), since install_missing would install.
set -euo pipefail
packages=$(cd "$(dirname "$0")/../.." && pwd)/scripts/packages.sh
missing=numora-no-such-package
probe=(bash -c 'source "$1" && install_missing "$2"' probe "$packages" "$missing")
if [ "$(id -u)" -eq 0 ]; then
  # nobody may not read the clone (under /root, say): it gets a copy of the script in a directory of its own.
  copy=$(mktemp -d)
  trap 'rm -rf "$copy"' EXIT
  chmod 0755 "$copy"
  install -m 0644 "$packages" "$copy/packages.sh"
  probe=(bash -c 'source "$1" && install_missing "$2"' probe "$copy/packages.sh" "$missing")
  probe=(setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "${probe[@]}")
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  echo "this user has sudo without a password: install_missing would install, not name the packages" >&2
  exit 77
fi
status=0
said=$("${probe[@]}" 2>&1 </dev/null) || status=$?
if [ "$status" -eq 0 ] || ! grep -q -F "apt-get install --no-install-recommends $missing" <<<"$said"; then
  echo "!! install_missing without root: exit status $status, and it said:" >&2
  printf '%s\n' "$said" >&2
  exit 1
fi
printf '%s\n' "$said"
