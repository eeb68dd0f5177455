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

// The reference values below were worked out apart from the code, in Python:
// z^2 exactly with fractions.Fraction from the test's definition (half a
// subject added to every count and one subject to every pool size:
// p1 = (kP + 1/2) / (nP + 1), p2 = (kC + 1/2) / (nC + 1),
// p = (kP + kC + 1/2) / (nP + nC + 1), z = (p1 - p2) / sqrt(p (1 - p) (1/nP + 1/nC))),
// then P = erfc(z / sqrt 2) / 2 and -log10 P with mpmath at 50 digits,
// rounded to 17 significant digits.

// Upper normal tail from the complementary error function.
double tailByErfc(double z) { return 0.5 * std::erfc(z / std::sqrt(2.0)); }

}  // namespace

TEST(StatsPValue, EdgeValues) {
    // (10, 10, 10, 0): p1 = 21/22, p2 = 1/22, p = 1/2, z^2 = (10/11)^2 / (1/4 * 1/5) = 2000/121.
    const double full = 2.3956768426511333e-05;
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
        // (10, 10, 0, 2): p1 = 1/22, p2 = 5/22, p = 5/42, z^2 = (2/11)^2 / (37/1764) = 7056/4477, z < 0.
        {"only controls share: close to 1", pv(10, 10, 0, 2), 0.89533510085556737, 1e-15},
        {"roles swapped, against the worked-out value", pv(10, 10, 0, 10), 0.99997604323157349, 1e-15},
        // (1, 1, 1, 0): p1 = 3/4, p2 = 1/4, p = 1/2, z^2 = (1/2)^2 / (1/4 * 2) = 1/2.
        {"one against one, against the worked-out value", pv(1, 1, 1, 0), 0.23975006109347673, 1e-15},
    };
    for (const auto& c : cases) {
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
    // Where P is representable: -log10 P of (10, 10, 10, 0) (z^2 = 2000/121) and
    // of equal shares (z = 0, P = 1/2, so log10 2).
    EXPECT_NEAR(minusLog10PValue(10, 10, 10, 0), 4.6205717651302657, 1e-14);
    EXPECT_NEAR(minusLog10PValue(10, 10, 5, 5), 0.30102999566398120, 1e-16);

    // 1000 of 1000 patients against no control: z is about 44.7 and the tail
    // (about 1e-436) is below the smallest double.
    ASSERT_EQ(pValue(1000, 1000, 1000, 0), 0.0);
    // p1 = 2001/2002, p2 = 1/2002, p = 1/2, z^2 = (1000/1001)^2 / (1/4 * 2/1000)
    // = 2000000000/1002001 (z = 44.68), P = 3.3374728979388212e-436.
    const double want = 435.47658225231603;
    const double got = minusLog10PValue(1000, 1000, 1000, 0);
    EXPECT_TRUE(std::isfinite(got));
    EXPECT_NEAR(got, want, 1e-9 * want);
    EXPECT_GT(got, 430);
}

TEST(StatsPValue, MinusLog10StaysFiniteWhereThePValueIsSubnormal) {
    // n of n patients against no control, n from 700 to 720: the tail runs
    // through the subnormal doubles, where 1 / P overflows although P is not 0.
    // -log10 P worked out as above (p1 = (2n + 1) / (2n + 2), p2 = 1 / (2n + 2),
    // p = 1/2, z^2 = (n / (n + 1))^2 / (1/4 * 2/n)).
    const struct {
        int n;
        double minusLog10P;
    } worked[] = {
        {700, 305.11125060779186},  // z^2 = 686000000/491401
        {701, 305.54585287391792},  // z^2 = 344472101/246402
        {702, 305.98045470441955},  // z^2 = 691896816/494209
        {703, 306.41505610052810},  // z^2 = 347428927/247808
        {704, 306.84965706346969},  // z^2 = 697827328/497025
        {705, 307.28425759446530},  // z^2 = 350402625/249218
        {706, 307.71885769473072},  // z^2 = 703791632/499849
        {707, 308.15345736547663},  // z^2 = 353393243/250632
        {708, 308.58805660790860},  // z^2 = 709789824/502681
        {709, 309.02265542322715},  // z^2 = 356400829/252050
        {710, 309.45725381262775},  // z^2 = 715822000/505521
        {711, 309.89185177730085},  // z^2 = 359425431/253472
        {712, 310.32644931843192},  // z^2 = 721888256/508369
        {713, 310.76104643720149},  // z^2 = 362467097/254898
        {714, 311.19564313478515},  // z^2 = 727988688/511225
        {715, 311.63023941235358},  // z^2 = 365525875/256328
        {716, 312.06483527107259},  // z^2 = 734123392/514089
        {717, 312.49943071210316},  // z^2 = 368601813/257762
        {718, 312.93402573660142},  // z^2 = 740292464/516961
        {719, 313.36862034571874},  // z^2 = 371694959/259200
        {720, 313.80321454060170},  // z^2 = 746496000/519841
    };
    for (const auto& w : worked) {
        const int n = w.n;
        const double got = minusLog10PValue(n, n, n, 0);
        ASSERT_TRUE(std::isfinite(got)) << "n = " << n;
        EXPECT_NEAR(got, w.minusLog10P, 1e-3) << "n = " << n;
        // Where 1 / P is still a double, the direct value of P: as close as the
        // precision of a subnormal P allows.
        const double P = pValue(n, n, n, 0);
        if (std::isfinite(1 / P)) {
            EXPECT_NEAR(got, w.minusLog10P, 1e-11) << "n = " << n;
        }
    }
}
