// RHS detection of one subject on one chromosome: the runs, the RHS marks, the
// coverage, h, S, the false-positive rates and the subject's temporary line.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/error.h"
#include "common/numberFormat.h"
#include "common/parallel.h"
#include "input/lineReader.h"
#include "rhs/detection.h"
#include "rhs/tempRhsLine.h"

namespace trevasc {

bool chrHasRhsLines(const SnpTable& snps, int c) {
    if (snps.chrEmpty(c)) return false;
    if (snps.chrEnd(c) - snps.chrFirst(c) < 2) return false;
    return !(snps.chrSpan(c) <= 0);
}

namespace {

// The geometry of chromosome c: the cached one when it fits, else `local`.
const ChrGeometry& geometryOf(const RunInput& input, WorkerPool& workers, const ChrWork& work, int c,
                              ChrGeometry& local) {
    if (work.geometry.matches(input, c)) return work.geometry;
    if (!local.matches(input, c)) prepareGeometry(input, workers, c, local);
    return local;
}

// The first j >= from where the code g[j] or boundary[j] has both low bits
// set: a heterozygous call (3) or a cut of the chromosome.  Other codes (0, 1,
// 2, and 4 for a call taken out) never end a run.  boundary[last] is 3, so
// the search ends there.
inline long nextBoundary(const uint8_t* g, const uint8_t* boundary, long from, long count) {
    long j = from;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kLow = 0x0101010101010101ULL;
        while (j + 8 <= count) {
            uint64_t a, b;
            std::memcpy(&a, g + j, 8);
            std::memcpy(&b, boundary + j, 8);
            const uint64_t x = a | b;
            // Codes are at most 3: a byte is 3 when both its low bits are set.
            const uint64_t hit = x & (x >> 1) & kLow;
            if (hit != 0) return j + std::countr_zero(hit) / 8;
            j += 8;
        }
    }
    for (;;) {
        const unsigned x = g[j] | boundary[j];
        if (x & (x >> 1) & 1u) return j;
        ++j;
    }
}

// Cuts the chromosome into runs for one subject's genotype codes `g` and keeps
// those that reach the minimum size of an RHS, at least minSnps SNPs (flanking
// SNPs included) and at least minBp base pairs from the first to the last SNP
// (0: no limit), and that either have length >= minLength or span at least
// passBp base pairs (0: no such pass).  A run kept by its span is marked: it
// passes every cutoff.  The base pairs of a run that crosses large gaps (when
// they do not cut runs) leave the gaps out.
//
// With maxHets above 0 a run may hold up to maxHets heterozygous calls that
// stand alone: a call is bridged, and the runs on its two sides are one, when
// at least `margin` SNPs on each side of it, up to the next heterozygous call
// or cut, are not heterozygous.  Calls are bridged from the left while the run
// has room; a call that is not bridged ends the run as before.
void cutRuns(const uint8_t* g, const ChrGeometry& geo, double minLength, long minSnps, double minBp,
             double passBp, long maxHets, long margin, std::vector<CandidateRun>& out) {
    out.clear();
    const long count = geo.count;
    if (count < 2) return;
    const long last = count - 1;
    const double* gm = geo.genMap.data();
    const uint8_t* gapAfter = geo.gapAfter.data();
    const uint8_t* boundary = geo.boundary.data();
    const int32_t first = static_cast<int32_t>(geo.first);
    // The run starts at `start`; its latest piece at s (a bridged call, or the
    // start); `bridged` calls lie inside it.
    long start = 0;
    long s = 0;
    long bridged = 0;
    long j = nextBoundary(g, boundary, 1, count);
    for (;;) {
        long next = -1;  // the boundary after j, once looked up
        if (bridged < maxHets && j != last && !gapAfter[j] && j - s - (g[s] == 3) >= margin) {
            next = nextBoundary(g, boundary, j + 1, count);
            if (next - j - (g[next] == 3) >= margin) {
                ++bridged;
                s = j;
                j = next;
                continue;
            }
        }
        const double length = gm[j] - gm[start];
        // The bp between the run's ends, less the large gaps it crosses.
        const double bp = minBp > 0 || passBp > 0
                              ? static_cast<double>(geo.coveredBp[j] - geo.coveredBp[start])
                              : 0;
        // A run of unknown genetic length (NaN) never passes, not even by its span.
        const bool byKb = passBp > 0 && bp >= passBp && !std::isnan(length);
        if ((length >= minLength || byKb) && j - start + 1 >= minSnps && (minBp <= 0 || bp >= minBp)) {
            CandidateRun r;
            r.start = first + static_cast<int32_t>(start);
            r.end = first + static_cast<int32_t>(j);
            r.length = length;
            r.passesByKb = byKb;
            // A heterozygous end counts a half; an end at the chromosome's
            // first or last SNP or next to a large gap does not.
            if (start != 0 && !gapAfter[start - 1]) r.h += 0.5;
            if (j != last && !gapAfter[j]) r.h += 0.5;
            out.push_back(r);
        }
        if (j == last) break;
        start = s = gapAfter[j] ? j + 1 : j;
        bridged = 0;
        j = next >= 0 ? next : nextBoundary(g, boundary, j + 1, count);
    }
}

}  // namespace

