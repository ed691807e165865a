#!/bin/sh
# Runs both converters on a fresh copy of the sample board:
#   run_demo.sh <areaxfer> <userxfer> <work folder>
# Drive C: is <work folder>/C. Each converter first shows its plan
# (--dry-run); then areaxfer gets A (append) at both of its questions,
# userxfer Y at its overwrite question. Exits non-zero when either
# converter does not end with exit code 0.
set -eu
areaxfer=$1
userxfer=$2
demo=$3
board="$(cd "$(dirname "$0")" && pwd)/board"

rm -rf "$demo"
mkdir -p "$demo"
cp -R "$board/C" "$demo/C"
export SYSMIG_DRIVE_C="$demo/C"
cd "$demo/C/PCB"

# First the plans: what each converter would do, with nothing written.
echo "== areaxfer --dry-run"
"$areaxfer" --dry-run </dev/null || true
echo
echo "== userxfer --dry-run"
"$userxfer" --dry-run </dev/null || true
echo
echo "== the conversions"

areaStatus=0
printf 'AA' | "$areaxfer" || areaStatus=$?
echo
echo "areaxfer ended with exit code $areaStatus"
userStatus=0
printf 'Y\n' | "$userxfer" || userStatus=$?
echo
echo "userxfer ended with exit code $userStatus"

cat <<EOT

The sample board is in $demo/C (drive C:). Results:
  DIR files:            $demo/C/PCB/GEN/
  directory list file:  $demo/C/PCB/MAIN/DIR.LST
  download path list:   $demo/C/PCB/MAIN/DLPATH.LST
  users:                $demo/C/PCB/MAIN/USERS and USERS.INF
  report:               $demo/C/PCB/USERXFER.RPT
EOT
[ "$areaStatus" = 0 ] && [ "$userStatus" = 0 ]
