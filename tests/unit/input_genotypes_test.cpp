#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "input/lineReader.h"
#include "support/classicLines.h"
#include "input/store.h"
#include "testkit.h"

using namespace trevasc;
using testkit::InputTest;

namespace {

// Annotation: chromosome 1 (rs1..rs4), chromosome 2 (rs5, rs6), X (rs7).
const char* const kAnnotation =
    "1\t100\t0.5\trs1\t0.1\n1\t200\t0.5\trs2\t0.2\n1\t300\t0.5\trs3\t0.3\n1\t400\t0.5\trs4\t0.4\n"
    "2\t100\t0.5\trs5\t0.1\n2\t200\t0.5\trs6\t0.2\nX\t100\t0.5\trs7\t0.1\n";

class Genotypes : public InputTest {
protected:
    // Reads the annotation, then the pool's files.
    std::string load(const std::string& annotation, const std::vector<std::string>& files, int pool = kPatients) {
        store.settings.poolSize[pool] = static_cast<int>(files.size());
        store.settings.genotypeFiles[pool].clear();
        for (size_t i = 0; i < files.size(); ++i)
            store.settings.genotypeFiles[pool].push_back(write("s" + std::to_string(i + 1) + ".txt", files[i]));
        const std::string a = write("annot.txt", annotation);
        std::string e = fatalOf([&] { readAnnotation(store, a); });
        if (!e.empty()) return e;
        messages();
        return fatalOf([&] { readGenotypes(store, pool, store.settings.poolSize[pool]); });
    }
    int code(int pool, long snp, int s) { return genotypeAt(store.genotypes.of(pool, snp), static_cast<unsigned>(s)); }
    std::vector<int> column(int pool, int s) {
        std::vector<int> out;
        for (long i = 0; i < store.snps.count; ++i) out.push_back(code(pool, i, s));
        return out;
    }
    std::string account(const std::string& path, long lines, long aa, long bb, long ab, long missing, int s,
                        const char* pool = "patient") {
        char buf[1000];
        std::snprintf(buf, sizeof buf,
                      "\nA total of %ld SNP typing data was read for subject %d in the %s pool.\nFile name = %s\n"
                      "Numbers of valid SNPs\t%ld\nNumbers of 'AA', BB' and 'AB' type SNPs\t%ld\t%ld\t%ld\n"
                      "A total of %ld SNPs failed to find dbSNP rs ID\n",
                      lines, s, pool, path.c_str(), aa + bb + ab, aa, bb, ab, missing);
        return buf;
    }
};

}  // namespace

TEST_F(Genotypes, RsIdFirstLayoutCallsAndAccount) {
    // Header lines, calls of every kind, an unknown rs ID sorting after all.
    const std::string file =
        "::a\n::b\n::c\nrs1\tAA\nrs2\tBB\nrs3\tAB\nrs4\tBA\nrs5\taa\nrs6\tA\nrs7\tAAx\nrs99\tAA\nrs1\n";
    ASSERT_EQ(load(kAnnotation, {file}), "");
    EXPECT_EQ(messages(), "\n0.00 MegaBytes were allocated for reading genotyping data.\n" +
                              account(store.settings.genotypeFiles[0][0], 9, 3, 1, 1, 2, 1));
    EXPECT_EQ(column(kPatients, 0), (std::vector<int>{1, 2, 3, 0, 0, 0, 1}));
    // X calls are stored but not counted; chromosome 1 has three calls.
    EXPECT_EQ(store.genotypes.calledSnps[kPatients][0], 3);
    EXPECT_EQ(store.genotypes.calledSnps[kPatients][1], 0);
}

TEST_F(Genotypes, NumberedLayoutSkipsShortLines) {
    const std::string file = "1\tx\tAB\tx\trs2\n2\tx\tBB\tx\n3\tx\tAA\tx\trs5\textra\n\t\tBB\t\trs6\n";
    ASSERT_EQ(load(kAnnotation, {file}), "");
    EXPECT_EQ(column(kPatients, 0), (std::vector<int>{0, 3, 0, 0, 1, 2, 0}));
    EXPECT_NE(messages().find("A total of 3 SNP typing data was read for subject 1"), std::string::npos);
    EXPECT_EQ(store.genotypes.calledSnps[kPatients][0], 1);
    EXPECT_EQ(store.genotypes.calledSnps[kPatients][1], 2);
}

