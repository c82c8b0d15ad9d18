// Two store instances on one folder behave as two workstations: their locks are
// real byte-range locks and exclude each other, inside one process or across two.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <tuple>

#include "helpers.h"
#include "store/faults.h"
#include "store/store.h"

using namespace store;
using testing_support::TempDir;

namespace {

class TwoStations : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::makeAccounts(dir.file("zdr_plan"),
                                      {{"10", "CAJA"}, {"12", "CLIENTES"}, {"42", "PROVEEDORES"}});
        {
            Store s;
            s.use(dir.file("zdr_plan"), "plan", false)->createIndex(dir.file("plan1"), "cuenta");
        }
        a = open(one);
        b = open(two);
    }
    WorkArea* open(Store& s) {
        WorkArea* w = s.use(dir.file("zdr_plan"), "plan", true);
        w->attachIndex(dir.file("plan1"));
        // the retry routines' pauses are counted, not slept
        s.pause = [this, &s](double, bool) {
            ++(&s == &one ? pausesOne : pausesTwo);
            return !(stopAfter > 0 && (&s == &one ? pausesOne : pausesTwo) >= stopAfter);
        };
        return w;
    }

    TempDir dir;
    Store one, two;
    WorkArea* a = nullptr;
    WorkArea* b = nullptr;
    int pausesOne = 0, pausesTwo = 0, stopAfter = 0;
};

TEST_F(TwoStations, ARecordLockExcludesTheOtherStation) {
    a->seek("12");
    b->seek("12");
    ASSERT_TRUE(a->recLock());
    EXPECT_FALSE(b->recLock());
    EXPECT_FALSE(b->fileLock());  // the file lock covers every record lock
    b->seek("42");
    EXPECT_TRUE(b->recLock());  // another record is free
    a->unlock();
    b->seek("12");
    EXPECT_TRUE(b->recLock());  // and the first one once released
}

TEST_F(TwoStations, WritingWithoutTheLockIsRefused) {
    a->seek("10");
    try {
        a->put("nombre", Value("X"));
        ADD_FAILURE();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::LockRequired);
    }
    ASSERT_TRUE(a->recLock());
    a->put("nombre", Value("CAJA CHICA"));
    a->unlock();
    b->seek("10");
    EXPECT_EQ(b->text("nombre").substr(0, 10), "CAJA CHICA");  // the other station reads it
}

TEST_F(TwoStations, RetryRoutinesFollowTheirWaits) {
    a->seek("12");
    b->seek("12");
    ASSERT_TRUE(a->recLock());
    two.select("plan");
    EXPECT_FALSE(REC_LOCK(two, 5));
    EXPECT_EQ(pausesTwo, 10);  // eleven attempts over five seconds
    pausesTwo = 0;
    EXPECT_FALSE(REC_LOCK(two, -1));  // one attempt
    EXPECT_EQ(pausesTwo, 0);
    EXPECT_FALSE(F_LFOCK(two, 2));  // pause before each of four retries
    EXPECT_EQ(pausesTwo, 4);
    pausesTwo = 0;
    stopAfter = 3;  // without a wait: retries until the user stops waiting
    EXPECT_FALSE(REC_LOCK(two));
    EXPECT_EQ(pausesTwo, 3);
    a->unlock();
    EXPECT_TRUE(REC_LOCK(two));
}

TEST_F(TwoStations, AnOrderChangedByOneStationIsSeenByTheOther) {
    ASSERT_TRUE(a->appendBlank());
    a->put("cuenta", Value("1041"));
    a->put("nombre", Value("BANCOS"));
    a->unlock();
    EXPECT_TRUE(b->seek("1041"));  // the other station's cached pages are refreshed
    EXPECT_EQ(b->text("nombre").substr(0, 6), "BANCOS");
    EXPECT_EQ(b->recCount(), 4u);
    b->goBottom();
    EXPECT_EQ(b->text("cuenta").substr(0, 2), "42");
    ASSERT_TRUE(b->recLock());
    b->put("cuenta", Value("11"));
    b->unlock();
    EXPECT_FALSE(a->seek("42"));
    EXPECT_TRUE(a->seek("11"));
    EXPECT_EQ(a->checkOrder(1), "");
}

