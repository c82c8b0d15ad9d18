// Several orders built from one read of the table (createIndexes: key parts and conditions
// shared between orders, one order sorted while another is written) give the same index
// files as each order built alone, and both hold exactly the entries worked out record by
// record from the key and FOR expressions: ties in record order, deleted records included,
// records outside the FOR condition left out, a key of varying width cut to its size, and
// damaged field bytes read as the expressions read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "helpers.h"
#include "store/store.h"

using namespace store;
using testing_support::TempDir;

namespace {

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const std::vector<IndexSpec> kOrders = {
    {"v1", "mesv+t+str(vou,4)", ""},
    {"v2", "mesv+cuenta+t+str(vou,4)", ""},
    {"v3", "cuenta", ""},
    {"v4", "rut+dtos(fechad)", "rut # SPACE(11)"},
    {"v5", "cuenta+doc+numero", "doc # SPACE(2)"},
    {"v6", "cuenta+rut+doc+numero", "RUT # SPACE(11)"},
    {"v11", "cuenta+rut+doc+numero", "RUT # SPACE(11)  .AND. mesc=\"  \""},
    {"v9", "cuenta+dtos(fechav)", "FECHAV # CTOD(\"  /  /  \") .AND. mesc=\"  \""},
    {"n1", "trim(nombre)+cuenta", ""},  // parts of varying width
    {"n2", "vou", "vou > 3"},           // a numeric key
    {"n3", "upper(nombre)", ".NOT. deleted()"},
};

class IndexBuild : public ::testing::Test {
protected:
    void SetUp() override {
        Store::createTable(dir.file("lines"), {{"MESV", Type::Char, 2},
                                               {"T", Type::Char, 2},
                                               {"VOU", Type::Num, 4},
                                               {"CUENTA", Type::Char, 10},
                                               {"RUT", Type::Char, 11},
                                               {"DOC", Type::Char, 2},
                                               {"NUMERO", Type::Char, 20},
                                               {"FECHAD", Type::Date, 8},
                                               {"FECHAV", Type::Date, 8},
                                               {"MESC", Type::Char, 2},
                                               {"NOMBRE", Type::Char, 12}});
        a = s.use(dir.file("lines"), "lines", false);
        // Few distinct values, so that most keys tie with many others and the trees are
        // several levels deep.
        std::mt19937 rng(7);
        auto pick = [&](std::initializer_list<const char*> v) { return *(v.begin() + rng() % v.size()); };
        for (int i = 0; i < 3000; ++i) {
            ASSERT_TRUE(a->appendBlank());
            a->put("MESV", Value(pick({"00", "01", "06", "13"})));
            a->put("T", Value(pick({"01", "05"})));
            a->put("VOU", Value(static_cast<int>(rng() % 7)));
            a->put("CUENTA", Value(pick({"1211", "421201", "6011", "10", "1211"})));
            a->put("RUT", Value(pick({"", "20100070970", "10456789012"})));
            a->put("DOC", Value(pick({"", "01", "07"})));
            a->put("NUMERO", Value(pick({"F001-1", "F001-2", ""})));
            if (rng() % 2) a->put("FECHAD", Value(*Date::fromYmd(2024, 1 + static_cast<int>(rng() % 3), 5)));
            if (rng() % 3) a->put("FECHAV", Value(*Date::fromYmd(2024, 6, 1 + static_cast<int>(rng() % 2))));
            a->put("MESC", Value(pick({"", "", "05"})));
            a->put("NOMBRE", Value(pick({"ana", "Ana María", "", "ÑANDU LARGO"})));
            if (rng() % 10 == 0) a->markDeleted();
        }
        a->commit();
        // Damaged bytes: a date and a number that are not ones.
        damage(17, "FECHAD", "20241399");
        damage(18, "FECHAV", "abcdefgh");
        damage(19, "VOU", "1x  ");
    }

