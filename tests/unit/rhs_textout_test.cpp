// The fast number formatters of the large tables equal printf, and the
// fold-overlap summary piece equals the same rows written with printf (its
// speed against a plain buffered write: bench/micro_bench.cpp).
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <cmath>
#include <limits>
#include <random>

#include "common/bufferedOut.h"
#include "common/numberFormat.h"
#include "testkit.h"

using namespace testkit;

namespace {

// The format attribute lets the compiler check the arguments as it does for printf. The longest %f
// text of a double has a sign, 309 digits, a point and 6 decimals, 317 characters in all, so 400
// is enough.
[[gnu::format(printf, 1, 2)]] std::string viaPrintf(const char* format, ...) {
    char buf[400];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// The string is built from the start and the returned end, so no terminating NUL is needed.
std::string fixed6(double x) {
    char buf[kFixed6MaxLength + 8];
    char* end = appendFixed6(buf, x);
    return std::string(buf, end);
}

std::string longText(long long v) {
    char buf[32];
    return std::string(buf, appendLong(buf, v));
}

}  // namespace

// LONG_MIN is the case to watch: its magnitude does not fit in a long, so it can't simply be
// negated before its digits are taken. The second loop checks ints against %d after they are
// widened to long long.
TEST(TextOut, IntegersEqualPrintf) {
    const long long values[] = {0, 1, -1, 9, 10, -10, 99, 100, 65535, INT_MAX, INT_MIN, LONG_MAX, LONG_MIN,
                                1000000007, -999999999999LL};
    for (long long v : values) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%lld", v);
        EXPECT_EQ(longText(v), buf);
    }
    for (int v : {0, -1, INT_MIN, INT_MAX, 123456}) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d", v);
        EXPECT_EQ(longText(v), buf);
    }
}

TEST(TextOut, FixedEqualsPrintfOnEdgeValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, 1e-6, 5e-7, 4.9999999e-7, 5.0000001e-7, 1e-7, -1e-7,
                             // exact ties at the sixth decimal: 2^-7 and 3 * 2^-7
                             0.0078125, 0.0234375, -0.0078125, 0.00000050000000000000001,
                             123.4567895, 999999.9999995, 999999.9999994999, 1e9, 123456789012.5, 999999999999.9999,
                             1e12, 1e15, 1e300, -1e300, std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::epsilon(), inf, -inf, std::nan(""), -std::nan(""),
                             0.1, 0.2, 0.3, 2.675, 1.0000005, 1.0000015, 1.0000025, 3.141592653589793};
    for (double x : values) EXPECT_EQ(fixed6(x), viaPrintf("%f", x)) << std::hexfloat << x;
    // Widening a float to double is exact, so the float's own error counts: 0.9999999f is about
    // 0.99999988 and carries all the way up to 1.000000.
    const float floats[] = {0.0f, 0.5f, 0.125f, 0.333333f, 1.0f, 0.1f, 0.9999999f, 1e-7f, 0.0000005f,
                            std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()};
    for (float f : floats) EXPECT_EQ(fixed6(static_cast<double>(f)), viaPrintf("%f", static_cast<double>(f))) << f;
}

TEST(TextOut, FixedEqualsPrintfOnRandomValues) {
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 300000; ++i) {
        double x;
        switch (i % 5) {
            case 0: x = unit(rng) * 300; break;                                   // genetic positions
            case 1: x = static_cast<double>(static_cast<float>(unit(rng))); break;  // allele frequencies
            case 2: x = std::ldexp(unit(rng), static_cast<int>(rng() % 80) - 40); break;
            // Gives multiples of 0.0000005, such as 3 / 2e6 = 0.0000015, which is halfway between
            // two six-decimal values but for the error of the double.
            case 3: x = std::round(unit(rng) * 2e9) / 2e6; break;                  // near ties
            // May be NaN, infinite or subnormal; comparing text handles these as well.
            default: x = std::bit_cast<double>(rng()); break;                      // any bit pattern
        }
        if (rng() & 1) x = -x;
        ASSERT_EQ(fixed6(x), viaPrintf("%f", x)) << std::hexfloat << x;
    }
}

