// The chunks of an annotation file read on the threads: what each chunk's
// lines gave, and the hand-over from the lines stored side by side to the
// lines read in order.  The reading itself is in annotation.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace trevasc {

// A line's place among the SNPs, as far as the checks against its neighbour
// need it.
struct Neighbour {
    int32_t chr = 0;
    long pos = 0;
    double genMap = 0;
};

// True when a valid SNP `b` may follow the valid SNP `a`: neither its
// nucleotide position nor its genetic map position goes back within a
// chromosome, nor does its chromosome number.
inline bool mayFollow(const Neighbour& a, const Neighbour& b) {
    if (a.chr == b.chr && a.pos < b.pos && a.genMap > b.genMap) return false;
    if (a.chr == b.chr && b.pos < a.pos) return false;
    return b.chr >= a.chr;
}

// One chunk of the file: its lines as counted first, then how many of its
// first lines went straight into the table.
struct AnnotationChunk {
    size_t lines = 0;      // lines up to the chunk's end or an over-long line
    size_t places = 0;     // of them, the lines that take a place in the table
    bool stopped = false;  // the input ends in this chunk
    bool overlong = false; // at a line of kLineBufferSize or more characters
    size_t stored = 0;     // first lines stored: valid, each after the one before
    size_t restAt = 0;     // offset of the first line not stored
    Neighbour first, last; // the first and last lines stored
    int lastChromosome = 0;  // the highest chromosome number stored, X aside
    bool hasX = false;
};

// The chunks that hold the input: those up to the first that stopped.
struct ChunksInUse {
    size_t count = 0;
    std::vector<size_t> placeOfChunk;  // the table place of each chunk's first line that takes one
    size_t places = 0;                 // places of all of them: the table's first size
};

// Reads `chunks` (their counts) -> the chunks in use and their places.  An
// over-long line in them ends the run with the error naming `path` and the
// line's number.
ChunksInUse chunksUpToTheEnd(const std::vector<AnnotationChunk>& chunks, const std::string& path);

// The lines stored on the threads that form the start of the table.
struct StoredLines {
    size_t count = 0;        // records 0 .. count - 1
    size_t restAt = 0;       // offset of the first line left to the reading in order
    int lastChromosome = 0;  // the highest chromosome number among them, X aside
    bool hasX = false;       // an X line among them
};

// Reads the first `used` of `chunks` after storing (and `starts`, where each
// chunk begins in the file of `size` bytes) -> the lines stored that make the
// table's start: every chunk's stored lines up to the first line that is not
// a valid SNP after the line before, within a chunk or across the border of
// two.  That line and all after it are left to the reading in order (restAt
// is `size` when there is none).
StoredLines joinStoredChunks(const std::vector<AnnotationChunk>& chunks, const std::vector<size_t>& starts,
                             size_t used, size_t size);

}  // namespace trevasc
