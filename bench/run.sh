#!/usr/bin/env bash
# Times tolvane-cli against cat on the same cached files, side by side, and
# prints the ratios and peak memory next to the goals.
#   bench/run.sh BUILD_DIR
set -euo pipefail
BUILD=${1:-build}
CLI=$BUILD/cli/tolvane-cli
DATA=${TOLVANE_BENCH_DATA:-$BUILD/bench-data}
mkdir -p "$DATA"
[[ -f $DATA/chunks.bin ]] || "$BUILD/bench/make-bench-files" "$DATA"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

# Mean seconds of a command over repeated warm runs. A plain command (its
# output is dropped anyway) runs without a shell: hyperfine's correction
# for the shell's start is too coarse for runs of a few milliseconds.
mean() {
  local command=${1% > /dev/null} shell=(-N)
  [[ $command == *[\&\;\|\<\>\$]* ]] && shell=()
  hyperfine "${shell[@]}" --style none --warmup 2 --runs "${RUNS:-10}" --export-csv "$OUT/t.csv" \
    "$command" >/dev/null
  awk -F, 'NR == 2 { print $2 }' "$OUT/t.csv"
}

# Peak resident set size in MiB.
peak_mib() {
  /usr/bin/time -f %M bash -c "$1" 2>&1 >/dev/null | tail -n 1 | awk '{ printf "%.1f", $1 / 1024 }'
}

row() {  # NAME GOAL(- for none) REFERENCE COMMAND RSS_GOAL_MIB [REFERENCE_NAME]
  local ref ours
  ref=$(mean "$3")
  ours=$(mean "$4")
  awk -v n="$1" -v g="$2" -v r="$ref" -v o="$ours" -v m="$(peak_mib "$4")" -v mg="$5" \
    -v rn="${6:-cat}" 'BEGIN {
    ratio = o / r
    verdict = g == "-" ? "" : (ratio <= g ? "ok" : "MISSED")
    printf "%-34s %s %7.3fs  tolvane %7.3fs  ratio %5.2f (goal <= %s) %s  peak %6.1f MiB (goal <= %s) %s\n",
      n, rn, r, o, ratio, g, verdict, m, mg, (m <= mg ? "ok" : "MISSED") }'
}

echo "bench: $(nproc) cores, files in $DATA"
row "A random 1 GiB, original" 1.1 "cat $DATA/random.bin > /dev/null" \
  "$CLI scan --method original $DATA/random.bin > /dev/null" 8
row "B adversarial 256 MiB, original" 1.5 "cat $DATA/adversarial.bin > /dev/null" \
  "$CLI scan --method original $DATA/adversarial.bin > /dev/null" 8
row "C zeros 256 MiB, original" 1.1 "cat $DATA/zeros.bin > /dev/null" \
  "$CLI scan --method original $DATA/zeros.bin > /dev/null" 8
row "A random 1 GiB, alternate" 1.1 "cat $DATA/random.bin > /dev/null" \
  "$CLI scan --method alternate $DATA/random.bin > /dev/null" 8
row "C zeros 256 MiB, alternate" 1.1 "cat $DATA/zeros.bin > /dev/null" \
  "$CLI scan --method alternate $DATA/zeros.bin > /dev/null" 8
row "D 1 MiB chunks 1 GiB, alternate" 0.05 "cat $DATA/chunks.bin > /dev/null" \
  "$CLI scan --method alternate $DATA/chunks.bin > /dev/null" 8
# Extraction flushes its file to the disk before it replaces the
# destination, so the reference flushes its copy too.
row "extract 400 MiB chunk" 1.3 "cat $DATA/chunk.bin > $OUT/cat.wav && sync $OUT/cat.wav" \
  "$CLI extract --method alternate $DATA/chunk.bin 1 $OUT/chunk.wav > /dev/null" 32
row "A random 1 GiB, scan --details" 1.2 "$CLI scan $DATA/random.bin > /dev/null" \
  "$CLI scan --details --json $DATA/random.bin > /dev/null" 16 scan

# Inputs beyond the table, made here and removed on exit: an 8 GiB sparse
# file (read as fast as the kernel hands out zeros) and 10 million
# back-to-back headers, each a find, streamed out as they come.
truncate -s 8G "$OUT/sparse.img"
perl -e 'print "RIFF\x24\0\0\0WAVE" x 10_000_000' >"$OUT/headers.bin"
row "8 GiB sparse, scan --unlimited" 1.1 "cat $OUT/sparse.img > /dev/null" \
  "$CLI scan --unlimited $OUT/sparse.img > /dev/null" 16
row "10 M finds, scan --unlimited --jsonl" - "cat $OUT/headers.bin > /dev/null" \
  "$CLI scan --unlimited --jsonl $OUT/headers.bin > /dev/null" 16

echo
echo "bench: the picture of a 10-minute find (goal <= 100 ms)"
"$BUILD/bench/waveform_bench" --benchmark_min_time=1 2>/dev/null | grep '^BM_'

# Saving every find of A (the table holds 1000 of its 1024) against cat of
# the file plus tar writing the very same files into a fresh directory.
"$CLI" extract --all "$DATA/random.bin" "$OUT/seed" > /dev/null
tar -cf "$OUT/finds.tar" -C "$OUT/seed" .
row "extract --all, A's finds" 1.3 \
  "cat $DATA/random.bin > /dev/null && rm -rf $OUT/ref && mkdir $OUT/ref && tar -xf $OUT/finds.tar -C $OUT/ref" \
  "rm -rf $OUT/all && $CLI extract --all $DATA/random.bin $OUT/all > /dev/null" 16

echo
echo "bench: position tests over one cached block"
"$BUILD/bench/pattern_scan_bench" --benchmark_min_time=0.2 2>/dev/null | grep '^BM_'

echo
echo "bench: the player's Close while a sound plays, mean of 10 (goal: each <= 100 ms)"
"$BUILD/bench/player_close_bench" 2>/dev/null | grep '^BM_'
