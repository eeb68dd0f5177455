// The floor of the benchmark: reads the named files with a plain read loop (1 MiB buffer) and
// prints the number of bytes and of line ends, so that nothing can be optimised away.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    std::vector<char> buf(1 << 20);
    unsigned long long bytes = 0, lines = 0;
    for (int i = 1; i < argc; ++i) {
        const int fd = open(argv[i], O_RDONLY);
        if (fd < 0) {
            std::perror(argv[i]);
            return 1;
        }
        ssize_t n;
        while ((n = read(fd, buf.data(), buf.size())) > 0) {
            bytes += static_cast<unsigned long long>(n);
            for (const char* p = buf.data(); (p = static_cast<const char*>(std::memchr(p, '\n', buf.data() + n - p)));
                 ++p)
                ++lines;
        }
        close(fd);
    }
    std::printf("%llu bytes, %llu lines\n", bytes, lines);
    return 0;
}
