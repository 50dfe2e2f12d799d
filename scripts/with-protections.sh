#!/usr/bin/env bash
# Runs a command with the file system protections that common systems turn
# on: fs.protected_symlinks, fs.protected_hardlinks, fs.protected_regular and
# fs.protected_fifos all 1, so that tests meet what a user's machine does.
# Run as root where /proc/sys/fs/protected_* can be written, it records each
# value, sets it to 1, runs the command, and puts the recorded values back
# when it ends, also on a failure or a signal (INT, TERM, HUP: once the
# command has ended). Otherwise it runs the command as it is, saying why in
# one line. Its exit status is the command's.
#
#   scripts/with-protections.sh COMMAND [ARGUMENT...]
set -euo pipefail

if (($# == 0)); then
  echo "usage: $0 COMMAND [ARGUMENT...]" >&2
  exit 2
fi

names=(protected_symlinks protected_hardlinks protected_regular protected_fifos)
recorded=() # the value of each name before, as far as set
note() { echo "with-protections: $*" >&2; }

# Puts back what was recorded where it differs; a value that cannot be
# written is named.
restore() {
  local i file
  for i in "${!recorded[@]}"; do
    file=/proc/sys/fs/${names[i]}
    [ "$(cat "$file" 2>/dev/null)" = "${recorded[i]}" ] && continue
    { printf '%s\n' "${recorded[i]}" >"$file"; } 2>/dev/null ||
      note "cannot put fs.${names[i]} back to ${recorded[i]}"
  done
  recorded=()
}

# Sets every value to 1, recording each before; on the first that cannot be
# set (or does not stay 1) puts back those set and says why.
set_all() {
  local name file value
  for name in "${names[@]}"; do
    file=/proc/sys/fs/$name
    if ! value=$(cat "$file" 2>/dev/null); then
      restore
      note "$file cannot be read: running without the protections set"
      return
    fi
    recorded+=("$value")
    if ! { printf '1\n' >"$file"; } 2>/dev/null || [ "$(cat "$file")" != 1 ]; then
      restore
      note "$file cannot be set to 1: running without the protections set"
      return
    fi
  done
  note "fs.protected_symlinks, _hardlinks, _regular and _fifos set to 1 (were ${recorded[*]}), put back at the end"
}

if [ "$(id -u)" -ne 0 ]; then
  note "not run as root: running without the protections set"
else
  trap restore EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  set_all
fi

status=0
"$@" || status=$?
exit "$status"
