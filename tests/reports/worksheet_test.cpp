// The ten-column worksheet C_BT. Golden work tables: a small company posted
// through the posting module (movement accounts of every type: asset,
// liability, nature, function, result, memorandum and blank; an asset with a
// credit balance; lines in local currency and in dollars; the opening month,
// January, February and March), computed at both levels, in both currencies,
// for the month and accumulated, and compared whole, closing rows included.
// Then the report as the user meets it from the menu, through the script
// backend: the selection dialog SELEIMP5, the consultation screen, both printed
// layouts read back from their PDF and the export read back.
#include "reports/worksheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/month.h"
#include "app/startup.h"
#include "app/strings.h"
#include "fixture.h"
#include "reports/operations.h"
#include "reports/trial_balance.h"
#include "support/readers.h"
#include "tests/vouchers/fixture.h"
#include "ui/qt/qt_backend.h"

namespace {

using testsupport::pdfText;
using testsupport::readXls;
using vouchers_test::D;
using vouchers_test::Entry;

const std::vector<std::string> kFields = {"CUENTA", "NOMBRE",  "DEBITO",   "CREDITO", "DEUDOR", "ACREEDOR", "ACTIVO",
                                          "PASIVO", "PERDIDA", "GANANCIA", "PERFUN",  "GANFUN", "RNF",      "ORIGEN"};

// Rate 4 throughout, so that the dollar accumulators are exact quarters of the
// local ones.
const std::vector<Entry> kPostings = {
    {.mesv = "00", .t = "05", .vou = 1, .cuenta = "104101", .debe = D("1000"), .tc = D("4")},
    {.mesv = "00", .t = "05", .vou = 1, .cuenta = "5911", .haber = D("1000"), .tc = D("4")},
    {.mesv = "01", .t = "01", .vou = 1, .cuenta = "6011", .debe = D("400"), .tc = D("4")},
    {.mesv = "01", .t = "01", .vou = 1, .cuenta = "104102", .haber = D("100"), .moneda = "D", .tc = D("4")},
    {.mesv = "02", .t = "02", .vou = 1, .cuenta = "104101", .debe = D("800"), .tc = D("4")},
    {.mesv = "02", .t = "02", .vou = 1, .cuenta = "7011", .haber = D("800"), .tc = D("4")},
    {.mesv = "02", .t = "01", .vou = 2, .cuenta = "6911", .debe = D("300"), .tc = D("4")},
    {.mesv = "02", .t = "01", .vou = 2, .cuenta = "104101", .haber = D("300"), .tc = D("4")},
    {.mesv = "02", .t = "05", .vou = 3, .cuenta = "011", .debe = D("40"), .tc = D("4")},
    {.mesv = "02", .t = "05", .vou = 3, .cuenta = "791", .haber = D("40"), .tc = D("4")},
    {.mesv = "02", .t = "01", .vou = 4, .cuenta = "9411", .debe = D("50"), .tc = D("4")},
    {.mesv = "02", .t = "01", .vou = 4, .cuenta = "40171", .haber = D("50"), .tc = D("4")},
    // after the working month: never counted
    {.mesv = "03", .t = "01", .vou = 1, .cuenta = "104103", .debe = D("12"), .tc = D("4")},
    {.mesv = "03", .t = "01", .vou = 1, .cuenta = "104101", .haber = D("12"), .tc = D("4")},
};

// One expected row: the amounts as written here ("1500", "12.5"), the ten
// columns in table order, shown with their two decimals.
std::string R(const std::string& cuenta, const std::string& nombre, const std::string& amounts,
              const std::string& rnf = "") {
    std::istringstream in(amounts);
    std::string row = cuenta + "|" + nombre, a;
    int n = 0;
    while (in >> a) {
        const std::size_t dot = a.find('.');
        if (dot == std::string::npos) a += ".00";
        else a.append(2 - (a.size() - dot - 1), '0');
        row += "|" + a;
        ++n;
    }
    EXPECT_EQ(n, 10) << amounts;
    return row + "|" + rnf + "|";
}

const std::string kLine = "==============================";
const std::string kZero = "0 0 0 0 0 0 0 0 0 0";

struct Case {
    const char* name;
    int month;
    int currency;
    int level;
    int period;
    std::vector<std::string> rows;
};

const std::vector<Case> kCases = {
    {"movement accounts, local, accumulated",
     2,
     1,
     reports::kRegisterLevel,
     2,
     {R("011", "Bienes y valores entregados en", "40 0 40 0 0 0 0 0 0 0", "O"),
      R("104101", "Banco de Crédito del Perú M.N.", "1800 300 1500 0 1500 0 0 0 0 0", "A"),
      R("104102", "Banco de Crédito del Perú M.E.", "0 400 0 400 0 400 0 0 0 0", "A"),
      R("40171", "Renta de tercera categoría", "0 50 0 50 0 50 0 0 0 0", "P"),
      R("5911", "Utilidades acumuladas", "0 1000 0 1000 0 1000 0 0 0 0", "P"),
      R("6011", "Mercaderías manufacturadas", "400 0 400 0 0 0 400 0 0 0", "N"),
      R("6911", "Mercaderías manufacturadas", "300 0 300 0 0 0 0 0 300 0", "F"),
      R("7011", "Mercaderías - Terceros", "0 800 0 800 0 0 0 800 0 800", "R"),
      R("791", "Cargas imputables a cuentas de", "0 40 0 40 0 0 0 0 0 0"),
      R("9411", "Gastos administrativos", "50 0 50 0 0 0 0 0 50 0", "F"), R("", kLine, kZero),
      R("", "T O T A L E S", "2590 2590 2290 2290 1500 1450 400 800 350 800"),
      R("", "GANANCIA  DEL  EJERCICIO", "0 0 0 0 0 50 400 0 450 0"),
      R("", "S U M A S   I G U A L E S", "0 0 0 0 1500 1500 800 800 800 800")}},
    {"movement accounts, dollars, accumulated",
     2,
     2,
     reports::kRegisterLevel,
     2,
     {R("011", "Bienes y valores entregados en", "10 0 10 0 0 0 0 0 0 0", "O"),
      R("104101", "Banco de Crédito del Perú M.N.", "450 75 375 0 375 0 0 0 0 0", "A"),
      R("104102", "Banco de Crédito del Perú M.E.", "0 100 0 100 0 100 0 0 0 0", "A"),
      R("40171", "Renta de tercera categoría", "0 12.5 0 12.5 0 12.5 0 0 0 0", "P"),
      R("5911", "Utilidades acumuladas", "0 250 0 250 0 250 0 0 0 0", "P"),
      R("6011", "Mercaderías manufacturadas", "100 0 100 0 0 0 100 0 0 0", "N"),
      R("6911", "Mercaderías manufacturadas", "75 0 75 0 0 0 0 0 75 0", "F"),
      R("7011", "Mercaderías - Terceros", "0 200 0 200 0 0 0 200 0 200", "R"),
      R("791", "Cargas imputables a cuentas de", "0 10 0 10 0 0 0 0 0 0"),
      R("9411", "Gastos administrativos", "12.5 0 12.5 0 0 0 0 0 12.5 0", "F"), R("", kLine, kZero),
      R("", "T O T A L E S", "647.5 647.5 572.5 572.5 375 362.5 100 200 87.5 200"),
      R("", "GANANCIA  DEL  EJERCICIO", "0 0 0 0 0 12.5 100 0 112.5 0"),
      R("", "S U M A S   I G U A L E S", "0 0 0 0 375 375 200 200 200 200")}},
    {"class accounts, local, accumulated",
     2,
     1,
     reports::kBalanceLevel,
     2,
     {R("01", "Bienes y valores entregados", "40 0 40 0 0 0 0 0 0 0", "O"),
      R("10", "Efectivo y equivalentes de efe", "1800 700 1100 0 1100 0 0 0 0 0", "A"),
      R("40", "Tributos, contraprestaciones y", "0 50 0 50 0 50 0 0 0 0", "P"),
      R("59", "Resultados acumulados", "0 1000 0 1000 0 1000 0 0 0 0", "P"),
      R("60", "Compras", "400 0 400 0 0 0 400 0 0 0", "N"),
      R("69", "Costo de ventas", "300 0 300 0 0 0 0 0 300 0", "F"),
      R("70", "Ventas", "0 800 0 800 0 0 0 800 0 800", "R"),
      R("79", "Cargas imputables a cuentas de", "0 40 0 40 0 0 0 0 0 0"),
      R("94", "Gastos administrativos", "50 0 50 0 0 0 0 0 50 0", "F"), R("", kLine, kZero),
      R("", "T O T A L E S", "2590 2590 1890 1890 1100 1050 400 800 350 800"),
      R("", "GANANCIA  DEL  EJERCICIO", "0 0 0 0 0 50 400 0 450 0"),
      R("", "S U M A S   I G U A L E S", "0 0 0 0 1100 1100 800 800 800 800")}},
    {"the month alone ignores every earlier month, the opening month included",
     2,
     1,
     reports::kRegisterLevel,
     1,
     {R("011", "Bienes y valores entregados en", "40 0 40 0 0 0 0 0 0 0", "O"),
      R("104101", "Banco de Crédito del Perú M.N.", "800 300 500 0 500 0 0 0 0 0", "A"),
      R("40171", "Renta de tercera categoría", "0 50 0 50 0 50 0 0 0 0", "P"),
      R("6911", "Mercaderías manufacturadas", "300 0 300 0 0 0 0 0 300 0", "F"),
      R("7011", "Mercaderías - Terceros", "0 800 0 800 0 0 0 800 0 800", "R"),
      R("791", "Cargas imputables a cuentas de", "0 40 0 40 0 0 0 0 0 0"),
      R("9411", "Gastos administrativos", "50 0 50 0 0 0 0 0 50 0", "F"), R("", kLine, kZero),
      R("", "T O T A L E S", "1190 1190 890 890 500 50 0 800 350 800"),
      R("", "GANANCIA  DEL  EJERCICIO", "0 0 0 0 0 450 800 0 450 0"),
      R("", "S U M A S   I G U A L E S", "0 0 0 0 500 500 800 800 800 800")}},
    {"assets below liabilities: a loss, balanced on the asset side",
     1,
     1,
     reports::kRegisterLevel,
     2,
     {R("104101", "Banco de Crédito del Perú M.N.", "1000 0 1000 0 1000 0 0 0 0 0", "A"),
      R("104102", "Banco de Crédito del Perú M.E.", "0 400 0 400 0 400 0 0 0 0", "A"),
      R("5911", "Utilidades acumuladas", "0 1000 0 1000 0 1000 0 0 0 0", "P"),
      R("6011", "Mercaderías manufacturadas", "400 0 400 0 0 0 400 0 0 0", "N"), R("", kLine, kZero),
      R("", "T O T A L E S", "1400 1400 1400 1400 1000 1400 400 0 0 0"),
      R("", "PERDIDA  DEL  EJERCICIO", "0 0 0 0 400 0 0 400 0 0"),
      R("", "S U M A S   I G U A L E S", "0 0 0 0 1400 1400 400 400 0 0")}},
    {"equal assets and liabilities: a gain of zero",
     0,
     1,
     reports::kRegisterLevel,
     2,
     {R("104101", "Banco de Crédito del Perú M.N.", "1000 0 1000 0 1000 0 0 0 0 0", "A"),
      R("5911", "Utilidades acumuladas", "0 1000 0 1000 0 1000 0 0 0 0", "P"), R("", kLine, kZero),
      R("", "T O T A L E S", "1000 1000 1000 1000 1000 1000 0 0 0 0"), R("", "GANANCIA  DEL  EJERCICIO", kZero),
      R("", "S U M A S   I G U A L E S", "0 0 0 0 1000 1000 0 0 0 0")}},
    {"a month without movement: only the closing rows",
     4,
     2,
     reports::kBalanceLevel,
     1,
     {R("", kLine, kZero), R("", "T O T A L E S", kZero), R("", "GANANCIA  DEL  EJERCICIO", kZero),
      R("", "S U M A S   I G U A L E S", kZero)}},
};

class WorksheetGolden : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(company.ok());
        for (const Entry& e : kPostings) company.add(e);
    }

    std::vector<std::string> compute(const Case& c) {
        app::setWorkingMonth(ctx(), c.month);
        reports::Choice choice;
        choice.currency = c.currency;
        choice.form = c.level;
        choice.period = c.period;
        reports::Run run(ctx(), choice);
        const std::uint32_t rows = reports::compute(reports::worksheet(), run);
        std::vector<std::string> read = reports_test::workTable(ctx(), "tmpbt", kFields);
        EXPECT_EQ(rows, read.size());
        return read;
    }

    app::Context& ctx() { return company.ctx(); }

    vouchers_test::DemoCompany company;
};

