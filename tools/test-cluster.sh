#!/usr/bin/env bash
# Runs examples/cluster/frames.sbatch on a one-node Slurm cluster of this machine and checks
# that the job array writes the same files, byte for byte, as one local `tressor frames` run.
#
# Installs Debian's slurm-wlm and munge when they are missing (apt-get; through sudo when not
# root; the daemons need root, so the script then runs itself through sudo). Everything the
# cluster uses lives in one temporary folder: its slurm.conf (SLURM_CONF), a munge key made
# for the run, the daemons' sockets, pid files, logs and state. The controller and the node
# daemon listen on free loopback ports. A system-wide Slurm or munge, if the machine has one,
# is neither read nor touched. The daemons are stopped again however the run ends.
#
#   tools/test-cluster.sh [PROGRAM]    (default build/release/app/tressor)
# Environment: SCENE (examples/heart_flow.json), FROM (0), TO (119), SHARDS (7),
# FORMAT (svg), WAIT_SECONDS (300), KEEP=1 keeps the temporary folder.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$repo/build/release/app/tressor}")
scene=$(realpath "${SCENE:-$repo/examples/heart_flow.json}")
from=${FROM:-0}
to=${TO:-119}
shards=${SHARDS:-7}
format=${FORMAT:-svg}
wait_seconds=${WAIT_SECONDS:-300}
job_script=$repo/examples/cluster/frames.sbatch

say() { echo "test-cluster: $*"; }
die() {
  echo "test-cluster: $*" >&2
  exit 1
}

[ -x "$program" ] || die "$program: no such program (run make build)"

# The packages, only when missing.
missing=()
for p in slurm-wlm munge python3; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if [ "$(id -u)" -ne 0 ]; then
  exec sudo env SCENE="$scene" FROM="$from" TO="$to" SHARDS="$shards" FORMAT="$format" \
    WAIT_SECONDS="$wait_seconds" KEEP="${KEEP:-}" bash "$0" "$program"
fi

started=$(date +%s)
tmp=$(mktemp -d /tmp/tressor-cluster.XXXXXX)
chmod 0755 "$tmp"  # munged runs as the munge user and must reach its own folder
conf=$tmp/slurm.conf

