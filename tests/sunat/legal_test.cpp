// The legal-format books of "Informes SUNAT": golden work tables over a small company posted
// through the posting module (a cash account, two bank accounts with lines interleaved by
// date, a transfer between them, a line dated before its month's opening, a bank line with
// equal debit and credit, a dollar line, a document line with its counterparty, lines of the
// months before and after the working month "02"); every row named as the electronic books
// name its line; the totals equal to the accounting reports'; the prints read back from their
// PDF with the official headings, the run's period and the totals, and carried totals from
// page to page on a book longer than one page; the menu entries live once registered.
#include "sunat/legal.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/company.h"
#include "app/month.h"
#include "app/startup.h"
#include "app/strings.h"
#include "books_fixture.h"
#include "output/report/layout.h"
#include "registers_fixture.h"
#include "reports/journal.h"
#include "reports/ledger.h"
#include "reports/registers.h"
#include "store/store.h"
#include "sunat/books.h"
#include "sunat/operations.h"
#include "sunat/registers.h"
#include "support/files.h"
#include "support/readers.h"
#include "tests/reports/fixture.h"
#include "tests/vouchers/fixture.h"

namespace fs = std::filesystem;

namespace {

using store::Decimal;
using store::Value;
using sunat::LegalBook;
using testsupport::pdfText;
using vouchers_test::D;
using vouchers_test::Entry;

struct Posting {
    Entry entry;
    const char* fecha;  // YYYYMMDD
    const char* mpago = "";
};

const char* const kAndina = "20509876542";

// Rate 4 unless a case needs another.
const std::vector<Posting> kPostings = {
    // the opening month: cash 500, bank M.N. 1000, bank M.E. 100 dollars (400)
    {{.mesv = "00", .t = "05", .vou = 1, .cuenta = "1011", .debe = D("500"), .tc = D("4"), .glosa = "APERTURA"},
     "20260101"},
    {{.mesv = "00", .t = "05", .vou = 1, .cuenta = "104101", .debe = D("1000"), .tc = D("4"), .glosa = "APERTURA"},
     "20260101"},
    {{.mesv = "00",
      .t = "05",
      .vou = 1,
      .cuenta = "104102",
      .debe = D("100"),
      .moneda = "D",
      .tc = D("4"),
      .glosa = "APERTURA"},
     "20260101"},
    {{.mesv = "00", .t = "05", .vou = 1, .cuenta = "5011", .haber = D("1900"), .tc = D("4"), .glosa = "APERTURA"},
     "20260101"},
    // January
    {{.mesv = "01", .t = "01", .vou = 1, .cuenta = "6011", .debe = D("400"), .tc = D("4"), .glosa = "COMPRA"},
     "20260110"},
    {{.mesv = "01", .t = "01", .vou = 1, .cuenta = "104101", .haber = D("400"), .tc = D("4"), .glosa = "COMPRA"},
     "20260110",
     "001"},
    // February, the working month, entered out of date order
    {{.mesv = "02", .t = "02", .vou = 2, .cuenta = "104101", .debe = D("800"), .tc = D("4"), .glosa = "COBRANZA"},
     "20260205",
     "003"},
    {{.mesv = "02", .t = "02", .vou = 2, .cuenta = "7011", .haber = D("800"), .tc = D("4"), .glosa = "COBRANZA"},
     "20260205"},
    {{.mesv = "02", .t = "01", .vou = 3, .cuenta = "6011", .debe = D("80"), .tc = D("4"), .glosa = "GASTO"},
     "20260203"},
    {{.mesv = "02", .t = "01", .vou = 3, .cuenta = "104102", .haber = D("80"), .tc = D("4"), .glosa = "GASTO"},
     "20260203",
     "007"},
    // dated in January: before the month's opening row
    {{.mesv = "02", .t = "01", .vou = 4, .cuenta = "1011", .debe = D("20"), .tc = D("4"), .glosa = "FECHA ANTERIOR"},
     "20260131"},
    {{.mesv = "02", .t = "01", .vou = 4, .cuenta = "7011", .haber = D("20"), .tc = D("4"), .glosa = "FECHA ANTERIOR"},
     "20260131"},
    // a transfer between both banks on the first day, after the opening rows
    {{.mesv = "02", .t = "05", .vou = 5, .cuenta = "104102", .debe = D("10"), .tc = D("4"), .glosa = "TRASPASO"},
     "20260201"},
    {{.mesv = "02", .t = "05", .vou = 5, .cuenta = "104101", .haber = D("10"), .tc = D("4"), .glosa = "TRASPASO"},
     "20260201"},
    // a bank line with equal debit and credit (not in the bank book), then a cash payment
    {{.mesv = "02",
      .t = "01",
      .vou = 6,
      .cuenta = "104101",
      .debe = D("50"),
      .haber = D("50"),
      .tc = D("4"),
      .glosa = "CARGO Y ABONO"},
     "20260204"},
    {{.mesv = "02", .t = "01", .vou = 6, .cuenta = "1011", .haber = D("30"), .tc = D("4"), .glosa = "PAGO CAJA"},
     "20260204"},
    {{.mesv = "02", .t = "01", .vou = 6, .cuenta = "6011", .debe = D("30"), .tc = D("4"), .glosa = "PAGO CAJA"},
     "20260204"},
    // a dollar deposit
    {{.mesv = "02",
      .t = "02",
      .vou = 7,
      .cuenta = "104102",
      .debe = D("25"),
      .moneda = "D",
      .tc = D("4"),
      .glosa = "VENTA EN DOLARES"},
     "20260207"},
    {{.mesv = "02",
      .t = "02",
      .vou = 7,
      .cuenta = "7011",
      .haber = D("100"),
      .tc = D("4"),
      .glosa = "VENTA EN DOLARES"},
     "20260207"},
    // a supplier's invoice paid from the bank
    {{.mesv = "02",
      .t = "01",
      .vou = 8,
      .cuenta = "421201",
      .debe = D("60"),
      .tc = D("4"),
      .rut = kAndina,
      .doc = "01",
      .numero = "F001-00001234",
      .glosa = "PAGO FACTURA"},
     "20260206"},
    {{.mesv = "02", .t = "01", .vou = 8, .cuenta = "104101", .haber = D("60"), .tc = D("4"), .glosa = "PAGO FACTURA"},
     "20260206",
     "001"},
    // after the working month
    {{.mesv = "03", .t = "01", .vou = 1, .cuenta = "1011", .debe = D("12"), .tc = D("4"), .glosa = "MARZO"},
     "20260302"},
    {{.mesv = "03", .t = "01", .vou = 1, .cuenta = "7011", .haber = D("12"), .tc = D("4"), .glosa = "MARZO"},
     "20260302"},
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The template of a legal book laid out over its computed work table: every bold text of its
// first page (title, column headings, group and account headings, sums) fits its box, so
// nothing of an official heading is cut in the print.
void expectHeadingsFit(app::Context& ctx, const reports::Declaration& d) {
    store::Store s;
    store::WorkArea* data = s.use(app::host(app::inFolder(ctx.TMPRUTA, d.workTable)), "data", true);
    ASSERT_NE(data, nullptr);
    if (!d.index.empty()) {
        data->attachIndex(app::host(app::inFolder(ctx.TMPRUTA, d.index)));
        data->setOrder(1);
    }
    data->goTop();
    const report::Document doc = report::layout(
        report::loadTemplate(std::string(QRX_INSTALL_DATA) + "/reportes/" + d.templateName + ".qrt"), *data);
    ASSERT_FALSE(doc.pages.empty());
    testsupport::TempDir dir;
    QPdfWriter device(QString::fromStdString(dir.file("measure.pdf")));
    device.setResolution(1200);
    QFont bold(QString::fromStdString(doc.fontFamily));
    bold.setPointSizeF(doc.fontSize);
    bold.setBold(true);
    int checked = 0;
    for (const report::Item& i : doc.pages[0].items) {
        if (!i.bold) continue;
        ++checked;
        const double mm = QFontMetricsF(bold, &device).horizontalAdvance(QString::fromStdString(i.text)) / 1200 * 25.4;
        EXPECT_LE(mm, i.width) << d.templateName << ": \"" << i.text << "\" is cut";
    }
    EXPECT_GT(checked, 10) << d.templateName;
}

std::vector<std::string> split(const std::string& s, char c) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, c)) out.push_back(item);
    return out;
}

