// The computations of a balance date: the documents open at it and the rows of the trial
// balance, over a company posted through the posting module (so MESC and the chart's
// accumulators are what the program keeps), and the trial balance's identity over a
// random posted company.
#include "reports/balance_date.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "app/month.h"
#include "tests/vouchers/fixture.h"

namespace {

using store::Decimal;
using vouchers_test::D;
using vouchers_test::Entry;

std::string described(const reports::OpenDocument& d) {
    return d.cuenta + " " + d.rut + " " + d.doc + " " + d.numero + " " + app::monthCode(d.month) + d.t +
           std::to_string(d.vou) + " M" + std::to_string(d.position) + " " + d.balance.toFixed(2);
}

class BalanceDate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(company.ok());
        app::Context& c = company.ctx();
        vouchers_test::addCounterparty(c, "20111111111");
        vouchers_test::addCounterparty(c, "20509876542");
        vouchers_test::addAccount(c, "469101");  // a new account of the year
        int vou = 0;
        auto add = [&](const char* mesv, std::vector<Entry> lines) {
            ++vou;
            for (Entry& e : lines) {
                e.mesv = mesv;
                e.vou = vou;
                e.tc = D("3.50000");
                company.add(e);
            }
        };
        auto line = [](const char* cuenta, const char* debe, const char* haber, const char* rut = "",
                       const char* numero = "") {
            Entry e;
            e.cuenta = cuenta;
            e.debe = D(debe);
            e.haber = D(haber);
            e.rut = rut;
            e.doc = *rut ? "01" : "";
            e.numero = numero;
            e.glosa = "LINEA";
            return e;
        };
        // opening: cash and capital; a receivable brought forward
        add("00", {line("1011", "1000.00", "0"), line("121201", "200.00", "0", "20111111111", "F001-1"),
                   line("5011", "0", "1200.00")});
        // March: a sale on credit (the document's line is the second of its voucher)
        add("03", {line("7011", "0", "500.00"), line("121201", "500.00", "0", "20111111111", "F001-2")});
        // May: half of it paid
        add("05", {line("1011", "250.00", "0"), line("121201", "0", "250.00", "20111111111", "F001-2")});
        // April: a purchase on credit, paid in full in August (cancelled after 30/06)
        add("04", {line("6011", "300.00", "0"), line("421201", "0", "300.00", "20509876542", "E001-7")});
        add("08", {line("421201", "300.00", "0", "20509876542", "E001-7"), line("1011", "0", "300.00")});
        // September: a sundry payable on the new account, and the opening receivable paid
        add("09", {line("6011", "80.00", "0"), line("469101", "0", "80.00", "20509876542", "R-9")});
        add("09", {line("1011", "200.00", "0"), line("121201", "0", "200.00", "20111111111", "F001-1")});
        // December: a destination entry (class 9 against 79)
        add("12", {line("9411", "80.00", "0"), line("791", "0", "80.00")});
    }

    std::vector<std::string> open(int month, std::vector<std::string> prefixes) {
        std::vector<std::string> v;
        for (const auto& d : reports::openDocuments(company.ctx(), month, prefixes)) v.push_back(described(d));
        return v;
    }

    vouchers_test::DemoCompany company;
};

TEST_F(BalanceDate, OpenMeansOpenAtTheBalanceDate) {
    // 30/06: the partly paid sale, the opening receivable (paid in September), the purchase
    // cancelled in August; nothing of September.
    EXPECT_EQ(open(6, {"12", "13"}), (std::vector<std::string>{"121201 20111111111 01 F001-1 00011 M2 200.00",
                                                               "121201 20111111111 01 F001-2 03012 M2 250.00"}));
    EXPECT_EQ(open(6, {"42", "43"}), (std::vector<std::string>{"421201 20509876542 01 E001-7 04014 M2 -300.00"}));
    EXPECT_EQ(open(6, {"46", "47"}), std::vector<std::string>{});
    // 31/12: the purchase and the opening receivable are cancelled; the sundry payable is open.
    EXPECT_EQ(open(12, {"12", "13"}), (std::vector<std::string>{"121201 20111111111 01 F001-2 03012 M2 250.00"}));
    EXPECT_EQ(open(12, {"42"}), std::vector<std::string>{});
    EXPECT_EQ(open(12, {"46", "47"}), (std::vector<std::string>{"469101 20509876542 01 R-9 09016 M2 -80.00"}));
}

std::string described(const reports::TrialRow& r) {
    std::string s = r.cuenta;
    for (const Decimal* d :
         {&r.openDebit, &r.openCredit, &r.moveDebit, &r.moveCredit, &r.sumDebit, &r.sumCredit, &r.balanceDebit,
          &r.balanceCredit, &r.transferDebit, &r.transferCredit, &r.asset, &r.liability, &r.loss, &r.gain})
        s += " " + d->toFixed(2);
    return s;
}

