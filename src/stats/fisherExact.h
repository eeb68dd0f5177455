// The one-sided Fisher exact test of patients against controls.
#pragma once

namespace trevasc {

// -log10 of the one-sided Fisher exact P value that kP or more of nP patients
// share, when kP + kC of the nP + nC subjects share (the hypergeometric upper
// tail).  0 when no patient shares (kP == 0); 0 for counts outside the table.
double minusLog10FisherExact(int nP, int nC, int kP, int kC);

}  // namespace trevasc