TEST_F(WorksheetGolden, EveryCaseComparedWhole) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compute(c), c.rows);
    }
}

// In every case the totals row has debits equal to credits in each pair of sums
// and balances, and the equal-sums row has both sides of each pair equal.
TEST_F(WorksheetGolden, TotalsBalanceInEachPair) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        compute(c);
        std::vector<std::string> totals =
            reports_test::workTable(ctx(), "tmpbt",
                                    {"NOMBRE", "DEBITO", "CREDITO", "DEUDOR", "ACREEDOR", "ACTIVO", "PASIVO", "PERDIDA",
                                     "GANANCIA", "PERFUN", "GANFUN"});
        ASSERT_GE(totals.size(), 4u);
        auto cells = [](const std::string& row) {
            std::vector<std::string> out;
            std::istringstream in(row);
            for (std::string cell; std::getline(in, cell, '|');) out.push_back(cell);
            return out;
        };
        const std::vector<std::string> sum = cells(totals[totals.size() - 3]);
        const std::vector<std::string> equal = cells(totals.back());
        ASSERT_EQ(sum.size(), 11u);
        EXPECT_EQ(sum[1], sum[2]);  // debit and credit sums
        EXPECT_EQ(sum[3], sum[4]);  // debit and credit balances
        EXPECT_EQ(equal[5], equal[6]);
        EXPECT_EQ(equal[7], equal[8]);
        EXPECT_EQ(equal[9], equal[10]);
    }
}

