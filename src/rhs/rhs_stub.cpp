// Placeholder until the RHS detection lands.
#include "rhs/rhs.h"
namespace trevasc {
bool chrHasRHSLines(const Store&, int) { return false; }
// Leaves the output vector untouched, so intervals already in it stay there.
void findRHS(const Store&, const ChrWork&, int, int, double, std::vector<RhsInterval>&) {}
// Sets d as well, so the caller never reads an unset spacing.
double falsePositive(const Store&, double, long, double& d, int) { d = 0; return 0; }
void obtainRHS(Store&, Run&, int, int, int, bool) {}
void countRHSSharedByMultiplePatients(Store&, Run&, int, int, int, int) {}
void openTempFiles(Store&, Run&) {}
void closeTempFiles(const Store&, Run&) {}
void displayHFInformation(Store&, Run&, int) {}
}  // namespace trevasc
