// The journal books as the user meets them, through the script backend: the selection
// dialog SELEIMP3, the consultation screen with its title, rows and totals, the print read
// back from its PDF (pdftotext), the exports read back by independent readers, the
// simplified journal's spreadsheet, the error policy and the menu entries.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/company.h"
#include "app/month.h"
#include "app/startup.h"
#include "fixture.h"
#include "reports/journal.h"
#include "reports/operations.h"
#include "support.h"
#include "support/readers.h"
#include "ui/qt/qt_backend.h"

namespace fs = std::filesystem;
using reports_test::journalLines;
using testsupport::pdfText;
using testsupport::readXls;

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class JournalScreens : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(reports_test::openJournalCompany(sf));
        reports::registerOperations(sf.ctx);
    }

    // Plays R_LDT with these lines; the script must run to its end.
    void play(const std::vector<std::string>& lines) {
        sf.script(lines);
        reports::R_LDT(sf.ctx);
        sf.backend().finish();
        EXPECT_TRUE(sf.backend().ok()) << sf.backend().failures().front();
    }

    app_test::StartFolder sf;
};

TEST_F(JournalScreens, TheSelectionDialogOffersTheFormsCurrencyPeriodAndOrigins) {
    play({"expect dialog SELEIMP3", "expect caption \"SELECCION LIBRO DIARIO\"", "expect 182 checked",
          "expect 173 checked", "expect 179 checked", "expect 181 disabled", "press 183", "expect 181 enabled",
          "expect 181 holds \"Sin Datos\"", "choose \"05 DIARIO\" in 181", "press 184", "expect 181 disabled",
          "press 180", "press 176", "expect closed"});
    // the period is written to MA at once, even when the dialog is cancelled
    EXPECT_EQ(sf.ctx.MA, 2);
}

TEST_F(JournalScreens, TheAnalyticJournalShowsItsRowsAndTotals) {
    play({"press 175", "expect dialog IMPRESION", "expect caption CONSULTA",
          "expect 172 holds \"LIBRO DIARIO SOLES DEL MES DE FEBRERO\"", "expect 175 holds TOTALES",
          "expect 173 holds 250.00", "expect 174 holds 250.00", "expect rows 181 4",
          "expect row 1 of 181 \"01|1|6011|Mercaderías manufacturadas|200.00||S|0.000|03/02/2026|AJUSTE SIN "
          "CAMBIO|||||/  /|/  /\"",
          "expect row 2 of 181 \"01|1|421201|Emitidas M.N.||200.00|S|0.000|03/02/2026|AJUSTE SIN "
          "CAMBIO|20509876542|DISTRIBUIDORA ANDINA S.A.C.|01|F001-00001300|/  /|/  /\"",
          "press 240", "expect closed"});
}

TEST_F(JournalScreens, PrintAndExportOfTheAccumulatedDollarJournal) {
    play({"press 177", "press 180", "press 175", "expect 172 holds \"LIBRO DIARIO DOLARES AL MES DE FEBRERO\"",
          "expect 173 holds 1,886.11", "key Down on 181", "press 210",
          "expect current 181 \"05|1|5011|Acciones||1,428.57|S|3.500|01/01/2026|ASIENTO DE APERTURA|||||/  /|/  /\"",
          "press 127", "expect nomessage",
          "expect current 181 \"05|1|5011|Acciones||1,428.57|S|3.500|01/01/2026|ASIENTO DE APERTURA|||||/  /|/  /\"",
          "press 240"});
    std::string pdf = pdfText(sf.file("pdf/icdan.pdf"));
    EXPECT_TRUE(has(pdf, "LIBRO DIARIO AL MES DE FEBRERO")) << pdf;
    EXPECT_TRUE(has(pdf, "Moneda: Dolares")) << pdf;
    EXPECT_TRUE(has(pdf, "EMPRESA NUEVA")) << pdf;
    EXPECT_TRUE(has(pdf, "1,428.57")) << pdf;
    EXPECT_TRUE(has(pdf, "TOTALES")) << pdf;
    EXPECT_TRUE(has(pdf, "1,886.11")) << pdf;

    std::string xls = readXls(sf.file("DIARIO_A.xls"));
    EXPECT_TRUE(has(xls, "size 15x21\n")) << xls;
    EXPECT_TRUE(has(xls, "1,1 text 'Mes' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "1,21 text 'R.Fecha' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "width 5 ")) << xls;
    EXPECT_TRUE(has(xls, "2,1 text '00'")) << xls;
    EXPECT_TRUE(has(xls, "2,6 number 1428.57")) << xls;
    EXPECT_TRUE(has(xls, "5,19 text '07'")) << xls;  // the referenced document of the purchase
    EXPECT_TRUE(has(xls, "15,7 number 50.0")) << xls;
    EXPECT_EQ(sf.opened, std::vector<std::string>{sf.file("DIARIO_A.xls")});
}