// The computation leaves the chart where it was and makes no screen call.
TEST_F(WorksheetGolden, ChartKeptAndNoScreenCall) {
    store::WorkArea& plan = ctx().store.area("plan");
    plan.setOrder(1);
    ASSERT_TRUE(plan.seek(store::Value("6011"), false));
    const std::uint32_t record = plan.recno();
    compute(kCases.front());
    EXPECT_EQ(plan.recno(), record);
    EXPECT_EQ(plan.order(), 1);
    EXPECT_TRUE(company.sf.messages().empty());
}

TEST(WorksheetLastDay, ByMonthCodeAndYear) {
    struct Day {
        const char* code;
        const char* year;
        const char* day;
    };
    for (const Day& d : std::vector<Day>{{"00", "2026", "31"},
                                         {"01", "2026", "31"},
                                         {"02", "2026", "28"},
                                         {"02", "2028", "29"},
                                         {"02", "1900", "28"},
                                         {"02", "2000", "29"},
                                         {"02", "    ", "28"},
                                         {"04", "2026", "30"},
                                         {"11", "2026", "30"},
                                         {"12", "2026", "31"},
                                         {"13", "2026", "31"},
                                         {"xx", "2026", "31"}})
        EXPECT_EQ(app::lastDay(d.code, d.year), d.day) << d.code << " " << d.year;
}

}  // namespace

