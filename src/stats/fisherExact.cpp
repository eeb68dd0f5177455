// The one-sided Fisher exact test as a hypergeometric tail.
//
// X, the sharing subjects among the nP patients, is hypergeometric: K = kP +
// kC sharing subjects of N = nP + nC, nP drawn.  P = P(X >= kP).  The tail is
// summed from the term nearest the mode outwards, so that every next term is
// smaller than the last and the sum cannot overflow: above the mode the upper
// tail itself, else one minus the lower tail P(X <= kP - 1).  The first term
// comes from log-gamma; the others from the exact ratio of neighbouring terms.
#include "stats/fisherExact.h"

#include <algorithm>
#include <cmath>

namespace trevasc {

namespace {

double logChoose(int n, int k) {
    return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0);
}

// ln P(X = x).
double logTerm(int N, int K, int n, int x) { return logChoose(K, x) + logChoose(N - K, n - x) - logChoose(N, n); }

}  // namespace

double minusLog10FisherExact(int nP, int nC, int kP, int kC) {
    if (nP <= 0 || nC < 0 || kP <= 0 || kC < 0 || kP > nP || kC > nC) return 0;
    const int N = nP + nC;
    const int K = kP + kC;
    const int n = nP;
    const int lowest = std::max(0, n - (N - K));
    const int highest = std::min(K, n);
    if (kP <= lowest) return 0;  // every outcome is at least kP
    // The mode of the hypergeometric distribution.
    const int mode = static_cast<int>((static_cast<long long>(n + 1) * (K + 1)) / (N + 2));
    // Ratio P(X = x + 1) / P(X = x).
    auto up = [&](int x) {
        return (static_cast<double>(K - x) * (n - x)) / (static_cast<double>(x + 1) * (N - K - n + x + 1));
    };
    if (kP > mode) {
        double term = 1;
        double sum = 1;
        for (int x = kP; x < highest; ++x) {
            term *= up(x);
            const double before = sum;
            sum += term;
            if (sum == before) break;
        }
        const double logP = logTerm(N, K, n, kP) + std::log(sum);
        const double v = -logP / std::log(10.0);
        return v > 0 ? v : 0;
    }
    // Lower tail from kP - 1 downwards.
    double term = 1;
    double sum = 1;
    for (int x = kP - 1; x > lowest; --x) {
        term /= up(x - 1);
        const double before = sum;
        sum += term;
        if (sum == before) break;
    }
    const double lower = std::exp(logTerm(N, K, n, kP - 1)) * sum;
    const double p = 1 - lower;
    if (!(p > 0)) return 0;
    const double v = -std::log10(p);
    return v > 0 ? v : 0;
}

}  // namespace trevasc