class LegalBooks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(company.ok());
        vouchers_test::addCounterparty(ctx(), kAndina);
        store::WorkArea& pc = ctx().store.select("pc");
        ASSERT_TRUE(store::F_BUSCA(ctx().store, "pc", 1, Value(kAndina)));
        ASSERT_TRUE(pc.recLock());
        pc.put("RS", Value("DISTRIBUIDORA ANDINA S.A.C."));
        pc.unlock();
        vouchers_test::setParameter(ctx(), "RUC", Value(sunat_test::kRuc));
        store::WorkArea& plan = ctx().store.select("plan");
        ASSERT_TRUE(store::F_BUSCA(ctx().store, "plan", 1, Value("104101")));
        ASSERT_TRUE(plan.recLock());
        plan.put("BCTACTE", Value("193-1234567-0-12"));
        plan.unlock();
        for (const Posting& p : kPostings) {
            vouchers::LineFields fields = p.entry.fields();
            for (auto& [name, value] : fields)
                if (name == "FECHA") value = Value(*store::Date::fromDtos(p.fecha));
            fields.push_back({"MPAGO", Value(p.mpago)});
            auto r = vouchers::addLine(ctx(), fields);
            ASSERT_TRUE(r.ok()) << r.message();
        }
        app::setWorkingMonth(ctx(), 2);
    }

    app::Context& ctx() { return company.ctx(); }

    std::vector<std::string> compute(const reports::Declaration& d, const reports::Choice& c,
                                     const std::vector<std::string>& fields) {
        reports::Run run(ctx(), c);
        const std::uint32_t rows = reports::compute(d, run);
        std::vector<std::string> read = reports_test::workTable(ctx(), d.workTable, fields, d.index);
        EXPECT_EQ(rows, read.size());
        return read;
    }

    std::vector<std::string> book(LegalBook b, const std::vector<std::string>& fields) {
        return compute(sunat::legalBook(b), sunat::legalChoice(ctx(), b), fields);
    }

    // The sums of two amount fields over rows read with them as their last two fields.
    static std::pair<Decimal, Decimal> sums(const std::vector<std::string>& rows) {
        Decimal debe, haber;
        for (const std::string& r : rows) {
            std::vector<std::string> f = split(r, '|');
            debe += *Decimal::parse(f[f.size() - 2]);
            haber += *Decimal::parse(f.back());
        }
        return {debe, haber};
    }

    vouchers_test::DemoCompany company;
};