TEST_F(BalanceDate, TrialBalanceListsEveryAccountWithABalanceOrAMovement) {
    std::vector<std::string> rows;
    for (const auto& r : reports::trialBalanceRows(company.ctx(), 6)) rows.push_back(described(r));
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "1011 1000.00 0.00 250.00 0.00 1250.00 0.00 1250.00 0.00 0.00 0.00 1250.00 0.00 0.00 0.00",
                        "121201 200.00 0.00 500.00 250.00 700.00 250.00 450.00 0.00 0.00 0.00 450.00 0.00 0.00 0.00",
                        "421201 0.00 0.00 0.00 300.00 0.00 300.00 0.00 300.00 0.00 0.00 0.00 300.00 0.00 0.00",
                        // opening balance and no movement: listed
                        "5011 0.00 1200.00 0.00 0.00 0.00 1200.00 0.00 1200.00 0.00 0.00 0.00 1200.00 0.00 0.00",
                        "6011 0.00 0.00 300.00 0.00 300.00 0.00 300.00 0.00 0.00 0.00 0.00 0.00 300.00 0.00",
                        "7011 0.00 0.00 0.00 500.00 0.00 500.00 0.00 500.00 0.00 0.00 0.00 0.00 0.00 500.00"}));
    rows.clear();
    for (const auto& r : reports::trialBalanceRows(company.ctx(), 12))
        if (r.cuenta == "469101" || r.cuenta == "9411" || r.cuenta == "791") rows.push_back(described(r));
    EXPECT_EQ(rows, (std::vector<std::string>{
                        // a new account of the year (no opening balance): listed
                        "469101 0.00 0.00 0.00 80.00 0.00 80.00 0.00 80.00 0.00 0.00 0.00 80.00 0.00 0.00",
                        // the destination entry cancelled through the transfers
                        "791 0.00 0.00 0.00 80.00 0.00 80.00 0.00 80.00 80.00 0.00 0.00 0.00 0.00 0.00",
                        "9411 0.00 0.00 80.00 0.00 80.00 0.00 80.00 0.00 0.00 80.00 0.00 0.00 0.00 0.00"}));
}

// A random company posted through the posting module: vouchers that balance, over balance,
// result and document accounts, with destination entries of class 9 against 79. At every
// month end the trial balance's balance-sheet result equals its result by nature, and the
// open documents of a class sum to its balance in the trial balance.
TEST(BalanceDateRandom, TheIdentityAndTheClassTotalsHold) {
    vouchers_test::DemoCompany company;
    ASSERT_TRUE(company.ok());
    app::Context& ctx = company.ctx();
    const std::vector<std::string> ruts = {"20111111111", "20222222222", "10444444444"};
    for (const std::string& r : ruts) vouchers_test::addCounterparty(ctx, r);
    std::mt19937 random(20261213);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const std::vector<const char*> plain = {"1011", "104101", "5011", "6011", "7011", "401111", "6321"};
    const std::vector<const char*> documents = {"121201", "421201", "469"};
    for (int v = 1; v <= 80; ++v) {
        const std::string mesv = app::monthCode(pick(0, 12));
        Decimal left;
        const int n = pick(1, 3);
        for (int i = 0; i <= n; ++i) {
            Entry e;
            e.mesv = mesv;
            e.vou = v;
            e.tc = Decimal(pick(330, 380)) / Decimal(100);
            const Decimal amount = i == n ? left : Decimal(pick(100, 99999)) / Decimal(100);
            if (i == n && amount.isZero()) break;
            if (pick(0, 1) == 0 && i < n) {
                e.cuenta = documents[static_cast<std::size_t>(pick(0, 2))];
                e.rut = ruts[static_cast<std::size_t>(pick(0, 2))];
                e.doc = "01";
                e.numero = "D" + std::to_string(pick(1, 6));
            } else {
                e.cuenta = plain[static_cast<std::size_t>(pick(0, 6))];
            }
            const bool debit = i == n ? left.isNegative() : pick(0, 1) == 0;
            const Decimal a = i == n ? (left.isNegative() ? Decimal(0) - left : left) : amount;
            (debit ? e.debe : e.haber) = a;
            left += debit ? a : Decimal(0) - a;
            company.add(e);
        }
        if (pick(0, 3) == 0) {
            Entry a, b;
            a.mesv = b.mesv = mesv;
            a.vou = b.vou = 1000 + v;
            a.cuenta = "9411";
            b.cuenta = "791";
            a.debe = b.haber = Decimal(pick(100, 9999)) / Decimal(100);
            company.add(a);
            company.add(b);
        }
    }
    for (int month : {1, 6, 12}) {
        Decimal asset, liability, loss, gain;
        std::map<std::string, Decimal> byClass;
        for (const auto& r : reports::trialBalanceRows(ctx, month)) {
            asset += r.asset;
            liability += r.liability;
            loss += r.loss;
            gain += r.gain;
            EXPECT_FALSE(r.asset.isNegative() || r.liability.isNegative() || r.loss.isNegative() ||
                         r.gain.isNegative());
            byClass[r.cuenta.substr(0, 2)] += r.balanceDebit - r.balanceCredit;
        }
        EXPECT_EQ(asset - liability, gain - loss) << "month " << month;
        for (const char* klass : {"12", "42", "46"}) {
            Decimal open;
            for (const auto& d : reports::openDocuments(ctx, month, {klass})) open += d.balance;
            EXPECT_EQ(open, byClass[klass]) << "class " << klass << " month " << month;
        }
    }
}

}  // namespace