// An export that cannot be written is told and the consultation stays as it was; a print
// that cannot be written likewise.
TEST_F(JournalScreens, AnExportOrPrintThatCannotBeWrittenIsToldAndTheScreenStays) {
    fs::create_directories(sf.file("DIARIO_A.xls"));  // a folder where the workbook goes
    fs::create_directories(sf.file("pdf/icdan.pdf"));
    play({"press 175", "key Down on 181", "press 127", "expect box alert", "press 210", "expect box alert",
          "expect dialog IMPRESION",
          "expect current 181 \"01|1|421201|Emitidas M.N.||200.00|S|0.000|03/02/2026|AJUSTE "
          "SIN CAMBIO|20509876542|DISTRIBUIDORA ANDINA S.A.C.|01|F001-00001300|/  /|/  /\"",
          "press 240", "expect closed"});
    ASSERT_GE(sf.messages().size(), 2u);
    const auto& m = sf.messages();
    EXPECT_TRUE(has(m[m.size() - 2], "No se pudo exportar el informe")) << m[m.size() - 2];
    EXPECT_TRUE(has(m.back(), "No se puede escribir el archivo") && has(m.back(), "icdan.pdf")) << m.back();
    EXPECT_TRUE(sf.opened.empty());
}

TEST_F(JournalScreens, ByOriginWithoutAnOriginListsNothing) {
    play({"press 183", "press 175", "expect 172 holds \"LIBRO            SOLES DEL MES DE FEBRERO\"",
          "expect rows 181 0", "expect 173 holds \"\"", "press 210", "press 127", "press 240"});
    std::string pdf = pdfText(sf.file("pdf/icdor.pdf"));
    EXPECT_TRUE(has(pdf, "LIBRO DIARIO DEL MES DE FEBRERO")) << pdf;
    EXPECT_TRUE(has(readXls(sf.file("DIARIO_O.xls")), "size 1x21\n"));
}

TEST_F(JournalScreens, ByOriginOfOneOriginOverThePeriod) {
    play({"press 183", "choose \"05 DIARIO\" in 181", "press 180", "press 175",
          "expect 172 holds \"LIBRO 05 DIARIO SOLES AL MES DE FEBRERO\"", "expect rows 181 6",
          "expect 173 holds 5,029.58", "expect row 1 of 181 \"00|1|104101|Banco de Crédito del Perú "
          "M.N.|5,000.00||S|3.500|01/01/2026|ASIENTO DE APERTURA|||||/  /|/  /\"",
          "press 210", "press 240"});
    std::string pdf = pdfText(sf.file("pdf/icdor.pdf"));
    EXPECT_TRUE(has(pdf, "Origen: 05 DIARIO")) << pdf;
    EXPECT_TRUE(has(pdf, "5,029.58")) << pdf;
}

