// The bank reconciliation: the statement's four figures and rows, the list of movements,
// the marking of a movement's lines, and two workstations marking one account.
#include "processes/reconciliation.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/company.h"
#include "app/month.h"
#include "store/store.h"
#include "years.h"

namespace year_test {
namespace {

using processes::ListOrder;
using processes::Movement;

// The voucher tests' company with a soles bank account 104101, a dollar bank account
// 104102 (SD "S"), a payables account and a counterparty.
class Bank : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(co.ok());
        account(ctx(), "104101", "A", "B");
        account(ctx(), "104102", "A", "B", "S");
        account(ctx(), "421201", "P", "S");
        account(ctx(), "501", "P");
        vouchers_test::addCounterparty(ctx(), kSupplier);
    }
    app::Context& ctx() { return co.ctx(); }
    // A bank line and its counterpart on 501 in voucher t/vou of month mesv.
    std::uint32_t bank(const std::string& mesv, int vou, const std::string& cuenta, const char* debe, const char* haber,
                       const std::string& doc = "", const std::string& numero = "", const std::string& moneda = "S",
                       const char* tc = "2.5", const std::string& glosa = "MOVIMIENTO") {
        const std::uint32_t r = co.add({.mesv = mesv,
                                        .t = "03",
                                        .vou = vou,
                                        .cuenta = cuenta,
                                        .debe = D(debe),
                                        .haber = D(haber),
                                        .moneda = moneda,
                                        .tc = D(tc),
                                        .doc = doc,
                                        .numero = numero,
                                        .glosa = glosa});
        co.add({.mesv = mesv,
                .t = "03",
                .vou = vou,
                .cuenta = "501",
                .debe = D(haber),
                .haber = D(debe),
                .moneda = moneda,
                .tc = D(tc),
                .glosa = glosa});
        return r;
    }
    void month(int m) { app::setWorkingMonth(ctx(), m); }
    // The movement of a stored line, as the list of the working month shows it, else as
    // the list of month "13" does.
    Movement movement(std::uint32_t recno, const std::string& cuenta = "104101") {
        for (const Movement& m : processes::movements(ctx(), cuenta, ListOrder::Date))
            if (m.recno == recno) return m;
        const int working = ctx().W_MES;
        month(13);
        const std::vector<Movement> list = processes::movements(ctx(), cuenta, ListOrder::Date);
        month(working);
        for (const Movement& m : list)
            if (m.recno == recno) return m;
        ADD_FAILURE() << "line " << recno << " not listed";
        return {};
    }
    void reconcile(std::uint32_t recno, const std::string& mesc) {
        platform::Status s = processes::reconcile(ctx(), movement(recno), mesc);
        ASSERT_TRUE(s.ok()) << s.message();
    }
    // tmpcb as rows "TIPO|GLOSA|DEBE|MESV|VOU|MESC|MONEDA|RS", in its index order.
    std::vector<std::string> statementTable() {
        std::vector<std::string> rows;
        store::WorkArea* w = ctx().store.use(app::host(app::inFolder(ctx().TMPRUTA, "tmpcb")), "tmpcb", false);
        EXPECT_NE(w, nullptr);
        if (!w) return rows;
        w->attachIndex(app::host(app::inFolder(ctx().TMPRUTA, "tmpcb")));
        w->setOrder(1);
        w->forEach([&] {
            rows.push_back(w->text("TIPO") + "|" + app_test::trim(w->text("GLOSA")) + "|" + w->num("DEBE").toFixed(2) +
                           "|" + w->text("MESV") + "|" + w->num("VOU").toString() + "|" + w->text("MESC") + "|" +
                           w->text("MONEDA") + "|" + app_test::trim(w->text("RS")));
        });
        ctx().store.close("tmpcb");
        return rows;
    }

    vouchers_test::DemoCompany co;
};

struct Figures {
    const char *book, *deposits, *withdrawals, *reconciled;
};

