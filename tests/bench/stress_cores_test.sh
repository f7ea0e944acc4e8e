#!/usr/bin/env bash
# Where the stress harness finds a run's core for each way the kernel may keep it, what it says
# once where it cannot read them, and one run of the harness whose program leaves its core
# where only that search finds it: the harness must print every thread's backtrace from it.
# Usage: stress_cores_test.sh <C compiler>
set -u
cc=${1:-cc}
bench=$(cd "$(dirname "$0")/../../bench" && pwd)
tmp=$(mktemp -d /tmp/quelb-stress-cores.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
source "$bench/stress_cores.sh" || exit 1

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Stand-ins for the tools of systems whose cores go to a pipe: coredumpctl has the core of pid
# 4242 only, and of pid 4244 from its second call on (a core still being stored);
# apport-unpack writes a report's fields as files, as apport's does.
mkdir -p "$tmp/bin"
cat >"$tmp/bin/coredumpctl" <<'TOOL'
#!/bin/bash
while [ "${1:0:2}" = -- ]; do options="${options:-}$1 "; shift; done
[ "$1" = dump ] && [ "$3" = -o ] || { echo "stand-in: $*" >&2; exit 2; }
calls="$(dirname "$4")/coredumpctl-calls"
echo "${options:-}$2" >>"$calls"
if [ "$2" = 4242 ] || { [ "$2" = 4244 ] && [ "$(grep -c 4244 "$calls")" -ge 2 ]; }; then
  echo "core of $2" >"$4"
  exit 0
fi
echo "No coredumps found." >&2
exit 1
TOOL
cat >"$tmp/bin/apport-unpack" <<'TOOL'
#!/bin/bash
mkdir "$2" || exit 1
printf 'Name:\tquelb\nPid:\t%s\n' "$(sed -n 's/^Pid: //p' "$1")" >"$2/ProcStatus"
echo "core in $1" >"$2/CoreDump"
TOOL
chmod +x "$tmp/bin/coredumpctl" "$tmp/bin/apport-unpack"
export PATH="$tmp/bin:$PATH"
stress_core_wait=0
stress_apport_crash_dir=$tmp/crash stress_apport_core_dir=$tmp/apport-cores
mkdir -p "$tmp/crash" "$tmp/apport-cores"
uid=$(id -ru) gid=$(id -rg) host=$(uname -n)

# Rows: pattern # core_uses_pid # program # files there before the search (";" between) #
# the core expected ("" where there is none) # what the search says where there is none.
# In the patterns and names, @run is the run's folder and @cores another; the process is 4242.
rows=(
  "core#0#/opt/games/quelb#core#core#"
  "core.%p#0#/opt/games/quelb#core;core.4241;core.4242#core.4242#"
  "core#1#/opt/games/quelb#core;core.4241;core.4242#core.4242#"
  "core.%p#1#/opt/games/quelb#core.4242;core.4242.4242#core.4242#"
  "@cores/core.%e.%p#0#/opt/games/quelb-stress-program#@cores/core.quelb-stress-pr.4242;@cores/core.quelb-stress-program.4242;@cores/core.quelb-stress-pr.4241#@cores/core.quelb-stress-pr.4242#"
  "@cores/%e-%p#1#/opt/games/quelb#@cores/quelb-4242.4242;@cores/quelb-4242#@cores/quelb-4242#"
  "cores/core.%t.%s.%p#0#/opt/games/quelb#cores/core.1765850000.6.4241;cores/core.1765850000.6.4242#cores/core.1765850000.6.4242#"
  "@cores/core.%t#0#/opt/games/quelb#@cores/core.1765850001;@cores/core.1765850009;@cores/core.1765850005#@cores/core.1765850005#"
  "core.%h.%u.%g.%%.%p#0#/opt/games/quelb#core.$host.$uid.$gid.%.4242;core.$host.$uid.$gid.%.4241#core.$host.$uid.$gid.%.4242#"
  "core.%e.%p#0#/opt/games/quelb#core.scene worker.4242;core.quelb.4241#core.scene worker.4242#"
  "core.%E.%f#0#/opt/games/quelb#core.!opt!games!quelb.quelb#core.!opt!games!quelb.quelb#"
  "core.%p#0#/opt/games/quelb#core;core.4241##no core at"
  "|/usr/lib/systemd/systemd-coredump %P %u %g %s %t %c %h#0#/opt/games/quelb##core.4242#"
  "|/usr/share/apport/apport -p%p -s%s -c%c -d%d -P%P -u%u -g%g -- %E#0#/opt/games/quelb#@crash/_opt_games_quelb.$uid.crash#apport-report/CoreDump#"
  "|/usr/share/apport/apport %p %s %c %d %P %E#0#/opt/games/quelb#@apport/core._opt_games_quelb.$uid.1234abcd.4242.1765850000;@apport/core._opt_games_quelb.$uid.1234abcd.4241.1765850000#@apport/core._opt_games_quelb.$uid.1234abcd.4242.1765850000#"
  "|/usr/share/apport/apport %p %s %c %d %P %E#0#/opt/games/quelb#core.4242;core#core#"
  "|/usr/share/apport/apport %p %s %c %d %P %E#0#/opt/games/elsewhere#core.4242##unpackaged=true"
  "|/usr/libexec/crash-catcher %p#0#/opt/games/quelb#core;core.4242##cores go to /usr/libexec/crash-catcher, which the harness cannot read"
  "|/bin/false#0#/opt/games/quelb#core.4242##cores go to /bin/false, which the harness cannot read"
)
n=0
for row in "${rows[@]}"; do
  n=$((n + 1))
  IFS='#' read -r pattern uses_pid binary files expected said <<<"$row"
  run=$tmp/row-$n/run cores=$tmp/row-$n/cores
  rm -rf "$tmp/crash"/* "$tmp/apport-cores"/*
  mkdir -p "$run" "$cores"
  at() {
    local s=${1//@cores/$cores}
    s=${s//@crash/$tmp/crash}
    s=${s//@apport/$tmp/apport-cores}
    [ "${s:0:1}" = / ] || s=$run/$s
    printf '%s' "$s"
  }
  pattern=${pattern//@cores/$cores}
  IFS=';' read -r -a made <<<"$files"
  k=0
  for f in "${made[@]}"; do  # each newer than the one before
    k=$((k + 1))
    mkdir -p "$(dirname "$(at "$f")")"
    echo "a core" >"$(at "$f")"
    touch -d "@$((1765850000 + k))" "$(at "$f")"
  done
  # The apport report names the pid of its crash in its ProcStatus.
  [ -f "$tmp/crash/_opt_games_quelb.$uid.crash" ] && echo "Pid: 4242" >"$tmp/crash/_opt_games_quelb.$uid.crash"
  got=$(core_find "$pattern" "$uses_pid" "$run" 4242 "$binary")
  status=$?
  if [ -n "$expected" ]; then
    want=$(at "$expected")
    [ $status -eq 0 ] && [ "$got" = "$want" ] && [ -s "$got" ] ||
      fail "row $n ($pattern, uses_pid $uses_pid): found '$got' (status $status), not '$want'"
  else
    [ $status -ne 0 ] && [[ $got == *"$said"* ]] ||
      fail "row $n ($pattern, uses_pid $uses_pid): said '$got' (status $status), not '$said'"
  fi
done

# A core the pipe's helper is still storing is waited for, and none is taken from before the
# run's start (the time of its pid file).
run=$tmp/wait/run
mkdir -p "$run"
echo 4244 >"$run/pid"
touch -d @1765850000 "$run/pid"
got=$(stress_core_wait=600 core_find "|/lib/systemd/systemd-coredump %P" 0 "$run" 4244 /opt/games/quelb)
[ "$got" = "$run/core.4244" ] && grep -qx "core of 4244" "$got" ||
  fail "coredumpctl's core stored late: found '$got'"
[ "$(sort -u "$run/coredumpctl-calls")" = "--no-pager --since=@1765850000 4244" ] ||
  fail "coredumpctl was asked for: $(cat "$run/coredumpctl-calls")"
got=$(core_find "|/lib/systemd/systemd-coredump %P" 0 "$run" 4243 /opt/games/quelb)
[[ $got == *"No coredumps found."* ]] || fail "coredumpctl without a core: said '$got'"
[ -f "$run/core.4243" ] && fail "coredumpctl without a core left $run/core.4243"
echo "Pid: 4241" >"$tmp/crash/_opt_games_quelb.$uid.crash"
got=$(core_find "|/usr/share/apport/apport %p" 0 "$run" 4242 /opt/games/quelb)
[[ $got == *"earlier crash"* ]] || fail "apport's report of another crash: said '$got'"

# Said once before the runs: nothing where the cores can be read, else why and how to change it.
fix="sysctl -w kernel.core_pattern=core"
notice() { HOME=$tmp/home core_notice "$1" 0 /opt/games/quelb; }
mkdir -p "$tmp/home/.config/apport"
if [ "$(ulimit -H -c)" = unlimited ]; then
  for pattern in core core.%p "$tmp/core.%e.%p" "|/usr/lib/systemd/systemd-coredump %P"; do
    [ -z "$(notice "$pattern")" ] || fail "notice for '$pattern': $(notice "$pattern")"
  done
  printf '[main]\nunpackaged = true\n' >"$tmp/home/.config/apport/settings"
  [ -z "$(notice "|/usr/share/apport/apport %p")" ] || fail "notice for apport that keeps every core"
  rm "$tmp/home/.config/apport/settings"
else
  [[ $(notice core) == *"ulimit -H -c"* ]] || fail "no word on the hard limit of core files: $(notice core)"
fi
notices=(
  "|/usr/libexec/crash-catcher %p|cores go to /usr/libexec/crash-catcher, which the harness cannot read"
  "|/usr/share/apport/apport %p|as no package installed it"
  "/no-such-folder/core.%p|cannot write cores into /no-such-folder"
  "|kernel.core_pattern is empty"
)
for row in "${notices[@]}"; do
  pattern=${row%|*} said=${row##*|}
  got=$(notice "$pattern")
  [ "$(wc -l <<<"$got")" -eq 1 ] && [[ $got == *"$said"* ]] && [[ $got == *"$fix"* ]] ||
    fail "notice for '$pattern': '$got'"
done
got=$(stress_coredumpctl=$tmp/no-such-tool notice "|/usr/lib/systemd/systemd-coredump %P")
[[ $got == *"coredumpctl is not installed"* ]] && [[ $got == *"$fix"* ]] || fail "notice without coredumpctl: '$got'"
got=$(stress_apport_unpack=$tmp/no-such-tool notice "|/usr/share/apport/apport %p")
[[ $got == *"apport-unpack is not installed"* ]] || fail "notice without apport-unpack: '$got'"

# The harness end to end: a program of three threads has gdb write its core where the pattern
# in a file of the test's says (the kernel's own pattern stays as it is), then ends by SIGABRT
# with a core limit of 0, so that the kernel writes none of its own.
cat >"$tmp/crasher.c" <<'PROGRAM'
#define _GNU_SOURCE
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

static pthread_barrier_t started;

static void *crasher_worker(void *unused) {
  (void)unused;
  pthread_barrier_wait(&started);
  for (;;) pause();
}

int main(void) {
  pthread_t threads[2];
  pthread_barrier_init(&started, NULL, 3);
  for (int i = 0; i < 2; i++) pthread_create(&threads[i], NULL, crasher_worker, NULL);
  pthread_barrier_wait(&started);
  prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
  char pid[16];
  snprintf(pid, sizeof pid, "%d", (int)getpid());
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execlp("gcore", "gcore", "-o", getenv("CRASHER_CORE"), pid, (char *)NULL);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  fprintf(stderr, "crasher: gcore ended with %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  abort();
}
PROGRAM
"$cc" -g -O0 -pthread -o "$tmp/crasher" "$tmp/crasher.c" || { echo "FAIL: the crasher does not compile" >&2; exit 1; }
mkdir -p "$tmp/harness-cores"
echo "$tmp/harness-cores/core.%e.%p" >"$tmp/core_pattern"
echo 0 >"$tmp/core_uses_pid"
STRESS_CORE_PATTERN_FILE=$tmp/core_pattern STRESS_CORE_USES_PID_FILE=$tmp/core_uses_pid \
  CRASHER_CORE=$tmp/harness-cores/core.crasher \
  bash "$bench/stress_runs.sh" -n 1 -j 1 -c 1 -p 0 -l none -t 1 -o "$tmp/harness" "$tmp/crasher" >"$tmp/harness.log" 2>&1
status=$?
log=$(cat "$tmp/harness.log")
[ $status -eq 1 ] || fail "the harness ended with $status, not 1 for an abnormal run"
for want in "run 1 (processors 0-0): abnormal: signal ABRT" "crasher: gcore ended with 0" \
            "backtraces from the core $tmp/harness-cores/core.crasher." "Thread 3 " "Thread 2 " "Thread 1 " \
            "in crasher_worker (" "in main ()" "1 runs, 0 of them 1 s at the title, 0 into play, 1 abnormal"; do
  [[ $log == *"$want"* ]] || fail "the harness's output lacks '$want'"
done
[ "$(grep -c "in crasher_worker (" <<<"$log")" -eq 2 ] || fail "the harness's output lacks a worker's backtrace"
if [ $failures -gt 0 ]; then
  echo "the harness said:" >&2
  cat "$tmp/harness.log" >&2
  exit 1
fi
echo "ok: ${#rows[@]} patterns, the notices, and a run's backtraces from a core only the pattern names"
