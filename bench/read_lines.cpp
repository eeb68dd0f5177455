// Reads every line of the files named on the command line with the line
// reader and does nothing else: the floor under the loading time.
#include <cstdio>

#include "input/lineReader.h"

int main(int argc, char** argv) {
    long lines = 0, bytes = 0;
    trevasc::LineReader reader;
    for (int i = 1; i < argc; ++i) {
        if (!reader.open(argv[i])) return 1;
        while (reader.next() != nullptr) {
            ++lines;
            bytes += static_cast<long>(reader.length());
        }
        reader.close();
    }
    std::printf("%ld lines, %ld bytes\n", lines, bytes);
    return 0;
}
