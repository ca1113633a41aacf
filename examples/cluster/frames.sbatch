#!/usr/bin/env bash
# One shard of a `tressor frames` run per task of a Slurm job array: the N tasks of the array
# together write exactly the files one run of the whole range writes.
#
#   sbatch --array=1-8 examples/cluster/frames.sbatch [SCENE [FROM [TO [OUT_DIR]]]]
#
# Each argument may come from the environment instead (an argument wins), else its default:
#   SCENE    TRESSOR_SCENE    examples/heart_flow.json
#   FROM     TRESSOR_FROM     0
#   TO       TRESSOR_TO       119
#   OUT_DIR  TRESSOR_OUT_DIR  frames
#            TRESSOR_FORMAT   svg   (json, svg or obj)
#            TRESSOR          build/release/app/tressor   (the program)
#            TRESSOR_SHARDS   (unset)
# Relative paths are taken from the folder sbatch was run in. Every name must be readable on
# the node that runs the task (a shared file system), and OUT_DIR writable there.
#
# Without TRESSOR_SHARDS the array may start at any index (0-7 or 1-8) but must be contiguous
# with step 1: task i of the array is shard i - min + 1 of the array's task count. With
# TRESSOR_SHARDS=N the task's index is the shard itself, 1..N, so that some shards of a run can
# be run again alone: TRESSOR_SHARDS=8 sbatch --array=3,7 examples/cluster/frames.sbatch ...
#SBATCH --job-name=tressor-frames
#SBATCH --array=1-8
#SBATCH --ntasks=1
#SBATCH --output=tressor-frames-%A_%a.out
set -euo pipefail

fail() {
  echo "frames.sbatch: $*" >&2
  exit 2
}

scene=${1:-${TRESSOR_SCENE:-examples/heart_flow.json}}
from=${2:-${TRESSOR_FROM:-0}}
to=${3:-${TRESSOR_TO:-119}}
out_dir=${4:-${TRESSOR_OUT_DIR:-frames}}
format=${TRESSOR_FORMAT:-svg}
program=${TRESSOR:-build/release/app/tressor}

[ -n "${SLURM_ARRAY_TASK_ID:-}" ] || fail "not a task of a job array: submit with sbatch --array=1-N"
task=$SLURM_ARRAY_TASK_ID
if [ -n "${TRESSOR_SHARDS:-}" ]; then
  count=$TRESSOR_SHARDS
  [[ "$count" =~ ^[1-9][0-9]*$ ]] || fail "TRESSOR_SHARDS=$count is not a count of shards"
  [ "$task" -ge 1 ] && [ "$task" -le "$count" ] ||
    fail "with TRESSOR_SHARDS=$count the array's indexes are the shards, 1-$count (this task is $task)"
  shard=$task
else
  count=${SLURM_ARRAY_TASK_COUNT:?}
  lowest=${SLURM_ARRAY_TASK_MIN:?}
  highest=${SLURM_ARRAY_TASK_MAX:?}
  step=${SLURM_ARRAY_TASK_STEP:-1}
  # A gap in the array (1-8:2, 1,3,7) would leave the frames of the missing shards unwritten.
  if [ "$step" != 1 ] || [ $((highest - lowest + 1)) -ne "$count" ]; then
    fail "the array must be contiguous with step 1 (it is $lowest-$highest:$step with $count tasks; TRESSOR_SHARDS=N runs chosen shards of N)"
  fi
  shard=$((task - lowest + 1))
fi

cd "${SLURM_SUBMIT_DIR:-.}"
[ -x "$program" ] || fail "$program: no such program (set TRESSOR to the tressor program)"
[ -f "$scene" ] || fail "$scene: no such scene file"

echo "frames.sbatch: shard $shard/$count of $scene, frames $from..$to, into $out_dir on $(hostname)"
exec "$program" frames "$scene" --from "$from" --to "$to" --out-dir "$out_dir" \
  --format "$format" --shard "$shard/$count"