// ---- golden work tables

TEST_F(LegalBooks, TheJournalListsTheMonthInVoucherOrderNamedAsTheElectronicJournal) {
    EXPECT_EQ(book(LegalBook::Journal, {"MESV", "T", "VOU", "CUO", "CORREL", "CUENTA", "FECHA", "DEBE", "HABER"}),
              (std::vector<std::string>{
                  "02|01|3|02010003|M1|6011|20260203|80.00|0.00",
                  "02|01|3|02010003|M2|104102|20260203|0.00|80.00",
                  "02|01|4|02010004|M1|1011|20260131|20.00|0.00",
                  "02|01|4|02010004|M2|7011|20260131|0.00|20.00",
                  "02|01|6|02010006|M1|104101|20260204|50.00|50.00",
                  "02|01|6|02010006|M2|1011|20260204|0.00|30.00",
                  "02|01|6|02010006|M3|6011|20260204|30.00|0.00",
                  "02|01|8|02010008|M1|421201|20260206|60.00|0.00",
                  "02|01|8|02010008|M2|104101|20260206|0.00|60.00",
                  "02|02|2|02020002|M1|104101|20260205|800.00|0.00",
                  "02|02|2|02020002|M2|7011|20260205|0.00|800.00",
                  // a dollar line times its rate
                  "02|02|7|02020007|M1|104102|20260207|100.00|0.00",
                  "02|02|7|02020007|M2|7011|20260207|0.00|100.00",
                  "02|05|5|02050005|M1|104102|20260201|10.00|0.00",
                  "02|05|5|02050005|M2|104101|20260201|0.00|10.00",
              }));
}

// The cash book: accounts 101 to 103, each with its opening row and its own balance in date
// order from its opening balance; a line dated before the opening row counts the opening
// balance already.
TEST_F(LegalBooks, TheCashBookRunsEachAccountsBalanceFromItsOpeningBalance) {
    EXPECT_EQ(book(LegalBook::Cash,
                   {"CUENTA", "FECHA", "T", "VOU", "CUO", "CORREL", "GLOSA", "CTAASOC", "SALDO", "DEBE", "HABER"}),
              (std::vector<std::string>{"1011|20260131|01|4|02010004|M1|FECHA ANTERIOR|7011|520.00|20.00|0.00",
                                        "1011|20260201||0|||SALDO INICIAL||520.00|500.00|0.00",
                                        // the voucher's other accounts: several
                                        "1011|20260204|01|6|02010006|M2|PAGO CAJA|VARIAS|490.00|0.00|30.00"}));
}

// The bank book: two accounts whose lines interleave by date, each with its own balance; the
// line with equal debit and credit left out; the bank data on every row.
TEST_F(LegalBooks, TheBankBookKeepsEachAccountApartAndLeavesBalancedLinesOut) {
    EXPECT_EQ(book(LegalBook::Bank, {"CUENTA", "FECHA", "T", "VOU", "CUO", "CORREL", "MPAGO", "BANCOEF", "BCTACTE",
                                     "CTAASOC", "NOMASOC", "SALDO", "DEBE", "HABER"}),
              (std::vector<std::string>{
                  "104101|20260201||0||||02|193-1234567-0-12|||600.00|600.00|0.00",
                  // a transfer: the other bank
                  "104101|20260201|05|5|02050005|M2||02|193-1234567-0-12|104102|Banco de Crédito del Perú "
                  "M.E.|590.00|0.00|10.00",
                  "104101|20260205|02|2|02020002|M1|003|02|193-1234567-0-12|7011|Mercaderías - "
                  "Terceros|1390.00|800.00|0.00",
                  "104101|20260206|01|8|02010008|M2|001|02|193-1234567-0-12|421201|Emitidas M.N.|1330.00|0.00|60.00",
                  "104102|20260201||0||||02||||400.00|400.00|0.00",
                  "104102|20260201|05|5|02050005|M1||02||104101|Banco de Crédito del Perú M.N.|410.00|10.00|0.00",
                  "104102|20260203|01|3|02010003|M2|007|02||6011|Mercaderías manufacturadas|330.00|0.00|80.00",
                  "104102|20260207|02|7|02020007|M1||02||7011|Mercaderías - Terceros|430.00|100.00|0.00",
              }));
}

