// Genotypes read straight from the user's files into the store (see genotypeInput.h).
//
// The format reader hands every variant to a StoreSink, which takes it the way the
// importer does (VariantCollector) and packs each pool's calls, 2 bits a subject, in
// input order.  At the end the chromosomes are put in table order (ascending, X last)
// and every value is stored as reading the importer's text files would store it: the
// frequency and the genetic position pass through their written six decimals.
#include "formats/genotypeInput.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/numberFormat.h"
#include "common/parallel.h"
#include "input/annotation.h"
#include "input/geneticMap.h"
#include "input/packedGenotypes.h"
#include "input/plinkFiles.h"
#include "input/store.h"
#include "input/variantCollector.h"
#if TREVASC_READS_VCF
#include <htslib/hts_log.h>

#include "formats/vcfReader.h"
#endif

namespace trevasc {

#if TREVASC_READS_VCF
bool readsVcf() { return true; }
#else
bool readsVcf() { return false; }
#endif

namespace {

// The variants taken and each pool's calls, packed in input order.
class StoreSink final : public VariantCollector {
 public:
  // rowOfSubject[pool]: the code-row place of each subject of the pool, in pool order.
  StoreSink(GeneticMap& map, const GenotypeSamples& g, std::vector<int> freqIndex, std::vector<int> rowOfSubject[2],
            FILE* err)
      : VariantCollector(map, std::move(freqIndex), g.rowSize, err, true) {
    for (int pool = 0; pool < 2; ++pool) {
      rows_[pool] = std::move(rowOfSubject[pool]);
      stride_[pool] = rows_[pool].size() / 4 + 1;
    }
  }
  std::vector<uint8_t> packed[2];
  size_t stride(int pool) const { return stride_[pool]; }
  void expect(size_t n) {
    expectVariants(n);
    for (int pool = 0; pool < 2; ++pool) packed[pool].reserve(n * stride_[pool]);
  }

