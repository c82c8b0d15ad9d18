// A failing disk: every read or write of an operation is made to fail in turn
// (store/faults.h), as EIO, a full disk or a short write. For appends, record
// writes, index updates, pack and the index rebuild: the operation reports the
// failure naming the file, the records stored before are intact, the indexes are
// still sound trees, and the index rebuild with a re-read of the table gives a
// consistent company again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "helpers.h"
#include "store/faults.h"
#include "store/store.h"

using namespace store;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

struct Row {
    bool deleted;
    std::string cuenta, nombre;
    friend bool operator==(const Row&, const Row&) = default;
};
using Rows = std::vector<Row>;

std::string show(const Rows& rows) {
    std::string s;
    for (const Row& r : rows) s += (r.deleted ? "*" : "") + r.cuenta + "|" + r.nombre + "; ";
    return s;
}

// The records as a fresh reader sees them, in natural order, deleted ones included.
Rows readRows(const std::string& table) {
    Store s;
    s.settings().deletedHidden = false;
    WorkArea* a = s.use(table, "r", false);
    if (!a) throw std::runtime_error(s.netErrMessage());
    Rows rows;
    for (a->goTop(); !a->eof(); a->skip()) rows.push_back({a->deleted(), a->text("cuenta"), a->text("nombre")});
    return rows;
}

const char* const kKeys[] = {"cuenta", "upper(nombre)"};

struct Operation {
    const char* name;
    bool shared;
    std::function<void(WorkArea&)> run;
    // States other than "as before" and "done" that a failure may leave, made from
    // the records before (an append that stored its blank record but not its values).
    std::function<std::vector<Rows>(const Rows&)> partial = [](const Rows&) { return std::vector<Rows>(); };
};

// The operation's name stands for it in the test's name.
void PrintTo(const Operation& o, std::ostream* os) { *os << o.name; }

class FailingDisk : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::makeAccounts(pristine.file("zdr_plan"), {{"10", "CAJA"},
                                                                  {"12", "CLIENTES"},
                                                                  {"14", "PERSONAL"},
                                                                  {"16", "DIVERSAS"},
                                                                  {"20", "MERCADERÍAS"},
                                                                  {"33", "INMUEBLES"},
                                                                  {"40", "TRIBUTOS"},
                                                                  {"42", "PROVEEDORES"},
                                                                  {"46", "OTRAS CUENTAS"},
                                                                  {"60", "COMPRAS"},
                                                                  {"70", "VENTAS"},
                                                                  {"79", "CARGAS"}});
        Store s;
        WorkArea* a = s.use(pristine.file("zdr_plan"), "plan", false);
        a->createIndex(pristine.file("plan1"), kKeys[0]);
        a->createIndex(pristine.file("plan2"), kKeys[1]);
        a->setOrder(0);
        for (std::uint32_t r : {3u, 7u}) {
            a->go(r);
            a->markDeleted();
        }
        a->goTop();
    }

    // A copy of the company folder for one attempt.
    void copyInto(const TempDir& to) const {
        for (const auto& e : fs::directory_iterator(pristine.path()))
            fs::copy_file(e.path(), fs::path(to.path()) / e.path().filename());
    }

    static WorkArea* open(Store& s, const TempDir& d, bool shared) {
        WorkArea* a = s.use(d.file("zdr_plan"), "plan", shared);
        a->attachIndex(d.file("plan1"));
        a->attachIndex(d.file("plan2"));
        return a;
    }

    // The records after the operation has run on a disk that does not fail.
    Rows done(const Operation& op) const {
        TempDir d;
        copyInto(d);
        Store s;
        op.run(*open(s, d, op.shared));
        s.closeAll();
        return readRows(d.file("zdr_plan"));
    }

    // Runs the operation with the nth call of that kind failing, for n = 1, 2, ...
    // until the operation no longer reaches a failure.
    void everyFailure(const Operation& op, faults::Call call, faults::Failure failure, bool sticky) {
        const Rows before = readRows(pristine.file("zdr_plan"));
        const Rows after = done(op);
        ASSERT_NE(before, after) << op.name << " changes nothing";
        std::vector<Rows> acceptable = op.partial(before);
        acceptable.push_back(before);
        acceptable.push_back(after);
        int failed = 0;
        for (int n = 1; n < 200; ++n) {
            SCOPED_TRACE(std::string(op.name) + ", call " + std::to_string(n));
            TempDir d;
            copyInto(d);
            Store s;
            WorkArea* a = open(s, d, op.shared);
            faults::arm(call, n, failure, sticky);
            bool threw = false;
            try {
                op.run(*a);
                s.closeAll();
            } catch (const StoreError& e) {
                threw = true;
                EXPECT_EQ(e.kind(), ErrorKind::Io) << e.what();
                EXPECT_NE(std::string(e.what()).find(d.path()), std::string::npos) << e.what();
                if (failure != faults::Failure::Eio && call == faults::Call::Write)
                    EXPECT_NE(std::string(e.what()).find("disco lleno"), std::string::npos) << e.what();
            }
            const bool reached = faults::failures() > 0;
            faults::disarm();
            s.closeAll();
            if (!reached) {
                EXPECT_FALSE(threw);
                break;
            }
            ++failed;
            // What was stored before is intact: the records are as before, as done,
            // or in one of the operation's own partial states; nothing else.
            const Rows now = readRows(d.file("zdr_plan"));
            EXPECT_NE(std::find(acceptable.begin(), acceptable.end(), now), acceptable.end()) << show(now);
            // A failure that did not stay put leaves every index a sound tree (the
            // index may lack the change, which its check reports).
            if (!sticky) {
                for (const char* f : {"plan1.ntx", "plan2.ntx"}) {
                    try {
                        NtxIndex(d.file(f), false).verify();
                    } catch (const StoreError& e) {
                        ADD_FAILURE() << e.what();
                    }
                }
            }
            EXPECT_FALSE(fs::exists(d.file("zdr_plan.dbf.pack")));
            EXPECT_FALSE(fs::exists(d.file("plan1.ntx.tmp")));
            // The index rebuild and a re-read make the company consistent again.
            Store again;
            WorkArea* t = again.use(d.file("zdr_plan"), "plan", false);
            t->createIndex(d.file("plan1"), kKeys[0]);
            t->createIndex(d.file("plan2"), kKeys[1]);
            EXPECT_EQ(t->checkOrder(1), "");
            EXPECT_EQ(t->checkOrder(2), "");
            again.closeAll();
            EXPECT_EQ(readRows(d.file("zdr_plan")), now);
        }
        EXPECT_GT(failed, 0) << op.name << " made no call of that kind";
    }

    TempDir pristine;
};

