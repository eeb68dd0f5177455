// The cutoff program: a sweep of 100 RHS cutoffs over the patient pool, the
// table of mean false-positive and false-negative rates per cutoff, and the
// graph of these rates against the cutoff.
#pragma once

#include <cstdio>

namespace trevasc::cutoff {

// The whole program; returns the exit status.  Messages go to `err`.
int pellunMain(int argc, char** argv, FILE* err);

}  // namespace trevasc::cutoff
