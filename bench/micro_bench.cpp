// Micro-benchmarks of the per-chromosome work of the fold-overlap phase on one
// large chromosome built in memory: unpacking the genotypes of a pool, the
// shared-RHS scan with coverage and fold overlap, and writing a fold-overlap
// summary piece next to a plain buffered write of the same bytes; and the cost
// of one call on the run's worker pool next to starting and joining threads
// for each call.
//
//   build-bench/bench/micro_bench                      every benchmark
//   build-bench/bench/micro_bench --benchmark_filter=Piece
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/parallel.h"
#include "input/store.h"
#include "rhs/chromosomeWork.h"
#include "rhs/foldOverlapSummary.h"
#include "rhs/runState.h"
#include "rhs/sharedScan.h"
#include "rhs/tempFiles.h"

using namespace trevasc;

namespace {

// Genotype codes: 0 no call, 1 AA, 2 BB, 3 AB.
enum class Pattern {
    // Calls at random, about a third heterozygous, with long homozygous
    // stretches that differ between subjects, and a few no-calls.
    stretches,
    // Homozygous everywhere (the summary piece does not look at the calls).
    homozygous,
};

// One chromosome of `count` SNPs (slot 0, an empty X slot after it) with a
// patient pool of `subjects`, its store and run state, and a scratch output
// folder removed at the end.
struct Chromosome {
    Store store;
    Run run;
    std::string dir;
    FILE* err = std::tmpfile();

    Chromosome(int count, int subjects, Pattern pattern) {
        char tmpl[] = "/tmp/trevasc-micro-XXXXXX";
        dir = mkdtemp(tmpl);
        store.err = err;
        store.settings.outputDir = dir;
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> unit(0, 1);

        store.snps.lastChromosome = 2;
        store.snps.chrStart = {0, count, count};
        int32_t pos = 1000;
        for (int i = 0; i < count; ++i) {
            SnpRecord r;
            r.chr = 1;
            r.pos = pos;
            r.genMap = 0.5 + 0.003 * i;
            r.rsId = "rs" + std::to_string(i + 1);
            r.freqA = 0.5f;
            r.serial = i;
            store.snps.records.push_back(r);
            // A large gap now and then, as between the arms of a chromosome.
            pos += pattern == Pattern::stretches && unit(rng) < 0.001 ? 400000 : 3000;
        }
        store.snps.count = count;
        for (int p = 0; p < 2; ++p) {
            const int size = p == kPatients ? subjects : 0;
            store.settings.poolSize[p] = size;
            store.genotypes.stride[p] = size / 4 + 1;
            store.genotypes.packed[p].assign(static_cast<size_t>(count) * static_cast<size_t>(store.genotypes.stride[p]), 0);
            store.genotypes.calledSnps[p].assign(static_cast<size_t>(size + 1), 0);
            for (int s = 0; s < size; ++s) store.settings.genotypeFiles[p].push_back("/data/geno/st" + std::to_string(s + 1) + ".txt");
            run.selected[p].assign(static_cast<size_t>(size), 1);
            run.coveredFraction[p].assign(static_cast<size_t>(size), 0.0);
        }
        for (int s = 0; s < subjects; ++s)
            for (int i = 0; i < count; ++i) {
                int code = 1;
                if (pattern == Pattern::stretches) {
                    const bool stretch = (i / 5000 + s) % 7 == 0;
                    const double x = unit(rng);
                    code = x < 0.01 ? 0 : (!stretch && x < 0.3) ? 3 : (x < 0.65 ? 1 : 2);
                }
                setGenotype(store.genotypes.of(kPatients, i), static_cast<unsigned>(s), code);
                if (code != 0) ++store.genotypes.calledSnps[kPatients][static_cast<size_t>(s)];
            }
        store.snps.meanMajorFrequencyOfChr.assign(3, 0.5);
        store.snps.autosomeLength = store.snps.chrSpan(0);
        store.regions.included.push_back(Region{0, count - 1});
        store.regions.count = 1;
        run.cutoff = 1;
        run.maxOverlapOfChr.assign(1, 0);
    }
    ~Chromosome() {
        closeTempFiles(run.tempFiles);
        releaseChromosome(run.work);
        std::fclose(err);
        std::filesystem::remove_all(dir);
    }
    int subjects() const { return store.settings.poolSize[kPatients]; }
    std::string piecePath() const { return dir + "/QZ_FoldOverlap_Summary_PatientPool_chr001.txt"; }
};

// Arguments of every benchmark: SNPs, subjects.
void sizes(benchmark::internal::Benchmark* b) {
    b->Args({100000, 1000})->Args({1000000, 100})->Unit(benchmark::kMillisecond);
}

void UnpackChromosome(benchmark::State& state) {
    Chromosome g(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), Pattern::stretches);
    loadChromosome(g.store, g.store.workers, g.run.work, kPatients, g.subjects(), 0, true);  // the arrays are in place from now on
    for (auto _ : state) loadChromosome(g.store, g.store.workers, g.run.work, kPatients, g.subjects(), 0, true);
}
BENCHMARK(UnpackChromosome)->Apply(sizes);

