// Benchmark of the HTML report on a synthetic cohort built in memory: SNPs
// spread over 22 chromosomes of human lengths, every subject with RHSs of
// random length at random distances, the candidate regions and loci of the
// pools.
// Every subject has calls: inside its RHSs homozygous, for one of two
// haplotypes of each stretch, elsewhere drawn by the allele frequency.
// Reports the time to build the page's data (with the alleles of the loci
// pictures, unless --no-alleles) and write the page (fastest of --repeat
// runs) and the page's size.
//   bench/report_bench.sh [--snps N] [--patients N] [--controls N] [--repeat N] [--no-alleles]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "report/htmlReport.h"
#include "report/loci.h"
#include "report/reportData.h"
#include "report/resultTables.h"
#include "stats/distributions.h"

using namespace trevasc::report;

int main(int argc, char** argv) {
    long snpCount = 700000;
    int patients = 50;
    int controls = 50;
    int repeat = 5;
    bool alleles = true;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--no-alleles")) alleles = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--no-alleles")) {
            --i;
            continue;
        }
        if (!std::strcmp(argv[i], "--snps")) snpCount = std::atol(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--patients")) patients = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--controls")) controls = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--repeat")) repeat = std::atoi(argv[i + 1]);
    }
    const long lengthsMb[] = {248, 242, 198, 190, 181, 171, 159, 145, 138, 133, 135,
                              133, 114, 107, 102, 90,  83,  80,  58,  64,  46,  50};
    long genomeMb = 0;
    for (long l : lengthsMb) genomeMb += l;
    SnpColumns snps;
    std::vector<std::string> rs;
    rs.reserve(static_cast<size_t>(snpCount));
    for (int c = 0; c < 22; ++c) {
        const long n = c == 21 ? snpCount - static_cast<long>(snps.chr.size()) : snpCount * lengthsMb[c] / genomeMb;
        for (long i = 0; i < n; ++i) {
            snps.chr.push_back(c + 1);
            snps.pos.push_back(static_cast<int32_t>(1 + static_cast<double>(i) * (lengthsMb[c] * 1e6 / n)));
            snps.cM.push_back(static_cast<double>(i) * static_cast<double>(lengthsMb[c]) / static_cast<double>(n));
            std::string id = "rs";
            id += std::to_string(rs.size() + 1);
            rs.push_back(std::move(id));
            snps.included.push_back(1);
        }
    }
    for (const std::string& r : rs) snps.rsId.emplace_back(r);

    std::mt19937 rng(5);
    PoolRuns pools[2];
    for (int g = 0; g < 2; ++g) {
        pools[g].name = g == 0 ? "PatientPool" : "ControlPool";
        for (int k = 0; k < (g == 0 ? patients : controls); ++k) {
            std::string name = g == 0 ? "P" : "C";
            name += std::to_string(k + 1);
            pools[g].samples.push_back(std::move(name));
            for (long at = 0;;) {
                at += 500 + static_cast<long>(rng() % 6000);
                const long len = 50 + static_cast<long>(rng() % 800);
                if (at + len >= snpCount) break;
                if (snps.chr[static_cast<size_t>(at)] == snps.chr[static_cast<size_t>(at + len)])
                    pools[g].runs.push_back({k, static_cast<int32_t>(at), static_cast<int32_t>(at + len), 0});
                at += len + 1;
            }
        }
    }
    // The calls, SNP-major, 2 bits a subject.
    std::vector<uint8_t> packed[2];
    int stride[2];
    for (int g = 0; g < 2; ++g) {
        const int n = g == 0 ? patients : controls;
        stride[g] = std::max(1, (n + 3) / 4);
        packed[g].assign(static_cast<size_t>(snpCount) * static_cast<size_t>(stride[g]), 0);
        auto set = [&](long snp, int s, int code) {
            uint8_t& b = packed[g][static_cast<size_t>(snp) * static_cast<size_t>(stride[g]) + static_cast<size_t>(s >> 2)];
            b = static_cast<uint8_t>(b | (code << (2 * (s & 3))));
        };
        for (long i = 0; i < snpCount; ++i)
            for (int s = 0; s < n; ++s) {
                const unsigned r = rng() % 8;
                set(i, s, r < 3 ? 1 : (r < 5 ? 2 : (r < 7 ? 3 : 0)));
            }
        for (const RhsRow& r : pools[g].runs) {
            const bool second = rng() % 4 == 0;  // one stretch in four another haplotype
            for (int32_t i = r.first; i <= r.last; ++i) {
                uint8_t& b = packed[g][static_cast<size_t>(i) * static_cast<size_t>(stride[g]) +
                                       static_cast<size_t>(r.subject >> 2)];
                b = static_cast<uint8_t>(b & ~(3u << (2 * (r.subject & 3))));
                set(i, r.subject, ((i * 2654435761u) >> 7) % 2 == (second ? 1u : 0u) ? 1 : 2);
            }
        }
    }
    const PoolCalls calls[2] = {{packed[0].data(), stride[0]}, {packed[1].data(), stride[1]}};

    RegionSettings settings;
    settings.minusLog10P = trevasc::minusLog10PValue;
    std::vector<CandidateRegion> regions =
        findCandidateRegions(snps, pools[0], controls > 0 ? &pools[1] : nullptr, settings);
    // The loci of the run (not timed: the run makes them before the report).
    LocusSettings locusSettings;
    locusSettings.patientCalls = calls[0];
    locusSettings.controlCalls = calls[1];
    const std::vector<CandidateLocus> loci =
        findCandidateLoci(snps, regions, pools[0], controls > 0 ? &pools[1] : nullptr, locusSettings);

    double best = 1e300;
    size_t bytes = 0;
    for (int r = 0; r < repeat; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        ReportData data;
        fillFromResults(data, snps, pools[0], controls > 0 ? &pools[1] : nullptr, regions, loci,
                        trevasc::minusLog10PValue);
        if (alleles)
            fillZoomAlleles(data, snps, pools[0], controls > 0 ? &pools[1] : nullptr, regions, calls[0], calls[1]);
        const std::string page = renderReport(data);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, ms);
        bytes = page.size();
    }
    std::printf("report of %ld SNPs x %d+%d subjects (%zu+%zu RHSs, %zu regions, %zu loci)%s: %.1f ms, %zu bytes\n",
                snpCount, patients, controls, pools[0].runs.size(), pools[1].runs.size(), regions.size(), loci.size(),
                alleles ? "" : " without alleles", best, bytes);
    return 0;
}
