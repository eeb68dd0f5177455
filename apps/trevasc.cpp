// trevasc: homozygosity mapping of a patient pool and an optional control pool.
#include <cstdio>

#include "analysis/runAnalysis.h"

int main(int argc, char** argv) { return trevasc::trevascMain(argc, argv, stdin, stderr); }
