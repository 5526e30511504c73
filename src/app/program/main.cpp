// The tessaro executable: the simulator and its two helper roles.
#include "app/startup/program.h"

int main(int argc, char** argv) { return tessaro::run_program(argc, argv); }
