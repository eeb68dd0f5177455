// The chunks of an annotation file read on the threads.
#include "input/annotationChunks.h"

#include <algorithm>

#include "input/lineReader.h"

namespace trevasc {

ChunksInUse chunksUpToTheEnd(const std::vector<AnnotationChunk>& chunks, const std::string& path) {
    // The input ends at the first chunk that stopped: at its end, or at an
    // over-long line, which ends the run.
    ChunksInUse used;
    size_t linesBefore = 0;
    while (used.count < chunks.size()) {
        const AnnotationChunk& chunk = chunks[used.count++];
        used.placeOfChunk.push_back(used.places);
        used.places += chunk.places;
        linesBefore += chunk.lines;
        if (chunk.overlong) failOverlongLine(path, linesBefore + 1);
        if (chunk.stopped) break;
    }
    return used;
}

StoredLines joinStoredChunks(const std::vector<AnnotationChunk>& chunks, const std::vector<size_t>& starts,
                             size_t used, size_t size) {
    StoredLines stored;
    stored.restAt = size;
    Neighbour before;
    for (size_t c = 0; c < used; ++c) {
        const AnnotationChunk& chunk = chunks[c];
        if (chunk.lines == 0) continue;
        const bool follows = chunk.stored > 0 && (stored.count == 0 || mayFollow(before, chunk.first));
        if (follows) {
            stored.count += chunk.stored;
            before = chunk.last;
            stored.lastChromosome = std::max(stored.lastChromosome, chunk.lastChromosome);
            stored.hasX = stored.hasX || chunk.hasX;
        }
        if (!follows || chunk.stored < chunk.lines) {
            stored.restAt = follows ? chunk.restAt : starts[c];
            break;
        }
    }
    return stored;
}

}  // namespace trevasc
