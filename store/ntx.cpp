#include "store/ntx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <numeric>
#include <thread>

#include "store/error.h"
#include "store/fileio.h"
#include "store/lock.h"

namespace store {
using namespace fileio;
namespace {

// Index changes this process has written, through any index object: a step served from
// pages validated earlier is not served once this process changed an index (another
// view of the same file, or another store on the same folder, may have been the writer).
std::atomic<std::uint64_t> g_changesWritten{0};

// How long pages validated against the header's version serve the steps of a walk
// without a look at the file: other workstations' changes reach a walk within this.
std::chrono::steady_clock::duration g_validatedLife = NtxIndex::kValidatedLife;


std::uint16_t maxKeysFor(std::uint16_t keySize) {
    int m = static_cast<int>((NtxIndex::kPageSize - 2) / (keySize + 10u)) - 1;
    if (m % 2) --m;
    return static_cast<std::uint16_t>(m);
}



void fillHeader(unsigned char* h, const std::string& keyExpr, const std::string& forExpr, std::uint16_t version,
                std::uint32_t root, std::uint32_t freeHead, std::uint16_t keySize, std::uint16_t keyDec,
                const std::string& tag) {
    std::memset(h, 0, NtxIndex::kPageSize);
    std::uint16_t maxKeys = maxKeysFor(keySize);
    put16(h + 0, forExpr.empty() ? 0x0006 : 0x0007);
    put16(h + 2, version);
    put32(h + 4, root);
    put32(h + 8, freeHead);
    put16(h + 12, keySize + 8u);
    put16(h + 14, keySize);
    put16(h + 16, keyDec);
    put16(h + 18, maxKeys);
    put16(h + 20, maxKeys / 2u);
    std::memcpy(h + 22, keyExpr.data(), std::min(keyExpr.size(), NtxIndex::kMaxExpr));
    std::memcpy(h + 282, forExpr.data(), std::min(forExpr.size(), NtxIndex::kMaxExpr));
    std::memcpy(h + 538, tag.data(), std::min<std::size_t>(tag.size(), 11));
}

std::string tagName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.resize(dot);
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return base;
}

}  // namespace

// A shared lock on the index for the length of one navigation.
class NtxIndex::ReadGuard {
public:
    explicit ReadGuard(NtxIndex& ix) : ix_(ix) {
        if (ix_.shared_ && ix_.updateDepth_ == 0) {
            const std::uint64_t changes = g_changesWritten.load(std::memory_order_acquire);
            lock::waitLock(ix_.fd_, lock::kBase, 1, lock::Kind::Read);
            held_ = true;
            try {
                ix_.refreshIfChanged();
            } catch (...) {
                lock::unlock(ix_.fd_, lock::kBase, 1);
                throw;
            }
            // Every cached page is now the file's page: the version read under the lock is
            // the one they were read at.
            ix_.validated_ = true;
            ix_.validatedAt_ = std::chrono::steady_clock::now();
            ix_.validatedChanges_ = changes;
        }
    }
    ~ReadGuard() {
        if (held_) lock::unlock(ix_.fd_, lock::kBase, 1);
    }

private:
    NtxIndex& ix_;
    bool held_ = false;
};

// ---------------------------------------------------------------- build

void KeyColumns::copy(std::uint32_t row, std::size_t offset, std::size_t len, char* out) const {
    for (const Part& p : parts) {
        if (len == 0) return;
        if (offset >= p.width) {
            offset -= p.width;
            continue;
        }
        const std::size_t n = std::min<std::size_t>(p.width - offset, len);
        std::memcpy(out, p.base + std::size_t(row) * p.width + offset, n);
        out += n;
        len -= n;
        offset = 0;
    }
}

namespace {

// An entry being sorted: 20 bytes of its key (from some offset on) read big-endian, and
// its position in the rows given, which settles equal keys.
struct SortItem {
    std::uint64_t a, b;
    std::uint32_t c, pos;
};

bool operator<(const SortItem& x, const SortItem& y) {
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    if (x.c != y.c) return x.c < y.c;
    return x.pos < y.pos;
}

bool sameBytes(const SortItem& x, const SortItem& y) { return x.a == y.a && x.b == y.b && x.c == y.c; }

constexpr std::size_t kInline = 20;

std::uint64_t be64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

void load(SortItem& it, const KeyColumns& keys, std::uint32_t row, std::size_t offset) {
    unsigned char buf[kInline] = {};
    if (offset < keys.size)
        keys.copy(row, offset, std::min<std::size_t>(kInline, keys.size - offset), reinterpret_cast<char*>(buf));
    it.a = be64(buf);
    it.b = be64(buf + 8);
    it.c = (std::uint32_t(buf[16]) << 24) | (std::uint32_t(buf[17]) << 16) | (std::uint32_t(buf[18]) << 8) | buf[19];
}

// Sorts the runs of items that agree on their key's first `offset` bytes by the bytes
// after them, 20 at a time.
void refine(std::vector<SortItem>& items, std::size_t lo, std::size_t hi, std::size_t offset, const KeyColumns& keys,
            const std::vector<std::uint32_t>& rows) {
    for (std::size_t i = lo; i < hi; ++i) load(items[i], keys, rows[items[i].pos], offset);
    std::sort(items.begin() + static_cast<long>(lo), items.begin() + static_cast<long>(hi));
    if (offset + kInline >= keys.size) return;
    for (std::size_t i = lo; i < hi;) {
        std::size_t j = i + 1;
        while (j < hi && sameBytes(items[i], items[j])) ++j;
        if (j - i > 1) refine(items, i, j, offset + kInline, keys, rows);
        i = j;
    }
}

// Writes the pages of an index file in order, in moderate pieces: one huge write leaves
// the file's cached pages in large blocks, and every later 1 KB page update then costs
// several times more.
class PageWriter {
public:
    PageWriter(int fd) : fd_(fd) { buf_.reserve(kChunk); }
    // The offset the page gets.
    std::uint32_t put(const unsigned char* page) {
        const std::uint32_t off = next_;
        buf_.insert(buf_.end(), page, page + NtxIndex::kPageSize);
        next_ += NtxIndex::kPageSize;
        if (buf_.size() >= kChunk) flush();
        return off;
    }
    void flush() {
        if (buf_.empty() || !ok_) return;
        ok_ = writeAll(fd_, buf_.data(), buf_.size(), static_cast<off_t>(written_));
        written_ += buf_.size();
        buf_.clear();
    }
    bool ok() const { return ok_; }

private:
    static constexpr std::size_t kChunk = 64 * 1024;
    int fd_;
    std::vector<unsigned char> buf_;
    std::size_t written_ = NtxIndex::kPageSize;  // the header page goes first, written last
    std::uint32_t next_ = NtxIndex::kPageSize;
    bool ok_ = true;
};

}  // namespace

