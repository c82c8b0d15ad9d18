#include "store/ntx.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "helpers.h"
#include "store/error.h"

using namespace store;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

namespace {

using Entry = std::pair<std::string, std::uint32_t>;

std::string keyFor(int v, int size) {
    std::string k = std::to_string(v % 97);  // many duplicates, ties by record number
    k.resize(static_cast<std::size_t>(size), ' ');
    return k;
}

void expectSame(NtxIndex& ix, const std::set<Entry>& model) { testing_support::expectSameEntries(ix, model); }

class NtxModel : public ::testing::TestWithParam<int> {};

// Random inserts and removals agree with an ordered set, through splits,
// borrows, merges and root changes, for short and long keys.
TEST_P(NtxModel, RandomUpdatesMatchAnOrderedSet) {
    const int keySize = GetParam();
    TempDir dir;
    std::string path = dir.file("t.ntx");
    NtxIndex::build(path, "k", "", static_cast<std::uint16_t>(keySize), 0, {}, {});
    NtxIndex ix(path, false);
    std::set<Entry> model;
    std::mt19937 rng(keySize);
    std::uint32_t next = 1;
    for (int step = 0; step < 6000; ++step) {
        bool add = model.empty() || rng() % 100 < (step < 3000 ? 70 : 35);
        if (add) {
            std::string k = keyFor(static_cast<int>(rng()), keySize);
            ix.insert(k.data(), next);
            model.insert({k, next++});
        } else {
            auto it = model.begin();
            std::advance(it, static_cast<long>(rng() % model.size()));
            ASSERT_TRUE(ix.remove(it->first.data(), it->second));
            model.erase(it);
        }
        if (step % 997 == 0) expectSame(ix, model);
    }
    expectSame(ix, model);
    std::string absent = keyFor(1, keySize);
    EXPECT_FALSE(ix.remove(absent.data(), 999999));

    // a fresh open reads the same tree from disk
    NtxIndex again(path, false);
    expectSame(again, model);

    // navigation: next/prev walk the whole order
    IndexPos p;
    ASSERT_TRUE(again.first(p));
    std::size_t n = 1;
    while (again.next(p, p)) ++n;
    EXPECT_EQ(n, model.size());
    EXPECT_EQ(p.key, model.rbegin()->first);
    EXPECT_EQ(p.recno, model.rbegin()->second);
}

INSTANTIATE_TEST_SUITE_P(KeySizes, NtxModel, ::testing::Values(4, 18, 40, 120));

TEST(Ntx, BuildGivesTheSameOrderAsInserts) {
    TempDir dir;
    std::vector<char> keys;
    std::vector<std::uint32_t> recs;
    std::set<Entry> model;
    std::mt19937 rng(7);
    for (std::uint32_t r = 1; r <= 5000; ++r) {
        std::string k = keyFor(static_cast<int>(rng()), 10);
        keys.insert(keys.end(), k.begin(), k.end());
        recs.push_back(r);
        model.insert({k, r});
    }
    NtxIndex::build(dir.file("b.ntx"), "cuenta", "rut # space(11)", 10, 0, keys, recs);
    NtxIndex ix(dir.file("b.ntx"), false);
    EXPECT_EQ(ix.keyExpr(), "cuenta");
    EXPECT_EQ(ix.forExpr(), "rut # space(11)");
    expectSame(ix, model);
    // and it stays a valid tree under further updates
    for (std::uint32_t r = 1; r <= 5000; r += 3) {
        std::string k(keys.data() + (r - 1) * 10, 10);
        ASSERT_TRUE(ix.remove(k.data(), r));
        model.erase({k, r});
    }
    expectSame(ix, model);
}

TEST(Ntx, SeeksByPrefix) {
    TempDir dir;
    std::vector<std::string> codes = {"10        ", "101       ", "1041      ", "104101    ", "104102    ",
                                      "12        ", "42        ", "4212      "};
    std::vector<char> keys;
    std::vector<std::uint32_t> recs;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        keys.insert(keys.end(), codes[i].begin(), codes[i].end());
        recs.push_back(static_cast<std::uint32_t>(i + 1));
    }
    NtxIndex::build(dir.file("p.ntx"), "cuenta", "", 10, 0, keys, recs);
    NtxIndex ix(dir.file("p.ntx"), false);
    IndexPos p;
    ASSERT_TRUE(ix.seekPrefix("104", 3, false, p));
    EXPECT_EQ(p.key, "1041      ");
    ASSERT_TRUE(ix.seekPrefix("104", 3, true, p));
    EXPECT_EQ(p.key, "12        ");
    ASSERT_TRUE(ix.lastAtOrBefore("104", 3, p));
    EXPECT_EQ(p.key, "104102    ");
    ASSERT_TRUE(ix.seekPrefix("10        ", 10, false, p));
    EXPECT_EQ(p.recno, 1u);
    EXPECT_FALSE(ix.seekPrefix("5", 1, false, p));
}