 private:
  // The pool's codes of one variant, packed into `out` (stride bytes, zero).
  void pack(int pool, const uint8_t* row, uint8_t* out) const {
    const std::vector<int>& rows = rows_[pool];
    const size_t n = rows.size();
    for (size_t s = 0; s < n; ++s) out[s >> 2] = uint8_t(out[s >> 2] | (row[rows[s]] & 3) << (2 * (s & 3)));
  }
  void keepCodes(const uint8_t* row) override {
    for (int pool = 0; pool < 2; ++pool) {
      std::vector<uint8_t>& bytes = packed[pool];
      const size_t at = bytes.size();
      bytes.resize(at + stride_[pool], 0);
      pack(pool, row, bytes.data() + at);
    }
  }
  // A batch prepared side by side: each slot's calls packed on the threads, appended when taken.
  void reserveBatch(size_t slots) override {
    for (int pool = 0; pool < 2; ++pool)
      if (preparedPacked_[pool].size() < slots * stride_[pool]) preparedPacked_[pool].resize(slots * stride_[pool]);
  }
  void prepareCodes(size_t slot, const uint8_t* row) override {
    for (int pool = 0; pool < 2; ++pool) {
      uint8_t* out = preparedPacked_[pool].data() + slot * stride_[pool];
      std::memset(out, 0, stride_[pool]);
      pack(pool, row, out);
    }
  }
  void keepPrepared(size_t slot) override {
    for (int pool = 0; pool < 2; ++pool) {
      std::vector<uint8_t>& bytes = packed[pool];
      const uint8_t* from = preparedPacked_[pool].data() + slot * stride_[pool];
      bytes.insert(bytes.end(), from, from + stride_[pool]);
    }
  }
  std::vector<uint8_t> preparedPacked_[2];
  std::vector<int> rows_[2];
  size_t stride_[2] = {1, 1};
};

// A value as the annotation reader reads it back from its written six decimals.
template <class T>
T throughSixDecimals(double value) {
  char text[kFixed6MaxLength];
  const char* end = appendFixed6(text, value);  // as "%.6f" writes it
  T read{};
  std::from_chars(text, end, read);
  return read;
}

// The SNP table and the packed genotypes from what the sink took, chromosomes in table
// order: the autosomes by number on their own slots, X on the slot after the highest (kept
// free for it when the input holds none, so that every autosome is analysed).
void storeTaken(Store& store, StoreSink& sink, int pools, const InputOptions& options) {
  const std::vector<ChromosomeBlock> blocks = sink.blocksInOrder();
  int highest = 0;
  for (const ChromosomeBlock& b : blocks)
    if (b.chrom.kind == ChromKind::Autosome) highest = std::max(highest, b.chrom.number);
  if (highest == 0) fatal("ERROR: The input holds no variant on an autosome: there is nothing to analyse.\n");
  const int L = highest + 1;
  store.snps.lastChromosome = L;
  // The input's own names where they carry a prefix ("chr7"), as the importer names them.
  store.snps.chromosomeNames = ChromosomeSpellings();
  for (const ChromosomeBlock& b : blocks)
    if (hasChromosomePrefix(b.inputName)) store.snps.chromosomeNames.set(b.chrom.kind == ChromKind::X ? L : b.chrom.number, b.inputName);
  const std::vector<TakenVariant>& taken = sink.variants();
  std::vector<SnpRecord>& records = store.snps.records;
  records.clear();
  records.resize(taken.size());
  // Each block's records filled side by side, in slices of a block.
  bool inInputOrder = true;
  struct Slice {
    size_t from, end, to;  // variants [from, end) into the records from `to`
    int32_t chr;
  };
  std::vector<Slice> slices;
  constexpr size_t kSliceVariants = 16384;
  size_t next = 0;
  for (const ChromosomeBlock& b : blocks) {
    if (b.begin != next) inInputOrder = false;
    const int32_t chr = b.chrom.kind == ChromKind::X ? L : b.chrom.number;
    for (size_t from = b.begin; from < b.end; from += kSliceVariants)
      slices.push_back({from, std::min(b.end, from + kSliceVariants), next + (from - b.begin), chr});
    next += b.end - b.begin;
  }
  parallelFor(store.workers, long(slices.size()), [&](long k) {
    const Slice& slice = slices[size_t(k)];
    for (size_t i = slice.from, at = slice.to; i < slice.end; ++i, ++at) {
      const TakenVariant& v = taken[i];
      SnpRecord& r = records[at];
      r.chr = slice.chr;
      r.pos = v.pos;
      r.genMap = throughSixDecimals<double>(v.cM);
      r.freqA = throughSixDecimals<float>(v.freq);
      r.rsId.assign(sink.id(v));
      r.serial = int32_t(at);
    }
  });
  for (int pool = 0; pool < 2; ++pool) {
    const size_t stride = sink.stride(pool);
    store.genotypes.stride[pool] = int(stride);
    std::vector<uint8_t>& from = sink.packed[pool];
    if (pool >= pools) std::vector<uint8_t>().swap(from);
    if (inInputOrder || from.empty()) {
      from.resize(taken.size() * stride);
      store.genotypes.packed[pool].swap(from);
    } else {
      std::vector<uint8_t>& to = store.genotypes.packed[pool];
      to.assign(taken.size() * stride, 0);
      size_t at = 0;
      for (const ChromosomeBlock& b : blocks) {
        std::memcpy(to.data() + at, from.data() + b.begin * stride, (b.end - b.begin) * stride);
        at += (b.end - b.begin) * stride;
      }
      std::vector<uint8_t>().swap(from);
    }
  }
  completeSnpTable(store, options);
}

// Every subject's called SNPs per autosome, counted from the packed calls on the threads;
// the warning of a subject without any call.
void countCalledSnps(Store& store, int pool) {
  const int n = store.settings.poolSize[pool];
  const SnpTable& snps = store.snps;
  const size_t autosomes = size_t(snps.lastChromosome - 1);
  std::vector<int32_t>& called = store.genotypes.calledSnps[pool];
  called.assign(size_t(n + 1) * autosomes, 0);
  std::vector<long> onX(size_t(n), 0);
  // One task a slice of a chromosome slot (X the last): each counts, per byte column of the
  // packed calls, how often each byte value occurs, and from those counts its subjects' calls.
  struct Slice {
    size_t slot;
    int first, end;
  };
  std::vector<Slice> slices;
  constexpr int kSliceSnps = 16384;
  for (size_t c = 0; c <= autosomes; ++c)
    for (int first = snps.chrStart[c]; first < snps.chrStart[c + 1]; first += kSliceSnps)
      slices.push_back({c, first, std::min(snps.chrStart[c + 1], first + kSliceSnps)});
  const size_t stride = size_t(store.genotypes.stride[pool]);
  std::vector<int32_t> sliceCalls(slices.size() * size_t(n), 0);
  parallelFor(store.workers, long(slices.size()), [&](long k) {
    const Slice& slice = slices[size_t(k)];
    std::vector<int32_t> seen(stride * 256, 0);
    for (int i = slice.first; i < slice.end; ++i) {
      const uint8_t* bytes = store.genotypes.of(pool, i);
      for (size_t b = 0; b < stride; ++b) ++seen[b * 256 + bytes[b]];
    }
    int32_t* count = sliceCalls.data() + size_t(k) * size_t(n);
    for (size_t s = 0; s < size_t(n); ++s) {
      const int32_t* column = seen.data() + (s >> 2) * 256;
      const unsigned shift = 2 * unsigned(s & 3);
      int32_t called = 0;
      for (unsigned value = 0; value < 256; ++value)
        if ((value >> shift) & 3) called += column[value];
      count[s] = called;
    }
  });
  for (size_t k = 0; k < slices.size(); ++k) {
    const int32_t* count = sliceCalls.data() + k * size_t(n);
    const size_t c = slices[k].slot;
    for (size_t s = 0; s < size_t(n); ++s) {
      if (c == autosomes) onX[s] += count[s];
      else called[s * autosomes + c] += count[s];
    }
  }
  const char* poolWord = pool == kPatients ? "patient" : "control";
  for (int s = 0; s < n; ++s) {
    long total = onX[size_t(s)];
    for (size_t c = 0; c < autosomes; ++c) total += called[size_t(s) * autosomes + c];
    if (total != 0) continue;
    const std::string& name = store.settings.genotypeFiles[pool][size_t(s)];
    std::string warning = formatText(
        "WARNING: %s %s (subject %d of the %s pool) holds no genotype call of an annotated SNP: "
        "no call breaks its runs, so they span whole chromosomes (up to large gaps) and count as RHSs: check the "
        "input or leave the subject out of the pool.\n",
        pool == kPatients ? "Patient" : "Control", name.substr(0, name.size() - 4).c_str(), s + 1, poolWord);
    std::fputs(warning.c_str(), store.warnings());
    store.genotypes.warnings[pool].push_back(std::move(warning));
  }
}

template <class Reader>
void readWith(Reader& reader, Store& store, const InputOptions& options) {
  const GenotypeInput& input = store.settings.genotypeInput;
  GeneticMap map;
  map.open(input.map, MapLayout::Auto, &store.workers);
  reader.open(input.path, SampleLists{input.patients, input.controls, ""});
  const GenotypeSamples& g = reader.samples();
  const Selection& sel = g.selection;
  // The subjects named as the importer names their files, patients and controls together.
  std::vector<std::string> ids;
  for (int i : sel.patients) ids.push_back(g.samples[size_t(i)].name);
  for (int i : sel.controls) ids.push_back(g.samples[size_t(i)].name);
  const std::vector<std::string> names = genotypingFileNames(ids);
  const int pools = options.controls ? 2 : 1;
  std::vector<int> rows[2];
  for (int pool = 0; pool < 2; ++pool) {
    const std::vector<int>& members = pool == kPatients ? sel.patients : sel.controls;
    AnalysisSettings& settings = store.settings;
    settings.genotypeFiles[pool].clear();
    settings.poolSize[pool] = 0;
    if (pool >= pools) continue;
    const size_t offset = pool == kPatients ? 0 : sel.patients.size();
    for (size_t k = 0; k < members.size(); ++k) {
      rows[pool].push_back(g.rowOf[size_t(members[k])]);
      settings.genotypeFiles[pool].push_back(names[offset + k] + ".txt");
    }
    settings.poolSize[pool] = int(members.size());
  }
  if (store.settings.poolSize[kPatients] == 0) fatal("ERROR: Patient pool is not set: the input names no patient.\n");
  std::vector<int> freq;
  for (int i : sel.freq) freq.push_back(g.rowOf[size_t(i)]);
  StoreSink sink(map, g, std::move(freq), rows, store.err);
  if constexpr (requires { reader.variantCount(); }) sink.expect(size_t(reader.variantCount()));
  // The input's filters (the command line's), as the importer takes them.
  SiteMask mask;
  if (!input.mask.empty()) mask.read(input.mask);
  const ReadFilters filters{.keepIndels = input.keepIndels, .calls = input.callFilters,
                            .mask = input.mask.empty() ? nullptr : &mask};
  CallFilterCounts calls;
  // The records decoded on the threads in batches where the reader can, handed on in order.
  if constexpr (requires { reader.readSideBySide(sink, filters, store.workers); })
    reader.readSideBySide(sink, filters, store.workers);
  else if constexpr (requires { reader.readSideBySide(sink, filters, calls, store.workers); })
    reader.readSideBySide(sink, filters, calls, store.workers);
  else if constexpr (requires { reader.read(sink, filters, calls); })
    reader.read(sink, filters, calls);
  else
    reader.read(sink, filters);
  sink.endProgress();
  SampleSummary summary;
  summary.callFilters = filters.calls;
  summary.calls = calls;
  summary.mask = filters.mask;
  summary.inputDescription = inputDescription(input.path, g);
  summary.inputSamples = g.samples.size();
  summary.patients = sel.patients.size();
  summary.controls = sel.controls.size();
  summary.poolsFrom = sel.poolsFrom;
  summary.freqFrom = sel.freqFrom;
  // The filters' warnings go on the console with the summary and, as the run's warnings, into the
  // record and the closing summary.
  for (std::string& warning : sink.printSummary(store.err, store.warnings(), summary))
    store.genotypes.warnings[kPatients].push_back(std::move(warning));
  if (sink.variants().empty()) fatal("ERROR: No variant left to analyse.\n");
  std::fprintf(store.err, "Patient pool:\ta total of %d patients\n", store.settings.poolSize[kPatients]);
  if (pools > 1) {
    if (store.settings.poolSize[kControls] > 0)
      std::fprintf(store.err, "Control pool:\ta total of %d subjects\n", store.settings.poolSize[kControls]);
    else
      std::fputs("Control pool is not used.\n", store.err);
  }
  storeTaken(store, sink, pools, options);
  for (int pool = 0; pool < pools; ++pool)
    if (store.settings.poolSize[pool] > 0) countCalledSnps(store, pool);
  // The sexes: the pedigree's where it says, else from X.
  std::vector<int> pedigree[2];
  for (int pool = 0; pool < pools; ++pool)
    for (int i : pool == kPatients ? sel.patients : sel.controls) pedigree[pool].push_back(g.samples[size_t(i)].sex);
  store.sexes = determineSexes(store, pedigree);
  printSexes(store.err, store.warnings(), store, store.sexes, store.genotypes.warnings[kPatients]);
}

}  // namespace

std::vector<GenotypeInputFile> genotypeInputFiles(const GenotypeInput& input) {
  std::vector<GenotypeInputFile> files;
  switch (input.format) {
    case GenotypeInput::Format::vcf:
      files.push_back({"genotypes", input.path});
      break;
    case GenotypeInput::Format::bedFileset:
      for (const char* end : {".bed", ".bim", ".fam"}) files.push_back({"genotypes", input.path + end});
      break;
    case GenotypeInput::Format::pedFileset:
      for (const char* end : {".ped", ".map"}) files.push_back({"genotypes", input.path + end});
      break;
    case GenotypeInput::Format::none:
      return files;
  }
  files.push_back({"genetic map", input.map});
  if (!input.patients.empty()) files.push_back({"patient list", input.patients});
  if (!input.controls.empty()) files.push_back({"control list", input.controls});
  return files;
}

void readGenotypeInput(Store& store, const InputOptions& options) {
  switch (store.settings.genotypeInput.format) {
    case GenotypeInput::Format::vcf: {
#if TREVASC_READS_VCF
      // The reader's own errors say what htslib's log would.
      hts_set_log_level(HTS_LOG_OFF);
      VcfReader reader;
      readWith(reader, store, options);
#else
      fatal("ERROR: This build reads no VCF or BCF (it was built without htslib): convert %s into a "
            "PLINK fileset, or use a build with htslib.\n",
            store.settings.genotypeInput.path.c_str());
#endif
      return;
    }
    case GenotypeInput::Format::bedFileset: {
      BedFileset reader;
      readWith(reader, store, options);
      return;
    }
    case GenotypeInput::Format::pedFileset: {
      PedFileset reader;
      readWith(reader, store, options);
      return;
    }
    case GenotypeInput::Format::none:
      return;
  }
}

}  // namespace trevasc
