#!/usr/bin/env bash
# Checks the README's two commands as a new user meets them, on a fresh Debian with only git installed:
# `bash scripts/check_fresh_root.sh [--roots "NAME ..."] [COMMIT]` (default: every root below, HEAD of this
# tree). Needs root; takes some 20 to 45 minutes and the machine's Debian mirror.
#
# It makes a Debian minbase root with debootstrap (this machine's release, from the mirror its apt uses),
# gives it this machine's apt sources, apt settings and CA certificates (so that it reaches the mirror and the
# npm registry the way this machine does), installs git alone, clones COMMIT, and then runs the two commands in
# two copies of that root:
#   root 1, as root:                        bash scripts/test.sh, then bash scripts/run.sh
#   root 2, as a user with sudo (no password): bash scripts/run.sh, then bash scripts/test.sh
#   root 3, as a user with sudo:            the command lines of the README's "On Windows" section as they
#                                           stand (its apt-get line, the build of numora.exe, the zip)
# bash scripts/run.sh gets the README's redirected answers, so that the program ends; apt-get's question in
# root 3 is answered yes, as the user would. Each command must pass;
# afterwards `git status` must show nothing, /tmp and /dev/shm must be empty and no process may be left running.
# It prints the time each command took and the number of packages it installed.
#
# Each root runs in a mount and process namespace of its own, with its own /proc, /sys, /dev (the few devices a
# program needs, its own /dev/pts and an empty /dev/shm): nothing is mounted on this machine, and when the root's
# first process ends every process in it ends too. The roots and their logs are kept in build-fresh-root/
# (the logs in build-fresh-root/logs/); each root is removed after it passed, and kept after a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
repo=$PWD
if [ "$(id -u)" -ne 0 ]; then
  echo "!! check_fresh_root.sh needs root (debootstrap, mount and process namespaces)" >&2
  exit 1
