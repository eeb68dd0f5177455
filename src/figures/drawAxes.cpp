/*
 * Defines drawAxes with an empty body, so calls write nothing.
 */
#include "figures/figures.h"
namespace trevasc {
void drawAxes(FILE*, double, double, int, const char*, const char*, bool) {}
}  // namespace trevasc
