# Shared part of the archiver stand-ins, sourced by PKUNZIP, ARJ, LHARC and
# PKXARC. Each of them defines
#   extract DIR PATTERN...   runs its archiver to pull the members matching
#                            the patterns out of $ARCHIVE into DIR, without
#                            their folders; returns 0 when the archiver ran
#                            (whether or not anything matched), non-zero when
#                            it failed
#   exact_patterns NAME...   sets PATTERNS to the patterns tried first, one
#                            a line: the spellings the archiver stores the
#                            names in
# and then calls standin_main with the archive, the scratch directory and the
# member names. The members are found without regard to case and land in the
# scratch directory under the names exactly as given (FILE_ID.DIZ,
# DESC.SDI). Only plain files count: a member stored as a symbolic link is
# deleted, never moved into place. A missing or failing archiver leaves none of them behind and
# makes the stand-in exit non-zero: 127 when the archiver is not installed,
# 9 when the archive is missing, 2 when the archiver failed.
#
# Nothing here goes through eval or a shell command line: the archive path is
# outside input and only ever travels as one quoted argument.

LC_ALL=C
export LC_ALL

STANDIN_WORK=
standin_cleanup() {
  if [ -n "$STANDIN_WORK" ]; then
    rm -rf -- "$STANDIN_WORK"
    STANDIN_WORK=
  fi
}
trap standin_cleanup EXIT
trap 'exit 130' INT TERM HUP

# Prints a message (into the stand-in's redirected output) and exits.
standin_die() {
  status=$1
  shift
  echo "${STANDIN_NAME}: $*"
  exit "$status"
}

# Makes STANDIN_WORK, a private directory under TMPDIR (areaxfer points
# TMPDIR into its own private folder).
standin_workdir() {
  if [ -z "$STANDIN_WORK" ]; then
    STANDIN_WORK=$(mktemp -d "${TMPDIR:-/tmp}/sysmig-archiver.XXXXXX") ||
      standin_die 2 "cannot make a work directory"
  fi
}

# Picks the first installed program of the arguments into ARCHIVER.
standin_need() {
  for candidate in "$@"; do
    if command -v "$candidate" >/dev/null 2>&1; then
      ARCHIVER=$candidate
      return 0
    fi
  done
  standin_die 127 "needs one of: $* (not installed)"
}

CASE_PAIRS="aA bB cC dD eE fF gG hH iI jJ kK lL mM nN oO pP qQ rR sS tT uU vV wW xX yY zZ"

# Sets GLOB to a shell pattern matching $1 without regard to case, LOOSE to
# an archiver wildcard that matches it in any case (each letter a '?') and
# LOWER to $1 in lower case.
standin_patterns() {
  rest=$1
  GLOB=
  LOOSE=
  LOWER=
  while [ -n "$rest" ]; do
    ch=${rest%"${rest#?}"}
    rest=${rest#?}
    case $ch in
      [a-z])
        tail=${CASE_PAIRS#*"$ch"}
        GLOB="${GLOB}[$ch${tail%"${tail#?}"}]"
        LOOSE="$LOOSE?"
        LOWER="$LOWER$ch"
        ;;
      [A-Z])
        head=${CASE_PAIRS%%"$ch"*}
        lower=${head#"${head%?}"}
        GLOB="${GLOB}[$lower$ch]"
        LOOSE="$LOOSE?"
        LOWER="$LOWER$lower"
        ;;
      '*' | '?' | '[' | ']' | "\\")
        GLOB="$GLOB\\$ch"
        LOOSE="$LOOSE?"
        LOWER="$LOWER$ch"
        ;;
      *)
        GLOB="$GLOB$ch"
        LOOSE="$LOOSE$ch"
        LOWER="$LOWER$ch"
        ;;
    esac
  done
}

# Moves the plain files of directory $1 whose names match member $2 in any
# case to $DEST/$2; links of those names are deleted. Returns 0 when a plain
# $DEST/$2 exists afterwards.
standin_collect() {
  standin_patterns "$2"
  for found in "$1"/$GLOB; do
    if [ -L "$found" ]; then
      rm -f -- "$found"
      continue
    fi
    [ -f "$found" ] || continue
    [ "$found" = "$DEST/$2" ] && continue
    mv -f -- "$found" "$DEST/$2" || return 1
  done
  [ -f "$DEST/$2" ] && [ ! -L "$DEST/$2" ]
}

# Removes every spelling of the members from the scratch directory.
standin_remove_members() {
  for member in "$@"; do
    standin_patterns "$member"
    for found in "$DEST"/$GLOB; do
      if [ -e "$found" ] || [ -L "$found" ]; then rm -f -- "$found"; fi
    done
  done
}

NL='
'

# standin_extract DIR PATTERNS MEMBER...: runs extract with the
# newline-separated PATTERNS as separate arguments (no file name expansion);
# on failure removes the members from the scratch directory and exits.
standin_extract() {
  dir=$1
  list=$2
  shift 2
  saved_ifs=$IFS
  IFS=$NL
  set -f
  # shellcheck disable=SC2086  # split on newlines only, globbing is off
  extract "$dir" $list
  status=$?
  set +f
  IFS=$saved_ifs
  if [ "$status" -ne 0 ]; then
    standin_remove_members "$@"
    standin_die 2 "$ARCHIVER failed on $ARCHIVE (status $status)"
  fi
}

# standin_main ARCHIVE DIRECTORY MEMBER...
standin_main() {
  [ $# -ge 3 ] || standin_die 2 "usage: $STANDIN_USAGE"
  ARCHIVE=$1
  DEST=${2%/}
  [ -n "$DEST" ] || DEST=/
  shift 2
  [ -f "$ARCHIVE" ] || standin_die 9 "archive not found: $ARCHIVE"
  [ -d "$DEST" ] || standin_die 2 "not a directory: $DEST"
  case $ARCHIVE in
    /*) ;;
    *) ARCHIVE=$PWD/$ARCHIVE ;;
  esac
  # Archivers read wildcards (and more) in archive names: an unusual name is
  # reached through a link with a plain name instead.
  case $ARCHIVE in
    *[!A-Za-z0-9/._+,~-]*)
      standin_workdir
      ext=${ARCHIVE##*/}
      case $ext in
        *.*) ext=${ext##*.} ;;
        *) ext= ;;
      esac
      case $ext in
        '' | *[!A-Za-z0-9]*) ext=$STANDIN_EXTENSION ;;
      esac
      ln -s -- "$ARCHIVE" "$STANDIN_WORK/archive.$ext" ||
        standin_die 2 "cannot link the archive"
      ARCHIVE=$STANDIN_WORK/archive.$ext
      ;;
  esac
  # shellcheck disable=SC2086  # a list of program names
  standin_need $STANDIN_PROGRAMS

  exact_patterns "$@"
  standin_extract "$DEST" "$PATTERNS" "$@"
  for member in "$@"; do
    standin_collect "$DEST" "$member"
  done
  # Names stored in a case the first patterns missed: extract everything of
  # the right shape into the work directory and pick the members from there.
  if [ ! -f "$DEST/$1" ] && [ -n "$STANDIN_LOOSE" ]; then
    standin_workdir
    mkdir -- "$STANDIN_WORK/x" || standin_die 2 "cannot make a work directory"
    PATTERNS=
    for member in "$@"; do
      standin_patterns "$member"
      PATTERNS="$PATTERNS$LOOSE$NL"
    done
    standin_extract "$STANDIN_WORK/x" "$PATTERNS" "$@"
    for member in "$@"; do
      standin_collect "$STANDIN_WORK/x" "$member"
    done
  fi
  exit 0
}
