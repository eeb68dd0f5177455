// Inputs that the fuzzers once found to misbehave, kept as ordinary tests
// (the sanitizer build of the test command runs them too).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "input/store.h"

using namespace trevasc;

namespace {

struct Case {
    const char* file;
    bool fatal;  // the reader ends the run on this input
};

}  // namespace

TEST(FuzzRegressions, AnnotationReaderStaysDefined) {
    const Case cases[] = {
        // A line whose rs ID field is empty, among lines without valid SNPs.
        {"annotation_empty_rsid.txt", false},
    };
    FILE* devnull = std::fopen("/dev/null", "w");
    for (const Case& c : cases) {
        Store store;
        store.err = devnull;
        store.settings.poolSize[kPatients] = 1;
        bool stopped = false;
        try {
            readAnnotation(store, std::string(TREVASC_TEST_DATA) + "/fuzz_regressions/" + c.file);
        } catch (const FatalError&) {
            stopped = true;
        }
        EXPECT_EQ(stopped, c.fatal) << c.file;
    }
    std::fclose(devnull);
}
