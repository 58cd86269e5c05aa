#!/usr/bin/env bash
# The message commands over many short lines: lines per second of each
# mode with -j N on N processors (taskset), N of 1, 2, 4 and all of them,
# the runs of a mode taking turns, the median of five.  Input and output are in a
# folder under TMPDIR (tmpfs where /dev/shm is), so the disk is not timed.
#   usage: bench/message_lines.sh [SEALWORT] [LINES]
set -euo pipefail
sealwort=$(realpath "${1:-build/tools/sealwort}")
lines=${2:-1000000}
command -v taskset > /dev/null || { echo "taskset is missing: apt-get install util-linux" >&2; exit 1; }
base=${TMPDIR:-/dev/shm}
[ -d "$base" ] || base=/tmp
work=$(mktemp -d "$base/sealwort-lines.XXXXXX")
trap 'rm -rf "$work"' EXIT
cores=$(nproc)

awk -v n="$lines" 'BEGIN { for (i = 0; i < n; i++) printf "message %08d: some text of a usual kind\n", i }' \
  > "$work/plain"
printf 'password\n' > "$work/pw"
chmod 600 "$work/pw"
"$sealwort" encrypt < "$work/plain" > "$work/default"
"$sealwort" encrypt --password-file "$work/pw" < "$work/plain" > "$work/password"

seconds() {  # seconds CPUS THREADS INPUT ARGS...: one run's wall time
  local cpus=$1 threads=$2 input=$3 start end
  shift 3
  start=$(date +%s.%N)
  taskset -c "$cpus" "$sealwort" "$@" -j "$threads" < "$input" > "$work/out"
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", e - s }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# As many threads as processors: 1, 2, 4 (those the machine has) and all.
settings=()
for n in 1 2 4; do [ "$n" -lt "$cores" ] && settings+=("0-$((n - 1)):$n"); done
settings+=("0-$((cores - 1)):$cores")
printf '%-20s' "lines/s"
for setting in "${settings[@]}"; do printf ' %12s' "${setting#*:} cpus"; done
printf ' %8s\n' "most / 1"
mode() {  # mode NAME INPUT ARGS...
  local name=$1 input=$2 runs setting
  shift 2
  declare -A times=()
  for _ in 1 2 3 4 5; do
    for setting in "${settings[@]}"; do
      times[$setting]+="$(seconds "${setting%:*}" "${setting#*:}" "$input" "$@") "
    done
  done
  local -a rates=()
  for setting in "${settings[@]}"; do
    runs=$(tr ' ' '\n' <<< "${times[$setting]}" | grep . | median)
    rates+=("$(awk -v n="$lines" -v t="$runs" 'BEGIN { printf "%.0f", n / t }')")
  done
  printf '%-20s' "$name"
  printf ' %12s' "${rates[@]}"
  printf ' %8.2f\n' "$(awk -v a="${rates[-1]}" -v b="${rates[0]}" 'BEGIN { print a / b }')"
}
mode "encrypt" "$work/plain" encrypt
mode "decrypt" "$work/default" decrypt
mode "encrypt, password" "$work/plain" encrypt --password-file "$work/pw"
mode "decrypt, password" "$work/password" decrypt --password-file "$work/pw"