TEST_F(Genotypes, EmptyFirstFieldMeansNumberedLayout) {
    ASSERT_EQ(load(kAnnotation, {"\tx\tAA\tx\trs3\n"}), "");
    EXPECT_EQ(code(kPatients, 2, 0), 1);
}

TEST_F(Genotypes, HashLineIsRefusedAtTheTopOnly) {
    const std::string bad = "ERROR: Genotyping data is not aligned in a valid format.\n";
    EXPECT_EQ(load(kAnnotation, {"::h\n#rs1\tAA\n"}), bad);
    EXPECT_EQ(load(kAnnotation, {"#x\n"}), bad);
    EXPECT_EQ(load(kAnnotation, {"rs1\tAA\n#rs2\tBB\n"}), "");
    EXPECT_NE(messages().find("A total of 2 SNP typing data"), std::string::npos);
}

TEST_F(Genotypes, EachSubjectKeepsItsOwnCalls) {
    ASSERT_EQ(load(kAnnotation, {"rs1\tAA\nrs2\tAB\n", "rs2\tBB\nrs5\tAB\nrs6\tAA\n", "", "rs7\tAB\n", "rs4\tBB\n"}),
              "");
    EXPECT_EQ(store.genotypes.stride[kPatients], 2);
    EXPECT_EQ(column(kPatients, 0), (std::vector<int>{1, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(column(kPatients, 1), (std::vector<int>{0, 2, 0, 0, 3, 1, 0}));
    EXPECT_EQ(column(kPatients, 2), (std::vector<int>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(column(kPatients, 3), (std::vector<int>{0, 0, 0, 0, 0, 0, 3}));
    EXPECT_EQ(column(kPatients, 4), (std::vector<int>{0, 0, 0, 2, 0, 0, 0}));
    // Per subject and autosome.
    EXPECT_EQ(store.genotypes.calledSnps[kPatients],
              (std::vector<int32_t>{2, 0, 1, 2, 0, 0, 0, 0, 1, 0, 0, 0}));
}

TEST_F(Genotypes, GrowingStorageRestartsTheSubject) {
    // First file: 5 lines, capacity 6; the second has 9 data lines.
    std::string big;
    const char* calls[] = {"AA", "BB", "AB"};
    for (int i = 1; i <= 7; ++i) big += "rs" + std::to_string(i) + "\t" + calls[i % 3] + "\n";
    big += "rs8\tAA\nrs9\tAA\n";
    ASSERT_EQ(load(kAnnotation, {"::h\nrs1\tAA\nrs2\tAA\nrs3\tAA\nrs4\tAA\n", big, "rs6\tBB\n"}), "");
    const std::string m = messages();
    const std::string head = "\n0.00 MegaBytes were allocated for reading genotyping data.\n";
    // Capacity 6, then 7, 8, 9 and 10: the second file fills it four times.
    EXPECT_EQ(m, head + account(store.settings.genotypeFiles[0][0], 4, 4, 0, 0, 0, 1) + head + head + head + head +
                     account(store.settings.genotypeFiles[0][1], 9, 4, 3, 2, 2, 2) + account(store.settings.genotypeFiles[0][2], 1, 0, 1, 0, 0, 3));
    EXPECT_EQ(column(kPatients, 0), (std::vector<int>{1, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(column(kPatients, 1), (std::vector<int>{2, 3, 1, 2, 3, 1, 2}));
    EXPECT_EQ(column(kPatients, 2), (std::vector<int>{0, 0, 0, 0, 0, 2, 0}));
}

TEST_F(Genotypes, CapacityMessageShowsTwelveBytesPerLine) {
    std::string file;
    for (int i = 0; i < 50000; ++i) file += "rs" + std::to_string(i) + "\tAA\n";
    ASSERT_EQ(load(kAnnotation, {file}), "");
    // 1.2 x 50000 lines x 12 bytes.
    const std::string head = "\n0.72 MegaBytes were allocated for reading genotyping data.\n\nA total";
    EXPECT_EQ(messages().substr(0, head.size()), head);
}

TEST_F(Genotypes, ControlPoolWording) {
    ASSERT_EQ(load(kAnnotation, {"rs1\tAB\nrs1\tAA\n"}, kControls), "");
    EXPECT_NE(messages().find(account(store.settings.genotypeFiles[1][0], 2, 1, 0, 1, 1, 1, "control")), std::string::npos);
    EXPECT_EQ(code(kControls, 0, 0), 3);  // the first line of a repeated rs ID is the one matched
}

// The k-th line of an rs ID in a subject's file takes the k-th annotated SNP
// of that rs ID; further lines are not found.  Checked against a plain
// sort-and-merge with order-keeping sorts on random data full of repeats.
TEST_F(Genotypes, MatchingEqualsSortAndMerge) {
    std::mt19937 rng(7);
    const int nSnp = 400;
    std::string annotation;
    std::vector<std::string> annotIds;
    for (int i = 0; i < nSnp; ++i) {
        const int chr = 1 + i / 100;
        std::string id = "rs" + std::to_string(rng() % 150);
        annotIds.push_back(id);
        annotation += std::to_string(chr) + "\t" + std::to_string(i + 1) + "\t0.5\t" + id + "\t" +
                      std::to_string(i + 1) + "\n";
    }
    annotation += "X\t1\t0.5\trsX\t1\n";
    annotIds.push_back("rsX");
    const int subjects = 6;
    std::vector<std::string> files(subjects);
    std::vector<std::vector<std::pair<std::string, int>>> lines(subjects);
    const char* calls[] = {"--", "AA", "BB", "AB"};
    for (int s = 0; s < subjects; ++s) {
        const int n = 50 + static_cast<int>(rng() % 300);
        for (int k = 0; k < n; ++k) {
            std::string id = "rs" + std::to_string(rng() % 200);
            if (rng() % 40 == 0) id = "rsX";
            int c = static_cast<int>(rng() % 4);
            lines[s].push_back({id, c});
            files[s] += id + "\t" + calls[c] + "\n";
        }
    }
    // Two more files in table order, the way platforms write them: the
    // in-order shortcut of the matching meets the repeated rs IDs there.
    for (int extra = 0; extra < 2; ++extra) {
        files.emplace_back();
        lines.emplace_back();
        for (const std::string& id : annotIds) {
            for (int copy = 0; copy <= extra; ++copy) {
                const int c = static_cast<int>(rng() % 4);
                lines.back().push_back({id, c});
                files.back() += id + "\t" + calls[c] + "\n";
            }
        }
    }
    ASSERT_EQ(load(annotation, files), "");
    const long total = store.snps.count;
    ASSERT_EQ(total, nSnp + 1);
    // Reference: stable sorts of both lists, one merge pass.
    std::vector<int> annotOrder(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i) annotOrder[i] = i;
    std::stable_sort(annotOrder.begin(), annotOrder.end(), [&](int a, int b) {
        return std::strcmp(annotIds[a].c_str(), annotIds[b].c_str()) < 0;
    });
    std::string notFoundWanted;
    for (int s = 0; s < subjects + 2; ++s) {
        std::vector<int> lineOrder(lines[s].size());
        for (size_t i = 0; i < lineOrder.size(); ++i) lineOrder[i] = static_cast<int>(i);
        std::stable_sort(lineOrder.begin(), lineOrder.end(), [&](int a, int b) {
            return std::strcmp(lines[s][a].first.c_str(), lines[s][b].first.c_str()) < 0;
        });
        std::vector<int> want(static_cast<size_t>(total), 0);
        size_t a = 0;
        long notFound = 0;
        for (int li : lineOrder) {
            const std::string& id = lines[s][li].first;
            while (a < annotOrder.size() && std::strcmp(annotIds[annotOrder[a]].c_str(), id.c_str()) < 0) ++a;
            if (a < annotOrder.size() && annotIds[annotOrder[a]] == id) want[annotOrder[a++]] = lines[s][li].second;
            else ++notFound;
        }
        EXPECT_EQ(column(kPatients, s), want) << "subject " << s;
        notFoundWanted += "A total of " + std::to_string(notFound) + " SNPs failed to find dbSNP rs ID\n";
    }
    std::string notFoundGot;
    const std::string m = messages();
    for (size_t at = m.find("A total of "); at != std::string::npos; at = m.find("A total of ", at + 1)) {
        const size_t end = m.find('\n', at);
        const std::string line = m.substr(at, end + 1 - at);
        if (line.find("failed to find") != std::string::npos) notFoundGot += line;
    }
    EXPECT_EQ(notFoundGot, notFoundWanted);
}

// The call is the first two characters of the trimmed second field, in both layouts.
TEST_F(Genotypes, CallFieldEdges) {
    ASSERT_EQ(load(kAnnotation, {"rs1\t  AB  \nrs2\t\tAA\nrs3\tA\tA\nrs4 \t BB\textra\nrs5\tA\nrs6\tAB\x01\n",
                                 "1\tx\t  BB\tx\t rs1 \n2\tx\tA\tA\trs2\n3\tx\t\tAA\trs3\n4\tx\tAB\tx\trs4\textra\n"}),
              "");
    EXPECT_EQ(column(kPatients, 0), (std::vector<int>{3, 0, 0, 2, 0, 3, 0}));
    EXPECT_EQ(column(kPatients, 1), (std::vector<int>{2, 0, 0, 3, 0, 0, 0}));
}

// Files of the rs ID first layout read line by line with MyFgets and cut
// plainly (the text of a line ends at a NUL byte; rs ID: field 0 trimmed;
// call: the first two characters of field 1 trimmed), matched by sort and
// merge, against the reader on files that put short plain lines, line ends
// of every kind, spaces, NUL bytes and long lines across the reader's
// 262,144-byte blocks.
TEST_F(Genotypes, OddLinesAcrossReadBlocksReadAsLineByLine) {
    const int nSnp = 300;
    std::string annotation;
    std::vector<std::string> annotIds;
    for (int i = 0; i < nSnp; ++i) {
        // Mostly distinct rs IDs, a few repeated; lengths up to 16 characters.
        std::string id = i % 37 == 5 ? "rs" + std::to_string(i - 1) : "rs" + std::to_string(i);
        if (i % 50 == 7) id = "rs" + std::string(12, static_cast<char>('0' + i % 10)) + "9";
        if (i % 50 == 8) id = "rs" + std::string(14, static_cast<char>('a' + i % 7));  // 16 characters
        annotIds.push_back(id);
        annotation += std::to_string(1 + i / 150) + "\t" + std::to_string(i + 1) + "\t0.5\t" + id + "\t" +
                      std::to_string(i + 1) + "\n";
    }
    annotation += "X\t1\t0.5\trsX\t1\n";
    annotIds.push_back("rsX");

    const size_t block = 1 << 18;
    const char* calls[] = {"AA", "BB", "AB", "BA", "--", "A", "", "AAB"};
    std::mt19937 rng(11);
    // One data line: an rs ID (mostly the next in table order) and a call,
    // at times with something odd.
    size_t next = 0;
    auto dataLine = [&](std::string& s) {
        std::string id = rng() % 8 == 0 ? annotIds[rng() % annotIds.size()] : annotIds[next++ % annotIds.size()];
        std::string line = id + "\t" + calls[rng() % 8];
        switch (rng() % 40) {
            case 0: line = " " + id + " \t " + calls[rng() % 3]; break;
            case 1: line.insert(rng() % (line.size() + 1), 1, '\0'); break;
            case 2: line += "\textra fields"; break;
            case 3: line = id; break;
            case 4: line = ""; break;
            case 5: line = "rs" + std::string(13, 'z') + "\tAA"; break;  // 16 bytes with its LF
            default: break;
        }
        const unsigned end = rng() % 20;
        s += line + (end == 0 ? "\r\n" : end == 1 ? "\r" : "\n");
    };
    std::vector<std::string> files;
    std::string overlong;  // a file with an over-long line, which ends the run
    for (int round = 0; round < 4; ++round) {  // random files over several blocks
        std::string s = "::header\nrs0\tAA\n";  // the layout: rs ID first
        while (s.size() < 3 * block) dataLine(s);
        if (round == 1) s += "rs1\tAA\r";
        if (round == 2) {
            overlong = s + std::string(10000, 'x') + "\nrs2\tAA\n";
            continue;
        }
        if (round == 3) s += "rs7";  // no line end: bytes of the block before follow in the buffer
        files.push_back(s);
    }
    // Short plain lines, then a line end of every kind, at and around the
    // end of the first block.
    for (const std::string& tail : {std::string("\n"), std::string("\r\n"), std::string("\r"), std::string("\t")}) {
        for (size_t shift = 0; shift < 18; ++shift) {
            const size_t target = block - 8 + shift;  // where the tail starts
            std::string s = "::header\nrs0\tAA\n";  // the layout: rs ID first
            while (s.size() < block - 200) dataLine(s);
            while (target - s.size() > 24) s += "rs10\tAB\n";
            s += "rs1\t" + std::string(target - s.size() - 4, 'B');
            s += tail + "rs4\tAB\nrs5\tBB\n";
            files.push_back(s);
        }
    }
    ASSERT_EQ(load(annotation, files), "");
    const std::string m = messages();

    std::vector<int> annotOrder(annotIds.size());
    for (size_t i = 0; i < annotOrder.size(); ++i) annotOrder[i] = static_cast<int>(i);
    std::stable_sort(annotOrder.begin(), annotOrder.end(), [&](int a, int b) { return annotIds[a] < annotIds[b]; });
    std::string wanted;
    for (size_t s = 0; s < files.size(); ++s) {
        // Lines as MyFgets gives them, as C strings.
        FILE* f = std::fopen(store.settings.genotypeFiles[kPatients][s].c_str(), "rb");
        std::vector<char> buf(kLineBufferSize);
        std::vector<std::pair<std::string, int>> lines;
        bool top = true;
        while (testing_support::readLineInto(buf.data(), kLineBufferSize, f) != nullptr) {
            const std::string line = buf.data();
            if (top && line.compare(0, 2, "::") == 0) continue;
            top = false;
            const size_t tab = line.find('\t');
            auto trim = [](std::string t) {
                t.erase(0, t.find_first_not_of(' ') == std::string::npos ? t.size() : t.find_first_not_of(' '));
                t.erase(t.find_last_not_of(' ') + 1);
                return t;
            };
            const std::string id = trim(line.substr(0, tab));
            int c = 4;
            if (tab != std::string::npos) {
                const std::string call = trim(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
                const std::string two = call.substr(0, 2);
                c = two == "AA" ? 1 : two == "BB" ? 2 : two == "AB" ? 3 : 4;
            }
            lines.push_back({id, c});
        }
        std::fclose(f);
        std::vector<int> lineOrder(lines.size());
        for (size_t i = 0; i < lineOrder.size(); ++i) lineOrder[i] = static_cast<int>(i);
        std::stable_sort(lineOrder.begin(), lineOrder.end(),
                         [&](int a, int b) { return lines[a].first < lines[b].first; });
        std::vector<int> want(annotIds.size(), 0);
        size_t a = 0;
        long notFound = 0, counts[5] = {0, 0, 0, 0, 0};
        for (int li : lineOrder) {
            const std::string& id = lines[li].first;
            ++counts[lines[li].second];
            while (a < annotOrder.size() && annotIds[annotOrder[a]] < id) ++a;
            if (a < annotOrder.size() && annotIds[annotOrder[a]] == id) want[annotOrder[a++]] = lines[li].second & 3;
            else ++notFound;
        }
        EXPECT_EQ(column(kPatients, static_cast<int>(s)), want) << "file " << s;
        wanted += account(store.settings.genotypeFiles[kPatients][s], static_cast<long>(lines.size()), counts[1], counts[2],
                          counts[3], notFound, static_cast<int>(s) + 1);
    }
    const std::string head = m.substr(0, m.find("\nA total"));
    EXPECT_EQ(m, head + wanted);

    // The over-long line, after lines of every kind read through both ways
    // of the reader: an error naming the file and the line's number, that
    // is the lines MyFgets gives before it, plus one.
    FILE* f = std::fopen(write("overlong.txt", overlong).c_str(), "rb");
    std::vector<char> buf(kLineBufferSize);
    long before = 0;
    while (testing_support::readLineInto(buf.data(), kLineBufferSize, f) != nullptr) ++before;
    std::fclose(f);
    store = Store{};
    store.err = errFile;
    const std::string error = load(annotation, {overlong});
    EXPECT_EQ(error, "ERROR: Line " + std::to_string(before + 1) + " of " + path("s1.txt") +
                         " is longer than 9,999 characters.\n");
}

// Files in table order whose calls are not two characters ("NoCall", "A",
// "AAB", none) on lines of 17 to 33 bytes, some lines repeated or left out,
// some rs IDs repeated in the annotation: each line takes the SNP that the
// k-th line of its rs ID takes by sort and merge, and the account counts
// every line.
TEST_F(Genotypes, LongCallsInTableOrderTakeTheirSnps) {
    std::mt19937 rng(3);
    std::string annotation;
    std::vector<std::string> ids;
    for (int i = 0; i < 600; ++i) {
        // rs IDs of 3 to 16 characters, now and then the one before again
        std::string id = "rs" + std::to_string(i) + std::string(rng() % 12, static_cast<char>('a' + i % 26));
        if (i > 0 && rng() % 25 == 0) id = ids.back();
        ids.push_back(id);
        annotation += std::to_string(1 + i / 300) + "\t" + std::to_string(i + 1) + "\t0.5\t" + id + "\t" +
                      std::to_string(i + 1) + "\n";
    }
    annotation += "X\t1\t0.5\trsX\t1\n";
    ids.push_back("rsX");
    const char* calls[] = {"NoCall", "AA", "BB", "AB", "A", "AAB", "", "NoCallNoCallNoCall"};
    std::vector<std::string> files;
    std::vector<std::vector<std::pair<std::string, int>>> lines;
    for (int s = 0; s < 3; ++s) {
        files.emplace_back();
        lines.emplace_back();
        for (const std::string& id : ids) {
            const int copies = rng() % 10 == 0 ? 0 : rng() % 10 == 0 ? 2 : 1;
            for (int k = 0; k < copies; ++k) {
                const int c = static_cast<int>(rng() % 8);
                files.back() += id + "\t" + calls[c] + "\n";
                lines.back().push_back({id, c >= 1 && c <= 3 ? c : c == 5 ? 1 : 0});
            }
        }
    }
    ASSERT_EQ(load(annotation, files), "");
    std::string wanted;
    for (size_t s = 0; s < files.size(); ++s) {
        // The k-th line of an rs ID takes its k-th SNP in table order.
        std::vector<int> want(ids.size(), 0);
        std::vector<size_t> used(ids.size(), 0);
        long notFound = 0, counts[4] = {0, 0, 0, 0};
        for (const auto& [id, code] : lines[s]) {
            ++counts[code];
            const size_t first = static_cast<size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
            size_t k = 0, snp = first;
            for (; snp < ids.size(); ++snp)
                if (ids[snp] == id && k++ == used[first]) break;
            if (snp < ids.size()) {
                want[snp] = code;
                ++used[first];
            } else {
                ++notFound;
            }
        }
        EXPECT_EQ(column(kPatients, static_cast<int>(s)), want) << "file " << s;
        wanted += account(store.settings.genotypeFiles[kPatients][s], static_cast<long>(lines[s].size()), counts[1],
                          counts[2], counts[3], notFound, static_cast<int>(s) + 1);
    }
    const std::string m = messages();
    EXPECT_EQ(m.substr(m.find("\nA total")), wanted);
}

TEST_F(Genotypes, PoolsOfSeveralBatchesReadTheSameOnEveryThreadCount) {
    // 40,000 SNPs (several stretches packed side by side) and 37 subjects
    // (two batches): every call lands in its subject's column, and the
    // messages are those of one thread.  Then subject 30's file is refused:
    // the messages of subjects 1 to 29 come first, after the size line.
    std::string annotation;
    const int snps = 40000, subjects = 37;
    for (int i = 0; i < snps; ++i)
        annotation += std::to_string(1 + i / 30000) + "\t" + std::to_string(100 + i) + "\t0.5\trs" + std::to_string(i) +
                      "\t" + std::to_string(0.001 * (i + 1)) + "\n";
    std::mt19937 rng(21);
    std::vector<std::string> files(subjects);
    std::vector<std::vector<int>> want(subjects, std::vector<int>(snps, 0));
    const char* calls[] = {"AA", "BB", "AB"};
    for (int s = 0; s < subjects; ++s)
        for (int i = 0; i < snps; ++i) {
            if (rng() % 4 == 0) continue;
            const int c = static_cast<int>(rng() % 3);
            files[s] += "rs" + std::to_string(i) + "\t" + calls[c] + "\n";
            want[s][i] = c + 1;
        }
    std::string oneThread;
    for (int threads : {1, 6}) {
        store.settings.threads = threads;
        store.workers.start(threads);
        ASSERT_EQ(load(annotation, files), "") << threads;
        for (int s = 0; s < subjects; ++s) ASSERT_EQ(column(kPatients, s), want[s]) << s << ", " << threads << " threads";
        const std::string m = messages();
        if (threads == 1) oneThread = m;
        EXPECT_EQ(m, oneThread);
    }
    std::vector<std::string> refused = files;
    refused[29] = "#rs1\tAA\n";
    for (int threads : {1, 6}) {
        store.settings.threads = threads;
        store.workers.start(threads);
        EXPECT_EQ(load(annotation, refused), "ERROR: Genotyping data is not aligned in a valid format.\n");
        EXPECT_EQ(messages(), oneThread.substr(0, oneThread.find("for subject 30 ")).substr(
                                  0, oneThread.rfind("\nA total of", oneThread.find("for subject 30 "))))
            << threads << " threads";
    }
}
