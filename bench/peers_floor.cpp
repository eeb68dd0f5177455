// The floor of a whole run: reads the named input files with read() into a 1 MiB buffer,
// finding every line end with memchr, and, with --write DIR LIST, writes files of the sizes
// that LIST names ("<bytes> <name>" per line) into DIR with write() of 1 MiB pieces: the
// bytes a run must at least read and write.  Prints the bytes read, the lines and the bytes
// written.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<char> buf(1 << 20);
    unsigned long long bytes = 0, lines = 0, written = 0;
    int first = 1;
    std::string dir, list;
    if (argc > 3 && std::strcmp(argv[1], "--write") == 0) {
        dir = argv[2];
        list = argv[3];
        first = 4;
    }
    for (int i = first; i < argc; ++i) {
        const int fd = open(argv[i], O_RDONLY);
        if (fd < 0) {
            std::perror(argv[i]);
            return 1;
        }
        ssize_t n;
        while ((n = read(fd, buf.data(), buf.size())) > 0) {
            bytes += static_cast<unsigned long long>(n);
            const char* p = buf.data();
            const char* end = p + n;
            while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
                ++lines;
                ++p;
            }
        }
        close(fd);
    }
    if (!list.empty()) {
        std::memset(buf.data(), '0', buf.size());
        FILE* names = std::fopen(list.c_str(), "r");
        if (names == nullptr) {
            std::perror(list.c_str());
            return 1;
        }
        unsigned long long size;
        char name[4096];
        while (std::fscanf(names, "%llu %4095s", &size, name) == 2) {
            const std::string path = dir + "/" + name;
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) {
                std::perror(path.c_str());
                return 1;
            }
            for (unsigned long long left = size; left > 0;) {
                const size_t piece = left < buf.size() ? static_cast<size_t>(left) : buf.size();
                const ssize_t n = write(fd, buf.data(), piece);
                if (n <= 0) {
                    std::perror(path.c_str());
                    return 1;
                }
                left -= static_cast<unsigned long long>(n);
                written += static_cast<unsigned long long>(n);
            }
            close(fd);
        }
        std::fclose(names);
    }
    std::printf("%llu bytes read, %llu lines, %llu bytes written\n", bytes, lines, written);
    return 0;
}
