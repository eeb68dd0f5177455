// pellun: the RHS cutoff sweep over a patient pool, its table and its graph of errors.
#include <cstdio>

#include "cutoff/runCutoffSweep.h"

int main(int argc, char** argv) { return trevasc::cutoff::pellunMain(argc, argv, stderr); }
