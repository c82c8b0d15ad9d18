// Damaged files and unbounded expressions: each case was first seen as a crash,
// a hang or silent garbage under the fuzzing harnesses (fuzz/); the inputs here
// are those faults minimised and written out by code. The store must answer each
// with a StoreError that names the file, and must not change the file.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "helpers.h"
#include "store/error.h"
#include "store/fileio.h"
#include "store/ntx.h"
#include "store/store.h"

using namespace store;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

namespace {

using Bytes = std::vector<unsigned char>;

bool mentions(const StoreError& e, const std::string& text) {
    return std::string(e.what()).find(text) != std::string::npos;
}

// One way of spoiling a good file, and the words the error must say.
struct Spoil {
    const char* name;
    std::function<void(Bytes&)> spoil;
    const char* says;
    std::function<void()> use = nullptr;  // what meets the damage; the test's own when empty
};

// For each case: the good bytes, spoiled, are written to path; using the file must
// fail with StoreError(Damaged) naming it and saying the case's words, and leave the
// file as it was.
void expectEachRefused(const std::string& path, const Bytes& good, const std::vector<Spoil>& cases,
                       const std::function<void()>& use, const char* also = "") {
    for (const Spoil& c : cases) {
        Bytes bytes = good;
        c.spoil(bytes);
        writeBytes(path, bytes);
        try {
            (c.use ? c.use : use)();
            ADD_FAILURE() << c.name << ": the damage went unnoticed";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Damaged) << c.name << ": " << e.what();
            EXPECT_TRUE(mentions(e, path)) << e.what();
            EXPECT_TRUE(mentions(e, c.says)) << c.name << ": " << e.what();
            EXPECT_TRUE(mentions(e, also)) << c.name << ": " << e.what();
        }
        EXPECT_EQ(readBytes(path), bytes) << c.name << ": the file changed";
    }
}

// ---------------------------------------------------------------- table descriptors

// A number field whose descriptor says more decimals than the arithmetic carries
// used to open, and every read of it overflowed: qrx-dbf dump printed garbage.
TEST(DamagedTable, ImpossibleDescriptorsAreRefusedWhenTheTableOpens) {
    TempDir dir;
    Store::createTable(dir.file("t"), {{"CUENTA", Type::Char, 10, 0},
                                       {"DEBE", Type::Num, 17, 2},
                                       {"FECHA", Type::Date, 8, 0},
                                       {"OK", Type::Logic, 1, 0}});
    {
        Store s;
        WorkArea* a = s.use(dir.file("t"), "t", false);
        a->appendBlank();
        a->put("debe", Value(Decimal::of("1234.56")));
    }
    const Bytes good = readBytes(dir.file("t.dbf"));
    // descriptor i starts at 32 + 32 * i; byte 16 is the width, 17 the decimals
    auto desc = [](int field, int byte) { return static_cast<std::size_t>(32 + 32 * field + byte); };
    const std::string path = dir.file("bad.dbf");
    expectEachRefused(path, good, {
        {"decimals 255", [&](Bytes& b) { b[desc(1, 17)] = 255; }, "DEBE declara un 255 decimales imposible"},
        {"decimals = width", [&](Bytes& b) { b[desc(1, 17)] = 17; }, "17 decimales"},
        {"number 40 wide", [&](Bytes& b) { b[desc(1, 16)] = 40; }, "ancho 40"},
        {"date 3 wide", [&](Bytes& b) { b[desc(2, 16)] = 3; }, "ancho de fecha 3"},
        {"logical 2 wide", [&](Bytes& b) { b[desc(3, 16)] = 2; }, "ancho de lógico 2"},
        {"text past the record", [&](Bytes& b) { b[desc(0, 17)] = 1; }, "no caben"},
    }, [&] { Store().use(path, "x", false); });
}

// A shared table's count is read again on every refresh: a count that the file
// cannot hold is damage, not a reason to read past the end.
TEST(DamagedTable, ACountBeyondTheFileFoundOnRefreshIsDamage) {
    TempDir dir;
    testing_support::makeAccounts(dir.file("p"), {{"10", "CAJA"}, {"12", "CLIENTES"}});
    Store s;
    WorkArea* a = s.use(dir.file("p"), "p", true);
    Bytes b = readBytes(dir.file("p.dbf"));
    b[4] = 0xFF, b[5] = 0xFF, b[6] = 0xFF, b[7] = 0x0F;
    writeBytes(dir.file("p.dbf"), b);
    try {
        a->recCount();
        ADD_FAILURE() << "count accepted";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Damaged);
        EXPECT_TRUE(mentions(e, "p.dbf")) << e.what();
    }
}

