# Installs the Debian packages named in "$@" that are missing: with apt-get as root, with sudo where it
# needs no password; otherwise it names what to install and fails. Says on standard error what it installs.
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
      echo "Please install these Debian packages first (as root): apt-get install ${missing[*]}" >&2
      return 1
    fi
  fi
  echo "Installing ${missing[*]} (apt-get) ..." >&2
  "${run_as_root[@]}" apt-get update -qq &&
    "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ${INSTALL_OPTIONS:-} "${missing[@]}" >/dev/null
}

# The same for packages that are installed without their recommended packages (emscripten and chromium
# recommend large sets of packages that the build and the tests do not need).
install_missing_without_recommends() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  INSTALL_OPTIONS=--no-install-recommends install_missing "${missing[@]}"
}
