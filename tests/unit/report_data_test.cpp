// The report's tracks, regions and subjects from the result tables' data: the
// sharing between and at SNPs, touching RHSs counted once, excluded SNPs and
// shared positions, -log10 P per pair of counts, and the derived warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "report/reportData.h"

using namespace trevasc::report;

namespace {

// A table of eight SNPs small enough to work out the tracks by hand. The columns run in parallel,
// so a SNP added to one needs a value in the others too.
struct Fixture {
    SnpColumns snps;
    PoolRuns patients;
    PoolRuns controls;
    std::vector<std::string> rs = {"rs0", "rs1", "rs2", "rs3", "rs4", "rs5", "rs6", "rs7"};
    Fixture() {
        // chr1: five SNPs 100 bp apart, the last one excluded; chr2: three
        // SNPs, two of them at the same position.
        snps.chr = {1, 1, 1, 1, 1, 2, 2, 2};
        snps.pos = {100, 200, 300, 400, 500, 50, 60, 60};
        snps.cM = {1, 2, 3, 4, 5, 0.5, 0.6, 0.6};
        for (const std::string& r : rs) snps.rsId.emplace_back(r);
        snps.included = {1, 1, 1, 1, 0, 1, 1, 1};
        // A run holds the subject's index, then its first and last SNP as inclusive table indices:
        // {0, 2, 3, 0} is P1 from SNP 2 to SNP 3, 300 to 400 bp.
        patients.name = "PatientPool";
        patients.samples = {"P1", "P2"};
        // P1's two RHSs touch at SNP 2 (listed out of order); P2 reaches into
        // the excluded SNP.
        patients.runs = {{0, 2, 3, 0}, {0, 0, 2, 1}, {1, 1, 4, 0}, {1, 5, 6, 0}};
        controls.name = "ControlPool";
        controls.samples = {"C1"};
        controls.runs = {{0, 2, 3, 0}};
    }
};

// Packs the pair of counts into one readable number: 2 patients and 1 control give 21, so a track
// value shows which pair was asked for. Wrong pool sizes give -1, which is drawn as 0 and fails
// the expected tracks.
double fakeP(int nP, int nC, int kP, int kC) { return nP == 2 && nC == 1 ? kP * 10 + kC : -1; }

// Positions and values are compared exactly. The size check returns from this helper before the
// loop could read past the shorter track, but the calling test goes on.
void expectTrack(const std::vector<Step>& got, const std::vector<Step>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].startBp, want[i].startBp) << what << " #" << i;
        EXPECT_EQ(got[i].endBp, want[i].endBp) << what << " #" << i;
        EXPECT_EQ(got[i].value, want[i].value) << what << " #" << i;
    }
}

// A track is a list of steps with inclusive ends that leaves no gap from the first SNP to the
// last. The SNPs' own positions and the stretches between them are counted separately, and
// neighbours of equal value become one step.
TEST(ReportData, SharingTracks) {
    Fixture f;
    ReportData d;
    fillFromResults(d, f.snps, f.patients, &f.controls, {}, {}, fakeP);
    ASSERT_EQ(d.chromosomes.size(), 2u);
    EXPECT_EQ(d.chromosomes[0].name, "1");
    // The length is the position of the chromosome's last SNP, even though that SNP is excluded.
    EXPECT_EQ(d.chromosomes[0].lengthBp, 500);
    EXPECT_EQ(d.chromosomes[1].lengthBp, 60);
    // P1 covers SNPs 0-3 once (its touching RHSs joined), P2 SNPs 1-4; the
    // excluded SNP 4 and the stretch to it count nothing.
    expectTrack(d.chromosomes[0].patients, {{100, 199, 1}, {200, 400, 2}, {401, 500, 0}}, "chr1 patients");
    // C1 starts at SNP 2, so the step changes at 300 exactly, and the stretch before it, up to
    // 299, still counts 0.
    expectTrack(d.chromosomes[0].controls, {{100, 299, 0}, {300, 400, 1}, {401, 500, 0}}, "chr1 controls");
    // From 200 to 299 two patients and no control share, giving 20; from 300 the control joins,
    // giving 21. The patients' count stays 2 across 300, so this track has one step more than
    // theirs.
    expectTrack(d.chromosomes[0].minusLog10P, {{100, 199, 10}, {200, 299, 20}, {300, 400, 21}, {401, 500, 0}},
                "chr1 -log10 P");
    // The SNP at an occupied position adds no piece of its own.
    expectTrack(d.chromosomes[1].patients, {{50, 60, 1}}, "chr2 patients");
    // P2's run includes the first SNP at 60 but not the second. The value at 60 stays that of 1
    // patient and 0 controls, 10, because the first SNP at a position decides.
    expectTrack(d.chromosomes[1].minusLog10P, {{50, 60, 10}}, "chr2 -log10 P");
}

