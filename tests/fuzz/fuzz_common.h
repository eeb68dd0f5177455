// Shared set-up of the fuzz harnesses: a private work folder, a silent error
// stream and a small annotation to read genotypes and areas against.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "input/store.h"

namespace fuzz {

inline const std::string& workDir() {
    static const std::string dir = [] {
        // Under $TMPDIR when set (scripts/fuzz.sh points it at a folder it removes).
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/trevasc-fuzz-XXXXXX";
        const char* d = mkdtemp(tmpl.data());
        if (d == nullptr) std::abort();
        std::string s = d;
        if (chdir(s.c_str()) != 0) std::abort();
        return s;
    }();
    return dir;
}

inline FILE* silent() {
    static FILE* f = std::fopen("/dev/null", "w");
    return f;
}

inline std::string writeFile(const std::string& name, const uint8_t* data, size_t size) {
    std::string path = workDir() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

inline std::string writeText(const std::string& name, const std::string& text) {
    return writeFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// A store holding a valid annotation of three chromosomes and X, and pools of
// two patients and one control.
inline void loadSmallAnnotation(trevasc::Store& store) {
    std::string ann;
    int rs = 1;
    for (int chr = 1; chr <= 4; ++chr) {
        for (int i = 0; i < 12; ++i) {
            const std::string c = chr == 4 ? "X" : std::to_string(chr);
            ann += c + "\t" + std::to_string(1000 + i * 50000) + "\t0." + std::to_string(1 + i % 9) +
                   "\trs" + std::to_string(rs++) + "\t" + std::to_string(0.1 + i * 0.4) + "\n";
        }
    }
    store.err = silent();
    store.settings.poolSize[trevasc::kPatients] = 2;
    store.settings.poolSize[trevasc::kControls] = 1;
    store.settings.outputDir = workDir();
    trevasc::readAnnotation(store, writeText("annotation.txt", ann));
}

}  // namespace fuzz
