// The patients' family list.
#include "input/familyList.h"

#include <string_view>
#include <unordered_map>

#include "common/error.h"
#include "input/lineReader.h"
#include "input/textFields.h"

namespace trevasc {

std::vector<int> readFamilyList(const std::string& path, const std::vector<std::string>& patientSamples) {
    std::unordered_map<std::string, size_t> patientOf;
    for (size_t k = 0; k < patientSamples.size(); ++k) patientOf.emplace(patientSamples[k], k);
    std::vector<int> familyOf(patientSamples.size(), -1);
    std::unordered_map<std::string, int> numberOf;
    TextRules rules;
    // A line beyond 65536 bytes stops the loop below and is reported after it through tooLong().
    rules.maxLineBytes = 1 << 16;
    LineReader in;
    if (!in.openTable(path, rules)) fatal("ERROR: Cannot read the family list %s\n", path.c_str());
    std::string_view line;
    std::vector<std::string_view> fields;
    while (in.next(line)) {
        const std::string_view text = trimBlanks(line);
        if (text.empty() || text.front() == '#') continue;
        splitBlanks(text, fields);
        if (fields.size() != 2)
            fatal("ERROR: %s line %ld: a line holds a sample name and a family name\n", path.c_str(),
                  in.lineNumber());
        const auto patient = patientOf.find(std::string(fields[0]));
        // Skipping before the family is numbered means that a family made up only of samples that
        // are not patients uses up no number.
        if (patient == patientOf.end()) continue;
        if (familyOf[patient->second] >= 0)
            fatal("ERROR: %s line %ld: the patient %s is listed twice\n", path.c_str(), in.lineNumber(),
                  patient->first.c_str());
        // The map's size is taken before the insertion, so a new family gets the next free number,
        // while a known name leaves the map as it is and returns its entry. Families listed as B,
        // A, B give 0, 1, 0.
        const auto family = numberOf.emplace(std::string(fields[1]), static_cast<int>(numberOf.size())).first;
        familyOf[patient->second] = family->second;
    }
    // The loop ends in the same way at the end of the file, at an over-long line and on a read
    // error, so the last two are told apart here. The over-long line was never delivered, hence
    // the + 1.
    if (in.tooLong()) fatal("ERROR: %s line %ld is too long\n", path.c_str(), in.lineNumber() + 1);
    if (in.failed()) fatal("ERROR: Cannot read the family list %s\n", path.c_str());
    return familyOf;
}

}  // namespace trevasc