// The ledger: every account from the first movement account, each with its opening row and
// its own balance, the line of equal debit and credit included.
TEST_F(LegalBooks, TheLedgerListsEveryAccountWithItsOwnBalance) {
    EXPECT_EQ(
        book(LegalBook::Ledger, {"CUENTA", "FECHA", "T", "VOU", "CUO", "CORREL", "GLOSA", "SALDO", "DEBE", "HABER"}),
        (std::vector<std::string>{"1011|20260131|01|4|02010004|M1|FECHA ANTERIOR|520.00|20.00|0.00",
                                  "1011|20260201||0|||SALDO INICIAL|520.00|500.00|0.00",
                                  "1011|20260204|01|6|02010006|M2|PAGO CAJA|490.00|0.00|30.00",
                                  "104101|20260201||0|||SALDO INICIAL|600.00|600.00|0.00",
                                  "104101|20260201|05|5|02050005|M2|TRASPASO|590.00|0.00|10.00",
                                  // in the ledger, the line of equal debit and credit too
                                  "104101|20260204|01|6|02010006|M1|CARGO Y ABONO|590.00|50.00|50.00",
                                  "104101|20260205|02|2|02020002|M1|COBRANZA|1390.00|800.00|0.00",
                                  "104101|20260206|01|8|02010008|M2|PAGO FACTURA|1330.00|0.00|60.00",
                                  "104102|20260201||0|||SALDO INICIAL|400.00|400.00|0.00",
                                  "104102|20260201|05|5|02050005|M1|TRASPASO|410.00|10.00|0.00",
                                  "104102|20260203|01|3|02010003|M2|GASTO|330.00|0.00|80.00",
                                  "104102|20260207|02|7|02020007|M1|VENTA EN DOLARES|430.00|100.00|0.00",
                                  // no balance before the month: no opening row
                                  "421201|20260206|01|8|02010008|M1|PAGO FACTURA|60.00|60.00|0.00",
                                  // a credit balance on the credit side, no line in the month
                                  "5011|20260201||0|||SALDO INICIAL|-1900.00|0.00|1900.00",
                                  "6011|20260201||0|||SALDO INICIAL|400.00|400.00|0.00",
                                  "6011|20260203|01|3|02010003|M1|GASTO|480.00|80.00|0.00",
                                  "6011|20260204|01|6|02010006|M3|PAGO CAJA|510.00|30.00|0.00",
                                  "7011|20260131|01|4|02010004|M2|FECHA ANTERIOR|-20.00|0.00|20.00",
                                  "7011|20260205|02|2|02020002|M2|COBRANZA|-820.00|0.00|800.00",
                                  "7011|20260207|02|7|02020007|M2|VENTA EN DOLARES|-920.00|0.00|100.00"}));
}

// Each book's last balance of an account is the account's balance at the end of the month,
// as the chart's accumulators hold it.
TEST_F(LegalBooks, TheLastBalanceOfEveryAccountIsItsBalanceAtTheEndOfTheMonth) {
    for (LegalBook b : {LegalBook::Ledger, LegalBook::Cash, LegalBook::Bank}) {
        std::map<std::string, std::string> last;
        for (const std::string& r : book(b, {"CUENTA", "SALDO"})) {
            std::vector<std::string> f = split(r, '|');
            last[f[0]] = f[1];
        }
        ASSERT_FALSE(last.empty());
        for (const auto& [code, saldo] : last) {
            Decimal balance;
            for (int m = 0; m <= 2; ++m)
                balance += vouchers_test::accumulator(ctx(), code, "DEBE" + app::monthCode(m)) -
                           vouchers_test::accumulator(ctx(), code, "HABER" + app::monthCode(m));
            EXPECT_EQ(saldo, balance.toFixed(2)) << code;
        }
    }
}

// The opening month has no opening rows (nothing comes before it), and its lines are named
// "A"; the closing month's opening rows have no date and come first in their accounts.
TEST_F(LegalBooks, TheOpeningAndClosingMonths) {
    app::setWorkingMonth(ctx(), 0);
    EXPECT_EQ(book(LegalBook::Cash, {"CUENTA", "FECHA", "CUO", "CORREL", "GLOSA", "SALDO"}),
              (std::vector<std::string>{"1011|20260101|00050001|A1|APERTURA|500.00"}));
    app::setWorkingMonth(ctx(), 13);
    EXPECT_EQ(book(LegalBook::Bank, {"CUENTA", "FECHA", "CUO", "CORREL", "GLOSA", "SALDO"}),
              (std::vector<std::string>{"104101||||SALDO INICIAL|1330.00", "104102||||SALDO INICIAL|430.00"}));
}

// ---- the same names as the electronic books, the same totals as the accounting reports

