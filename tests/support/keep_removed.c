/* A test aid loaded with LD_PRELOAD: before a program removes one of its
 * temporary RHS files (a name starting with "tempFile"), the file gets a
 * second name in the folder named by TREVASC_TEST_KEEP_REMOVED: NAME.1 for
 * its first removal, NAME.2 for the second, and so on.  The removal itself
 * goes on as usual, so the program sees no difference. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int unlinkat(int dirfd, const char* path, int flags) {
    static int (*real_unlinkat)(int, const char*, int);
    if (real_unlinkat == NULL) real_unlinkat = (int (*)(int, const char*, int))dlsym(RTLD_NEXT, "unlinkat");
    const char* keep = getenv("TREVASC_TEST_KEEP_REMOVED");
    const char* base = strrchr(path, '/');
    base = base != NULL ? base + 1 : path;
    if (keep != NULL && strncmp(base, "tempFile", 8) == 0 && (flags & AT_REMOVEDIR) == 0) {
        const int saved = errno;
        for (int n = 1; n < 100000; ++n) {
            char to[4096];
            snprintf(to, sizeof to, "%s/%s.%d", keep, base, n);
            if (linkat(dirfd, path, AT_FDCWD, to, 0) == 0 || errno != EEXIST) break;
        }
        errno = saved;
    }
    return real_unlinkat(dirfd, path, flags);
}
