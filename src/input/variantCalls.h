// What a reader of a variants file (VCF/BCF of the subjects' calls) hands on
// to the step that lists the candidate variants of the loci: the file's
// header (samples, the declared consequence annotation and its fields), then
// every record that lies in one of the wanted stretches, with its alleles,
// the allele frequency of a named INFO tag, the annotation's text and every
// sample's called alleles.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trevasc {

// A stretch of one numbered chromosome; positions 1-based, both included.
struct GenomeInterval {
    int32_t chr = 0;
    int64_t from = 0;
    int64_t to = 0;
};

// The header of a variants file.
struct VariantFileHeader {
    std::string path;
    std::vector<std::string> samples;           // in file order
    // The consequence annotation declared in the header (the INFO field CSQ,
    // else ANN), and the names of its '|'-separated fields, in order; both
    // empty when the header declares neither.
    std::string annotationTag;
    std::vector<std::string> annotationFields;
    std::vector<std::string> contigs;           // as the header names them
};

// An allele entry of a call: its allele number, or one of these.
constexpr int32_t kMissingAllele = -1;  // '.'
constexpr int32_t kNoAllele = -2;       // the call has fewer alleles than the ploidy

// One record inside a wanted stretch.  The views live until the next record.
struct VariantRecordView {
    int32_t chr = 0;                          // the chromosome number
    std::string_view contig;                  // as the file writes it
    int64_t pos = 0;                          // 1-based
    std::string_view id;                      // "." when none
    std::span<const std::string_view> alleles;  // the reference, then every alternative allele
    std::span<const double> frequency;        // per alternative allele; NaN where unknown
    std::string_view annotation;              // the annotation's value, empty when absent
    int ploidy = 0;                           // allele entries per sample (0: no GT field)
    std::span<const int32_t> calls;           // ploidy entries per sample, in file order
    std::span<const uint8_t> phased;          // per entry: 1 when phased to the one before it
};

class VariantCallsSink {
public:
    virtual ~VariantCallsSink() = default;
    virtual void header(const VariantFileHeader& header) = 0;
    virtual void record(const VariantRecordView& record) = 0;
};

// Reads the variants file at `path`: its header, then every record whose
// position lies in one of `wanted` (any order), in file order.  With a
// non-empty `frequencyTag` the header must declare that INFO field as a
// Float.  Faults end the run with a message naming the file.
using VariantCallsReader = void (*)(const std::string& path, const std::string& frequencyTag,
                                    const std::vector<GenomeInterval>& wanted, VariantCallsSink& sink);

}  // namespace trevasc
