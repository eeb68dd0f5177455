// Fuzzes a whole trevasc run on a fuzzed annotation: the analysis file, the
// genotype files (three patients, two controls, calls for rs1 to rs300) and
// the console answers are fixed.  The first byte of the input picks the run:
// bit 0 adds the control pool (significance instead of the dialogue), bit 1 a
// suspected genotyping error rate of 0.05, bit 2 a cutoff of 0.5 instead of 2.
// The rest is the annotation.  Every run must end with status 0 or 1 and
// without a sanitizer report.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/trevascMain.h"
#include "fuzz_common.h"

namespace {

void writeFixedInputs() {
    static bool done = false;
    if (done) return;
    done = true;
    for (int s = 0; s < 5; ++s) {
        std::string text = s == 0 ? "::header\n" : "";
        unsigned x = 12345u + 977u * static_cast<unsigned>(s);
        for (int rs = 1; rs <= 300; ++rs) {
            x = x * 1103515245u + 12345u;
            // Long homozygous stretches: heterozygous calls are rare.
            const char* call = (x >> 16) % 16 == 0 ? "AB" : (x >> 20) % 7 == 6 ? "NoCall" : (x >> 20) % 2 ? "AA" : "BB";
            text += "rs" + std::to_string(rs) + "\t" + call + "\n";
        }
        fuzz::writeText("g" + std::to_string(s) + ".txt", text);
    }
    if (std::system("mkdir -p out") != 0) std::abort();
}

std::string analysisFile(bool controls, bool rate) {
    std::string a = "::annotation file\nann.txt\n::excluded area file\n::target area file\n::patient pool\n"
                    "g0.txt\ng1.txt\ng2.txt\n::control pool\n";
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
    fuzz::writeFile("ann.txt", data + 1, size - 1);
    const std::string analysis = fuzz::workDir() + "/analysis.txt";
    fuzz::writeText("analysis.txt", analysisFile(mode & 1, mode & 2));
    static const char answers[] = "2\n1 2\n3\n1,2,3\n\n";
    static const char answersLow[] = "0.5\n1 2\n3\n1,2,3\n\n";
    const char* in = (mode & 4) ? answersLow : answers;
    FILE* input = fmemopen(const_cast<char*>(in), std::char_traits<char>::length(in), "r");
    if (input == nullptr) std::abort();
    std::string prog = "trevasc";
    char* argv[] = {prog.data(), const_cast<char*>(analysis.c_str()), nullptr};
    const int status = trevasc::trevascMain(2, argv, input, fuzz::silent());
    std::fclose(input);
    if (status != 0 && status != 1) std::abort();
    return 0;
}
