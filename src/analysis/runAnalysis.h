// Entry of the analysis program.
#pragma once

#include <cstdio>

namespace trevasc {

// Runs the whole analysis; returns the exit status.  Messages go to `err`,
// answers are read from `in`.
int trevascMain(int argc, char** argv, FILE* in, FILE* err);

}  // namespace trevasc