TEST_F(TwoStations, ExclusiveOpeningFailsWithTheNetworkErrorFlag) {
    Store three;
    EXPECT_EQ(three.use(dir.file("zdr_plan"), "plan", false), nullptr);
    EXPECT_TRUE(three.netErr());
    EXPECT_NE(three.netErrMessage().find("zdr_plan"), std::string::npos);
    one.closeAll();
    two.closeAll();
    WorkArea* ex = three.use(dir.file("zdr_plan"), "plan", false);
    ASSERT_NE(ex, nullptr);
    EXPECT_FALSE(three.netErr());
    EXPECT_EQ(one.use(dir.file("zdr_plan"), "plan", true), nullptr);  // nor shared while it is held exclusively
    EXPECT_TRUE(one.netErr());
}

// While another station holds the file lock, an append cannot lock its new record:
// it fails through the network-error flag and adds nothing; ADD_REC says false.
TEST_F(TwoStations, AnAppendUnderAnotherStationsFileLockFails) {
    ASSERT_TRUE(b->fileLock());
    const std::uint32_t before = a->recCount();
    EXPECT_FALSE(a->appendBlank());
    EXPECT_TRUE(one.netErr());
    EXPECT_EQ(a->recCount(), before);
    EXPECT_FALSE(ADD_REC(one, -1));
    EXPECT_EQ(b->recCount(), before);
    b->unlock();
    ASSERT_TRUE(ADD_REC(one, -1));
    EXPECT_FALSE(one.netErr());
    EXPECT_TRUE(a->isLocked());
    a->put("cuenta", Value("50"));
    a->unlock();
    EXPECT_EQ(b->recCount(), before + 1);
}

TEST_F(TwoStations, AppendsFromTwoProcessesNeverShareARecordNumber) {
    one.closeAll();
    two.closeAll();
    const int perProcess = 150;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    auto appendMany = [&](const char* prefix) {
        Store s;
        WorkArea* w = s.use(dir.file("zdr_plan"), "plan", true);
        w->attachIndex(dir.file("plan1"));
        for (int i = 0; i < perProcess; ++i) {
            if (!ADD_REC(s, 0)) return false;
            w->put("cuenta", Value(prefix + std::to_string(i)));
            w->unlock();
        }
        return true;
    };
    if (child == 0) _exit(appendMany("7") ? 0 : 1);
    bool ok = appendMany("8");
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Store s;
    WorkArea* w = s.use(dir.file("zdr_plan"), "plan", false);
    w->attachIndex(dir.file("plan1"));
    EXPECT_EQ(w->recCount(), 3u + 2 * perProcess);
    std::set<std::string> codes;
    w->setOrder(0);
    for (w->goTop(); !w->eof(); w->skip()) codes.insert(std::string(w->text("cuenta")));
    EXPECT_EQ(codes.size(), 3u + 2 * perProcess);  // every append kept its own record
    EXPECT_EQ(w->checkOrder(1), "");
}

}  // namespace

// A station may open a table it holds exclusively a second time, shared, under
// another alias (a report over the table its screen keeps open); the second view
// sees what the first wrote, and the exclusive hold still keeps other stations out.
TEST_F(TwoStations, ASecondViewOfATableHeldByTheSameStation) {
    one.closeAll();
    two.closeAll();
    WorkArea* ex = one.use(dir.file("zdr_plan"), "plan", false);
    ASSERT_NE(ex, nullptr);
    ASSERT_TRUE(ex->appendBlank());
    ex->put("CUENTA", Value("60"));
    WorkArea* view = one.use(dir.file("zdr_plan"), "vou2", true);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->recCount(), 4u);
    view->go(4);
    EXPECT_EQ(view->text("CUENTA"), "60        ");
    EXPECT_EQ(one.use(dir.file("zdr_plan"), "again", false), nullptr);  // not a second exclusive hold
    one.close("vou2");
    EXPECT_EQ(two.use(dir.file("zdr_plan"), "plan", true), nullptr);  // the exclusive hold stands
    one.closeAll();
    EXPECT_NE(two.use(dir.file("zdr_plan"), "plan", true), nullptr);
}

// ---- walks of a shared order while another station writes
//
// A shared index serves the steps along a leaf from its cache for a short while after it
// checked the file's version (NtxIndex::kValidatedLife). The cases run with that while
// long (the cached leaf serves every step until the walk leaves it) and zero (every step
// looks at the file), and with the writer as another store of this process or as
// another process.

