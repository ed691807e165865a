#!/bin/sh
# Runs both converters on a fresh copy of the sample board:
#   run_demo.sh <areaxfer> <userxfer> <work folder> <show_results>
# Drive C: is <work folder>/C. Each converter first shows its plan
# (--dry-run); then areaxfer gets A (append) at both of its questions,
# userxfer Y at its overwrite question. At the end show_results shows what
# they wrote: the first lines of each DIR file, the directory list records
# and download path lines added, and the users in USERS. Exits non-zero
# when either converter does not end with exit code 0.
set -eu
areaxfer=$1
userxfer=$2
demo=$3
show=$4
board="$(cd "$(dirname "$0")" && pwd)/board"

rm -rf "$demo"
mkdir -p "$demo"
cp -R "$board/C" "$demo/C"
export SYSMIG_DRIVE_C="$demo/C"
cd "$demo/C/PCB"
# What the conference files hold before: the run appends after it.
dirListBefore=$(($(wc -c <MAIN/DIR.LST) / 96))
dlPathBefore=$(wc -l <MAIN/DLPATH.LST)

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

echo
echo "== what the conversions wrote"
for dirFile in GEN/*; do
  [ -f "$dirFile" ] || continue
  echo
  "$show" lines "C:\\PCB\\GEN\\${dirFile#GEN/}" 1 12
done
echo
"$show" dir-list 'C:\PCB\MAIN\DIR.LST' $((dirListBefore + 1))
echo
"$show" lines 'C:\PCB\MAIN\DLPATH.LST' $((dlPathBefore + 1))
echo
"$show" users 'C:\PCB\MAIN\USERS'

cat <<EOT

The sample board is in $demo/C (drive C:). The files:
  DIR files:            $demo/C/PCB/GEN/
  directory list file:  $demo/C/PCB/MAIN/DIR.LST
  download path list:   $demo/C/PCB/MAIN/DLPATH.LST
  users:                $demo/C/PCB/MAIN/USERS and USERS.INF
  report:               $demo/C/PCB/USERXFER.RPT
EOT
[ "$areaStatus" = 0 ] && [ "$userStatus" = 0 ]
