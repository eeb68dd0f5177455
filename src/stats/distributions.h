// Normal test and incomplete gamma functions.
#pragma once

namespace trevasc {

double p_value(int nP, int nC, int kP, int kC);
double p_gamma(double a, double x, double lga);
double q_gamma(double a, double x, double lga);
double q_normal(double x);

// ln Q(a, x) for x >= a + 1, finite where Q itself underflows to 0.
double log_q_gamma(double a, double x, double lga);
// -log10 of p_value(nP, nC, kP, kC); where the P value underflows to 0 it is
// taken from the logarithm of the tail, so it stays finite.
double minusLog10PValue(int nP, int nC, int kP, int kC);

}  // namespace trevasc
