// Index files: one sorted order per file, a B-tree of 1024-byte pages in the
// NTX layout (header page, item slots with child page, record number and key).
//
// Entries are ordered by key bytes, then by record number; duplicate keys are
// allowed. The tree is updated in place. When the index is shared, every read of
// the file holds a shared lock and every update an exclusive lock on the index's
// lock byte, and the header's version counter tells a reader that its cached
// pages are stale. Every positioning (first, last, seek) and every step that
// leaves a leaf checks the version under the lock first; the steps along one leaf
// are served from the cached leaf for a short while after that check (0.1 s), and
// not at all once this process has written an index change since. So a walk sees
// every change written before it began (and before it entered each leaf), and goes
// on from the entry it stands on: it never yields an entry twice nor skips one that
// stayed in the index, whatever changed meanwhile.
//
// A page that leaves the tree joins the free-page list: it is blank but for the
// link to the next free page in its first four bytes, and the header holds the
// head of the list; updates take pages from the list before growing the file.
// Every header field, every page read and every walk (search, insert, remove and
// its predecessor walk, rebalancing, the check) is held to the limits below, so a
// damaged file gives StoreError(Damaged) naming it and never a crash, a loop or a
// write over a page in use.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace store {

struct IndexPos {
    std::string key;
    std::uint32_t recno = 0;
};

// The keys of an index being built, without copying them into one buffer: the key of a
// row is the concatenation of the parts, part p holding `width` bytes at base + row * width
// (an order whose key is several fields keeps each field once for every order that uses it).
struct KeyColumns {
    struct Part {
        const char* base;
        std::uint16_t width;
    };
    std::vector<Part> parts;
    std::uint16_t size = 0;  // the sum of the widths: the key size

    // Copies len bytes of the key of `row`, from byte `offset` on.
    void copy(std::uint32_t row, std::size_t offset, std::size_t len, char* out) const;
};

class NtxIndex {
public:
    static constexpr std::uint32_t kPageSize = 1024;
    static constexpr std::size_t kMaxExpr = 255;
    // Limits that every header, page and walk is held to.
    static constexpr std::uint16_t kMaxKeySize = 256;
    static constexpr std::uint16_t kMaxKeyDecimals = 18;  // what the decimal arithmetic carries
    static constexpr int kMaxDepth = 64;                  // far above any sound tree's height
    static constexpr long long kMaxFile = 0xFFFFFC00LL;   // page offsets are 32-bit
    // How long a shared index serves the steps along a leaf from its cache after it found
    // the cache current (see the top of this file).
    static constexpr std::chrono::milliseconds kValidatedLife{100};
    // Changes that while for every index of the process (tests make it long, or zero so
    // that every step looks at the file).
    static void setValidatedLife(std::chrono::steady_clock::duration life);

    // Writes a new index file from unsorted entries (keys: n * keySize bytes),
    // replacing any file of that name.
    static void build(const std::string& path, const std::string& keyExpr, const std::string& forExpr,
                      std::uint16_t keySize, std::uint16_t keyDecimals, const std::vector<char>& keys,
                      const std::vector<std::uint32_t>& recnos);
    // The two halves of a build, for callers that build several orders at once (one may
    // sort while another writes). sortRows orders rows by key; rows of equal keys keep the
    // order they were given in (give them by record number). With `parallel`, the sort may
    // use a second thread.
    static std::vector<std::uint32_t> sortRows(const KeyColumns& keys, std::vector<std::uint32_t> rows,
                                               bool parallel = false);
    // Writes the index file of rows given in key order, replacing any file of that name
    // only once it is complete; recnoOf(row) is the record number of a row (row + 1 when
    // empty).
    static void writeSorted(const std::string& path, const std::string& keyExpr, const std::string& forExpr,
                            std::uint16_t keyDecimals, const KeyColumns& keys, const std::vector<std::uint32_t>& sorted,
                            const std::uint32_t* recnoOf = nullptr);

    NtxIndex(const std::string& path, bool shared);
    ~NtxIndex();
    NtxIndex(const NtxIndex&) = delete;
    NtxIndex& operator=(const NtxIndex&) = delete;

    const std::string& path() const { return path_; }
    const std::string& keyExpr() const { return keyExpr_; }
    const std::string& forExpr() const { return forExpr_; }
    std::uint16_t keySize() const { return keySize_; }
    std::uint16_t keyDecimals() const { return keyDec_; }

    // Navigation. Each returns false when there is no such entry.
    bool first(IndexPos& out);
    bool last(IndexPos& out);
    // First entry whose leading len bytes are >= (orGreater=false) or > (true) the given bytes.
    bool seekPrefix(const char* key, std::size_t len, bool greater, IndexPos& out);
    // Last entry whose leading len bytes are <= the given bytes.
    bool lastAtOrBefore(const char* key, std::size_t len, IndexPos& out);
    // Entry just after / before the position (key + record number), whether or not
    // the position itself is in the index.
    bool next(const IndexPos& from, IndexPos& out);
    bool prev(const IndexPos& from, IndexPos& out);