void NtxIndex::build(const std::string& path, const std::string& keyExpr, const std::string& forExpr,
                     std::uint16_t keySize, std::uint16_t keyDec, const std::vector<char>& keys,
                     const std::vector<std::uint32_t>& recnos) {
    if (keySize == 0 || keySize > kMaxKeySize)
        throw StoreError(ErrorKind::Expression,
                         "La clave " + keyExpr + " tiene un largo no admitido (" + std::to_string(keySize) + ")");
    KeyColumns columns;
    columns.parts.push_back({keys.data(), keySize});
    columns.size = keySize;
    // Rows by record number, so that equal keys come in record order.
    std::vector<std::uint32_t> rows(recnos.size());
    std::iota(rows.begin(), rows.end(), 0u);
    if (!std::is_sorted(recnos.begin(), recnos.end()))
        std::stable_sort(rows.begin(), rows.end(),
                         [&](std::uint32_t x, std::uint32_t y) { return recnos[x] < recnos[y]; });
    writeSorted(path, keyExpr, forExpr, keyDec, columns, sortRows(columns, std::move(rows)), recnos.data());
}

std::vector<std::uint32_t> NtxIndex::sortRows(const KeyColumns& keys, std::vector<std::uint32_t> rows, bool parallel) {
    const std::size_t n = rows.size();
    std::vector<SortItem> items(n);
    for (std::size_t i = 0; i < n; ++i) {
        load(items[i], keys, rows[i], 0);
        items[i].pos = static_cast<std::uint32_t>(i);
    }
    // Sorted by the first 20 key bytes (the whole key of most orders), in two halves at
    // once when a second thread may help, then merged.
    constexpr std::size_t kParallelFrom = 1u << 16;
    if (parallel && n >= kParallelFrom) {
        const auto mid = items.begin() + static_cast<long>(n / 2);
        std::thread other([&] { std::sort(items.begin(), mid); });
        try {
            std::sort(mid, items.end());
        } catch (...) {
            other.join();
            throw;
        }
        other.join();
        std::inplace_merge(items.begin(), mid, items.end());
    } else {
        std::sort(items.begin(), items.end());
    }
    if (keys.size > kInline) {
        for (std::size_t i = 0; i < n;) {
            std::size_t j = i + 1;
            while (j < n && sameBytes(items[i], items[j])) ++j;
            if (j - i > 1) refine(items, i, j, kInline, keys, rows);
            i = j;
        }
    }
    std::vector<std::uint32_t> sorted(n);
    for (std::size_t i = 0; i < n; ++i) sorted[i] = rows[items[i].pos];
    return sorted;
}

void NtxIndex::writeSorted(const std::string& path, const std::string& keyExpr, const std::string& forExpr,
                           std::uint16_t keyDec, const KeyColumns& keys, const std::vector<std::uint32_t>& sorted,
                           const std::uint32_t* recnoOf) {
    const std::uint16_t keySize = keys.size;
    if (keySize == 0 || keySize > kMaxKeySize)
        throw StoreError(ErrorKind::Expression,
                         "La clave " + keyExpr + " tiene un largo no admitido (" + std::to_string(keySize) + ")");
    if (keyExpr.size() > kMaxExpr || forExpr.size() > kMaxExpr)
        throw StoreError(ErrorKind::Expression, "Expresión de índice demasiado larga: " + keyExpr);
    const std::size_t n = sorted.size();
    const std::uint16_t maxKeys = maxKeysFor(keySize);
    const std::uint16_t itemSize = keySize + 8;
    const std::uint32_t base = 2 + 2u * (maxKeys + 1u);

    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw StoreError(ErrorKind::Io, "No se pudo crear el índice " + path + ": " + reason(errno));
    PageWriter out(fd);

    // A page with its item offsets and no entries.
    Page blank{};
    for (int i = 0; i <= maxKeys; ++i) put16(blank.data() + 2 + 2 * i, base + static_cast<std::uint32_t>(i) * itemSize);
    auto item = [&](Page& p, int i) { return p.data() + base + static_cast<std::uint32_t>(i) * itemSize; };
    auto entry = [&](Page& p, int i, std::size_t at, std::uint32_t leftKid) {
        unsigned char* it = item(p, i);
        put32(it, leftKid);
        const std::uint32_t row = sorted[at];
        put32(it + 4, recnoOf ? recnoOf[row] : row + 1);
        keys.copy(row, 0, keySize, reinterpret_cast<char*>(it + 8));
    };
    // The tree is laid out top-down with every leaf at the same depth: a subtree of
    // height h holds at most (maxKeys+1)^h - 1 entries, and a branch spreads its entries
    // as evenly as it can over the fewest children that hold them, with one entry
    // between each two children. So every branch has at least one key and every page
    // below the root at least one entry, whatever the number of entries. Pages are
    // written children first, entries in key order.
    auto capacity = [&](int h) {
        std::uint64_t c = 1;
        for (int i = 0; i < h && c <= n; ++i) c *= std::uint64_t(maxKeys) + 1;
        return c - 1;
    };
    std::function<std::uint32_t(std::size_t, std::size_t, int)> make = [&](std::size_t lo, std::size_t hi,
                                                                           int h) -> std::uint32_t {
        Page p = blank;
        int count = 0;
        if (h == 1) {
            for (std::size_t i = lo; i < hi; ++i) entry(p, count++, i, 0);
        } else {
            const std::size_t total = hi - lo;
            const std::uint64_t sub = capacity(h - 1);
            const std::size_t kids = std::max<std::size_t>(2, static_cast<std::size_t>((total + 1 + sub) / (sub + 1)));
            const std::size_t entries = total - (kids - 1), each = entries / kids, extra = entries % kids;
            std::size_t at = lo;
            for (std::size_t c = 0; c < kids; ++c) {
                const std::size_t size = each + (c < extra ? 1 : 0);
                const std::uint32_t kid = make(at, at + size, h - 1);
                at += size;
                if (c + 1 < kids) entry(p, count++, at++, kid);
                else put32(item(p, count), kid);
            }
        }
        put16(p.data(), static_cast<std::uint32_t>(count));
        return out.put(p.data());
    };
    int height = 1;
    while (capacity(height) < n) ++height;
    const std::uint32_t child = make(0, n, height);
    out.flush();
    Page head;
    fillHeader(head.data(), keyExpr, forExpr, 1, child, 0, keySize, keyDec, tagName(path));
    bool ok = out.ok() && writeAll(fd, head.data(), head.size(), 0);
    int err = errno;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        if (ok) err = errno;
        ::unlink(tmp.c_str());
        throw StoreError(ErrorKind::Io, "No se pudo grabar el índice " + path + ": " + reason(err));
    }
}

