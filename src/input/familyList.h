// The patients' family list: which patients are of one family (siblings share
// runs by descent and are no independent evidence for a locus).
#pragma once

#include <string>
#include <vector>

namespace trevasc {

// Reads a family list: one line per patient, its sample name and its family's
// name, separated by blanks; empty lines and lines beginning with '#' are
// skipped (plain or gzip-compressed).  Returns the family number of every
// patient of `patientSamples` (families numbered from 0 in the order of their
// first line); a patient the list does not name is a family of its own (-1).
// Names of samples that are not patients (controls, say) are passed over.  A
// file that cannot be read, a line of other than two fields and a patient
// listed twice end the run with a message naming the file (and the line).
std::vector<int> readFamilyList(const std::string& path, const std::vector<std::string>& patientSamples);

}  // namespace trevasc
