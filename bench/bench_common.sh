# Shell helpers the benchmark scripts share. Sourced after the script has made its scratch
# directory $work; `check` sets `status` to 1 when a goal is missed.

# measure COMMAND...: runs the command under GNU time; sets WALL (seconds, to the millisecond:
# GNU time's own figure has only hundredths), CPU (user and system seconds) and RSS_MB (peak
# resident set).
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" || {
    cat "$work/stderr.txt" >&2
    return 1
  }
  end=$(date +%s%N)
  WALL=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) / 1e9 }')
  RSS_MB=$(awk '/Maximum resident set size/ { printf "%.1f", $NF / 1024 }' "$work/time.txt")
  CPU=$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.2f", s }' "$work/time.txt")
}

# min A B, max A B: the smaller or larger number; B may be empty (nothing yet).
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }
max() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a > b) ? a : b }'; }

# check NAME VALUE OP LIMIT: one goal line, NAME padded to CHECK_WIDTH columns (default 36).
check() {
  local width=${CHECK_WIDTH:-36}
  if awk -v v="$2" -v l="$4" "BEGIN { exit !(v $3 l) }"; then
    printf "  %-${width}s %s (goal %s %s)  ok\n" "$1" "$2" "$3" "$4"
  else
    printf "  %-${width}s %s (goal %s %s)  MISSED\n" "$1" "$2" "$3" "$4"
    status=1
  fi
}
