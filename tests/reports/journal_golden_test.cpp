// Golden work tables of the journal book: each form computed over the fixture company
// (months "00" to "03", working month "02") and compared whole, row by row, with the
// totals it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "app/month.h"
#include "app/strings.h"
#include "fixture.h"
#include "reports/journal.h"
#include "support.h"

using reports_test::journalLines;
using reports_test::workTable;
using store::Value;

namespace {

reports::Choice pick(int form, int currency, int period, const char* origin = "  ") {
    reports::Choice c;
    c.form = form;
    c.currency = currency;
    c.period = period;
    c.origin = origin;
    return c;
}

std::string join(const std::vector<std::string>& parts) {
    std::string r;
    for (std::size_t i = 0; i < parts.size(); ++i) r += (i ? "|" : "") + parts[i];
    return r;
}

class JournalGolden : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(reports_test::openJournalCompany(sf)); }

    std::uint32_t compute(const reports::Declaration& d, reports::Choice c) {
        reports::Run run(sf.ctx, c);
        return reports::compute(d, run);
    }

    std::string totals() const { return sf.ctx.W_TD.toFixed(2) + "/" + sf.ctx.W_TH.toFixed(2); }

    app_test::StartFolder sf;
};

// The analytic and by-origin rows show these fields, in this order.
const std::vector<std::string> kLineFields = {
    "MESV", "T",  "VOU", "CUENTA", "NOMBRE", "DEBE",   "HABER", "MONEDA", "TC",      "FECHA",  "GLOSA",
    "RUT",  "RS", "DOC", "NUMERO", "FECHAD", "FECHAV", "FE",    "RTDOC",  "RNUMERO", "RFECHA", "SERIE"};

const char* const kBancoMN = "Banco de Crédito del Perú M.N.";
const char* const kBancoME = "Banco de Crédito del Perú M.E.";
const char* const kMercaderias = "Mercaderías manufacturadas";
const char* const kEmitidas = "Emitidas M.N.";
const char* const kAndina = "DISTRIBUIDORA ANDINA S.A.C.";

// One row of a line: month, origin, account, name, debit, credit, currency, rate, date,
// description, then the counterparty and document fields.
std::string line(const char* mesv, const char* t, const char* cuenta, const char* nombre, const char* debe,
                 const char* haber, const char* moneda, const char* tc, const char* fecha, const char* glosa,
                 std::vector<std::string> rest = {"", "", "", "", "", "", "", "", "", "", ""}) {
    std::vector<std::string> parts = {mesv, t, "1", cuenta, nombre, debe, haber, moneda, tc, fecha, glosa};
    parts.insert(parts.end(), rest.begin(), rest.end());
    return join(parts);
}

// The document fields of the fixture's purchase line: RUT, RS, DOC, NUMERO, FECHAD, FECHAV,
// FE, RTDOC, RNUMERO, RFECHA, SERIE.
const std::vector<std::string> kPurchaseDoc = {"20509876542",   kAndina,    "01",   "F001-00001234",
                                               "20260104",      "20260203", "F101", "07",
                                               "F001-00000999", "20251220", ""};

struct LinesCase {
    const char* name;
    int form;  // 1 analytic (tmplda), 2 by origin (tmpldo)
    reports::Choice choice;
    std::vector<std::string> rows;
    const char* totals;
};

