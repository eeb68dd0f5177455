/*
 * Defines four functions that return 0 whatever arguments they are given.
 */
#include "stats/p_value.h"
namespace trevasc {
double p_value(int, int, int, int) { return 0; }
double p_gamma(double, double, double) { return 0; }
double q_gamma(double, double, double) { return 0; }
double q_normal(double) { return 0; }
}  // namespace trevasc