// ---------------------------------------------------------------- open

NtxIndex::NtxIndex(const std::string& path, bool shared) : path_(path), shared_(shared) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0 && (errno == EACCES || errno == EROFS)) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);  // read only
    if (fd_ < 0) {
        int err = errno;
        if (err == ENOENT) throw StoreError(ErrorKind::NotFound, "No existe el índice " + path);
        throw StoreError(ErrorKind::Io, "No se pudo abrir el índice " + path + ": " + reason(err));
    }
    try {
        if (shared_) lock::waitLock(fd_, lock::kBase, 1, lock::Kind::Read);
        readHeader();
        if (shared_) lock::unlock(fd_, lock::kBase, 1);
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

NtxIndex::~NtxIndex() {
    if (fd_ >= 0) ::close(fd_);
}

void NtxIndex::damaged(const std::string& what) const {
    throw StoreError(ErrorKind::Damaged, "El índice " + path_ + " está dañado (" + what +
                                             "); vuelva a generar los índices");
}

void NtxIndex::ioFailed(const char* what) const {
    int err = errno;
    throw StoreError(ErrorKind::Io, std::string("No se pudo ") + what + " el índice " + path_ + ": " + reason(err) +
                                        "; vuelva a generar los índices si el problema persiste");
}

bool NtxIndex::pageOffset(std::uint32_t off) const {
    return off != 0 && off % kPageSize == 0 && static_cast<std::uint64_t>(off) + kPageSize <= fileEnd_;
}

// Every field of the header is checked against the limits of the format and the
// size of the file before any page is read: key size and decimals, the page layout
// they imply, the root and the head of the free-page list.
void NtxIndex::readHeader() {
    unsigned char h[kPageSize];
    ssize_t got = readAll(fd_, h, kPageSize, 0);
    if (got < 0) ioFailed("leer");
    if (got != static_cast<ssize_t>(kPageSize)) damaged("cabecera incompleta");
    std::uint16_t sig = get16(h);
    if (sig != 0x0006 && sig != 0x0007 && sig != 0x0003 && sig != 0x0004) damaged("firma desconocida");
    version_ = get16(h + 2);
    root_ = get32(h + 4);
    freeHead_ = get32(h + 8);
    itemSize_ = get16(h + 12);
    keySize_ = get16(h + 14);
    keyDec_ = get16(h + 16);
    maxKeys_ = get16(h + 18);
    half_ = get16(h + 20);
    if (keySize_ == 0 || keySize_ > kMaxKeySize || itemSize_ != keySize_ + 8 || maxKeys_ < 2 ||
        2u + (maxKeys_ + 1u) * (keySize_ + 10u) > kPageSize)
        damaged("tamaños de clave inválidos");
    // A numeric key holds its decimals inside its width, and no more than the decimal
    // arithmetic carries.
    if (keyDec_ > kMaxKeyDecimals || keyDec_ >= keySize_) damaged("decimales de clave inválidos");
    if (half_ == 0 || half_ > maxKeys_) half_ = maxKeys_ / 2;
    struct stat st;
    if (::fstat(fd_, &st) != 0) damaged("no se puede examinar");
    if (st.st_size > kMaxFile) damaged("archivo demasiado grande");
    fileEnd_ = static_cast<std::uint32_t>(st.st_size);
    if (!pageOffset(root_)) damaged("página raíz inválida");
    if (freeHead_ != 0 && !pageOffset(freeHead_)) damaged("lista de páginas libres inválida");
    auto text = [&](const unsigned char* p) {
        std::size_t n = 0;
        while (n < kMaxExpr && p[n]) ++n;
        return std::string(reinterpret_cast<const char*>(p), n);
    };
    keyExpr_ = text(h + 22);
    forExpr_ = text(h + 282);
    if (keyExpr_.empty()) damaged("sin expresión de clave");
}

void NtxIndex::refreshIfChanged() {
    unsigned char h[2];
    ssize_t got = readAll(fd_, h, 2, 2);
    if (got < 0) ioFailed("leer");
    if (got != 2) damaged("cabecera ilegible");
    if (get16(h) != version_) {
        cache_.clear();
        cursor_ = {};
        readHeader();
    }
}

void NtxIndex::beginUpdate() {
    if (updateDepth_++ > 0) return;
    if (shared_) {
        lock::waitLock(fd_, lock::kBase, 1, lock::Kind::Write);
        try {
            refreshIfChanged();
        } catch (...) {
            --updateDepth_;
            lock::unlock(fd_, lock::kBase, 1);
            throw;
        }
    }
    startEnd_ = fileEnd_;
    put16(headerBefore_.data(), version_);
    put32(headerBefore_.data() + 2, root_);
    put32(headerBefore_.data() + 6, freeHead_);
}

void NtxIndex::endUpdate() {
    if (updateDepth_ <= 0) throw StoreError(ErrorKind::Usage, "Fin de actualización sin inicio en el índice " + path_);
    if (--updateDepth_ > 0) return;
    try {
        writeBack();
    } catch (...) {
        if (shared_) lock::unlock(fd_, lock::kBase, 1);
        throw;
    }
    if (shared_) lock::unlock(fd_, lock::kBase, 1);
}

void NtxIndex::cancelUpdate() {
    if (updateDepth_ <= 0) return;
    updateDepth_ = 1;
    abandonUpdate();
}

// After a failed change the cached pages may be half changed: drop them, release the
// lock and read the header again, so that the next reader sees the file as it is.
void NtxIndex::abandonUpdate() {
    dropChanges();
    if (updateDepth_ > 0) --updateDepth_;
    if (updateDepth_ == 0 && shared_) lock::unlock(fd_, lock::kBase, 1);
    readHeader();
}

void NtxIndex::dropChanges() {
    validated_ = false;
    cache_.clear();
    dirty_.clear();
    before_.clear();
    taken_.clear();
    cursor_ = {};
    headerDirty_ = false;
}

// The changed pages first, the header (root, free list, version) last: readers on
// other workstations take the new pages only when the version changes. When a write
// fails, the pages already written get their former bytes back and pages added at
// the end are cut off, so the file is the index it was before the update.
void NtxIndex::writeBack() {
    std::vector<std::uint32_t> written;
    bool headerWritten = false;
    auto fail = [&]() {
        int err = errno;
        for (std::uint32_t off : written) {
            auto b = before_.find(off);
            if (b != before_.end()) writeAll(fd_, b->second.data(), kPageSize, off);
        }
        if (headerWritten) writeAll(fd_, headerBefore_.data(), headerBefore_.size(), 2);
        if (fileEnd_ > startEnd_) truncateTo(fd_, startEnd_);
        dropChanges();
        errno = err;
        try {
            readHeader();
        } catch (const StoreError&) {
        }
        errno = err;
        ioFailed("grabar");
    };
    std::vector<std::uint32_t> order(dirty_.begin(), dirty_.end());
    std::sort(order.begin(), order.end());
    for (std::uint32_t off : order) {
        written.push_back(off);  // a short write changes part of the page
        if (!writeAll(fd_, cache_.at(off).data(), kPageSize, off)) fail();
    }
    bool any = !dirty_.empty() || headerDirty_;
    dirty_.clear();
    before_.clear();
    taken_.clear();
    if (!any) return;
    ++version_;
    unsigned char h[10];
    put16(h, version_);
    put32(h + 2, root_);
    put32(h + 6, freeHead_);
    if (!writeAll(fd_, h, sizeof h, 2)) {
        // Part of the header may have reached the disk: it gets its former bytes back too.
        headerWritten = true;
        fail();
    }
    headerDirty_ = false;
    g_changesWritten.fetch_add(1, std::memory_order_release);
}

// ---------------------------------------------------------------- pages

// A page as the file holds it, unchecked (free pages hold only a link).
NtxIndex::Page NtxIndex::rawPage(std::uint32_t off) {
    if (!pageOffset(off)) damaged("referencia a página " + std::to_string(off));
    Page p;
    ssize_t got = readAll(fd_, p.data(), kPageSize, off);
    if (got < 0) ioFailed("leer");
    if (got != static_cast<ssize_t>(kPageSize)) damaged("página " + std::to_string(off) + " ilegible");
    return p;
}

// A tree page, checked when it is read: its key count and item positions lie inside
// the page, and it is a leaf (no children) or a branch (a child for every slot).
// Everything that walks the tree relies on this. A branch without keys (one child)
// is walkable: earlier versions of the index build left one at the end of the tree
// for some numbers of entries, and such files must keep working.
const NtxIndex::Page& NtxIndex::page(std::uint32_t off) {
    auto it = cache_.find(off);
    if (it != cache_.end()) return it->second;
    Page p = rawPage(off);
    const std::string where = "página " + std::to_string(off);
    int n = get16(p.data());
    if (n > maxKeys_) damaged(where + " con demasiadas claves");
    for (int i = 0; i <= n; ++i) {
        std::uint32_t o = get16(p.data() + 2 + 2 * i);
        if (o < 2 + 2u * (n + 1u) || o + itemSize_ > kPageSize) damaged(where + " con posiciones inválidas");
    }
    int zeros = 0;
    for (int i = 0; i <= n; ++i) zeros += get32(p.data() + get16(p.data() + 2 + 2 * i)) == 0;
    if (zeros != 0 && zeros != n + 1) damaged(where + " mezcla hojas y ramas");
    return cache_.emplace(off, p).first->second;
}

NtxIndex::Page& NtxIndex::pageForWrite(std::uint32_t off) {
    const Page& p = page(off);
    if (!dirty_.count(off) && !before_.count(off) && off < startEnd_) before_.emplace(off, p);
    dirty_.insert(off);
    return cache_.at(off);
}

int NtxIndex::count(const Page& p) const { return get16(p.data()); }
const unsigned char* NtxIndex::item(const Page& p, int i) const { return p.data() + get16(p.data() + 2 + 2 * i); }
std::uint32_t NtxIndex::kid(const Page& p, int i) const { return get32(item(p, i)); }
std::uint32_t NtxIndex::rec(const Page& p, int i) const { return get32(item(p, i) + 4); }
const char* NtxIndex::keyAt(const Page& p, int i) const { return reinterpret_cast<const char*>(item(p, i) + 8); }

void NtxIndex::copyEntry(const Page& p, int i, IndexPos& out) const {
    out.key.assign(keyAt(p, i), keySize_);
    out.recno = rec(p, i);
}

// A free page holds the link to the next free page in its first four bytes and
// nothing else.
bool NtxIndex::freeLink(const Page& p, std::uint32_t& next) const {
    next = get32(p.data());
    for (std::size_t i = 4; i < kPageSize; ++i)
        if (p[i] != 0) return false;
    return next == 0 || pageOffset(next);
}

std::uint32_t NtxIndex::allocPage() {
    std::uint32_t off;
    if (freeHead_ != 0) {
        // A damaged list could hand out a page that the tree still uses: take only
        // pages that look free, and each page once.
        off = freeHead_;
        if (!pageOffset(off) || !taken_.insert(off).second) damaged("lista de páginas libres inválida");
        auto cached = cache_.find(off);  // freed earlier in this update, or a tree page: see below
        Page p = cached != cache_.end() ? cached->second : rawPage(off);
        std::uint32_t next;
        if (!freeLink(p, next)) damaged("la página libre " + std::to_string(off) + " no está libre");
        if (cached == cache_.end() && off < startEnd_) before_.emplace(off, p);
        freeHead_ = next;
        cache_[off].fill(0);
    } else {
        if (shared_) {  // another workstation may have grown the file since we looked
            struct stat st;
            if (::fstat(fd_, &st) == 0 && static_cast<std::uint32_t>(st.st_size) > fileEnd_)
                fileEnd_ = static_cast<std::uint32_t>(st.st_size);
        }
        off = fileEnd_;
        fileEnd_ += kPageSize;
        cache_[off].fill(0);
    }
    headerDirty_ = true;
    dirty_.insert(off);
    return off;
}

void NtxIndex::freePage(std::uint32_t off) {
    taken_.erase(off);
    Page& p = pageForWrite(off);
    p.fill(0);
    put32(p.data(), freeHead_);
    freeHead_ = off;
    headerDirty_ = true;
}

NtxIndex::Node NtxIndex::decode(std::uint32_t off) {
    const Page& p = page(off);
    Node node;
    node.n = count(p);
    node.keys.resize(std::size_t(node.n) * keySize_);
    node.recs.resize(node.n);
    node.kids.resize(node.n + 1);
    for (int i = 0; i <= node.n; ++i) {
        node.kids[i] = kid(p, i);
        if (i < node.n) {
            node.recs[i] = rec(p, i);
            std::memcpy(node.keys.data() + std::size_t(i) * keySize_, keyAt(p, i), keySize_);
        }
    }
    return node;
}

void NtxIndex::encode(std::uint32_t off, const Node& node) {
    Page& p = pageForWrite(off);
    p.fill(0);
    put16(p.data(), static_cast<std::uint32_t>(node.n));
    std::uint32_t base = 2 + 2u * (maxKeys_ + 1u);
    for (int i = 0; i <= maxKeys_; ++i) put16(p.data() + 2 + 2 * i, base + static_cast<std::uint32_t>(i) * itemSize_);
    for (int i = 0; i <= node.n; ++i) {
        unsigned char* it = p.data() + base + static_cast<std::uint32_t>(i) * itemSize_;
        put32(it, node.kids.empty() ? 0 : node.kids[i]);
        if (i < node.n) {
            put32(it + 4, node.recs[i]);
            std::memcpy(it + 8, node.keys.data() + std::size_t(i) * keySize_, keySize_);
        }
    }
}

// ---------------------------------------------------------------- search

int NtxIndex::compareFull(const Page& p, int i, const char* key, std::uint32_t recno) const {
    int c = std::memcmp(keyAt(p, i), key, keySize_);
    if (c != 0) return c;
    std::uint32_t r = rec(p, i);
    return r < recno ? -1 : (r > recno ? 1 : 0);
}

// One descent that finds both the first entry for which atOrAfter holds and the
// last entry for which it does not (atOrAfter must be monotonic in index order).
template <class Pred>
void NtxIndex::search(Pred atOrAfter, IndexPos* firstTrue, bool* haveFirst, IndexPos* lastFalse, bool* haveLast) {
    ReadGuard guard(*this);
    searchHeld(atOrAfter, firstTrue, haveFirst, lastFalse, haveLast);
}

// The descent itself, with the read lock already held. Remembers the page and slot of
// the answer it gives, so that the next step along a leaf needs no descent.
template <class Pred>
void NtxIndex::searchHeld(Pred atOrAfter, IndexPos* firstTrue, bool* haveFirst, IndexPos* lastFalse,
                          bool* haveLast) {
    if (haveFirst) *haveFirst = false;
    if (haveLast) *haveLast = false;
    Cursor first, last;
    std::uint32_t off = root_;
    for (int depth = 0; off != 0; ++depth) {
        if (depth > kMaxDepth) damaged("ciclo entre páginas");
        const Page& p = page(off);
        int lo = 0, hi = count(p);
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (atOrAfter(p, mid)) hi = mid;
            else lo = mid + 1;
        }
        std::uint32_t down = kid(p, lo);
        if (lo < count(p) && firstTrue) {
            copyEntry(p, lo, *firstTrue);
            *haveFirst = true;
            first = {down == 0 ? off : 0, lo};
        }
        if (lo > 0 && lastFalse) {
            copyEntry(p, lo - 1, *lastFalse);
            *haveLast = true;
            last = {down == 0 ? off : 0, lo - 1};
        }
        off = down;
    }
    if (firstTrue) cursor_ = *haveFirst ? first : Cursor{};
    else if (lastFalse) cursor_ = *haveLast ? last : Cursor{};
}

