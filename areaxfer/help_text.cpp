// AREAXFER's --help and --version texts (plain ASCII).
#include "areaxfer/help_text.h"

#include "platform/console.h"

#ifndef SYSMIG_VERSION
#define SYSMIG_VERSION "1.0"
#endif

namespace {

constexpr char kHelpText[] =
    "Usage: areaxfer [switches] [--dry-run] [--quiet]\n"
    "       areaxfer --help | --version\n"
    "\n"
    "Converts the file databases of a VBBS installation into PCBoard DIR files\n"
    "and adds them to a PCBoard conference's directory list (DIR.LST) and\n"
    "download path list (DLPATH.LST).\n"
    "\n"
    "Switches begin with / or -, then the name in any case, then = or : and the\n"
    "value. A switch wins over the settings file; of two, the later one wins.\n"
    "  /UD=Y|N     descriptions from FILE_ID.DIZ inside archives     (UseDIZ)\n"
    "  /SC=Y|N     skip databases on CD-ROM                          (SkipCDs)\n"
    "  /VM=path    VBBS main directory                               (MainVBBSDir)\n"
    "  /UP=Y|N     update the conference's DIR.LST and DLPATH.LST    (UpdatePCBDir)\n"
    "  /PD=path    path and name of PCBOARD.DAT                      (PCBDAT)\n"
    "  /DL=path    directory the DIR files are written in            (DirListPath)\n"
    "  /FC=number  conference whose files are updated                (FileConfNo)\n"
    "  /DS=0-4     sort order of each directory list record          (DirSortOrder)\n"
    "  /AB=Y|N     ask before replacing conference files; N replaces (AskBeforeOverwrite)\n"
    "  /TEMP=path  scratch directory for the archivers               (TEMP)\n"
    "  /FL=number  most databases that may qualify for conversion    (Limit)\n"
    "  /DIR=name   convert only this database; ALL converts every one\n"
    "  /DRIVE=X    convert only the databases on drive X (upper and lower case differ)\n"
    "  /? /H /HELP the usage box (exit code 1)\n"
    "In a shell, quote DOS paths so the backslashes stay: /DL='C:\\PCB\\GEN'.\n"
    "\n"
    "Long options:\n"
    "  --help      this text (exit code 0)\n"
    "  --version   the name and version (exit code 0)\n"
    "  --dry-run   read everything, write nothing, ask nothing: print the plan\n"
    "              and end with the exit code the run would have\n"
    "  --quiet     no summary on the error output at the end of the run\n"
    "\n"
    "Settings file SYSMIG.INI, looked for in the working folder, then in each\n"
    "folder of the environment variable INIT (DOS paths separated by ';'). Lines\n"
    "end in CR LF or LF. [SECTION] headers, Key=value lines; a line beginning\n"
    "with *, # or REM is a comment. A key missing from [AREAXFER] is taken from\n"
    "[COMMON]. The keys of [AREAXFER] with their defaults:\n"
    "  MainVBBSDir=\\VBBS          UseDIZ=Y              TEMP=\\TEMP\n"
    "  Limit=32767                FileConfNo=0          PCBDAT=\\PCB\\PCBOARD.DAT\n"
    "  UpdatePCBDir=Y             DirSortOrder=1        DirListPath=\\PCB\\GEN\n"
    "  AskBeforeOverwrite=Y       SkipCDs=Y\n"
    "\n"
    "Drives: a DOS path X:\\... lies in the host folder named by the environment\n"
    "variable SYSMIG_DRIVE_X, for example SYSMIG_DRIVE_C=/srv/bbs/c for C:\\.\n"
    "Names are found without regard to case. SYSMIG_CONSOLE=utf8, cp437 or ascii\n"
    "chooses how the boxes are drawn.\n"
    "\n"
    "Keys at a question about an existing DIR.LST or DLPATH.LST: O overwrite,\n"
    "A append, S skip updating it, X (any other key, or Ctrl-C) end the run.\n"
    "During the conversion ESC or Ctrl-C ends the run.\n"
    "\n"
    "Exit codes:\n"
    "  0   all databases processed\n"
    "  1   usage box shown\n"
    "  2   the run was ended at a question about an existing conference file\n"
    "  3   ESC (or Ctrl-C) during the conversion\n"
    "  4   the file named by PCBDAT does not exist\n"
    "  5   a DIR file, directory list record or download path line was not\n"
    "      written (each reported with its path), or DirSortOrder is not 0 to 4;\n"
    "      at once, nothing written: an output is a file the run reads, or\n"
    "      another run holds the directory list or download path list\n"
    "  8   the scratch directory is missing and cannot be made\n"
    "  9   more databases qualify than the limit allows (raise it with /FL=)\n"
    "  99  PCBOARD.DAT cannot be found or loaded, or a PCBoard file fails\n"
    "  129, 143  ended by SIGHUP or SIGTERM (otherwise as 2 and 3); any other\n"
    "      signal that ends a program gives 128 + its number (141 for a closed\n"
    "      standard output)\n"
    "  other  a VBBS file cannot be found, opened or read\n";

}  // namespace

void ShowHelpText() {
  platform::ConsoleWrite(kHelpText);
  platform::ConsoleFlush();
}

void ShowVersionText() {
  platform::ConsoleWrite("areaxfer (sysmig) " SYSMIG_VERSION "\n");
  platform::ConsoleFlush();
}