TEST(TextOut, FixedEqualsPrintfOnEveryTieAndScale) {
    // x * 10^6 ends in exactly one half only for the odd multiples of 2^-7:
    // the ties that must round to even.  Every one up to 2^13, a sample of
    // larger ones up to the fast path's limit, and each with its neighbours.
    std::mt19937_64 rng(77);
    // The values one step either side of a tie must go to the nearer decimal, so a formatter that
    // loses the last bits fails here. ASSERT_EQ returns from the lambda alone, so the calling loop
    // goes on with the next value.
    auto check = [](double x) {
        for (double y : {x, std::nextafter(x, 0.0), std::nextafter(x, 1e300), -x}) {
            ASSERT_EQ(fixed6(y), viaPrintf("%f", y)) << std::hexfloat << y;
        }
    };
    // j / 128 * 10^6 is j * 7812.5, which ends in one half for each odd j. With j below 2^20 the
    // values stay below 2^20 / 128 = 8192.
    for (long j = 1; j < (1L << 20); j += 2) check(std::ldexp(static_cast<double>(j), -7));
    for (int i = 0; i < 200000; ++i) {
        // Setting the lowest bit makes j odd. It stays below 1.28e14, well under 2^53, so the
        // double holds it exactly, and j / 128 stays below 1e12.
        const double j = static_cast<double>((rng() % static_cast<uint64_t>(1.28e14)) | 1u);
        check(std::ldexp(j, -7));
    }
    // Every power of two the type holds, where the scaling shifts change.
    for (int e = -1074; e <= 1023; ++e) check(std::ldexp(1.0, e));
    // Around the fast path's limit.
    for (double x = kFixed6FastLimit - 8; x <= kFixed6FastLimit + 8; x += 0.25) check(x);
}

TEST(TextOut, RowPrefixEqualsPrintf) {
    // The fixed part of a fold-overlap summary row, "%d\t%ld\t%f\t%s\t%f\t".
    struct Row {
        int chr;
        long pos;
        double genMap;
        const char* rsId;
        float freqA;
    };
    // The rows hold extremes of the integer types, a negative zero and an empty rsID, which leaves
    // two tabs side by side.
    const Row rows[] = {{1, 1, 0.000001, "rs1", 0.0f},
                        {22, 2147483647L, 287.1234565, "rs123456789", 0.5f},
                        {INT_MAX, LONG_MIN, 1e13, "", 1.0f},
                        {INT_MIN, LONG_MAX, -0.0, "x", 0.333333f}};
    for (const Row& r : rows) {
        char want[512];
        std::snprintf(want, sizeof want, "%d\t%ld\t%f\t%s\t%f\t", r.chr, r.pos, r.genMap, r.rsId,
                      static_cast<double>(r.freqA));
        char got[1024];
        // Each append returns the place after its last character. p must take that value every
        // time, or the next field overwrites the last one.
        char* p = got;
        p = appendLong(p, r.chr);
        *p++ = '\t';
        p = appendLong(p, r.pos);
        *p++ = '\t';
        p = appendFixed6(p, r.genMap);
        *p++ = '\t';
        // Copies the characters without their NUL, which would otherwise sit inside the row.
        p = std::copy(r.rsId, r.rsId + std::strlen(r.rsId), p);
        *p++ = '\t';
        p = appendFixed6(p, static_cast<double>(r.freqA));
        *p++ = '\t';
        EXPECT_EQ(std::string(got, p), want);
    }
}

TEST(TextOut, PieceEqualsPrintfWrittenPiece) {
    // A piece with multi-digit coverage values, regions and odd positions,
    // against the same rows written with fprintf.
    std::mt19937 rng(5);
    std::vector<SnpPosition> snps;
    for (int i = 0; i < 300; ++i) snps.push_back(SnpPosition{1000 * (i + 1) + static_cast<int>(rng() % 999), 0.37 * i + 0.001});
    std::vector<std::vector<std::string>> geno(12, std::vector<std::string>{std::string(300, 'A')});
    Genome g({snps}, geno, 1);
    g.store.regions.included = {Region{20, 150}, Region{200, 250}};
    g.store.regions.count = 2;
    // The load sizes the coverage and sets it to 0, so it has to come before the fill.
    loadChromosome(g.store, g.store.workers, g.run.work, kPatients, 12, 0, true);
    // No scan is run; the writer prints whatever the cells hold. About a third draw from 0..69999
    // and wrap to 16 bits, for example 69999 to 4463, which gives up to five digits. The loop also
    // fills the spare column after the twelfth subject, which must not appear in the file.
    for (auto& v : g.run.work.inRHS) v = static_cast<uint16_t>(rng() % 3 == 0 ? rng() % 70000 : rng() % 2);
    for (int i = 0; i < 300; ++i) g.run.overlaps.slot[kPatients][i] = rng() % 13;
    writeFoldOverlapSummaryPiece(FoldOverlapSink{g.store.output}, g.store, g.store.workers, g.run.work, g.run.overlaps, kPatients, 12, 0);
    std::string want = "chr\tpos\tgen map\trsID\t'A' frequency\t";
    for (int q = 0; q < 12; ++q) want += "st" + std::to_string(q + 1) + ".txt\t";
    want += "overlaps\tNo.\n";
    char buf[256];
    for (int i = 0; i < 300; ++i) {
        const SnpRecord& r = g.store.snps.records[i];
        std::snprintf(buf, sizeof buf, "%d\t%ld\t%f\t%s\t%f\t", r.chr, static_cast<long>(r.pos), r.genMap,
                      r.rsId.c_str(), static_cast<double>(r.freqA));
        want += buf;
        // Regions include both ends: a coverage of 1 prints as (1) at SNP 19 and as 1 at SNP 20.
        const bool in = (i >= 20 && i <= 150) || (i >= 200 && i <= 250);
        for (int q = 0; q < 12; ++q) {
            std::snprintf(buf, sizeof buf, in ? "%d\t" : "(%d)\t", g.run.work.inRHSAt(i, q));
            want += buf;
        }
        // Outside the regions the overlap takes brackets but the running number does not. The
        // random overlaps there need not be 0, as they would be after a scan, so the writer must
        // print them as stored.
        std::snprintf(buf, sizeof buf, in ? "%ld\t%ld\n" : "(%ld)\t%ld\n", static_cast<long>(g.run.overlaps.slot[kPatients][static_cast<size_t>(i)]),
                      static_cast<long>(i));
        want += buf;
    }
    EXPECT_EQ(readFile(g.dir.path + "/QZ_FoldOverlap_Summary_PatientPool_chr001.txt"), want);
}

