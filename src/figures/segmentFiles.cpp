// The fold-level files and the subject files of a pool.
#include "figures/segmentFiles.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "common/numberFormat.h"
#include "common/outputFile.h"
#include "common/outputNames.h"
#include "common/parallel.h"
#include "figures/genomeFigure.h"
#include "figures/snpFields.h"
#include "input/lineReader.h"

namespace trevasc {

// Collects the chromosomes, regions and gaps that both segment searches walk. A region is kept on
// a chromosome only when both its ends lie on it, so one that spans two chromosomes is on neither.
// Chromosomes without SNPs get no entry, while one without regions still gets an entry with an
// empty list.
SegmentLayout segmentLayout(const SnpTable& snps, const RegionTables& regionTables, int32_t largeGap) {
    SegmentLayout layout;
    layout.largeGap = largeGap;
    const int analysed = snps.analysedChromosomes();
    // The smaller of the stated count and the actual number of rows bounds the loop, so the index
    // below stays inside the table.
    const long regions = std::min<long>(regionTables.count, static_cast<long>(regionTables.included.size()));
    const SnpRecord* snp = snps.records.data();
    for (int c = 0; c < analysed; ++c) {
        if (snps.chrEmpty(c)) continue;
        SegmentLayout::Chromosome ch;
        ch.index = c;
        ch.first = snps.chrFirst(c);
        ch.end = snps.chrEnd(c);
        // One before the first SNP, so the first region kept can't be taken for an overlap.
        int32_t previousLast = ch.first - 1;
        for (long k = 0; k < regions; ++k) {
            const Region& r = regionTables.included[static_cast<size_t>(k)];
            if (r.first < ch.first || r.last >= ch.end || r.first > r.last) continue;
            // Sharing a single SNP already counts as overlap: regions 10-20 and 21-30 are ordered,
            // 10-20 and 20-30 are not. The flag decides which algorithm the searches use for the
            // chromosome.
            if (r.first <= previousLast) ch.ordered = false;
            previousLast = r.last;
            ch.regions.push_back(r);
        }
        // Distances are taken only between neighbours on the same chromosome, as positions on
        // different ones can't be compared. With largeGap 1000 and positions 100, 600 and 1700,
        // the SNP at 600 is recorded because 1100 bp follow it. The indices come out ascending,
        // which the binary search in appendCut needs.
        for (int32_t i = ch.first; i + 1 < ch.end; ++i)
            if (snp[i + 1].pos - snp[i].pos >= largeGap) layout.gapAfter.push_back(i);
        layout.chromosomes.push_back(std::move(ch));
    }
    return layout;
}

namespace {

// The segments of a chromosome whose regions overlap or come out of order,
// found as markSegments marks them (the marks of each region added to the
// others') and read back region by region; levelAt(i) is 1 for a SNP that
// belongs to a segment, else 0.
template <class LevelAt, class Emit>
void walkMarkedSegments(const SnpTable& snps, int32_t largeGap, const SegmentLayout::Chromosome& ch, LevelAt levelAt,
                        Emit emit) {
    const SnpRecord* snp = snps.records.data();
    const size_t count = static_cast<size_t>(ch.end - ch.first);
    // One pair of mark arrays serves all regions of the chromosome, indexed from its first SNP. An
    // end mark set for one region can therefore end a segment read back in another. With regions
    // 0-9 and 5-14, every level 1 and no gaps, the starts are 0 and 5 and the ends 9 and 14; the
    // read-back emits 0-9 and then 5-9.
    std::vector<uint8_t> startMark(count, 0);
    std::vector<uint8_t> endMark(count, 0);
    for (const Region& r : ch.regions) {
        bool inside = false;
        int level = levelAt(r.first);
        for (int32_t j = r.first; j <= r.last; ++j) {
            int nextLevel = 0;
            bool closes;
            // The last SNP of a region closes whatever is open, and the SNP after it is not looked
            // at, since it may lie outside the chromosome.
            if (j == r.last) {
                closes = true;
            } else {
                nextLevel = levelAt(j + 1);
                closes = snp[j + 1].pos - snp[j].pos >= largeGap || nextLevel != level;
            }
            const size_t at = static_cast<size_t>(j - ch.first);
            if (!inside) {
                if (level != 0) {
                    startMark[at] = 1;
                    // A segment of a single SNP gets both marks at the same index and leaves
                    // `inside` false, so the next SNP can start a new one.
                    if (closes)
                        endMark[at] = 1;
                    else
                        inside = true;
                }
            } else if (closes) {
                endMark[at] = 1;
                inside = false;
            }
            level = nextLevel;
        }
    }
    // Reading back has to wait until every region has set its marks, because later regions may add
    // marks inside earlier ones.
    for (const Region& r : ch.regions) {
        for (int32_t i = r.first; i <= r.last; ++i) {
            if (startMark[static_cast<size_t>(i - ch.first)] != 1) continue;
            int32_t j = i;
            while (j < r.last && endMark[static_cast<size_t>(j - ch.first)] != 1) ++j;
            emit(i, j);
            // The loop goes on after the segment's end, so start marks that another region left
            // inside the segment open nothing here.
            i = j;
        }
    }
}

// Appends [lo, hi] cut after every large gap inside it.
void appendCut(const SegmentLayout& layout, int32_t lo, int32_t hi, std::vector<Segment>& out) {
    // Only gaps after a SNP in lo .. hi - 1 cut the stretch; one after hi itself lies outside it.
    // For 3-10 with gaps after 5 and 10 the result is 3-5 and 6-10. The last piece is pushed
    // without a test, so lo must not exceed hi on entry.
    auto g = std::lower_bound(layout.gapAfter.begin(), layout.gapAfter.end(), lo);
    for (; g != layout.gapAfter.end() && *g < hi; ++g) {
        out.push_back({lo, *g});
        lo = *g + 1;
    }
    out.push_back({lo, hi});
}

}  // namespace

void findLevelSegments(const SnpTable& snps, const SegmentLayout& layout, std::span<const uint64_t> overlap, int n,
                       std::vector<std::vector<Segment>>& levels) {
    // The level number is the index, so entries 0 and 1 exist but stay empty. Earlier contents are
    // dropped even when n is below 2 and there is nothing to find.
    levels.assign(static_cast<size_t>(std::max(n, 0)) + 1, {});
    if (n < 2) return;
    const SnpRecord* snp = snps.records.data();
    const int32_t largeGap = layout.largeGap;
    // Levels above n have no file; a higher count stands for n.
    auto valueAt = [&](int32_t i) {
        const uint64_t v = overlap[static_cast<size_t>(i)];
        // The comparison is made in 64 bits before narrowing, so a huge count can't wrap to a
        // small or negative int. The result never exceeds n, which keeps it a valid index into
        // levels and openedAt.
        return v > static_cast<uint64_t>(n) ? n : static_cast<int>(v);
    };
    // openedAt[m] is the SNP where level m was last opened; it has a meaning only while m lies in
    // 2 .. open.
    std::vector<int32_t> openedAt(static_cast<size_t>(n) + 1, 0);
    for (const SegmentLayout::Chromosome& ch : layout.chromosomes) {
        if (!ch.ordered) {
            // Overlapping regions can cut each other's segments, which the single sweep below
            // can't reproduce, so each level is marked and read back on its own. Levels above the
            // highest count found in the regions have no segment and need no walk.
            int top = 0;
            for (const Region& r : ch.regions)
                for (int32_t i = r.first; i <= r.last; ++i) top = std::max(top, valueAt(i));
            for (int m = top; m >= 2; --m)
                walkMarkedSegments(
                    snps, largeGap, ch, [&](int32_t i) { return valueAt(i) >= m ? 1 : 0; },
                    [&](int32_t a, int32_t b) { levels[static_cast<size_t>(m)].push_back({a, b}); });
            continue;
        }
        // One walk per region: the levels 2 .. open are open; a higher count
        // opens the levels above, a lower one or a large gap closes them.
        for (const Region& r : ch.regions) {
            int open = 0;
            // Ends the open levels above `level` with `at` as their last SNP. It does not change
            // `open`; the caller sets that afterwards.
            auto closeDownTo = [&](int level, int32_t at) {
                for (int m = open; m > level && m >= 2; --m)
                    levels[static_cast<size_t>(m)].push_back({openedAt[static_cast<size_t>(m)], at});
            };
            for (int32_t j = r.first; j <= r.last; ++j) {
                // After a large gap every level is closed at the SNP before it and the count
                // starts again from zero, so levels that hold on both sides are opened anew at j
                // instead of running on.
                if (j > r.first && snp[j].pos - snp[j - 1].pos >= largeGap) {
                    closeDownTo(0, j - 1);
                    open = 0;
                }
                const int v = valueAt(j);
                if (v > open) {
                    // For counts 1, 3, 3, 2, 0 on SNPs 10 to 14, levels 2 and 3 open at 11, level
                    // 3 closes as 11-12 when SNP 13 is reached, and level 2 closes as 11-13 at SNP
                    // 14. Level 1 is passed over because it has no file.
                    for (int m = std::max(open + 1, 2); m <= v; ++m) openedAt[static_cast<size_t>(m)] = j;
                } else if (v < open) {
                    closeDownTo(v, j - 1);
                }
                open = v;
            }
            // Levels still open end with the region, even if the next region starts at the very
            // next SNP.
            closeDownTo(0, r.last);
        }
    }
}

namespace {

// Sorts a subject's RHSs and joins those that overlap or touch on the same
// chromosome, in place: the stretches its coverage marks.  RHSs off the
// layout's chromosomes are dropped.
void mergeCoverage(const SegmentLayout& layout, std::vector<Segment>& rhs) {
    // The ascending order lets one pass over the chromosomes place every RHS, and means a stretch
    // can only join the one written just before it.
    std::sort(rhs.begin(), rhs.end(),
              [](const Segment& a, const Segment& b) { return a.first < b.first || (a.first == b.first && a.last < b.last); });
    // `write` never passes `read`, so the merged stretches can overwrite the front of the same
    // vector.
    size_t read = 0;
    size_t write = 0;
    for (const SegmentLayout::Chromosome& ch : layout.chromosomes) {
        while (read < rhs.size() && rhs[read].first < ch.first) ++read;
        // Joining is limited to stretches written since this point, so coverage up to the end of
        // one chromosome does not merge with coverage from the start of the next.
        const size_t start = write;
        for (; read < rhs.size() && rhs[read].first < ch.end; ++read) {
            Segment s = rhs[read];
            // An RHS is placed by its first SNP; a part that runs past that chromosome is cut off
            // and not carried to the next one.
            if (s.last >= ch.end) s.last = ch.end - 1;
            if (s.last < s.first) continue;
            // The + 1 joins neighbours without a gap in the indices: 3-5 and 6-9 become 3-9. The
            // maximum is needed for nested RHSs, as 4-6 after 3-9 must not shorten the stretch.
            if (write > start && s.first <= rhs[write - 1].last + 1)
                rhs[write - 1].last = std::max(rhs[write - 1].last, s.last);
            else
                rhs[write++] = s;
        }
    }
    rhs.resize(write);
}

// The segments of a subject from its merged coverage (mergeCoverage).
void coverageSegments(const SnpTable& snps, const SegmentLayout& layout, const std::vector<Segment>& covered,
                      std::vector<Segment>& out) {
    out.clear();
    size_t p = 0;
    for (const SegmentLayout::Chromosome& ch : layout.chromosomes) {
        while (p < covered.size() && covered[p].first < ch.first) ++p;
        // The stretches p .. q - 1 are those of this chromosome. Merged coverage doesn't cross a
        // chromosome end, so the first SNP alone decides.
        size_t q = p;
        while (q < covered.size() && covered[q].first < ch.end) ++q;
        if (q == p) continue;
        if (!ch.ordered) {
            // The merged stretches are spread into one flag per SNP, which serves as the level for
            // the same marking walk that the fold levels use on such chromosomes.
            std::vector<uint8_t> mark(static_cast<size_t>(ch.end - ch.first), 0);
            for (size_t k = p; k < q; ++k)
                for (int32_t i = covered[k].first; i <= covered[k].last; ++i) mark[static_cast<size_t>(i - ch.first)] = 1;
            walkMarkedSegments(
                snps, layout.largeGap, ch, [&](int32_t i) { return static_cast<int>(mark[static_cast<size_t>(i - ch.first)]); },
                [&](int32_t a, int32_t b) { out.push_back({a, b}); });
        } else {
            // k only moves forward, which is right because the regions ascend without overlap. The
            // inner loop uses its own index since one stretch can reach into several regions:
            // coverage 5-30 with regions 0-10 and 20-40 gives 5-10 and 20-30, each then cut at
            // large gaps.
            size_t k = p;
            for (const Region& r : ch.regions) {
                while (k < q && covered[k].last < r.first) ++k;
                for (size_t t = k; t < q && covered[t].first <= r.last; ++t)
                    appendCut(layout, std::max(covered[t].first, r.first), std::min(covered[t].last, r.last), out);
            }
        }
        p = q;
    }
}

}  // namespace

void findSubjectSegments(const SnpTable& snps, const SegmentLayout& layout, std::vector<Segment>& rhs,
                         std::vector<Segment>& out) {
    // The caller's `rhs` is itself sorted, merged and possibly shortened here. The merge must come
    // first, because coverageSegments expects ascending stretches that neither overlap nor touch.
    mergeCoverage(layout, rhs);
    coverageSegments(snps, layout, rhs, out);
}

namespace {

// The subjects whose coverage holds each end of a level segment: for the
// ascending SNPs `points`, the subjects of point k are
// subjects[offset[k] .. offset[k + 1]), in subject order.
struct EndSubjects {
    std::vector<int32_t> points;
    std::vector<size_t> offset;
    std::vector<int32_t> subjects;