// ---------------------------------------------------------------- the screens

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class WorksheetScreens : public WorksheetGolden {
protected:
    void SetUp() override {
        WorksheetGolden::SetUp();
        app::setWorkingMonth(ctx(), 2);
        reports::registerOperations(ctx());
    }

    std::function<void()> menuEntry() {
        app::MainMenu menu = app::BUILDMENU(ctx());
        for (const ui::MenuItem& m : menu.menus)
            for (const ui::MenuItem& e : m.items)
                if (m.caption == "&Informes Contables" && e.caption == "Hoja de Trabajo de &10 Columnas")
                    return e.action;
        return {};
    }

    void play(const std::vector<std::string>& lines) {
        std::function<void()> entry = menuEntry();
        ASSERT_TRUE(entry) << "the menu entry is not live";
        company.sf.script(lines);
        entry();
        company.sf.backend().finish();
        EXPECT_TRUE(company.sf.backend().ok()) << company.sf.backend().failures().front();
    }

    std::string file(const std::string& name) { return company.sf.file(name); }
};

TEST_F(WorksheetScreens, TheSelectionDialogOffersLevelCurrencyAndPeriod) {
    play({"expect dialog SELEIMP5", "expect caption \"SELECCION HOJA DE TRABAJO 10 COLUMNAS\"", "expect 183 checked",
          "expect 173 checked", "expect 180 checked", "press 176", "expect closed"});
}