void findRuns(const RunInput& input, WorkerPool& workers, const ChrWork& work, int subject, int c,
              double minLength, SubjectRuns& out) {
    out.subject = subject;
    out.c = c;
    out.minLength = minLength;
    out.hasLine = chrHasRhsLines(input.snps, c);
    out.runs.clear();
    if (!out.hasLine) return;
    // The loaded chromosome's geometry, or one built here for another chromosome.
    ChrGeometry local;
    const ChrGeometry& geo = geometryOf(input, workers, work, c, local);
    // The kb limits in whole base pairs.
    const double minBp = std::round(input.settings.minKbPerRhs * 1000);
    const double passBp = std::round(input.settings.passKbPerRhs * 1000);
    cutRuns(work.genotypes(subject), geo, minLength, input.settings.minSnpsPerRhs, minBp, passBp,
            input.settings.hetCallsPerRhs, input.settings.hetCallMargin, out.runs);
}

RhsSums rhsSums(const SubjectRuns& runs, double t) {
    RhsSums sums;
    for (const CandidateRun& r : runs.runs) {
        if (!r.passes(t)) continue;
        sums.S += r.length;
        sums.h += r.h;
    }
    return sums;
}

void rhsIntervals(const SubjectRuns& runs, double t, std::vector<RhsInterval>& out) {
    out.clear();
    for (const CandidateRun& r : runs.runs)
        if (r.passes(t)) out.push_back(RhsInterval{r.start, r.end});
}

double falsePositive(const SnpTable& snps, double t, long n, double& d, int c) {
    const double p = static_cast<size_t>(c) < snps.meanMajorFrequencyOfChr.size()
                         ? snps.meanMajorFrequencyOfChr[c]
                         : 1.0;
    const double L = snps.chrSpan(c);
    d = L / ((p + p) * (1 - p) * static_cast<double>(n));
    const double lambda = 1 / d;
    return (lambda * t + 1) * std::exp(-lambda * t);
}

void formatRhsLine(const RunInput& input, int subject, int pool, int c, double t, const RhsSums& sums,
                   std::string& line) {
    const double L = input.snps.chrSpan(c);
    const size_t slot = static_cast<size_t>(subject) * static_cast<size_t>(input.snps.lastChromosome - 1) +
                        static_cast<size_t>(c);
    const long n = slot < input.genotypes.calledSnps[pool].size() ? input.genotypes.calledSnps[pool][slot] : 0;
    double d = 0;
    const double typeA = falsePositive(input.snps, t, n, d, c);
    const double typeB = (d * sums.h) / L;
    const char* name = static_cast<size_t>(subject) < input.settings.genotypeFiles[pool].size()
                           ? fileNameBody(input.settings.genotypeFiles[pool][subject].c_str())
                           : "";
    TempRhsLine fields;
    fields.subject = subject;
    fields.cutoff = t;
    fields.fileName = name;
    fields.rhsCm = sums.S;
    fields.spanShare = sums.S / L;
    fields.calledSnps = n;
    fields.typeA = typeA;
    fields.typeB = typeB;
    writeTempRhsLine(fields, line);
}

void findRhs(const RunInput& input, WorkerPool& workers, const ChrWork& work, int subject, int c, double t,
             std::vector<RhsInterval>& out) {
    SubjectRuns runs;
    findRuns(input, workers, work, subject, c, t, runs);
    rhsIntervals(runs, t, out);
}

