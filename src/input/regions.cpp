// Excluded and target areas: the region table of the analysis.
//
// An area file names areas by pairs of lines, the first line of a pair
// naming the area's first SNP and the second its last, each by chromosome and
// position ("chromosome position genetic-position ...").  Areas follow the
// order of the SNP table and do not overlap.  Excluded areas are taken out of
// the analysed chromosomes; target areas are the only parts analysed.  The
// regions are the runs of analysed SNPs, never crossing a chromosome boundary.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/allocate.h"
#include "input/lineReader.h"
#include "input/store.h"

namespace trevasc {

namespace {

// Reads "chromosome position" at the start of an area line (white space
// before and between them skipped); false when the line does not begin so.
bool readChrPos(const char* line, long& chr, long& pos) {
    char* end = nullptr;
    chr = std::strtol(line, &end, 10);
    if (end == line) return false;
    const char* p = end;
    pos = std::strtol(p, &end, 10);
    return end != p;
}

// The first SNP index from `from` up to n - 1 with this chromosome and
// position, or -1.
long findSnp(const Store& store, long from, long n, long chr, long pos) {
    for (long i = from; i < n; ++i)
        if (store.snps.records[i].chr == chr && store.snps.records[i].pos == pos) return i;
    return -1;
}

}  // namespace

long buildRegions(Store& store, const std::string& excludedPath, const std::string& targetPath, long analysedSnps) {
    const long n = analysedSnps;
    std::vector<uint8_t> flags;
    assignOr(flags, static_cast<size_t>(n > 0 ? n : 0), uint8_t{0}, "ERROR: Cannot allocate memory.\n");
    const bool target = excludedPath.empty() && !targetPath.empty();
    store.regions.included.clear();
    store.regions.ascending = true;

    if (excludedPath.empty() && targetPath.empty()) {
        for (int k = 0; k < store.snps.lastChromosome - 1; ++k)
            store.regions.included.push_back({store.snps.chrStart[k], store.snps.chrStart[k + 1] - 1});
        return store.snps.lastChromosome - 1;
    }

    LineReader reader;
    if (!reader.open(target ? targetPath : excludedPath))
        fatal("ERROR: The %s area file is not present.\n", target ? "target" : "excluded");
    const char* area = target ? "target" : "excluded";

    std::fill(flags.begin(), flags.end(), target ? 0 : 1);
    long from = 0;
    for (;;) {
        long chr1 = 0, pos1 = 0, chr2 = 0, pos2 = 0;
        char* line = reader.nextChecked();
        if (line == nullptr) break;
        const bool named1 = readChrPos(line, chr1, pos1);
        line = reader.nextChecked();
        if (line == nullptr) break;  // a last line without partner
        const bool named2 = readChrPos(line, chr2, pos2);
        const long first = named1 ? findSnp(store, from, n, chr1, pos1) : -1;
        if (first < 0) fatal("ERROR: The %s area file is not compatible.\n", area);
        const long last = named2 ? findSnp(store, first, n, chr2, pos2) : -1;
        if (last < 0) fatal("ERROR: The %s area file is not compatible.\n", area);
        for (long i = first; i <= last; ++i) flags[static_cast<size_t>(i)] = target ? 1 : 0;
        from = last + 1;
    }
    reader.close();

    double included = 0;
    for (long i = 0; i < n;) {
        if (flags[static_cast<size_t>(i)] == 0) {
            ++i;
            continue;
        }
        long j = i;
        while (j + 1 < n && flags[static_cast<size_t>(j) + 1] == 1 && store.snps.records[j + 1].chr == store.snps.records[i].chr)
            ++j;
        store.regions.included.push_back({static_cast<int32_t>(i), static_cast<int32_t>(j)});
        included += store.snps.records[j].genMap - store.snps.records[i].genMap;
        i = j + 1;
    }
    std::fprintf(store.err, "Total genetic distance included = %f.  Ratio is %f\n", included,
                 included / store.snps.autosomeLength);
    return static_cast<long>(store.regions.included.size());
}

int isInRegion(const Store& store, long index, long regions) {
    const long count = std::min<long>(regions, static_cast<long>(store.regions.included.size()));
    const Region* r = store.regions.included.data();
    if (!store.regions.ascending) {
        for (long k = 0; k < count; ++k)
            if (r[k].first <= index && index <= r[k].last) return 1;
        return 0;
    }
    // Regions in table order: only the last non-empty region starting at or
    // before the index can hold it.
    long k = std::upper_bound(r, r + count, index, [](long i, const Region& g) { return i < g.first; }) - r;
    while (k > 0) {
        const Region& g = r[--k];
        if (g.first <= g.last) return index <= g.last ? 1 : 0;
    }
    return 0;
}

}  // namespace trevasc
