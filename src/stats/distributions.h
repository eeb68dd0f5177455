// Normal test and incomplete gamma functions.
#pragma once

namespace trevasc {

double pValue(int nP, int nC, int kP, int kC);
double gammaP(double a, double x, double lga);
double gammaQ(double a, double x, double lga);
double normalUpperTail(double x);

// ln Q(a, x) for x >= a + 1, finite where Q itself underflows to 0.
double logGammaQ(double a, double x, double lga);
// -log10 of pValue(nP, nC, kP, kC); where the P value underflows to 0 it is
// taken from the logarithm of the tail, so it stays finite.
double minusLog10PValue(int nP, int nC, int kP, int kC);

}  // namespace trevasc