    void insert(const char* key, std::uint32_t recno);
    bool remove(const char* key, std::uint32_t recno);

    // Groups several changes under one lock and one header write. Nothing reaches
    // the file before the outermost endUpdate(); when a change inside the group
    // fails, the group's earlier changes are dropped with it and the group still
    // ends with endUpdate() or cancelUpdate(). endUpdate() without a beginUpdate()
    // is a usage error.
    void beginUpdate();
    void endUpdate();
    // Ends the whole group without writing anything (the file stays as it was).
    void cancelUpdate();
    bool updating() const { return updateDepth_ > 0; }

    // Walks the whole tree checking its structure and order, and the free-page
    // list; returns the entries in order. Throws StoreError(Damaged) naming the file
    // on any fault.
    std::vector<IndexPos> verify();

private:
    using Page = std::array<unsigned char, kPageSize>;
    struct Node {
        int n = 0;
        std::vector<char> keys;
        std::vector<std::uint32_t> recs;
        std::vector<std::uint32_t> kids;  // n + 1 children; all 0 in a leaf
        bool leaf() const { return kids.empty() || kids[0] == 0; }
    };
    struct Step {
        std::uint32_t page;
        int index;
    };
    class ReadGuard;

    void readHeader();
    void refreshIfChanged();
    bool pageOffset(std::uint32_t off) const;
    Page rawPage(std::uint32_t off);
    bool freeLink(const Page& p, std::uint32_t& next) const;
    void enter(const std::vector<Step>& path, std::uint32_t off) const;
    void dropChanges();
    [[noreturn]] void ioFailed(const char* what) const;
    const Page& page(std::uint32_t off);
    Page& pageForWrite(std::uint32_t off);
    std::uint32_t allocPage();
    void freePage(std::uint32_t off);
    Node decode(std::uint32_t off);
    void encode(std::uint32_t off, const Node& node);
    bool insertInLeaf(const Step& at, const char* key, std::uint32_t recno);
    int count(const Page& p) const;
    const unsigned char* item(const Page& p, int i) const;
    std::uint32_t kid(const Page& p, int i) const;
    std::uint32_t rec(const Page& p, int i) const;
    const char* keyAt(const Page& p, int i) const;
    void copyEntry(const Page& p, int i, IndexPos& out) const;

    struct Cursor {
        std::uint32_t page = 0;  // a leaf page, 0 when there is no cursor
        int index = 0;
    };
    template <class Pred>
    void search(Pred atOrAfter, IndexPos* firstTrue, bool* haveFirst, IndexPos* lastFalse, bool* haveLast);
    template <class Pred>
    void searchHeld(Pred atOrAfter, IndexPos* firstTrue, bool* haveFirst, IndexPos* lastFalse, bool* haveLast);
    bool cursorOn(const std::string& key, std::uint32_t recno);
    bool cacheCurrent() const;
    bool stepInLeaf(const IndexPos& from, bool forward, IndexPos& out);
    int compareFull(const Page& p, int i, const char* key, std::uint32_t recno) const;
    int comparePos(const IndexPos& e, const std::string& key, std::uint32_t recno) const;
    void rebalance(std::vector<Step>& path);
    void writeBack();
    void abandonUpdate();
    [[noreturn]] void damaged(const std::string& what) const;

    std::string path_;
    bool shared_;
    int fd_ = -1;
    std::string keyExpr_, forExpr_;
    std::uint16_t keySize_ = 0, keyDec_ = 0, itemSize_ = 0, maxKeys_ = 0, half_ = 0;
    std::uint16_t version_ = 0;
    std::uint32_t root_ = 0, freeHead_ = 0, fileEnd_ = 0;
    std::unordered_map<std::uint32_t, Page> cache_;
    std::unordered_set<std::uint32_t> dirty_;
    std::unordered_map<std::uint32_t, Page> before_;  // changed pages as the file holds them
    std::unordered_set<std::uint32_t> taken_;         // pages taken from the free list in this update
    std::uint32_t startEnd_ = 0;                      // the file's end when the update began
    std::array<unsigned char, 10> headerBefore_{};    // version, root and free list then
    int updateDepth_ = 0;
    Cursor cursor_;  // where the last answer came from
    bool headerDirty_ = false;
    // When the cached pages were last found current (the header's version read under the
    // read lock), and the count of this process's index changes then.
    bool validated_ = false;
    std::chrono::steady_clock::time_point validatedAt_{};
    std::uint64_t validatedChanges_ = 0;
};

}  // namespace store