const std::vector<LinesCase>& lineCases() {
    static const std::vector<LinesCase> cases = {
        {"analytic, monthly, local: the working month only, a third currency as stored",
         1,
         pick(1, 1, 1),
         {line("02", "01", "6011", kMercaderias, "200.00", "0.00", "S", "0.00000", "20260203", "AJUSTE SIN CAMBIO"),
          line("02", "01", "421201", kEmitidas, "0.00", "200.00", "S", "0.00000", "20260203", "AJUSTE SIN CAMBIO",
               {"20509876542", kAndina, "01", "F001-00001300", "", "", "", "", "", "", ""}),
          line("02", "77", "9999", "", "50.00", "0.00", "X", "3.00000", "20260210", "OTRA MONEDA"),
          // a counterparty that is not in the table gives a blank name
          line("02", "77", "104101", kBancoMN, "0.00", "50.00", "X", "3.00000", "20260210", "OTRA MONEDA",
               {"99999999999", "", "", "", "", "", "", "", "", "", ""})},
         "250.00/250.00"},
        {"analytic, accumulated, local: from the opening month, dollar lines times their rate",
         1,
         pick(1, 1, 2),
         {line("00", "05", "104101", kBancoMN, "5000.00", "0.00", "S", "3.50000", "20260101", "ASIENTO DE APERTURA"),
          line("00", "05", "5011", "Acciones", "0.00", "5000.00", "S", "3.50000", "20260101", "ASIENTO DE APERTURA"),
          line("01", "01", "6011", kMercaderias, "1000.00", "0.00", "S", "3.36500", "20260105",
               "COMPRA DE MERCADERIAS"),
          line("01", "01", "421201", kEmitidas, "0.00", "1000.00", "S", "3.36500", "20260105", "COMPRA DE MERCADERIAS",
               kPurchaseDoc),
          line("01", "02", "104102", kBancoME, "337.40", "0.00", "D", "3.37400", "20260112", "VENTA EN DOLARES"),
          line("01", "02", "7011", "Mercaderías - Terceros", "0.00", "337.40", "S", "3.37400", "20260112",
               "VENTA EN DOLARES"),
          // 10.01 x 2.855 = 28.57855
          line("01", "05", "6011", kMercaderias, "28.58", "0.00", "D", "2.85500", "20260120", "GASTO EN DOLARES"),
          line("01", "05", "104101", kBancoMN, "0.00", "28.58", "S", "2.85500", "20260120", "GASTO EN DOLARES"),
          // stored last, listed with its voucher
          line("01", "05", "6011", kMercaderias, "1.00", "0.00", "S", "2.85500", "20260120", "GASTO EN DOLARES"),
          line("01", "05", "104101", kBancoMN, "0.00", "1.00", "S", "2.85500", "20260120", "GASTO EN DOLARES"),
          line("02", "01", "6011", kMercaderias, "200.00", "0.00", "S", "0.00000", "20260203", "AJUSTE SIN CAMBIO"),
          line("02", "01", "421201", kEmitidas, "0.00", "200.00", "S", "0.00000", "20260203", "AJUSTE SIN CAMBIO",
               {"20509876542", kAndina, "01", "F001-00001300", "", "", "", "", "", "", ""}),
          line("02", "77", "9999", "", "50.00", "0.00", "X", "3.00000", "20260210", "OTRA MONEDA"),
          line("02", "77", "104101", kBancoMN, "0.00", "50.00", "X", "3.00000", "20260210", "OTRA MONEDA",
               {"99999999999", "", "", "", "", "", "", "", "", "", ""})},
         "6616.98/6616.98"},
        {"analytic, accumulated, dollars: local lines divided by their rate, rate 0 gives 0",
         1,
         pick(1, 2, 2),
         {line("00", "05", "104101", kBancoMN, "1428.57", "0.00", "S", "3.50000", "20260101", "ASIENTO DE APERTURA"),
          line("00", "05", "5011", "Acciones", "0.00", "1428.57", "S", "3.50000", "20260101", "ASIENTO DE APERTURA"),
          line("01", "01", "6011", kMercaderias, "297.18", "0.00", "S", "3.36500", "20260105", "COMPRA DE MERCADERIAS"),
          line("01", "01", "421201", kEmitidas, "0.00", "297.18", "S", "3.36500", "20260105", "COMPRA DE MERCADERIAS",
               kPurchaseDoc),
          line("01", "02", "104102", kBancoME, "100.00", "0.00", "D", "3.37400", "20260112", "VENTA EN DOLARES"),
          line("01", "02", "7011", "Mercaderías - Terceros", "0.00", "100.00", "S", "3.37400", "20260112",
               "VENTA EN DOLARES"),
          line("01", "05", "6011", kMercaderias, "10.01", "0.00", "D", "2.85500", "20260120", "GASTO EN DOLARES"),
          // 28.58 / 2.855 = 10.0105
          line("01", "05", "104101", kBancoMN, "0.00", "10.01", "S", "2.85500", "20260120", "GASTO EN DOLARES"),
          line("01", "05", "6011", kMercaderias, "0.35", "0.00", "S", "2.85500", "20260120", "GASTO EN DOLARES"),
          line("01", "05", "104101", kBancoMN, "0.00", "0.35", "S", "2.85500", "20260120", "GASTO EN DOLARES"),
          line("02", "01", "6011", kMercaderias, "0.00", "0.00", "S", "0.00000", "20260203", "AJUSTE SIN CAMBIO"),
          line("02", "01", "421201", kEmitidas, "0.00", "0.00", "S", "0.00000", "20260203", "AJUSTE SIN CAMBIO",
               {"20509876542", kAndina, "01", "F001-00001300", "", "", "", "", "", "", ""}),
          line("02", "77", "9999", "", "50.00", "0.00", "X", "3.00000", "20260210", "OTRA MONEDA"),
          line("02", "77", "104101", kBancoMN, "0.00", "50.00", "X", "3.00000", "20260210", "OTRA MONEDA",
               {"99999999999", "", "", "", "", "", "", "", "", "", ""})},
         "1886.11/1886.11"},
        {"by origin, accumulated: every month of the period, totals over all of them",
         2,
         pick(2, 1, 2, "05"),
         {line("00", "05", "104101", kBancoMN, "5000.00", "0.00", "S", "3.50000", "20260101", "ASIENTO DE APERTURA"),
          line("00", "05", "5011", "Acciones", "0.00", "5000.00", "S", "3.50000", "20260101", "ASIENTO DE APERTURA"),
          line("01", "05", "6011", kMercaderias, "28.58", "0.00", "D", "2.85500", "20260120", "GASTO EN DOLARES"),
          line("01", "05", "104101", kBancoMN, "0.00", "28.58", "S", "2.85500", "20260120", "GASTO EN DOLARES"),
          line("01", "05", "6011", kMercaderias, "1.00", "0.00", "S", "2.85500", "20260120", "GASTO EN DOLARES"),
          line("01", "05", "104101", kBancoMN, "0.00", "1.00", "S", "2.85500", "20260120", "GASTO EN DOLARES")},
         "5029.58/5029.58"},
        {"by origin, monthly, dollars",
         2,
         pick(2, 2, 1, "01"),
         {line("02", "01", "6011", kMercaderias, "0.00", "0.00", "S", "0.00000", "20260203", "AJUSTE SIN CAMBIO"),
          line("02", "01", "421201", kEmitidas, "0.00", "0.00", "S", "0.00000", "20260203", "AJUSTE SIN CAMBIO",
               {"20509876542", kAndina, "01", "F001-00001300", "", "", "", "", "", "", ""})},
         "0.00/0.00"},
        {"by origin, \"Sin Datos\": nothing is listed", 2, pick(2, 1, 2, "  "), {}, "0.00/0.00"},
    };
    return cases;
}