    const int32_t* begin(int32_t snp, const int32_t*& end) const {
        // `snp` must be one of the points. For any other SNP the search lands on the next point,
        // or past the last one, where offset[k + 1] doesn't exist.
        const size_t k = static_cast<size_t>(std::lower_bound(points.begin(), points.end(), snp) - points.begin());
        end = subjects.data() + offset[k + 1];
        return subjects.data() + offset[k];
    }
};

void findEndSubjects(const std::vector<std::vector<Segment>>& levels, const std::vector<std::vector<Segment>>& covered,
                     int listed, EndSubjects& ends) {
    // Points are appended to what `ends` already holds, so it should come in empty. SNPs that end
    // several segments or levels are reduced to one point below.
    for (const std::vector<Segment>& level : levels)
        for (const Segment& s : level) {
            ends.points.push_back(s.first);
            ends.points.push_back(s.last);
        }
    std::sort(ends.points.begin(), ends.points.end());
    ends.points.erase(std::unique(ends.points.begin(), ends.points.end()), ends.points.end());
    ends.offset.assign(ends.points.size() + 1, 0);
    if (ends.points.empty()) return;
    // Each subject's stretches pick out the points they hold: counted first,
    // then listed subject by subject.
    auto forEachPoint = [&](int q, auto&& f) {
        // A subject's merged stretches are disjoint, so each point is reported at most once per
        // subject and no name is listed twice. This relies on `covered` having been through
        // mergeCoverage.
        for (const Segment& s : covered[static_cast<size_t>(q)]) {
            auto lo = std::lower_bound(ends.points.begin(), ends.points.end(), s.first);
            auto hi = std::upper_bound(lo, ends.points.end(), s.last);
            for (auto k = lo; k != hi; ++k) f(static_cast<size_t>(k - ends.points.begin()));
        }
    };
    // Counts go one place higher than their point, so that the running sum turns them into start
    // offsets: counts 2, 0, 3 become offsets 0, 2, 2, 5.
    for (int q = 0; q < listed; ++q) forEachPoint(q, [&](size_t k) { ++ends.offset[k + 1]; });
    for (size_t k = 1; k < ends.offset.size(); ++k) ends.offset[k] += ends.offset[k - 1];
    ends.subjects.resize(ends.offset.back());
    // Each point gets a write position that starts at its offset. Going through the subjects in
    // the same ascending order again fills every list in subject order.
    std::vector<size_t> fill(ends.offset.begin(), ends.offset.end() - 1);
    for (int q = 0; q < listed; ++q) forEachPoint(q, [&](size_t k) { ends.subjects[fill[k]++] = q; });
}

// One file: a level's (number m) or a subject's (number s), text or figure.
struct SegmentFile {
    bool level = false;
    long number = 0;
    bool figure = false;
    // Points into PoolSegments, so its vectors must stay in place and unresized while the files
    // are formatted.
    const std::vector<Segment>* segments = nullptr;
};

// Everything the formatters read.
struct SegmentFileSource {
    const SnpTable& snps;
    const EndSubjects& ends;
    const std::vector<std::string>& names;  // file-name bodies of the pool's genotype files
};

// The lines of segments [from, to) of a file.
void formatSegments(ByteBlock& out, const SegmentFileSource& src, const SegmentFile& file, const Segment* from,
                    const Segment* to) {
    // Appends to `out` without clearing it and without the figure's opening, so the same routine
    // serves whole files and chromosome parts. It only reads shared data and can run on several
    // threads, each with its own block.
    const SnpRecord* snp = src.snps.records.data();
    auto levelEnd = [&](int32_t i, const char* word, size_t length) {
        appendSnpFields(out, snp[i]);
        out.write(word, length);
        appendLiteral(out, "\tSubjects\t");
        const int32_t* end = nullptr;
        // The lookup is valid because findEndSubjects made both ends of every level segment a
        // point. Subject segments have no such points, so their lines are written without it.
        for (const int32_t* q = src.ends.begin(i, end); q != end; ++q) {
            appendLiteral(out, " ");
            appendPrinted(out, src.names[static_cast<size_t>(*q)]);
        }
        appendLiteral(out, "\n");
    };
    for (const Segment* s = from; s != to; ++s) {
        if (file.figure) {
            appendSegmentBar(out, snp[s->first], snp[s->last]);
        } else if (file.level) {
            levelEnd(s->first, "start", 5);
            levelEnd(s->last, "end", 3);
        } else {
            appendSnpFields(out, snp[s->first]);
            appendLiteral(out, "start\n");
            appendSnpFields(out, snp[s->last]);
            appendLiteral(out, "end\n");
        }
    }
}

std::string combinedName(const PoolFileNames& names, const SegmentFile& file) {
    return outputNames::outputPath(names.outputDir, outputNames::segmentFile(file.number, file.level, names.poolName,
                                                                             file.figure ? "ps" : "txt"));
}

std::string partName(const PoolFileNames& names, const SegmentFile& file, int c) {
    // c counts chromosomes from 0, the number in the file name from 1.
    return outputNames::outputPath(names.outputDir,
                                   outputNames::segmentFilePart(file.number, file.level, names.poolName,
                                                                static_cast<long>(c + 1), file.figure ? "ps" : "txt"));
}

// The chromosome index of a SNP.
int chromosomeOf(const SnpTable& snps, int32_t snp) {
    const auto& start = snps.chrStart;
    // The last chromosome starting at or before the SNP is taken, which passes over empty ones
    // that share a start: with starts 0, 100, 100, 250, SNP 100 gives index 2, not 1.
    return static_cast<int>(std::upper_bound(start.begin(), start.end(), snp) - start.begin()) - 1;
}

// The parts of the output folder named like those of the files (a chromosome
// part of a level 2 .. n or a subject 1 .. n of this pool, on an analysed
// chromosome with SNPs): per file, the chromosome indices in ascending order.
std::vector<std::vector<int>> staleParts(const OutputFolder& folder, const SnpTable& snps, const PoolFileNames& names,
                                         int n, const std::vector<SegmentFile>& files) {
    std::vector<std::vector<int>> stale(files.size());
    // closedir closes the descriptor it was given, so the listing works on a copy and the folder's
    // own descriptor stays open for writing.
    const int listing = ::dup(folder.descriptor());
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (dir == nullptr && listing >= 0) ::close(listing);
    // A folder that can't be listed is treated as having no stale parts; the run goes on.
    if (dir == nullptr) return stale;
    rewinddir(dir);  // the copy shares the folder's reading position
    const std::string& poolName = names.poolName;
    const int analysed = snps.analysedChromosomes();
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, "QZ_", 3) != 0) continue;
        char* p = nullptr;
        // strtol also takes signs, leading blanks and any number of leading zeros, and gives 0
        // where there are no digits. The parse is thus only a first sieve; the range tests and the
        // comparison with the exact part name decide.
        const long number = std::strtol(name + 3, &p, 10);
        bool level;
        if (std::strncmp(p, "_FoldOverlaps_", 14) == 0) {
            level = true;
            p += 14;
        } else if (std::strncmp(p, "_RHSdata_", 9) == 0) {
            level = false;
            p += 9;
        } else {
            continue;
        }
        if (std::strncmp(p, poolName.c_str(), poolName.size()) != 0 || std::strncmp(p + poolName.size(), "_chr", 4) != 0)
            continue;
        const long chr = std::strtol(p + poolName.size() + 4, &p, 10);
        bool figure;
        if (std::strcmp(p, ".ps") == 0)
            figure = true;
        else if (std::strcmp(p, ".txt") == 0)
            figure = false;
        else
            continue;
        const int c = static_cast<int>(chr - 1);
        if (c < 0 || c >= analysed || snps.chrEmpty(c)) continue;
        // This test has to precede the index computation, which is only valid for levels 2 .. n
        // and subjects 1 .. n.
        if (level ? number < 2 || number > n : number < 1 || number > n) continue;
        // The file's place in the writing order.
        size_t k;
        // The formula mirrors filesInOrder and must change with it. For n = 3 the places are level
        // texts 0-1, level figures 2-3, subject texts 4-6 and subject figures 7-9, so the figure
        // of level 2 is at 2 + 1 = 3 and the figure of subject 1 at 4 + 3 + 0 = 7.
        if (level)
            k = (figure ? static_cast<size_t>(n - 1) : 0) + static_cast<size_t>(n - number);
        else
            k = 2 * static_cast<size_t>(n - 1) + (figure ? static_cast<size_t>(n) : 0) + static_cast<size_t>(number - 1);
        // Only the names the files' parts have exactly.
        if (partName(names, files[k], c) != names.outputDir + "/" + name) continue;
        stale[k].push_back(c);
    }
    closedir(dir);
    // readdir promises no order, and removeStaleParts works through the indices from the lowest.
    for (auto& s : stale) std::sort(s.begin(), s.end());
    return stale;
}

}  // namespace