TEST(Ntx, HeaderFollowsTheNtxLayout) {
    TempDir dir;
    NtxIndex::build(dir.file("h.ntx"), "mesv+cuenta+t+str(vou,4)", "", 18, 0, {}, {});
    auto b = readBytes(dir.file("h.ntx"));
    ASSERT_EQ(b.size(), 2048u);
    auto u16 = [&](int o) { return b[o] | b[o + 1] << 8; };
    EXPECT_EQ(u16(0), 6);
    EXPECT_EQ(u16(4), 1024);  // root page
    EXPECT_EQ(u16(12), 26);   // item size
    EXPECT_EQ(u16(14), 18);   // key size
    EXPECT_EQ(u16(18), 34);   // (1022 / 28) - 1 = 35, made even
    EXPECT_EQ(u16(20), 17);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[22])), "mesv+cuenta+t+str(vou,4)");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[538])), "H");
    NtxIndex::build(dir.file("f.ntx"), "cuenta", "doc # SPACE(2)", 10, 0, {}, {});
    EXPECT_EQ(readBytes(dir.file("f.ntx"))[0], 7);  // a stored FOR condition adds one
}

TEST(Ntx, DamagedIndexesGiveClearErrors) {
    TempDir dir;
    std::vector<char> keys;
    std::vector<std::uint32_t> recs;
    for (std::uint32_t r = 1; r <= 500; ++r) {
        std::string k = keyFor(static_cast<int>(r * 7919), 10);
        keys.insert(keys.end(), k.begin(), k.end());
        recs.push_back(r);
    }
    NtxIndex::build(dir.file("g.ntx"), "cuenta", "", 10, 0, keys, recs);
    auto good = readBytes(dir.file("g.ntx"));
    struct Case {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> spoil;
        bool atOpen;
    } cases[] = {
        {"signature", [](auto& b) { b[0] = 0x55; }, true},
        {"keysize", [](auto& b) { b[14] = 0; }, true},
        {"root", [](auto& b) { b[4] = 7; }, true},
        {"truncated", [](auto& b) { b.resize(1500); }, true},
        {"count", [](auto& b) { b[1024] = 0xFF; b[1025] = 0x7F; }, false},
        {"child", [&](auto& b) {
             // point a branch page's first child outside the file
             std::uint32_t root = good[4] | good[5] << 8 | good[6] << 16;
             std::uint32_t off = b[root + 2] | b[root + 3] << 8;
             b[root + off] = 0x00, b[root + off + 1] = 0x00, b[root + off + 2] = 0x7F;
         }, false},
        {"order", [&](auto& b) {
             std::uint32_t off = b[1024 + 2] | b[1024 + 3] << 8;
             b[1024 + off + 8] = 'z';  // first key of the first leaf now sorts last
         }, false},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        c.spoil(bytes);
        std::string path = dir.file(std::string(c.name) + ".ntx");
        writeBytes(path, bytes);
        try {
            NtxIndex ix(path, false);
            EXPECT_FALSE(c.atOpen) << c.name << " opened";
            ix.verify();
            ADD_FAILURE() << c.name << " verified";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Damaged) << c.name;
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

}  // namespace

namespace {

// Whatever bytes of a leaf are spoiled, walking the order ends: with the entries
// in order, or with a damage error; never round and round.
TEST(Ntx, WalkingASpoiledIndexAlwaysEnds) {
    TempDir dir;
    std::vector<char> keys;
    std::vector<std::uint32_t> recs;
    for (std::uint32_t r = 1; r <= 400; ++r) {
        std::string k = keyFor(static_cast<int>(r * 31), 10);
        keys.insert(keys.end(), k.begin(), k.end());
        recs.push_back(r);
    }
    NtxIndex::build(dir.file("w.ntx"), "cuenta", "", 10, 0, keys, recs);
    auto good = readBytes(dir.file("w.ntx"));
    std::mt19937 rng(3);
    for (int trial = 0; trial < 60; ++trial) {
        auto bytes = good;
        // scramble a few key bytes of the leaves (pages after the header, before the root)
        for (int i = 0; i < 6; ++i) {
            std::size_t page = 1 + rng() % (good.size() / 1024 - 2);
            std::size_t at = page * 1024 + 2 + 2 * 52 + rng() % 900;
            bytes[at] = static_cast<unsigned char>('0' + rng() % 10);
        }
        std::string path = dir.file("s" + std::to_string(trial) + ".ntx");
        writeBytes(path, bytes);
        try {
            NtxIndex ix(path, false);
            IndexPos p;
            std::size_t steps = 0;
            for (bool have = ix.first(p); have; have = ix.next(p, p))
                ASSERT_LE(++steps, recs.size() + 1) << "trial " << trial << " goes round";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Damaged);
        }
    }
}

}  // namespace