TEST(ReportData, WithoutControlsNoControlTracks) {
    Fixture f;
    ReportData d;
    // With no control pool the P function may be null as well.
    fillFromResults(d, f.snps, f.patients, nullptr, {}, {}, nullptr);
    EXPECT_FALSE(d.hasControls);
    EXPECT_TRUE(d.chromosomes[0].controls.empty());
    EXPECT_TRUE(d.chromosomes[0].minusLog10P.empty());
    expectTrack(d.chromosomes[0].patients, {{100, 199, 1}, {200, 400, 2}, {401, 500, 0}}, "chr1 patients");
    ASSERT_EQ(d.subjects.size(), 2u);
}

TEST(ReportData, RegionsSubjectsAndWarnings) {
    Fixture f;
    // The region is given as table indices, and fillFromResults turns them into what a reader
    // sees: SNPs 1 to 3 become 200 to 400 bp, 2 to 4 cM, 3 SNPs, rs1 to rs3. Ranks are the order
    // of the list, from 1.
    CandidateRegion r;
    r.first = 1;
    r.last = 3;
    r.patients = 2;
    r.controls = 1;
    r.minusLog10P = 2.5;
    r.flags = flagFewSnps | flagMapJump;
    r.patientList = {0, 1};
    r.controlList = {0};
    r.genes = {"G1"};
    CandidateRegion second = r;
    // A region of a single SNP on the second chromosome. It keeps the other fields of the first
    // one but has no flag, so it must not raise a warning.
    second.first = second.last = 5;
    second.flags = 0;
    ReportData d;
    fillFromResults(d, f.snps, f.patients, &f.controls, {r, second}, {}, fakeP);
    ASSERT_EQ(d.regions.size(), 2u);
    const RegionView& v = d.regions[0];
    EXPECT_EQ(v.rank, 1);
    EXPECT_EQ(v.chromosome, 0);
    EXPECT_EQ(v.startBp, 200);
    EXPECT_EQ(v.endBp, 400);
    EXPECT_EQ(v.startCm, 2);
    EXPECT_EQ(v.endCm, 4);
    EXPECT_EQ(v.snps, 3);
    EXPECT_EQ(v.firstRs, "rs1");
    EXPECT_EQ(v.lastRs, "rs3");
    EXPECT_EQ(v.patients, (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(v.controls, (std::vector<std::string>{"C1"}));
    EXPECT_EQ(v.genes, (std::vector<std::string>{"G1"}));
    EXPECT_EQ(v.flags, (std::vector<std::string>{"few_snps", "map_jump"}));
    EXPECT_EQ(d.regions[1].rank, 2);
    // An index into d.chromosomes, not a chromosome number: chromosome 2 is entry 1.
    EXPECT_EQ(d.regions[1].chromosome, 1);

    // Patients come first, then controls, so C1 is subject 2.
    ASSERT_EQ(d.subjects.size(), 3u);
    EXPECT_EQ(d.subjects[0].name, "P1");
    // P1's touching runs are joined only for the tracks; the subject keeps both, from 100 to 300
    // and from 300 to 400, sharing the SNP at 300.
    ASSERT_EQ(d.subjects[0].runs.size(), 2u);  // in position order
    EXPECT_EQ(d.subjects[0].runs[0].startBp, 100);
    EXPECT_EQ(d.subjects[0].runs[0].endBp, 300);
    EXPECT_EQ(d.subjects[0].runs[1].startBp, 300);
    EXPECT_EQ(d.subjects[0].runs[1].snps, 2);
    EXPECT_EQ(d.subjects[1].runs[1].chromosome, 1);
    EXPECT_TRUE(d.subjects[2].control);

    // derivedWarnings takes nothing but the filled ReportData, so changing it here is enough to
    // get the warning for a subject without calls.
    d.subjects[2].hasCalls = false;
    const std::vector<std::string> w = derivedWarnings(d);
    // Two flags on one region share one line, and the subjects' warnings follow the regions'.
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0],
              "Candidate region rank 1 (chr1:200-400) rests on one large step of the genetic map (map_jump) "
              "and holds only 3 SNPs (few_snps): check the map before trusting it.");
    EXPECT_EQ(w[1], "Control C1 has no genotype call on the analysed chromosomes: with no call to break them, its runs "
                    "span whole chromosomes and count as RHSs.");
}

