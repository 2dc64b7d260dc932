#!/usr/bin/env bash
# Runs a built tree's tests (default: build) a second time as an account that file permissions
# bind, as any user but root runs them: root passes over permissions, so a test that holds only
# for root shows here. Needs root, to make the account (a system user, "jvrplq-tests", made once)
# and to switch to it. The account may read the checkout and write only the tree's test records
# (<tree>/Testing) and its own home; the tests' scratch folders go in the system's temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
account=jvrplq-tests
if [ "$(id -u)" -ne 0 ]; then
  echo "scripts/test-as-account.sh needs root, to make the account and switch to it" >&2
  exit 1
fi
if ! id -u "$account" >/dev/null 2>&1; then
  useradd --system --user-group --create-home --home-dir "/var/lib/$account" --shell /usr/sbin/nologin "$account"
fi
home="$(getent passwd "$account" | cut -d: -f6)"

# The account passes into the checkout (a folder above it may be private, as /root is) and reads
# it; it writes nothing of it but the test records.
folder="$PWD"
while [ "$folder" != / ]; do
  folder="$(dirname "$folder")"
  [ -x "$folder" ] && runuser -u "$account" -- test -x "$folder" || chmod o+x "$folder"
done
chmod -R o+rX .
mkdir -p "$build/Testing"
chown -R "$account:" "$build/Testing"

runuser -u "$account" -- env -u XDG_RUNTIME_DIR -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME \
  HOME="$home" USER="$account" LOGNAME="$account" \
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