namespace {

// A group of changes ends once: a change that fails inside the group drops the
// group's changes, the group's end releases the index (another instance then
// updates it, and this one sees that update), and an end without a beginning is
// an error rather than a count below zero that would leave later reads unlocked
// and stale.
TEST(Ntx, AFailedChangeInsideAGroupStillEndsTheGroupOnce) {
    TempDir dir;
    std::vector<char> keys;
    std::vector<std::uint32_t> recs;
    for (std::uint32_t r = 1; r <= 200; ++r) {
        std::string k = keyFor(static_cast<int>(r), 10);
        keys.insert(keys.end(), k.begin(), k.end());
        recs.push_back(r);
    }
    NtxIndex::build(dir.file("g.ntx"), "cuenta", "", 10, 0, keys, recs);
    auto bytes = readBytes(dir.file("g.ntx"));
    const std::uint32_t root = bytes[4] | bytes[5] << 8 | bytes[6] << 16;
    const std::uint32_t last = root - 1024;  // the last leaf written before the root
    bytes[last] = 0x7F, bytes[last + 1] = 0x7F;  // too many keys
    writeBytes(dir.file("g.ntx"), bytes);

    NtxIndex one(dir.file("g.ntx"), true), two(dir.file("g.ntx"), true);
    std::string low(10, ' '), high = "zzzz      ";
    one.beginUpdate();
    one.insert(low.data(), 900);  // fine: the first leaf
    EXPECT_THROW(one.insert(high.data(), 901), StoreError);  // the spoiled last leaf
    EXPECT_TRUE(one.updating());
    one.endUpdate();
    EXPECT_FALSE(one.updating());
    EXPECT_EQ(readBytes(dir.file("g.ntx")), bytes);  // the group's first insert was dropped too
    try {
        one.endUpdate();
        ADD_FAILURE() << "an end without a beginning";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Usage);
    }
    two.insert(low.data(), 902);  // the lock was released
    IndexPos p;
    ASSERT_TRUE(one.first(p));
    EXPECT_EQ(p.recno, 902u);  // and this instance reads afresh
}

}  // namespace

