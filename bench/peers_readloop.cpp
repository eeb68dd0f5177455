// The floor of the benchmark: reads the named files with a plain read() loop into a 1 MiB
// buffer and prints the number of bytes read (and a byte sum, so nothing is optimised away).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    std::vector<unsigned char> buf(1 << 20);
    unsigned long long bytes = 0, sum = 0;
    for (int i = 1; i < argc; ++i) {
        const int fd = open(argv[i], O_RDONLY);
        if (fd < 0) {
            std::perror(argv[i]);
            return 1;
        }
        ssize_t n;
        while ((n = read(fd, buf.data(), buf.size())) > 0) {
            bytes += static_cast<unsigned long long>(n);
            sum += buf[static_cast<size_t>(n) - 1];
        }
        close(fd);
    }
    std::printf("%llu bytes (%llu)\n", bytes, sum);
    return 0;
}
