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
