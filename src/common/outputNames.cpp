/*
 * Builds bare file names from fixed stems, pool names, padded numbers and extensions, and
 * recognises two groups of names by their text alone. The functions share no state and touch no
 * file. Since isBulkClassicName and isTemporaryName match the text that the builders produce, a
 * changed stem or "_chrNNN" ending must be changed there too, and in kOutputNamePrefixes.
 */
#include "common/outputNames.h"

#include "common/numberFormat.h"

namespace trevasc::outputNames {

std::string outputPath(const std::string& dir, const std::string& name) { return dir + "/" + name; }

std::string genotypeSummary(const std::string& pool) { return "QZ_HomozygosityMapping_Summary_" + pool + ".txt"; }

std::string foldOverlapSummary(const std::string& pool) { return "QZ_FoldOverlap_Summary_" + pool + ".txt"; }

std::string foldOverlapSummaryPart(const std::string& pool, int chromosome) {
    return formatText("QZ_FoldOverlap_Summary_%s_chr%03d.txt", pool.c_str(), chromosome);
}

// For example, number 3, level true, pool "P" and "ps" give "QZ_003_FoldOverlaps_P.ps".
std::string segmentFile(long number, bool level, const std::string& pool, const char* extension) {
    return formatText("QZ_%03ld_%s_%s.%s", number, level ? "FoldOverlaps" : "RHSdata", pool.c_str(), extension);
}

std::string segmentFilePart(long number, bool level, const std::string& pool, long chromosome, const char* extension) {
    return formatText("QZ_%03ld_%s_%s_chr%03ld.%s", number, level ? "FoldOverlaps" : "RHSdata", pool.c_str(),
                      chromosome, extension);
}

std::string sharingFile(const std::string& pool, const char* extension) {
    return formatText("QZ_NoStSharingRHSs_%s.%s", pool.c_str(), extension);
}

std::string comparisonFile(const char* extension) {
    return std::string("QZ_P_Value_PatientPool_vs_ControlPool.") + extension;
}

std::string subjectGeneLocation(int subject) { return formatText("Probability_GeneIsInRegionFor_St%03d.ps", subject); }

std::string selectionFile(unsigned count, const std::string& suffixes, const char* extension) {
    return formatText("QZ_RHSsSharedBy%03u", count) + suffixes + "." + extension;
}

std::string selectionGeneLocation(unsigned count, const std::string& suffixes) {
    return formatText("Probability_GeneIsInRegionFor%03u", count) + suffixes + ".ps";
}

// The suffix follows the whole name, extension included: "a.ps" and 7 give "a.ps_chr007". This is
// why isTemporaryName accepts a name that ends right after the digits.
std::string chromosomePart(const std::string& combined, int chromosome) {
    return combined + formatText("_chr%03d", chromosome);
}

std::string tempRhsFile(const char* stem, long chromosomeIndex) { return formatText("%s%03ld.txt", stem, chromosomeIndex); }

std::string candidateRegions(const char* extension) { return std::string("candidate_regions.") + extension; }
std::string candidateLoci(const char* extension) { return std::string("candidate_loci.") + extension; }

std::string runsTable(const std::string& pool, const char* extension) { return "runs_" + pool + "." + extension; }

bool isBulkClassicName(const std::string& name) {
    return name.rfind("QZ_", 0) == 0 || name.rfind("Probability_GeneIsInRegionFor", 0) == 0 ||
           name == kGraphOfErrors;
}

std::string plainBed(const std::string& track) {
    // A name that is only ".bed", or lacks that ending, is kept whole as the stem: "x.txt" gives
    // "x.txt.plain.bed".
    const std::string stem = track.size() > 4 && track.ends_with(".bed") ? track.substr(0, track.size() - 4) : track;
    return stem + ".plain.bed";
}

bool isTemporaryName(const std::string& name) {
    // kSweepTempStem begins with kTempStem, so this one test covers the files of both stems.
    if (name.rfind(kTempStem, 0) == 0) return true;
    const size_t n = name.size();
    if (n > 5 && name.compare(n - 5, 5, ".part") == 0) return true;
    // NAME_chrNNN.txt, NAME_chrNNN.ps and NAME_chrNNN (the parts of a
    // selection figure).
    const size_t at = name.rfind("_chr");
    // Three characters must follow the last "_chr", which keeps the loop and the substr below
    // within the name: "a_chr12" has at 1 and length 7, and 8 > 7 rejects it.
    if (at == std::string::npos || at + 7 > n) return false;
    for (size_t k = at + 4; k < at + 7; ++k)
        if (name[k] < '0' || name[k] > '9') return false;
    const std::string rest = name.substr(at + 7);
    return rest.empty() || rest == ".txt" || rest == ".ps";
}

}  // namespace trevasc::outputNames