TEST(TextOut, PiecesToTheOpenSummaryEqualThePieceFilesInOrder) {
    // Two chromosomes: with the pool's summary open, each piece is added to
    // its end (column heads once, with the first chromosome) and no piece
    // file is made; the bytes are those of the piece files one after another.
    std::mt19937 rng(3);
    const std::vector<SnpPosition> a = evenSnps(40), b = evenSnps(25);
    Genome g({a, b}, std::vector<std::vector<std::string>>(5, {std::string(40, 'A'), std::string(25, 'B')}), 1);
    std::string pieces;
    for (int c = 0; c < 2; ++c) {
        loadChromosome(g.store, g.store.workers, g.run.work, kPatients, 5, c, true);
        for (auto& v : g.run.work.inRHS) v = static_cast<uint16_t>(rng() % 12);
        writeFoldOverlapSummaryPiece(FoldOverlapSink{g.store.output}, g.store, g.store.workers, g.run.work, g.run.overlaps, kPatients, 5, c);
        const std::string piece = g.dir.path + "/QZ_FoldOverlap_Summary_PatientPool_chr00" + std::to_string(c + 1) + ".txt";
        pieces += readFile(piece);
        // Removed so that the last check can tell whether the second pass made a piece file.
        std::remove(piece.c_str());
    }
    const std::string path = g.dir.path + "/summary.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // With an open file in the sink, the writer adds to it and leaves it open for the next
    // chromosome and the fclose below.
    const FoldOverlapSink toSummary{g.store.output, f};
    // Starts the generator over, as the second pass loads each chromosome again, which clears the
    // cells, and must draw the same ones in the same order.
    rng.seed(3);
    for (int c = 0; c < 2; ++c) {
        loadChromosome(g.store, g.store.workers, g.run.work, kPatients, 5, c, true);
        for (auto& v : g.run.work.inRHS) v = static_cast<uint16_t>(rng() % 12);
        writeFoldOverlapSummaryPiece(toSummary, g.store, g.store.workers, g.run.work, g.run.overlaps, kPatients, 5, c);
    }
    std::fclose(f);
    EXPECT_EQ(readFile(path), pieces);
    EXPECT_EQ(pieces.substr(0, 4), "chr\t");
    EXPECT_FALSE(std::filesystem::exists(g.dir.path + "/QZ_FoldOverlap_Summary_PatientPool_chr001.txt"));
}