// Is the cursor on the entry (key, recno) of a leaf?
bool NtxIndex::cursorOn(const std::string& key, std::uint32_t recno) {
    if (cursor_.page == 0) return false;
    auto it = cache_.find(cursor_.page);
    if (it == cache_.end()) return false;
    const Page& p = it->second;
    return cursor_.index < count(p) && kid(p, 0) == 0 && compareFull(p, cursor_.index, key.data(), recno) == 0;
}

bool NtxIndex::first(IndexPos& out) {
    bool have;
    search([](const Page&, int) { return true; }, &out, &have, nullptr, nullptr);
    return have;
}

bool NtxIndex::last(IndexPos& out) {
    bool have;
    search([](const Page&, int) { return false; }, nullptr, nullptr, &out, &have);
    return have;
}

bool NtxIndex::seekPrefix(const char* key, std::size_t len, bool greater, IndexPos& out) {
    if (len > keySize_) len = keySize_;
    bool have;
    search(
        [&](const Page& p, int i) {
            int c = std::memcmp(keyAt(p, i), key, len);
            return greater ? c > 0 : c >= 0;
        },
        &out, &have, nullptr, nullptr);
    return have;
}

bool NtxIndex::lastAtOrBefore(const char* key, std::size_t len, IndexPos& out) {
    if (len > keySize_) len = keySize_;
    bool have;
    search([&](const Page& p, int i) { return std::memcmp(keyAt(p, i), key, len) > 0; }, nullptr, nullptr, &out,
           &have);
    return have;
}