TEST_F(WorksheetScreens, MovementAccountsShownPrintedInBothLayoutsAndExported) {
    play({"press 175",
          "expect dialog IMPRESION",
          "expect caption CONSULTA",
          "expect 172 holds \"HOJA DE TRABAJO 10 COLUMNAS SOLES\"",
          "expect records 181 14",
          "expect row 2 of 181 \"104101|Banco de Crédito del Perú "
          "M.N.|1,800.00|300.00|1,500.00||1,500.00||||||\"",
          "expect row 8 of 181 \"7011|Mercaderías - "
          "Terceros||800.00||800.00||||800.00||800.00|\"",
          "key End on 181",
          "key Up on 181",
          "key Up on 181",
          "expect current 181 \"|T O T A L E "
          "S|2,590.00|2,590.00|2,290.00|2,290.00|1,500.00|1,450.00|400.00|800.00|"
          "350.00|800.00|\"",
          "key Home on 181",
          "key Down on 181",
          "press 210",
          "answer \"10 Columnas\"",
          "expect box choice \" \"",
          "expect current 181 \"104101|Banco de Crédito del Perú "
          "M.N.|1,800.00|300.00|1,500.00||1,500.00||||||\"",
          "press 210",
          "answer \"Inv. y Balance\"",
          "press 127",
          "expect nomessage",
          "press 240",
          "expect closed"});
    const std::string a = pdfText(file("pdf/ic10a.pdf"));
    EXPECT_TRUE(has(a, "HOJA DE TRABAJO 10 COLUMNAS AL MES DE FEBRERO")) << a;
    EXPECT_TRUE(has(a, "Moneda: SOLES")) << a;
    EXPECT_TRUE(has(a, "Nivel de cuentas: 3")) << a;
    EXPECT_TRUE(has(a, "Al día " + app::lastDay("02", ctx().NOMCIA4))) << a;
    EXPECT_TRUE(has(a, "Ganancia F.")) << a;
    EXPECT_TRUE(has(a, "GANANCIA DEL EJERCICIO") || has(a, "GANANCIA  DEL  EJERCICIO")) << a;
    EXPECT_TRUE(has(a, "2,590.00")) << a;
    const std::string b = pdfText(file("pdf/ic10b.pdf"));
    EXPECT_TRUE(has(b, "LIBRO DE INVENTARIOS Y BALANCES")) << b;
    EXPECT_TRUE(has(b, "Resultados por Función")) << b;
    EXPECT_TRUE(has(b, "1,450.00")) << b;

    const std::string xls = readXls(file("BA10COL.xls"));
    EXPECT_TRUE(has(xls, "size 15x12\n")) << xls;
    for (const char* cell :
         {"1,1 text 'Cuenta' Arial/B10", "1,2 text 'Nombre' Arial/B10", "1,3 text 'Debito' Arial/B10",
          "1,5 text 'S.Deudor' Arial/B10", "1,6 text 'S.Acreedor' Arial/B10", "1,9 text 'Perdida N.' Arial/B10",
          "1,12 text 'Ganancia F.' Arial/B10", "width 2 7680\n", "3,1 text '104101",
          "3,3 number 1800.0 Arial/-10 #,##0.00", "3,7 number 1500.0 Arial/-10 #,##0.00", "13,8 number 1450.0",
          "14,2 text 'GANANCIA  DEL  EJERCICIO", "15,12 number 800.0"})
        EXPECT_TRUE(has(xls, cell)) << cell << "\n" << xls;
    EXPECT_EQ(company.sf.opened, std::vector<std::string>{file("BA10COL.xls")});
}