TEST_F(LegalBooks, EveryJournalLineCarriesTheNamesOfTheElectronicJournal) {
    sunat::BookSettings s;
    s.ruc = sunat_test::kRuc;
    s.year = 2026;
    s.month = 2;
    std::vector<std::string> electronic;
    for (auto& [code, records] : sunat::bookRecords(ctx(), s))
        if (code == "050100")
            for (const std::string& r : records) {
                std::vector<std::string> f = split(r, '|');
                electronic.push_back(f[1] + "|" + f[2] + "|" + f[3] + "|" + f[17] + "|" + f[18]);
            }
    std::vector<std::string> legal = book(LegalBook::Journal, {"CUO", "CORREL", "CUENTA", "DEBE", "HABER"});
    std::sort(electronic.begin(), electronic.end());
    std::sort(legal.begin(), legal.end());
    EXPECT_EQ(legal, electronic);
}

TEST_F(LegalBooks, TheTotalsAreThoseOfTheAccountingReports) {
    reports::Choice monthly;  // local currency, the working month
    // the journal: the analytic journal's totals
    std::pair<Decimal, Decimal> journal = sums(book(LegalBook::Journal, {"DEBE", "HABER"}));
    compute(reports::analyticJournal(), monthly, {"DEBE"});
    EXPECT_EQ(journal.first, ctx().W_TD);
    EXPECT_EQ(journal.second, ctx().W_TH);
    EXPECT_EQ(journal.first, D("1150.00"));
    // the ledger: the analytic ledger's over the same accounts
    const reports::Choice ledgerRange = sunat::legalChoice(ctx(), LegalBook::Ledger);
    EXPECT_EQ(sums(book(LegalBook::Ledger, {"DEBE", "HABER"})),
              sums(compute(reports::analyticLedger(), ledgerRange, {"DEBE", "HABER"})));
    // cash and bank: the ledger of their accounts, without the line of equal debit and credit
    for (LegalBook b : {LegalBook::Cash, LegalBook::Bank}) {
        const reports::Choice range = sunat::legalChoice(ctx(), b);
        std::pair<Decimal, Decimal> ledger = sums(compute(reports::analyticLedger(), range, {"DEBE", "HABER"}));
        if (b == LegalBook::Bank) ledger = {ledger.first - D("50"), ledger.second - D("50")};
        EXPECT_EQ(sums(book(b, {"DEBE", "HABER"})), ledger);
    }
}

TEST_F(LegalBooks, TheRangesOfTheBooks) {
    struct Case {
        LegalBook book;
        const char* from;
        const char* to;
    };
    for (const Case& c : {Case{LegalBook::Cash, "101", "1031"}, Case{LegalBook::Bank, "104", "1071"}}) {
        const reports::Choice choice = sunat::legalChoice(ctx(), c.book);
        EXPECT_EQ(choice.fromAccount, c.from);
        EXPECT_EQ(choice.toAccount, c.to);
        EXPECT_EQ(choice.currency, 1);
        EXPECT_EQ(choice.period, 1);
    }
    const reports::Choice ledger = sunat::legalChoice(ctx(), LegalBook::Ledger);
    EXPECT_FALSE(ledger.fromAccount.empty());
    EXPECT_FALSE(ledger.toAccount.empty());
    EXPECT_LT(ledger.fromAccount, "1011");
    // a chart without accounts "101...": the cash book starts at the next account, as a soft
    // seek finds it
    store::WorkArea& plan = ctx().store.select("plan");
    plan.setOrder(1);
    for (plan.goTop(); !plan.eof(); plan.skip())
        if (app::rtrim(std::string(plan.text("CUENTA"))).rfind("101", 0) == 0) {
            ASSERT_TRUE(plan.recLock());
            plan.markDeleted();
            plan.unlock();
        }
    EXPECT_EQ(sunat::legalChoice(ctx(), LegalBook::Cash).fromAccount, "102");
}

// ---- the prints

class LegalPrints : public LegalBooks {
protected:
    void SetUp() override {
        LegalBooks::SetUp();
        sunat::registerOperations(ctx());
    }

    // Runs the menu entry and reads its PDF back.
    std::string print(const std::string& caption, const std::string& templateName) {
        app::MainMenu menu = app::BUILDMENU(ctx());
        std::function<void()> entry;
        for (const ui::MenuItem& m : menu.menus)
            if (m.caption == "&Informes SUNAT")
                for (const ui::MenuItem& i : m.items)
                    if (i.caption == caption) entry = i.action;
        EXPECT_TRUE(entry) << caption << " is not live";
        if (!entry) return {};
        company.sf.script();
        entry();
        company.sf.backend().finish();
        EXPECT_TRUE(company.sf.backend().ok()) << company.sf.backend().failures().front();
        EXPECT_TRUE(company.sf.messages().empty());
        return pdfText(company.sf.file("pdf/" + templateName + ".pdf"));
    }
};

struct PrintCase {
    LegalBook book;
    const char* caption;
    const char* templateName;
    std::vector<std::string> texts;
};