// Are the cached pages still the file's pages without a look at it? Always in exclusive
// use and inside an update (the lock is held); when shared, for a short while after the
// header's version was checked under the read lock, as long as this process has written
// no index change since.
bool NtxIndex::cacheCurrent() const {
    if (!shared_ || updateDepth_ > 0) return true;
    return validated_ && validatedChanges_ == g_changesWritten.load(std::memory_order_acquire) &&
           std::chrono::steady_clock::now() - validatedAt_ < g_validatedLife;
}

void NtxIndex::setValidatedLife(std::chrono::steady_clock::duration life) { g_validatedLife = life; }

// One step from the entry the cursor stands on to its neighbour in the same leaf, when
// the cursor stands on `from` and the neighbour exists; false otherwise (nothing moved).
bool NtxIndex::stepInLeaf(const IndexPos& from, bool forward, IndexPos& out) {
    if (cursor_.page == 0 || from.key.size() != keySize_) return false;
    auto it = cache_.find(cursor_.page);
    if (it == cache_.end()) return false;
    const Page& p = it->second;
    const int n = count(p), i = cursor_.index, j = forward ? i + 1 : i - 1;
    if (i >= n || j < 0 || j >= n || kid(p, 0) != 0 || compareFull(p, i, from.key.data(), from.recno) != 0)
        return false;
    // In a sound leaf the neighbour lies on the side of the step; anything else means the
    // page is out of order, and walking on could go round for ever.
    const int c = compareFull(p, j, keyAt(p, i), rec(p, i));
    if (forward ? c <= 0 : c >= 0) damaged("claves fuera de orden");
    cursor_.index = j;
    copyEntry(p, j, out);
    return true;
}

