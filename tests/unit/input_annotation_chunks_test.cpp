// The hand-over from the annotation lines stored on the threads, chunk by
// chunk, to the lines read in order: where the table's start ends.
#include <string>
#include <vector>

#include "input/annotationChunks.h"
#include "testkit.h"

using namespace trevasc;

namespace {

// A chunk whose lines were all counted; `stored` of them stored, from `first`
// to `last`, the first line not stored at `restAt`.
AnnotationChunk chunk(size_t lines, size_t stored, Neighbour first, Neighbour last, size_t restAt = 0) {
    AnnotationChunk c;
    c.lines = lines;
    c.places = lines;
    c.stored = stored;
    c.first = first;
    c.last = last;
    c.restAt = restAt;
    c.lastChromosome = stored > 0 ? last.chr : 0;
    return c;
}

// Four chunks of 100 bytes each, 1,000 bytes in the file past them.
const std::vector<size_t> kStarts = {0, 100, 200, 300, 400};
const size_t kSize = 1400;

}  // namespace

// Every chunk stored whole, each after the one before: nothing is left to
// the reading in order.
TEST(AnnotationChunks, ChunksThatFollowOneAnotherMakeTheWholeTable) {
    const std::vector<AnnotationChunk> chunks = {chunk(3, 3, {1, 10, 0.1}, {1, 30, 0.3}),
                                                 chunk(2, 2, {1, 40, 0.4}, {2, 5, 0.1}),
                                                 chunk(4, 4, {2, 6, 0.1}, {3, 9, 0.2})};
    const StoredLines s = joinStoredChunks(chunks, kStarts, 3, kSize);
    EXPECT_EQ(s.count, 9u);
    EXPECT_EQ(s.restAt, kSize);
    EXPECT_EQ(s.lastChromosome, 3);
}

// A chunk that stopped storing at a bad line hands over at that line.
TEST(AnnotationChunks, AChunkStoredInPartHandsOverAtItsFirstLineNotStored) {
    const std::vector<AnnotationChunk> chunks = {chunk(3, 3, {1, 10, 0.1}, {1, 30, 0.3}),
                                                 chunk(5, 2, {1, 40, 0.4}, {1, 50, 0.5}, 160),
                                                 chunk(4, 4, {1, 60, 0.6}, {1, 90, 0.9})};
    const StoredLines s = joinStoredChunks(chunks, kStarts, 3, kSize);
    EXPECT_EQ(s.count, 5u);
    EXPECT_EQ(s.restAt, 160u);
}

// A chunk whose first line may not follow the last line stored before it
// (position, map position or chromosome going back) hands over at its start,
// its lines stored uncounted; so does one that stored no line.
TEST(AnnotationChunks, AChunkThatDoesNotFollowHandsOverAtItsStart) {
    const Neighbour before{2, 30, 0.3};
    for (const Neighbour& first : {Neighbour{2, 20, 0.4}, Neighbour{2, 40, 0.2}, Neighbour{1, 40, 0.4}}) {
        const std::vector<AnnotationChunk> chunks = {chunk(3, 3, {2, 10, 0.1}, before),
                                                     chunk(3, 3, first, {5, 90, 0.9})};
        const StoredLines s = joinStoredChunks(chunks, kStarts, 2, kSize);
        EXPECT_EQ(s.count, 3u) << first.chr << " " << first.pos;
        EXPECT_EQ(s.restAt, 100u) << first.chr << " " << first.pos;
        EXPECT_EQ(s.lastChromosome, 2) << "only the chunks that follow count";
    }
    const std::vector<AnnotationChunk> nothing = {chunk(3, 3, {2, 10, 0.1}, before), chunk(3, 0, {}, {})};
    EXPECT_EQ(joinStoredChunks(nothing, kStarts, 2, kSize).restAt, 100u);
    const std::vector<AnnotationChunk> badFirst = {chunk(3, 0, {}, {}), chunk(3, 3, {1, 1, 0.1}, {1, 3, 0.3})};
    const StoredLines s = joinStoredChunks(badFirst, kStarts, 2, kSize);
    EXPECT_EQ(s.count, 0u);
    EXPECT_EQ(s.restAt, 0u);
}

// A chunk without lines (a CR alone at the end of the input) is passed over:
// the chunks on either side join.  The chunks after those in use are not
// looked at.
TEST(AnnotationChunks, ChunksWithoutLinesArePassedOver) {
    std::vector<AnnotationChunk> chunks = {chunk(3, 3, {1, 10, 0.1}, {1, 30, 0.3}), chunk(0, 0, {}, {}),
                                           chunk(2, 2, {1, 40, 0.4}, {1, 50, 0.5}),
                                           chunk(2, 0, {}, {})};
    chunks[2].hasX = true;
    const StoredLines s = joinStoredChunks(chunks, kStarts, 3, kSize);
    EXPECT_EQ(s.count, 5u);
    EXPECT_EQ(s.restAt, kSize);
    EXPECT_TRUE(s.hasX);
}

// The chunks in use end at the first that stopped; an over-long line is
// named by its number counted over all chunks before it.
TEST(AnnotationChunks, ChunksInUseEndAtTheFirstThatStopped) {
    std::vector<AnnotationChunk> chunks(4);
    chunks[0].lines = 5;
    chunks[0].places = 4;
    chunks[1].lines = 3;
    chunks[1].places = 3;
    chunks[1].stopped = true;
    chunks[2].lines = 7;
    chunks[2].places = 7;
    const ChunksInUse used = chunksUpToTheEnd(chunks, "annot.txt");
    EXPECT_EQ(used.count, 2u);
    EXPECT_EQ(used.places, 7u);
    EXPECT_EQ(used.placeOfChunk, (std::vector<size_t>{0, 4}));

    chunks[1].overlong = true;
    EXPECT_EQ(testkit::fatalMessage([&] { chunksUpToTheEnd(chunks, "annot.txt"); }),
              "ERROR: Line 9 of annot.txt is longer than 9,999 characters.\n");
}
