#!/bin/sh
# Installs the build into a fresh prefix and checks what a sysop gets there:
# the installed programs convert the sample board reading FILE_ID.DIZ inside
# the program with no archiver on PATH (a FILE_ID.DIZ text lands in a DIR
# file), nothing else is installed beside them, and the manual pages and
# the sample settings file are in place.
#   check_install.sh <build folder> <scratch folder>
set -eu
build=$1
scratch=$2
prefix="$scratch/prefix"
rm -rf "$scratch"
mkdir -p "$scratch"
cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/areaxfer bin/userxfer share/man/man1/areaxfer.1 share/man/man1/userxfer.1 \
            share/doc/sysmig/SYSMIG.INI; do
  [ -e "$prefix/$file" ] || { echo "missing after install: $file"; exit 1; }
done
[ ! -e "$prefix/libexec" ] || { echo "installed into libexec: $(ls -R "$prefix/libexec")"; exit 1; }

# Only the built-in readers can serve the archives: PATH has no PKUNZIP.
PATH=/usr/bin:/bin "$(dirname "$0")/run_demo.sh" "$prefix/bin/areaxfer" "$prefix/bin/userxfer" \
  "$scratch/demo" "$build/examples/show_results" >/dev/null
grep -q "Automatic Read Command Help" "$scratch/demo/C/PCB/GEN/NEWFILES" ||
  { echo "installed areaxfer took no FILE_ID.DIZ description"; exit 1; }

if command -v man >/dev/null 2>&1; then
  for page in areaxfer userxfer; do
    MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1" 2>/dev/null | grep -q "EXIT STATUS" ||
      { echo "man -l cannot show $page.1"; exit 1; }
  done
fi
echo "install checked in $prefix"
