/*
 * Carries out file operations relative to a held folder descriptor, or to the parent folder of a
 * path lying elsewhere. A path is first resolved to a descriptor and a plain name, and the
 * at-calls then work on that pair without following a link in the last part. Creations count
 * themselves in flight and list their temporary files under the mutex. An interruption stops new
 * creations, waits for those under way and then deletes what is listed.
 */
#include "common/outputFolder.h"

#include "common/outputNames.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace trevasc {

namespace {

// A new file `name` in `dirFd`, replacing a regular file or link of that
// name; -1 with errno set.
int createFresh(int dirFd, const std::string& name) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // With O_EXCL the call succeeds only if it makes the entry itself, so an existing file or link
    // is never opened for writing.
    const int fd = ::openat(dirFd, name.c_str(), kFlags, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
    struct stat st;
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return -1;
        }
        // Devices, pipes and sockets are not the run's to delete, so they are kept and reported as
        // existing.
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            errno = EEXIST;
            return -1;
        }
        // The entry goes, not what a link points to; should it come back
        // before the creation, the creation fails.
        ::unlinkat(dirFd, name.c_str(), 0);
    }
    return ::openat(dirFd, name.c_str(), kFlags, 0666);
}

int openForAppending(int dirFd, const std::string& name) {
    const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? createFresh(dirFd, name) : -1;
    struct stat st;
    // A link count other than 1 means the file has another name, or none any more; appending could
    // then change a file known elsewhere, so it is refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        errno = EEXIST;
        return -1;
    }
    return fd;  // O_NONBLOCK, which kept a pipe from holding the opening, does nothing to a regular file
}

FILE* streamOf(int fd, OutputFolder::Mode mode) {
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, mode == OutputFolder::Mode::create ? "w" : "a");
    if (f == nullptr) {
        // Saved because closing the descriptor may overwrite the reason fdopen failed.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return f;
}

bool plainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The parent folder of `path` opened into `fd` and the last part in `name`.
bool openParent(const std::string& path, int& fd, std::string& name) {
    const size_t slash = path.rfind('/');
    // "a" gives the parent ".", "/a" gives "/", and "x/y/a" gives "x/y".
    const std::string parent = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!plainFileName(name)) {
        errno = EISDIR;
        return false;
    }
    // O_PATH is enough for a base of at-calls and asks for no read permission on the folder.
    fd = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0;
}

}  // namespace

OutputFolder::~OutputFolder() { close(); }

OutputFolder::OutputFolder(const OutputFolder& other) : path_(other.path_), discarded_(other.discarded_) {
    // The duplicate is a descriptor of its own, so closing one object leaves the other usable.
    if (other.fd_ >= 0) fd_ = ::fcntl(other.fd_, F_DUPFD_CLOEXEC, 0);
}

OutputFolder& OutputFolder::operator=(const OutputFolder& other) {
    if (this == &other) return *this;
    close();
    path_ = other.path_;
    discarded_ = other.discarded_;
    if (other.fd_ >= 0) fd_ = ::fcntl(other.fd_, F_DUPFD_CLOEXEC, 0);
    return *this;
}

