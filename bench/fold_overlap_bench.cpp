// Benchmark of the fold-overlap phase: both pools of a synthetic cohort built
// in memory (no input files), run through the whole phase with every output
// written.  Reports the wall time of each pool, the peak memory the phase adds
// on top of the SNP store, and the time of a plain buffered write of as many
// bytes as the fold-overlap summaries hold.
//
//   fold_overlap_bench [--snps N] [--subjects N] [--cutoff cM] [--layout human|flat]
//                      [--seed N] [--out DIR] [--keep]
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "analysis/foldOverlap.h"
#include "input/store.h"
#include "rhs/runState.h"

using namespace trevasc;

namespace {

// Scans the status file for the first line that starts with key, which includes its colon, as in
// "VmRSS:". The parse starts one character past the key, on the separator; atol skips blanks and
// stops before the "kB" unit, so the result is in kB. A key that isn't found gives -1.
long procStatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n + 1);
    return -1;
}

// On Linux, writing 5 to clear_refs sets the peak resident size (VmHWM) back to the current
// resident size. The write reaches the kernel when the stream is closed on return.
void resetPeak() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

// User plus system time of the whole process, summed over its threads, so a difference of two
// calls can exceed the wall time between them.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

struct Options {
    long snps = 1000000;
    int subjects = 100;
    double cutoff = 2.0;
    // Gives every chromosome the same number of SNPs; the lengths in base pairs stay human, so
    // only the density changes.
    bool flat = false;
    unsigned seed = 1;
    std::string out = "/tmp/trevasc-fold-bench";
    bool keep = false;
};

