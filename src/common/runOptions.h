// The choices of one run of trevasc or pellun made on the command line.
//
// The command-line parser (cli/) fills it; the programs read it.  An option
// that is absent leaves its field empty, and the analysis file (or the
// classic console dialogue) decides instead.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace trevasc {

struct RunOptions {
    // The analysis file; empty when the command line names none or more than
    // one, and the run then ends with the usage message.
    std::string analysisFile;
    std::optional<double> cutoff;          // --cutoff CM: the RHS cutoff; no prompt
    std::vector<std::string> selections;   // --select LIST: answers of the selections dialogue, in order
    bool quiet = false;                    // --quiet: only warnings, errors and the final line
    std::optional<std::string> outputDir;  // --output-dir DIR: in place of the analysis file's
    std::optional<std::string> genesPath;  // --genes FILE: the gene table
    std::optional<std::string> genomeBuild;  // --build GRCh37|GRCh38: the genome build (and its shipped gene table)
    std::optional<std::string> geneTypes;  // --gene-types LIST: gene types listed (comma-separated, or "all")
    std::optional<std::string> variantsPath;  // --variants FILE: VCF/BCF of the subjects' calls
    std::optional<std::string> frequencyTag;  // --af-tag TAG: INFO field of the allele frequency
    std::optional<double> maxFrequency;    // --max-af F: variants more frequent are left out, 0 to 1
    std::optional<std::string> familiesPath;  // --families FILE: the patients' families
    std::optional<bool> classicRanking;    // --ranking haplotype|classic: true for classic
    std::optional<long> minSnps;           // --min-snps N: fewest SNPs of an RHS, at least 1
    std::optional<double> minKb;           // --min-kb KB: shortest RHS in kb, at least 0
    std::optional<double> passKb;          // --pass-kb KB: a run this long passes the cutoff, at least 0
    std::optional<long> hetCalls;          // --het-calls N: heterozygous calls inside an RHS, at least 0
    std::optional<long> hetMargin;         // --het-margin N: SNPs on each side of such a call, at least 1
    std::optional<bool> crossGaps;         // --cross-gaps yes|no: runs go on across large gaps
    std::optional<int> threads;            // --threads N: worker threads, at least 1
    // The genotype input read straight in (one of --vcf FILE, --bfile PREFIX,
    // --file PREFIX), in place of the analysis file's inputs.
    std::optional<std::string> vcf, bfile, pedFile;
    std::optional<std::string> geneticMap;    // --map MAP
    std::optional<std::string> patientList;   // --patients FILE
    std::optional<std::string> controlList;   // --controls FILE
    // What the reader of the genotype input filters.
    bool keepIndels = false;                  // --keep-indels
    std::optional<std::string> mask;          // --mask BED
    std::optional<long> minQuality;           // --min-gq N
    std::optional<long> minDepth;             // --min-dp N
    std::optional<std::string> alleleBalance; // --allele-balance LOW-HIGH, checked as read
    std::optional<std::string> outputs;       // --outputs all|readable
    std::vector<std::string> commandLine;  // the whole command line, program name first (for the run record)
};

}  // namespace trevasc