namespace {

// The segments of a pool's files: every level's (by fold overlap), every
// subject's coverage and segments, the subjects named at the level segments'
// ends and their file names.
struct PoolSegments {
    // Indexed by the level number itself, whereas the subject vectors below count from 0, so
    // subject file number s reads entry s - 1.
    std::vector<std::vector<Segment>> levels;
    std::vector<std::vector<Segment>> covered;
    std::vector<std::vector<Segment>> subjects;
    std::vector<std::string> subjectNames;
    EndSubjects ends;
};

void findPoolSegments(WorkerPool& workers, const SnpTable& snps, const SegmentLayout& layout, const PoolFileNames& names,
                      std::span<const SubjectRhs> poolRhs, std::span<const uint64_t> overlap, int n, PoolSegments& out) {
    // The level segments and the merged coverage must both be complete before findEndSubjects at
    // the end, which looks up the ends of the one in the other.
    findLevelSegments(snps, layout, overlap, n, out.levels);
    out.covered.assign(static_cast<size_t>(n), {});
    for (const SubjectRhs& r : poolRhs)
        if (r.subject >= 0 && r.subject < n) out.covered[static_cast<size_t>(r.subject)].push_back({r.first, r.last});
    out.subjects.assign(static_cast<size_t>(n), {});
    // Each task changes only the two entries of its own subject, so the threads need no lock.
    parallelFor(workers, n, [&](long s) {
        mergeCoverage(layout, out.covered[static_cast<size_t>(s)]);
        coverageSegments(snps, layout, out.covered[static_cast<size_t>(s)], out.subjects[static_cast<size_t>(s)]);
    });
    const auto& files = names.genotypeFiles;
    // Subjects beyond the list of genotype files have no name, so they are left out at the level
    // ends but still get their own files.
    const int listed = std::min(n, static_cast<int>(files.size()));
    out.subjectNames.resize(static_cast<size_t>(listed));
    for (int q = 0; q < listed; ++q) out.subjectNames[static_cast<size_t>(q)] = fileNameBody(files[static_cast<size_t>(q)]);
    findEndSubjects(out.levels, out.covered, listed, out.ends);
}

// The files in their order: level texts n .. 2, level figures n .. 2, subject
// texts 1 .. n, subject figures 1 .. n.
std::vector<SegmentFile> filesInOrder(PoolSegments& segments, int n) {
    // The result holds 2(n - 1) level files and 2n subject files, 10 for n = 3; with n = 1 there
    // are only the two subject files.
    std::vector<SegmentFile> order;
    for (int figure = 0; figure < 2; ++figure)
        for (long m = n; m >= 2; --m) order.push_back({true, m, figure == 1, &segments.levels[static_cast<size_t>(m)]});
    for (int figure = 0; figure < 2; ++figure)
        for (long s = 1; s <= n; ++s)
            order.push_back({false, s, figure == 1, &segments.subjects[static_cast<size_t>(s - 1)]});
    return order;
}

// The opening of the combined figures: the genome frame and the background.
std::string combinedFigurePrologue(const SnpTable& snps, const RegionTables& regions) {
    char* text = nullptr;
    size_t length = 0;
    FILE* f = open_memstream(&text, &length);
    if (f == nullptr) throw std::bad_alloc();
    writeCombinedPrologue(f, snps, regions);
    // The buffer and its length are only final once the stream is closed, so the string is built
    // after this. The buffer belongs to the caller and is freed by hand.
    std::fclose(f);
    std::string prologue(text, length);
    std::free(text);
    return prologue;
}

// After a file that cannot be written: the chromosome parts of the files
// from `from` on stay in the folder, as far as they can be written.
void leaveChromosomeParts(OutputFolder& folder, const SnpTable& snps, const PoolFileNames& names,
                          const SegmentFileSource& source, const std::vector<SegmentFile>& order, size_t from) {
    ByteBlock piece;
    for (size_t k = from; k < order.size(); ++k) {
        const std::vector<Segment>& segs = *order[k].segments;
        // Segments come chromosome by chromosome, so each part is one unbroken run a .. b - 1, and
        // a chromosome without segments gets no part.
        for (size_t a = 0; a < segs.size();) {
            const int c = chromosomeOf(snps, segs[a].first);
            size_t b = a;
            while (b < segs.size() && segs[b].first < snps.chrEnd(c)) ++b;
            piece.clear();
            formatSegments(piece, source, order[k], segs.data() + a, segs.data() + b);
            // Each part is tried on its own: a failure is swallowed so that the remaining parts
            // still get their chance and the caller can rethrow the error that brought it here.
            try {
                const std::string name = partName(names, order[k], c);
                OutputFile part(folder, name, formatText("ERROR: Can't output\"%s\"\n", name.c_str()));
                std::fwrite(piece.data(), 1, piece.size(), part.get());
                part.close();
            } catch (...) {
            }
            a = b;
        }
    }
}

// Removes the stale parts of `file` on chromosome indices below `below`.
void removeStaleParts(OutputFolder& folder, const PoolFileNames& names, const SegmentFile& file, std::vector<int>& stale,
                      int below) {
    // Needs `stale` in ascending order. Handled entries are erased, so a second call with a higher
    // bound takes up the rest: from 1, 4, 9 a bound of 4 removes only 1, and a later bound of 22
    // removes 4 and 9.
    size_t removed = 0;
    for (; removed < stale.size() && stale[removed] < below; ++removed)
        folder.remove(partName(names, file, stale[removed]));
    stale.erase(stale.begin(), stale.begin() + static_cast<long>(removed));
}

}  // namespace

