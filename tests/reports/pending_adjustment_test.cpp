// The pending documents analysis against the month's foreign-currency adjustment, on a small
// company posted through the posting module: dollar receivables and a dollar payable open,
// partly paid at other rates, one cancelled in the month, a local document beside them.
// Before the adjustment, the analysis of an account says what its open dollar documents
// hold (their local balance, their dollar balance and its value at the month-end rate) and
// the difference still to post: the adjustment's first voucher posts exactly that on the
// account. After it, the same analysis finds the documents at their closing value and no
// difference left. Two months in a row, so that the second reads the first's lines of rate 0
// as part of the local balance, as the adjustment does. The dollar balances are whole
// dollars, so that the analysis (which values the account's total) and the adjustment (which
// values each document) round to the same cent.
#include <gtest/gtest.h>

#include <map>

#include "app/month.h"
#include "fixture.h"
#include "processes/adjustment.h"
#include "reports/pending.h"
#include "tests/vouchers/fixture.h"
#include "vouchers/posting.h"

namespace {

using store::Decimal;
using store::Value;
using vouchers_test::D;
using vouchers_test::Entry;

const char* const kA = "20100000001";
const char* const kB = "20100000002";
const char* const kP = "20600000001";
const char* const kOrigin = "09";  // the origin of generated vouchers of the template set

class PendingAndAdjustment : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(company.ok());
        for (const char* rut : {kA, kB, kP}) reports_test::addCounterparty(ctx(), rut, std::string("RAZON ") + rut);
        int vou = 1;
        auto doc = [&](const char* mesv, const char* cuenta, const char* rut, const char* numero, const char* debe,
                       const char* haber, const char* moneda, const char* tc) {
            Entry e;
            e.mesv = mesv;
            e.t = "05";
            e.vou = vou++;
            e.cuenta = cuenta;
            e.debe = D(debe);
            e.haber = D(haber);
            e.moneda = moneda;
            e.tc = D(tc);
            e.rut = rut;
            e.doc = "01";
            e.numero = numero;
            e.glosa = std::string("DOCUMENTO ") + numero;
            company.add(e);
        };
        // Receivables in dollars: one open, one partly paid, one paid in full in month 03.
        doc("03", "121202", kA, "F001-1", "1000", "0", "D", "2.80");
        doc("03", "121202", kB, "F001-2", "500", "0", "D", "2.82");
        doc("03", "121202", kB, "F001-2", "0", "200", "D", "2.84");
        doc("02", "121202", kB, "F001-3", "70", "0", "D", "2.78");
        doc("03", "121202", kB, "F001-3", "0", "70", "D", "2.83");
        // A local receivable: no dollar balance to value.
        doc("03", "121201", kA, "F001-4", "900", "0", "S", "2.80");
        // A dollar payable of month 02, partly paid in month 03.
        doc("02", "421202", kP, "E001-7", "0", "300", "D", "2.79");
        doc("03", "421202", kP, "E001-7", "100", "0", "D", "2.81");
        // Paid again in month 04, at another rate, after the first adjustment.
        doc("04", "121202", kA, "F001-1", "0", "400", "D", "2.90");
        doc("04", "421202", kP, "E001-7", "50", "0", "D", "2.88");
        using vouchers_test::setParameter;
        setParameter(ctx(), "TCC03", Value(D("2.85")));
        setParameter(ctx(), "TCV03", Value(D("2.87")));
        setParameter(ctx(), "TCC04", Value(D("2.83")));
        setParameter(ctx(), "TCV04", Value(D("2.86")));
    }

    app::Context& ctx() { return company.ctx(); }

    // The pending analysis of one account at the end of month m.
    reports::PendingTotals pending(int m, const std::string& account) {
        app::setWorkingMonth(ctx(), m);
        reports::PendingSelection s;
        s.account = account;
        s.kind = reports::kPendingDue;
        s.from = *store::Date::fromYmd(2026, 1, 1);
        s.to = *store::Date::fromYmd(2026, m, m == 4 ? 30 : 31);
        reports::PendingAnalysis a(s);
        reports::Run run(ctx(), reports::Choice{});
        reports::compute(a.declaration(), run);
        return a.totals();
    }

    // The net (debit - credit) the voucher of the adjustment's first phase put on each account.
    std::map<std::string, Decimal> revalued(int m, const processes::RunResult& r) {
        std::map<std::string, Decimal> net;
        const std::string key = vouchers::voucherKey(app::monthCode(m), kOrigin, r.phases.at(0).number);
        store::WorkArea& vou = ctx().store.area("vou");
        vou.clearScopes();
        vou.setOrder(vouchers::kOrderVoucher);
        for (bool on = vou.seek(Value(key), false); on && !vou.eof(); vou.skip()) {
            if (vouchers::voucherKey(vou.text("MESV"), vou.text("T"), static_cast<int>(vou.num("VOU").toInt())) != key)
                break;
            if (!vou.deleted()) net[app_test::trim(vou.text("CUENTA"))] += vou.num("DEBE") - vou.num("HABER");
        }
        return net;
    }

    vouchers_test::DemoCompany company;
};

