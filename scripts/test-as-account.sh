#!/usr/bin/env bash
# Runs a built tree's tests (default: build) a second time as an account that file permissions
# bind, as any user but root runs them: root passes over permissions, so a test that holds only
# for root shows here. Needs root, to make the account (a system user, "jvrplq-tests", made once)
# and to switch to it. The tests' scratch folders go in the system's temporary folder.
#
# The account gets what the tests read and no other account anything: entries of its own in the
# access lists (setfacl) let it read the build tree and the tests' data (tests/data) and pass the
# folders above them that it could not pass (one may be private, as /root is); nothing else of
# the checkout is opened to it, and no mode changes. Its test records go to a folder of its own,
# mounted over the tree's records folder (<tree>/Testing) for its run alone, so the tree's records
# stay as they were. When the run ends, failed or not, every access list it touched is put back
# as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
account=jvrplq-tests
me=scripts/test-as-account.sh
if [ "$(id -u)" -ne 0 ]; then
  echo "$me needs root, to make the account and switch to it" >&2
  exit 1
fi
if ! command -v setfacl >/dev/null 2>&1 || ! command -v getfacl >/dev/null 2>&1; then
  echo "$me needs setfacl and getfacl (Debian's package acl, which scripts/setup.sh installs)" >&2
  exit 1
fi
if ! unshare --mount true 2>/dev/null; then
  echo "$me needs to mount the account's test records in a mount namespace of the run's own (unshare --mount)," \
       "which this computer refuses" >&2
  exit 1
fi
if ! id -u "$account" >/dev/null 2>&1; then
  useradd --system --user-group --create-home --home-dir "/var/lib/$account" --shell /usr/sbin/nologin "$account"
fi
home="$(getent passwd "$account" | cut -d: -f6)"

tree="$(cd "$build" && pwd)"
reads=("$tree" "$PWD/tests/data")
# The folders above what it reads, from the top down: whether the account passes one is asked only
# once it passes those above it.
above=()
for root in "${reads[@]}"; do
  chain=()
  folder="$root"
  while [ "$folder" != / ]; do
    folder="$(dirname "$folder")"
    chain=("$folder" "${chain[@]}")
  done
  above+=("${chain[@]}")
done

# Every access list the run may touch, as it stands now (with each file's owner, group and flags):
# put back whole when the run ends. An entry removed alone would leave a mask behind.
saved="$(mktemp)"
getfacl --absolute-names --numeric "${above[@]}" > "$saved"
getfacl --absolute-names --numeric --recursive --physical "${reads[@]}" >> "$saved"
records="$tree/Testing"
made_records=false
own_records=""
give_back() {
  local status=0
  [ -z "$own_records" ] || rm -rf "$own_records"
  if $made_records; then
    rmdir "$records" || status=1
  fi
  if setfacl --physical --restore="$saved"; then
    rm -f "$saved"
  else
    echo "$me: the access lists could not all be put back; as they were: $saved" >&2
    status=1
  fi
  return $status
}
trap 'status=$?; give_back || status=1; exit $status' EXIT
trap 'exit 130' INT TERM HUP

for folder in "${above[@]}"; do
  runuser -u "$account" -- test -x "$folder" || setfacl --modify "u:$account:x" "$folder"
done
setfacl --recursive --physical --modify "u:$account:rX" "${reads[@]}"

if [ ! -d "$records" ]; then
  mkdir "$records"
  made_records=true
fi
own_records="$(runuser -u "$account" -- mktemp -d "$home/Testing.XXXXXX")"

# The inner shell mounts the account's records folder over the tree's (its arguments, $1 and $2),
# then runs the tests as the account; the mount ends with it.
# shellcheck disable=SC2016
unshare --mount --propagation private -- sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh \
  "$own_records" "$records" \
  runuser -u "$account" -- env -u XDG_RUNTIME_DIR -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME \
  HOME="$home" USER="$account" LOGNAME="$account" \
  ctest --test-dir "$tree" --output-on-failure -j "$(nproc)"