// A step along a leaf is served from the cached leaf while it is current (see
// cacheCurrent); a step off the leaf, or after that while, checks the header's version
// under the read lock first and descends from the root, reading the pages that changed.
bool NtxIndex::next(const IndexPos& from, IndexPos& out) {
    if (cacheCurrent() && stepInLeaf(from, true, out)) return true;
    std::string key = from.key;  // out may be from itself
    key.resize(keySize_, ' ');
    const std::uint32_t recno = from.recno;
    ReadGuard guard(*this);
    if (cursorOn(key, recno)) {
        const Page& p = cache_.at(cursor_.page);
        if (cursor_.index + 1 < count(p)) {
            copyEntry(p, ++cursor_.index, out);
            if (comparePos(out, key, recno) <= 0) damaged("claves fuera de orden");
            return true;
        }
    }
    bool have;
    searchHeld([&](const Page& p, int i) { return compareFull(p, i, key.data(), recno) > 0; }, &out, &have, nullptr,
               nullptr);
    // In a sound tree the entry found lies after the position; anything else means the
    // pages are out of order, and walking on could go round for ever.
    if (have && comparePos(out, key, recno) <= 0) damaged("claves fuera de orden");
    return have;
}

bool NtxIndex::prev(const IndexPos& from, IndexPos& out) {
    if (cacheCurrent() && stepInLeaf(from, false, out)) return true;
    std::string key = from.key;  // out may be from itself
    key.resize(keySize_, ' ');
    const std::uint32_t recno = from.recno;
    ReadGuard guard(*this);
    if (cursorOn(key, recno) && cursor_.index > 0) {
        copyEntry(cache_.at(cursor_.page), --cursor_.index, out);
        if (comparePos(out, key, recno) >= 0) damaged("claves fuera de orden");
        return true;
    }
    bool have;
    searchHeld([&](const Page& p, int i) { return compareFull(p, i, key.data(), recno) >= 0; }, nullptr, nullptr,
               &out, &have);
    if (have && comparePos(out, key, recno) >= 0) damaged("claves fuera de orden");
    return have;
}

int NtxIndex::comparePos(const IndexPos& e, const std::string& key, std::uint32_t recno) const {
    int c = std::memcmp(e.key.data(), key.data(), keySize_);
    if (c != 0) return c;
    return e.recno < recno ? -1 : (e.recno > recno ? 1 : 0);
}

// ---------------------------------------------------------------- update

// One more page on the way down from the root: the walk must not come back to a
// page it has passed (a cycle) nor go deeper than any sound tree does.
void NtxIndex::enter(const std::vector<Step>& path, std::uint32_t off) const {
    if (path.size() >= static_cast<std::size_t>(kMaxDepth)) damaged("ciclo entre páginas");
    for (const Step& s : path)
        if (s.page == off) damaged("ciclo entre páginas");
}

// A leaf with room takes an entry in place, as the format intends: the item slot past
// the last one in use receives it and the offset table is shifted by one. False when
// the leaf is full (the caller splits).
bool NtxIndex::insertInLeaf(const Step& at, const char* key, std::uint32_t recno) {
    const int n = count(page(at.page));
    if (n >= maxKeys_) return false;
    Page& p = pageForWrite(at.page);
    unsigned char* table = p.data() + 2;
    const std::uint32_t slot = get16(table + 2 * (n + 1));
    if (slot < 2 + 2u * (maxKeys_ + 1u) || slot + itemSize_ > kPageSize)
        damaged("página " + std::to_string(at.page) + " con posiciones inválidas");
    for (int i = 0; i <= n; ++i)
        if (get16(table + 2 * i) == slot) damaged("página " + std::to_string(at.page) + " con posiciones repetidas");
    std::memmove(table + 2 * (at.index + 1), table + 2 * at.index, 2 * std::size_t(n + 1 - at.index));
    put16(table + 2 * at.index, slot);
    unsigned char* it = p.data() + slot;
    put32(it, 0);
    put32(it + 4, recno);
    std::memcpy(it + 8, key, keySize_);
    put16(p.data(), static_cast<std::uint32_t>(n + 1));
    return true;
}