// ---------------------------------------------------------------- expressions

class Bounds : public ::testing::Test {
protected:
    void SetUp() override {
        Store::createTable(dir.file("t"), {{"CUENTA", Type::Char, 10, 0}, {"FECHA", Type::Date, 8, 0},
                                           {"DEBE", Type::Num, 17, 2}});
        a = s.use(dir.file("t"), "t", false);
        a->appendBlank();
        a->put("cuenta", Value("104"));
        a->put("fecha", Value(*Date::fromYmd(2012, 3, 9)));
        a->put("debe", Value(Decimal::of("99999999999999.99")));
    }
    TempDir dir;
    Store s;
    WorkArea* a = nullptr;
};

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Widths and counts past the longest text, date arithmetic past the calendar,
// nesting past any real expression and numbers past the arithmetic: each is a
// StoreError, at compile time when the arguments are constants (as an index
// header's key is compiled when the index is attached) or when evaluated.
TEST_F(Bounds, UnboundedWidthsCountsAndNestingAreErrors) {
    struct Case {
        std::string text;
        ErrorKind kind;
    } cases[] = {
        {"padl('x', 4000000000)", ErrorKind::Overflow},
        {"padr(cuenta, 99999999999)", ErrorKind::Overflow},
        {"space(1e12)", ErrorKind::Expression},  // "1e12" is not a number of the language
        {"space(70000)", ErrorKind::Overflow},
        {"replicate('ab', 40000)", ErrorKind::Overflow},
        {"replicate(cuenta, 1000000000000)", ErrorKind::Overflow},
        {"str(debe, 99999999)", ErrorKind::Expression},
        {"fecha + 99999999999", ErrorKind::Overflow},
        {"ctod('01/01/12') - 1000000", ErrorKind::Overflow},
        {"dtos(fecha + 3000000)", ErrorKind::Overflow},
        {"99999999999999999 * 99999999999999999", ErrorKind::Overflow},
        {"debe * debe * debe", ErrorKind::Overflow},
        {"-(-9223372036854775807 - 1) * 1", ErrorKind::Overflow},
        {repeat("(", 100000) + "1" + repeat(")", 100000), ErrorKind::Expression},
        {repeat("-", 100000) + "1", ErrorKind::Expression},
        {repeat(".not. ", 50000) + ".t.", ErrorKind::Expression},
        {"cuenta" + repeat("+cuenta", 5000), ErrorKind::Expression},
        {"debe" + repeat("*1", 5000), ErrorKind::Expression},
        {repeat("upper(", 5000) + "cuenta" + repeat(")", 5000), ErrorKind::Expression},
        {"'" + std::string(70000, 'x') + "'", ErrorKind::Expression},
    };
    for (const Case& c : cases) {
        std::string shown = c.text.substr(0, 60);
        try {
            Expr e = a->compile(c.text);
            Value v = e.eval();
            ADD_FAILURE() << shown << " gave a value of type " << typeName(v.type());
        } catch (const StoreError& e) {
            EXPECT_EQ(e.kind(), c.kind) << shown << ": " << e.what();
        }
    }
    // the limits themselves are fine
    EXPECT_EQ(a->compile("space(65535)").eval().text().size(), 65535u);
    EXPECT_EQ(a->compile("padl(cuenta, 65535)").eval().text().size(), 65535u);
    EXPECT_EQ(a->compile("replicate('ab', 32767)").eval().text().size(), 65534u);
    EXPECT_EQ(a->compile(repeat("(", 60) + "1" + repeat(")", 60)).eval(), Value(1));
    EXPECT_EQ(a->compile("ctod('31/12/9999') - 3652058").eval().date(), *Date::fromYmd(1, 1, 1));
}

// ---------------------------------------------------------------- index headers

// Builds an index of `records` entries with keys of `keySize` bytes and returns its bytes.
Bytes builtIndex(const std::string& path, std::uint16_t keySize, std::uint32_t records, const std::string& expr) {
    std::vector<char> keys;
    std::vector<std::uint32_t> recs;
    for (std::uint32_t r = 1; r <= records; ++r) {
        std::string k = std::to_string(1000 + r);
        k.resize(keySize, ' ');
        keys.insert(keys.end(), k.begin(), k.end());
        recs.push_back(r);
    }
    NtxIndex::build(path, expr, "", keySize, 0, keys, recs);
    return readBytes(path);
}

