// Writes a large input for the loading benchmark: an annotation of N SNPs on
// 22 autosomes and X, and S genotyping files of one line per SNP (rs ID
// first, a header line, calls drawn at random with a few no-calls), plus the
// analysis file naming them.
//
//   make_input DIR [N=1000000] [S=100]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// Draws the SNPs into the annotation, then writes every subject file from the same list of IDs, so
// all of them hold the same SNPs in the same order. The analysis text grows as the subject files
// are named and is written last. One generator with a fixed seed makes equal arguments give equal
// data. DIR must already exist: a file that cannot be opened ends the program with 1.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_input DIR [snps] [subjects]\n");
        return 1;
    }
    const std::string dir = argv[1];
    const long n = argc > 2 ? std::atol(argv[2]) : 1000000;
    const int subjects = argc > 3 ? std::atoi(argv[3]) : 100;
    std::mt19937_64 rng(12345);

    // 23 chromosome slots, X last; sizes roughly proportional to chromosome length.
    const double weight[23] = {249, 243, 198, 191, 182, 171, 159, 145, 138, 134, 135, 133, 114,
                               107, 102, 90,  83,  80,  59,  64,  47,  51,  156};
    double total = 0;
    for (double w : weight) total += w;
    std::vector<std::string> ids;
    ids.reserve(static_cast<size_t>(n));
    // Lent to one stream at a time: each borrower is closed before the next one starts.
    std::vector<char> buffer(1 << 22);
    FILE* a = std::fopen((dir + "/annotation.txt").c_str(), "w");
    if (a == nullptr) return 1;
    std::setvbuf(a, buffer.data(), _IOFBF, buffer.size());
    long made = 0;
    for (int c = 0; c < 23; ++c) {
        const long count = c == 22 ? n - made : static_cast<long>(n * weight[c] / total);
        const double bpPerSnp = weight[c] * 1e6 / (count + 1);
        double cM = 0.01;
        for (long i = 0; i < count; ++i) {
            const long pos = static_cast<long>((i + 1) * bpPerSnp);
            // The factor averages 1, so the map grows by about 1 cM per Mb, and it stays at or
            // above 0.2, so cM keeps rising.
            cM += bpPerSnp * 1e-6 * std::uniform_real_distribution<double>(0.2, 1.8)(rng);
            const float f = std::uniform_real_distribution<float>(0.05f, 0.95f)(rng);
            char id[32];
            // Each SNP draws from its own block of seven numbers, 1000 to 1006 for the first and
            // 1007 to 1013 for the second, so IDs are unique and ascending.
            std::snprintf(id, sizeof id, "rs%ld", 1000 + (made + i) * 7 + static_cast<long>(rng() % 7));
            ids.emplace_back(id);
            if (c == 22) std::fprintf(a, "X\t%ld\t%.3f\t%s\t%.4f\n", pos, f, id, cM);
            else std::fprintf(a, "%d\t%ld\t%.3f\t%s\t%.4f\n", c + 1, pos, f, id, cM);
        }
        made += count;
    }
    std::fclose(a);

    const char* calls[4] = {"AA", "BB", "AB", "--"};
    std::string analysis = "::annotation file\n" + dir + "/annotation.txt\n::excluded area file\n\n::patient pool\n";
    for (int s = 0; s < subjects; ++s) {
        char name[64];
        std::snprintf(name, sizeof name, "/subject%03d.txt", s + 1);
        analysis += dir + name + "\n";
        FILE* g = std::fopen((dir + name).c_str(), "w");
        if (g == nullptr) return 1;
        std::setvbuf(g, buffer.data(), _IOFBF, buffer.size());
        std::fprintf(g, "::subject %d\n", s + 1);
        for (long i = 0; i < n; ++i) {
            const unsigned r = static_cast<unsigned>(rng() % 100);
            // Gives about 40 % AA, 30 % BB, 28 % AB and 2 % no-calls, whatever frequency the
            // annotation states.
            const char* call = calls[r < 40 ? 0 : r < 70 ? 1 : r < 98 ? 2 : 3];
            std::fputs(ids[static_cast<size_t>(i)].c_str(), g);
            std::fputc('\t', g);
            std::fputs(call, g);
            std::fputc('\n', g);
        }
        std::fclose(g);
    }
    analysis += "::control pool\n\n::output directory\n" + dir + "/out\n";
    FILE* f = std::fopen((dir + "/analysis.txt").c_str(), "w");
    if (f == nullptr) return 1;
    std::fputs(analysis.c_str(), f);
    std::fclose(f);
    return 0;
}