ctld_pid="" slurmd_pid="" munged_pid=""
# Stops what this run started, by the ids it recorded, and removes the folder.
cleanup() {
  local status=$?
  trap - EXIT INT TERM
  if [ -n "$ctld_pid" ] && kill -0 "$ctld_pid" 2>/dev/null; then
    # Jobs still running are cancelled first, while the controller can hear their steps end.
    scancel --quiet 2>/dev/null || true
    for _ in $(seq 50); do
      [ -z "$(squeue --noheader 2>/dev/null)" ] && break
      sleep 0.2
    done
  fi
  local pid environ
  for pid in "$slurmd_pid" "$ctld_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  for _ in $(seq 50); do
    { [ -n "$slurmd_pid" ] && kill -0 "$slurmd_pid" 2>/dev/null; } ||
      { [ -n "$ctld_pid" ] && kill -0 "$ctld_pid" 2>/dev/null; } || break
    sleep 0.2
  done
  # What is left (a daemon that did not stop, job steps, which outlive slurmd) carries this
  # run's SLURM_CONF, and nothing that this run did not start does: munged is started before
  # it is set.
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$pid" = $$ ] && continue
    if { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qxF "SLURM_CONF=$conf"; then
      kill -9 "$pid" 2>/dev/null || true
    fi
  done
  for pid in "$slurmd_pid" "$ctld_pid"; do
    [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
  done
  if [ -n "$munged_pid" ]; then
    kill "$munged_pid" 2>/dev/null || true
    wait "$munged_pid" 2>/dev/null || true
  fi
  if [ "$status" -ne 0 ]; then
    for log in "$tmp"/log/*.log "$tmp"/job/*.out; do
      [ -s "$log" ] || continue
      echo "---- $log (last lines)" >&2
      tail -n 20 "$log" >&2
    done
  fi
  if [ "${KEEP:-}" = 1 ]; then say "kept $tmp"; else rm -rf "$tmp"; fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# munged wants its key, log and seed in a folder of its own, and its socket in one that
# everyone may enter.
mkdir -p "$tmp"/{log,ctld-state,slurmd-spool,job,local,cluster} "$tmp/munge" "$tmp/munge-run"
chown munge:munge "$tmp/munge" "$tmp/munge-run"
chmod 0700 "$tmp/munge"
chmod 0755 "$tmp/munge-run"

# munge: a key of this run's own, readable by the munge user only.
mungekey --create --keyfile="$tmp/munge/munge.key"
chown munge:munge "$tmp/munge/munge.key"
chmod 0400 "$tmp/munge/munge.key"
socket=$tmp/munge-run/munge.socket
setpriv --reuid=munge --regid=munge --clear-groups \
  munged --foreground --socket="$socket" --key-file="$tmp/munge/munge.key" \
  --pid-file="$tmp/munge-run/munged.pid" --log-file="$tmp/munge/munged.log" \
  --seed-file="$tmp/munge/munged.seed" >"$tmp/log/munged.out.log" 2>&1 &
munged_pid=$!
for _ in $(seq 100); do
  [ -S "$socket" ] && break
  kill -0 "$munged_pid" 2>/dev/null || die "munged stopped: $(cat "$tmp/log/munged.out.log" "$tmp/munge/munged.log" 2>/dev/null)"
  sleep 0.1
done
[ -S "$socket" ] || die "munged did not open $socket"
munge --socket="$socket" -n | unmunge --socket="$socket" >/dev/null || die "munge does not round-trip"

# Two free loopback ports, one for the controller and one for the node daemon.
export SLURM_CONF=$conf
read -r ctld_port slurmd_port < <(python3 - <<'EOF'
import socket
held = [socket.socket() for _ in range(2)]
for s in held:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in held))
EOF
)

node=$(hostname -s)
cpus=$(nproc)
cat >"$SLURM_CONF" <<EOF
# One-node cluster of tools/test-cluster.sh, made for one run.
ClusterName=tressor-test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$tmp/ctld-state
SlurmdSpoolDir=$tmp/slurmd-spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/log/slurmctld.log
SlurmdLogFile=$tmp/log/slurmd.log
PlugStackConfig=$tmp/plugstack.conf
ProctrackType=proctrack/pgid
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MailProg=/bin/true
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
SlurmctldTimeout=30
SlurmdTimeout=30
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
: >"$tmp/plugstack.conf"

slurmctld -D -c -i -f "$SLURM_CONF" >"$tmp/log/slurmctld.out.log" 2>&1 &
ctld_pid=$!
slurmd -D -f "$SLURM_CONF" -N "$node" >"$tmp/log/slurmd.out.log" 2>&1 &
slurmd_pid=$!

# Ready when the node is idle in the controller's eyes.
state=""
for _ in $(seq 300); do
  kill -0 "$ctld_pid" 2>/dev/null || die "slurmctld stopped"
  kill -0 "$slurmd_pid" 2>/dev/null || die "slurmd stopped"
  state=$(sinfo --noheader --nodes="$node" --format=%T 2>/dev/null || true)
  [ "$state" = idle ] && break
  sleep 0.2
done
[ "$state" = idle ] || die "the node did not come up (state: ${state:-none})"
say "one-node cluster up on $node ($cpus CPUs), ports $ctld_port/$slurmd_port, in $tmp"

# The job array, and the same range run here in one go.
count=$((to - from + 1))
say "submitting $shards shards of $(basename "$scene"), frames $from..$to"
job_started=$(date +%s)
job=$(TRESSOR=$program TRESSOR_FORMAT=$format sbatch --parsable --array="1-$shards" --chdir="$tmp/job" \
  --output="$tmp/job/%A_%a.out" "$job_script" "$scene" "$from" "$to" "$tmp/cluster")
job=${job%%;*}
# Done when the controller holds none of its tasks pending or running; each must then have
# completed with status 0 (the controller keeps finished jobs for MinJobAge, 300 s).
while [ -n "$(squeue --noheader --jobs="$job" --states=PENDING,RUNNING,COMPLETING,CONFIGURING 2>&1)" ]; do
  kill -0 "$ctld_pid" 2>/dev/null || die "slurmctld stopped"
  [ $(($(date +%s) - job_started)) -lt "$wait_seconds" ] || die "the job array did not end in $wait_seconds s"
  sleep 0.2
done
scontrol --oneliner show job "$job" >"$tmp/job.states"
completed=$(grep -c 'JobState=COMPLETED .*ExitCode=0:0' "$tmp/job.states" || true)
[ "$completed" -eq "$shards" ] ||
  die "$completed of $shards array tasks completed: $(grep -o 'JobId=[^ ]* ArrayJobId=[^ ]* ArrayTaskId=[^ ]*\|JobState=[^ ]*\|ExitCode=[^ ]*' "$tmp/job.states" | paste -sd ' ')"
job_seconds=$(($(date +%s) - job_started))

"$program" frames "$scene" --from "$from" --to "$to" --out-dir "$tmp/local" --format "$format" \
  2>"$tmp/log/local.log" || die "the local run failed: $(cat "$tmp/log/local.log")"

# Same names, and every file the same bytes.
(cd "$tmp/local" && ls -A) >"$tmp/local.list"
(cd "$tmp/cluster" && ls -A) >"$tmp/cluster.list"
diff -u "$tmp/local.list" "$tmp/cluster.list" >&2 || die "the job array wrote other files than the local run"
files=$(wc -l <"$tmp/local.list")
[ "$files" -eq "$count" ] || die "$files files for $count frames"
while read -r name; do
  cmp "$tmp/local/$name" "$tmp/cluster/$name" || die "$name differs from the local run"
done <"$tmp/local.list"

say "ok: $files files from a job array of $shards tasks match the local run byte for byte" \
  "(job array ${job_seconds}s, whole test $(($(date +%s) - started))s)"
