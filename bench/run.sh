#!/usr/bin/env bash
# Times tolvane-cli against cat on the same cached files, side by side, and
# prints the ratios and peak memory next to the goals.
#   bench/run.sh BUILD_DIR
# ONLY=TEXT measures only the file rows whose name holds TEXT; BASELINE=CLI
# times an older tolvane-cli beside every row; RUNS=N sets the runs per mean.
set -euo pipefail
BUILD=${1:-build}
CLI=$BUILD/cli/tolvane-cli
DATA=${TOLVANE_BENCH_DATA:-$BUILD/bench-data}
mkdir -p "$DATA"
[[ -d $DATA/sounds ]] || "$BUILD/bench/make-bench-files" "$DATA"
# The sounds packed as games pack them: deflated in a ZIP, and a .tar.xz.
[[ -f $DATA/sounds.zip ]] || (cd "$DATA" && zip -q -6 sounds.zip sounds/*.wav)
[[ -f $DATA/sounds.tar.xz ]] || tar -C "$DATA" -cf - sounds | xz -6 -T1 >"$DATA/sounds.tar.xz"
# A 40 MB tone, longer than a stream holds in memory, in three codecs.
[[ -f $DATA/tone40.wav ]] || sox -n -r 44100 -c 2 -b 16 "$DATA/tone40.wav" synth 230 sine 440
[[ -f $DATA/tone40.wav.gz ]] || gzip -6 -c "$DATA/tone40.wav" >"$DATA/tone40.wav.gz"
[[ -f $DATA/tone40.wav.zst ]] || zstd -q -c "$DATA/tone40.wav" >"$DATA/tone40.wav.zst"
[[ -f $DATA/tone40.wav.xz ]] || xz -6 -T1 -c "$DATA/tone40.wav" >"$DATA/tone40.wav.xz"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

# Mean seconds of a command over repeated warm runs. A plain command (its
# output is dropped anyway) runs without a shell: hyperfine's correction
# for the shell's start is too coarse for runs of a few milliseconds.
mean() {
  local command=${1% > /dev/null} shell=(-N)
  [[ $command == *[\&\;\|\<\>\$\']* ]] && shell=()
  hyperfine "${shell[@]}" --style none --warmup 2 --runs "${RUNS:-10}" --export-csv "$OUT/t.csv" \
    "$command" >/dev/null 2>&1
  # The mean counts from the end: the command, first, may hold commas.
  awk -F, 'NR == 2 { print $(NF - 6) }' "$OUT/t.csv"
}

# Peak resident set size in MiB.
peak_mib() {
  /usr/bin/time -f %M bash -c "$1" 2>&1 >/dev/null | tail -n 1 | awk '{ printf "%.1f", $1 / 1024 }'
}

# Puts FILE's pages in the page cache as a user's machine has them:
#   fresh    just written by another program in 64 KiB writes, as a download
#            or an unpacked archive leaves a file;
#   re-read  evicted, then read back once by cat.
# The speed of reading a file differs between the two (the kernel caches a
# file read back in larger pieces), so every row is measured in both.
prepare() {  # STATE FILE
  case $1 in
    fresh)
      dd if="$2" of="$2.new" bs=64K status=none
      mv "$2.new" "$2"
      sync "$2"  # written back, so that no flush runs during the timing; the pages stay as written
      ;;
    re-read)
      sync "$2"
      dd if="$2" iflag=nocache count=0 status=none  # posix_fadvise(DONTNEED) of the whole file
      cat "$2" >/dev/null
      ;;
  esac
}

# NAME GOAL(- for none) FILE REFERENCE COMMAND RSS_GOAL_MIB [REFERENCE_NAME]
# Measures REFERENCE and COMMAND on FILE in each page-cache state, with the
# build named by $BASELINE (an older tolvane-cli) and ripgrep beside them where
# asked (PEER=rg), and prints one line per state.
row() {
  local name=$1 goal=$2 file=$3 reference=$4 command=$5 rss=$6 refname=${7:-cat} state
  local ref ours base peer
  [[ -n ${ONLY:-} && $name != *"$ONLY"* ]] && return 0
  for state in ${STATES:-fresh re-read}; do
    prepare "$state" "$file"
    ref=$(mean "$reference")
    ours=$(mean "$command")
    base=-
    [[ -n ${BASELINE:-} ]] && base=$(mean "${command//$CLI/$BASELINE}")
    peer=-
    [[ ${PEER:-} == rg ]] && peer=$(mean "rg -c -a --no-mmap RIFF....WAVE $file")
    awk -v n="$name" -v s="$state" -v g="$goal" -v r="$ref" -v o="$ours" -v b="$base" \
      -v p="$peer" -v m="$(peak_mib "$command")" -v mg="$rss" -v rn="$refname" 'BEGIN {
      ratio = o / r
      verdict = g == "-" ? "" : (ratio <= g ? "ok" : "MISSED")
      printf "%-32s %-7s %s %7.3fs  tolvane %7.3fs  ratio %5.2f (goal <= %s) %-6s", n, s, rn, r, o,
        ratio, g, verdict
      if (b != "-") printf "  baseline %7.3fs (%5.2f)", b, b / r
      if (p != "-") printf "  rg %7.3fs (%5.2f)", p, p / r
      printf "  peak %6.1f MiB (goal <= %s) %s\n", m, mg, (m <= mg ? "ok" : "MISSED") }'
  done
}

echo "bench: $(nproc) cores, files in $DATA${BASELINE:+, baseline $BASELINE}"
PEER=rg row "A random 1 GiB, original" 1.1 "$DATA/random.bin" "cat $DATA/random.bin > /dev/null" \
  "$CLI scan --method original $DATA/random.bin > /dev/null" 8
row "B adversarial 256 MiB, original" 1.5 "$DATA/adversarial.bin" \
  "cat $DATA/adversarial.bin > /dev/null" "$CLI scan --method original $DATA/adversarial.bin > /dev/null" 8
row "Z zeros 256 MiB, original" 1.1 "$DATA/zeros.bin" "cat $DATA/zeros.bin > /dev/null" \
  "$CLI scan --method original $DATA/zeros.bin > /dev/null" 8
row "A random 1 GiB, alternate" 1.15 "$DATA/random.bin" "cat $DATA/random.bin > /dev/null" \
  "$CLI scan --method alternate $DATA/random.bin > /dev/null" 8
row "Z zeros 256 MiB, alternate" 1.15 "$DATA/zeros.bin" "cat $DATA/zeros.bin > /dev/null" \
  "$CLI scan --method alternate $DATA/zeros.bin > /dev/null" 8
row "D 1 MiB chunks 1 GiB, alternate" 0.1 "$DATA/chunks.bin" "cat $DATA/chunks.bin > /dev/null" \
  "$CLI scan --method alternate $DATA/chunks.bin > /dev/null" 8
# Extraction flushes its file to the disk before it replaces the
# destination, so the reference flushes its copy too.
row "extract 400 MiB chunk" 1.3 "$DATA/chunk.bin" \
  "cat $DATA/chunk.bin > $OUT/cat.wav && sync $OUT/cat.wav" \
  "$CLI extract --method alternate $DATA/chunk.bin 1 $OUT/chunk.wav > /dev/null" 32
row "A random 1 GiB, --formats all" 1.3 "$DATA/random.bin" "cat $DATA/random.bin > /dev/null" \
  "$CLI scan --formats all $DATA/random.bin > /dev/null" 16
row "A random 1 GiB, formats but mp3" 1.3 "$DATA/random.bin" "cat $DATA/random.bin > /dev/null" \
  "$CLI scan --formats wave,rifx,rf64,bw64,w64,aiff,au,voc,caf,flac,ogg $DATA/random.bin > /dev/null" 16
row "A random 1 GiB, --deep" 1.3 "$DATA/random.bin" "cat $DATA/random.bin > /dev/null" \
  "$CLI scan --deep $DATA/random.bin > /dev/null" 64
row "S ZIP of 40 deflated waves, --deep" 1.3 "$DATA/sounds.zip" "unzip -p $DATA/sounds.zip > /dev/null" \
  "$CLI scan --deep $DATA/sounds.zip > /dev/null" 64 "unzip -p"
row "S .tar.xz of the 40 waves, --deep" 1.3 "$DATA/sounds.tar.xz" "xz -dc $DATA/sounds.tar.xz > /dev/null" \
  "$CLI scan --deep $DATA/sounds.tar.xz > /dev/null" 64 "xz -dc"
for codec in gz:"gzip -dc" zst:"zstd -dc" xz:"xz -dc"; do
  row "L 40 MB tone in .${codec%%:*}, --deep" 1.5 "$DATA/tone40.wav.${codec%%:*}" \
    "${codec#*:} $DATA/tone40.wav.${codec%%:*} > /dev/null" \
    "$CLI scan --deep $DATA/tone40.wav.${codec%%:*} > /dev/null" 64 "${codec#*:}"
done
row "A random 1 GiB, scan --details" 1.2 "$DATA/random.bin" "$CLI scan $DATA/random.bin > /dev/null" \
  "$CLI scan --details --json $DATA/random.bin > /dev/null" 16 scan

# The measurements that are not file rows, skipped when ONLY picks rows.
whole() { [[ -z ${ONLY:-} ]]; }

whole && echo && echo "bench: system calls of the alternate walk over D's 1024 chunks (goal: <= 1 per chunk)"
whole && strace -f -c -e trace=pread64,read,newfstatat,fstat,lseek "$CLI" scan --method alternate \
  "$DATA/chunks.bin" 2>&1 >/dev/null | awk '$NF ~ /^(pread64|read|newfstatat|fstat|lseek)$/ {
    printf "  %-10s %6d\n", $NF, $4; calls += $4 } END { printf "  %-10s %6d\n", "all", calls }'

# Inputs beyond the table, made here and removed on exit: an 8 GiB sparse
# file (holes are read as fast as the kernel hands out zeros, and have no
# pages to cache: one state) and 10 million back-to-back headers, each a
# find, streamed out as they come.
truncate -s 8G "$OUT/sparse.img"
perl -e 'print "RIFF\x24\0\0\0WAVE" x 10_000_000' >"$OUT/headers.bin"
STATES=holes row "8 GiB sparse, scan --unlimited" 1.1 "$OUT/sparse.img" \
  "cat $OUT/sparse.img > /dev/null" "$CLI scan --unlimited $OUT/sparse.img > /dev/null" 16
row "10 M finds, scan --unlimited --jsonl" - "$OUT/headers.bin" "cat $OUT/headers.bin > /dev/null" \
  "$CLI scan --unlimited --jsonl $OUT/headers.bin > /dev/null" 16
whole && echo && echo "bench: the picture of a 10-minute find (goal <= 100 ms)" &&
  "$BUILD/bench/waveform_bench" --benchmark_min_time=1 2>/dev/null | grep '^BM_'

# Saving every find of A (the table holds 1000 of its 1024) against cat of
# the file plus tar writing the very same files into a fresh directory.
[[ ${ONLY:-extract} == *extract* ]] && "$CLI" extract --all "$DATA/random.bin" "$OUT/seed" > /dev/null &&
  tar -cf "$OUT/finds.tar" -C "$OUT/seed" .
row "extract --all, A's finds" 1.3 "$DATA/random.bin" \
  "cat $DATA/random.bin > /dev/null && rm -rf $OUT/ref && mkdir $OUT/ref && tar -xf $OUT/finds.tar -C $OUT/ref" \
  "rm -rf $OUT/all && $CLI extract --all $DATA/random.bin $OUT/all > /dev/null" 16

whole && [[ -x $BUILD/bench/inflate_bench ]] && echo &&
  echo "bench: raw inflate of a deflated sound (the deep search's: ISA-L)" &&
  "$BUILD/bench/inflate_bench" --benchmark_min_time=0.5 2>/dev/null | grep '^BM_'

whole && echo && echo "bench: position tests over one cached block" &&
  "$BUILD/bench/pattern_scan_bench" --benchmark_min_time=0.2 2>/dev/null | grep '^BM_'

if whole; then
  echo
  echo "bench: the player's Close while a sound plays, mean of 10 (goal: each <= 100 ms)"
  "$BUILD/bench/player_close_bench" 2>/dev/null | grep '^BM_'
fi