namespace {

// One subject's RHSs on chromosome c at the run's cutoff (the chromosome has
// lines, and its geometry is loaded in `work`): the intervals, the temporary
// line and, when `coverage` is set, 1 added to the subject's coverage at every
// SNP its RHSs cover.  Touches nothing shared but the subject's own coverage
// column, so subjects may be detected side by side.
void detectSubject(const RunInput& input, WorkerPool& workers, ChrWork& work, double t, int subject, int pool, int c,
                   bool coverage, SubjectRuns& runs, std::vector<RhsInterval>& rhs, std::string& line) {
    findRuns(input, workers, work, subject, c, t, runs);
    rhsIntervals(runs, t, rhs);
    formatRhsLine(input, subject, pool, c, t, rhsSums(runs, t), line);
    if (coverage) {
        // Every SNP from the start to the end of an RHS gains 1, a SNP shared
        // by two RHSs (or covered by a one-SNP RHS and the next) only once.
        uint16_t* cov = work.coverage(subject);
        const int32_t first = static_cast<int32_t>(work.first);
        int32_t covered = -1;
        for (const RhsInterval& iv : rhs) {
            for (int32_t i = iv.start > covered ? iv.start : covered + 1; i <= iv.end; ++i) ++cov[i - first];
            if (iv.end > covered) covered = iv.end;
        }
    }
}

// Clears the start and end marks of chromosome c.
void clearMarks(const SnpTable& snps, const ResultColumns& columns, int c) {
    columns.marks.clear(snps.chrFirst(c), snps.chrEnd(c));
}

void setMarks(SegmentMarks& marks, const std::vector<RhsInterval>& rhs) {
    for (const RhsInterval& iv : rhs) {
        marks.start[static_cast<size_t>(iv.start)] = 1;
        marks.end[static_cast<size_t>(iv.end)] = 1;
    }
}

// The temporary file of chromosome c, which must be open.
FILE* tempFileOf(const TempFiles& files, int c) {
    FILE* out = files[static_cast<size_t>(c)];
    if (out == nullptr) fatal("ERROR: Cannot open temporary file.\n");
    return out;
}

}  // namespace

void detectRhs(const RunInput& input, WorkerPool& workers, const RhsDetection& detection, int subject, int pool,
               int c, bool coverage) {
    if (input.snps.chrEmpty(c)) return;
    clearMarks(input.snps, detection.columns, c);
    if (!chrHasRhsLines(input.snps, c)) return;
    ChrWork& work = detection.work;
    if (!work.geometry.matches(input, c)) prepareGeometry(input, workers, c, work.geometry);
    FILE* out = tempFileOf(detection.tempFiles, c);
    SubjectRuns runs;
    std::vector<RhsInterval> rhs;
    std::string line;
    detectSubject(input, workers, work, detection.cutoff, subject, pool, c, coverage, runs, rhs, line);
    setMarks(detection.columns.marks, rhs);
    std::fwrite(line.data(), 1, line.size(), out);
}

void scanSelectedSubjects(const RunInput& input, WorkerPool& workers, const RhsDetection& detection,
                          const std::vector<uint8_t>& selected, int pool, int n, int c, bool coverage,
                          const RhsCallback& each) {
    std::vector<int> subjects;
    for (int q = 0; q < n && static_cast<size_t>(q) < selected.size(); ++q)
        if (selected[q] == 1) subjects.push_back(q);
    if (subjects.empty()) return;
    const long count = static_cast<long>(subjects.size());
    std::vector<std::vector<RhsInterval>> rhs(subjects.size());
    if (input.snps.chrEmpty(c)) {
        if (each)
            for (long k = 0; k < count; ++k) each(subjects[k], rhs[k]);
        return;
    }
    clearMarks(input.snps, detection.columns, c);
    if (!chrHasRhsLines(input.snps, c)) {
        if (each)
            for (long k = 0; k < count; ++k) each(subjects[k], rhs[k]);
        return;
    }
    ChrWork& work = detection.work;
    if (!work.geometry.matches(input, c)) prepareGeometry(input, workers, c, work.geometry);
    FILE* out = tempFileOf(detection.tempFiles, c);

    // The subjects are independent: they are detected in groups on the run's
    // threads, then their lines are written and `each` is called in subject
    // order, and the chromosome keeps the marks of the last subject.
    std::vector<std::string> lines(subjects.size());
    const int threads = workers.threads();
    const long groups = std::min<long>(count, 4L * threads);
    const double t = detection.cutoff;
    parallelFor(workers, groups, [&](long g) {
        SubjectRuns runs;
        for (long k = g * count / groups; k < (g + 1) * count / groups; ++k)
            detectSubject(input, workers, work, t, subjects[k], pool, c, coverage, runs, rhs[k], lines[k]);
    });
    for (long k = 0; k < count; ++k) {
        std::fwrite(lines[k].data(), 1, lines[k].size(), out);
        if (each) each(subjects[k], rhs[k]);
    }
    setMarks(detection.columns.marks, rhs.back());
}

}  // namespace trevasc
