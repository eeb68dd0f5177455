// The opening of every line plot.
#pragma once

#include <cstdio>

namespace trevasc {

// Opening of a line plot.  `clip` adds the clipping lines of the analysis
// program; the cutoff program's graph has none.
void drawAxes(FILE* out, double xMax, double yMax, int logXAxis, const char* xTitle,
              const char* yTitle, bool clip);

}  // namespace trevasc