void expectFigures(const processes::Statement& s, const Figures& f) {
    EXPECT_EQ(s.book, D(f.book));
    EXPECT_EQ(s.deposits, D(f.deposits));
    EXPECT_EQ(s.withdrawals, D(f.withdrawals));
    EXPECT_EQ(s.reconciled(), D(f.reconciled));
}

// The statement's cases: lines of a company, the marks, the working month, the figures.
struct StatementCase {
    const char* name;
    std::function<void(Bank&)> arrange;
    int month;
    std::string cuenta;
    Figures figures;
};

class Statements : public Bank, public ::testing::WithParamInterface<StatementCase> {};

TEST_P(Statements, FourFigures) {
    const StatementCase& c = GetParam();
    c.arrange(*this);
    month(c.month);
    expectFigures(processes::statement(ctx(), c.cuenta), c.figures);
}

INSTANTIATE_TEST_SUITE_P(
    Bank, Statements,
    ::testing::Values(
        // A withdrawal of 200.00 and a deposit of 500.00 unreconciled, book balance 10,000.00.
        StatementCase{"UnreconciledBothWays",
                      [](Bank& b) {
                          b.reconcile(b.bank("01", 1, "104101", "9700", "0", "07", "D-1"), "01");
                          b.bank("04", 1, "104101", "500", "0", "07", "D-2");
                          b.bank("04", 2, "104101", "0", "200", "07", "CH-1");
                      },
                      4,
                      "104101",
                      {"10000", "500", "200", "9700"}},
        // A deposit of month 04 reconciled as 05: counted in 04, gone in 05.
        StatementCase{"ReconciledLaterCountsBefore",
                      [](Bank& b) { b.reconcile(b.bank("04", 1, "104101", "500", "0", "07", "D-2"), "05"); },
                      4,
                      "104101",
                      {"500", "500", "0", "0"}},
        StatementCase{"ReconciledLaterGoneAfter",
                      [](Bank& b) { b.reconcile(b.bank("04", 1, "104101", "500", "0", "07", "D-2"), "05"); },
                      5,
                      "104101",
                      {"500", "0", "0", "500"}},
        // Months after the working month are left out, the book balance too.
        StatementCase{"LaterMonthsLeftOut",
                      [](Bank& b) {
                          b.bank("04", 1, "104101", "500", "0", "07", "D-2");
                          b.bank("06", 1, "104101", "0", "80", "07", "CH-2");
                      },
                      4,
                      "104101",
                      {"500", "500", "0", "0"}},
        // A movement without document nor counterparty is a movement.
        StatementCase{"WithoutDocumentOrCounterparty",
                      [](Bank& b) {
                          b.bank("02", 1, "104101", "1000", "0");
                          b.bank("02", 2, "104101", "0", "300");
                      },
                      2,
                      "104101",
                      {"700", "1000", "300", "0"}},
        // A dollar line in a soles account counts at its local amount.
        StatementCase{"DollarLineInSolesAccount",
                      [](Bank& b) { b.bank("03", 1, "104101", "100", "0", "07", "T-1", "D", "3.5"); },
                      3,
                      "104101",
                      {"350", "350", "0", "0"}},
        // An account kept in dollars is reconciled in dollars, its local lines converted.
        StatementCase{"DollarAccount",
                      [](Bank& b) {
                          b.bank("03", 1, "104102", "1000", "0", "07", "T-1", "D", "2.85");
                          b.bank("03", 2, "104102", "0", "285", "07", "CH-9", "S", "2.85");
                      },
                      3,
                      "104102",
                      {"900", "1000", "100", "0"}},
        // Generated lines with rate 0 are not movements (they still move the book balance).
        StatementCase{"RateZeroLocalLinesSkipped",
                      [](Bank& b) {
                          b.bank("03", 1, "104101", "40", "0", "", "", "S", "0");
                          b.bank("03", 2, "104101", "100", "0", "07", "D-5");
                      },
                      3,
                      "104101",
                      {"140", "100", "0", "40"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bank, TheStatementTableHoldsItsSummaryAndMovementRows) {
    reconcile(bank("01", 1, "104101", "9700", "0", "07", "D-1", "S", "2.5", "APERTURA"), "01");
    bank("04", 1, "104101", "500", "0", "07", "D-2", "S", "2.5", "DEPOSITO CLIENTE");
    co.add({.mesv = "04",
            .t = "03",
            .vou = 2,
            .cuenta = "104101",
            .haber = D("200"),
            .tc = D("2.5"),
            .rut = kSupplier,
            .doc = "07",
            .numero = "CH-1",
            .glosa = "PAGO PROVEEDOR"});
    month(4);
    const processes::Statement s = processes::statement(ctx(), "104101");
    ASSERT_TRUE(processes::writeStatement(ctx(), s).ok());
    EXPECT_EQ(statementTable(), (std::vector<std::string>{
                                    "0|SALDO CONTABLE|10000.00|  |0|  | |", "1|ING. NO CONCILIADOS|500.00|  |0|  | |",
                                    "1| deposito cliente|500.00|04|1|  |S|", "2|EGR. NO CONCILIADOS|200.00|  |0|  | |",
                                    "2| pago proveedor|200.00|04|2|  |S|CONTRAPARTE " + std::string(kSupplier),
                                    "3|SALDO CONCILIADO|9700.00|  |0|  | |"}));
}

TEST_F(Bank, TheListHoldsEveryMovementOfTheMonthAndTheUnreconciledBefore) {
    const auto reconciledBefore = bank("01", 1, "104101", "9700", "0", "07", "D-1");
    reconcile(reconciledBefore, "01");
    const auto openBefore = bank("02", 1, "104101", "50", "0");  // no document
    const auto reconciledNow = bank("04", 1, "104101", "500", "0", "07", "A-2");
    reconcile(reconciledNow, "04");
    const auto openNow = bank("04", 2, "104101", "0", "200", "07", "A-1");
    bank("05", 1, "104101", "0", "10", "07", "Z-1");  // a later month
    month(4);
    auto recnos = [](const std::vector<Movement>& list) {
        std::vector<std::uint32_t> r;
        for (const auto& m : list) r.push_back(m.recno);
        return r;
    };
    EXPECT_EQ(recnos(processes::movements(ctx(), "104101", ListOrder::Date)),
              (std::vector<std::uint32_t>{openBefore, reconciledNow, openNow}));
    EXPECT_EQ(recnos(processes::movements(ctx(), "104101", ListOrder::Document)),
              (std::vector<std::uint32_t>{openBefore, openNow, reconciledNow}));
    ASSERT_TRUE(processes::writeList(ctx(), processes::movements(ctx(), "104101", ListOrder::Date)).ok());
}

// After a mark the list's table takes the month on the rows the mark reached, as writing the
// whole list again would give; a table written from another list is written whole.
TEST_F(Bank, AMarkUpdatesTheRowsItReachedInTheListTable) {
    const auto first = bank("04", 5, "104101", "0", "100", "07", "CH-7");
    bank("04", 5, "104101", "0", "60", "07", "CH-7");
    bank("04", 6, "104101", "0", "30", "07", "CH-8");
    month(4);
    std::vector<Movement> list = processes::movements(ctx(), "104101", ListOrder::Date);
    ASSERT_EQ(list.size(), 3u);
    ASSERT_TRUE(processes::writeList(ctx(), list).ok());
    auto listTable = [this] {
        std::vector<std::string> rows;
        store::WorkArea* w = ctx().store.use(app::host(app::inFolder(ctx().TMPRUTA, "tmplma")), "tmplma", false);
        EXPECT_NE(w, nullptr);
        if (!w) return rows;
        w->forEach([&] {
            std::string row;
            for (const auto& f : w->fields()) row += w->get(f.name).toDisplay() + "|";
            rows.push_back(row);
        });
        ctx().store.close("tmplma");
        return rows;
    };
    reconcile(first, "05");
    std::size_t at = 0;
    while (at < list.size() && list[at].recno != first) ++at;
    ASSERT_LT(at, list.size());
    const std::vector<std::size_t> reached = processes::markedInList(list, list[at], "05");
    EXPECT_EQ(reached.size(), 2u);
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].mesc, list[i].numero.substr(0, 4) == "CH-7" ? "05" : "  ") << i;
    ASSERT_TRUE(processes::updateList(ctx(), list, reached).ok());
    const std::vector<std::string> updated = listTable();
    ASSERT_TRUE(processes::writeList(ctx(), list).ok());
    EXPECT_EQ(updated, listTable());

    ASSERT_TRUE(processes::writeList(ctx(), {list.front()}).ok());
    ASSERT_TRUE(processes::updateList(ctx(), list, reached).ok());
    EXPECT_EQ(listTable(), updated);
}

TEST_F(Bank, MarkingAMovementMarksItsVoucherLinesOnTheAccountWithItsNumber) {
    const auto first = co.add({.mesv = "04",
                               .t = "03",
                               .vou = 5,
                               .cuenta = "104101",
                               .haber = D("100"),
                               .tc = D("2.5"),
                               .doc = "07",
                               .numero = "CH-7",
                               .glosa = "PAGO 1"});
    const auto second = co.add({.mesv = "04",
                                .t = "03",
                                .vou = 5,
                                .cuenta = "104101",
                                .haber = D("60"),
                                .tc = D("2.5"),
                                .doc = "07",
                                .numero = "CH-7",
                                .glosa = "PAGO 2"});
    const auto other = co.add({.mesv = "04",
                               .t = "03",
                               .vou = 5,
                               .cuenta = "104101",
                               .haber = D("30"),
                               .tc = D("2.5"),
                               .doc = "07",
                               .numero = "CH-8",
                               .glosa = "PAGO 3"});
    const auto counterpart = co.add({.mesv = "04",
                                     .t = "03",
                                     .vou = 5,
                                     .cuenta = "501",
                                     .debe = D("190"),
                                     .tc = D("2.5"),
                                     .doc = "07",
                                     .numero = "CH-7",
                                     .glosa = "PAGO"});
    month(4);
    reconcile(first, "05");
    EXPECT_EQ(vouchers_test::mescOf(ctx(), first), "05");
    EXPECT_EQ(vouchers_test::mescOf(ctx(), second), "05");
    EXPECT_EQ(vouchers_test::mescOf(ctx(), other), "  ");
    EXPECT_EQ(vouchers_test::mescOf(ctx(), counterpart), "  ");
    // A blank month removes the reconciliation.
    reconcile(first, "  ");
    EXPECT_EQ(vouchers_test::mescOf(ctx(), first), "  ");
    EXPECT_EQ(vouchers_test::mescOf(ctx(), second), "  ");
}

TEST_F(Bank, TheReconciliationMonth) {
    struct Case {
        const char *mesc, *mesv;
        bool valid;
    };
    for (const Case& c : {Case{"  ", "04", true}, Case{"04", "04", true}, Case{"05", "04", true},
                          Case{"13", "12", true}, Case{"03", "04", false}, Case{"14", "04", false},
                          Case{"4 ", "04", false}, Case{"AB", "04", false}, Case{"00", "00", true}}) {
        SCOPED_TRACE(std::string(c.mesc) + " / " + c.mesv);
        EXPECT_EQ(processes::validReconciliationMonth(c.mesc, c.mesv), c.valid);
    }
    const auto line = bank("04", 1, "104101", "500", "0", "07", "D-2");
    month(4);
    EXPECT_FALSE(processes::reconcile(ctx(), movement(line), "03").ok());
    EXPECT_EQ(vouchers_test::mescOf(ctx(), line), "  ");
}

TEST_F(Bank, OnlyBankLinesTakeAReconciliationMonth) {
    const auto doc = co.add({.mesv = "04",
                             .t = "01",
                             .vou = 1,
                             .cuenta = "421201",
                             .haber = D("100"),
                             .tc = D("2.5"),
                             .rut = kSupplier,
                             .doc = "01",
                             .numero = "F-1",
                             .glosa = "COMPRA"});
    store::WorkArea& vou = ctx().store.area("vou");
    vou.go(doc);
    const vouchers::Line shown = vouchers::Line::read(vou);
    platform::Status s = vouchers::setReconciliationMonth(ctx(), doc, shown, "  ", "05");
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("no es una cuenta de bancos"), std::string::npos) << s.message();
    EXPECT_EQ(vouchers_test::mescOf(ctx(), doc), "  ");
}

