#include "stats/fisherExact.h"

#include <gtest/gtest.h>

using namespace trevasc;

namespace {

struct FisherCase {
    const char* name;
    int nP, nC, kP, kC;
    double expected;  // -log10 P
};

}  // namespace

// The values were worked out apart from the code, in Python: the upper tail
// sum of C(K, x) C(N - K, nP - x) / C(N, nP) over x >= kP as an exact
// fraction, then log10 of its denominator minus log10 of its numerator.
TEST(FisherExact, AgainstExactFractions) {
    const FisherCase cases[] = {
        {"4 of 4 patients, no control of 8: 1/495", 4, 8, 4, 0, 2.694605198933569},
        {"2 of 4 patients, 1 of 8 controls: 13/55", 4, 8, 2, 1, 0.6264193371874072},
        {"one patient of three, no control: 1/2", 3, 3, 1, 0, 0.3010299956639812},
        {"below the mode, one minus the lower tail: 8375/8398", 10, 10, 3, 8, 0.0011910545930380323},
        {"2 of 2 patients, no control of 1: 1/3", 2, 1, 2, 0, 0.47712125471966244},
        {"18 of 20 patients, 3 of 20 controls", 20, 20, 18, 3, 5.774955537276141},
        {"17 of 20 patients, 1 of 20 controls", 20, 20, 17, 1, 6.692998484191848},
        {"1000 of 1000 patients, no control: 1/C(2000,1000), far below a double", 1000, 1000, 1000, 0,
         600.3113621048074},
    };
    for (const FisherCase& c : cases)
        EXPECT_NEAR(minusLog10FisherExact(c.nP, c.nC, c.kP, c.kC), c.expected, 1e-9 * (1 + c.expected)) << c.name;
}

// P is 1, so -log10 P is exactly 0: no patient shares, every subject shares,
// there are no controls; counts outside the table give 0 too.
TEST(FisherExact, ZeroWhereNothingSetsThePatientsApart) {
    const FisherCase cases[] = {
        {"no patient shares, 3 controls do", 4, 8, 0, 3, 0},
        {"no subject shares", 4, 8, 0, 0, 0},
        {"all patients and all controls share", 10, 10, 10, 10, 0},
        {"no control pool", 5, 0, 5, 0, 0},
        {"more sharing patients than patients", 4, 8, 5, 0, 0},
        {"more sharing controls than controls", 4, 8, 2, 9, 0},
        {"a negative count", 4, 8, -1, 0, 0},
    };
    for (const FisherCase& c : cases) EXPECT_EQ(minusLog10FisherExact(c.nP, c.nC, c.kP, c.kC), 0.0) << c.name;
}