void OutputFolder::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int OutputFolder::open(const std::string& path) {
    close();
    path_ = path;
    // Opened for reading, not with O_PATH, because flock refuses an O_PATH descriptor. For "" the
    // root is opened while path_ stays empty, so that path_ + "/" + name still gives "/name".
    const int fd = ::open(path.empty() ? "/" : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    fd_ = fd;
    return 0;
}

int OutputFolder::checkWritable() const {
    // A kernel that does not know O_TMPFILE sees a folder opened for writing and answers EISDIR,
    // hence that code among the fallbacks below.
    const int fd = ::openat(fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    // File systems without unnamed files: the permission alone.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    return ::faccessat(fd_, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// LOCK_NB makes a folder locked elsewhere give false at once instead of waiting.
bool OutputFolder::lock() { return ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

std::string OutputFolder::nameOf(const std::string& path) const {
    // With "/out" as the folder, "/out/a.txt" gives "a.txt"; "/output/a" fails the slash test
    // after the prefix, and "/out/sub/a" is refused below because its rest holds a slash.
    if (fd_ < 0 || path.size() <= path_.size() + 1 || path.compare(0, path_.size(), path_) != 0 ||
        path[path_.size()] != '/')
        return {};
    std::string name = path.substr(path_.size() + 1);
    return plainFileName(name) ? name : std::string();
}

// On success a non-negative ownedFd belongs to the caller, who must close it; -1 means that dirFd
// is the held folder, which must stay open.
bool OutputFolder::locate(const std::string& path, int& dirFd, std::string& name, int& ownedFd) const {
    ownedFd = -1;
    name = nameOf(path);
    if (!name.empty()) {
        dirFd = fd_;
        return true;
    }
    if (!openParent(path, ownedFd, name)) return false;
    dirFd = ownedFd;
    return true;
}

namespace {

// Counts a creation in flight while it lasts (see OutputFolder::interrupt).
class InFlight {
public:
    explicit InFlight(std::atomic<int>& count) : count_(count) { count_.fetch_add(1); }
    ~InFlight() { count_.fetch_sub(1); }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    std::atomic<int>& count_;
};

}  // namespace

FILE* OutputFolder::createHere(const std::string& path, Mode mode, bool observed) {
    // The files themselves are created side by side on the threads; only the
    // observer and the list of temporary files are taken in turn.
    const InFlight counted(inFlight_);
    // The flag is read after the count went up, while interrupt sets the flag before it reads the
    // count. A creation therefore either sees the flag and stops, or is waited for.
    if (interrupted_.load()) {
        errno = EINTR;
        return nullptr;
    }
    int dirFd = -1, ownedFd = -1;
    std::string name;
    if (!locate(path, dirFd, name, ownedFd)) return nullptr;
    const bool inFolder = ownedFd < 0;
    // This comes before the observer and before any change on disk, so an earlier file of that
    // name also stays as it is.
    if (inFolder && discarded_ && discarded_(name)) {
        if (ownedFd >= 0) ::close(ownedFd);
        return std::fopen("/dev/null", mode == Mode::create ? "w" : "a");
    }
    if (inFolder && observed && observer_) {
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        if (!observer_(name)) return nullptr;
    }
    const int fd = mode == Mode::create ? createFresh(dirFd, name) : openForAppending(dirFd, name);
    const int error = errno;
    if (ownedFd >= 0) ::close(ownedFd);
    FILE* f = streamOf(fd, mode);
    // The name is listed before the in-flight count drops at return, so interrupt finds each
    // temporary file created here.
    if (f != nullptr && inFolder && outputNames::isTemporaryName(name)) {
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        temporaries_.insert(name);
    }
    // Closing ownedFd may have changed errno, so the reason of a failed opening is put back; a
    // failure of fdopen has already left its own.
    if (f == nullptr && fd < 0) errno = error;
    return f;
}

FILE* OutputFolder::create(const std::string& path, Mode mode) { return createHere(path, mode, true); }

FILE* OutputFolder::createUnobserved(const std::string& name, Mode mode) {
    return createHere(path_ + "/" + name, mode, false);
}

FILE* OutputFolder::openForReading(const std::string& path) const {
    int dirFd = -1, ownedFd = -1;
    std::string name;
    if (!locate(path, dirFd, name, ownedFd)) return nullptr;
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int error = errno;
    if (ownedFd >= 0) ::close(ownedFd);
    if (fd < 0) {
        errno = error;
        return nullptr;
    }
    struct stat st;
    // The type is checked on the open descriptor, so it holds for the very file that will be read,
    // even if the name is given to another entry meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    // O_NONBLOCK, which kept a pipe from holding the opening, does nothing to a regular file.
    FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) ::close(fd);
    return f;
}

bool OutputFolder::remove(const std::string& path) {
    int dirFd = -1, ownedFd = -1;
    std::string name;
    if (!locate(path, dirFd, name, ownedFd)) return false;
    struct stat st;
    bool removed = false;
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
        removed = ::unlinkat(dirFd, name.c_str(), 0) == 0;
    if (ownedFd >= 0) {
        ::close(ownedFd);
    } else {
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        temporaries_.erase(name);
    }
    return removed;
}

bool OutputFolder::rename(const std::string& from, const std::string& to) {
    const std::string a = nameOf(from), b = nameOf(to);
    if (a.empty() || b.empty()) return false;
    // Move and list change under one hold, so interrupt cannot run between them. The old name
    // leaves the list, and a file moved to its final name is no longer removed under the old one.
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    if (::renameat(fd_, a.c_str(), fd_, b.c_str()) != 0) return false;
    temporaries_.erase(a);
    return true;
}

OutputFolder::Entry OutputFolder::entry(const std::string& name, off_t* size) const {
    struct stat st;
    if (fd_ < 0 || ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Entry::none;
    // Filled for whatever kind of entry is found, and left untouched when there is none.
    if (size != nullptr) *size = st.st_size;
    if (S_ISREG(st.st_mode)) return Entry::regular;
    if (S_ISDIR(st.st_mode)) return Entry::folder;
    if (S_ISLNK(st.st_mode)) return Entry::link;
    return Entry::other;
}

size_t OutputFolder::interrupt(int signal) {
    // No creation starts from here on; those under way end and list their
    // files first.  The hold is kept: nothing is created or removed after the
    // clean-up, which runs while the process ends.
    interrupted_.store(true);
    while (inFlight_.load() != 0) std::this_thread::yield();
    // Taken only after the wait: a creation under way needs this mutex for the observer and the
    // list, so locking first would leave both sides waiting. As the mutex is recursive, the
    // handler called below can still remove and rename on this thread.
    mutex_.lock();
    size_t removed = 0;
    for (const std::string& name : temporaries_)
        if (::unlinkat(fd_, name.c_str(), 0) == 0) ++removed;
    temporaries_.clear();
    if (onInterrupt_) onInterrupt_(signal);
    return removed;
}

FILE* createOutputStream(const std::string& path, OutputFolder::Mode mode) {
    int dirFd = -1;
    std::string name;
    if (!openParent(path, dirFd, name)) return nullptr;
    const int fd = mode == OutputFolder::Mode::create ? createFresh(dirFd, name) : openForAppending(dirFd, name);
    const int error = errno;
    ::close(dirFd);
    // streamOf leaves errno alone when the descriptor is negative, so the caller sees why the
    // opening failed and not what close left.
    errno = error;
    return streamOf(fd, mode);
}

std::string failureReason(const std::string& path, int error) {
    return path + ": " + (error != 0 ? std::strerror(error) : "a write failed") + "\n";
}

}  // namespace trevasc