void putText(Bytes& b, std::size_t at, const std::string& text) {
    std::fill(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 256, 0);
    std::copy(text.begin(), text.end(), b.begin() + static_cast<long>(at));
}

// Key decimals past the arithmetic overflowed on the first seek; a key text whose
// constants ask for an endless text hung the attach (and so qrx-dbf check).
TEST(DamagedIndexHeader, KeyDecimalsAndKeyTextsAreCheckedWhenAttached) {
    TempDir dir;
    testing_support::makeAccounts(dir.file("p"), {{"10", "CAJA"}, {"12", "CLIENTES"}});
    const Bytes good = builtIndex(dir.file("good.ntx"), 10, 2, "cuenta");
    const std::string path = dir.file("bad.ntx");
    expectEachRefused(path, good, {
        {"key decimals 200", [](Bytes& b) { b[16] = 200; }, "decimales de clave"},
        {"key decimals = key size", [](Bytes& b) { b[16] = 10; }, "decimales de clave"},
        {"key size 300", [](Bytes& b) { b[14] = 0x2C, b[15] = 1, b[12] = 0x34, b[13] = 1; }, "tamaños de clave"},
        {"free list outside", [](Bytes& b) { b[8] = 0, b[9] = 0x30; }, "páginas libres"},
        {"endless key text", [](Bytes& b) { putText(b, 22, "replicate('x', 99999999999)"); }, "no corresponde"},
        {"deep key text", [](Bytes& b) { putText(b, 22, repeat("(", 120) + "cuenta" + repeat(")", 120)); },
         "no corresponde"},
        {"endless FOR text", [](Bytes& b) { b[0] = 7, putText(b, 282, "space(4000000000) = ''"); }, "no corresponde"},
    }, [&] {
        Store s;
        WorkArea* a = s.use(dir.file("p"), "p", false);
        a->attachIndex(path);
        a->seek(Value("1"));
    });
}

// ---------------------------------------------------------------- writing through a damaged index

// The pages of an index file, read as the tests need them.
struct Pages {
    const Bytes& b;
    std::uint32_t root() const { return fileio::get32(&b[4]); }
    int count(std::uint32_t page) const { return fileio::get16(&b[page]); }
    std::size_t item(std::uint32_t page, int i) const { return page + fileio::get16(&b[page + 2 + 2 * i]); }
    std::uint32_t kid(std::uint32_t page, int i) const { return fileio::get32(&b[item(page, i)]); }
};

// With keys of 100 bytes a page holds 8 entries, so 120 entries make three levels.
constexpr std::uint16_t kWideKey = 100;
constexpr std::uint32_t kEntries = 120;

std::string wideKey(std::uint32_t r) {
    std::string k = std::to_string(1000 + r);
    k.resize(kWideKey, ' ');
    return k;
}

// Removing an entry of a branch walks down to its predecessor; insertions split
// and take free pages; removals merge. Each spoiled tree below used to send one of
// these walks round for ever, read past a page, or write into a page in use.
TEST(DamagedIndexWrite, ChangesThroughASpoiledTreeStopWithoutWriting) {
    TempDir dir;
    const Bytes good = builtIndex(dir.file("w.ntx"), kWideKey, kEntries, "k");
    Pages g{good};
    const std::uint32_t root = g.root();
    ASSERT_GT(g.count(root), 0);
    const std::uint32_t mid = g.kid(root, 0);  // a branch of the second level
    ASSERT_NE(g.kid(mid, 0), 0u);
    const std::uint32_t leaf = g.kid(mid, g.count(mid));  // its last leaf
    ASSERT_EQ(g.kid(leaf, 0), 0u);
    // the first entry of the root: removing it takes the predecessor from `leaf`
    std::uint32_t rootRec = fileio::get32(&good[g.item(root, 0) + 4]);

    const std::string path = dir.file("bad.ntx");
    auto removeRootEntry = [&] { NtxIndex(path, false).remove(wideKey(rootRec).data(), rootRec); };
    expectEachRefused(path, good, {
        {"predecessor walk loops", [&](Bytes& b) { fileio::put32(&b[g.item(mid, g.count(mid))], mid); }, "ciclo"},
        {"predecessor leaf empty", [&](Bytes& b) { fileio::put16(&b[leaf], 0); }, "hoja vacía"},
        {"child that is its own parent", [&](Bytes& b) { fileio::put32(&b[g.item(root, 0)], root); }, "ciclo",
         [&] { NtxIndex(path, false).insert(wideKey(0).data(), 999); }},
        {"leaf and branch mixed", [&](Bytes& b) { fileio::put32(&b[g.item(leaf, 1)], mid); }, "mezcla hojas y ramas"},
        {"free list into the tree", [&](Bytes& b) { fileio::put32(&b[8], leaf); }, "no está libre",
         [&] {
             NtxIndex ix(path, false);
             for (std::uint32_t r = 1; r <= 9; ++r) ix.insert(wideKey(0).data(), 1000 + r);
         }},
    }, removeRootEntry, "vuelva a generar los índices");
}

