// The floor of the history row: each FILE opened, read whole and closed, as
// a plain C++ program reads the snapshots it is given.
//
// quillora-read-floor FILE...
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    static unsigned char buf[1 << 16];
    unsigned long sum = 0;
    for (int a = 1; a < argc; ++a) {
        const int fd = ::open(argv[a], O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) sum += buf[n - 1];
        ::close(fd);
    }
    // What was read is used, so that no read can be left out.
    std::printf("%lu\n", sum);
    return 0;
}
