# Installs the Debian packages named in "$@" that are missing: with apt-get as root, with sudo where it
# needs no password; otherwise it names what to install and fails. Only the packages named and what they
# depend on are installed, no recommended ones (on a user's machine those would bring and start services).
# Says on standard error what it installs.
install_missing() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local run_as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
      run_as_root=(sudo -n)
    else
      echo "Please install these Debian packages first (as root):" >&2
      echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
      return 1
    fi
  fi
  echo "Installing ${missing[*]} (apt-get) ..." >&2
  # Another apt-get run (an update, another install) may hold dpkg's lock for a while: wait for it.
  "${run_as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq &&
    "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
      --no-install-recommends "${missing[@]}" >/dev/null
}
