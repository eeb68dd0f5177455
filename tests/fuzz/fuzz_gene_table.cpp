// Fuzzes the gene-table reader (BED, GFF3, GTF), on the bytes as a plain file
// and gzip-compressed.  Besides crashes and sanitizer reports it checks what
// every reading must give: the same outcome both ways; on success genes on
// numbered chromosomes with 1 <= start <= end <= the largest SNP position and
// names of 1 to kMaxGeneName characters; on failure one line that begins
// "ERROR: " and names the file.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "report/geneTable.h"

namespace {

using trevasc::report::Gene;

bool readTable(const std::string& path, std::vector<Gene>& genes, std::string& error) {
    const bool ok = trevasc::report::readGeneTable(path, genes, error);
    if (ok) {
        for (const Gene& g : genes) {
            if (g.chr < 1 || g.start < 1 || g.start > g.end || g.end > trevasc::report::kMaxGenePosition) std::abort();
            if (g.name.empty() || g.name.size() > trevasc::report::kMaxGeneName) std::abort();
        }
    } else {
        if (error.rfind("ERROR: ", 0) != 0 || error.find(path) == std::string::npos) std::abort();
        if (error.empty() || error.back() != '\n' || error.find('\n') != error.size() - 1) std::abort();
    }
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string plain = fuzz::writeFile("genes_fuzz.txt", data, size);
    std::vector<Gene> plainGenes;
    std::string plainError;
    const bool plainOk = readTable(plain, plainGenes, plainError);

    const std::string packed = fuzz::workDir() + "/genes_fuzz.txt.gz";
    gzFile z = gzopen(packed.c_str(), "wb");
    if (z == nullptr) std::abort();
    if (size > 0 && gzwrite(z, data, static_cast<unsigned>(size)) != static_cast<int>(size)) std::abort();
    gzclose(z);
    std::vector<Gene> packedGenes;
    std::string packedError;
    const bool packedOk = readTable(packed, packedGenes, packedError);

    // The same genes, or the same error (but for the file's name), both ways.
    if (plainOk != packedOk) std::abort();
    if (plainOk) {
        if (plainGenes.size() != packedGenes.size()) std::abort();
        for (size_t k = 0; k < plainGenes.size(); ++k) {
            const Gene& a = plainGenes[k];
            const Gene& b = packedGenes[k];
            if (a.chr != b.chr || a.start != b.start || a.end != b.end || a.name != b.name) std::abort();
        }
    } else {
        const size_t at = plainError.find(plain);
        std::string expected = plainError;
        expected.replace(at, plain.size(), packed);
        if (expected != packedError) std::abort();
    }
    return 0;
}
