/*
 * Exercises the one-sided comparison of two pools at several levels: the incomplete gamma
 * functions, the normal tail, the P value and its negative decimal logarithm. References include
 * std::erfc, closed forms such as e^-x, and an asymptotic series for tails where erfc would
 * underflow as well. Exact comparisons sit beside tolerances, so a reordering of the arithmetic in
 * the tested functions can fail a test even when the result is just as accurate.
 */
#include "stats/distributions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace trevasc;

namespace {

constexpr double kL = 0.5723649429247001;  // ln Γ(0.5)

struct EdgeCase {
    const char* name;
    double value;
    double expected;
    double tolerance;  // absolute; 0 means exactly equal
};

// Pool sizes come first, then the sharing counts: pv(10, 10, 10, 0) is 10 of 10 patients against 0
// of 10 controls.
double pv(int nP, int nC, int kP, int kC) { return pValue(nP, nC, kP, kC); }

// Upper normal tail from the complementary error function.
double tailByErfc(double z) { return 0.5 * std::erfc(z / std::sqrt(2.0)); }

}  // namespace

TEST(StatsPValue, EdgeValues) {
    // Each share is (k + 0.5) / (n + 1), so a count of 0 or n never gives 0 or 1. Here the pooled
    // share is 10.5 / 21 = 0.5, z is about 4.07 and the tail about 2.4e-5.
    const double full = tailByErfc((10.5 / 11 - 0.5 / 11) /
                                   std::sqrt(0.5 * 0.5 * (0.1 + 0.1)));  // z of (10, 10, 10, 0)
    const EdgeCase cases[] = {
        {"equal shares give exactly one half", pv(10, 10, 5, 5), 0.5, 0},
        {"q_normal(0) is exactly one half", normalUpperTail(0), 0.5, 0},
        {"p_gamma at x = 0 is exactly 0", gammaP(0.5, 0, kL), 0, 0},
        {"q_gamma at x = 0 hands over to 1 - p_gamma", gammaQ(0.5, 0, kL), 1, 0},
        {"all patients, no control", pv(10, 10, 10, 0), 2.4e-5, 0.05e-5},
        {"all patients, no control, against erfc", pv(10, 10, 10, 0), full, 1e-18},
        {"-log10 P of all patients, no control", -std::log10(pv(10, 10, 10, 0)), 4.62, 0.005},
        {"roles swapped give the complement", pv(10, 10, 0, 10), 1 - pv(10, 10, 10, 0), 1e-15},
        {"one against one", pv(1, 1, 1, 0), 0.24, 0.005},
        {"q_normal(1.96)", normalUpperTail(1.96), 0.025, 0.0001},
        {"q_normal(-1) through the series", normalUpperTail(-1), 0.8413447460685429, 1e-15},
        {"q_normal(1)", normalUpperTail(1), 0.15865525393145705, 1e-15},
        {"p_gamma + q_gamma = 1 below the hand-over", gammaP(2.5, 1.0, std::lgamma(2.5)) +
                                                          gammaQ(2.5, 1.0, std::lgamma(2.5)), 1, 1e-15},
        {"p_gamma + q_gamma = 1 above the hand-over", gammaP(2.5, 7.0, std::lgamma(2.5)) +
                                                          gammaQ(2.5, 7.0, std::lgamma(2.5)), 1, 1e-15},
        {"P(1, x) = 1 - e^-x", gammaP(1, 0.7, 0), 1 - std::exp(-0.7), 1e-15},
        {"Q(1, x) = e^-x", gammaQ(1, 5.0, 0), std::exp(-5.0), 1e-17},
        {"five of ten in both pools", -std::log10(pv(10, 10, 5, 5)), std::log10(2.0), 1e-15},
        {"only controls share: close to 1", pv(10, 10, 0, 2), 0.9, 0.1},
    };
    for (const auto& c : cases) {
        // A tolerance of 0 selects operator== on doubles, so these rows allow no rounding at all.
        if (c.tolerance == 0)
            EXPECT_EQ(c.value, c.expected) << c.name;
        else
            EXPECT_NEAR(c.value, c.expected, c.tolerance) << c.name;
    }
}

TEST(StatsPValue, NormalTailAgreesWithErfcOverAGrid) {
    // Within 5e-16 absolutely and 1e-13 relatively, from z = -8 to 15 (a
    // tail of about 4e-51); the relative error there comes from e^(-z^2/2).
    for (int i = -1600; i <= 3000; ++i) {
        // Computed from the integer index so that rounding errors do not add up over the 4601
        // steps.
        const double z = i * 0.005;
        const double want = tailByErfc(z);
        const double got = normalUpperTail(z);
        ASSERT_NEAR(got, want, 5e-16) << "z = " << z;
        // The two bounds cross at a tail of 0.005. Above it the absolute one is stricter; far out
        // it would accept even 0, and this relative one does the work.
        ASSERT_NEAR(got, want, 1e-13 * want) << "z = " << z;
    }
}