TEST(TextOut, PieceOfSeveralBlocksIsTheSameOnEveryThreadCount) {
    // 1,000 SNPs of 2,000 subjects: rows of about 6 kB, several blocks of
    // rows; cells of one to five digits, in and out of the regions.
    std::mt19937 rng(11);
    const int count = 1000, n = 2000;
    std::vector<SnpPosition> snps;
    for (int i = 0; i < count; ++i) snps.push_back(SnpPosition{1000 * (i + 1) + static_cast<int>(rng() % 999), 0.01 * i + 0.5});
    Genome g({snps}, std::vector<std::vector<std::string>>(n, std::vector<std::string>{std::string(count, 'A')}), 1);
    g.store.regions.included = {Region{100, 450}, Region{600, 990}};
    g.store.regions.count = 2;
    loadChromosome(g.store, g.store.workers, g.run.work, kPatients, n, 0, true);
    for (auto& v : g.run.work.inRHS) v = static_cast<uint16_t>(rng() % 5 == 0 ? rng() % 70000 : rng() % 3);
    for (int i = 0; i < count; ++i) g.run.overlaps.slot[kPatients][i] = rng() % 2001;
    const std::string path = g.dir.path + "/QZ_FoldOverlap_Summary_PatientPool_chr001.txt";
    // One thread gives the reference text. The cells are drawn once and not loaded again, so the
    // later runs format the same data into the same file name.
    g.store.settings.threads = 1;
    writeFoldOverlapSummaryPiece(FoldOverlapSink{g.store.output}, g.store, g.store.workers, g.run.work, g.run.overlaps, kPatients, n, 0);
    const std::string one = readFile(path);
    // Multiplication binds tighter than the shift, so this is 6 << 20 = 6,291,456 bytes. It stops
    // the test if the rows ever become too small to need several blocks.
    ASSERT_GT(one.size(), 3u * 2u << 20);  // more than three blocks of about 2 MB
    for (int threads : {2, 7}) {
        g.store.settings.threads = threads;
        g.store.workers.start(threads);
        writeFoldOverlapSummaryPiece(FoldOverlapSink{g.store.output}, g.store, g.store.workers, g.run.work, g.run.overlaps, kPatients, n, 0);
        EXPECT_EQ(readFile(path), one) << threads << " threads";
    }
}


TEST(TextOut, PiecesHandedToAWriterThreadEqualThePiecesWrittenInPlace) {
    // Two chromosomes of 600 and 90 SNPs of 1,500 subjects (many blocks of
    // rows each): the pieces handed to a writer thread, with the coverage
    // overwritten as soon as each is handed in, are the bytes of the pieces
    // written to the open summary on one thread.
    std::mt19937 rng(17);
    const int n = 1500;
    std::vector<SnpPosition> a, b;
    for (int i = 0; i < 600; ++i) a.push_back(SnpPosition{1000 * (i + 1) + static_cast<int>(rng() % 999), 0.01 * i});
    for (int i = 0; i < 90; ++i) b.push_back(SnpPosition{500 * (i + 1), 0.02 * i + 0.3});
    Genome g({a, b}, std::vector<std::vector<std::string>>(n, {std::string(600, 'A'), std::string(90, 'B')}), 1);
    // Chromosome 2 starts at genome-wide SNP 600, so region 610..680 holds its own SNPs 10..80.
    g.store.regions.included = {Region{50, 400}, Region{610, 680}};
    g.store.regions.count = 2;
    // The cells come from a generator of their own, seeded by the caller, so a chromosome can be
    // refilled with the same cells for each thread count without drawing from rng.
    const auto fill = [&](int c, unsigned seed) {
        loadChromosome(g.store, g.store.workers, g.run.work, kPatients, n, c, true);
        std::mt19937 cells(seed);
        for (auto& v : g.run.work.inRHS) v = static_cast<uint16_t>(cells() % 7 == 0 ? cells() % 70000 : cells() % 4);
    };
    for (int i = 0; i < 690; ++i) g.run.overlaps.slot[kPatients][i] = rng() % 1501;
    const std::string path = g.dir.path + "/summary.txt";
    g.store.settings.threads = 1;
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    const FoldOverlapSink toSummary{g.store.output, f};
    for (int c = 0; c < 2; ++c) {
        fill(c, 100 + c);
        writeFoldOverlapSummaryPiece(toSummary, g.store, g.store.workers, g.run.work, g.run.overlaps, kPatients, n, c);
    }
    std::fclose(f);
    const std::string want = readFile(path);
    for (int threads : {1, 2, 7}) {
        g.store.settings.threads = threads;
        g.store.workers.start(threads);
        f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // Must come after fopen and before the first write. Without a stdio buffer, each write to
        // f goes straight to the file.
        std::setvbuf(f, nullptr, _IONBF, 0);
        {
            // The inner block ends the writer's life before f, the handle it was given, is closed.
            BlockWriter writer(f, true, 3);
            const FoldOverlapSink toWriter{g.store.output, nullptr, &writer};
            for (int c = 0; c < 2; ++c) {
                fill(c, 100 + c);
                writeFoldOverlapSummaryPiece(toWriter, g.store, g.store.workers, g.run.work, g.run.overlaps, kPatients, n, c);
                // If a block were still formatted from g.run.work after the call returned, these
                // 9s would show up in the file.
                std::fill(g.run.work.inRHS.begin(), g.run.work.inRHS.end(), uint16_t{9});
            }
            // Comes before fclose and the read, so that pieces handed to the writer are in the
            // file by then.
            EXPECT_TRUE(writer.finish());
        }
        std::fclose(f);
        EXPECT_EQ(readFile(path), want) << threads << " threads";
    }
}
