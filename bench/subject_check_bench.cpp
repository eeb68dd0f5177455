// Benchmark of the subject check: a synthetic cohort built in memory (random
// calls of allele frequency 0.5 on 22 autosomes and X, two pools), checked as a
// trevasc run checks it, on the given thread counts.  Every count must find the
// same table; the program checks it.  Prints the median and best wall time and
// processor time (all threads) of several repeats per thread count.
//
//   subject_check_bench [--snps N] [--subjects N] [--repeats N] [--threads N,N,...]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "report/subjectCheck.h"

using namespace trevasc;

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Options {
    long snps = 1000000;
    int subjects = 1000;  // per pool
    int repeats = 3;
    std::vector<int> threads;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) {
            std::fprintf(stderr, "%s needs a value\n", a.c_str());
            std::exit(2);
        }
        if (a == "--snps") o.snps = std::atol(v);
        else if (a == "--subjects") o.subjects = std::atoi(v);
        else if (a == "--repeats") o.repeats = std::max(1, std::atoi(v));
        else if (a == "--threads") {
            for (const char* p = v; *p;) {
                o.threads.push_back(std::max(1, std::atoi(p)));
                const char* comma = std::strchr(p, ',');
                if (!comma) break;
                p = comma + 1;
            }
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            std::exit(2);
        }
        ++i;
    }
    if (o.threads.empty()) o.threads = {1, availableCores()};
    return o;
}

// The cohort: 23 slots of equal SNP counts (the last is X), one SNP every 3 kb.
RunInput makeCohort(const Options& o) {
    RunInput input;
    SnpTable& t = input.snps;
    t.lastChromosome = 23;
    const long perChromosome = o.snps / 23;
    t.chrStart.push_back(0);
    for (int c = 0; c < 23; ++c) {
        for (long i = 0; i < perChromosome; ++i) {
            SnpRecord r;
            r.chr = c + 1;
            r.pos = static_cast<int32_t>(1000 + 3000 * i);
            r.freqA = 0.5f;
            r.serial = static_cast<int32_t>(t.records.size());
            t.records.push_back(std::move(r));
        }
        t.chrStart.push_back(static_cast<int32_t>(t.records.size()));
    }
    t.count = static_cast<long>(t.records.size());
    std::mt19937_64 random(5);
    for (int pool = 0; pool < 2; ++pool) {
        input.settings.poolSize[pool] = o.subjects;
        input.genotypes.stride[pool] = (o.subjects + 3) / 4;
        std::vector<uint8_t>& packed = input.genotypes.packed[pool];
        packed.resize(static_cast<size_t>(t.count) * static_cast<size_t>(input.genotypes.stride[pool]));
        // Random bytes: four codes each, a quarter of them no-calls.
        for (size_t k = 0; k < packed.size(); k += 8) {
            const uint64_t bits = random();
            std::memcpy(packed.data() + k, &bits, std::min<size_t>(8, packed.size() - k));
        }
    }
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    const RunInput input = makeCohort(o);
    std::vector<std::string> names[2];
    for (int pool = 0; pool < 2; ++pool)
        for (int s = 0; s < o.subjects; ++s) {
            char name[32];
            std::snprintf(name, sizeof name, "S%d_%d", pool, s);
            names[pool].emplace_back(name);
        }
    const std::span<const SubjectRhs> rhs[2] = {{}, {}};
    std::printf("subject check: %ld SNPs, %d + %d subjects\n", input.snps.count, o.subjects, o.subjects);
    std::vector<report::SubjectCheckRow> first;
    for (const int threads : o.threads) {
        WorkerPool workers(threads);
        std::vector<double> wall, cpu;
        for (int r = 0; r < o.repeats; ++r) {
            const double cpu0 = cpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            const report::SubjectCheck check = report::checkSubjects(input, names, rhs, workers);
            wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            cpu.push_back(cpuSeconds() - cpu0);
            if (first.empty()) first = check.rows;
            bool same = check.rows.size() == first.size();
            for (size_t k = 0; same && k < first.size(); ++k)
                same = check.rows[k].calledSnps == first[k].calledSnps && check.rows[k].hetCalls == first[k].hetCalls;
            if (!same) {
                std::fprintf(stderr, "the table differs on %d threads\n", threads);
                return 1;
            }
        }
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        std::printf("threads %2d: wall median %.3f s, best %.3f s; processor median %.3f s\n", threads,
                    wall[wall.size() / 2], wall.front(), cpu[cpu.size() / 2]);
    }
    return 0;
}