TEST(ReportData, ManyFlaggedRegionsEndInOneLine) {
    ReportData d;
    d.chromosomes = {{"1", 1000, {}, {}, {}}};
    for (int k = 1; k <= 25; ++k) {
        RegionView r;
        r.rank = k;
        r.snps = 1;
        r.flags = {"few_snps"};
        d.regions.push_back(r);
    }
    const std::vector<std::string> w = derivedWarnings(d);
    // Flagged regions beyond the limit are summed up in one closing line. "5 more" out of 25 ties
    // the expected text to a limit of 20, so changing kFlaggedRegionWarnings means changing this
    // text too.
    ASSERT_EQ(w.size(), kFlaggedRegionWarnings + 1);
    EXPECT_EQ(w.back(), "5 more candidate regions are flagged map_jump or few_snps: see the Flags column.");
}

// The tracks as a plain walk makes them: every pool's sharing counted into
// arrays of all SNPs, then the pieces of every SNP and of the stretch after
// it, one chromosome after the other.
struct PlainTracks {
    std::vector<ChromosomeView> chromosomes;
    // Indexes chromosomes, one entry per SNP, so a region or run finds its chromosome through its
    // first SNP.
    std::vector<int32_t> view;  // chromosome of every SNP
};

// Counts the pool's sharing in two arrays: at[k] is the number of subjects covering SNP k,
// after[k] the number covering both k and k + 1, which is the value of the stretch between them.
// For the Fixture's patients at starts 1, 2, 2, 2, 0 and after 1, 2, 2, 0: the excluded SNP 4 ends
// the count at SNP 3.
void plainSharing(const PoolRuns& pool, const SnpColumns& snps, std::vector<int32_t>& at, std::vector<int32_t>& after) {
    const size_t n = snps.size();
    // Each subject's RHSs joined where they overlap or touch.
    std::vector<RhsRow> runs;
    // The random pools contain rows with an unknown subject, a negative first SNP, first after
    // last, or a last SNP past the table. They must go before the counting below, which indexes
    // the columns without checks.
    for (const RhsRow& r : pool.runs)
        if (r.subject >= 0 && static_cast<size_t>(r.subject) < pool.samples.size() && r.first >= 0 &&
            r.first <= r.last && static_cast<size_t>(r.last) < n)
            runs.push_back(r);
    // The join looks only at the run before, so a subject's runs must stand together and in order
    // of their first SNP.
    std::sort(runs.begin(), runs.end(), [](const RhsRow& a, const RhsRow& b) {
        return a.subject != b.subject ? a.subject < b.subject : a.first < b.first;
    });
    std::vector<RhsRow> joined;
    for (const RhsRow& r : runs) {
        // The + 1 joins runs that merely touch: 0-2 and 3-4 become 0-4, so the stretch between
        // SNPs 2 and 3 counts. An overlap such as 0-2 and 2-3 would otherwise count SNP 2 twice
        // for one subject. The max keeps a run that lies inside the previous one from shortening
        // it.
        if (!joined.empty() && joined.back().subject == r.subject && r.first <= joined.back().last + 1)
            joined.back().last = std::max(joined.back().last, r.last);
        else
            joined.push_back(r);
    }
    at.assign(n, 0);
    after.assign(n, 0);
    for (const RhsRow& r : joined)
        for (int32_t i = r.first; i <= r.last; ++i) {
            const auto k = static_cast<size_t>(i);
            if (snps.included[k] != 0) ++at[k];
            // i < r.last also keeps k + 1 inside the table, since r.last is below n. A stretch
            // counts only if both its ends are included and on the same chromosome.
            if (i < r.last && snps.included[k] != 0 && snps.included[k + 1] != 0 && snps.chr[k + 1] == snps.chr[k])
                ++after[k];
        }
}

