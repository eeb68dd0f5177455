// The simulated genome: chromosomes, genetic maps read through the core's map files and text
// reader, SNP placement and allele frequencies (see genome.h).
#include "genome.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "input/geneticMap.h"
#include "input/lineReader.h"
#include "random.h"

namespace sim {

namespace {


// A gap of a genetic map: two neighbouring rows more than a Mb apart, and more than a hundred
// times the map's usual (median) spacing of rows.  Such a gap is a stretch the map does not
// measure, most often a centromere or a large repeat, where arrays have no SNPs either; on a map
// of a few rows far apart (a coarse model of a chromosome) no spacing is a gap.
const long mapGapMinBp = 1000000;
const long mapGapTimesMedian = 100;

std::vector<std::pair<long, long>> coveredStretches(const std::vector<std::pair<long, double>>& map) {
    std::vector<long> spacing;
    for (size_t i = 1; i < map.size(); ++i) spacing.push_back(map[i].first - map[i - 1].first);
    std::nth_element(spacing.begin(), spacing.begin() + static_cast<long>(spacing.size() / 2), spacing.end());
    const long limit = std::max(mapGapMinBp, mapGapTimesMedian * spacing[spacing.size() / 2]);
    std::vector<std::pair<long, long>> out{{map.front().first, map.front().first}};
    for (size_t i = 1; i < map.size(); ++i) {
        if (map[i].first - map[i - 1].first > limit) out.emplace_back(map[i].first, map[i].first);
        else out.back().second = map[i].first;
    }
    return out;
}

const double humanMb[] = {249.25, 243.20, 198.02, 191.15, 180.92, 171.12, 159.14, 146.36,
                          141.21, 135.53, 135.01, 133.85, 115.17, 107.35, 102.53, 90.35,
                          81.20,  78.08,  59.13,  63.03,  48.13,  51.30};
const double humanXMb = 155.27;

// The line rules of the maps: one CR before an LF belongs to the line end, a CR at the end of a
// last line without LF is text (and makes that line no 'pos chr cM'); a NUL byte ends the text
// of its line and joins the next line to it.
trevasc::TextRules mapFileRules() {
    trevasc::TextRules rules;
    rules.crsBeforeLf = 1;
    rules.crsAtEndPlain = rules.crsAtEndGzip = 0;
    rules.refuseBinary = false;
    rules.nulEndsLineText = true;
    return rules;
}

// The files a --genetic-map names: the file itself, every file of a folder (in name order), or
// for a pattern holding "{chr}" the files of chromosomes 1 to 22 (and on while they exist) and X.
void addGeneticMapFiles(const std::string& source, std::vector<std::string>& files) {
    if (trevasc::isChromosomePattern(source)) {
        const std::vector<std::string> found = trevasc::existingChromosomeFiles(source);
        if (found.empty()) die("genetic map " + source + ": no file for chromosomes 1 to 22 or X");
        files.insert(files.end(), found.begin(), found.end());
    } else if (trevasc::isDirectory(source)) {
        std::vector<std::string> names;
        trevasc::listFolderFiles(source, names);  // a folder that cannot be listed holds no file
        if (names.empty()) die("genetic map folder " + source + " holds no file");
        files.insert(files.end(), names.begin(), names.end());
    } else {
        files.push_back(source);
    }
}

// Genetic map files: whitespace-separated lines "pos chr cM"; blank lines, lines beginning with
// '#' and lines whose first field is no number (a header) are skipped.  Chromosome names may
// carry a "chr" prefix; Y and mitochondrial lines are ignored.  A chromosome must come from one
// file only.
void readGeneticMap(const std::vector<std::string>& sources, std::vector<Chromosome>& chrs) {
    std::vector<std::string> files;
    for (const std::string& source : sources) addGeneticMapFiles(source, files);
    std::vector<std::vector<std::pair<long, double>>> autosomes;
    std::vector<std::pair<long, double>> x;
    std::vector<std::string> fileOf;  // by autosome number - 1; X last
    std::string xFile;
    auto claim = [&](std::string& owner, const std::string& name, const std::string& path) {
        if (owner.empty()) owner = path;
        else if (owner != path)
            die("genetic map: chromosome " + name + " appears in two files: " + owner + " and " + path);
    };
    std::string line;
    std::string_view text;
    for (const std::string& path : files) {
        trevasc::LineReader in;
        if (!in.openTable(path, mapFileRules())) die("cannot open genetic map " + path);
        long lineNo = 0;
        long lastNumber = -1;  // the chromosome of the line before, -1 none, 0 X
        while (in.next(text)) {
            line.assign(text);
            ++lineNo;
            if (line.empty() || line[0] == '#') continue;
            // The first three whitespace-separated fields.
            const char* field[3];
            size_t length[3];
            size_t n = 0;
            for (const char* p = line.c_str(); *p && n < 3;) {
                while (*p == ' ' || *p == '\t') ++p;
                if (!*p) break;
                const char* start = p;
                while (*p && *p != ' ' && *p != '\t') ++p;
                field[n] = start;
                length[n++] = static_cast<size_t>(p - start);
            }
            if (n < 3) continue;
            const std::string posText(field[0], length[0]), chrText(field[1], length[1]), cmText(field[2], length[2]);
            char* end = nullptr;
            const long pos = std::strtol(posText.c_str(), &end, 10);
            if (*end != '\0') continue;  // header
            const double cm = std::strtod(cmText.c_str(), &end);
            if (*end != '\0' || pos < 1 || !std::isfinite(cm))
                die("genetic map " + path + ", line " + std::to_string(lineNo) + ": expected 'pos chr cM'");
            const char* c = chrText.c_str();
            if (std::strncmp(c, "chr", 3) == 0) c += 3;
            if ((*c == 'X' || *c == 'x') && c[1] == '\0') {
                if (lastNumber != 0) claim(xFile, "X", path);
                lastNumber = 0;
                x.emplace_back(pos, cm);
                continue;
            }
            const long number = std::strtol(c, &end, 10);
            if (*end != '\0' || number < 1) continue;  // Y, MT and other contigs
            if (number > 1000) die("genetic map " + path + ": chromosome number " + std::to_string(number) + " too high");
            if (autosomes.size() < static_cast<size_t>(number)) {
                autosomes.resize(static_cast<size_t>(number));
                fileOf.resize(static_cast<size_t>(number));
            }
            if (number != lastNumber) claim(fileOf[static_cast<size_t>(number - 1)], std::to_string(number), path);
            lastNumber = number;
            autosomes[static_cast<size_t>(number - 1)].emplace_back(pos, cm);
        }
        if (in.failed()) die("cannot read genetic map " + path + ": the file is damaged");
    }
    auto add = [&](std::vector<std::pair<long, double>>& points, const std::string& name, bool isX,
                   const std::string& path) {
        std::sort(points.begin(), points.end());
        if (points.size() < 2 || points.back().first == points.front().first)
            die("genetic map " + path + ": chromosome " + name + " needs at least two positions");
        for (size_t i = 1; i < points.size(); ++i)
            if (points[i].second < points[i - 1].second)
                die("genetic map " + path + ": cM decreases on chromosome " + name + " at position " +
                    std::to_string(points[i].first));
        Chromosome c;
        c.name = name;
        c.isX = isX;
        c.lo = points.front().first;
        c.hi = points.back().first;
        c.map = std::move(points);
        c.covered = coveredStretches(c.map);
        chrs.push_back(std::move(c));
    };
    for (size_t k = 0; k < autosomes.size(); ++k)
        if (!autosomes[k].empty()) add(autosomes[k], std::to_string(k + 1), false, fileOf[k]);
    if (chrs.empty()) {
        std::string all;
        for (const std::string& source : sources) all += (all.empty() ? "" : ", ") + source;
        die("genetic map " + all + ": no autosome found");
    }
    if (!x.empty()) add(x, "X", true, xFile);
}

}  // namespace

Genome buildGenome(const Options& o) {
    Genome g;
    if (!o.geneticMaps.empty()) {
        readGeneticMap(o.geneticMaps, g.chrs);
    } else {
        std::vector<double> mb = o.chrLengthsMb;
        if (mb.empty()) {
            if (o.chromosomes > 22) die("--chromosomes: at most 22 human autosomes; use --chr-lengths for more");
            mb.assign(humanMb, humanMb + o.chromosomes);
        }
        for (size_t k = 0; k < mb.size(); ++k) {
            Chromosome c;
            c.name = std::to_string(k + 1);
            c.hi = std::lround(mb[k] * 1e6);
            c.covered = {{c.lo, c.hi}};
            g.chrs.push_back(c);
        }
    }
    // Every cohort has an X block: the analysis takes the highest chromosome slot for X, so
    // without one the last autosome would drop out of the analysis.
    if (g.chrs.back().isX == false) {
        double meanMb = 0;
        for (const auto& c : g.chrs) meanMb += static_cast<double>(c.hi - c.lo + 1) / 1e6;
        meanMb /= static_cast<double>(g.chrs.size());
        const bool human = o.geneticMaps.empty() && o.chrLengthsMb.empty();
        const double xMb = o.xLengthMb > 0 ? o.xLengthMb : human ? humanXMb : meanMb;
        Chromosome c;
        c.name = "X";
        c.isX = true;
        c.hi = std::lround(xMb * 1e6);
        c.covered = {{c.lo, c.hi}};
        g.chrs.push_back(c);
    }

    // SNPs per chromosome in proportion to the length outside the map's gaps (largest
    // remainder), at least two each.
    const size_t nChr = g.chrs.size();
    if (o.snps < static_cast<long>(2 * nChr))
        die("--snps: at least two SNPs per chromosome are needed (" + std::to_string(2 * nChr) + ")");
    double totalBp = 0;
    for (const auto& c : g.chrs) totalBp += static_cast<double>(c.coveredLength() + 1);
    std::vector<long> count(nChr, 2);
    const long spare = o.snps - static_cast<long>(2 * nChr);
    std::vector<std::pair<double, size_t>> remainder;
    long given = 0;
    for (size_t k = 0; k < nChr; ++k) {
        const double share = static_cast<double>(spare) * static_cast<double>(g.chrs[k].coveredLength() + 1) / totalBp;
        const long whole = static_cast<long>(share);
        count[k] += whole;
        given += whole;
        remainder.emplace_back(share - static_cast<double>(whole), k);
    }
    std::stable_sort(remainder.begin(), remainder.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (long i = 0; i < spare - given; ++i) ++count[remainder[static_cast<size_t>(i)].second];

    const size_t n = static_cast<size_t>(o.snps);
    g.pos.resize(n);
    g.cm.resize(n);
    g.freqA.resize(n);
    g.chrOf.resize(n);
    g.alleleA.resize(n);
    g.alleleB.resize(n);
    g.rs.resize(n);

    // Positions: one SNP per equal slice of the chromosome outside the map's gaps, jittered
    // within the middle 80 % of its slice (evenly spread, as on an array, with no two SNPs at one
    // position and none in a gap).
    Rng place(o.seed, streamPlacement, 0);
    long index = 0;
    for (size_t k = 0; k < nChr; ++k) {
        Chromosome& c = g.chrs[k];
        c.first = index;
        const double step = static_cast<double>(c.coveredLength()) / static_cast<double>(count[k]);
        if (step < 10) die("chromosome " + c.name + " is too short for " + std::to_string(count[k]) + " SNPs");
        if (c.hi > 2000000000L) die("chromosome " + c.name + " is longer than 2,000 Mb");
        size_t seg = 0;
        double last = 0;
        for (long j = 0; j < count[k]; ++j, ++index) {
            const double offset = (static_cast<double>(j) + 0.1 + 0.8 * place.uniform()) * step;
            const long p = c.coveredPosition(offset);
            double cm;
            if (c.map.empty()) {
                cm = static_cast<double>(p) / 1e6 * o.cmPerMb;
            } else {
                while (seg + 2 < c.map.size() && c.map[seg + 1].first <= p) ++seg;
                const auto& a = c.map[seg];
                const auto& b = c.map[seg + 1];
                const double t = static_cast<double>(p - a.first) / static_cast<double>(b.first - a.first);
                cm = a.second + t * (b.second - a.second);
            }
            // Written with six decimals; above 0 and never decreasing along the chromosome.
            cm = std::max(std::round(cm * 1e6) / 1e6, 1e-6);
            if (j > 0) cm = std::max(cm, last);
            last = cm;
            const size_t i = static_cast<size_t>(index);
            g.pos[i] = static_cast<int32_t>(p);
            g.cm[i] = cm;
            g.chrOf[i] = static_cast<int>(k);
        }
        c.end = index;
    }

    Rng freq(o.seed, streamFrequency, 0);
    static const char bases[] = "ACGT";
    for (size_t i = 0; i < n; ++i) {
        const double maf = o.mafMin + (0.5 - o.mafMin) * freq.uniform();
        double f = freq.uniform() < 0.5 ? maf : 1 - maf;
        g.freqA[i] = std::round(f * 10000) / 10000;
        const uint64_t a = freq.below(4);
        const uint64_t b = (a + 1 + freq.below(3)) % 4;
        g.alleleA[i] = bases[a];
        g.alleleB[i] = bases[b];
        g.rs[i] = "rs" + std::to_string(i + 1);
    }
    return g;
}

}  // namespace sim
