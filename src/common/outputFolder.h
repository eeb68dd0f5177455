// The folder a run writes into, held open from the output-folder check to the
// end of the run, and every operation on the files the run writes there.
//
// A file is always created afresh: an entry already there under its name (a
// file of an earlier run, or a symbolic or hard link planted in its place) is
// replaced, never written through; a folder, device, pipe or socket under
// that name is left alone and the creation fails.  Files are opened relative
// to the held folder, so the folder cannot be swapped for another mid-run,
// and files the run wrote are read back and removed without following links.
// A path outside the folder (a tool's file elsewhere) gets the same treatment
// relative to its own parent folder.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace trevasc {

class OutputFolder {
public:
    OutputFolder() = default;
    ~OutputFolder();
    // A copy holds the same folder afresh: no lock, no observer, no
    // temporary files of its own (a copied store writes on its own).
    OutputFolder(const OutputFolder& other);
    OutputFolder& operator=(const OutputFolder& other);

    // Opens `path` as the folder (a link naming the folder itself is
    // followed, once; "" stands for "/").  0, or the errno value of the
    // failure (ENOTDIR when it is no folder).
    int open(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    int descriptor() const { return fd_; }

    // 0 when the folder takes new files, else the errno value (an unnamed
    // file is created and dropped: no name appears in the folder).
    int checkWritable() const;
    // The run's exclusive hold on the folder, kept until the folder is
    // closed: false when another run holds it.
    bool lock();

    // Called with the name of every file about to be created in the folder,
    // before it is created; one call at a time.  A false return makes the
    // creation fail with the errno value the observer left.
    using Observer = std::function<bool(const std::string& name)>;
    void setObserver(Observer observer) { observer_ = std::move(observer); }
    // Names whose files the run leaves out: their creation gives a stream
    // that takes every write and keeps none (nothing appears in the folder,
    // and the observer does not hear of them).
    using Discarded = std::function<bool(const std::string& name)>;
    void setDiscarded(Discarded discarded) { discarded_ = std::move(discarded); }
    // True when the file `path` of the folder is one the run leaves out.
    bool discards(const std::string& path) const { return discarded_ && discarded_(nameOf(path)); }

    enum class Mode { create, append };
    // Creates `path` for writing (create replaces an earlier entry; append
    // adds to a regular file of one link that the run wrote, creating it
    // when absent).  The stream, or nullptr with errno set.
    FILE* create(const std::string& path, Mode mode = Mode::create);
    // The same for a file whose name the observer must not hear of (the
    // journal itself).
    FILE* createUnobserved(const std::string& name, Mode mode = Mode::create);
    // Opens a file of the folder for reading when it is a regular file (no
    // link is followed, a pipe never blocks); nullptr otherwise.
    FILE* openForReading(const std::string& path) const;
    // Removes the entry `path` (a link itself, never what it points to; never
    // a folder).  True when it was there and is gone.
    bool remove(const std::string& path);
    // Moves `from` to `to` within the folder, replacing `to`.
    bool rename(const std::string& from, const std::string& to);

    enum class Entry { none, regular, folder, link, other };
    // What the folder holds under `name`, without following a link; the size
    // of a regular file in `size`.
    Entry entry(const std::string& name, off_t* size = nullptr) const;

    // The name of `path` within the folder ("" when `path` lies elsewhere).
    std::string nameOf(const std::string& path) const;

    // Called on an interruption, with the folder's creations stopped for good
    // (the process ends right after): removes the temporary files the run
    // created and not yet removed, then calls `onInterrupt`.  The number of
    // files removed.
    size_t interrupt(int signal);
    void setInterruptHandler(std::function<void(int signal)> handler) { onInterrupt_ = std::move(handler); }

    // Holds the folder: no file is created, removed or renamed and no
    // interruption is handled while the hold lasts.
    std::unique_lock<std::recursive_mutex> hold() const { return std::unique_lock<std::recursive_mutex>(mutex_); }

    void close();

private:
    // The folder and name to use for `path`: the held folder for its own
    // files, else the parent folder opened into `ownedFd`.
    bool locate(const std::string& path, int& dirFd, std::string& name, int& ownedFd) const;
    FILE* createHere(const std::string& path, Mode mode, bool observed);

    int fd_ = -1;
    std::string path_;
    Observer observer_;
    Discarded discarded_;
    std::function<void(int)> onInterrupt_;
    // Recursive: the observer may itself create, remove and rename.
    mutable std::recursive_mutex mutex_;
    std::set<std::string> temporaries_;  // created and not removed yet
    std::atomic<bool> interrupted_{false};
    std::atomic<int> inFlight_{0};  // creations under way
};

// Creates `path` afresh for writing relative to its parent folder, with the
// rules of OutputFolder::create (for files written outside a run's folder).
FILE* createOutputStream(const std::string& path, OutputFolder::Mode mode = OutputFolder::Mode::create);

// "PATH: reason\n" for a failure of `path` with the errno value `error` (0:
// a write failed).
std::string failureReason(const std::string& path, int error);

}  // namespace trevasc