TEST_F(WorksheetScreens, ClosingTheLayoutChoicePrintsTheSecondLayout) {
    play({"press 175", "press 210", "answer close", "press 240"});
    EXPECT_TRUE(has(pdfText(file("pdf/ic10b.pdf")), "LIBRO DE INVENTARIOS Y BALANCES"));
    EXPECT_FALSE(std::filesystem::exists(file("pdf/ic10a.pdf")));
}

TEST_F(WorksheetScreens, ClassAccountsInDollarsForTheMonth) {
    play({"press 182", "press 177", "press 179", "press 175",
          "expect 172 holds \"HOJA DE TRABAJO 10 COLUMNAS DOLARES\"", "expect records 181 11",
          "expect row 2 of 181 \"10|Efectivo y equivalentes de "
          "efe|200.00|75.00|125.00||125.00||||||\"",
          "press 210", "answer \"10 Columnas\"", "press 240"});
    const std::string a = pdfText(file("pdf/ic10a.pdf"));
    EXPECT_TRUE(has(a, "HOJA DE TRABAJO 10 COLUMNAS DEL MES DE FEBRERO")) << a;
    EXPECT_TRUE(has(a, "Moneda: Dolares")) << a;
    EXPECT_TRUE(has(a, "Nivel de cuentas: 1")) << a;
}

// Enter on a movement account opens its analytic ledger in the worksheet's currency and
// period; Escape or "Salir" comes back to the worksheet on the same row. A closing row opens
// an empty ledger.
TEST_F(WorksheetScreens, EnterOpensTheLedgerOfTheRowAndComesBack) {
    play({"press 175", "key Down on 181", "key Enter on 181", "expect dialog IMPRESION",
          "expect 172 holds \"LIBRO MAYOR SOLES AL MES DE FEBRERO\"", "expect records 181 3", "press 240",
          "expect 172 holds \"HOJA DE TRABAJO 10 COLUMNAS SOLES\"",
          "expect current 181 \"104101|Banco de Crédito del Perú M.N.|1,800.00|300.00|1,500.00||1,500.00||||||\"",
          "key End on 181", "key Enter on 181", "expect records 181 0", "press 240", "expect records 181 14",
          "press 240", "expect closed"});
}

// At the class level Enter opens the summary ledger from the class account to the end of
// its class.
TEST_F(WorksheetScreens, EnterOnAClassAccountOpensTheSummaryLedger) {
    play({"press 182", "press 177", "press 179", "press 175", "key Down on 181", "key Enter on 181",
          "expect 172 holds \"LIBRO MAYOR GENERAL DOLARES DEL MES DE FEBRERO\"", "expect records 181 2", "press 240",
          "expect current 181 \"10|Efectivo y equivalentes de efe|200.00|75.00|125.00||125.00||||||\"", "press 240"});
}

// The Qt windows draw both selection dialogs of the balances (offscreen).
TEST_F(WorksheetScreens, TheQtWindowsDrawBothSelectionDialogs) {
    company.sf.script({"snapshot " + file("seleimp5.png"), "press 176", "type 10 into 181",
                       "snapshot " + file("seleimp7.png"), "press 176"});
    ui::qt::installRenderer(company.sf.backend());
    reports::C_BT(ctx());
    reports::C_SPLAN(ctx());
    company.sf.backend().finish();
    ASSERT_TRUE(company.sf.backend().ok()) << company.sf.backend().failures().front();
    for (const char* name : {"seleimp5.png", "seleimp7.png"}) {
        // drawn: wider than 150 and not one colour
        EXPECT_TRUE(reports_test::drawn(file(name), 150)) << name;
    }
}

}  // namespace
