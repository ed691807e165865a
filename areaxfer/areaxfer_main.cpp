// AREAXFER: converts VBBS file databases into PCBoard DIR files.
#include "areaxfer/areaxfer_run.h"

int main(int argc, char** argv) { return areaxfer::RunAreaxfer(argc, argv); }
