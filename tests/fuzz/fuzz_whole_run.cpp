// Fuzzes whole runs of both programs.  The first byte of the input picks the
// run, the rest is the fuzzed file:
//   bit 0  add the control pool (trevasc: significance instead of the dialogue)
//   bit 1  a suspected genotyping error rate of 0.05
//   bit 2  a cutoff of 0.5 instead of 2
//   bit 3  the fuzzed file is patient 2's genotyping file (else the annotation)
//   bit 4  the fuzzed file is an excluded area file (wins over bit 3)
//   bit 5  run pellun instead of trevasc
//   bit 6  the fuzzed data is the console (the cutoff line and the selection
//          answers) instead of a file; trevasc only
//   bit 7  quiet, and for trevasc on a fuzzed file the cutoff and the
//          selections of the command line instead of the console answers
// The files not fuzzed are fixed: an annotation of rs1 to rs300 on three
// chromosomes and X, genotype files of three patients and two controls with
// long homozygous stretches, and the console answers.  Every run must end
// with status 0 or 1 and without a sanitizer report.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/runAnalysis.h"
#include "cutoff/runCutoffSweep.h"
#include "fuzz_common.h"

namespace {

unsigned next(unsigned& x) {
    x = x * 1103515245u + 12345u;
    return x >> 8;
}

std::string fixedAnnotation() {
    std::string text;
    unsigned x = 7;
    int rs = 1;
    const char* chroms[] = {"1", "2", "3", "X"};
    const int counts[] = {120, 100, 50, 30};
    for (int c = 0; c < 4; ++c) {
        long pos = 10000;
        double gen = 0.5;
        for (int i = 0; i < counts[c]; ++i) {
            pos += 100000 + next(x) % 100000 + (c == 1 && i == 50 ? 400000 : 0);
            gen += (next(x) % 3000) / 10000.0;
            char line[128];
            std::snprintf(line, sizeof line, "%s\t%ld\t%.3f\trs%d\t%.4f\n", chroms[c], pos,
                          0.1 + (next(x) % 800) / 1000.0, rs++, gen);
            text += line;
        }
    }
    return text;
}

std::string genotypeFile(int s) {
    std::string text = s == 0 ? "::header\n" : "";
    unsigned x = 12345u + 977u * static_cast<unsigned>(s);
    for (int rs = 1; rs <= 300; ++rs) {
        const unsigned r = next(x);
        // Long homozygous stretches: heterozygous calls are rare.
        const char* call = r % 16 == 0 ? "AB" : (r >> 4) % 7 == 6 ? "NoCall" : (r >> 4) % 2 ? "AA" : "BB";
        text += "rs" + std::to_string(rs) + "\t" + call + "\n";
    }
    return text;
}

void writeFixedInputs() {
    fuzz::writeText("ann.txt", fixedAnnotation());
    for (int s = 0; s < 5; ++s) fuzz::writeText("g" + std::to_string(s) + ".txt", genotypeFile(s));
    if (std::system("mkdir -p out") != 0) std::abort();
}

std::string analysisFile(bool controls, bool rate, bool excluded) {
    std::string a = "::annotation file\nann.txt\n::excluded area file\n";
    if (excluded) a += "excl.txt\n";
    a += "::target area file\n::patient pool\ng0.txt\ng1.txt\ng2.txt\n::control pool\n";
    if (controls) a += "g3.txt\ng4.txt\n";
    a += "::output directory\nout\n";
    if (rate) a += "::suspected genotyping error rate\n0.05\n";
    return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::workDir();
    writeFixedInputs();
    const uint8_t mode = data[0];
    const bool console = mode & 64;
    const bool excluded = !console && (mode & 16);
    const char* fuzzed = excluded ? "excl.txt" : (mode & 8) ? "g1.txt" : "ann.txt";
    if (!console) fuzz::writeFile(fuzzed, data + 1, size - 1);
    const std::string analysis = fuzz::workDir() + "/analysis.txt";
    fuzz::writeText("analysis.txt", analysisFile(mode & 1, mode & 2, excluded));
    trevasc::RunOptions options;
    options.analysisFile = analysis;
    if (mode & 128) {
        options.quiet = true;
        if (!console) {
            options.cutoff = (mode & 4) ? 0.5 : 2.0;
            options.selections = {"1 2", "3", "1,2,3"};
        }
    }
    int status;
    if ((mode & 32) && !console) {
        status = trevasc::cutoff::runCutoffSweepProgram(options, fuzz::silent());
    } else {
        static const char answers[] = "2\n1 2\n3\n1,2,3\n\n";
        static const char answersLow[] = "0.5\n1 2\n3\n1,2,3\n\n";
        const char* in = (mode & 4) ? answersLow : answers;
        std::string typed;
        if (console) typed.assign(reinterpret_cast<const char*>(data + 1), size - 1);
        FILE* input = !console         ? fmemopen(const_cast<char*>(in), std::char_traits<char>::length(in), "r")
                      : typed.empty() ? std::fopen("/dev/null", "r")
                                      : fmemopen(typed.data(), typed.size(), "r");
        if (input == nullptr) std::abort();
        status = trevasc::runAnalysisProgram(options, input, fuzz::silent());
        std::fclose(input);
    }
    if (std::getenv("TREVASC_FUZZ_SHOW") != nullptr) std::fprintf(stderr, "mode %d: status %d\n", mode, status);
    if (status != 0 && status != 1) std::abort();
    return 0;
}