namespace {

// Whatever the number of entries and the key width, a built index passes its own check:
// no branch is left without keys and no page below the root without entries.
TEST(Ntx, BuiltIndexesPassTheCheckForEveryCountOfEntries) {
    TempDir dir;
    for (int width : {8, 43, 100, 250}) {
        std::vector<int> counts;
        for (int n = 0; n <= 420; ++n) counts.push_back(n);
        for (int n = 421; n < 6000; n += 97) counts.push_back(n);
        for (int n : counts) {
            std::vector<char> keys;
            std::vector<std::uint32_t> recs;
            for (int r = 1; r <= n; ++r) {
                std::string k = keyFor(r, width);
                keys.insert(keys.end(), k.begin(), k.end());
                recs.push_back(static_cast<std::uint32_t>(r));
            }
            const std::string file = dir.file("b.ntx");
            NtxIndex::build(file, "k", "", static_cast<std::uint16_t>(width), 0, keys, recs);
            NtxIndex ix(file, false);
            std::vector<IndexPos> all;
            try {
                all = ix.verify();
            } catch (const StoreError& e) {
                ADD_FAILURE() << "width " << width << ", " << n << " entries: " << e.what();
                return;
            }
            ASSERT_EQ(all.size(), static_cast<std::size_t>(n)) << width;
            std::set<std::uint32_t> seen;
            for (const IndexPos& e : all) seen.insert(e.recno);
            ASSERT_EQ(seen.size(), static_cast<std::size_t>(n)) << width;  // each record once
        }
    }
}

}  // namespace

namespace {

// An entry goes into a leaf with room in place, into the item slot past the last one in
// use. A leaf whose spare slot is outside the page or shared with an item in use is
// refused as damaged, and the file is left as it was.
TEST(Ntx, AnInsertIntoALeafWithASpoiledSpareSlotIsRefused) {
    TempDir dir;
    std::vector<char> keys;
    std::vector<std::uint32_t> recs;
    for (std::uint32_t r = 1; r <= 3; ++r) {
        std::string k = keyFor(static_cast<int>(r), 10);
        keys.insert(keys.end(), k.begin(), k.end());
        recs.push_back(r);
    }
    NtxIndex::build(dir.file("g.ntx"), "cuenta", "", 10, 0, keys, recs);
    const auto good = readBytes(dir.file("g.ntx"));
    const std::uint32_t root = good[4] | good[5] << 8 | good[6] << 16;
    ASSERT_EQ(good[root] | good[root + 1] << 8, 3);  // one leaf of three entries
    struct Case {
        const char* name;
        std::uint16_t spare;  // the offset of item 4, the leaf's spare slot
    } cases[] = {{"shared", static_cast<std::uint16_t>(good[root + 2] | good[root + 3] << 8)}, {"outside", 1020}};
    for (const Case& c : cases) {
        auto bytes = good;
        bytes[root + 2 + 2 * 4] = static_cast<unsigned char>(c.spare & 0xFF);
        bytes[root + 2 + 2 * 4 + 1] = static_cast<unsigned char>(c.spare >> 8);
        const std::string path = dir.file(std::string(c.name) + ".ntx");
        writeBytes(path, bytes);
        {
            NtxIndex ix(path, false);
            const std::string k = keyFor(2, 10);
            try {
                ix.insert(k.data(), 9);
                ADD_FAILURE() << c.name << " inserted";
            } catch (const StoreError& e) {
                EXPECT_EQ(e.kind(), ErrorKind::Damaged) << c.name;
            }
        }
        EXPECT_EQ(readBytes(path), bytes) << c.name;
    }
    // The sound file takes the entry between its equals, by record number.
    NtxIndex ix(dir.file("g.ntx"), false);
    const std::string k = keyFor(2, 10);
    ix.insert(k.data(), 1);
    std::set<Entry> model;
    for (std::uint32_t r = 1; r <= 3; ++r) model.insert({keyFor(static_cast<int>(r), 10), r});
    model.insert({k, 1});
    expectSame(ix, model);
    ix.verify();
}

}  // namespace
