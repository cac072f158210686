#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer, UndefinedBehaviorSanitizer
# and the fuzzer's coverage) and runs each for a bounded time on a copy of its seed corpus:
#
#   bash scripts/fuzz.sh                 # every target, QV_FUZZ_SECONDS each
#   bash scripts/fuzz.sh fuzz_shortcut   # the targets named
#
# The targets run QV_FUZZ_JOBS (the core count) at a time. Without QV_FUZZ_SECONDS each runs 20 s,
# or less where that would keep the stage over two minutes: each round of targets gets an equal
# share of 120 s, never under 10 s (on 2 cores, 17 targets run in 9 rounds of 13 s).
#
# A crash, a leak, an input taking over a second or a process growing past 256 MB fails the run;
# the input that did it is kept under build/fuzz/findings/ and its log printed. The committed
# corpus is never changed: what a run finds is added to fuzz/corpus/ by hand, with the fix, and
# the input becomes a case of that parser's unit tests.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

parallel=${QV_FUZZ_JOBS:-$(nproc)}
build=build/fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DQV_WERROR=ON -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCHMARKS=OFF -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$build" --target qv_fuzz_targets

if (( $# > 0 )); then
  targets=("$@")
else
  mapfile -t targets < <(cd fuzz/corpus && ls)
fi

if [[ -n ${QV_FUZZ_SECONDS:-} ]]; then
  seconds=$QV_FUZZ_SECONDS
else
  rounds=$(( (${#targets[@]} + parallel - 1) / parallel ))
  seconds=$(( 120 / rounds ))
  if (( seconds > 20 )); then seconds=20; fi
  if (( seconds < 10 )); then seconds=10; fi
fi
echo "fuzz: ${#targets[@]} targets, $parallel at a time, $seconds s each"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$build/findings"
rm -rf "$findings"
mkdir -p "$findings"

# A smaller quarantine than ASan's 256 MB, so the 256 MB limit measures the parser, not the checker.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:quarantine_size_mb=16"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Writes "<target> ok|FAILED <executions/s> <coverage>" and keeps the log.
run_target() {
  local name=$1 dictionary=() corpus="$work/$1" log="$work/$1.log"
  case $name in
    fuzz_safetensors) dictionary=(-dict=fuzz/dictionaries/safetensors.dict) ;;
    fuzz_nemo_config) dictionary=(-dict=fuzz/dictionaries/nemo_config.dict) ;;
    fuzz_appcast) dictionary=(-dict=fuzz/dictionaries/appcast.dict) ;;
    fuzz_desktop_file) dictionary=(-dict=fuzz/dictionaries/desktop_file.dict) ;;
    fuzz_state_dict_pickle) dictionary=(-dict=fuzz/dictionaries/pickle.dict) ;;
    fuzz_model_config | fuzz_packed_weights | fuzz_vocabulary | fuzz_chat_reply | fuzz_task_reply | fuzz_notes_backup | \
    fuzz_tasks_backup | fuzz_key_vault | fuzz_shortcut | fuzz_meeting_record | fuzz_meeting_reply)
      dictionary=(-dict=fuzz/dictionaries/json.dict) ;;
  esac
  mkdir -p "$corpus"
  local status=ok
  if ! "$build/fuzz/$name" "${dictionary[@]}" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=256 \
      -malloc_limit_mb=256 -print_final_stats=1 -artifact_prefix="$findings/$name-" \
      "$corpus" "fuzz/corpus/$name" >"$log" 2>&1; then
    status=FAILED
  fi
  local rate coverage
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  echo "$name $status ${rate:-?} ${coverage:-?}"
}
export -f run_target
export build work findings seconds

printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_target {}' | sort >"$work/summary"
printf '%-26s %-7s %10s %9s\n' target result 'execs/s' coverage
while read -r name status rate coverage; do
  printf '%-26s %-7s %10s %9s\n' "$name" "$status" "$rate" "$coverage"
done <"$work/summary"

if grep -q ' FAILED ' "$work/summary"; then
  while read -r name status _; do
    if [[ $status == FAILED ]]; then
      echo "--- $name"
      tail -n 60 "$work/$name.log"
    fi
  done <"$work/summary"
  echo "fuzz: a target failed; its input is under $findings" >&2
  exit 1
fi