void NtxIndex::insert(const char* key, std::uint32_t recno) {
    beginUpdate();
    cursor_ = {};
    try {
        std::vector<Step> path;
        std::uint32_t off = root_;
        for (;;) {
            enter(path, off);
            const Page& p = page(off);
            int lo = 0, hi = count(p);
            while (lo < hi) {
                int mid = (lo + hi) / 2;
                if (compareFull(p, mid, key, recno) > 0) hi = mid;
                else lo = mid + 1;
            }
            path.push_back({off, lo});
            std::uint32_t k = kid(p, lo);
            if (k == 0) break;
            off = k;
        }
        if (insertInLeaf(path.back(), key, recno)) path.clear();  // taken in place: nothing to split
        // Insert into the full leaf; split upward while a page overflows.
        std::vector<char> upKey(key, key + keySize_);
        std::uint32_t upRec = recno, upRight = 0;
        for (int level = static_cast<int>(path.size()) - 1; level >= 0; --level) {
            Node node = decode(path[level].page);
            int at = path[level].index;
            bool leaf = node.leaf();
            node.keys.insert(node.keys.begin() + std::ptrdiff_t(at) * keySize_, upKey.begin(), upKey.end());
            node.recs.insert(node.recs.begin() + at, upRec);
            node.kids.insert(node.kids.begin() + at + 1, leaf ? 0 : upRight);
            ++node.n;
            if (node.n <= maxKeys_) {
                encode(path[level].page, node);
                break;
            }
            int h = node.n / 2;
            Node left, right;
            left.n = h;
            left.keys.assign(node.keys.begin(), node.keys.begin() + std::ptrdiff_t(h) * keySize_);
            left.recs.assign(node.recs.begin(), node.recs.begin() + h);
            left.kids.assign(node.kids.begin(), node.kids.begin() + h + 1);
            right.n = node.n - h - 1;
            right.keys.assign(node.keys.begin() + std::ptrdiff_t(h + 1) * keySize_, node.keys.end());
            right.recs.assign(node.recs.begin() + h + 1, node.recs.end());
            right.kids.assign(node.kids.begin() + h + 1, node.kids.end());
            upKey.assign(node.keys.begin() + std::ptrdiff_t(h) * keySize_,
                         node.keys.begin() + std::ptrdiff_t(h + 1) * keySize_);
            upRec = node.recs[h];
            encode(path[level].page, left);
            upRight = allocPage();
            encode(upRight, right);
            if (level == 0) {
                Node root;
                root.n = 1;
                root.keys = upKey;
                root.recs = {upRec};
                root.kids = {path[0].page, upRight};
                root_ = allocPage();
                encode(root_, root);
                headerDirty_ = true;
                break;
            }
        }
    } catch (...) {
        abandonUpdate();
        throw;
    }
    endUpdate();
}

bool NtxIndex::remove(const char* key, std::uint32_t recno) {
    beginUpdate();
    cursor_ = {};
    bool found = false;
    try {
        std::vector<Step> path;
        std::uint32_t off = root_;
        while (off != 0) {
            enter(path, off);
            const Page& p = page(off);
            int lo = 0, hi = count(p);
            while (lo < hi) {
                int mid = (lo + hi) / 2;
                if (compareFull(p, mid, key, recno) >= 0) hi = mid;
                else lo = mid + 1;
            }
            path.push_back({off, lo});
            if (lo < count(p) && compareFull(p, lo, key, recno) == 0) {
                found = true;
                break;
            }
            off = kid(p, lo);
        }
        if (found) {
            Step hit = path.back();
            Node node = decode(hit.page);
            if (node.leaf()) {
                node.keys.erase(node.keys.begin() + std::ptrdiff_t(hit.index) * keySize_,
                                node.keys.begin() + std::ptrdiff_t(hit.index + 1) * keySize_);
                node.recs.erase(node.recs.begin() + hit.index);
                node.kids.pop_back();
                --node.n;
                encode(hit.page, node);
            } else {
                // Replace with the predecessor, the last entry of the left subtree's rightmost leaf.
                std::uint32_t down = node.kids[hit.index];
                for (;;) {
                    enter(path, down);
                    const Page& p = page(down);
                    path.push_back({down, count(p)});
                    std::uint32_t k = kid(p, count(p));
                    if (k == 0) break;
                    down = k;
                }
                Node leaf = decode(down);
                if (leaf.n == 0) damaged("hoja vacía bajo una rama");
                std::memcpy(node.keys.data() + std::size_t(hit.index) * keySize_,
                            leaf.keys.data() + std::size_t(leaf.n - 1) * keySize_, keySize_);
                node.recs[hit.index] = leaf.recs[leaf.n - 1];
                encode(hit.page, node);
                leaf.keys.resize(std::size_t(leaf.n - 1) * keySize_);
                leaf.recs.pop_back();
                leaf.kids.pop_back();
                --leaf.n;
                encode(down, leaf);
                path.back().index = leaf.n;
            }
            rebalance(path);
        }
    } catch (...) {
        abandonUpdate();
        throw;
    }
    endUpdate();
    return found;
}