// A branch without keys (one child), as earlier index builds left at the end of the
// tree: removals below it used to read past its single child when rebalancing. It
// is walked, and the tree stays sound under removals and insertions below it.
TEST(DamagedIndexWrite, ABranchWithoutKeysIsWalkedAndKeptSound) {
    TempDir dir;
    Bytes bytes = builtIndex(dir.file("k.ntx"), kWideKey, kEntries, "k");
    Pages g{bytes};
    const std::uint32_t root = g.root(), mid = g.kid(root, 0);
    // mid keeps only its first child: the entries of the others leave the tree
    testing_support::IndexModel model;
    {
        writeBytes(dir.file("k.ntx"), bytes);
        NtxIndex ix(dir.file("k.ntx"), false);
        for (const IndexPos& e : ix.verify()) model.insert({e.key, e.recno});
    }
    std::uint32_t keep = g.kid(mid, 0);
    std::set<std::pair<std::string, std::uint32_t>> under;
    for (int i = 0; i < g.count(keep); ++i) {
        std::size_t it = g.item(keep, i);
        under.insert({std::string(reinterpret_cast<const char*>(&bytes[it + 8]), kWideKey), fileio::get32(&bytes[it + 4])});
    }
    for (auto it = model.begin(); it != model.end();) {
        bool beforeRootKey = *it < std::make_pair(std::string(reinterpret_cast<const char*>(&bytes[g.item(root, 0) + 8]), kWideKey),
                                                  fileio::get32(&bytes[g.item(root, 0) + 4]));
        it = beforeRootKey && !under.count(*it) ? model.erase(it) : std::next(it);
    }
    fileio::put16(&bytes[mid], 0);
    writeBytes(dir.file("k.ntx"), bytes);
    NtxIndex ix(dir.file("k.ntx"), false);
    ASSERT_EQ(ix.verify().size(), model.size());
    for (const auto& e : std::vector<std::pair<std::string, std::uint32_t>>(under.begin(), under.end())) {
        ASSERT_TRUE(ix.remove(e.first.data(), e.second));
        model.erase(e);
        ASSERT_EQ(ix.verify().size(), model.size());
    }
    for (std::uint32_t r = 500; r < 520; ++r) {
        ix.insert(wideKey(0).data(), r);
        model.insert({wideKey(0), r});
    }
    testing_support::expectSameEntries(ix, model);
}

// Through a work area: saving a record whose index is damaged stops before the
// record is written; the table keeps the record as it was, and after the rebuild
// the same save goes through.
TEST(DamagedIndexWrite, ASaveThroughADamagedIndexLeavesTheRecordAsItWas) {
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 1; i <= 120; ++i) rows.push_back({std::to_string(1000 + i), "CUENTA " + std::to_string(i)});
    testing_support::makeAccounts(dir.file("p"), rows);
    const std::string key = "cuenta+space(90)";
    {
        Store s;
        s.use(dir.file("p"), "p", false)->createIndex(dir.file("p1"), key);
    }
    Bytes ix = readBytes(dir.file("p1.ntx"));
    Pages g{ix};
    // a leaf with more keys than a page holds, on the way to the highest keys (not on
    // the way to the first)
    std::uint32_t last = g.root();
    while (g.kid(last, 0) != 0) last = g.kid(last, g.count(last));
    fileio::put16(&ix[last], 0x7F7F);
    writeBytes(dir.file("p1.ntx"), ix);
    const Bytes table = readBytes(dir.file("p.dbf"));

    Store s;
    WorkArea* a = s.use(dir.file("p"), "p", true);
    a->attachIndex(dir.file("p1"));
    a->setOrder(0);
    a->go(1);
    ASSERT_TRUE(a->recLock());
    a->put("cuenta", Value("9999"));
    try {
        a->unlock();
        ADD_FAILURE() << "the save went through";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Damaged);
        EXPECT_TRUE(mentions(e, "p1.ntx")) << e.what();
        EXPECT_TRUE(mentions(e, "vuelva a generar los índices")) << e.what();
    }
    EXPECT_EQ(readBytes(dir.file("p.dbf")), table);
    EXPECT_EQ(readBytes(dir.file("p1.ntx")), ix);
    EXPECT_EQ(a->text("cuenta"), "1001      ");  // the area shows what the file holds

    s.closeAll();
    a = s.use(dir.file("p"), "p", false);
    a->createIndex(dir.file("p1"), key);
    a->setOrder(0);
    a->go(1);
    a->put("cuenta", Value("9999"));
    a->goTop();
    a->setOrder(1);
    EXPECT_EQ(a->checkOrder(1), "");
    EXPECT_TRUE(a->seek(Value("9999")));
}