TEST_F(LegalPrints, EachBookPrintsInItsOfficialFormatWithTheRunsPeriodAndTotals) {
    const std::vector<PrintCase> cases = {
        {LegalBook::Journal,
         "Libro &Diario",
         "sunat diario",
         {"FORMATO 5.1: LIBRO DIARIO", "GLOSA O DESCRIPCIÓN", "REFERENCIA DE LA OPERACIÓN",
          "CUENTA CONTABLE ASOCIADA A LA OPERACIÓN", "MOVIMIENTO", "DEBE", "HABER", "02010006 M3", "TOTALES",
          "1,150.00"}},
        {LegalBook::Ledger,
         "Libro &Mayor",
         "sunat mayor",
         {"FORMATO 6.1: LIBRO MAYOR", "NÚMERO CORRELATIVO", "DEL LIBRO DIARIO", "DESCRIPCIÓN O GLOSA DE LA OPERACIÓN",
          "SALDOS Y MOVIMIENTOS", "DEUDOR", "ACREEDOR",
          "CÓDIGO Y/O DENOMINACIÓN DE LA CUENTA CONTABLE: 104101 Banco de Crédito del Perú M.N.", "SALDO INICIAL",
          "SALDO FINAL", "1,330.00", "TOTALES"}},
        {LegalBook::Cash,
         "Libro Caja",
         "sunat cta 101",
         {"FORMATO 1.1: LIBRO CAJA Y BANCOS - DETALLE DE LOS MOVIMIENTOS DEL EFECTIVO", "CUENTA CONTABLE ASOCIADA",
          "DESCRIPCIÓN DE LA OPERACIÓN", "FECHA ANTERIOR", "02010004 M1", "SALDO FINAL", "490.00", "TOTALES",
          "520.00"}},
        {LegalBook::Bank,
         "Libro Bancos",
         "sunat cta 104",
         {"FORMATO 1.2: LIBRO CAJA Y BANCOS - DETALLE DE LOS MOVIMIENTOS DE LA CUENTA CORRIENTE",
          "OPERACIONES BANCARIAS", "ENTIDAD FINANCIERA: 02", "CÓDIGO DE LA CUENTA CORRIENTE: 193-1234567-0-12",
          "MEDIO DE", "(TABLA 1)", "02020002 M1", "SALDOS Y MOVIMIENTOS", "TOTALES", "1,910.00", "150.00"}},
    };
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.caption);
        const std::string pdf = print(c.caption, c.templateName);
        for (const std::string& t : c.texts) EXPECT_TRUE(has(pdf, t)) << t << "\n" << pdf;
        EXPECT_TRUE(has(pdf, "PERIODO: FEBRERO 2026")) << pdf;
        EXPECT_TRUE(has(pdf, std::string("RUC: ") + sunat_test::kRuc)) << pdf;
        EXPECT_TRUE(has(pdf, "APELLIDOS Y NOMBRES, DENOMINACIÓN O RAZÓN SOCIAL:")) << pdf;
        // one page: nothing carried
        EXPECT_FALSE(has(pdf, "VIENEN")) << pdf;
        expectHeadingsFit(ctx(), sunat::legalBook(c.book));
    }
}

// A month without lines: the book says so and prints nothing.
TEST_F(LegalPrints, AnEmptyBookSaysSoAndPrintsNothing) {
    app::setWorkingMonth(ctx(), 4);
    company.sf.script({"expect message \"No hay datos que mostrar en el periodo elegido.\""});
    ctx().operations["R_SLDT"](ctx());
    company.sf.backend().finish();
    EXPECT_TRUE(company.sf.backend().ok()) << company.sf.backend().failures().front();
    EXPECT_FALSE(fs::exists(company.sf.file("pdf/sunat diario.pdf")));
}

// A journal longer than one page: each page ends with "VAN" and the sums so far, the next
// begins with "VIENEN" and the same sums, the last closes with the "TOTALES".
TEST_F(LegalPrints, CarriedTotalsGoFromPageToPage) {
    std::vector<reports_test::Line> lines;
    for (int v = 1; v <= 90; ++v)
        for (bool debit : {true, false})
            lines.push_back({"02", "09", v, "20260215", debit ? "6011" : "1011", debit ? "10.00" : "0",
                             debit ? "0" : "10.00", "S", "1", "LINEA LARGA"});
    reports_test::addLines(ctx(), lines);
    const std::string pdf = print("Libro &Diario", "sunat diario");
    const std::vector<std::string> pages = split(pdf, '\f');
    std::vector<std::string> vienen, van;
    const std::regex amounts(R"((VAN|VIENEN|TOTALES)\s+([0-9,]+\.[0-9]{2})\s+([0-9,]+\.[0-9]{2}))");
    int printed = 0;
    for (const std::string& page : pages) {
        if (page.find_first_not_of(" \n") == std::string::npos) continue;
        ++printed;
        for (std::sregex_iterator it(page.begin(), page.end(), amounts), end; it != end; ++it) {
            const std::string word = (*it)[1];
            if (word == "VIENEN") vienen.push_back((*it)[2]);
            else if (word == "VAN") van.push_back((*it)[2]);
            else EXPECT_EQ((*it)[2], "2,050.00");  // 1,150.00 and 90 debits of 10.00
        }
    }
    ASSERT_GE(printed, 3) << pdf;
    ASSERT_EQ(van.size(), static_cast<std::size_t>(printed));
    ASSERT_EQ(vienen.size(), static_cast<std::size_t>(printed - 1));
    for (std::size_t p = 0; p + 1 < van.size(); ++p) EXPECT_EQ(vienen[p], van[p]) << "page " << p + 2;
    EXPECT_EQ(van.back(), "2,050.00");
}

