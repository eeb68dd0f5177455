// Normal test and incomplete gamma functions.
//
// The two regularized incomplete gamma functions hand over to each other at
// x = a + 1: below it the power series of P(a, x) converges fast, above it the
// continued fraction of Q(a, x).  Both stop at the first term that no longer
// changes the double sum.  A series that does not settle within its term limit
// is reported on standard output and its last partial sum returned.
#include "stats/distributions.h"

#include <cmath>
#include <cstdio>

namespace trevasc {

namespace {

constexpr double kLnGammaHalf = 0.5723649429247001;  // ln Γ(0.5) = ln √π

// z of the one-sided test of the patients' proportion against the controls',
// with half a subject added to every count and one subject to every pool size.
double testStatistic(int nP, int nC, int kP, int kC) {
    double p1 = (kP + 0.5) / (nP + 1);
    double p2 = (kC + 0.5) / (nC + 1);
    double p = (kP + kC + 0.5) / (nP + nC + 1);
    double d = p1 - p2;
    double v = (1 - p) * p * (1.0 / nP + 1.0 / nC);
    return d / std::sqrt(v);
}

// Legendre's continued fraction of Q(a, x) through its convergents, starting
// from the factor w = x^a e^(-x) / Γ(a) (or any multiple of it).  Returns the
// sum at the first step that no longer changes it; `converged` is false when
// the step limit came first.
double continuedFraction(double a, double x, double w, bool& converged) {
    double la = 1;
    double lb = 1 + x - a;
    double sum = w / lb;
    for (int k = 2; k < 1000; ++k) {
        double t = ((k - 1 - a) * (lb - la) + (k + x) * lb) / k;
        la = lb;
        lb = t;
        w *= (k - 1 - a) / k;
        t = w / (la * lb);
        double previous = sum;
        sum += t;
        if (sum == previous) {
            converged = true;
            return sum;
        }
    }
    converged = false;
    return sum;
}

}  // namespace

double pValue(int nP, int nC, int kP, int kC) { return normalUpperTail(testStatistic(nP, nC, kP, kC)); }

double gammaP(double a, double x, double lga) {
    if (x >= a + 1) return 1 - gammaQ(a, x, lga);
    if (x == 0) return 0;
    double term = std::exp(a * std::log(x) - x - lga) / a;
    double sum = term;
    for (int k = 1; k < 1000; ++k) {
        term *= x / (a + k);
        double previous = sum;
        sum += term;
        if (sum == previous) return sum;
    }
    std::fputs("p_gamma(): Do not converge\n", stdout);
    return sum;
}

double gammaQ(double a, double x, double lga) {
    if (x < a + 1) return 1 - gammaP(a, x, lga);
    bool converged = false;
    const double sum = continuedFraction(a, x, std::exp(a * std::log(x) - x - lga), converged);
    if (!converged) std::fputs("q_gamma(): Do not converge\n", stdout);
    return sum;
}

double normalUpperTail(double x) {
    if (x >= 0) return gammaQ(0.5, x * 0.5 * x, kLnGammaHalf) * 0.5;
    return (1 + gammaP(0.5, x * 0.5 * x, kLnGammaHalf)) * 0.5;
}

double logGammaQ(double a, double x, double lga) {
    // The continued fraction of q_gamma with the common factor
    // x^a e^(-x) / Γ(a) taken out, so that its logarithm can be added at the
    // end instead of multiplying a number that has underflowed.
    bool converged = false;
    const double sum = continuedFraction(a, x, 1, converged);
    return a * std::log(x) - x - lga + std::log(sum);
}

double minusLog10PValue(int nP, int nC, int kP, int kC) {
    double P = pValue(nP, nC, kP, kC);
    if (P > 0) {
        const double inverse = 1 / P;
        if (std::isfinite(inverse)) return std::log(inverse) / 2.302585092994046;
    }
    // The upper tail has underflowed to 0, or is so small a subnormal that
    // 1 / P overflows: z is far above 1, so the continued fraction converges
    // and its logarithm is finite.
    const double z = testStatistic(nP, nC, kP, kC);
    double lnP = std::log(0.5) + logGammaQ(0.5, z * 0.5 * z, kLnGammaHalf);
    return -lnP / 2.302585092994046;
}

}  // namespace trevasc
