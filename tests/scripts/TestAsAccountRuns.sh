#!/usr/bin/env bash
# Runs of the tests as another account (the script given, copied into a checkout of its own made
# here, whose one test reads a private data file and then waits for its go-ahead): a run killed
# while its test runs, then the next run; a run sent SIGTERM while its test runs, once and again
# and again; and two runs at once. Each must leave no access-list entry and no folder of its own,
# end every test it started, and let each run's test read its data.
set -uo pipefail
script="$1"
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the runs make an account and switch to it, which needs root"
  exit 77
fi
if ! unshare --mount --pid --fork true 2>/dev/null || ! command -v setfacl >/dev/null 2>&1; then
  echo "skipped: this computer has no process namespaces for the runs, or no setfacl"
  exit 77
fi

account=jvrplq-tests # the account the script makes and runs the tests as
scratch="$(mktemp -d)"
checkout="$scratch/checkout"
talk="$scratch/talk" # each run's test says here that it started, and waits for its go-ahead
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
finish() {
  touch "$talk"/go1 "$talk"/go2 "$talk"/go3 2>/dev/null
  wait
  rm -rf "$scratch"
}
trap finish EXIT

mkdir -p "$checkout/scripts" "$checkout/tests/data" "$checkout/build" "$talk"
chmod 0777 "$talk"
cp "$script" "$checkout/scripts/test-as-account.sh"
echo private > "$checkout/tests/data/probe"
chmod 0600 "$checkout/tests/data/probe"
hold="$checkout/build/hold.sh"
cat > "$hold" <<'TEST'
#!/bin/sh
# The i-th run's test: reads the data, waits for go<i> (two minutes at most), reads the data again.
talk=$1 data=$2 i=1
while ! mkdir "$talk/run$i" 2>/dev/null; do i=$((i + 1)); done
cat "$data" > /dev/null || exit 1
until=$(($(date +%s) + 120))
while [ ! -e "$talk/go$i" ]; do
  [ "$(date +%s)" -lt $until ] || exit 1
  sleep 0.1
done
cat "$data" > /dev/null
TEST
echo "add_test(hold /bin/sh \"$hold\" \"$talk\" \"$checkout/tests/data/probe\")" > "$checkout/build/CTestTestfile.cmake"

# A run, as one process (its id the script's own, to kill).
run=(env JVR_TEST_ACCOUNT_STATE="$scratch/state" JVR_JOBS=1 "$checkout/scripts/test-as-account.sh" "$checkout/build")
# Waits until the command holds or the run (a process id) has ended; false unless it holds, at
# the latest after two minutes.
await() {
  local pid="$1" until=$((SECONDS + 120))
  shift
  until "$@"; do
    kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $until ] || return 1
    sleep 0.1
  done
}
# Every access list with an entry beyond the owner's, group's and others', of the scratch
# folder's tree and of the folders above it.
entries() {
  local folder="$scratch" chain=()
  while [ "$folder" != / ]; do
    folder="$(dirname "$folder")"
    chain+=("$folder")
  done
  getfacl --absolute-names --skip-base "${chain[@]}"
  getfacl --absolute-names --skip-base --recursive --physical "$scratch"
}
# What a run must leave as it found it.
expect_left_as_before() {
  local case="$1"
  [ "$(entries)" = "$before" ] || fail "$case: access-list entries left: $(entries)"
  [ ! -e "$checkout/build/Testing" ] || fail "$case: the tree's records folder left"
  ! pgrep -f -- "$hold" > /dev/null || fail "$case: a test still runs: $(pgrep -a -f -- "$hold")"
}
before="$(entries)"

# A run killed while its test runs; the next run puts back what the killed one changed.
"${run[@]}" > "$scratch/killed.out" 2>&1 &
killed=$!
await "$killed" test -d "$talk/run1" || fail "killed run: its test did not start: $(cat "$scratch/killed.out")"
kill -KILL "$killed"
wait "$killed" 2>/dev/null
touch "$talk/go2"
"${run[@]}" > "$scratch/next.out" 2>&1 || fail "the run after a killed one: $(cat "$scratch/next.out")"
expect_left_as_before "a killed run and the next"

# A run sent SIGTERM while its test runs (a CI time-out sends it first): every process of the
# account ends within seconds (its test would wait two minutes for its go-ahead), and the run puts
# back what it changed before it ends.
rm -rf "$talk"/run* "$talk"/go*
"${run[@]}" > "$scratch/terminated.out" 2>&1 &
terminated=$!
await "$terminated" test -d "$talk/run1" || fail "terminated run: its test did not start: $(cat "$scratch/terminated.out")"
kill -TERM "$terminated"
until=$((SECONDS + 10))
while pgrep -u "$account" > /dev/null && [ $SECONDS -lt $until ]; do
  sleep 0.1
done
! pgrep -u "$account" > /dev/null ||
  fail "terminated run: processes of $account still run 10 s after SIGTERM: $(pgrep -a -u "$account")"
touch "$talk/go1"
wait "$terminated"
status=$?
[ $status -eq 143 ] || fail "terminated run: it ended with $status, not 143: $(cat "$scratch/terminated.out")"
expect_left_as_before "a run sent SIGTERM"

# A run sent SIGTERM again and again until it ends (a supervisor that repeats it): a signal that
# comes while the run puts back what it changed does not cut that short.
rm -rf "$talk"/run* "$talk"/go*
"${run[@]}" > "$scratch/repeated.out" 2>&1 &
repeated=$!
await "$repeated" test -d "$talk/run1" || fail "run sent SIGTERM again and again: its test did not start: $(cat "$scratch/repeated.out")"
while kill -TERM "$repeated" 2>/dev/null; do
  sleep 0.01
done
touch "$talk/go1"
wait "$repeated"
status=$?
[ $status -eq 143 ] || fail "run sent SIGTERM again and again: it ended with $status, not 143: $(cat "$scratch/repeated.out")"
expect_left_as_before "a run sent SIGTERM again and again"
[ ! -e "$scratch/state/access-lists" ] || fail "run sent SIGTERM again and again: what it must put back is left for the next run"

# Two runs at once: the second waits for the first, and both tests read their data throughout.
rm -rf "$talk"/run* "$talk"/go*
"${run[@]}" > "$scratch/first.out" 2>&1 &
first=$!
await "$first" test -d "$talk/run1" || fail "first of two runs: its test did not start: $(cat "$scratch/first.out")"
"${run[@]}" > "$scratch/second.out" 2>&1 &
second=$!
waits_or_runs() { grep -qs "another run" "$scratch/second.out" || test -d "$talk/run2"; }
await "$second" waits_or_runs ||
  fail "second of two runs: neither waits nor runs: $(cat "$scratch/second.out")"
touch "$talk/go1"
wait "$first" || fail "first of two runs: $(cat "$scratch/first.out")"
touch "$talk/go2"
wait "$second" || fail "second of two runs: $(cat "$scratch/second.out")"
expect_left_as_before "two runs at once"

[ $failures -eq 0 ]