// ---------------------------------------------------------------- the free-page list

// Entries removed free pages; an index opened again takes them back for new entries.
TEST(FreePages, FreedPagesAreTakenAgainAfterTheIndexIsOpenedAgain) {
    TempDir dir;
    builtIndex(dir.file("f.ntx"), 10, 600, "k");
    testing_support::IndexModel model;
    for (std::uint32_t r = 1; r <= 600; ++r) {
        std::string k = std::to_string(1000 + r);
        k.resize(10, ' ');
        model.insert({k, r});
    }
    {
        NtxIndex ix(dir.file("f.ntx"), false);
        for (std::uint32_t r = 1; r <= 600; r += 1 + r % 2) {
            std::string k = std::to_string(1000 + r);
            k.resize(10, ' ');
            ASSERT_TRUE(ix.remove(k.data(), r));
            model.erase({k, r});
        }
    }
    const Bytes shrunk = readBytes(dir.file("f.ntx"));
    ASSERT_NE(fileio::get32(&shrunk[8]), 0u) << "no page was freed";
    {
        NtxIndex ix(dir.file("f.ntx"), false);
        for (std::uint32_t r = 700; r < 1300; ++r) {
            std::string k = std::to_string(r * 7 % 1000);
            k.resize(10, ' ');
            ix.insert(k.data(), r);
            model.insert({k, r});
        }
    }
    NtxIndex ix(dir.file("f.ntx"), false);
    testing_support::expectSameEntries(ix, model);
}

// The check walks the free-page list too: an index whose list is spoiled is not
// called sound, because its next update would take a page from that list.
TEST(FreePages, TheCheckVerifiesTheFreeList) {
    TempDir dir;
    builtIndex(dir.file("f.ntx"), 10, 300, "k");
    {
        NtxIndex ix(dir.file("f.ntx"), false);
        for (std::uint32_t r = 1; r <= 250; ++r) {
            std::string k = std::to_string(1000 + r);
            k.resize(10, ' ');
            ix.remove(k.data(), r);
        }
        ix.verify();
    }
    const Bytes good = readBytes(dir.file("f.ntx"));
    Pages g{good};
    const std::uint32_t head = fileio::get32(&good[8]);
    ASSERT_NE(head, 0u);
    const std::uint32_t second = fileio::get32(&good[head]);
    ASSERT_NE(second, 0u) << "the test needs two free pages";
    std::uint32_t leaf = g.root();
    while (g.kid(leaf, 0) != 0) leaf = g.kid(leaf, 0);
    const std::string path = dir.file("bad.ntx");
    expectEachRefused(path, good, {
        {"head is a tree page", [&](Bytes& b) { fileio::put32(&b[8], leaf); }, "en uso en el árbol"},
        {"link to a tree page", [&](Bytes& b) { fileio::put32(&b[head], g.root()); }, "en uso en el árbol"},
        {"link to itself", [&](Bytes& b) { fileio::put32(&b[head], head); }, "ciclo"},
        {"link back", [&](Bytes& b) { fileio::put32(&b[second], head); }, "ciclo"},
        {"link off a page", [&](Bytes& b) { fileio::put32(&b[head], second + 100); }, "no está libre"},
        {"free page with content", [&](Bytes& b) { b[head + 500] = 'x'; }, "no está libre"},
    }, [&] { NtxIndex(path, false).verify(); });
}

}  // namespace