TEST_F(PendingAndAdjustment, TheDifferenceToPostIsWhatTheAdjustmentPostsAndNothingIsLeftAfterIt) {
    struct Month {
        int month;
        // Per account: the local balance of its open dollar documents, their dollar balance,
        // its value at the month-end rate (buying for the receivable, selling for the payable).
        std::map<std::string, std::array<const char*, 3>> before;
    };
    const std::vector<Month> months = {
        // 121202: F001-1 1000 x 2.80 and F001-2 500 x 2.82 - 200 x 2.84 (F001-3 cancelled);
        // 421202: -300 x 2.79 + 100 x 2.81.
        {3, {{"121202", {"3642.00", "1300.00", "3705.00"}}, {"421202", {"-556.00", "-200.00", "-574.00"}}}},
        // After month 03's adjustment both stand at 03's closing value; month 04 pays
        // 400 x 2.90 and 50 x 2.88.
        {4, {{"121202", {"2545.00", "900.00", "2547.00"}}, {"421202", {"-430.00", "-150.00", "-429.00"}}}},
    };
    for (const Month& m : months) {
        SCOPED_TRACE("month " + std::to_string(m.month));
        std::map<std::string, reports::PendingTotals> before;
        for (const auto& [account, expected] : m.before) {
            before[account] = pending(m.month, account);
            const reports::PendingTotals& t = before[account];
            EXPECT_EQ(t.neto2, D(expected[0])) << account;
            EXPECT_EQ(t.neto3, D(expected[1])) << account;
            EXPECT_EQ(t.iva1, D(expected[2])) << account;
            EXPECT_FALSE(t.rateMissing);
        }
        app::setWorkingMonth(ctx(), m.month);
        auto s = processes::prepare(ctx());
        ASSERT_TRUE(s.ok()) << s.message();
        const processes::RunResult r = processes::runAdjustment(ctx(), s.value());
        ASSERT_TRUE(r.ok()) << r.failure;
        const std::map<std::string, Decimal> posted = revalued(m.month, r);
        EXPECT_EQ(posted.count("121201"), 0u) << "a local document is not revalued";
        for (const auto& [account, t] : before) {
            // What the analysis says is left to post is what the adjustment posted.
            EXPECT_EQ(posted.count(account) ? posted.at(account) : Decimal(), -t.total) << account;
            // And afterwards nothing is left: the local balance is the closing value.
            const reports::PendingTotals after = pending(m.month, account);
            EXPECT_EQ(after.neto3, t.neto3) << account;
            EXPECT_EQ(after.iva1, t.iva1) << account;
            EXPECT_EQ(after.neto2, t.iva1) << account;
            EXPECT_EQ(after.total, Decimal()) << account;
        }
    }
}

}  // namespace