// The entries of the books are live once the tax library's operations are registered.
TEST_F(LegalPrints, TheMenuEntriesOfTheBooksAreLive) {
    app::MainMenu menu = app::BUILDMENU(ctx());
    std::map<std::string, bool> live;
    for (const ui::MenuItem& m : menu.menus)
        if (m.caption == "&Informes SUNAT")
            for (const ui::MenuItem& i : m.items) live[i.caption] = static_cast<bool>(i.action);
    for (const char* c :
         {"Libro &Diario", "Libro &Mayor", "Libro &Compras", "Libro &Ventas", "Libro Caja", "Libro Bancos"})
        EXPECT_TRUE(live[c]) << c;
}

// ---- the purchases and sales books over the register company

class LegalRegisters : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sunat_test::openRegisterCompany(sf)); }

    std::vector<std::string> compute(const reports::Declaration& d, const std::vector<std::string>& fields) {
        reports::Run run(sf.ctx, reports::Choice{});
        reports::compute(d, run);
        return reports_test::workTable(sf.ctx, d.workTable, fields, d.index);
    }

    app_test::StartFolder sf;
};

// The books are the registers of the month in document order, with the names of their tax
// lines in the electronic register 8.1 / 14.1, and the same totals.
TEST_F(LegalRegisters, ThePurchasesAndSalesBooksAreTheRegistersNamedAsTheElectronicOnes) {
    sunat::BookSettings s;
    s.ruc = sunat_test::kRuc;
    s.year = 2026;
    s.month = 2;
    testsupport::TempDir out;
    // "CUO|correlative" of every record, purchases (8.1 and 8.2 of the non-domiciled) and sales
    std::map<std::string, std::vector<std::string>> electronic;
    for (sunat::BookFile& f : sunat::writeRegisters(sf.ctx, s, sunat::Family::Ple, "EMPRESA DEMO, S.A.C.", out.path()))
        for (const std::string& r : split(sunat_test::contents(f.path), '\n')) {
            std::vector<std::string> x = split(r, '|');
            if (x.size() < 10) continue;
            electronic[f.book == "140100" ? "140100" : "080100"].push_back(x[1] + "|" + x[2]);
        }
    struct Case {
        LegalBook book;
        const reports::Declaration& ordinary;
        const char* ple;
    };
    for (const Case& c :
         {Case{LegalBook::Purchases, reports::purchasesRegister(reports::kRegisterByDocument), "080100"},
          Case{LegalBook::Sales, reports::salesRegister(reports::kRegisterByDocument), "140100"}}) {
        SCOPED_TRACE(c.ple);
        const reports::Declaration& d = sunat::legalBook(c.book);
        std::vector<std::string> named = compute(d, {"CUO", "CORREL"});
        std::vector<std::string> expected = electronic[c.ple];
        ASSERT_FALSE(named.empty());
        for (const std::string& n : named) EXPECT_FALSE(n.rfind("|", 0) == 0) << n;  // every row named
        std::sort(named.begin(), named.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(named, expected);
        // the journal refers each of them to its register (table 8: 8 purchases, 14 sales)
        std::set<std::string> referred;
        for (const std::string& r : compute(sunat::legalBook(LegalBook::Journal), {"CUO", "CORREL", "LIBRO"}))
            if (r.substr(r.rfind('|') + 1) == (c.book == LegalBook::Purchases ? "8" : "14"))
                referred.insert(r.substr(0, r.rfind('|')));
        for (const std::string& n : named) EXPECT_TRUE(referred.count(n)) << n;
        // the same rows and amounts as the register, in the same order
        const std::vector<std::string> amounts = {"DOC",   "SERIE", "NUMERO", "NETO1", "NETO2",
                                                  "NETO5", "NETO6", "NETO8",  "IVA1",  "TOTAL"};
        EXPECT_EQ(compute(d, amounts), compute(c.ordinary, amounts));
    }
}

// The purchases and sales books of the month, compared whole.
TEST_F(LegalRegisters, PurchasesAndSalesComparedWhole) {
    const std::vector<std::string> fields = {"DOC", "SERIE",  "NUMERO", "FECHAD", "RUT",
                                             "CUO", "CORREL", "NETO1",  "IVA1",   "TOTAL"};
    // in document order (type, date, series, number), each named by its tax line
    EXPECT_EQ(compute(sunat::legalBook(LegalBook::Purchases), fields),
              (std::vector<std::string>{"01|E001|77|20260128|20509876542|02010004|M2|1728.00|311.04|2039.04",
                                        "01|F001|00001234|20260210|20509876542|02010001|M2|1000.00|180.00|1534.00",
                                        "03|B001|000123|20260205|45678901|02010002|M2|0.00|0.00|317.00",
                                        // a credit note subtracts
                                        "07|F001|00000050|20260215|20509876542|02010003|M2|-100.00|-18.00|-118.00",
                                        "91|0001|4587|20260218|IE6388047V|02010005|M2|0.00|0.00|875.00"}));
    // type, series, number; the voided invoice with its zeros
    EXPECT_EQ(compute(sunat::legalBook(LegalBook::Sales), fields),
              (std::vector<std::string>{"01|F001|00000101|20260203|20100070970|02020001|M2|2000.00|360.00|2360.00",
                                        "01|F001|00000102|20260212|20100070970|02020002|M2|0.00|0.00|3400.00",
                                        "01|F001|00000103|20260217|20100070970|02020005|M2|0.00|0.00|0.00",
                                        "03|B001|00000123|20260214|45678901|02020003|M2|150.00|27.00|257.00",
                                        "07|F001|00000005|20260216|20100070970|02020004|M2|-200.00|-36.00|-236.00"}));
}

// Both books print in their official formats, with the totals of their registers.
TEST_F(LegalRegisters, ThePurchasesAndSalesBooksPrintInTheirOfficialFormats) {
    sunat::registerOperations(sf.ctx);
    struct Case {
        const char* operation;
        const char* pdf;
        const reports::Declaration& ordinary;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"R_LC5",
         "sunat compras",
         reports::purchasesRegister(reports::kRegisterByDocument),
         {"FORMATO 8.1: REGISTRO DE COMPRAS", "INFORMACIÓN DEL PROVEEDOR", "BASE", "IMPONIBLE", "VALOR DE LAS",
          "CONSTANCIA DE", "DETRACCIÓN (3)", "REFERENCIA DEL COMPROBANTE", "TOTALES"}},
        {"R_LV5",
         "sunat ventas",
         reports::salesRegister(reports::kRegisterByDocument),
         {"FORMATO 14.1: REGISTRO DE VENTAS E INGRESOS", "INFORMACIÓN DEL CLIENTE", "EXONERADA", "INAFECTA", "IGV Y/O",
          "REFERENCIA DEL COMPROBANTE", "TOTALES"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        sf.script();
        sf.ctx.operations[c.operation](sf.ctx);
        sf.backend().finish();
        EXPECT_TRUE(sf.backend().ok()) << sf.backend().failures().front();
        const std::string pdf = pdfText(sf.file(std::string("pdf/") + c.pdf + ".pdf"));
        for (const std::string& t : c.texts) EXPECT_TRUE(has(pdf, t)) << t << "\n" << pdf;
        EXPECT_TRUE(has(pdf, "PERIODO: FEBRERO 2026")) << pdf;
        expectHeadingsFit(
            sf.ctx, sunat::legalBook(c.operation == std::string("R_LC5") ? LegalBook::Purchases : LegalBook::Sales));
        // the total of the "IMPORTE TOTAL" column is the register's
        Decimal total;
        for (const std::string& r : compute(c.ordinary, {"TOTAL"})) total += *Decimal::parse(r);
        std::string shown = total.toFixed(2);
        const bool negative = shown[0] == '-';
        if (negative) shown.erase(0, 1);
        for (int at = static_cast<int>(shown.find('.')) - 3; at > 0; at -= 3)
            shown.insert(static_cast<std::size_t>(at), ",");
        EXPECT_TRUE(has(pdf, (negative ? "-" : "") + shown)) << shown << "\n" << pdf;
    }
}

// The legal books take the reference dates as entered: one before 01/01/2000, which the
// register leaves empty, is kept.
TEST_F(LegalRegisters, ReferenceDatesAreTakenAsEntered) {
    store::WorkArea& vou = sf.ctx.store.select("vou");
    int changed = 0;
    for (vou.goTop(); !vou.eof(); vou.skip())
        if (vou.text("TL") == "C" && app::rtrim(std::string(vou.text("RTDOC"))).size() > 0) {
            ASSERT_TRUE(vou.recLock());
            vou.put("RFECHA", Value(*store::Date::fromDtos("19990615")));
            vou.unlock();
            ++changed;
        }
    ASSERT_GT(changed, 0);
    auto dates = [&](const reports::Declaration& d) {
        std::vector<std::string> out;
        for (const std::string& r : compute(d, {"RTDOC", "RFECHA"}))
            if (r.rfind("|", 0) != 0) out.push_back(r);
        return out;
    };
    const std::vector<std::string> legal = dates(sunat::legalBook(LegalBook::Purchases));
    const std::vector<std::string> ordinary = dates(reports::purchasesRegister(reports::kRegisterByDocument));
    ASSERT_EQ(legal.size(), ordinary.size());
    ASSERT_FALSE(legal.empty());
    for (std::size_t i = 0; i < legal.size(); ++i) {
        EXPECT_EQ(legal[i].substr(legal[i].find('|') + 1), "19990615");
        EXPECT_EQ(ordinary[i].substr(ordinary[i].find('|') + 1), "");
    }
}

}  // namespace