fi
install_missing debootstrap git
roots="root-first-test user-first-run windows-steps"
if [ "${1:-}" = --roots ]; then
  [ $# -ge 2 ] || { echo "usage: bash scripts/check_fresh_root.sh [--roots \"NAME ...\"] [COMMIT]" >&2; exit 2; }
  roots=$2
  shift 2
fi
commit=$(git rev-parse --verify "${1:-HEAD}^{commit}")

. /etc/os-release
mirror=$({ cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true; } |
  sed -n 's/^URIs: *\([^ ]*\).*/\1/p; s/^deb  *\([^ ]*\)  *'"$VERSION_CODENAME"' .*/\1/p' | head -n 1)
[ -n "$mirror" ] || { echo "!! no Debian mirror for $VERSION_CODENAME in this machine's apt sources" >&2; exit 1; }

work=$repo/build-fresh-root
logs=$work/logs
mkdir -p "$logs"

# A root in which nothing may be mounted any more: this machine's namespace never mounts anything there, so
# the only way it could be is a namespace of ours still alive.
remove_root() {
  if findmnt -rn -o TARGET | grep -q -F "$1"; then
    echo "!! $1 still has mounts; left in place" >&2
    return 1
  fi
  rm -rf --one-file-system "$1"
}

# The base root: minbase, the machine's apt set-up and certificates, the package lists read, git installed.
base=$work/base
if [ ! -f "$base/.complete" ] || [ "$(cat "$base/.complete")" != "$VERSION_CODENAME $mirror" ]; then
  [ ! -e "$base" ] || remove_root "$base"
  echo "== debootstrap --variant=minbase $VERSION_CODENAME from $mirror into $base" >&2
  debootstrap --variant=minbase "$VERSION_CODENAME" "$base" "$mirror" >"$logs/debootstrap.log" 2>&1 ||
    { tail -n 20 "$logs/debootstrap.log" >&2; exit 1; }
  rm -f "$base"/etc/apt/sources.list "$base"/etc/apt/sources.list.d/*
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources \
    /etc/apt/apt.conf.d/*; do
    [ -f "$file" ] && install -D -m 0644 "$file" "$base$file"
  done
  # The keyrings the sources name, where the root lacks them.
  for keyring in $(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources \
    2>/dev/null | grep -o -E '(Signed-By: *|signed-by=)[^] ]+' | sed 's/^[^:=]*[:=] *//' | sort -u); do
    [ -f "$keyring" ] && [ ! -f "$base$keyring" ] && install -D -m 0644 "$keyring" "$base$keyring"
  done
  # The machine's own certificate authorities (update-ca-certificates in the root keeps them) and its bundle.
  if [ -d /usr/local/share/ca-certificates ]; then
    mkdir -p "$base/usr/local/share/ca-certificates"
    cp -a /usr/local/share/ca-certificates/. "$base/usr/local/share/ca-certificates/"
  fi
  [ -f /etc/ssl/certs/ca-certificates.crt ] && install -D -m 0644 /etc/ssl/certs/ca-certificates.crt \
    "$base/etc/ssl/certs/ca-certificates.crt"
  cp /etc/resolv.conf /etc/hosts "$base/etc/"
  printf '%s\n' "$VERSION_CODENAME $mirror" >"$base/.complete"
fi

# The commit, for the roots to clone: a bare repository holding it as the branch "check".
source_repo=$work/source-$$.git
rm -rf "$source_repo"
git init -q --bare "$source_repo"
git -C "$repo" push -q "$source_repo" "$commit:refs/heads/check"

# What runs inside a root, in its own mount and process namespace (it is the namespace's first process):
# mounts the root's file systems, makes the root the namespace's root (pivot_root, not chroot, so that
# programs that make namespaces of their own, such as chromium's sandbox, can), installs git (and sudo with the
# user), clones the commit and runs the two commands in the given order, as the given user.
inside_root() {
  local root=$1 name=$2 user=$3 order=$4
  set -euo pipefail
  mount --make-rprivate /
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount -t tmpfs -o mode=0755,nosuid tmpfs "$root/dev"
  local device
  for device in null zero full random urandom tty; do
    touch "$root/dev/$device"
    mount --bind "/dev/$device" "$root/dev/$device"
  done
  mkdir "$root/dev/pts" "$root/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts"
  ln -s pts/ptmx "$root/dev/ptmx"
  mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
  ln -s /proc/self/fd "$root/dev/fd"
  ln -s /proc/self/fd/0 "$root/dev/stdin"
  ln -s /proc/self/fd/1 "$root/dev/stdout"
  ln -s /proc/self/fd/2 "$root/dev/stderr"
  mkdir -p "$root/.old-root"
  cd "$root"
  pivot_root . .old-root
  cd /
  umount -l /.old-root
  rmdir /.old-root

  local log=/var/log/fresh-check
  mkdir -p "$log"
  installed() { dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed'; }
  local path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
  DEBIAN_FRONTEND=noninteractive apt-get update -qq >"$log/apt-update.log" 2>&1 ||
    { tail -n 20 "$log/apt-update.log" >&2; return 1; }
  local before extra=() home=/root
  before=$(installed)
  [ "$user" = root ] || extra=(sudo)
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends git "${extra[@]}" \
    >"$log/apt-install-git.log" 2>&1 || { tail -n 20 "$log/apt-install-git.log" >&2; return 1; }
  echo "$name: apt-get install --no-install-recommends git ${extra[*]}: $(($(installed) - before)) packages"
  local as_user=()
  if [ "$user" != root ]; then
    useradd -m -s /bin/bash "$user"
    printf '%s ALL=(ALL) NOPASSWD: ALL\n' "$user" >"/etc/sudoers.d/$user"
    chmod 0440 "/etc/sudoers.d/$user"
    chown -R "$user:$user" /srv/numora.git   # git reads no repository of another owner
    home=/home/$user
    as_user=(setpriv --reuid="$user" --regid="$user" --init-groups)
  fi
  # The user's session: a login's variables and nothing of this machine's but its CA bundle for Node.js.
  local session=(env -i PATH="$path" HOME="$home" USER="$user" LOGNAME="$user" SHELL=/bin/bash TERM=xterm)
  [ -n "${NODE_EXTRA_CA_CERTS:-}" ] && session+=(NODE_EXTRA_CA_CERTS="$NODE_EXTRA_CA_CERTS")
  "${as_user[@]}" "${session[@]}" bash -c 'cd && git clone -q -b check /srv/numora.git numora'

  local failed=0 command started seconds status
  for command in $order; do
    local line
    case "$command" in
      test) line='bash scripts/test.sh' ;;
      run) line="printf 'N\\n3\\nN\\nY\\nY\\nY\\nN\\n' | bash scripts/run.sh > out.txt" ;;
      windows)
        printf 'APT::Get::Assume-Yes "true";\n' >/etc/apt/apt.conf.d/90user-answers-yes
        line="bash scripts/check_readme.sh --lines 'On Windows' >~/windows-steps.sh && bash -e -x ~/windows-steps.sh &&"
        line+=" test -f build-windows/numora.exe && test -f dist/numora-*-windows-x86_64.zip"
        ;;
    esac
    before=$(installed)
    started=$(date +%s)
    status=0
    "${as_user[@]}" "${session[@]}" bash -c "cd ~/numora && $line" </dev/null >"$log/$command.log" 2>&1 ||
      status=$?
    seconds=$(($(date +%s) - started))
    local result="passed"
    if [ "$status" -ne 0 ]; then
      result="FAILED (exit status $status)"
      failed=1
    fi
    echo "$name: $line: $result in $((seconds / 60)) min $((seconds % 60)) s, $(($(installed) - before)) packages installed"
    if [ "$command" = test ]; then
      grep -E '^tests: [0-9]+ passed' "$log/$command.log" | tail -n 1 | sed "s/^/$name:   /" || true
    fi
    if [ "$command" = run ]; then
      # The answers' run: the program's output came back and went to out.txt, which must not stay in the tree.
      if ! grep -q -a 'Do you want to Continue' "$home/numora/out.txt" 2>/dev/null; then
        echo "$name: !! the redirected run wrote no dialogue to out.txt" && failed=1
      fi
      rm -f "$home/numora/out.txt"
    fi
    [ "$status" -eq 0 ] || tail -n 30 "$log/$command.log" | sed "s/^/$name:   | /"
  done

  # What must be clean afterwards.
  local dirty=0 changes
  changes=$("${as_user[@]}" "${session[@]}" git -C "$home/numora" status --porcelain)
  [ -z "$changes" ] || { echo "$name: !! git status: $(printf '%s' "$changes" | tr '\n' ' ')"; dirty=1; }
  local leftover
  leftover=$(ls -A /tmp)
  [ -z "$leftover" ] || { echo "$name: !! left in /tmp: $(printf '%s' "$leftover" | tr '\n' ' ')"; dirty=1; }
  leftover=$(ls -A /dev/shm)
  [ -z "$leftover" ] || { echo "$name: !! left in /dev/shm: $(printf '%s' "$leftover" | tr '\n' ' ')"; dirty=1; }
  local process running=()
  for process in /proc/[0-9]*; do
    local pid=${process#/proc/}
    [ "$pid" -eq 1 ] || [ "$pid" -eq "$BASHPID" ] && continue
    [ -r "$process/cmdline" ] || continue
    local words
    words=$(tr '\0' ' ' <"$process/cmdline" 2>/dev/null || true)
    [ -n "$words" ] && running+=("$pid: $words")
  done
  if [ ${#running[@]} -gt 0 ]; then
    echo "$name: !! left running: $(printf '%s; ' "${running[@]}")"
    dirty=1
  fi
  if [ "$dirty" -eq 0 ]; then
    echo "$name: git status, /tmp and /dev/shm clean, nothing left running"
  fi
  [ "$failed" -eq 0 ] && [ "$dirty" -eq 0 ]
}

# Runs one root: a copy of the base root, the commit beside it, inside_root in new namespaces.
run_root() {
  local name=$1 user=$2 order=$3
  local root=$work/$name
  [ ! -e "$root" ] || remove_root "$root"
  cp -a "$base" "$root"
  mkdir -p "$root/srv"
  cp -a "$source_repo" "$root/srv/numora.git"
  local status=0
  unshare --mount --pid --fork --kill-child --propagation private \
    bash -c "$(declare -f inside_root); inside_root \"\$@\"" inside_root "$root" "$name" "$user" "$order" || status=$?
  rm -rf "$logs/$name"
  cp -a "$root/var/log/fresh-check" "$logs/$name" 2>/dev/null || true
  if [ "$status" -eq 0 ]; then
    remove_root "$root"
  else
    echo "$name: kept for a look in $root; its logs in $logs/$name" >&2
  fi
  return "$status"
}

echo "== fresh roots of $commit ($PRETTY_NAME minbase, git only): $roots; the logs in $logs" >&2
failed=0
for name in $roots; do
  case "$name" in
    root-first-test) run_root "$name" root "test run" || failed=1 ;;
    user-first-run) run_root "$name" tester "run test" || failed=1 ;;
    windows-steps) run_root "$name" tester windows || failed=1 ;;
    *) echo "!! no root $name (root-first-test, user-first-run, windows-steps)" >&2; failed=1 ;;
  esac
done
rm -rf "$source_repo"
if [ "$failed" -ne 0 ]; then
  echo "!! a fresh root failed (see above)" >&2
  exit 1
fi
echo "== both fresh roots passed" >&2