// Two workstations on one company folder: each its own store and locks.
class TwoStations : public Bank {
public:
    void SetUp() override {
        Bank::SetUp();
        ctx().store.commitAll();
        other.RUTA = ctx().RUTA;
        other.TMPRUTA = ctx().TMPRUTA;
        platform::Status s = app::openCompany(other);
        ASSERT_TRUE(s.ok()) << s.message();
        app::loadCompanyGlobals(other);
        app::setWorkingMonth(other, 4);
    }
    void TearDown() override { other.store.closeAll(); }
    app::Context other;
};

TEST_F(TwoStations, AMovementMarkedElsewhereMeanwhileIsToldNotOverwritten) {
    const auto line = bank("04", 1, "104101", "500", "0", "07", "D-2");
    month(4);
    const Movement shown = movement(line);  // this station shows the list
    // The other station marks it "05".
    std::vector<Movement> there = processes::movements(other, "104101", ListOrder::Date);
    ASSERT_EQ(there.size(), 1u);
    ASSERT_TRUE(processes::reconcile(other, there[0], "05").ok());
    // This station, with the list it showed, marks it "06".
    platform::Status s = processes::reconcile(ctx(), shown, "06");
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("Otra estación"), std::string::npos) << s.message();
    EXPECT_EQ(vouchers_test::mescOf(ctx(), line), "05");
}

