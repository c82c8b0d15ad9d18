/*
 * Implements the test fault seam and the positioned I/O that the store's table and index files
 * use. Each of writeAll, readAll, truncateTo and syncData first asks faultFor whether it must
 * fail. faultFor counts calls per kind in one shared FaultState, but only while counting is
 * active, and reports the armed failure on the nth call, or on every later call too when the fault
 * is sticky. arm and countFrom reset the counters, and disarm stops counting. Truncation and sync
 * count as writes, and a failed read always reports EIO.
 */
#include "store/fileio.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "store/faults.h"

namespace store {
namespace {

// The armed fault. The store has one thread of its own; the atomics only keep a
// test that arms from another thread well defined.
struct FaultState {
    // active gates counting and armed gates failing, so countFrom can count without any call
    // failing.
    std::atomic<bool> active{false};  // counting (armed or learning the number of calls)
    std::atomic<bool> armed{false};
    std::atomic<int> nth{0};
    std::atomic<int> kind{0};
    std::atomic<int> failure{0};
    std::atomic<bool> sticky{false};
    // Indexed by the Call value: slot 0 counts reads, slot 1 counts writes.
    std::atomic<int> seen[2] = {0, 0};
    std::atomic<int> failed{0};
};

FaultState& state() {
    static FaultState s;
    return s;
}

// Counts a call; the failure to report when this call must fail, or -1.
int faultFor(faults::Call call) {
    FaultState& s = state();
    if (!s.active.load(std::memory_order_relaxed)) return -1;
    // Counted before the kind check so that calls() sees both kinds. Example: arm(Write, 3, Eio)
    // lets writes 1 and 2 through and fails write 3; with sticky, writes 4 and 5 fail too.
    int n = ++s.seen[static_cast<int>(call)];
    if (!s.armed || s.kind != static_cast<int>(call)) return -1;
    if (n == s.nth || (s.sticky && n > s.nth)) {
        ++s.failed;
        return s.failure;
    }
    return -1;
}

}  // namespace

namespace faults {

void arm(Call call, int nth, Failure failure, bool sticky) {
    FaultState& s = state();
    s.seen[0] = 0;
    s.seen[1] = 0;
    s.failed = 0;
    s.kind = static_cast<int>(call);
    s.nth = nth;
    s.failure = static_cast<int>(failure);
    s.sticky = sticky;
    // An nth of zero or less leaves the seam off, neither counting nor failing.
    s.armed = nth > 0;
    s.active = nth > 0;
}

void disarm() {
    state().armed = false;
    state().active = false;
}

bool armed() { return state().armed; }

int calls(Call call) { return state().seen[static_cast<int>(call)]; }

void countFrom() {
    FaultState& s = state();
    s.armed = false;
    s.seen[0] = 0;
    s.seen[1] = 0;
    s.active = true;
}

int failures() { return state().failed; }

}  // namespace faults

namespace fileio {

std::string reason(int err) {
    std::string r = std::strerror(err);
    if (err == ENOSPC) r += " (disco lleno)";
    return r;
}

bool intercepting() { return state().active.load(std::memory_order_relaxed); }

bool writeAll(int fd, const void* data, std::size_t n, off_t at) {
    const char* p = static_cast<const char*>(data);
    switch (faultFor(faults::Call::Write)) {
        case static_cast<int>(faults::Failure::Eio): errno = EIO; return false;
        case static_cast<int>(faults::Failure::DiskFull): errno = ENOSPC; return false;
        case static_cast<int>(faults::Failure::ShortWrite):
            // The first half reaches the disk, then the disk is full.
            if (n > 1 && ::pwrite(fd, p, n / 2, at) < 0) return false;
            // With n of 1 nothing is written; a failed half write returns early with its own errno
            // instead.
            errno = ENOSPC;
            return false;
        default: break;
    }
    // pwrite may store only part of the buffer: keep going from where it stopped, and retry on
    // EINTR.
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, at);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
        at += w;
    }
    return true;
}

ssize_t readAll(int fd, void* data, std::size_t n, off_t at) {
    if (faultFor(faults::Call::Read) >= 0) {
        errno = EIO;
        return -1;
    }
    char* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, p + done, n - done, at + static_cast<off_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // End of file: the short count goes back to the caller, and readExactly treats it as a
        // failure.
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(done);
}

bool truncateTo(int fd, off_t length) {
    int f = faultFor(faults::Call::Write);
    if (f >= 0) {
        // DiskFull and ShortWrite both report ENOSPC here, since there is no data to write half
        // of.
        errno = f == static_cast<int>(faults::Failure::Eio) ? EIO : ENOSPC;
        return false;
    }
    return ::ftruncate(fd, length) == 0;
}

bool syncData(int fd) {
    int f = faultFor(faults::Call::Write);
    if (f >= 0) {
        errno = f == static_cast<int>(faults::Failure::Eio) ? EIO : ENOSPC;
        return false;
    }
    return ::fdatasync(fd) == 0;
}

}  // namespace fileio
}  // namespace store