namespace {

std::string code(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "C%04d", n);
    return b;
}

// Runs `write` as another station: a second store of this process, or a child process
// (which has no share in this process's caches nor in its count of index changes).
void asOtherStation(bool otherProcess, const std::function<void()>& write) {
    if (!otherProcess) {
        write();
        return;
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            write();
        } catch (...) {
            _exit(1);
        }
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class SharedWalks : public ::testing::TestWithParam<std::tuple<bool, bool>> {
protected:
    // 600 accounts C0000, C0002 ... C1198: twelve leaves and more in the order.
    void SetUp() override {
        std::vector<std::pair<std::string, std::string>> rows;
        for (int n = 0; n < 1200; n += 2) rows.push_back({code(n), "CUENTA " + code(n)});
        testing_support::makeAccounts(dir.file("zdr_plan"), rows);
        {
            Store s;
            s.use(dir.file("zdr_plan"), "plan", false)->createIndex(dir.file("plan1"), "cuenta");
        }
        NtxIndex::setValidatedLife(longLife() ? std::chrono::hours(1) : std::chrono::steady_clock::duration::zero());
        reader = open(readerStore);
    }
    void TearDown() override { NtxIndex::setValidatedLife(NtxIndex::kValidatedLife); }

    bool longLife() const { return std::get<0>(GetParam()); }
    bool otherProcess() const { return std::get<1>(GetParam()); }
    WorkArea* open(Store& s) {
        WorkArea* w = s.use(dir.file("zdr_plan"), "plan", true);
        w->attachIndex(dir.file("plan1"));
        return w;
    }
    // The accounts from the current record to the end of the order.
    static std::vector<std::string> rest(WorkArea& w) {
        std::vector<std::string> seen;
        for (; !w.eof(); w.skip()) seen.push_back(std::string(w.text("cuenta")).substr(0, 5));
        return seen;
    }

    TempDir dir;
    Store readerStore;
    WorkArea* reader = nullptr;
};

TEST_P(SharedWalks, WhatAnotherStationWroteBeforeAWalkIsSeenByIt) {
    reader->goTop();
    ASSERT_EQ(rest(*reader).size(), 600u);  // every leaf cached and just checked
    ASSERT_TRUE(reader->seek("C0300"));
    asOtherStation(otherProcess(), [this] {
        Store s;
        WorkArea* w = open(s);
        ASSERT_TRUE(w->appendBlank());
        w->put("cuenta", Value("C0101"));
        w->put("nombre", Value("NUEVA"));
        w->unlock();
        ASSERT_TRUE(w->seek("C0300"));
        ASSERT_TRUE(w->recLock());
        w->put("nombre", Value("CAMBIADA"));
        ASSERT_TRUE(w->seek("C0400"));
        ASSERT_TRUE(w->recLock());
        w->put("cuenta", Value("C0401"));
        w->unlock();
    });
    // The next walk, begun at once, sees the new line, the changed one and the moved one.
    reader->goTop();
    std::vector<std::string> seen = rest(*reader);
    ASSERT_EQ(seen.size(), 601u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "C0101"), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "C0400"), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "C0401"), 1);
    ASSERT_TRUE(reader->seek("C0300"));
    EXPECT_EQ(reader->text("nombre").substr(0, 8), "CAMBIADA");
    ASSERT_TRUE(reader->seek("C0101"));
    EXPECT_EQ(reader->text("nombre").substr(0, 5), "NUEVA");
    EXPECT_FALSE(reader->seek("C0400"));
    // A walk from a seek, and one backwards from the bottom, see them as well.
    ASSERT_TRUE(reader->seek("C0100"));
    reader->skip();
    EXPECT_EQ(reader->text("cuenta").substr(0, 5), "C0101");
    reader->goBottom();
    std::vector<std::string> back;
    for (; !reader->bof(); reader->skip(-1)) back.push_back(std::string(reader->text("cuenta")).substr(0, 5));
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, seen);
}

