// The simulated cohort: the locus, the autozygous stretches and the calls (see cohort.h).
#include "cohort.h"

#include <algorithm>
#include <cstdio>

#include "random.h"

namespace sim {

namespace {

// SNP range of a chromosome whose cM lies in [from, to]; first > last when none.
Segment snpsWithin(const Genome& g, const Chromosome& c, double from, double to) {
    const auto b = g.cm.begin();
    const long first = std::lower_bound(b + c.first, b + c.end, from) - b;
    const long last = (std::upper_bound(b + c.first, b + c.end, to) - b) - 1;
    return {first, last};
}

// Autozygous stretches of one chromosome: alternating renewal along the genetic map, autozygous
// with probability f at the start, segments of mean 100/m cM, the rest of mean
// (100/m)(1 - f)/f, so that a fraction f of the genome is autozygous.
void drawAutozygous(Rng& r, const Inbreeding& model, double startCm, double endCm,
                    std::vector<std::pair<double, double>>& out) {
    out.clear();
    if (model.f <= 0) return;
    const double meanIn = 100.0 / model.meioses;
    const double meanOut = meanIn * (1 - model.f) / model.f;
    bool in = r.uniform() < model.f;
    double at = startCm;
    while (at <= endCm) {
        const double length = r.exponential(in ? meanIn : meanOut);
        if (in) out.emplace_back(at, at + length);
        at += length;
        in = !in;
    }
}

}  // namespace

Locus placeLocus(const Options& o, const Genome& g) {
    Locus L;
    Rng r(o.seed, streamLocus, 0);
    const size_t nAuto = g.chrs.size() - 1;
    if (o.locusChr > 0) {
        bool found = false;
        for (size_t k = 0; k < nAuto; ++k)
            if (g.chrs[k].name == std::to_string(o.locusChr)) {
                L.chr = static_cast<int>(k);
                found = true;
            }
        if (!found) die("--locus-chr: chromosome " + std::to_string(o.locusChr) + " is not simulated");
    } else {
        const long autosomal = g.chrs[nAuto].first;
        const long pick = static_cast<long>(r.below(static_cast<uint64_t>(autosomal)));
        L.chr = g.chrOf[static_cast<size_t>(pick)];
    }
    const Chromosome& c = g.chrs[static_cast<size_t>(L.chr)];
    if (o.locusPos > 0) {
        // The SNP nearest to the given position.
        const auto b = g.pos.begin();
        long i = std::lower_bound(b + c.first, b + c.end, static_cast<int32_t>(std::min(o.locusPos, 2000000000L))) - b;
        if (i == c.end) --i;
        if (i > c.first && o.locusPos - g.pos[static_cast<size_t>(i - 1)] < g.pos[static_cast<size_t>(i)] - o.locusPos) --i;
        L.snp = i;
    } else {
        // Away from the chromosome ends: in the middle 60 % of its SNPs.
        const long n = c.end - c.first;
        L.snp = c.first + n / 5 + static_cast<long>(r.below(static_cast<uint64_t>(std::max(1L, n - 2 * (n / 5)))));
    }
    return L;
}

std::vector<Subject> simulateCohort(const Options& o, const Genome& g, Locus& L) {
    const size_t n = g.pos.size();
    std::vector<Subject> subjects;
    const Chromosome& lc = g.chrs[static_cast<size_t>(L.chr)];
    const double locusCm = g.cm[static_cast<size_t>(L.snp)];

    // The ancestral haplotype that every patient carries on both chromosomes around the locus.
    std::vector<uint8_t> founder(static_cast<size_t>(lc.end - lc.first));
    {
        Rng r(o.seed, streamFounder, 0);
        for (long i = lc.first; i < lc.end; ++i)
            founder[static_cast<size_t>(i - lc.first)] = r.uniform() < g.freqA[static_cast<size_t>(i)] ? 0 : 1;
    }
    L.core = {lc.first, lc.end - 1};

    std::vector<std::pair<double, double>> stretches;
    for (int pool = 0; pool < 2; ++pool) {
        const int count = pool == 0 ? o.patients : o.controls;
        const Inbreeding& model = pool == 0 ? o.inbreeding : o.controlInbreeding;
        for (int s = 0; s < count; ++s) {
            Subject sub;
            char id[32];
            std::snprintf(id, sizeof id, "%c%03d", pool == 0 ? 'P' : 'C', s + 1);
            sub.id = id;
            sub.pool = pool;
            sub.packed.assign((n + 3) / 4, 0);
            if (pool == 0) {
                Rng ends(o.seed, streamLocusEnds, static_cast<uint64_t>(s));
                const double left = ends.exponential(o.locusSideCm);
                const double right = ends.exponential(o.locusSideCm);
                sub.locus = snpsWithin(g, lc, locusCm - left, locusCm + right);  // holds the locus SNP
                L.core.first = std::max(L.core.first, sub.locus.first);
                L.core.last = std::min(L.core.last, sub.locus.last);
            }
            Rng r(o.seed, streamSubject + static_cast<uint64_t>(pool), static_cast<uint64_t>(s));
            Rng e(o.seed, streamErrors + static_cast<uint64_t>(pool), static_cast<uint64_t>(s));
            for (const Chromosome& c : g.chrs) {
                drawAutozygous(r, model, g.cm[static_cast<size_t>(c.first)], g.cm[static_cast<size_t>(c.end - 1)], stretches);
                size_t next = 0;
                for (const auto& st : stretches) {
                    const Segment seg = snpsWithin(g, c, st.first, st.second);
                    if (seg.first <= seg.last) sub.autozygous.push_back(seg);
                }
                const bool locusChr = &c == &lc && pool == 0;
                for (long i = c.first; i < c.end; ++i) {
                    const size_t u = static_cast<size_t>(i);
                    while (next < stretches.size() && stretches[next].second < g.cm[u]) ++next;
                    const bool autozygous = next < stretches.size() && stretches[next].first <= g.cm[u];
                    int h1 = r.uniform() < g.freqA[u] ? 0 : 1;
                    int h2 = r.uniform() < g.freqA[u] ? 0 : 1;
                    if (autozygous) h2 = h1;
                    if (locusChr && i >= sub.locus.first && i <= sub.locus.last)
                        h1 = h2 = founder[static_cast<size_t>(i - c.first)];
                    Call call = h1 != h2 ? callAB : h1 == 0 ? callAA : callBB;
                    // Errors and no-calls come from their own stream, so the true genotypes do
                    // not depend on the rates.
                    const double uErr = e.uniform(), uWhich = e.uniform(), uMiss = e.uniform();
                    if (uErr < o.errorRate) {
                        const int other = 1 + static_cast<int>(uWhich * 2);  // 1 or 2 steps on
                        call = static_cast<Call>((call - 1 + other) % 3 + 1);
                    }
                    if (uMiss < o.noCallRate) call = noCall;
                    sub.put(u, call);
                }
            }
            subjects.push_back(std::move(sub));
        }
    }
    return subjects;
}

}  // namespace sim
