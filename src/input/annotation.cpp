// The annotation file: one SNP per line (chromosome, position, frequency of
// allele 'A', rs ID, genetic map position), read into the SNP table.
//
// Most annotation files are clean, so the reading is split to make a clean
// file fast on the threads while a damaged one still gives the messages, in
// the order, that reading it line by line would give.  The file is read whole
// (readAnnotationFile) and cut into chunks at line starts (cutIntoChunks).
// The chunks' lines are counted side by side (countChunkLines); the count of
// the chunks that hold the input (chunksUpToTheEnd, which stops at an
// over-long line) sizes the table (makeRoomForTable).  Each chunk then stores
// its lines straight into their records for as long as every line is a valid
// SNP that may follow the line before it (storeChunksSideBySide, storeChunk).
// Where that first fails, inside a chunk or across the border of two, the
// threads' work ends (joinStoredChunks): from there the lines are read in
// order, because a bad line's message and what becomes of the lines after it
// depend on every line before.  That reading takes two passes: the first
// (readLinesLeft) finds how the lines left share the chromosome slots, so the
// tables can be sized (sizeTables); the second (storeLinesInOrder) checks and
// stores every line, reporting and dropping the bad ones while the run goes
// on.  Last come the figures every later step reads: the sums by chromosome,
// the chromosome index, the genetic lengths and the allele-frequency means,
// then the statistics table and the memory estimates on the console.
//
// The steps that run on the threads compute on the chunk they are given; the
// worker pool runs them.
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/allocate.h"
#include "common/parallel.h"
#include "input/annotationChunks.h"
#include "input/lineReader.h"
#include "input/plainDecimal.h"
#include "input/store.h"

