// USERXFER: converts the VBBS user file into PCBoard's USERS and USERS.INF.
#include "userxfer/userxfer_run.h"

int main(int argc, char** argv) { userxfer::RunUserxfer(argc, argv); }