TEST_P(SharedWalks, AWalkOverLeavesChangedMeanwhileYieldsEachEntryOnceInOrder) {
    ASSERT_TRUE(reader->seek("C0500"));
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i, reader->skip()) seen.push_back(std::string(reader->text("cuenta")).substr(0, 5));
    // Another station adds an account between each two: every leaf splits, the one the
    // walk stands on among them, and the pages' entries move.
    asOtherStation(otherProcess(), [this] {
        Store s;
        WorkArea* w = open(s);
        for (int n = 1; n < 1200; n += 2) {
            ASSERT_TRUE(w->appendBlank());
            w->put("cuenta", Value(code(n)));
            w->unlock();
        }
    });
    std::vector<std::string> after = rest(*reader);
    seen.insert(seen.end(), after.begin(), after.end());
    // Strictly ascending: nothing yielded twice, nothing behind the walk.
    for (std::size_t i = 1; i < seen.size(); ++i) ASSERT_LT(seen[i - 1], seen[i]) << "at " << i;
    // Every account that was there from C0500 on, once.
    for (int n = 500; n < 1200; n += 2) EXPECT_EQ(std::count(seen.begin(), seen.end(), code(n)), 1) << code(n);
    // The new ones: all of them once each step looks at the file; with the cached leaf
    // serving, at least all of those past the leaf the walk stood on.
    // The walk stood on C0510 when they came: none of them before it is seen.
    int added = 0;
    for (int n = 501; n < 1200; n += 2) added += std::count(seen.begin(), seen.end(), code(n)) == 1 ? 1 : 0;
    for (int n = 501; n < 510; n += 2) EXPECT_EQ(std::count(seen.begin(), seen.end(), code(n)), 0) << code(n);
    if (!longLife() || !otherProcess()) EXPECT_EQ(added, 345);
    else EXPECT_GE(added, 345 - static_cast<int>(NtxIndex::kPageSize / 20));  // one leaf's entries at most
    EXPECT_TRUE(std::count(seen.begin(), seen.end(), code(1199)));
    // A new walk sees the whole order.
    reader->goTop();
    EXPECT_EQ(rest(*reader).size(), 1200u);
    EXPECT_EQ(reader->checkOrder(1), "");
}

INSTANTIATE_TEST_SUITE_P(LifeAndWriter, SharedWalks, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "CachedLeafServes" : "EveryStepLooks") +
                                    (std::get<1>(info.param) ? "_OtherProcess" : "_SameProcess");
                         });

}  // namespace

// ---- many appends with their index changes grouped

// Appends `n` accounts "5000".. under the file lock of `a`, inside an index group.
void appendGrouped(WorkArea& a, int n) {
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(a.appendBlank());
        a.put("CUENTA", Value(std::to_string(5000 + i)));
        a.put("NOMBRE", Value(std::string("GRUPO")));
    }
}

TEST_F(TwoStations, AGroupWritesItsKeysOnceAndTheOtherStationFindsThemAll) {
    ASSERT_TRUE(a->fileLock());
    a->beginIndexGroup();
    appendGrouped(*a, 300);  // many leaves' worth of keys
    a->endIndexGroup();
    a->unlock();
    EXPECT_EQ(a->checkOrder(1), "");
    for (int i = 0; i < 300; i += 37) {
        EXPECT_TRUE(b->seek(std::to_string(5000 + i))) << i;
        EXPECT_EQ(b->text("NOMBRE").substr(0, 5), "GRUPO");
    }
    EXPECT_TRUE(b->seek("12"));  // what was there before is still found
}

// A cancelled group, or one whose write fails, leaves every index the sound tree it was:
// the group's records are in the table without keys (their writer wrote them deleted), and
// the check says so until the next rebuild.
TEST_F(TwoStations, AFailedGroupLeavesTheIndexAsItWas) {
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "a write fails" : "cancelled");
        ASSERT_TRUE(a->fileLock());
        a->beginIndexGroup();
        appendGrouped(*a, 50);
        if (failing) {
            store::faults::arm(store::faults::Call::Write, 1, store::faults::Failure::DiskFull, true);
            EXPECT_THROW(a->endIndexGroup(), StoreError);
            store::faults::disarm();
        } else {
            a->cancelIndexGroup();
        }
        a->unlock();
        EXPECT_FALSE(b->seek("5000"));
        EXPECT_TRUE(b->seek("42"));
        EXPECT_NE(a->checkOrder(1), "");  // the group's records lack keys
    }
}