// Builds the store the input readers would build: 22 autosomes and X with
// SNPs in proportion to the human chromosome lengths (or all equal with
// `flat`), a centromere gap above the large-gap distance on every autosome,
// one region per autosome, and two pools of subjects whose genomes hold
// autozygous stretches (about 6 % of the genome, as in offspring of first
// cousins) on a heterozygous background; the patients share one more stretch
// around a locus on chromosome 5.
void buildStore(Store& s, const Options& o) {
    static const double lengthMb[23] = {249, 243, 198, 191, 181, 171, 159, 146, 141, 136, 135, 133,
                                        115, 107, 102, 90,  83,  80,  59,  64,  47,  51,  155};
    std::mt19937_64 rng(o.seed);
    std::uniform_real_distribution<double> unit(0, 1);
    double total = 0;
    // With flat each chromosome weighs 1 and the total is 23.
    for (double l : lengthMb) total += o.flat ? 1 : l;

    s.snps.lastChromosome = 23;
    // One entry more than there are chromosomes: the SNPs of c run from chrStart[c] up to, but not
    // including, chrStart[c + 1].
    s.snps.chrStart.assign(24, 0);
    s.snps.records.reserve(static_cast<size_t>(o.snps));
    for (int c = 0; c < 23; ++c) {
        // The autosome counts are rounded down and X takes what is left, so the counts add up to
        // o.snps. Flat with 1000000 SNPs gives 43478 on each autosome and 43484 on X.
        const long n = c == 22 ? o.snps - static_cast<long>(s.snps.records.size())
                               : static_cast<long>(o.snps * (o.flat ? 1 : lengthMb[c]) / total);
        s.snps.chrStart[static_cast<size_t>(c)] = static_cast<int32_t>(s.snps.records.size());
        const double spanBp = lengthMb[c] * 1e6;
        const double step = spanBp / static_cast<double>(n + 1);
        for (long i = 0; i < n; ++i) {
            SnpRecord r;
            r.chr = c + 1;
            // The jitter keeps each SNP between 0.3 and 0.7 of its own step, so neighbours stay at
            // least 0.6 steps apart and the positions come out in ascending order without a sort.
            double bp = step * (static_cast<double>(i) + 0.5 + 0.4 * (unit(rng) - 0.5));
            // Every SNP past the 40 % point moves by the same 3 Mb, which opens one gap and keeps
            // the order.
            if (c < 22 && bp > 0.4 * spanBp) bp += 3e6;  // centromere gap
            r.pos = static_cast<int32_t>(bp) + 1;
            // The map runs at 1 cM per Mb, so position 100000000 lies at 100.01 cM.
            r.genMap = 0.01 + r.pos / 1e6;
            r.rsId = "rs" + std::to_string(s.snps.records.size() + 1);
            r.freqA = static_cast<float>(0.05 + 0.9 * unit(rng));
            r.serial = static_cast<int32_t>(s.snps.records.size());
            s.snps.records.push_back(std::move(r));
        }
    }
    s.snps.chrStart[23] = static_cast<int32_t>(s.snps.records.size());
    s.snps.count = static_cast<long>(s.snps.records.size());

    // Only the autosomes get a computed mean below; the X entry stays at 1.0.
    s.snps.meanMajorFrequencyOfChr.assign(24, 1.0);
    s.snps.autosomeLength = 0;
    // The real stretches follow this entry, so the first of them has index 1.
    s.regions.background.push_back({0, 0});
    for (int c = 0; c < 22; ++c) {
        const int32_t a = s.snps.chrStart[static_cast<size_t>(c)], b = s.snps.chrStart[static_cast<size_t>(c) + 1];
        double sum = 0;
        // The major allele is the commoner of the two: a freqA of 0.3 counts as 0.7.
        for (int32_t i = a; i < b; ++i) sum += std::max(s.snps.records[i].freqA, 1 - s.snps.records[i].freqA);
        s.snps.meanMajorFrequencyOfChr[static_cast<size_t>(c)] = b > a ? sum / (b - a) : 1;
        s.snps.autosomeLength += s.snps.chrSpan(c);
        // Regions and background stretches hold SNP indices with both ends included, hence b - 1.
        s.regions.included.push_back({a, b - 1});
        int32_t start = a;
        for (int32_t i = a + 1; i < b; ++i)
            if (i == b - 1 || s.snps.records[i + 1].pos - s.snps.records[i].pos >= s.settings.largeGap) {
                // A stretch closes at the last SNP of the chromosome or before a large gap. The
                // end is tested first, so the gap test never compares with a SNP of the next
                // chromosome.
                s.regions.background.push_back({start, i});
                start = i + 1;
            }
    }
    s.regions.count = static_cast<long>(s.regions.included.size());
    s.snps.geneticLength = s.snps.autosomeLength + s.snps.chrSpan(22);

    const int32_t locusChr = 4;  // chromosome 5
    const double locusCm = 100.0;
    for (int pool = 0; pool < 2; ++pool) {
        s.settings.poolSize[pool] = o.subjects;
        // Room for four codes in a byte, with at least one slot to spare: 100 subjects take 26
        // bytes per SNP.
        s.genotypes.stride[pool] = o.subjects / 4 + 1;
        s.genotypes.packed[pool].assign(s.snps.records.size() * static_cast<size_t>(s.genotypes.stride[pool]), 0);
        s.genotypes.calledSnps[pool].assign(static_cast<size_t>(o.subjects + 1) * 22, 0);
        for (int q = 0; q < o.subjects; ++q) {
            s.settings.genotypeFiles[pool].push_back((pool == 0 ? "data/patient_" : "data/control_") + std::to_string(q + 1) + ".txt");
            for (int c = 0; c < 23; ++c) {
                const int32_t a = s.snps.chrStart[static_cast<size_t>(c)], b = s.snps.chrStart[static_cast<size_t>(c) + 1];
                // Without SNPs, records[a] below would belong to another chromosome or lie past
                // the end.
                if (b <= a) continue;
                // Autozygous stretches: exponential lengths (mean 8 cM), about 6 % of the span.
                std::vector<std::pair<double, double>> auto_;
                const double span = s.snps.chrSpan(c);
                std::exponential_distribution<double> len(1 / 8.0);
                // The expected number of stretches times their mean length gives the 6 %: a span
                // of 200 cM gets 1.5 stretches of 8 cM on average, 12 cM in all.
                std::poisson_distribution<int> count(span * 0.06 / 8.0);
                for (int k = count(rng); k > 0; --k) {
                    // Stretches may overlap or stick out past the chromosome ends. That needs no
                    // clipping, since they serve only to test whether a SNP lies inside one.
                    const double mid = s.snps.records[a].genMap + unit(rng) * span, l = len(rng);
                    auto_.push_back({mid - l / 2, mid + l / 2});
                }
                // Each patient's stretch starts between 94 and 98 cM and ends between 102 and 106
                // cM, so 98 to 102 cM is common to all patients while the outer limits differ.
                if (pool == 0 && c == locusChr)
                    auto_.push_back({locusCm - 2 - 4 * unit(rng), locusCm + 2 + 4 * unit(rng)});
                for (int32_t i = a; i < b; ++i) {
                    const SnpRecord& r = s.snps.records[i];
                    bool autozygous = false;
                    for (auto& iv : auto_) autozygous |= r.genMap >= iv.first && r.genMap <= iv.second;
                    const double p = r.freqA;
                    int code;
                    if (unit(rng) < 0.005) {
                        // No-calls strike inside and outside the stretches alike, so an autozygous
                        // stretch can hold code 0 but never code 3.
                        code = 0;
                    } else if (autozygous) {
                        // Both copies descend from one allele, so a single draw decides: AA with
                        // probability p, otherwise BB.
                        code = unit(rng) < p ? 1 : 2;
                    } else {
                        const double u = unit(rng);
                        // Hardy-Weinberg proportions for two independent alleles: p = 0.7 gives 49
                        // % AA (1), 9 % BB (2) and 42 % AB (3).
                        code = u < p * p ? 1 : (u < p * p + (1 - p) * (1 - p) ? 2 : 3);
                    }
                    setGenotype(s.genotypes.of(pool, i), static_cast<unsigned>(q), code);
                    // One row of 22 autosomes per subject. X must stay out: column 22 would be
                    // counted as the next subject's chromosome 1.
                    if (code != 0 && c < 22) ++s.genotypes.calledSnps[pool][static_cast<size_t>(q) * 22 + static_cast<size_t>(c)];
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i on to the value, so that the loop doesn't read it as an option.
        auto next = [&]() { return std::string(i + 1 < argc ? argv[++i] : ""); };
        if (a == "--snps") o.snps = std::atol(next().c_str());
        else if (a == "--subjects") o.subjects = std::atoi(next().c_str());
        else if (a == "--cutoff") o.cutoff = std::atof(next().c_str());
        else if (a == "--layout") o.flat = next() == "flat";
        else if (a == "--seed") o.seed = static_cast<unsigned>(std::atol(next().c_str()));
        else if (a == "--out") o.out = next();
        else if (a == "--keep") o.keep = true;
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    // The tally after the run counts every file in this folder, so leftovers would inflate it.
    // Whatever the folder given with --out already holds is deleted.
    std::filesystem::remove_all(o.out);
    std::filesystem::create_directories(o.out);

    Store store;
    store.settings.outputDir = o.out;
    const auto t0 = std::chrono::steady_clock::now();
    buildStore(store, o);
    const auto t1 = std::chrono::steady_clock::now();

    FILE* log = std::fopen((o.out + "/stderr.txt").c_str(), "w");
    store.err = log;
    Run run;
    run.cutoff = o.cutoff;
    // Leaves out X, the last chromosome, so 22 are analysed.
    const int analysed = store.snps.lastChromosome - 1;
    run.maxOverlapOfChr.assign(static_cast<size_t>(analysed), 0);
    for (int pool = 0; pool < 2; ++pool) {
        run.selected[pool].assign(static_cast<size_t>(o.subjects), 0);
        run.coveredFraction[pool].assign(static_cast<size_t>(o.subjects), 0);
    }

    long largest = 0;
    for (int c = 0; c < analysed; ++c) largest = std::max<long>(largest, store.snps.chrEnd(c) - store.snps.chrFirst(c));

    // Has to come after the store is built and before the phase starts; otherwise the peak could
    // be that of the building.
    resetPeak();
    const long rssBefore = procStatusKb("VmRSS:");
    double poolTime[2], poolCpu[2];
    for (int pool = 0; pool < 2; ++pool) {
        const auto a = std::chrono::steady_clock::now();
        const double ca = cpuSeconds();
        analysePool(store, run, RemovedCalls{}, pool);
        const auto b = std::chrono::steady_clock::now();
        poolTime[pool] = seconds(a, b);
        poolCpu[pool] = cpuSeconds() - ca;
    }
    const long peak = procStatusKb("VmHWM:");
    // Closing flushes the log, which lies in the output folder and is counted with its full size
    // below.
    std::fclose(log);

    // Output size and a plain buffered write of the summaries' bytes.
    uintmax_t outBytes = 0, summaryBytes = 0;
    long files = 0;
    for (auto& e : std::filesystem::directory_iterator(o.out)) {
        outBytes += e.file_size();
        ++files;
        // rfind with position 0 can match only at the start of the name, so this is a prefix test.
        if (e.path().filename().string().rfind("QZ_FoldOverlap_Summary_", 0) == 0) summaryBytes += e.file_size();
    }
    // Created only after the tally, so it isn't counted as output.
    const std::string plain = o.out + "/plain_write.tmp";
    const auto w0 = std::chrono::steady_clock::now();
    {
        FILE* f = std::fopen(plain.c_str(), "w");
        static char buffer[1 << 16];
        std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
        std::string line(250, 'x');
        line.back() = '\n';
        // Whole lines are written until the size is reached, so the last may overshoot by up to
        // 249 bytes: 1001 bytes take five lines, 1250 bytes.
        for (uintmax_t done = 0; done < summaryBytes; done += line.size()) std::fwrite(line.data(), 1, line.size(), f);
        // Inside the timed span, so the flush of the last buffer counts too.
        std::fclose(f);
    }
    const auto w1 = std::chrono::steady_clock::now();
    std::filesystem::remove(plain);

    // Calculated from the counts, not measured: 100 subjects and 80000 SNPs give 3 x 101 x 80000
    // bytes, about 24.2 MB.
    const double perChrMb = 3.0 * (o.subjects + 1) * static_cast<double>(largest) / 1e6;
    // chrStart[analysed] is where X begins, which equals the number of SNPs on all analysed
    // chromosomes.
    const double genomeMb = 3.0 * (o.subjects + 1) * static_cast<double>(store.snps.chrStart[analysed]) / 1e6;
    std::printf("SNPs %ld, subjects per pool %d, cutoff %.2f cM, layout %s\n", o.snps, o.subjects, o.cutoff,
                o.flat ? "flat" : "human");
    std::printf("store built in %.2f s; largest analysed chromosome %ld SNPs\n", seconds(t0, t1), largest);
    std::printf("fold-overlap phase, wall time: patients %.2f s, controls %.2f s, total %.2f s (CPU %.2f s)\n",
                poolTime[0], poolTime[1], poolTime[0] + poolTime[1], poolCpu[0] + poolCpu[1]);
    // The status values are in kB, so 1024 turns them into MB; the array and file sizes are bytes
    // divided by 1e6.
    std::printf("peak memory added by the phase: %.1f MB (RSS before %.1f MB, peak %.1f MB)\n",
                (peak - rssBefore) / 1024.0, rssBefore / 1024.0, peak / 1024.0);
    std::printf("per-chromosome arrays of the largest chromosome: %.1f MB; for the whole genome they would be %.1f MB\n",
                perChrMb, genomeMb);
    std::printf("maximum fold overlap %u\n", run.maxOverlap);
    std::printf("output: %ld files, %.1f MB; fold-overlap summaries %.1f MB; plain buffered write of as many bytes %.2f s\n",
                files, outBytes / 1e6, summaryBytes / 1e6, seconds(w0, w1));
    if (!o.keep) std::filesystem::remove_all(o.out);
    return 0;
}