// The expected result, built without threads: split the table into chromosomes, count sharing per
// SNP, then emit the steps. appendStep is the report's own helper, used on both sides of the
// comparison; its merging is pinned down by the literal tracks in SharingTracks.
PlainTracks plainTracks(const SnpColumns& snps, const PoolRuns& patients, const PoolRuns* controls,
                        double (*minusLog10P)(int, int, int, int)) {
    const size_t n = snps.size();
    PlainTracks t;
    t.view.assign(n, 0);
    std::vector<size_t> begin;
    for (size_t i = 0; i < n; ++i) {
        // A new chromosome starts wherever the number changes from the row before, so one that
        // comes back later in the table gets a second entry of the same name.
        if (i == 0 || snps.chr[i] != snps.chr[i - 1]) {
            t.chromosomes.push_back({std::to_string(snps.chr[i]), 0, {}, {}, {}});
            begin.push_back(i);
        }
        // The largest position, not the last one: in the random tables two stretches numbered 1
        // can stand next to each other and form one chromosome whose positions start again from a
        // low value.
        t.chromosomes.back().lengthBp = std::max<int64_t>(t.chromosomes.back().lengthBp, snps.pos[i]);
        t.view[i] = static_cast<int32_t>(t.chromosomes.size() - 1);
    }
    // The table's end closes the last chromosome. For an empty table this is the only entry, and
    // the loop over chromosomes does not run.
    begin.push_back(n);
    std::vector<int32_t> pAt, pAfter, cAt, cAfter;
    plainSharing(patients, snps, pAt, pAfter);
    if (controls != nullptr) plainSharing(*controls, snps, cAt, cAfter);
    const int nP = static_cast<int>(patients.samples.size());
    const int nC = controls != nullptr ? static_cast<int>(controls->samples.size()) : 0;
    auto p = [&](int kP, int kC) {
        if (minusLog10P == nullptr) return 0.0;
        // A comparison with NaN is false, so v >= 0 turns both negative values and NaN into 0.
        const double v = minusLog10P(nP, nC, kP, kC);
        return v >= 0 ? v : 0.0;
    };
    for (size_t c = 0; c + 1 < begin.size(); ++c) {
        ChromosomeView& v = t.chromosomes[c];
        auto piece = [&](int64_t start, int64_t end, int32_t kP, int32_t kC) {
            appendStep(v.patients, start, end, kP);
            if (controls == nullptr) return;
            appendStep(v.controls, start, end, kC);
            appendStep(v.minusLog10P, start, end, p(kP, kC));
        };
        // A SNP gives a piece one base long, then the stretch up to the next SNP gives another,
        // but only if there are bases between them: positions 60 and 61, or 60 twice, have none.
        for (size_t i = begin[c]; i < begin[c + 1]; ++i) {
            const int64_t pos = snps.pos[i];
            piece(pos, pos, pAt[i], controls != nullptr ? cAt[i] : 0);
            if (i + 1 < begin[c + 1] && snps.pos[i + 1] > pos + 1)
                piece(pos + 1, snps.pos[i + 1] - 1, pAfter[i], controls != nullptr ? cAfter[i] : 0);
        }
    }
    return t;
}

double pairP(int nP, int nC, int kP, int kC) {
    // Not a number for some pairs: drawn as 0.
    if ((kP + kC) % 7 == 3) return std::nan("");
    // Can fall below 0 as well: kP = 0, nP = 6 and kC = 2 give about 0.43 - 0.5, to be drawn as 0.
    // The nC term adds nothing to the value.
    return (kP + 1.0) / (nP + 1.0) * 3 - kC * 0.25 + nC * 0.0;
}