const Operation kOperations[] = {
    {"append", true,
     [](WorkArea& a) {
         ASSERT_TRUE(a.appendBlank());
         a.put("cuenta", Value("50"));
         a.put("nombre", Value("CAPITAL"));
         a.unlock();
     },
     [](const Rows& before) {
         Rows blank = before;
         blank.push_back({false, std::string(10, ' '), std::string(30, ' ')});
         return std::vector<Rows>{blank};
     }},
    {"change of a key", true,
     [](WorkArea& a) {
         a.setOrder(1);
         ASSERT_TRUE(a.seek(Value("12")));
         ASSERT_TRUE(a.recLock());
         a.put("cuenta", Value("13"));
         a.put("nombre", Value("CLIENTES VARIOS"));
         a.unlock();
     }},
    {"deletion mark", true,
     [](WorkArea& a) {
         a.setOrder(1);
         ASSERT_TRUE(a.seek(Value("42")));
         ASSERT_TRUE(a.recLock());
         a.markDeleted();
         a.unlock();
     }},
    {"pack", false, [](WorkArea& a) { a.pack(); }},
};

class FailingDiskOperations : public FailingDisk, public ::testing::WithParamInterface<Operation> {};

TEST_P(FailingDiskOperations, EveryWriteFailingInTurn) {
    for (faults::Failure f : {faults::Failure::Eio, faults::Failure::DiskFull, faults::Failure::ShortWrite}) {
        SCOPED_TRACE(static_cast<int>(f));
        everyFailure(GetParam(), faults::Call::Write, f, false);
    }
}

TEST_P(FailingDiskOperations, TheDiskStaysFull) {
    everyFailure(GetParam(), faults::Call::Write, faults::Failure::DiskFull, true);
}

TEST_P(FailingDiskOperations, EveryReadFailingInTurn) {
    everyFailure(GetParam(), faults::Call::Read, faults::Failure::Eio, false);
}

INSTANTIATE_TEST_SUITE_P(Store, FailingDiskOperations, ::testing::ValuesIn(kOperations),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

// The index rebuild writes a new file beside the old one: a failure leaves the old
// index in place, sound and agreeing with the table.
TEST_F(FailingDisk, AFailedIndexRebuildLeavesTheOldIndex) {
    for (faults::Failure f : {faults::Failure::Eio, faults::Failure::DiskFull, faults::Failure::ShortWrite}) {
        int failed = 0;
        for (int n = 1; n < 100; ++n) {
            SCOPED_TRACE("call " + std::to_string(n));
            TempDir d;
            copyInto(d);
            Store s;
            WorkArea* a = s.use(d.file("zdr_plan"), "plan", false);
            a->attachIndex(d.file("plan1"));
            const auto old = testing_support::readBytes(d.file("plan1.ntx"));
            faults::arm(faults::Call::Write, n, f);
            try {
                a->createIndex(d.file("plan1"), "cuenta");
            } catch (const StoreError& e) {
                EXPECT_EQ(e.kind(), ErrorKind::Io) << e.what();
                EXPECT_NE(std::string(e.what()).find("plan1.ntx"), std::string::npos) << e.what();
            }
            const bool reached = faults::failures() > 0;
            faults::disarm();
            s.closeAll();
            if (!reached) break;
            ++failed;
            EXPECT_EQ(testing_support::readBytes(d.file("plan1.ntx")), old);
            EXPECT_FALSE(fs::exists(d.file("plan1.ntx.tmp")));
            Store again;
            WorkArea* t = again.use(d.file("zdr_plan"), "plan", false);
            t->attachIndex(d.file("plan1"));
            EXPECT_EQ(t->checkOrder(1), "");
        }
        EXPECT_GT(failed, 0);
    }
}

// A record write that reaches the disk only in part is put back whole.
TEST_F(FailingDisk, AShortRecordWriteIsPutBack) {
    TempDir d;
    copyInto(d);
    const Rows before = readRows(d.file("zdr_plan"));
    Store s;
    WorkArea* a = s.use(d.file("zdr_plan"), "plan", false);
    a->go(2);
    a->put("nombre", Value("CLIENTES DEL EXTERIOR Y DEL PAÍS"));
    faults::arm(faults::Call::Write, 1, faults::Failure::ShortWrite);
    EXPECT_THROW(a->goTop(), StoreError);
    faults::disarm();
    s.closeAll();
    EXPECT_EQ(readRows(d.file("zdr_plan")), before);
}

}  // namespace