// Restores the minimum fill along the path after a removal from its last page.
// path[i].index is the child taken from page i toward page i + 1.
void NtxIndex::rebalance(std::vector<Step>& path) {
    for (std::size_t d = path.size() - 1; d > 0; --d) {
        Node node = decode(path[d].page);
        if (node.n >= half_) return;
        std::uint32_t parentOff = path[d - 1].page;
        Node parent = decode(parentOff);
        int idx = path[d - 1].index;
        // A branch without keys (left by earlier index builds) has no sibling to lend
        // or to merge with: the page stays short, which every walk accepts.
        if (parent.n == 0) return;
        auto keyOf = [&](Node& nd, int i) { return nd.keys.begin() + std::ptrdiff_t(i) * keySize_; };
        if (idx > 0) {
            std::uint32_t leftOff = parent.kids[idx - 1];
            Node left = decode(leftOff);
            if (left.leaf() != node.leaf()) damaged("hojas a distinta profundidad");
            if (left.n > half_) {  // borrow through the parent from the left sibling
                node.keys.insert(node.keys.begin(), keyOf(parent, idx - 1), keyOf(parent, idx));
                node.recs.insert(node.recs.begin(), parent.recs[idx - 1]);
                node.kids.insert(node.kids.begin(), left.kids[left.n]);
                ++node.n;
                std::copy(keyOf(left, left.n - 1), keyOf(left, left.n), keyOf(parent, idx - 1));
                parent.recs[idx - 1] = left.recs[left.n - 1];
                left.keys.resize(std::size_t(left.n - 1) * keySize_);
                left.recs.pop_back();
                left.kids.pop_back();
                --left.n;
                encode(leftOff, left);
                encode(path[d].page, node);
                encode(parentOff, parent);
                return;
            }
        }
        if (idx < parent.n) {
            std::uint32_t rightOff = parent.kids[idx + 1];
            Node right = decode(rightOff);
            if (right.leaf() != node.leaf()) damaged("hojas a distinta profundidad");
            if (right.n > half_) {  // borrow from the right sibling
                node.keys.insert(node.keys.end(), keyOf(parent, idx), keyOf(parent, idx + 1));
                node.recs.push_back(parent.recs[idx]);
                node.kids.push_back(right.kids[0]);
                ++node.n;
                std::copy(keyOf(right, 0), keyOf(right, 1), keyOf(parent, idx));
                parent.recs[idx] = right.recs[0];
                right.keys.erase(right.keys.begin(), right.keys.begin() + keySize_);
                right.recs.erase(right.recs.begin());
                right.kids.erase(right.kids.begin());
                --right.n;
                encode(rightOff, right);
                encode(path[d].page, node);
                encode(parentOff, parent);
                return;
            }
        }
        // Merge with a sibling: left part + separator + right part.
        int sep = idx > 0 ? idx - 1 : idx;
        std::uint32_t leftOff = parent.kids[sep], rightOff = parent.kids[sep + 1];
        Node left = sep == idx ? node : decode(leftOff);
        Node right = sep == idx ? decode(rightOff) : node;
        if (left.leaf() != right.leaf()) damaged("hojas a distinta profundidad");
        if (left.n + 1 + right.n > maxKeys_) damaged("páginas con más claves de las que caben");
        left.keys.insert(left.keys.end(), keyOf(parent, sep), keyOf(parent, sep + 1));
        left.recs.push_back(parent.recs[sep]);
        left.keys.insert(left.keys.end(), right.keys.begin(), right.keys.end());
        left.recs.insert(left.recs.end(), right.recs.begin(), right.recs.end());
        left.kids.insert(left.kids.end(), right.kids.begin(), right.kids.end());
        left.n += 1 + right.n;
        encode(leftOff, left);
        freePage(rightOff);
        parent.keys.erase(keyOf(parent, sep), keyOf(parent, sep + 1));
        parent.recs.erase(parent.recs.begin() + sep);
        parent.kids.erase(parent.kids.begin() + sep + 1);
        --parent.n;
        if (d - 1 == 0 && parent.n == 0) {  // the root emptied: its only child becomes the root
            freePage(parentOff);
            root_ = leftOff;
            headerDirty_ = true;
            return;
        }
        encode(parentOff, parent);
    }
}

// ---------------------------------------------------------------- verify

std::vector<IndexPos> NtxIndex::verify() {
    ReadGuard guard(*this);
    std::vector<IndexPos> out;
    int leafDepth = -1;
    std::unordered_set<std::uint32_t> seen{root_};
    struct Frame {
        std::uint32_t off;
        int i;
        int depth;
        bool descended;
    };
    std::vector<Frame> stack{{root_, 0, 0, false}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        const Page& p = page(f.off);
        int n = count(p);
        if (!f.descended) {
            if (f.i == 0) {
                int zeros = 0;
                for (int i = 0; i <= n; ++i) zeros += kid(p, i) == 0;
                if (zeros != 0 && zeros != n + 1) damaged("página " + std::to_string(f.off) + " mezcla hojas y ramas");
                if (zeros) {
                    if (leafDepth < 0) leafDepth = f.depth;
                    else if (leafDepth != f.depth) damaged("hojas a distinta profundidad");
                }
            }
            f.descended = true;
            std::uint32_t k = kid(p, f.i);
            if (k != 0) {
                if (!seen.insert(k).second) damaged("página " + std::to_string(k) + " referida dos veces");
                int depth = f.depth + 1;
                if (depth > kMaxDepth) damaged("árbol demasiado profundo");
                stack.push_back({k, 0, depth, false});
            }
            continue;
        }
        if (f.i < n) {
            IndexPos e;
            copyEntry(p, f.i, e);
            if (!out.empty()) {
                const IndexPos& b = out.back();
                int c = std::memcmp(b.key.data(), e.key.data(), keySize_);
                if (c > 0 || (c == 0 && b.recno >= e.recno)) damaged("claves fuera de orden");
            }
            out.push_back(std::move(e));
        }
        if (++f.i > n) stack.pop_back();
        else f.descended = false;
    }
    // The free pages: each a page of the file that the tree does not use, listed
    // once, holding nothing but its link; the next update takes them for the tree.
    std::unordered_set<std::uint32_t> free;
    for (std::uint32_t off = freeHead_; off != 0;) {
        if (!pageOffset(off)) damaged("lista de páginas libres con la referencia " + std::to_string(off));
        if (seen.count(off)) damaged("la página libre " + std::to_string(off) + " está en uso en el árbol");
        if (!free.insert(off).second) damaged("ciclo en la lista de páginas libres");
        auto cached = cache_.find(off);
        Page p = cached != cache_.end() ? cached->second : rawPage(off);
        std::uint32_t next;
        if (!freeLink(p, next)) damaged("la página libre " + std::to_string(off) + " no está libre");
        off = next;
    }
    return out;
}

}  // namespace store