TEST(StatsPValue, NonConvergenceIsReportedOnStandardOutput) {
    // Comparisons of order with NaN are false, so a convergence criterion built on them cannot be
    // met.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    testing::internal::CaptureStdout();
    const double p = gammaP(0.5, nan, kL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "p_gamma(): Do not converge\n");
    EXPECT_TRUE(std::isnan(p));

    // Reading the captured text ended the first capture, and a new one must start before the next
    // call.
    testing::internal::CaptureStdout();
    const double q = gammaQ(0.5, nan, kL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "q_gamma(): Do not converge\n");
    EXPECT_TRUE(std::isnan(q));

    // Ordinary arguments print nothing.
    testing::internal::CaptureStdout();
    (void)normalUpperTail(3.0);
    (void)normalUpperTail(-3.0);
    (void)pValue(100, 100, 60, 10);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(StatsPValue, LogTailMatchesTheTailWhereBothAreFinite) {
    // The last x is about 529, where the tail is near e^-529 and still a normal double, so its
    // logarithm is a valid reference.
    for (double x = 2.0; x < 600; x *= 1.25) {
        const double direct = std::log(gammaQ(0.5, x, kL));
        EXPECT_NEAR(logGammaQ(0.5, x, kL), direct, 1e-12 * std::fabs(direct)) << "x = " << x;
    }
}

TEST(StatsPValue, MinusLog10StaysFiniteWhereThePValueUnderflows) {
    // Identical to the direct value wherever P is representable.
    EXPECT_EQ(minusLog10PValue(10, 10, 10, 0),
              std::log(1 / pValue(10, 10, 10, 0)) / 2.302585092994046);
    // P is exactly 0.5 here, so 1 / P is exactly 2.
    EXPECT_EQ(minusLog10PValue(10, 10, 5, 5), std::log(2.0) / 2.302585092994046);

    // 1000 of 1000 patients against no control: z is about 44.7 and the tail
    // (about 1e-436) is below the smallest double.
    ASSERT_EQ(pValue(1000, 1000, 1000, 0), 0.0);
    const double p1 = 1000.5 / 1001, p2 = 0.5 / 1001, p = 1000.5 / 2001;
    // The first omitted series term is 105 / z^8, about 7e-12 at this z, far below the tolerance
    // used.
    const double z = (p1 - p2) / std::sqrt((1 - p) * p * (0.002));
    // Asymptotic series of the normal tail.
    const double lnTail = -z * z / 2 - std::log(z * std::sqrt(2 * M_PI)) +
                          std::log(1 - 1 / (z * z) + 3 / std::pow(z, 4) - 15 / std::pow(z, 6));
    const double want = -lnTail / std::log(10.0);
    const double got = minusLog10PValue(1000, 1000, 1000, 0);
    EXPECT_TRUE(std::isfinite(got));
    EXPECT_NEAR(got, want, 1e-9 * want);
    EXPECT_GT(got, 430);
}

TEST(StatsPValue, MinusLog10StaysFiniteWhereThePValueIsSubnormal) {
    // n of n patients against no control, n from 700 to 720: the tail runs
    // through the subnormal doubles, where 1 / P overflows although P is not 0.
    for (int n = 700; n <= 720; ++n) {
        // The pooled share is 0.5 for every n, and z * z / 2 is n * (n / (n + 1))^2, about 698 at
        // n = 700 and 718 at n = 720.
        const double p1 = (n + 0.5) / (n + 1), p2 = 0.5 / (n + 1), p = (n + 0.5) / (2 * n + 1);
        const double z = (p1 - p2) / std::sqrt((1 - p) * p * (2.0 / n));
        const double lnTail = -z * z / 2 - std::log(z * std::sqrt(2 * M_PI)) +
                              std::log(1 - 1 / (z * z) + 3 / std::pow(z, 4) - 15 / std::pow(z, 6));
        const double want = -lnTail / std::log(10.0);
        const double got = minusLog10PValue(n, n, n, 0);
        ASSERT_TRUE(std::isfinite(got)) << "n = " << n;
        // An error of 1e-3 in the logarithm is a factor of about 1.0023 in P.
        EXPECT_NEAR(got, want, 1e-3) << "n = " << n;
        // Where 1 / P is still a double the value is ln(1 / P) / ln 10 itself.
        const double P = pValue(n, n, n, 0);
        // 1 / P overflows once P falls below about 5.6e-309, which happens partway through this
        // range of n.
        if (std::isfinite(1 / P)) {
            EXPECT_EQ(got, std::log(1 / P) / 2.302585092994046) << "n = " << n;
        }
    }
}