// Random tables: a few chromosomes (one of them coming back later in the
// table), positions that repeat now and then, some SNPs excluded, and RHSs
// that overlap, touch, cross into the next chromosome or are out of range.
TEST(ReportData, TracksOnThreadsEqualThePlainWalk) {
    // The seed fixes the whole table and is printed with a failure, so one case can be rerun
    // alone. The numbers are taken straight from mt19937, whose sequence the standard fixes, and
    // not through a distribution, whose results differ between libraries.
    for (int seed = 1; seed <= 200; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        SnpColumns snps;
        std::vector<std::string> rs;
        const int chromosomes = 1 + static_cast<int>(rng() % 5);
        for (int c = 0; c < chromosomes; ++c) {
            // May be 0, so a chromosome can be missing and the whole table can be empty.
            const int count = static_cast<int>(rng() % 40);
            int32_t pos = static_cast<int32_t>(rng() % 50);
            const int32_t chr = c == chromosomes - 1 && rng() % 4 == 0 ? 1 : c + 1;
            for (int i = 0; i < count; ++i) {
                // One step in six is 0, which repeats the position; a third of the others is 1,
                // which leaves no stretch between the SNPs; the rest are 1 to 200.
                pos += static_cast<int32_t>(rng() % 6 == 0 ? 0 : rng() % 3 == 0 ? 1 : 1 + rng() % 200);
                snps.chr.push_back(chr);
                snps.pos.push_back(pos);
                snps.cM.push_back(pos * 0.001);
                snps.included.push_back(rng() % 8 == 0 ? 0 : 1);
            }
        }
        rs.assign(snps.size(), "rs");
        for (const std::string& r : rs) snps.rsId.emplace_back(r);
        const auto n = static_cast<int32_t>(snps.size());
        auto pool = [&](const char* name, int samples) {
            PoolRuns p;
            p.name = name;
            for (int k = 0; k < samples; ++k) p.samples.push_back(name + std::to_string(k));
            const int runs = n == 0 ? 0 : static_cast<int>(rng() % 30);
            for (int k = 0; k < runs; ++k) {
                // a runs from -1 to n and b from a - 1 to a + 10, so some rows start before the
                // table, end past it or have their ends reversed. The subject index can equal the
                // number of samples, one too high.
                const int32_t a = static_cast<int32_t>(rng() % static_cast<unsigned>(n + 2)) - 1;
                const int32_t b = a + static_cast<int32_t>(rng() % 12) - 1;
                p.runs.push_back({static_cast<int32_t>(rng() % static_cast<unsigned>(samples + 1)), a, b, 0});
            }
            return p;
        };
        const PoolRuns patients = pool("P", 1 + static_cast<int>(rng() % 6));
        const PoolRuns controls = pool("C", 1 + static_cast<int>(rng() % 5));
        std::vector<CandidateRegion> regions;
        // Regions stay inside the table, unlike the runs. The test on n also keeps the modulo from
        // dividing by zero.
        for (int k = 0; n > 0 && k < 3; ++k) {
            CandidateRegion r;
            r.first = static_cast<int32_t>(rng() % static_cast<unsigned>(n));
            r.last = std::min(n - 1, r.first + static_cast<int32_t>(rng() % 5));
            regions.push_back(r);
        }
        for (const bool withControls : {true, false}) {
            const PoolRuns* c = withControls ? &controls : nullptr;
            const PlainTracks want = plainTracks(snps, patients, c, withControls ? pairP : nullptr);
            // The expected tracks don't depend on the thread count, so they are built once and
            // compared with both.
            for (int threads : {1, 4}) {
                ReportData d;
                trevasc::WorkerPool pool(threads);
                fillFromResults(d, snps, patients, c, regions, {}, withControls ? pairP : nullptr, &pool);
                ASSERT_EQ(d.chromosomes.size(), want.chromosomes.size()) << "seed " << seed;
                for (size_t k = 0; k < want.chromosomes.size(); ++k) {
                    const ChromosomeView& w = want.chromosomes[k];
                    const ChromosomeView& g = d.chromosomes[k];
                    const std::string what = "seed " + std::to_string(seed) + " chromosome " + std::to_string(k);
                    EXPECT_EQ(g.name, w.name) << what;
                    EXPECT_EQ(g.lengthBp, w.lengthBp) << what;
                    expectTrack(g.patients, w.patients, (what + " patients").c_str());
                    expectTrack(g.controls, w.controls, (what + " controls").c_str());
                    expectTrack(g.minusLog10P, w.minusLog10P, (what + " -log10 P").c_str());
                }
                ASSERT_EQ(d.regions.size(), regions.size()) << "seed " << seed;
                for (size_t k = 0; k < regions.size(); ++k)
                    EXPECT_EQ(d.regions[k].chromosome, want.view[static_cast<size_t>(regions[k].first)]) << "seed " << seed;
                // Every subject's runs on the chromosome of their first SNP.
                for (size_t s = 0; s < patients.samples.size(); ++s) {
                    // Runs are compared as the table lists them, not joined, with the same bad
                    // rows left out. Both sides are sorted, because runs that start at the same
                    // position may be listed in either order.
                    std::vector<std::tuple<int, int64_t, int64_t>> wantRuns, gotRuns;
                    for (const RhsRow& r : patients.runs)
                        if (r.subject == static_cast<int32_t>(s) && r.first >= 0 && r.first <= r.last && r.last < n)
                            wantRuns.emplace_back(want.view[static_cast<size_t>(r.first)], snps.pos[static_cast<size_t>(r.first)],
                                                  snps.pos[static_cast<size_t>(r.last)]);
                    for (const RunView& r : d.subjects[s].runs) gotRuns.emplace_back(r.chromosome, r.startBp, r.endBp);
                    std::sort(wantRuns.begin(), wantRuns.end());
                    std::sort(gotRuns.begin(), gotRuns.end());
                    EXPECT_EQ(gotRuns, wantRuns) << "seed " << seed << " subject " << s;
                }
            }
        }
    }
}

}  // namespace