void writeSegmentFiles(OutputFolder& folder, WorkerPool& workers, FILE* console, const SnpTable& snps,
                       const RegionTables& regions, int32_t largeGap, const PoolFileNames& names,
                       std::span<const SubjectRhs> poolRhs, std::span<const uint64_t> overlap, int n) {
    // Everything is computed before the first file is touched; after that only the formatting runs
    // on threads, while creating, announcing, writing and removing stay on the calling thread and
    // follow the fixed order.
    if (n < 1) return;
    const SegmentLayout layout = segmentLayout(snps, regions, largeGap);
    PoolSegments segments;
    findPoolSegments(workers, snps, layout, names, poolRhs, overlap, n, segments);
    const std::vector<SegmentFile> order = filesInOrder(segments, n);
    // The folder is listed once, before this run creates anything, so parts it may leave after a
    // failure are never in the lists.
    std::vector<std::vector<int>> stale = staleParts(folder, snps, names, n, order);
    const SegmentFileSource source{snps, segments.ends, segments.subjectNames};
    const std::string prologue = combinedFigurePrologue(snps, regions);

    // Formatted a batch at a time on the threads, written in order.
    const int threads = workers.threads();
    // Bounds how many formatted files are in memory at once: 8 files with up to 2 threads, 64 with
    // 16. The blocks are cleared and reused from batch to batch.
    const size_t batch = static_cast<size_t>(std::max(8, 4 * threads));
    std::vector<ByteBlock> blocks(std::min(batch, order.size()));
    for (size_t b0 = 0; b0 < order.size(); b0 += batch) {
        const size_t count = std::min(batch, order.size() - b0);
        parallelFor(workers, static_cast<long>(count), [&](long i) {
            ByteBlock& block = blocks[static_cast<size_t>(i)];
            const SegmentFile& file = order[b0 + static_cast<size_t>(i)];
            block.clear();
            formatSegments(block, source, file, file.segments->data(), file.segments->data() + file.segments->size());
        });
        for (size_t i = 0; i < count; ++i) {
            const size_t k = b0 + i;
            const SegmentFile& file = order[k];
            if (file.segments->empty()) {
                // With no segments no file is created, but parts left under its names still have
                // to go.
                removeStaleParts(folder, names, file, stale[k], snps.lastChromosome);
                continue;
            }
            // A stale part before the first chromosome with segments goes
            // before the file is created, the others after.
            removeStaleParts(folder, names, file, stale[k], chromosomeOf(snps, file.segments->front().first));
            const std::string name = combinedName(names, file);
            std::unique_ptr<OutputFile> out;
            try {
                out = std::make_unique<OutputFile>(folder, name, formatText("ERROR: Can't output %s\n", name.c_str()),
                                                   OutputFile::Mode::create, 0);
            } catch (...) {
                // File k was not created, so its own segments are saved as parts too, along with
                // those of every later file. The exception then goes on to end the run.
                leaveChromosomeParts(folder, snps, names, source, order, k);
                throw;
            }
            if (!folder.discards(name)) std::fprintf(console, "Writing %s\n", name.c_str());
            removeStaleParts(folder, names, file, stale[k], snps.lastChromosome);
            // The bars need the opening in front of them; it is the same for every figure and was
            // therefore built once before the loop.
            if (file.figure) std::fwrite(prologue.data(), 1, prologue.size(), out->get());
            const ByteBlock& block = blocks[i];
            std::fwrite(block.data(), 1, block.size(), out->get());
            try {
                out->close();
            } catch (...) {
                // Here file k already exists under its combined name, so the parts start with the
                // file after it.
                leaveChromosomeParts(folder, snps, names, source, order, k + 1);
                throw;
            }
        }
    }
}

}  // namespace trevasc