namespace trevasc {

namespace {

// Chromosome numbers above this are refused: each slot costs table space.
constexpr int kMaxChromosomeNumber = 10000;

// One annotation line as read, before the checks against the table.
struct AnnotationLine {
    enum Kind { blank, yLine, malformed, data } kind = malformed;
    bool isX = false;
    int fieldCount = 0;
    bool badField[5] = {false, false, false, false, false};  // holds no number
    int chr = 0;
    long pos = 0;
    float freqA = 0;
    const char* rsId = "";
    size_t rsIdSize = 0;
    double genMap = 0;
};

bool isBlank(const char* line) {
    for (; *line != '\0'; ++line)
        if (*line != ' ' && *line != '\t') return false;
    return true;
}

// Numbers are read as strtol and strtod read them (leading white space and
// text after the number allowed); the plain forms take a faster path.
bool plainStart(const char* f) { return (*f >= '0' && *f <= '9') || *f == '-' || *f == '.'; }

bool readLong(const char* field, size_t size, long& value) {
    if (plainStart(field)) {
        auto r = std::from_chars(field, field + size, value);
        if (r.ec == std::errc()) return true;
    }
    char* end = nullptr;
    value = std::strtol(field, &end, 10);
    return end != field;
}

// Hexadecimal reals ("0x1p-2") are left to strtod.
bool hexStart(const char* f) {
    if (*f == '-') ++f;
    return f[0] == '0' && (f[1] == 'x' || f[1] == 'X');
}

template <class T>
bool readReal(const char* field, size_t size, T& value, T (*convert)(const char*, char**)) {
    if (readPlainDecimal(field, size, value)) return true;
    if (plainStart(field) && !hexStart(field)) {
        auto r = std::from_chars(field, field + size, value);
        if (r.ec == std::errc()) return std::isfinite(value);
    }
    char* end = nullptr;
    value = convert(field, &end);
    return end != field && std::isfinite(value);
}

bool readFloat(const char* field, size_t size, float& value) {
    return readReal<float>(field, size, value, [](const char* f, char** e) { return std::strtof(f, e); });
}
bool readDouble(const char* field, size_t size, double& value) {
    return readReal<double>(field, size, value, [](const char* f, char** e) { return std::strtod(f, e); });
}

// Cuts a line at tabs as split() does, trimming spaces around each field,
// but only up to its fifth field, each ended by a NUL byte in place; gives
// their sizes and returns the number of fields, at most 5.
int splitFive(char* line, size_t len, char** fields, size_t* sizes) {
    char* p = line;
    char* end = line + len;
    int n = 0;
    for (;;) {
        char* q = const_cast<char*>(findTabOrNul(p, end));
        const bool last = q == end || *q == '\0' || n == 4;
        char* b = p;
        char* e = q;
        while (b < e && *b == ' ') ++b;
        while (e > b && e[-1] == ' ') --e;
        *e = '\0';
        sizes[n] = static_cast<size_t>(e - b);
        fields[n++] = b;
        if (last) return n;
        p = q + 1;
    }
}

int clampToInt(long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Splits and reads one line: blank lines (spaces and tabs only) and Y lines
// are recognised first; a line with fewer than five fields, or without a
// number where one is expected, is malformed and has no values.
AnnotationLine parseAnnotationLine(char* line, size_t len) {
    AnnotationLine a;
    if (isBlank(line)) {
        a.kind = AnnotationLine::blank;
        return a;
    }
    char* fields[5];
    size_t sizes[5];
    const int count = splitFive(line, len, fields, sizes);
    const char* f0 = fields[0];
    if (f0[0] == 'Y' || f0[0] == 'y') {
        a.kind = AnnotationLine::yLine;
        return a;
    }
    a.isX = (f0[0] == 'X' || f0[0] == 'x');
    a.fieldCount = count;
    // The chromosome is read even from a line that is otherwise unusable: the
    // chromosome slots (and the X slot) follow field 0 of every line.
    long chr = 0;
    if (!a.isX) {
        if (readLong(f0, sizes[0], chr)) a.chr = clampToInt(chr);
        else a.badField[0] = true;
    }
    if (count < 5) {
        a.kind = AnnotationLine::malformed;
        return a;
    }
    if (!readLong(fields[1], sizes[1], a.pos)) a.badField[1] = true;
    if (!readFloat(fields[2], sizes[2], a.freqA)) a.badField[2] = true;
    if (!readDouble(fields[4], sizes[4], a.genMap)) a.badField[4] = true;
    a.rsId = fields[3];
    a.rsIdSize = sizes[3];
    a.kind = (a.badField[0] || a.badField[1] || a.badField[2] || a.badField[4]) ? AnnotationLine::malformed
                                                                                 : AnnotationLine::data;
    return a;
}

// An AnnotationLine kept in fewer bytes, its rs ID (of a data line) left in
// the file's bytes.
struct ReadLine {
    double genMap;
    long pos;
    size_t rsAt;
    int32_t chr;
    float freqA;
    uint8_t kind;
    bool isX;
    uint8_t fieldCount;
    uint8_t badFields;  // bit k: field k holds no number
    uint16_t rsIdSize;  // a line holds fewer than kLineBufferSize characters

    ReadLine(const AnnotationLine& a, size_t rsAt)
        : genMap(a.genMap), pos(a.pos), rsAt(rsAt), chr(a.chr), freqA(a.freqA), kind(static_cast<uint8_t>(a.kind)),
          isX(a.isX), fieldCount(static_cast<uint8_t>(a.fieldCount)), badFields(0),
          rsIdSize(static_cast<uint16_t>(a.kind == AnnotationLine::data ? a.rsIdSize : 0)) {
        for (int k = 0; k < 5; ++k) badFields = static_cast<uint8_t>(badFields | (a.badField[k] ? 1 << k : 0));
    }
    AnnotationLine line(const char* rsIDs) const {
        AnnotationLine a;
        a.kind = static_cast<AnnotationLine::Kind>(kind);
        a.isX = isX;
        a.fieldCount = fieldCount;
        for (int k = 0; k < 5; ++k) a.badField[k] = (badFields >> k & 1) != 0;
        a.chr = chr;
        a.pos = pos;
        a.freqA = freqA;
        a.rsId = a.kind == AnnotationLine::data ? rsIDs + rsAt : "";
        a.rsIdSize = rsIdSize;
        a.genMap = genMap;
        return a;
    }
};

// While the chromosome slots are not known, an X line stands on this
// chromosome number, above every number a line may hold.
constexpr int32_t kXMark = kMaxChromosomeNumber + 1;

// True for a line [p, p + n) that is neither blank nor a Y line, the lines
// that take a place in the table (as parseAnnotationLine sees it: the line
// ends at its first NUL byte).  The line is not terminated.
bool takesPlace(const char* p, size_t n) {
    const char* end = p + n;
    const char* q = p;
    while (q < end && (*q == ' ' || *q == '\t')) ++q;
    if (q == end || *q == '\0') return false;
    q = p;
    while (q < end && *q == ' ') ++q;
    return !(q < end && (*q == 'Y' || *q == 'y'));
}

// Chunks of the file are at least this large: a small file is one chunk.
constexpr size_t kChunkBytes = 1 << 18;

// The chromosome and frequency of every record stored, side by side: the
// sums over the table read them in order without going through the records.
struct TableColumns {
    std::unique_ptr<int32_t[]> chr;
    std::unique_ptr<float[]> freqA;
    void store(size_t n, int32_t c, float f) {
        chr[n] = c;
        freqA[n] = f;
    }
};

// Stores the lines of a chunk that are valid SNPs, each after the line before,
// into records[at ...], up to the first line that is not; that one and the
// rest are left to the checks in order.  The lines are copied before they are
// cut: the file's bytes stay as read.
void storeChunk(char* text, size_t size, size_t begin, size_t end, SnpRecord* records, TableColumns& columns,
                size_t at, AnnotationChunk& chunk) {
    LineCutter cutter(text, size, begin, end);
    char line[kLineBufferSize];
    Neighbour before;
    while (cutter.step()) {
        const size_t len = cutter.length();
        std::memcpy(line, text + cutter.offset(), len);
        line[len] = '\0';
        const AnnotationLine a = parseAnnotationLine(line, len);
        const Neighbour here{a.isX ? kXMark : a.chr, a.pos, a.genMap};
        const bool valid = a.kind == AnnotationLine::data && (a.isX || (a.chr >= 1 && a.chr <= kMaxChromosomeNumber)) &&
                           a.pos >= 1 && a.pos <= INT32_MAX && a.freqA >= 0 && a.freqA <= 1 && a.genMap > 0 &&
                           (chunk.stored == 0 || mayFollow(before, here));
        if (!valid) {
            chunk.last = before;
            chunk.restAt = cutter.offset();
            return;
        }
        const size_t n = at + chunk.stored;
        SnpRecord& r = records[n];
        r.chr = here.chr;
        r.pos = static_cast<int32_t>(a.pos);
        r.genMap = a.genMap;
        allocateOr("ERROR: Failed to allocate memory.\n", [&] { r.rsId.assign(a.rsId, a.rsIdSize); });
        r.freqA = a.freqA;
        r.serial = static_cast<int32_t>(n);
        columns.store(n, here.chr, a.freqA);
        if (chunk.stored == 0) chunk.first = here;
        before = here;
        ++chunk.stored;
        if (a.isX) chunk.hasX = true;
        else if (a.chr > chunk.lastChromosome) chunk.lastChromosome = a.chr;
    }
    chunk.last = before;
    chunk.restAt = cutter.position();
}

// Takes room for n elements in `v` (left empty) and writes its bytes on the
// pool's threads: each thread's pages are then taken from the system by that
// thread, not one by one by the caller.
template <class T>
void reserveTouched(std::vector<T>& v, size_t n, WorkerPool& pool) {
    std::vector<T>().swap(v);
    v.reserve(n);
    char* const bytes = reinterpret_cast<char*>(v.data());
    const size_t total = n * sizeof(T);
    constexpr size_t kBlock = 1 << 20;
    parallelFor(pool, static_cast<long>((total + kBlock - 1) / kBlock), [&](long k) {
        const size_t from = static_cast<size_t>(k) * kBlock;
        std::memset(bytes + from, 0, std::min(kBlock, total - from));
    });
}

// Sizes `v` to n value-initialised elements in pages first touched on the
// pool's threads.
template <class T>
void assignTouched(std::vector<T>& v, size_t n, WorkerPool& pool) {
    reserveTouched(v, n, pool);
    v.resize(n);
}

// Messages for a line that cannot be read as an SNP at all.
void reportMalformed(FILE* err, const AnnotationLine& a, long n) {
    if (a.fieldCount < 5) {
        std::fprintf(err, "ERROR: Field number error.  ");
        std::fprintf(err, "The line of SNP %ld has %d field%s instead of five.\n", n, a.fieldCount,
                     a.fieldCount == 1 ? "" : "s");
        return;
    }
    static const char* const names[5] = {"chromosome number", "nucleotide position", "allele frequency", "",
                                         "genetic map position"};
    for (int k = 0; k < 5; ++k) {
        if (!a.badField[k]) continue;
        std::fprintf(err, "ERROR: Number format error.  ");
        std::fprintf(err, "The %s of SNP %ld is not a number.\n", names[k], n);
    }
}

// The steps of the reading, in the order readAnnotation takes them.

// Reads the file at `path` -> its bytes, whole (read on the pool's threads);
// a file that cannot be read ends the run.
FileBytes readAnnotationFile(const std::string& path, WorkerPool& pool) {
    FileBytes file;
    if (!allocateOr("ERROR: Failed to allocate memory.\n", [&] { return readWholeFile(path, file, pool); }))
        fatal("ERROR: Cannot open annotation file.\n%s", unreadableReason(path).c_str());
    return file;
}

// Reads the file's bytes -> where its chunks begin, each at the start of a
// line: one chunk on one thread, else up to four a thread of kChunkBytes or
// more each.
std::vector<size_t> cutIntoChunks(const FileBytes& file, int threads) {
    const int parts = threads == 1 ? 1
                                   : static_cast<int>(std::min<size_t>(static_cast<size_t>(threads) * 4,
                                                                       file.size / kChunkBytes + 1));
    return LineCutter::chunkStarts(file.data.get(), file.size, parts);
}

// Reads the lines of the chunk text[begin, end) -> in `chunk`, their number,
// how many of them take a place in the table, and whether the input ends in
// the chunk (at an over-long line or at its end).
void countChunkLines(char* text, size_t size, size_t begin, size_t end, AnnotationChunk& chunk) {
    LineCutter cutter(text, size, begin, end);
    while (cutter.step()) {
        ++chunk.lines;
        if (takesPlace(text + cutter.offset(), cutter.length())) ++chunk.places;
    }
    chunk.stopped = cutter.stopped();
    chunk.overlong = cutter.overlong();
}

// Reads the number of places -> room for as many records in `records` (left
// empty, its pages touched on the pool's threads) and the table's columns,
// one entry more.
TableColumns makeRoomForTable(std::vector<SnpRecord>& records, size_t places, WorkerPool& pool) {
    reserveTouched(records, places, pool);
    return TableColumns{std::unique_ptr<int32_t[]>(new int32_t[places + 1]),
                        std::unique_ptr<float[]>(new float[places + 1])};
}

// The records of the chunks, made (value-initialised) one chunk after the
// other by one task while other tasks store into the chunks made already:
// making them all before the storing would add that time to the reading.
// Each chunk has a latch, opened once its records are made.  Making a record
// in the room reserved allocates nothing and cannot throw, so every latch
// opens.
class RecordsMadeInTurn {
public:
    explicit RecordsMadeInTurn(size_t chunks) : made_(std::make_unique<Made[]>(chunks)) {}
    // Reads the chunks' places -> `records` grown chunk by chunk to all of
    // them, each chunk's latch opened once its records are there.
    void makeAll(std::vector<SnpRecord>& records, const std::vector<AnnotationChunk>& chunks,
                 const ChunksInUse& used) {
        for (size_t k = 0; k < used.count; ++k) {
            records.resize(used.placeOfChunk[k] + chunks[k].places);
            made_[k].latch.count_down();
        }
    }
    // Returns once the records of chunk k are made.
    void waitFor(size_t k) { made_[k].latch.wait(); }

private:
    struct Made {
        std::latch latch{1};
    };
    std::unique_ptr<Made[]> made_;
};

// Reads the chunks' lines -> each chunk's first valid lines stored into the
// records and columns from its place on (storeChunk), the chunks side by side
// on the pool's threads; in each chunk, how many it stored.
void storeChunksSideBySide(char* text, size_t size, const std::vector<size_t>& starts, const ChunksInUse& used,
                           std::vector<AnnotationChunk>& chunks, std::vector<SnpRecord>& records,
                           TableColumns& columns, WorkerPool& pool) {
    SnpRecord* const slots = records.data();
    RecordsMadeInTurn made(used.count);
    // Task 0 makes the records; task k + 1 stores chunk k once they are made.
    // The tasks are handed out in ascending order: task 0 always runs.
    parallelFor(pool, static_cast<long>(used.count) + 1, [&](long t) {
        if (t == 0) {
            made.makeAll(records, chunks, used);
            return;
        }
        const size_t k = static_cast<size_t>(t - 1);
        made.waitFor(k);
        storeChunk(text, size, starts[k], starts[k + 1], slots, columns, used.placeOfChunk[k], chunks[k]);
    });
}

// The lines left to the reading in order, as read, with what all lines of
// the file counted.
struct LinesLeft {
    std::vector<ReadLine> lines;
    long linesCounted = 0;   // the lines stored and the lines left that take a place
    int lastChromosome = 0;  // the highest chromosome number of all, X aside
    bool xOrY = false;       // an X or a Y line among all
};

// Reads the lines of text[stored.restAt, size) -> each line parsed (its rs ID
// left in place in the text), and the counts of the lines stored and left.
LinesLeft readLinesLeft(char* text, size_t size, const StoredLines& stored) {
    LinesLeft left;
    left.linesCounted = static_cast<long>(stored.count);
    left.lastChromosome = stored.lastChromosome;
    left.xOrY = stored.hasX;
    std::vector<ReadLine>& lines = left.lines;
    const size_t restAt = stored.restAt;
    LineCutter cutter(text, size, restAt, size);
    while (char* line = cutter.next()) {
        // Room for all the lines left as their first lines suggest (more only if it must grow).
        if (lines.size() == 1000 && cutter.position() < size) {
            const double share = static_cast<double>(size - restAt) / static_cast<double>(cutter.position() - restAt);
            try {
                lines.reserve(static_cast<size_t>(share * 1000 * 1.05));
            } catch (const std::exception&) {
                // left to grow
            }
        }
        AnnotationLine a = parseAnnotationLine(line, cutter.length());
        const size_t rsAt = a.kind == AnnotationLine::data ? static_cast<size_t>(a.rsId - text) : 0;
        lines.push_back(ReadLine(a, rsAt));
        switch (a.kind) {
            case AnnotationLine::blank:
                break;
            case AnnotationLine::yLine:
                left.xOrY = true;
                break;
            case AnnotationLine::malformed:
            case AnnotationLine::data:
                ++left.linesCounted;
                if (a.isX) left.xOrY = true;
                else if (a.chr > left.lastChromosome && a.chr <= kMaxChromosomeNumber) left.lastChromosome = a.chr;
                break;
        }
    }
    return left;
}

// Reads records[0, stored) -> the X lines among them, which end them and
// stand on kXMark, put on the X slot L (in the records and the columns).
void placeStoredXLines(std::vector<SnpRecord>& records, TableColumns& columns, size_t stored, int L) {
    for (size_t i = stored; i > 0 && records[i - 1].chr == kXMark; --i) {
        records[i - 1].chr = L;
        columns.chr[i - 1] = L;
    }
}

// Reads the lines counted -> for a file that changed while it was read (more
// lines than the places counted first), records and columns grown to them,
// the columns' first `stored` entries kept.
void growForAChangedFile(std::vector<SnpRecord>& records, TableColumns& columns, size_t stored, long linesCounted) {
    if (records.size() >= static_cast<size_t>(linesCounted)) return;
    records.resize(static_cast<size_t>(linesCounted));
    TableColumns more{std::unique_ptr<int32_t[]>(new int32_t[static_cast<size_t>(linesCounted)]),
                      std::unique_ptr<float[]>(new float[static_cast<size_t>(linesCounted)])};
    std::copy(columns.chr.get(), columns.chr.get() + stored, more.chr.get());
    std::copy(columns.freqA.get(), columns.freqA.get() + stored, more.freqA.get());
    columns = std::move(more);
}

// Reads the pool sizes of store.settings -> the packed genotypes and the
// called-SNP counts of both pools and the chromosome tables of store.snps,
// sized for `snps` SNPs in L chromosome slots.
void sizeTables(Store& store, long snps, int L) {
    for (int pool = 0; pool < 2; ++pool) {
        store.genotypes.stride[pool] = store.settings.poolSize[pool] / 4 + 1;
        assignTouched(store.genotypes.packed[pool], static_cast<size_t>(snps) * store.genotypes.stride[pool],
                      store.workers);
        store.genotypes.calledSnps[pool].assign(
            static_cast<size_t>(store.settings.poolSize[pool] + 1) * static_cast<size_t>(L > 1 ? L - 1 : 0), {});
    }
    store.snps.chrStart.assign(static_cast<size_t>(L) + 1, {});
    store.snps.meanMajorFrequencyOfChr.assign(static_cast<size_t>(L) + 1, {});
}

// Reads one line left, `a` on chromosome slot `chr`, as SNP n after the
// record `prev` (null for the first) -> whether it is a valid SNP there; the
// message of each fault on `warn`.
bool checkLineInOrder(FILE* warn, const AnnotationLine& a, int chr, long n, const SnpRecord* prev, int L) {
    bool valid = true;
    if (!a.isX && (chr < 1 || chr > L)) {
        std::fprintf(warn, "ERROR: Chromosome number error.  \n");
        std::fprintf(warn, "The chromosome number is SNP %ld is %d and invalid.\n", n, chr);
        valid = false;
    }
    if (a.pos < 1 || a.pos > INT32_MAX) {
        std::fprintf(warn, "ERROR: Position number error.  ");
        std::fprintf(warn, "The nucleotide position at SNP %ld is %ld and invalid.\n", n, a.pos);
        valid = false;
    }
    if (!(a.freqA >= 0 && a.freqA <= 1)) {
        std::fprintf(warn, "ERROR: Frequency value error.  ");
        std::fprintf(warn, "The allele frequency of SNP %ld is %f\n", n, static_cast<double>(a.freqA));
        valid = false;
    }
    if (a.genMap <= 0) {
        std::fprintf(warn, "ERROR: Genetic Map value error.  ");
        std::fprintf(warn, "The value is less than zero at SNP %ld\n", n);
        valid = false;
    } else if (prev != nullptr && prev->chr == chr && prev->pos < a.pos && prev->genMap > a.genMap) {
        std::fprintf(warn, "ERROR: Genetic Map value error.  ");
        std::fprintf(warn, "The values for adjacent SNPs are inversed betwee SNP %ld and %ld: %lf\t%lf\n", n - 1,
                     n, prev->genMap, a.genMap);
        valid = false;
    }
    // The SNPs of a chromosome go up by nucleotide position: a line that
    // goes back is refused as one whose map position goes back is (a
    // line refused already is not reported again for it).
    if (valid && prev != nullptr && prev->chr == chr && a.pos < prev->pos) {
        std::fprintf(warn, "ERROR: Position order error.  ");
        std::fprintf(warn, "The nucleotide positions of adjacent SNPs are inversed between SNP %ld and %ld: %ld\t%ld\n",
                     n - 1, n, static_cast<long>(prev->pos), a.pos);
        valid = false;
    }
    // The chromosome index needs each chromosome's SNPs together and in
    // ascending order: a line that goes back to a lower chromosome is refused.
    if (prev != nullptr && chr >= 1 && chr <= L && chr < prev->chr) {
        std::fprintf(warn, "ERROR: Chromosome order error.  ");
        std::fprintf(warn, "SNP %ld is on chromosome %d, after SNPs of chromosome %d.\n", n, chr, prev->chr);
        valid = false;
    }
    return valid;
}

// What the reading in order counted.
struct InOrderCounts {
    long valid = 0;  // records in the table: the lines stored and the valid lines left
    long read = 0;   // lines read that take a place, valid or not
};

// Reads the lines left, in order, after the `stored` lines stored (the rs IDs
// in `text`) -> the valid ones stored in the records and columns from
// `stored` on; the refused ones reported on `warn`, the progress on `err`.
InOrderCounts storeLinesInOrder(FILE* err, FILE* warn, const std::vector<ReadLine>& lines, const char* text,
                                size_t stored, int L, std::vector<SnpRecord>& records, TableColumns& columns) {
    std::fputs("\nAnnotation data read = ", err);
    for (size_t k = 0; k < stored; k += 10000) std::fprintf(err, "%ld  ", static_cast<long>(k));
    std::fflush(err);
    long n = static_cast<long>(stored);
    long linesRead = n;
    for (const ReadLine& readLine : lines) {
        AnnotationLine a = readLine.line(text);
        if (n % 10000 == 0) {
            std::fprintf(err, "%ld  ", n);
            std::fflush(err);  // the progress shows while a large file is read
        }
        if (a.kind == AnnotationLine::blank || a.kind == AnnotationLine::yLine) continue;
        ++linesRead;
        if (a.kind == AnnotationLine::malformed) {
            reportMalformed(warn, a, n);
            std::fputs("ERROR: Genetic Map value error  ", warn);
            continue;
        }
        const int chr = a.isX ? L : a.chr;
        const SnpRecord* prev = n > 0 ? &records[static_cast<size_t>(n - 1)] : nullptr;
        if (!checkLineInOrder(warn, a, chr, n, prev, L)) {
            std::fputs("ERROR: Genetic Map value error  ", warn);
            continue;
        }
        SnpRecord& r = records[static_cast<size_t>(n)];
        r.chr = chr;
        r.pos = static_cast<int32_t>(a.pos);
        r.genMap = a.genMap;
        allocateOr("ERROR: Failed to allocate memory.\n", [&] { r.rsId.assign(a.rsId, a.rsIdSize); });
        r.freqA = a.freqA;
        r.serial = static_cast<int32_t>(n);
        columns.store(static_cast<size_t>(n), chr, a.freqA);
        ++n;
    }
    return InOrderCounts{n, linesRead};
}

// Reads records[valid, ...) -> emptied (what the threads stored after the
// first line left, as if it were valid, is not part of the table), and the
// records cut to the lines counted.
void dropRecordsPastTheTable(std::vector<SnpRecord>& records, long valid, long linesCounted) {
    for (size_t i = static_cast<size_t>(valid); i < records.size(); ++i) records[i] = SnpRecord{};
    if (records.size() > static_cast<size_t>(linesCounted)) records.resize(static_cast<size_t>(linesCounted));
}

// The counts per chromosome and the sums of the frequencies (all SNPs outside
// X, and per chromosome) and heterozygosities.
struct ChromosomeSums {
    std::vector<int32_t> countOfChr;
    double major = 0, minor = 0;
    std::vector<double> majorOfChr;
    std::vector<float> heteroOfChr;
};

// Reads the columns of the first n records, in table order -> their sums per
// chromosome slot (of L).
ChromosomeSums sumByChromosome(const TableColumns& columns, long n, int L) {
    ChromosomeSums sums{std::vector<int32_t>(static_cast<size_t>(L), 0), 0, 0,
                        std::vector<double>(static_cast<size_t>(L), 0), std::vector<float>(static_cast<size_t>(L), 0)};
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        const int32_t chr = columns.chr[i];
        const size_t k = static_cast<size_t>(chr - 1);
        ++sums.countOfChr[k];
        const float f = columns.freqA[i];
        sums.heteroOfChr[k] += 1 - (f * f + (1 - f) * (1 - f));
        if (chr < L) {
            const double d = f;
            const double g = 1 - d;
            sums.major += d >= g ? d : g;
            sums.minor += d >= g ? g : d;
            sums.majorOfChr[k] += d >= g ? d : g;
        }
    }
    return sums;
}

// Reads the counts per chromosome -> chrStart, the first record of each of
// the L slots and the end of the last.
void buildChromosomeIndex(std::vector<int32_t>& chrStart, const std::vector<int32_t>& countOfChr, int L) {
    chrStart[0] = 0;
    for (int k = 0; k < L; ++k) chrStart[k + 1] = chrStart[k] + countOfChr[static_cast<size_t>(k)];
}

// Reads the records and chrStart -> the genetic lengths of the genome and of
// its autosomes.
void setGeneticLengths(SnpTable& snps, int L) {
    const std::vector<int32_t>& cp = snps.chrStart;
    snps.geneticLength = 0;
    snps.autosomeLength = 0;
    for (int k = 0; k < L; ++k) {
        if (cp[k + 1] == cp[k]) continue;
        const double length = snps.records[cp[k + 1] - 1].genMap - snps.records[cp[k]].genMap;
        snps.geneticLength += length;
        if (k < L - 1) snps.autosomeLength += length;
    }
}

// Reads the sums and chrStart -> the mean major and minor allele frequencies
// outside X, and the mean major one of each autosome; returns the first
// record of X (0: no SNP outside X, and the means are left).
long setMeanFrequencies(SnpTable& snps, const ChromosomeSums& sums, int L) {
    const std::vector<int32_t>& cp = snps.chrStart;
    const long xStart = L > 0 ? cp[L - 1] : 0;
    if (xStart > 0) {
        snps.meanMajorFrequency = sums.major / xStart;
        snps.meanMinorFrequency = sums.minor / xStart;
        for (int k = 0; k < L - 1; ++k) {
            if (cp[k + 1] == cp[k]) {
                snps.meanMajorFrequencyOfChr[k] = 1;
                continue;
            }
            snps.meanMajorFrequencyOfChr[k] = sums.majorOfChr[static_cast<size_t>(k)] / (cp[k + 1] - cp[k]);
        }
    }
    return xStart;
}

// Reads the table and the heterozygosity sums -> the statistics table of the
// chromosomes and the genetic distances, on `err`.
void printStatistics(FILE* err, const SnpTable& snps, const std::vector<float>& heteroOfChr, int L) {
    const std::vector<int32_t>& cp = snps.chrStart;
    std::fputs("Statistics of SNPs in the annotation file.\n", err);
    std::fputs("     chr\t        from\t          to\t No. of SNPs\t  ave.hetero\tgenetic distance\n", err);
    for (int k = 0; k < L; ++k) {
        if (cp[k + 1] == cp[k]) continue;
        const SnpRecord& first = snps.records[cp[k]];
        const SnpRecord& lastSnp = snps.records[cp[k + 1] - 1];
        const long count = cp[k + 1] - cp[k];
        const float hetero = heteroOfChr[static_cast<size_t>(k)] / static_cast<float>(count);
        std::fprintf(err, "%8d\t%12ld\t%12ld\t%12ld\t", k + 1, static_cast<long>(first.pos),
                     static_cast<long>(lastSnp.pos), count);
        std::fprintf(err, "%12lf\t%12lf\n", static_cast<double>(hetero), lastSnp.genMap - first.genMap);
    }
    std::fprintf(err, "\nTotal genetic distance = %f\n", snps.geneticLength);
    std::fprintf(err, "Total genetic distance (excluding X chromosome) = %f\n", snps.autosomeLength);
    std::fputs("\t(Both values will be the same when EXCLUDE_X option is set to 1.)\n", err);
}

// Reads the lines read, the pool sizes and the first chromosome's SNPs ->
// store.snps.memoryEstimate, and the estimates of the SNP store and of the
// RHS work on `err`.
void printMemoryEstimates(Store& store, long linesRead, const InputOptions& options, int L) {
    FILE* err = store.err;
    const int nP = store.settings.poolSize[kPatients];
    const int nC = store.settings.poolSize[kControls];
    const int64_t r = linesRead;
    const int64_t first = options.recordBytes;
    const int64_t bytes = r * first + r * 4 + r * (nP + 1) * 2 + r * (nC + 1) * 2 + r * (nP / 4 + 1) +
                          r * (nC / 4 + 1) + r + r + static_cast<int64_t>(nP + 1) * 4 +
                          static_cast<int64_t>(nC + 1) * 4 + static_cast<int64_t>(L + 1) * 4 +
                          static_cast<int64_t>(L + 1) * 4;
    store.snps.memoryEstimate = static_cast<double>(bytes);
    std::fprintf(err, "%.2f MegaBytes were allocated for data storage.\n", store.snps.memoryEstimate / 1000 / 1000);
    // The estimate of the RHS work: the first chromosome's unpacked genotypes of the larger pool.
    const int64_t rhsWork = static_cast<int64_t>(store.snps.chrStart[1]) * std::max(nP, nC) * 2;
    std::fprintf(err, "%.2f MegaBytes will be allocated for HF calculation.\n\n", static_cast<double>(rhsWork) / 1000 / 1000);
}

// Reads the table's first counts.valid records and their columns -> the
// sums, indexes and figures every later step reads, and their messages;
// the rs ID index when the genotype files need it.
void finishTable(Store& store, const TableColumns& columns, const InOrderCounts& counts, int L,
                 const InputOptions& options, bool indexRsIds = true) {
    FILE* const err = store.err;
    std::vector<SnpRecord>& records = store.snps.records;
    // The table's sums, indexes and figures, and their messages.
    const ChromosomeSums sums = sumByChromosome(columns, counts.valid, L);
    store.snps.count = counts.valid;
    std::fprintf(err, "\nNumber of SNPs read\t\t%ld\n", counts.read);
    std::fprintf(err, "  Valid SNPs\t\t%ld\n\n", counts.valid);
    if (indexRsIds) store.snps.rsIndex.build(records, counts.valid, store.workers);
    buildChromosomeIndex(store.snps.chrStart, sums.countOfChr, L);
    setGeneticLengths(store.snps, L);
    const long xStart = setMeanFrequencies(store.snps, sums, L);
    printStatistics(err, store.snps, sums.heteroOfChr, L);
    if (xStart == 0)
        fatal("ERROR: No chromosome data was found in the annotation file present.\nTerminating Program....\n");
    std::fprintf(err, "The average of the frequency of the major allelic type excluding chromosome X %f\n",
                 store.snps.meanMajorFrequency);
    std::fprintf(err, "The average of the frequency of the minor allelic type excluding chromosome X %f\n\n",
                 store.snps.meanMinorFrequency);
    printMemoryEstimates(store, counts.read, options, L);
}

}  // namespace

void nameChromosomes(const std::vector<std::string>& lines, bool hasXSlot, int lastChromosome,
                     ChromosomeSpellings& names) {
    names = ChromosomeSpellings();
    for (const std::string& line : lines) {
        const size_t blank = line.find_first_of(" \t");
        const std::string label = line.substr(0, blank);
        const std::string name = line.substr(line.find_first_not_of(" \t", blank));
        int number = 0;
        if (label == "X" || label == "x") {
            if (!hasXSlot) continue;
            number = lastChromosome;
        } else {
            const auto [end, ec] = std::from_chars(label.data(), label.data() + label.size(), number);
            if (ec != std::errc() || end != label.data() + label.size()) continue;
            // A number in the X slot is no chromosome of its own when the annotation holds X.
            if (number < 1 || number > lastChromosome || (hasXSlot && number == lastChromosome)) continue;
        }
        names.set(number, name);
    }
}

void readAnnotation(Store& store, const std::string& path, const InputOptions& options) {
    FILE* const err = store.err;
    FILE* const warn = store.warnings();  // the refused lines
    WorkerPool& workers = store.workers;
    std::vector<SnpRecord>& records = store.snps.records;
    FileBytes file = readAnnotationFile(path, workers);
    char* const text = file.data.get();
    const size_t size = file.size;

    // On the threads: the chunks' lines counted, which sizes the table, then
    // each chunk's first valid lines stored straight into it.
    const std::vector<size_t> starts = cutIntoChunks(file, workers.threads());
    std::vector<AnnotationChunk> chunks(starts.size() - 1);
    parallelFor(workers, static_cast<long>(chunks.size()), [&](long c) {
        const size_t k = static_cast<size_t>(c);
        countChunkLines(text, size, starts[k], starts[k + 1], chunks[k]);
    });
    const ChunksInUse used = chunksUpToTheEnd(chunks, path);
    TableColumns columns = makeRoomForTable(records, used.places, workers);
    storeChunksSideBySide(text, size, starts, used, chunks, records, columns, workers);
    const StoredLines stored = joinStoredChunks(chunks, starts, used.count, size);
    std::vector<AnnotationChunk>().swap(chunks);

    // In order, from the first line not stored: a first pass over the lines
    // left gives the chromosome slots, the second checks and stores them.
    LinesLeft left = readLinesLeft(text, size, stored);
    const int L = left.lastChromosome + (left.xOrY ? 1 : 0);
    store.snps.lastChromosome = L;
    placeStoredXLines(records, columns, stored.count, L);
    growForAChangedFile(records, columns, stored.count, left.linesCounted);
    sizeTables(store, left.linesCounted, L);
    const InOrderCounts counts = storeLinesInOrder(err, warn, left.lines, text, stored.count, L, records, columns);
    std::vector<ReadLine>().swap(left.lines);
    file.release();
    dropRecordsPastTheTable(records, counts.valid, left.linesCounted);

    finishTable(store, columns, counts, L, options);
    nameChromosomes(store.settings.chromosomeNames, left.xOrY, L, store.snps.chromosomeNames);
}

void completeSnpTable(Store& store, const InputOptions& options) {
    std::vector<SnpRecord>& records = store.snps.records;
    const int L = store.snps.lastChromosome;
    const size_t n = records.size();
    TableColumns columns{std::unique_ptr<int32_t[]>(new int32_t[n]), std::unique_ptr<float[]>(new float[n])};
    for (size_t i = 0; i < n; ++i) columns.store(i, records[i].chr, records[i].freqA);
    store.snps.chrStart.assign(static_cast<size_t>(L) + 1, {});
    store.snps.meanMajorFrequencyOfChr.assign(static_cast<size_t>(L) + 1, {});
    finishTable(store, columns, InOrderCounts{static_cast<long>(n), static_cast<long>(n)}, L, options, false);
}

}  // namespace trevasc
