// The cell writers of the result tables.
#include "report/tableText.h"

#include <cmath>
#include <cstdlib>

#include "common/numberFormat.h"

namespace trevasc::report {

// Ordinary stretches are written whole, and each tab or line-end character is replaced by one "_":
// "a", tab, "b" becomes "a_b". `from` marks the start of the stretch not yet written, and the last
// write after the loop puts out the rest.
void putText(BufferedOut& out, std::string_view text) {
    // Tabs and line ends inside a name would break the table.
    size_t from = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        const char ch = text[k];
        if (ch == '\t' || ch == '\n' || ch == '\r') {
            out.write(text.data() + from, k - from);
            out.write("_", 1);
            from = k + 1;
        }
    }
    out.write(text.data() + from, text.size() - from);
}

void putLong(BufferedOut& out, long long v) {
    // reserve gives room to write in directly, and commit takes the end of what was written. The
    // longest 64-bit value, -9223372036854775808, has 20 characters, so 24 suffice.
    char* p = out.reserve(24);
    out.commit(appendLong(p, v));
}

void putFixed6(BufferedOut& out, double v) {
    char* p = out.reserve(kFixed6MaxLength);
    out.commit(appendFixed6(p, v));
}

// The megabases are formed with integers, so every bp shows exactly: 1234567 gives 1.234567 and
// -1500000 gives -1.500000.
void putMb(BufferedOut& out, int64_t bp) {
    char* p = out.reserve(32);
    if (bp < 0) {
        *p++ = '-';
        // The sign is already written; the digits below need a value that is not negative, as the
        // remainder of a negative number would be negative too.
        bp = -bp;
    }
    p = appendUnsigned(p, static_cast<unsigned long long>(bp / 1000000));
    *p++ = '.';
    int64_t frac = bp % 1000000;
    // Filling six places from the right keeps the leading zeros of the fraction: 5000 bp gives
    // 0.005000.
    for (int k = 5; k >= 0; --k) {
        p[k] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    out.commit(p + 6);
}

void putNames(BufferedOut& out, const std::vector<int>& list, const PoolRuns& pool) {
    for (size_t k = 0; k < list.size(); ++k) {
        if (k > 0) out.write(",", 1);
        const size_t s = static_cast<size_t>(list[k]);
        // An index outside the pool writes no name, but its comma stays, so the entries keep their
        // places. A negative index becomes a huge size_t and is caught by the same test.
        if (s < pool.samples.size()) putText(out, pool.samples[s]);
    }
}

void putSpanCells(BufferedOut& out, const SnpColumns& snps, int32_t first, int32_t last, const int32_t* hets) {
    putLong(out, snps.pos[first]);
    tab(out);
    putLong(out, snps.pos[last]);
    tab(out);
    putFixed6(out, snps.cM[first]);
    tab(out);
    putFixed6(out, snps.cM[last]);
    tab(out);
    // The length is the distance between the two end SNPs, while the SNP count below includes both
    // ends: indexes 100 to 149 are 50 SNPs.
    putMb(out, static_cast<int64_t>(snps.pos[last]) - snps.pos[first]);
    tab(out);
    putFixed6(out, snps.cM[last] - snps.cM[first]);
    tab(out);
    putLong(out, static_cast<long long>(last) - first + 1);
    tab(out);
    // Without a count the cell is left out together with its tab, so the table's header must leave
    // out the column as well.
    if (hets != nullptr) {
        putLong(out, *hets);
        tab(out);
    }
    putText(out, snps.rsId[first]);
    tab(out);
    putText(out, snps.rsId[last]);
}

// The chromosome's name is preferred where the names hold one; otherwise its number is written.
void putChromosome(BufferedOut& out, const SnpColumns& snps, int32_t first) {
    if (const std::string* name = snps.names.of(snps.chr[first])) putText(out, *name);
    else putLong(out, snps.chr[first]);
}

void putSpan(BufferedOut& out, const SnpColumns& snps, int32_t first, int32_t last, const int32_t* hets) {
    putChromosome(out, snps, first);
    tab(out);
    putSpanCells(out, snps, first, last, hets);
}

void putNumbers(BufferedOut& out, const std::vector<long long>& list) {
    for (size_t k = 0; k < list.size(); ++k) {
        if (k > 0) out.write(",", 1);
        putLong(out, list[k]);
    }
}

// BED counts from 0 and leaves the end out, so the start is lowered by one and the end is not:
// 1000 to 2000 is written as 999 and 2000. "chr" is put only before a bare number, and only for a
// browser track. The closing tab leaves the line ready for the next cell.
void putBedStart(BufferedOut& out, const SnpColumns& snps, int32_t first, int32_t last, BedKind kind) {
    if (const std::string* name = snps.names.of(snps.chr[first])) {
        putText(out, *name);
    } else {
        if (kind == BedKind::browserTrack) out.write("chr", 3);
        putLong(out, snps.chr[first]);
    }
    tab(out);
    putLong(out, static_cast<long long>(snps.pos[first]) - 1);
    tab(out);
    putLong(out, snps.pos[last]);
    tab(out);
}

// v at the six decimals the table prints.  Count pairs of the same P (for
// pools of one size, k of n patients with j controls and n - j with n - k) come
// out of the test a few units of the last bit apart; their printed values are
// one, so they rank as equals.
double sixDecimalValue(double v) {
    // Infinity and NaN have no six-decimal form to round to, so they are returned as they are.
    if (!std::isfinite(v)) return v;
    char text[kFixed6MaxLength + 1];
    *appendFixed6(text, v) = '\0';
    return std::strtod(text, nullptr);
}

void putHaplotypeCells(BufferedOut& out, const CandidateRegion& r, const PoolRuns& patients, const PoolRuns* controls) {
    putLong(out, r.haplotype.groups);
    tab(out);
    putLong(out, r.haplotype.largestSize());
    tab(out);
    // The first member list is written next to the largest group's size, so the groups must be
    // ordered with the largest first. Without groups the cell is empty but its tabs remain, which
    // keeps the later columns in place.
    if (!r.haplotype.members.empty()) putNames(out, r.haplotype.members.front(), patients);
    tab(out);
    putLong(out, r.haplotype.discordantSnps);
    if (controls != nullptr) {
        tab(out);
        putLong(out, static_cast<long long>(r.haplotype.sameHaplotypeControls.size()));
        tab(out);
        putNames(out, r.haplotype.sameHaplotypeControls, *controls);
        tab(out);
        putLong(out, static_cast<long long>(r.haplotype.otherHaplotypeControls.size()));
    }
}

// The cells must follow the order of putSharingHeader, with controls non-null exactly when the
// header has withControls set and the same withFamilies. With both there are 15 cells, with
// neither 6. The header text begins with a tab and these cells do not, so the caller writes the
// tab before them.
void putSharingCells(BufferedOut& out, const CandidateRegion& r, const PoolRuns& patients, const PoolRuns* controls,
                     bool withFamilies) {
    putLong(out, r.patients);
    tab(out);
    putNames(out, r.patientList, patients);
    if (withFamilies) {
        tab(out);
        putLong(out, r.families);
    }
    if (controls != nullptr) {
        tab(out);
        putLong(out, r.controls);
        tab(out);
        putNames(out, r.controlList, *controls);
        tab(out);
        putFixed6(out, r.minusLog10P);
        tab(out);
        putFixed6(out, r.minusLog10PExact);
    }
    tab(out);
    putHaplotypeCells(out, r, patients, controls);
    if (controls != nullptr) {
        tab(out);
        putFixed6(out, r.haplotypeMinusLog10P);
    }
}

void putSharingHeader(BufferedOut& out, bool withControls, bool withFamilies) {
    out.write("\tpatients\tpatient_samples");
    if (withFamilies) out.write("\tfamilies");
    if (withControls) out.write("\tcontrols\tcontrol_samples\tminus_log10_P\tminus_log10_P_exact");
    out.write("\thaplotypes\tlargest_haplotype\tlargest_haplotype_samples\tdiscordant_snps");
    if (withControls)
        out.write("\tcontrols_same_haplotype\tsame_haplotype_control_samples\tcontrols_other_haplotype\t"
                  "minus_log10_P_haplotype");
}

void putTexts(BufferedOut& out, const std::vector<std::string>& texts) {
    for (size_t k = 0; k < texts.size(); ++k) {
        if (k > 0) out.write(",", 1);
        putText(out, texts[k]);
    }
}

bool finishTable(BufferedOut& out) {
    // Buffered text may meet a write error only when it is flushed, so the flush has to come
    // before the state is read.
    out.flush();
    return !out.failed();
}

}  // namespace trevasc::report