TEST_F(TwoStations, AMovementDeletedElsewhereIsTold) {
    const auto line = bank("04", 1, "104101", "500", "0", "07", "D-2");
    month(4);
    const Movement shown = movement(line);
    store::WorkArea& there = other.store.area("vou");
    there.go(line);
    ASSERT_TRUE(vouchers::deleteLine(other, line, vouchers::ShownLine::read(there)).ok());
    platform::Status s = processes::reconcile(ctx(), shown, "05");
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("otra estación"), std::string::npos) << s.message();
}

TEST_F(TwoStations, ALineHeldElsewhereIsWaitedForAndLeftAloneWhenTheUserStops) {
    const auto line = bank("04", 1, "104101", "500", "0", "07", "D-2");
    month(4);
    const Movement shown = movement(line);
    store::WorkArea& vou = other.store.area("vou");
    vou.go(line);
    ASSERT_TRUE(vou.recLock());
    int waits = 0;
    ctx().store.pause = [&waits](double, bool) { return ++waits < 3; };
    platform::Status s = processes::reconcile(ctx(), shown, "05");
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("No se pudo bloquear"), std::string::npos) << s.message();
    EXPECT_GT(waits, 0);
    vou.unlock();
    EXPECT_EQ(vouchers_test::mescOf(ctx(), line), "  ");
    // Once it is free, the mark goes through and the other station reads it.
    ctx().store.pause = nullptr;
    ASSERT_TRUE(processes::reconcile(ctx(), shown, "05").ok());
    other.store.area("vou").go(line);
    EXPECT_EQ(other.store.area("vou").text("MESC"), "05");
}

}  // namespace
}  // namespace year_test
