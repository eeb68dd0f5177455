// The calls a screening took out: the part of a subject's list within a
// chromosome, and the genotypes with them as no-calls.
#include <gtest/gtest.h>

#include <vector>

#include "input/removedCalls.h"

using namespace trevasc;

namespace {

TEST(RemovedCalls, TheCallsWithinAStretchOfSnps) {
    RemovedCalls removed;
    removed.bySubject[0] = {{2, 5, 9, 10}, {}};
    struct Case {
        int subject;
        int32_t first, end;
        std::vector<int32_t> want;
    } cases[] = {
        {0, 0, 20, {2, 5, 9, 10}}, {0, 5, 10, {5, 9}},  // the end is not included
        {0, 3, 5, {}},             {0, 10, 11, {10}},   {0, 11, 20, {}},
        {1, 0, 20, {}},            {2, 0, 20, {}},     // a subject without a list
        {-1, 0, 20, {}},
    };
    for (const Case& c : cases) {
        const auto got = removed.within(0, c.subject, c.first, c.end);
        EXPECT_EQ(std::vector<int32_t>(got.begin(), got.end()), c.want) << c.subject << " " << c.first << "-" << c.end;
    }
    EXPECT_TRUE(removed.within(1, 0, 0, 20).empty());
    EXPECT_TRUE(removed.none(1));
    EXPECT_FALSE(removed.none(0));
}

TEST(RemovedCalls, AppliedAsNoCallsOfTheirSubjectOnly) {
    PackedGenotypes g;
    g.stride[0] = 2;  // five subjects: two bytes per SNP
    g.packed[0].assign(3 * 2, 0);
    for (int i = 0; i < 3; ++i)
        for (unsigned s = 0; s < 5; ++s) setGenotype(g.of(0, i), s, 3);
    RemovedCalls removed;
    removed.bySubject[0] = {{}, {0, 2}, {}, {}, {1}};
    applyRemovedCalls(g, removed, 0);
    for (int i = 0; i < 3; ++i)
        for (unsigned s = 0; s < 5; ++s) {
            const bool out = (s == 1 && i != 1) || (s == 4 && i == 1);
            EXPECT_EQ(genotypeAt(g.of(0, i), s), out ? 0 : 3) << "SNP " << i << " subject " << s;
        }
}

}  // namespace