TEST_F(JournalScreens, TheSummaryIsShownPrintedAndExportedInOriginAndAccountOrder) {
    play({"press 184", "press 180", "press 175", "expect 172 holds \"LIBRO DIARIO SOLES AL MES DE FEBRERO\"",
          "expect rows 181 10", "expect row 1 of 181 \"01|01|421201|Emitidas M.N.||1,000.00|\"",
          "expect row 3 of 181 \"01|01|6011|Mercaderías manufacturadas|1,000.00||\"", "press 210", "press 127",
          "press 240"});
    std::string pdf = pdfText(sf.file("pdf/icdre.pdf"));
    EXPECT_TRUE(has(pdf, "Origen 05 DIARIO")) << pdf;
    EXPECT_TRUE(has(pdf, "Total origen 05")) << pdf;
    EXPECT_TRUE(has(pdf, "6,616.98")) << pdf;
    std::string xls = readXls(sf.file("DIARIO_R.xls"));
    EXPECT_TRUE(has(xls, "size 13x6\n")) << xls;
    EXPECT_TRUE(has(xls, "1,2 text 'mesv' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "2,1 text '01'")) << xls;
    EXPECT_TRUE(has(xls, "2,3 text '421201")) << xls;
    EXPECT_TRUE(has(xls, "13,3 text '9999")) << xls;
}

TEST_F(JournalScreens, ThePrintTellsThePeriodTheReportComputed) {
    // a report run with its own period (not MA): the heading follows the run
    sf.ctx.MA = 1;
    reports::Choice c;
    c.period = 2;
    sf.script({"press 210", "press 240"});
    reports::runReport(reports::analyticJournal(), sf.ctx, c);
    sf.backend().finish();
    EXPECT_TRUE(sf.backend().ok());
    std::string pdf = pdfText(sf.file("pdf/icdan.pdf"));
    EXPECT_TRUE(has(pdf, "LIBRO DIARIO AL MES DE FEBRERO")) << pdf;
    EXPECT_FALSE(has(pdf, "DEL MES DE")) << pdf;
}

TEST_F(JournalScreens, ABookHandedStraightOverPrintsOrSaysThereIsNothingToShow) {
    // as the legal-format books use a declaration: no screen, the print at once
    reports::Choice c;
    c.form = 2;
    c.origin = "01";
    sf.script();
    reports::handOver(reports::originJournal(), sf.ctx, c);
    EXPECT_TRUE(sf.messages().empty());
    std::string pdf = pdfText(sf.file("pdf/icdor.pdf"));
    EXPECT_TRUE(has(pdf, "Origen: 01 COMPRAS")) << pdf;
    EXPECT_TRUE(has(pdf, "AJUSTE SIN CAMBIO")) << pdf;

    fs::remove(sf.file("pdf/icdor.pdf"));
    c.origin = "04";  // an origin without lines in the month
    sf.script({"expect message \"No hay datos que mostrar en el periodo elegido.\""});
    reports::handOver(reports::originJournal(), sf.ctx, c);
    sf.backend().finish();
    EXPECT_TRUE(sf.backend().ok()) << sf.backend().failures().front();
    EXPECT_EQ(sf.messages().size(), 1u);
    EXPECT_FALSE(fs::exists(sf.file("pdf/icdor.pdf")));
}

TEST_F(JournalScreens, AWorkTableHeldElsewhereIsReportedAndNothingIsShown) {
    store::Store other;  // another session of the program on this machine
    ASSERT_NE(other.use(app::host(app::inFolder(sf.ctx.TMPRUTA, "tmplda")), "tmplda", false), nullptr);
    play({"press 175", "expect message \"No se puede preparar el informe: su tabla de trabajo tmplda está en uso por "
                       "otra sesión del programa en este equipo. Intente nuevamente cuando esa sesión cierre su "
                       "consulta.\"",
          "expect closed"});
}

TEST_F(JournalScreens, TheQtWindowsDrawTheSelectionAndTheConsultation) {
    sf.script({"press 183", "choose \"05 DIARIO\" in 181", "snapshot " + sf.file("seleimp3.png"), "press 175",
               "snapshot " + sf.file("consulta.png"), "press 240"});
    ui::qt::installRenderer(sf.backend());
    reports::R_LDT(sf.ctx);
    sf.backend().finish();
    ASSERT_TRUE(sf.backend().ok()) << sf.backend().failures().front();
    for (const char* name : {"seleimp3.png", "consulta.png"}) {
        // drawn: wider than 200 and not one colour
        EXPECT_TRUE(reports_test::drawn(sf.file(name), 200)) << name;
    }
}

TEST_F(JournalScreens, BothMenusOfferTheJournalsOnceRegistered) {
    app::MainMenu menu = app::BUILDMENU(sf.ctx);
    int live = 0;
    for (const ui::MenuItem& m : menu.menus)
        for (const ui::MenuItem& e : m.items)
            if (e.caption == "Libro &Diario Simplificado" || (e.caption == "Libro &Diario" && m.caption == "&Informes Contables"))
                live += e.action ? 1 : 0;
    EXPECT_EQ(live, 3);  // the journal, and the simplified journal in both menus
}

// ---------------------------------------------------------------- simplified journal

class SimplifiedJournal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sf.openDemo());
        app::setWorkingMonth(sf.ctx, 1);
    }

    app_test::StartFolder sf;
};

