# shellcheck shell=bash
# Shared pieces of the benchmark and match scripts; sourced, not run.
#   REPO              the checkout that holds this tools/ directory
#   MORVALA_BUILD_DIR the build directory the scripts take the engine binaries from (default
#                     REPO/build, where `make` puts them); MORVALA_BIN, MORVALA_PERFT_BIN and
#                     MORVALA_BENCH_BIN override single binaries.

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
MORVALA_BUILD_DIR=${MORVALA_BUILD_DIR:-$REPO/build}
MORVALA_BIN=${MORVALA_BIN:-$MORVALA_BUILD_DIR/morvala}
MORVALA_PERFT_BIN=${MORVALA_PERFT_BIN:-$MORVALA_BUILD_DIR/morvala-perft}
MORVALA_BENCH_BIN=${MORVALA_BENCH_BIN:-$MORVALA_BUILD_DIR/morvala-bench}

die() {
  echo "$(basename "$0"): $*" >&2
  exit 1
}

# require_binary PATH: stops with a hint when an engine binary has not been built.
require_binary() {
  [ -x "$1" ] || die "$1 not found or not executable (run 'make' first, or set MORVALA_BUILD_DIR)"
}

# find_cutechess: prints the cutechess-cli to run: $CUTECHESS when set, else the first on PATH,
# else the one ../shared/cutechess/build.sh builds beside the checkout; stops with a hint when
# there is none. Call it as cutechess=$(find_cutechess) || exit 1.
find_cutechess() {
  if [ -n "${CUTECHESS:-}" ]; then
    [ -x "$CUTECHESS" ] || die "CUTECHESS=$CUTECHESS is not an executable"
    echo "$CUTECHESS"
    return 0
  fi
  if command -v cutechess-cli; then return 0; fi
  if [ -x "$REPO/../shared/cutechess/build.sh" ]; then
    "$REPO/../shared/cutechess/build.sh" || die "cutechess-cli could not be built"
    return 0
  fi
  die "no cutechess-cli: put one on PATH or name it with CUTECHESS=/path/to/cutechess-cli"
}

_apt_updated=0

# install_missing PATH=PACKAGE...: installs, with apt-get and without questions, the Debian
# package of every PATH (a program or another file the package brings) that does not exist
# yet. Nothing happens when all are there.
install_missing() {
  local entry missing=()
  for entry in "$@"; do
    [ -e "${entry%%=*}" ] || missing+=("${entry#*=}")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || die "packages ${missing[*]} are missing and this is not root"
    sudo=(sudo)
  fi
  echo "installing missing packages: ${missing[*]}"
  if [ "$_apt_updated" -eq 0 ]; then
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq || return 1
    _apt_updated=1
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" \
    </dev/null || return 1
  for entry in "$@"; do
    [ -e "${entry%%=*}" ] || die "${entry%%=*} is still missing after installing ${entry#*=}"
  done
}

# now_seconds: the wall clock with microseconds, for timing whole commands.
now_seconds() {
  echo "$EPOCHREALTIME"
}

# calc EXPRESSION: floating-point arithmetic through awk (bash has integers only).
calc() {
  awk "BEGIN { printf \"%.6f\", ($1) }"
}

# setup_error MESSAGE: the script could not set up what it runs (exit status 2, not 1, which
# the scripts keep for a failed check).
setup_error() {
  echo "$(basename "$0"): $*" >&2
  exit 2
}

# start_display DISPLAY_FILE LOG_FILE: a private Xvfb server; it picks a free display number
# itself and writes it into DISPLAY_FILE. Sets xvfb_pid and display.
start_display() {
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$1" >"$2" 2>&1 &
  xvfb_pid=$!
  local i
  for ((i = 0; i < 100; i++)); do
    [ -s "$1" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || setup_error "Xvfb did not start: $(tail -3 "$2")"
    sleep 0.1
  done
  display=$(tr -dc 0-9 <"$1")
  [ -n "$display" ] || setup_error "Xvfb gave no display number"
}

# write_launcher PATH STDERR_LOG: a script at PATH that runs MorVala with its standard error
# appended to STDERR_LOG and, when the engine process ends, writes its exit status into its
# output, where xboard's debug log records it: xboard itself reports a dead engine only as a
# loss on time.
write_launcher() {
  cat >"$1" <<LAUNCHER
#!/usr/bin/env bash
$(printf '%q' "$MORVALA_BIN") "\$@" 2>>$(printf '%q' "$2")
status=\$?
echo "# morvala-launcher: engine process exited with status \$status"
exit \$status
LAUNCHER
  chmod +x "$1"
}

# stop_group PGID: ends a process group (xboard with its engines; an engine that hangs can
# outlive xboard, and xboard can linger after a TERM, hence the KILL a second later).
stop_group() {
  if [ -n "$1" ] && kill -0 -- "-$1" 2>/dev/null; then
    kill -TERM -- "-$1" 2>/dev/null
    sleep 1
    kill -KILL -- "-$1" 2>/dev/null
  fi
}

# require_match_tools OPPONENT: the built engine, and xboard, Xvfb and python3 (the match
# report), with fairymax when it is the opponent; installed when missing.
require_match_tools() {
  [ -x "$MORVALA_BIN" ] || setup_error "$MORVALA_BIN not found (run 'make' first, or set MORVALA_BUILD_DIR)"
  local wanted=(/usr/games/xboard=xboard /usr/bin/Xvfb=xvfb /usr/bin/python3=python3)
  [ "$1" = /usr/games/fairymax ] && wanted+=(/usr/games/fairymax=fairymax)
  install_missing "${wanted[@]}" || setup_error "cannot install ${wanted[*]}"
}

# clock_seconds MINUTES[:SECONDS]: the clock of a time control in seconds.
clock_seconds() {
  local secs=$((10#${1%%:*} * 60))
  [[ $1 == *:* ]] && secs=$((secs + 10#${1#*:}))
  echo "$secs"
}