void SharedScan(benchmark::State& state) {
    Chromosome g(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), Pattern::stretches);
    openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
    for (auto _ : state) {
        state.PauseTiming();
        loadChromosome(g.store, g.store.workers, g.run.work, kPatients, g.subjects(), 0, true);
        state.ResumeTiming();
        scanSharedRhs(g.store, g.store.workers, g.run.poolScan(kPatients, g.store.warnings()), kPatients, g.subjects(), 0,
                      nullptr);
    }
    state.counters["max overlap"] = g.run.maxOverlapOfChr[0];
}
BENCHMARK(SharedScan)->Apply(sizes);

// The coverage values of a piece: one subject-SNP in ten covered.
void coverTenth(Chromosome& g) {
    loadChromosome(g.store, g.store.workers, g.run.work, kPatients, g.subjects(), 0, true);
    std::mt19937 rng(1);
    for (auto& v : g.run.work.inRHS) v = static_cast<uint16_t>((rng() % 10) == 0);
}

void SummaryPiece(benchmark::State& state) {
    Chromosome g(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), Pattern::homozygous);
    coverTenth(g);
    for (auto _ : state) writeFoldOverlapSummaryPiece(FoldOverlapSink{g.store.output}, g.store, g.store.workers, g.run.work, g.run.overlaps, kPatients, g.subjects(), 0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(g.piecePath())));
}
BENCHMARK(SummaryPiece)->Apply(sizes);

// The floor of SummaryPiece: the bytes of the same piece written line by line
// through a stream with a large buffer.
void PlainWriteOfPiece(benchmark::State& state) {
    Chromosome g(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), Pattern::homozygous);
    coverTenth(g);
    writeFoldOverlapSummaryPiece(FoldOverlapSink{g.store.output}, g.store, g.store.workers, g.run.work, g.run.overlaps, kPatients, g.subjects(), 0);
    std::ifstream in(g.piecePath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    const std::string plain = g.dir + "/plain.txt";
    std::vector<char> buffer(1 << 22);
    for (auto _ : state) {
        FILE* f = std::fopen(plain.c_str(), "w");
        std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
        size_t at = 0;
        while (at < bytes.size()) {
            const size_t end = bytes.find('\n', at) + 1;
            std::fwrite(bytes.data() + at, 1, end - at, f);
            at = end;
        }
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(PlainWriteOfPiece)->Apply(sizes);

// One call of parallelFor with `tasks` tasks of under a microsecond each on
// a pool of `threads` threads, started once: the cost of a call itself.
void PoolCall(benchmark::State& state) {
    WorkerPool pool(static_cast<int>(state.range(0)));
    const long tasks = state.range(1);
    std::atomic<long> sink{0};
    for (auto _ : state) {
        parallelFor(pool, tasks, [&](long i) {
            long x = i;
            for (int k = 0; k < 300; ++k) x = x * 6364136223846793005L + 1442695040888963407L;
            sink += x & 1;
        });
    }
    benchmark::DoNotOptimize(sink.load());
}

// The same work with threads - 1 threads started and joined for each call.
void ThreadsPerCall(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const long tasks = state.range(1);
    std::atomic<long> sink{0};
    for (auto _ : state) {
        std::atomic<long> next{0};
        auto body = [&] {
            for (long i; (i = next.fetch_add(1)) < tasks;) {
                long x = i;
                for (int k = 0; k < 300; ++k) x = x * 6364136223846793005L + 1442695040888963407L;
                sink += x & 1;
            }
        };
        std::vector<std::thread> started;
        for (int t = 1; t < threads; ++t) started.emplace_back(body);
        body();
        for (std::thread& t : started) t.join();
    }
    benchmark::DoNotOptimize(sink.load());
}

void poolSizes(benchmark::internal::Benchmark* b) {
    for (int threads : {1, 4, 15})
        for (int tasks : {16, 256}) b->Args({threads, tasks});
    b->UseRealTime();
}
BENCHMARK(PoolCall)->Apply(poolSizes);
BENCHMARK(ThreadsPerCall)->Apply(poolSizes);

}  // namespace

BENCHMARK_MAIN();