TEST_F(SimplifiedJournal, OneRowPerVoucherOneColumnPerAccountAndTheMonthKeepsVouchersApart) {
    reports_test::addLines(
        sf.ctx,
        {{"00", "01", 1, "20260101", "6011", "5.00", "0", "S", "3.50000", "APERTURA COMPRAS"},
         {"00", "01", 1, "20260101", "421201", "0", "5.00", "S", "3.50000", "APERTURA COMPRAS"},
         {"01", "01", 1, "20260105", "6011", "1000.00", "0", "S", "3.36500", "COMPRA"},
         {"01", "01", 1, "20260105", "421201", "0", "1000.00", "S", "3.36500", "          SIN GLOSA"},
         {"01", "05", 2, "20260120", "104101", "100.00", "0", "S", "3.00000", "     "},
         {"01", "05", 2, "20260120", "104101", "0", "100.00", "S", "3.00000", "TRASPASO"},
         {"01", "05", 2, "20260121", "6011", "10.00", "0", "D", "3.00000", "TRASPASO"},
         {"01", "05", 2, "20260121", "104102", "0", "10.00", "D", "3.00000", "TRASPASO"},
         {"02", "01", 1, "20260203", "6011", "7.00", "0", "S", "3.40000", "FEBRERO"}});
    sf.script();
    reports::R_LDS2(sf.ctx);
    EXPECT_TRUE(sf.messages().empty());
    EXPECT_EQ(reports_test::workTable(sf.ctx, "tmplds", {"MESV", "T", "VOU", "CUENTA", "GLOSA", "FECHA", "C10"}),
              (std::vector<std::string>{"00|01|1|6011|APERTURA COMPRAS|20260101|5.00",
                                        "00|01|1|421201|APERTURA COMPRAS|20260101|-5.00",
                                        "01|01|1|6011|COMPRA|20260105|1000.00",
                                        "01|01|1|421201||20260105|-1000.00",
                                        "01|05|2|104101|TRASPASO|20260120|0.00",
                                        "01|05|2|6011|TRASPASO|20260121|30.00",
                                        "01|05|2|104102|TRASPASO|20260121|-30.00"}));
    EXPECT_EQ(reports_test::workTable(sf.ctx, "tmplugar", {}),
              (std::vector<std::string>{"104101|4.00", "104102|5.00", "421201|6.00", "6011|7.00"}));
    EXPECT_EQ(sf.ctx.W_TD.toFixed(2), "1135.00");
    EXPECT_EQ(sf.opened, std::vector<std::string>{sf.file("DIARIO_s.xls")});
    std::string xls = readXls(sf.file("DIARIO_s.xls"));
    for (const char* cell :
         {"size 9x7\n", "1,1 text 'EMPRESA NUEVA", "          LIBRO DIARIO SIMPLIFICADO' Arial/B10", "6,1 text 'C.U.O.' Arial/B10",
          "6,3 text 'Operacion' Arial/B10", "6,4 text '104101    ' Arial/B10", "6,7 text '6011      ' Arial/B10",
          // the opening voucher and January's voucher of the same number stay on rows of their own
          "7,1 text '01   1'", "7,2 number 46023.0", "7,3 text 'APERTURA COMPRAS ", "7,6 number -5.0",
          "7,7 number 5.0", "8,1 text '01   1'", "8,3 text 'COMPRA ", "8,6 number -1000.0", "8,7 number 1000.0",
          // a net of 0 is written; the description is the first not blank in its first five places
          "9,1 text '05   2'", "9,3 text 'TRASPASO ", "9,4 number 0.0", "9,5 number -30.0", "9,7 number 30.0",
          "width 1 ", "width 3 "})
        EXPECT_TRUE(has(xls, cell)) << cell << "\n" << xls;
}

TEST_F(SimplifiedJournal, TheOpeningMonthDoesNothing) {
    app::setWorkingMonth(sf.ctx, 0);
    sf.script();
    reports::R_LDS2(sf.ctx);
    EXPECT_FALSE(fs::exists(sf.file("DIARIO_s.xls")));
    EXPECT_TRUE(sf.opened.empty());
}

TEST_F(SimplifiedJournal, MoreAccountsThanXlsColumnsAreWrittenWholeAsXlsx) {
    std::vector<std::string> accounts;
    for (int i = 0; i < 300; ++i) accounts.push_back("9" + std::to_string(1000 + i));
    std::vector<reports_test::Line> lines;
    for (const std::string& a : accounts)
        lines.push_back({"01", "05", 1, "20260110", a.c_str(), "1.00", "0", "S", "3.00000", "MUCHAS CUENTAS"});
    reports_test::addLines(sf.ctx, lines);
    sf.script();
    reports::R_LDS2(sf.ctx);
    ASSERT_EQ(sf.messages().size(), 1u);
    EXPECT_TRUE(has(sf.messages()[0], "DIARIO_s.xlsx")) << sf.messages()[0];
    EXPECT_EQ(sf.opened, std::vector<std::string>{sf.file("DIARIO_s.xlsx")});
    EXPECT_FALSE(fs::exists(sf.file("DIARIO_s.xls")));
    std::string csv = testsupport::xlsxCsv(sf.file("DIARIO_s.xlsx"));
    EXPECT_TRUE(has(csv, "\nC.U.O.,Fecha,Operacion,\"91000     \",")) << csv.substr(0, 900);
    EXPECT_TRUE(has(csv, ",\"91299     \"\n")) << csv.substr(0, 900);
    EXPECT_TRUE(has(csv, "\"05   1\"")) << csv;
}

}  // namespace
