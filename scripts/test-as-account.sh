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
#
# A run that does not get to its end (killed, or the machine stopped) cannot put anything back
# itself: what it must put back is kept, before anything is changed, in a folder of root's alone
# outside the checkout (JVR_TEST_ACCOUNT_STATE, by default /var/lib/jvrplq-test-runs), and the next
# run puts that back first. The tests run in a process namespace of their own that ends with this
# script, however it ends, so none of them goes on as the account. One run at a time: two would
# each put back lists the other changed, taking its access away and leaving their own entries for
# good, so a second run waits for the first (a lock in the same folder).
#
# JVR_JOBS limits how many tests run at once (by default one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
account=jvrplq-tests
me=scripts/test-as-account.sh
state="${JVR_TEST_ACCOUNT_STATE:-/var/lib/jvrplq-test-runs}"
if [ "$(id -u)" -ne 0 ]; then
  echo "$me needs root, to make the account and switch to it" >&2
  exit 1
fi
if ! command -v setfacl >/dev/null 2>&1 || ! command -v getfacl >/dev/null 2>&1; then
  echo "$me needs setfacl and getfacl (Debian's package acl, which scripts/setup.sh installs)" >&2
  exit 1
fi
# The account's tests run with a process and mount namespace of their own, which ends when this
# script ends (the parent's death signal), killed or not.
run_apart=(setpriv --pdeathsig KILL -- unshare --mount --propagation private --pid --fork --kill-child --mount-proc --)
if ! "${run_apart[@]}" true 2>/dev/null; then
  echo "$me needs to run the tests in process and mount namespaces of their own (unshare --pid --mount)," \
       "which this computer refuses" >&2
  exit 1
fi

install -d -m 0700 -o root -g root "$state"
exec 9>"$state/lock"
if ! flock --nonblock 9; then
  echo "$me: another run of the tests as $account holds $state/lock; this one waits for it to end" >&2
  flock 9
fi

# Puts back what the state folder says a run changed and has not put back yet; the state goes only
# once put back. False when an access list could not be put back.
put_back() {
  local status=0 errors
  if [ -f "$state/own-records" ]; then
    rm -rf -- "$(cat "$state/own-records")"
    rm -f "$state/own-records"
  fi
  if [ -f "$state/made-records" ]; then
    local made
    made="$(cat "$state/made-records")"
    if [ ! -d "$made" ] || rmdir -- "$made"; then
      rm -f "$state/made-records"
    else
      status=1
    fi
  fi
  if [ -f "$state/access-lists" ]; then
    # A file removed since (a checkout deleted) has no list left to put back.
    if errors="$(LC_ALL=C setfacl --physical --restore="$state/access-lists" 2>&1)" ||
       ! grep -qv 'No such file or directory' <<<"$errors"; then
      rm -f "$state/access-lists"
    else
      printf '%s\n' "$errors" >&2
      echo "$me: the access lists could not all be put back; as they were: $state/access-lists" >&2
      status=1
    fi
  fi
  return $status
}
if [ -e "$state/access-lists" ] || [ -e "$state/made-records" ] || [ -e "$state/own-records" ]; then
  echo "$me: an earlier run did not end by itself; putting back what it changed" >&2
  put_back || { echo "$me: nothing is run until that is put back" >&2; exit 1; }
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

# Every access list the run may touch, as it stands now (with each file's owner, group and flags),
# kept before any is changed: put back whole when the run ends, or by the next run. An entry
# removed alone would leave a mask behind.
getfacl --absolute-names --numeric "${above[@]}" > "$state/access-lists.new"
getfacl --absolute-names --numeric --recursive --physical "${reads[@]}" >> "$state/access-lists.new"
mv "$state/access-lists.new" "$state/access-lists"
# Once the run ends, a signal more (a supervisor repeating its SIGTERM) must not cut short the
# putting back.
trap 'status=$?; trap "" INT TERM HUP; put_back || status=1; exit $status' EXIT
trap 'exit 130' INT TERM HUP

for folder in "${above[@]}"; do
  runuser -u "$account" -- test -x "$folder" || setfacl --modify "u:$account:x" "$folder"
done
setfacl --recursive --physical --modify "u:$account:rX" "${reads[@]}"

records="$tree/Testing"
if [ ! -d "$records" ]; then
  printf '%s' "$records" > "$state/made-records"
  mkdir "$records"
fi
own_records="$(runuser -u "$account" -- mktemp -d "$home/Testing.XXXXXX")"
printf '%s' "$own_records" > "$state/own-records"

# The inner shell mounts the account's records folder over the tree's (its arguments, $1 and $2),
# then runs the tests as the account; the mount ends with it. The lock stays with this script.
# The tests run in the background while this script waits for them: bash runs a trap only once the
# command in the foreground has ended, so a signal to this script (a CI time-out's SIGTERM) would
# otherwise wait for the whole run. Killing their namespace's first process (unshare) ends every
# process in it (its child is killed with it, and with that child the namespace), and then the
# access lists are put back. A command put in the background ignores SIGINT and SIGQUIT: the tests
# get them back as a command in the foreground has them.
# shellcheck disable=SC2016
env --default-signal=INT,QUIT "${run_apart[@]}" sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh \
  "$own_records" "$records" \
  runuser -u "$account" -- env -u XDG_RUNTIME_DIR -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME \
  HOME="$home" USER="$account" LOGNAME="$account" \
  ctest --test-dir "$tree" --output-on-failure -j "${JVR_JOBS:-$(nproc)}" 9>&- &
tests=$!
end_tests() {
  trap '' INT TERM HUP
  kill -KILL "$tests" 2>/dev/null || true
  wait "$tests" 2>/dev/null || true
  exit "$1"
}
trap 'end_tests 130' INT
trap 'end_tests 143' TERM
trap 'end_tests 129' HUP
wait "$tests"