TEST_F(JournalGolden, AnalyticAndByOriginTablesHoldTheirLinesConvertedInVoucherOrder) {
    for (const LinesCase& c : lineCases()) {
        SCOPED_TRACE(c.name);
        const reports::Declaration& d = reports::journal(c.form);
        EXPECT_EQ(compute(d, c.choice), c.rows.size());
        std::vector<std::string> fields = kLineFields;
        if (c.form == 1) fields.push_back("TONOM");
        std::vector<std::string> expected = c.rows;
        if (c.form == 1)  // the origin's name, one blank (read back as nothing) for a missing origin
            for (std::string& r : expected) {
                std::string t = r.substr(3, 2);
                r += "|" + std::string(t == "01" ? "COMPRAS" : t == "02" ? "VENTAS" : t == "05" ? "DIARIO" : "");
            }
        EXPECT_EQ(workTable(sf.ctx, d.workTable, fields), expected);
        EXPECT_EQ(totals(), c.totals);
    }
}

TEST_F(JournalGolden, TheSummaryHasOneRowPerMonthAccountAndOriginInOriginAndAccountOrder) {
    const std::vector<std::string> fields = {"T", "MESV", "CUENTA", "NOMBRE", "DEBE", "HABER", "ORIGEN"};
    struct Case {
        const char* name;
        reports::Choice choice;
        std::vector<std::string> rows;
        const char* totals;
    } cases[] = {
        {"monthly, local",
         pick(3, 1, 1),
         {"01|02|421201|Emitidas M.N.|0.00|200.00|COMPRAS", "01|02|6011|Mercaderías manufacturadas|200.00|0.00|COMPRAS",
          "77|02|104101|Banco de Crédito del Perú M.N.|0.00|50.00|", "77|02|9999||50.00|0.00|"},
         "250.00/250.00"},
        {"accumulated, local: never merged across months, months in order within origin and account",
         pick(3, 1, 2),
         {"01|01|421201|Emitidas M.N.|0.00|1000.00|COMPRAS", "01|02|421201|Emitidas M.N.|0.00|200.00|COMPRAS",
          "01|01|6011|Mercaderías manufacturadas|1000.00|0.00|COMPRAS",
          "01|02|6011|Mercaderías manufacturadas|200.00|0.00|COMPRAS",
          "02|01|104102|Banco de Crédito del Perú M.E.|337.40|0.00|VENTAS",
          "02|01|7011|Mercaderías - Terceros|0.00|337.40|VENTAS",
          "05|00|104101|Banco de Crédito del Perú M.N.|5000.00|0.00|DIARIO",
          // the dollar line (28.58) and the local one (1.00) of one voucher, summed
          "05|01|104101|Banco de Crédito del Perú M.N.|0.00|29.58|DIARIO", "05|00|5011|Acciones|0.00|5000.00|DIARIO",
          "05|01|6011|Mercaderías manufacturadas|29.58|0.00|DIARIO",
          "77|02|104101|Banco de Crédito del Perú M.N.|0.00|50.00|", "77|02|9999||50.00|0.00|"},
         "6616.98/6616.98"},
        {"accumulated, dollars",
         pick(3, 2, 2),
         {"01|01|421201|Emitidas M.N.|0.00|297.18|COMPRAS", "01|02|421201|Emitidas M.N.|0.00|0.00|COMPRAS",
          "01|01|6011|Mercaderías manufacturadas|297.18|0.00|COMPRAS",
          "01|02|6011|Mercaderías manufacturadas|0.00|0.00|COMPRAS",
          "02|01|104102|Banco de Crédito del Perú M.E.|100.00|0.00|VENTAS",
          "02|01|7011|Mercaderías - Terceros|0.00|100.00|VENTAS",
          "05|00|104101|Banco de Crédito del Perú M.N.|1428.57|0.00|DIARIO",
          "05|01|104101|Banco de Crédito del Perú M.N.|0.00|10.36|DIARIO", "05|00|5011|Acciones|0.00|1428.57|DIARIO",
          "05|01|6011|Mercaderías manufacturadas|10.36|0.00|DIARIO",
          "77|02|104101|Banco de Crédito del Perú M.N.|0.00|50.00|", "77|02|9999||50.00|0.00|"},
         "1886.11/1886.11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const reports::Declaration& d = reports::summaryJournal();
        EXPECT_EQ(compute(d, c.choice), c.rows.size());
        EXPECT_EQ(workTable(sf.ctx, d.workTable, fields, d.index), c.rows);
        EXPECT_EQ(totals(), c.totals);
    }
}

TEST_F(JournalGolden, AccumulatedWithTheClosingMonthCoversEveryMonth) {
    app::setWorkingMonth(sf.ctx, 13);
    EXPECT_EQ(compute(reports::analyticJournal(), pick(1, 1, 2)), journalLines().size());
    EXPECT_EQ(totals(), "6686.98/6686.98");
    // monthly, month 13 has no lines
    EXPECT_EQ(compute(reports::analyticJournal(), pick(1, 1, 1)), 0u);
    EXPECT_EQ(totals(), "0.00/0.00");
}

TEST_F(JournalGolden, TheComputationLeavesTheVoucherLinesAsTheScreensHadThem) {
    store::WorkArea& vou = sf.ctx.store.select("vou");
    vou.setOrder(3);
    vou.goTop();
    vou.skip(4);
    const std::uint32_t recno = vou.recno();
    sf.ctx.store.select("plan");
    compute(reports::summaryJournal(), pick(3, 1, 2));
    EXPECT_EQ(sf.ctx.store.current().alias(), "plan");
    EXPECT_EQ(vou.order(), 3);
    EXPECT_EQ(vou.recno(), recno);
}

// The analytic journal lists the lines as a walk of order 1 (mesv+t+str(vou,4)) lists them,
// lines of one key in the order they were stored, also after lines were changed to another
// voucher or month (their key now sorts before lines stored earlier) and lines added to an
// earlier voucher; with a deleted line hidden. Both periods, compared with the order walked.
TEST_F(JournalGolden, TheAnalyticJournalListsTheLinesInTheOrderOfOrderOne) {
    store::WorkArea& vou = sf.ctx.store.select("vou");
    vou.setOrder(0);
    for (vou.goTop(); !vou.eof(); vou.skip()) {
        const std::string glosa = app::rtrim(vou.text("GLOSA"));
        ASSERT_TRUE(vou.recLock());
        if (glosa == "FUERA DEL PERIODO") {  // month 03 moved into 01, voucher 0
            vou.put("MESV", Value("01"));
            vou.put("VOU", Value(store::Decimal(0)));
        } else if (glosa == "OTRA MONEDA" && app::rtrim(vou.text("CUENTA")) == "9999") {
            vou.put("T", Value("00"));  // before every origin of month 02
        } else if (glosa == "VENTA EN DOLARES" && app::rtrim(vou.text("CUENTA")) == "7011") {
            vou.markDeleted();
        }
        vou.unlock();
    }
    reports_test::addLines(sf.ctx, {{"02", "01", 1, "20260203", "6011", "3.00", "0", "S", "0", "AGREGADA"},
                                    {"01", "01", 1, "20260105", "6011", "4.00", "0", "S", "3.36500", "AGREGADA"}});
    const std::vector<std::string> fields = {"MESV", "T", "VOU", "CUENTA", "MONEDA", "GLOSA"};
    for (int period : {1, 2}) {
        SCOPED_TRACE(period == 1 ? "month 02" : "accumulated to 02");
        std::vector<std::string> walked;  // order 1 walked as the program walks it
        vou.setOrder(1);
        if (period == 1) vou.seek(Value("02"), true);
        else vou.goTop();
        for (; !vou.eof() && vou.text("MESV") <= std::string_view("02"); vou.skip()) {
            std::string r;
            for (const std::string& f : fields) r += (r.empty() ? "" : "|") + app::alltrim(vou.text(f));
            walked.push_back(r);
        }
        ASSERT_GE(walked.size(), 5u);
        compute(reports::analyticJournal(), pick(1, 1, period));
        EXPECT_EQ(workTable(sf.ctx, "tmplda", fields), walked);
    }
}

// Another workstation changes a line of month 02 after the journal's pass over the lines and
// before its row is made: deleted, moved to another month or to another voucher, it is left
// out; a change of its amount only is shown. The other rows stay as they were.
struct ElsewhereCase {
    const char* name;
    const char* field;  // "" deletes the line
    const char* value;
    bool kept;
};

void PrintTo(const ElsewhereCase& c, std::ostream* os) { *os << c.name; }

class JournalChangedBetweenPasses : public JournalGolden, public ::testing::WithParamInterface<ElsewhereCase> {
protected:
    void change() {
        const ElsewhereCase& c = GetParam();
        store::Store other;  // another workstation
        store::WorkArea* vou = other.use(sf.ctx.store.area("vou").path(), "vou", true);
        ASSERT_NE(vou, nullptr);
        int changed = 0;
        for (vou->goTop(); !vou->eof(); vou->skip())
            if (app::rtrim(vou->text("GLOSA")) == "AJUSTE SIN CAMBIO" && app::rtrim(vou->text("CUENTA")) == "6011") {
                ASSERT_TRUE(vou->recLock());
                const bool number = std::string_view(c.field) == "DEBE" || std::string_view(c.field) == "VOU";
                if (*c.field) vou->put(c.field, number ? Value(store::Decimal::of(c.value)) : Value(c.value));
                else vou->markDeleted();
                vou->unlock();
                ++changed;
            }
        EXPECT_EQ(changed, 1);
    }
};

TEST_P(JournalChangedBetweenPasses, TheLineIsLeftOutOrShownAsItIsNow) {
    const ElsewhereCase& c = GetParam();
    const std::vector<std::string> fields = {"MESV", "T", "VOU", "CUENTA", "DEBE", "HABER", "GLOSA"};
    compute(reports::analyticJournal(), pick(1, 1, 1));
    std::vector<std::string> rows = workTable(sf.ctx, "tmplda", fields);
    const auto line = std::find(rows.begin(), rows.end(), "02|01|1|6011|200.00|0.00|AJUSTE SIN CAMBIO");
    ASSERT_NE(line, rows.end());
    if (c.kept) *line = std::string("02|01|1|6011|") + c.value + "|0.00|AJUSTE SIN CAMBIO";
    else rows.erase(line);
    reports::Run run(sf.ctx, pick(1, 1, 1));
    run.afterFirstPass = [&] { change(); };
    reports::compute(reports::analyticJournal(), run);
    EXPECT_EQ(workTable(sf.ctx, "tmplda", fields), rows);
}

INSTANTIATE_TEST_SUITE_P(Changes, JournalChangedBetweenPasses,
                         ::testing::Values(ElsewhereCase{"Deleted", "", "", false},
                                           ElsewhereCase{"AnotherMonth", "MESV", "03", false},
                                           ElsewhereCase{"AnotherVoucher", "VOU", "2", false},
                                           ElsewhereCase{"AnotherOrigin", "T", "05", false},
                                           ElsewhereCase{"AnotherAmount", "DEBE", "201.00", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