    void damage(std::uint32_t recno, const char* field, const char* bytes) {
        s.closeAll();
        const std::string file = dir.file("lines.dbf");
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        std::string data = bytesOf(file);
        const std::uint16_t header = static_cast<std::uint16_t>(static_cast<unsigned char>(data[8]) |
                                                                (static_cast<unsigned char>(data[9]) << 8));
        const std::uint16_t length = static_cast<std::uint16_t>(static_cast<unsigned char>(data[10]) |
                                                                (static_cast<unsigned char>(data[11]) << 8));
        a = s.use(dir.file("lines"), "lines", false);
        const FieldInfo& fi = a->info(a->field(field));
        s.closeAll();
        f.seekp(header + static_cast<std::streamoff>(recno - 1) * length + fi.offset);
        f.write(bytes, static_cast<std::streamsize>(std::strlen(bytes)));
        f.close();
        a = s.use(dir.file("lines"), "lines", false);
    }

    // The entries of an order worked out record by record, in key order (ties by record).
    std::vector<IndexPos> expected(const IndexSpec& o) {
        Expr key = a->compile(o.key), cond = o.forCondition.empty() ? Expr() : a->compile(o.forCondition);
        a->setOrder(0);
        a->goBottom();
        a->skip();  // the phantom record: blank, as the key size is taken from
        std::string blank;
        key.appendKey(blank);
        const std::size_t size = blank.size();
        std::vector<IndexPos> out;
        const std::uint32_t n = a->recCount();
        for (std::uint32_t r = 1; r <= n; ++r) {
            a->go(r);
            if (cond.valid() && !cond.test()) continue;
            std::string k;
            key.appendKey(k);
            k.resize(size, ' ');
            out.push_back({k, r});
        }
        std::stable_sort(out.begin(), out.end(), [](const IndexPos& x, const IndexPos& y) { return x.key < y.key; });
        return out;
    }

    std::vector<IndexPos> entries(const std::string& file) {
        NtxIndex ix(file, false);
        return ix.verify();
    }

    TempDir dir;
    Store s;
    WorkArea* a = nullptr;
};

TEST_F(IndexBuild, OneReadForEveryOrderGivesTheFilesOfEachOrderBuiltAlone) {
    // The same file names in two folders (an index file holds its name).
    std::filesystem::create_directories(dir.file("all"));
    std::filesystem::create_directories(dir.file("one"));
    std::vector<IndexSpec> all;
    for (const IndexSpec& o : kOrders) all.push_back({dir.file("all/" + o.path), o.key, o.forCondition});
    a->createIndexes(all);
    EXPECT_EQ(a->orderCount(), static_cast<int>(kOrders.size()));
    EXPECT_EQ(a->order(), static_cast<int>(kOrders.size()));  // the last is the controlling order
    s.closeAll();
    a = s.use(dir.file("lines"), "lines", false);
    for (const IndexSpec& o : kOrders) {
        SCOPED_TRACE(o.key + " FOR " + o.forCondition);
        a->createIndex(dir.file("one/" + o.path), o.key, o.forCondition);
        const std::string many = bytesOf(dir.file("all/" + o.path + ".ntx"));
        ASSERT_FALSE(many.empty());
        EXPECT_TRUE(many == bytesOf(dir.file("one/" + o.path + ".ntx")));
        const std::vector<IndexPos> want = expected(o), got = entries(dir.file("all/" + o.path + ".ntx"));
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(got[i].key, want[i].key) << "entry " << i;
            ASSERT_EQ(got[i].recno, want[i].recno) << "entry " << i;
        }
    }
}

// The writer of a sorted order against the builder from a buffer of keys in any order.
TEST_F(IndexBuild, TheSortedWriterGivesTheFileOfTheKeysBuffer) {
    for (const IndexSpec& o : kOrders) {
        SCOPED_TRACE(o.key);
        const std::vector<IndexPos> want = expected(o);
        std::vector<IndexPos> shuffled = want;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
        std::vector<char> keys;
        std::vector<std::uint32_t> recnos;
        for (const IndexPos& e : shuffled) {
            keys.insert(keys.end(), e.key.begin(), e.key.end());
            recnos.push_back(e.recno);
        }
        const std::uint16_t size = static_cast<std::uint16_t>(want.empty() ? 1 : want[0].key.size());
        NtxIndex::build(dir.file("b.ntx"), o.key, o.forCondition, size, 0, keys, recnos);
        const std::vector<IndexPos> got = entries(dir.file("b.ntx"));
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(got[i].key, want[i].key) << "entry " << i;
            ASSERT_EQ(got[i].recno, want[i].recno) << "entry " << i;
        }
    }
}

}  // namespace
