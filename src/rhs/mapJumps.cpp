/*
 * Finds stretches of a chromosome where many subjects have short RHSs over a steep climb of the
 * genetic map, and words a warning for each. Intervals enter as paired marks in a difference
 * array, which one running sum at the end turns into subjects per SNP. The order is begin, then
 * each subject's addRhs calls closed by endSubject, then finish, because the threshold depends on
 * the subject count.
 */
#include "rhs/mapJumps.h"

#include <algorithm>
#include <cstdio>

namespace trevasc {

void MapJumpScan::begin(long count, const double* genMap, const int32_t* pos) {
    count_ = count;
    genMap_ = genMap;
    pos_ = pos;
    subjects_ = 0;
    lastEnd_ = -1;
    // The extra entry takes the closing mark of an RHS that ends on the last SNP.
    delta_.assign(static_cast<size_t>(count) + 1, 0);
}

void MapJumpScan::addRhs(long start, long end) {
    if (start < 0 || end >= count_ || end < start) return;
    const bool shortRun = end - start + 1 < kShortSnps ||
                          static_cast<double>(pos_[end]) - static_cast<double>(pos_[start]) < kShortKb * 1000;
    // An RHS that begins on the end SNP of the subject's previous one counts
    // from the next SNP, so that no SNP counts a subject twice.
    const long lo = start == lastEnd_ ? start + 1 : start;
    lastEnd_ = end;
    if (!shortRun || lo > end) return;
    // An RHS over SNPs 10 to 14 adds 1 at 10 and takes 1 off at 15.
    ++delta_[static_cast<size_t>(lo)];
    --delta_[static_cast<size_t>(end) + 1];
}

void MapJumpScan::finish(std::vector<MapJumpPlace>& out) {
    out.clear();
    if (count_ < kMinChromosomeSnps) return;
    // Rounds half up: 7 subjects need 4, while 4 subjects still need kMinSubjects, 3.
    const int need = std::max(kMinSubjects, (subjects_ + 1) / 2);
    const double span = genMap_[count_ - 1] - genMap_[0];
    const double width = static_cast<double>(pos_[count_ - 1]) - static_cast<double>(pos_[0]);
    if (!(span > 0) || !(width > 0)) return;
    const double meanRate = span / width;
    int32_t cover = 0;
    long start = -1;
    int most = 0;
    // The extra step at count_ closes a stretch that reaches the last SNP.
    for (long i = 0; i <= count_; ++i) {
        if (i < count_) cover += delta_[static_cast<size_t>(i)];
        const bool in = i < count_ && cover >= need;
        if (in) {
            if (start < 0) {
                start = i;
                most = 0;
            }
            most = std::max<int>(most, cover);
            continue;
        }
        if (start < 0) continue;
        const long last = i - 1;
        const double cm = genMap_[last] - genMap_[start];
        const double bp = std::max(1.0, static_cast<double>(pos_[last]) - static_cast<double>(pos_[start]));
        // With a mean of 1 cM per Mb, 2 cM over 50 kb is 40 times the mean and is reported; over
        // 200 kb it is 10 times and is not.
        if (cm >= kMinJumpCm && cm / bp >= kMinRateFactor * meanRate)
            out.push_back(MapJumpPlace{start, last, pos_[start], pos_[last], cm, most});
        start = -1;
    }
}

std::string mapJumpWarning(const MapJumpPlace& place, int chromosome, int scanned, const std::string& poolName) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "WARNING: %d of %d subjects of the %s have short RHSs (under %ld SNPs or %g kb) across a jump "
                  "of %.2f cM in the genetic map on chromosome %d, %ld-%ld bp; such runs can tie with a true "
                  "region: set '::minimum SNPs per RHS' and '::minimum kb per RHS' (--min-snps, --min-kb) "
                  "to drop them.\n",
                  place.subjects, scanned, poolName.c_str(), kShortSnps, kShortKb, place.cm, chromosome,
                  static_cast<long>(place.firstPos), static_cast<long>(place.lastPos));
    return text;
}

}  // namespace trevasc
