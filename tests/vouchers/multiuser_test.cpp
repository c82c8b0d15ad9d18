// Several workstations on one company, as processes of their own with real locks: two
// posting into the same accounts and document groups at once, and workstations killed
// while posting, after which the index check tells a lagging index and the maintenance
// brings the company back to consistent totals.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "app/company.h"
#include "fixture.h"
#include "store/error.h"
#include "store/store.h"
#include "vouchers/maintenance.h"

extern char** environ;

namespace vouchers_test {
namespace {

pid_t spawnPoster(const std::string& start, unsigned seed, long lines) {
    std::vector<std::string> args = {QRX_POSTER, start, "C:\\QRX2012", std::to_string(seed), std::to_string(lines)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, QRX_POSTER, nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

int exitStatus(pid_t pid) {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class Workstations : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(co.ok());
        addAccount(ctx(), "98");
        for (const char* rut : {"20100070970", "20512345678"}) addCounterparty(ctx(), rut);
    }
    app::Context& ctx() { return co.ctx(); }
    // Reads what the other workstations left, as a fresh opening does.
    void reopen() {
        ctx().store.closeAll();
        ASSERT_TRUE(app::openCompany(ctx()));
    }
    long lines() {
        long n = 0;
        store::WorkArea& vou = ctx().store.area("vou");
        vou.setOrder(0);
        vou.forEach([&] { ++n; });
        vou.setOrder(1);
        return n;
    }
    // The orders of the voucher lines that disagree with the table, as the check of the
    // command-line tool reports them (its exit status) and as the store reports them.
    std::vector<std::string> laggingOrders() {
        std::vector<std::string> lagging;
        store::WorkArea& vou = ctx().store.area("vou");
        for (int n = 1; n <= vou.orderCount(); ++n) {
            vou.setOrder(n);
            bool sound;
            try {
                sound = vou.checkOrder(n).empty();
            } catch (const store::StoreError& e) {
                EXPECT_EQ(e.kind(), store::ErrorKind::Damaged) << e.what();
                sound = false;  // a page written without its header: found, not followed
            }
            const std::string cmd = std::string(QRX_DBF_TOOL) + " check '" + co.folder() + "/zdr_vou' '" +
                                    co.folder() + "/" + vou.orderName(n) + "' > /dev/null 2>&1";
            const bool toolSound = std::system(cmd.c_str()) == 0;
            EXPECT_EQ(sound, toolSound) << vou.orderName(n);
            if (!sound) lagging.push_back(vou.orderName(n));
        }
        vou.setOrder(1);
        return lagging;
    }
    DemoCompany co;
};

TEST_F(Workstations, TwoPostingAtOnceKeepTheTotalsTheRebuildComputes) {
    pid_t a = spawnPoster(co.sf.path(), 11, 120);
    pid_t b = spawnPoster(co.sf.path(), 12, 120);
    EXPECT_EQ(exitStatus(a), 0);
    EXPECT_EQ(exitStatus(b), 0);
    reopen();
    EXPECT_EQ(lines(), 240);  // no append lost
    EXPECT_TRUE(laggingOrders().empty());
    const Kept posted = kept(ctx());
    auto r = vouchers::maintainFiles(ctx());
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r.value().removedLines, 0);
    const Kept rebuilt = kept(ctx());
    EXPECT_EQ(posted, rebuilt) << difference(posted, rebuilt);
}

TEST_F(Workstations, KilledWhilePostingTheCompanyOpensAndTheMaintenanceMakesItConsistent) {
    std::mt19937 rng(7);
    int detected = 0;
    for (unsigned round = 0; round < 4; ++round) {
        pid_t a = spawnPoster(co.sf.path(), 100 + round, 0);
        pid_t b = spawnPoster(co.sf.path(), 200 + round, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + rng() % 300));
        ::kill(a, SIGKILL);
        ::kill(b, SIGKILL);
        EXPECT_EQ(exitStatus(a), 128 + SIGKILL);
        EXPECT_EQ(exitStatus(b), 128 + SIGKILL);
        reopen();  // the tables still open
        detected += static_cast<int>(laggingOrders().size());
    }
    ASSERT_GT(lines(), 0);
    std::cout << "[          ] orders found behind their table after the kills: " << detected << "\n";

    auto r = vouchers::maintainFiles(ctx());
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_TRUE(laggingOrders().empty());
    const Kept once = kept(ctx());
    // Consistent: a second maintenance finds nothing to change.
    ASSERT_TRUE(vouchers::maintainFiles(ctx()).ok());
    EXPECT_EQ(once, kept(ctx())) << difference(once, kept(ctx()));
    // And an account's accumulators are the sums of its own lines.
    for (const char* month : {"01", "02"}) {
        vouchers::Amounts sum;
        store::WorkArea& vou = ctx().store.area("vou");
        vou.setOrder(0);
        vou.forEach([&] {
            if (app_test::trim(vou.text("CUENTA")) == "6011" && vou.text("MESV") == month)
                sum += vouchers::Amounts::of(vouchers::Line::read(vou));
        });
        EXPECT_EQ(accumulator(ctx(), "6011", std::string("DEBE") + month), sum.ld) << month;
        EXPECT_EQ(accumulator(ctx(), "6011", std::string("HABERD") + month), sum.dc) << month;
    }
}

}  // namespace
}  // namespace vouchers_test
