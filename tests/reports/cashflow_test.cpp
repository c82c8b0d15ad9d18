// The cash flow statement (CALFE) and the statement of changes in equity (CALECPN). Golden
// work tables over a small company posted through the posting module: cash lines with
// concept codes in both currencies and months, a code left on an expense line, a code the
// format lacks, formula lines over "C" and "A" (a code that matches no account, one that
// finds the first account beginning with it), a subtotal line with a formula, the "F2"
// lines outside the partial total; the equity lines with typed opening amounts, coded
// movements on every family of equity accounts, a dollar movement, a code that names an
// opening line, the result of the year. Then two workstations computing at once, each
// into its own work folder, and the format tables left as they were.
#include "reports/cashflow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/company.h"
#include "app/month.h"
#include "app/startup.h"
#include "app/strings.h"
#include "fixture.h"
#include "reports/cashflow_format.h"
#include "reports/equity.h"
#include "reports/equity_format.h"
#include "reports/operations.h"
#include "support.h"
#include "support/files.h"
#include "support/readers.h"
#include "tests/vouchers/fixture.h"
#include "ui/qt/qt_backend.h"

namespace {

using store::Decimal;
using store::Value;
using vouchers_test::D;
using vouchers_test::Entry;

struct Concept {
    const char* cuenta;
    const char* nombre;
    const char* cta = "";
    const char* sbs = "";
};

// Stored out of section order on purpose.
const std::vector<Concept> kConcepts = {
    {"C001", "Saldo al inicio", "A10", "3D0501"},
    {"C002", "Variacion del ejercicio", "C10-A10"},
    {"C003", "Cuenta que no existe", "CZ9+1"},
    {"C004", "Primera cuenta que empieza con 10410", "C10410*2"},
    {"9999", "TOTAL"},
    {"9990", "AUMENTO NETO", "", "3D0401"},
    {"F999", "TOTAL FINANCIAMIENTO"},
    {"F201", "Dividendos"},
    {"F101", "Prestamos"},
    {"I999", "TOTAL INVERSION"},
    {"I001", "Compra de terrenos"},
    {"O999", "TOTAL OPERACION"},
    {"O099", "Subtotal con formula", "100"},
    {"O002", "Pago a proveedores"},
    {"O001", "Cobranzas", "", "3D0101"},
};

struct Coded {
    Entry entry;
    const char* fe = "";
};

// Rate 4 throughout; the working month of the tests is "02".
const std::vector<Coded> kLines = {
    {{.mesv = "00", .t = "05", .vou = 1, .cuenta = "104101", .debe = D("1000"), .tc = D("4")}},
    {{.mesv = "00", .t = "05", .vou = 1, .cuenta = "5011", .haber = D("1000"), .tc = D("4")}, "M101"},
    {{.mesv = "01", .t = "01", .vou = 1, .cuenta = "104101", .debe = D("400"), .tc = D("4")}, "O001"},
    {{.mesv = "01", .t = "01", .vou = 1, .cuenta = "7011", .haber = D("400"), .tc = D("4")}},
    {{.mesv = "01", .t = "01", .vou = 2, .cuenta = "6011", .debe = D("200"), .tc = D("4")}},
    {{.mesv = "01", .t = "01", .vou = 2, .cuenta = "104102", .haber = D("50"), .moneda = "D", .tc = D("4")}, "O002"},
    {{.mesv = "02", .t = "01", .vou = 3, .cuenta = "104101", .debe = D("300"), .tc = D("4")}, "F101"},
    {{.mesv = "02", .t = "01", .vou = 3, .cuenta = "421201", .haber = D("300"), .tc = D("4")}},
    {{.mesv = "02", .t = "01", .vou = 4, .cuenta = "104101", .haber = D("80"), .tc = D("4")}, "F201"},
    {{.mesv = "02", .t = "01", .vou = 4, .cuenta = "5911", .debe = D("80"), .tc = D("4")}, "N103"},
    {{.mesv = "02", .t = "01", .vou = 5, .cuenta = "104101", .haber = D("120"), .tc = D("4")}, "I001"},
    {{.mesv = "02", .t = "01", .vou = 5, .cuenta = "331", .debe = D("120"), .tc = D("4")}},
    // a concept code left on an expense line is not cash
    {{.mesv = "02", .t = "01", .vou = 6, .cuenta = "6211", .debe = D("10"), .tc = D("4")}, "O001"},
    {{.mesv = "02", .t = "01", .vou = 6, .cuenta = "104101", .haber = D("10"), .tc = D("4")}},
    // a code the format lacks adds nothing
    {{.mesv = "02", .t = "01", .vou = 7, .cuenta = "104101", .debe = D("5"), .tc = D("4")}, "X999"},
    {{.mesv = "02", .t = "01", .vou = 7, .cuenta = "7011", .haber = D("5"), .tc = D("4")}},
    // the equity movements of the month, one per family of accounts, one in dollars
    {{.mesv = "02", .t = "05", .vou = 8, .cuenta = "5011", .haber = D("500"), .tc = D("4")}, "N101"},
    {{.mesv = "02", .t = "05", .vou = 8, .cuenta = "511", .haber = D("100"), .tc = D("4")}, "N101"},
    {{.mesv = "02", .t = "05", .vou = 8, .cuenta = "521", .haber = D("60"), .tc = D("4")}, "N102"},
    {{.mesv = "02", .t = "05", .vou = 8, .cuenta = "561", .debe = D("40"), .tc = D("4")}, "N106"},
    {{.mesv = "02", .t = "05", .vou = 8, .cuenta = "582", .haber = D("30"), .tc = D("4")}, "N104"},
    {{.mesv = "02", .t = "05", .vou = 8, .cuenta = "581", .haber = D("20"), .tc = D("4")}, "N104"},
    {{.mesv = "02", .t = "05", .vou = 8, .cuenta = "5012", .haber = D("25"), .moneda = "D", .tc = D("4")}, "N101"},
    {{.mesv = "02", .t = "05", .vou = 8, .cuenta = "104101", .debe = D("770"), .tc = D("4")}},
    // after the working month
    {{.mesv = "03", .t = "01", .vou = 1, .cuenta = "104101", .debe = D("50"), .tc = D("4")}, "O001"},
    {{.mesv = "03", .t = "01", .vou = 1, .cuenta = "7011", .haber = D("50"), .tc = D("4")}},
};

struct EquityRow {
    const char* codigo;
    const char* descri;
    std::vector<std::pair<const char*, const char*>> typed = {};
};

const std::vector<EquityRow> kEquity = {
    {"N199", "SALDOS AL CIERRE"},
    {"M101", "SALDOS AL 1 DE ENERO", {{"CAPITAL", "1000"}, {"RESULTADO", "200"}}},
    {"M102", "Ajustes", {{"RESERVA", "10"}}},
    {"M199", "SALDOS AJUSTADOS"},
    {"N101", "Aportes de capital"},
    {"N102", "Capital adicional", {{"CAPITALA", "999"}}},  // an amount of an earlier run: recomputed
    {"N103", "Dividendos"},
    {"N104", "Reservas"},
    {"N105", "Resultado del ejercicio"},
    {"N106", "Resultados no realizados"},
};

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void clear(store::WorkArea& t) {
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip()) {
        if (t.deleted()) continue;
        ASSERT_TRUE(t.recLock());
        t.markDeleted();
        t.unlock();
    }
}

class CashFlowGolden : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(company.ok());
        store::WorkArea& fe = ctx().store.area("fe");
        clear(fe);
        for (const Concept& c : kConcepts) {
            ASSERT_TRUE(fe.appendBlank());
            fe.put("CUENTA", Value(c.cuenta));
            fe.put("NOMBRE", Value(c.nombre));
            fe.put("CTA", Value(c.cta));
            fe.put("ORDEN", Value(reports::cashSection(c.cuenta)));
            fe.put("SBS", Value(c.sbs));
            fe.put("MONTO", Value(D("12345")));  // an amount of an earlier run: never read
            fe.unlock();
        }
        fe.commit();
        store::WorkArea& ecpn = ctx().store.area("ecpn");
        clear(ecpn);
        for (const EquityRow& r : kEquity) {
            ASSERT_TRUE(ecpn.appendBlank());
            ecpn.put("CODIGO", Value(r.codigo));
            ecpn.put("DESCRI", Value(r.descri));
            for (const auto& [field, amount] : r.typed) ecpn.put(field, Value(D(amount)));
            ecpn.unlock();
        }
        ecpn.commit();
        store::WorkArea& vou = ctx().store.area("vou");
        for (const Coded& l : kLines) {
            const std::uint32_t recno = company.add(l.entry);
            if (*l.fe == 0) continue;
            vou.go(recno);
            ASSERT_TRUE(vou.recLock());
            vou.put("FE", Value(l.fe));
            vou.unlock();
        }
        vou.commit();
        app::setWorkingMonth(ctx(), 2);
    }

    std::vector<std::string> cashTable(app::Context& c) {
        return reports_test::workTable(c, "tmpfe", {"CUENTA", "MONTO"});
    }
    std::vector<std::string> equityTable(app::Context& c) {
        return reports_test::workTable(c, "tmpecpn",
                                       {"CODIGO", "CAPITAL", "ACCIONES", "CAPITALA", "RENORE", "RESERVA", "OTRAS",
                                        "RESULTADO", "DIFCONVER", "TOTAL"});
    }

    app::Context& ctx() { return company.ctx(); }
    vouchers_test::DemoCompany company;
};

// The statement's codes in section and code order, with the amounts of one case.
std::vector<std::string> cash(const std::vector<const char*>& amounts) {
    const char* const codes[] = {"O001", "O002", "O099", "O999", "I001", "I999", "F101", "F201",
                                 "F999", "9990", "9999", "C001", "C002", "C003", "C004"};
    std::vector<std::string> out;
    for (std::size_t i = 0; i < amounts.size(); ++i) out.push_back(std::string(codes[i]) + "|" + amounts[i]);
    return out;
}

const std::vector<std::string> kCashMessages = {"ERROR EN FORMULA=> Z9 CUENTA NO EXISTE=> CZ9"};

TEST_F(CashFlowGolden, EveryCaseComparedWhole) {
    struct Case {
        const char* name;
        int currency, period;
        std::vector<std::string> rows;
    };
    // O099 adds its formula (100) to its group and shows the group; F201 counts in 9999 and
    // not in 9990; C001 the opening balance of "10", C002 its change, C004 twice 104101.
    const std::vector<Case> cases = {
        {"local, February", 1, 1,
         cash({"0.00", "0.00", "100.00", "100.00", "-120.00", "-120.00", "300.00", "-80.00", "220.00", "280.00",
               "200.00", "1000.00", "1065.00", "0.00", "4530.00"})},
        {"local, accumulated: the dollar line at its rate", 1, 2,
         cash({"400.00", "-200.00", "300.00", "300.00", "-120.00", "-120.00", "300.00", "-80.00", "220.00", "480.00",
               "400.00", "1000.00", "1065.00", "0.00", "4530.00"})},
        {"dollars, February", 2, 1,
         cash({"0.00", "0.00", "100.00", "100.00", "-30.00", "-30.00", "75.00", "-20.00", "55.00", "145.00", "125.00",
               "250.00", "266.25", "0.00", "1132.50"})},
        {"dollars, accumulated: the dollar line as stored", 2, 2,
         cash({"100.00", "-50.00", "150.00", "150.00", "-30.00", "-30.00", "75.00", "-20.00", "55.00", "195.00",
               "175.00", "250.00", "266.25", "0.00", "1132.50"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reports::CALFE(ctx(), c.currency, c.period), kCashMessages);
        EXPECT_EQ(cashTable(ctx()), c.rows);
    }
    // the whole row of the first line: name, formula, section and catalogue code kept
    const std::vector<std::string> first =
        reports_test::workTable(ctx(), "tmpfe", {"CUENTA", "NOMBRE", "CTA", "ORDEN", "SBS"});
    ASSERT_EQ(first.size(), 15u);
    EXPECT_EQ(first[0], "O001|Cobranzas||1|3D0101");
    EXPECT_EQ(first[11], "C001|Saldo al inicio|A10|5|3D0501");
    EXPECT_TRUE(company.sf.messages().empty());  // computed without a screen call
}

// Statement of changes in equity: the typed opening lines kept, the movement lines from
// their codes by family of account ("582" the legal reserve, "581" other reserves, the
// dollar line at its rate), the result of the year in N105, M199 the opening lines, N199
// all lines but M199; the code that names M101 adds nothing and is told.
TEST_F(CashFlowGolden, TheEquityStatementComparedWhole) {
    EXPECT_EQ(reports::CALECPN(ctx()),
              (std::vector<std::string>{"El código M101 de las líneas del diario no es una línea de movimientos del "
                                        "E.C.P.N.: sus importes no se suman."}));
    const std::vector<std::string> expected = {
        "M101|1000.00|0.00|0.00|0.00|0.00|0.00|200.00|0.00|1200.00",
        "M102|0.00|0.00|0.00|0.00|10.00|0.00|0.00|0.00|10.00",
        "M199|1000.00|0.00|0.00|0.00|10.00|0.00|200.00|0.00|1210.00",
        "N101|600.00|100.00|0.00|0.00|0.00|0.00|0.00|0.00|700.00",
        "N102|0.00|0.00|60.00|0.00|0.00|0.00|0.00|0.00|60.00",
        "N103|0.00|0.00|0.00|0.00|0.00|0.00|-80.00|0.00|-80.00",
        "N104|0.00|0.00|0.00|0.00|30.00|20.00|0.00|0.00|50.00",
        "N105|0.00|0.00|0.00|0.00|0.00|0.00|195.00|0.00|195.00",
        "N106|0.00|0.00|0.00|-40.00|0.00|0.00|0.00|0.00|-40.00",
        "N199|1600.00|100.00|60.00|-40.00|40.00|20.00|315.00|0.00|2095.00",
    };
    EXPECT_EQ(equityTable(ctx()), expected);
    // run again: the typed amounts did not grow, the table is the same
    reports::CALECPN(ctx());
    EXPECT_EQ(equityTable(ctx()), expected);
    store::WorkArea& ecpn = ctx().store.area("ecpn");
    ecpn.setOrder(1);
    ASSERT_TRUE(ecpn.seek(Value("M101"), false));
    EXPECT_EQ(ecpn.num("CAPITAL"), D("1000"));
    EXPECT_TRUE(ecpn.num("TOTAL").isZero());
    EXPECT_TRUE(company.sf.messages().empty());  // computed without a screen call
}

TEST_F(CashFlowGolden, EquityColumnsByAccount) {
    const std::vector<std::pair<const char*, int>> accounts = {
        {"5011", 0}, {"502", 0},  {"511", 1}, {"521", 2}, {"561", 3},     {"582", 4}, {"5821", 4}, {"581", 5},
        {"585", 5},  {"5911", 6}, {"53", -1}, {"57", -1}, {"104101", -1}, {"", -1},   {"5", -1}};
    for (const auto& [account, column] : accounts) EXPECT_EQ(reports::equityColumn(account), column) << account;
}

// Two workstations compute at once on one company folder, each into the work folder of its
// own drive: each gets its own complete statement; the shared format tables are read, never
// written (a line held by the other station does not stop the run).
TEST_F(CashFlowGolden, TwoWorkstationsEachGetTheirOwnStatement) {
    for (const char* alias : {"fe", "ecpn", "vou"}) ctx().store.area(alias).commit();
    const std::string feFile = company.folder() + "/zdr_fe.dbf", ecpnFile = company.folder() + "/zdr_ecpn.dbf";
    const std::string feBefore = bytesOf(feFile), ecpnBefore = bytesOf(ecpnFile);

    app::Context other;
    other.RUTA = "C:\\QRX2012";
    ASSERT_TRUE(app::openCompany(other));
    other.TMPRUTA = "c:\\QRX2012\\tmp2";
    ASSERT_TRUE(app::CREATMP(other, other.TMPRUTA));
    app::setWorkingMonth(other, 1);

    // the other station holds a format line and an equity line while this one computes
    store::WorkArea& held = other.store.area("fe");
    held.setOrder(0);
    held.goTop();
    ASSERT_TRUE(held.recLock());
    store::WorkArea& heldE = other.store.area("ecpn");
    heldE.setOrder(0);
    heldE.goTop();
    ASSERT_TRUE(heldE.recLock());

    reports::CALFE(ctx(), 1, 2);  // local, accumulated to February
    reports::CALFE(other, 2, 1);  // dollars, January alone
    reports::CALECPN(ctx());      // to February
    reports::CALECPN(other);      // to January
    held.unlock();
    heldE.unlock();

    EXPECT_EQ(cashTable(ctx()), cash({"400.00", "-200.00", "300.00", "300.00", "-120.00", "-120.00", "300.00", "-80.00",
                                      "220.00", "480.00", "400.00", "1000.00", "1065.00", "0.00", "4530.00"}));
    // January in dollars: 100 in, 50 out; "10" at the end of January 350 against 250 opening
    EXPECT_EQ(cashTable(other), cash({"100.00", "-50.00", "150.00", "150.00", "0.00", "0.00", "0.00", "0.00", "0.00",
                                      "150.00", "150.00", "250.00", "50.00", "0.00", "700.00"}));
    const std::vector<std::string> mine = equityTable(ctx()), theirs = equityTable(other);
    ASSERT_EQ(mine.size(), 10u);
    ASSERT_EQ(theirs.size(), 10u);
    EXPECT_EQ(mine[9], "N199|1600.00|100.00|60.00|-40.00|40.00|20.00|315.00|0.00|2095.00");
    // January: no movements yet, the result of January (400 - 200) in N105
    EXPECT_EQ(theirs[7], "N105|0.00|0.00|0.00|0.00|0.00|0.00|200.00|0.00|200.00");
    EXPECT_EQ(theirs[9], "N199|1000.00|0.00|0.00|0.00|10.00|0.00|400.00|0.00|1410.00");
    other.store.closeAll();
    EXPECT_EQ(bytesOf(feFile), feBefore);
    EXPECT_EQ(bytesOf(ecpnFile), ecpnBefore);
}

// ---------------------------------------------------------------- the screens

using testsupport::pdfText;
using testsupport::readXls;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CashFlowScreens : public CashFlowGolden {
protected:
    void SetUp() override {
        CashFlowGolden::SetUp();
        reports::registerOperations(ctx());
    }

    // A live menu entry by its path of captions.
    std::function<void()> menuEntry(const std::vector<std::string>& path) {
        app::MainMenu menu = app::BUILDMENU(ctx());
        const std::vector<ui::MenuItem>* items = &menu.menus;
        std::function<void()> found;
        for (std::size_t i = 0; i < path.size(); ++i) {
            const ui::MenuItem* hit = nullptr;
            for (const ui::MenuItem& m : *items)
                if (m.caption == path[i]) hit = &m;
            if (!hit) return {};
            if (i + 1 == path.size()) found = hit->action;
            items = &hit->items;
        }
        return found;
    }

    void play(const std::vector<std::string>& path, const std::vector<std::string>& lines) {
        std::function<void()> entry = menuEntry(path);
        ASSERT_TRUE(entry) << path.back() << ": the menu entry is not live";
        company.sf.script(lines);
        entry();
        company.sf.backend().finish();
        EXPECT_TRUE(company.sf.backend().ok()) << company.sf.backend().failures().front();
    }

    std::string file(const std::string& name) { return company.sf.file(name); }
};

const std::vector<std::string> kFlow = {"&Informes Contables", "&Flujo de Efectivo"};

std::vector<std::string> path(std::vector<std::string> base, const std::string& entry) {
    base.push_back(entry);
    return base;
}

TEST_F(CashFlowScreens, TheStatementIsShownPrintedAndExported) {
    play(path(kFlow, "Flujo de &Efectivo"),
         {"expect dialog SELEIMP8", "expect caption \"SELECCION DE IMPRESION\"", "expect 173 checked",
          "expect 179 checked", "press 180", "press 175",
          "expect message \"ERROR EN FORMULA=> Z9 CUENTA NO EXISTE=> CZ9\"", "expect dialog IMPRESION",
          "expect caption CONSULTA", "expect 172 holds \"FLUJO DE EFECTIVO SOLES ACUMULADO \"", "expect records 181 15",
          "expect row 1 of 181 \"O001|Cobranzas|400.00|\"", "expect row 4 of 181 \"O999|TOTAL OPERACION|300.00|\"",
          "press 210", "press 127", "expect nomessage", "press 240", "expect closed"});
    const std::string pdf = pdfText(file("pdf/icfef.pdf"));
    EXPECT_TRUE(has(pdf, "ESTADO DE FLUJO DE EFECTIVO AL MES DE FEBRERO")) << pdf;
    EXPECT_TRUE(has(pdf, "Moneda: SOLES")) << pdf;
    EXPECT_TRUE(has(pdf, "1,065.00")) << pdf;
    const std::string xls = readXls(file("FLUJO.xls"));
    EXPECT_TRUE(has(xls, "size 16x2\n")) << xls;
    EXPECT_TRUE(has(xls, "1,1 text 'Cuenta' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "2,2 number 400.0")) << xls;
}

TEST_F(CashFlowScreens, TheFormatIsMaintained) {
    play(
        path(kFlow, "&Formato Flujo de Efectivo"),
        {"expect dialog Archivos", "expect 172 holds \"FORMATO DEL FLUJO DE EFECTIVO\"", "expect records 181 15",
         "expect row 1 of 181 \"O001|Cobranzas|3D0101|\"",
         // a code of no section, then a code taken, then a formula that does not parse
         "key Insert on 181", "expect dialog DATOSFE", "type x001 into 121", "focus 177", "expect refused 121",
         "type o001 into 121", "focus 177", "expect refused 121", "type o003 into 121", "focus 177",
         "type \"Otros cobros\" into 177", "type \"C104101+\" into 174", "focus 122",
         "expect refusal \"Fórmula inválida, posición 9: falta un número, una referencia o \\\"(\\\" al final\"",
         "type \"C104101*2\" into 174", "focus 122", "type 3d0104 into 122", "press 175", "expect dialog Archivos",
         "expect records 181 16", "expect current 181 \"O003|Otros cobros|3D0104|C104101*2\"",
         // an empty code
         "key Insert on 181", "press 175", "expect message \"Debe ingresar una Código para que el registro se valide\"",
         // search, print, export, delete
         "press 200", "answer \"f2\"", "expect current 181 \"F201|Dividendos||\"", "press 210", "press 127",
         "expect nomessage", "key Delete on 181",
         "expect message \"Atención:\\n¿ Está seguro de querer borrar este código ?\\n\\nF201 Dividendos\"",
         "answer Yes", "expect records 181 15", "press 240"});
    EXPECT_TRUE(has(pdfText(file("pdf/icffe.pdf")), "Cobranzas"));
    const std::string xls = readXls(file("FLUJO.xls"));
    EXPECT_TRUE(has(xls, "1,3 text 'Formula' Arial/B10")) << xls;
    // the new line computes: twice 104101 at the end of February
    reports::CALFE(ctx(), 1, 1);
    const std::vector<std::string> rows = cashTable(ctx());
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[2], "O003|4530.00");
    EXPECT_EQ(rows.size(), 15u);  // F201 gone
}

TEST_F(CashFlowScreens, ConceptsAreAssignedToTheCashLines) {
    play(path(kFlow, "&Mantenimiento"),
         {"expect dialog LISTADOMFE", "expect 172 holds \"MANTENIMIENTO DEL FLUJO DE EFECTIVO\"",
          "expect records 181 10", "key Enter on 181", "expect dialog DATOSMFE", "type o002 into 174", "focus 175",
          "press 175", "expect dialog LISTADOMFE", "press 127", "expect nomessage", "press 240"});
    store::WorkArea& vou = ctx().store.area("vou");
    EXPECT_EQ(vou.order(), 2);
    vou.setOrder(2);
    vou.goTop();
    EXPECT_EQ(std::string(vou.text("MESV")), "00");  // the first line in order 2: every line is seen again
    std::string fe;
    for (; !vou.eof(); vou.skip())
        if (app::rtrim(std::string(vou.text("CUENTA"))) == "104101" && std::string(vou.text("MESV")) == "00")
            fe = vou.text("FE");
    EXPECT_EQ(fe, "O002");
    const std::string xls = readXls(file("MFE.xls"));
    EXPECT_TRUE(has(xls, "1,7 text 'F/E' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "size 11x11\n")) << xls;
}

// Another workstation sets the code of the same line while the dialog is open: told, and its
// code stays.
class CodedMeanwhile : public ui::ScriptBackend {
public:
    explicit CodedMeanwhile(std::string table) : table_(std::move(table)) {}
    int run(ui::Dialog& d) override {
        if (d.name() == "DATOSMFE") {
            store::Store station;
            store::WorkArea* t = station.use(table_, "t", true);
            if (!t) throw std::runtime_error("la otra estación no pudo abrir " + table_);
            for (t->goTop(); !t->eof(); t->skip())
                if (!t->deleted() && std::string(t->text("MESV")) == "00" &&
                    app::rtrim(std::string(t->text("CUENTA"))) == "104101") {
                    if (!t->recLock()) throw std::runtime_error("la otra estación no pudo bloquear la línea");
                    t->put("FE", Value("O001"));
                    t->unlock();
                }
            t->commit();
        }
        return ScriptBackend::run(d);
    }

private:
    std::string table_;
};

TEST_F(CashFlowScreens, ACodeSetByAnotherStationIsToldAndKept) {
    ctx().store.area("vou").commit();
    auto backend = std::make_shared<CodedMeanwhile>(company.folder() + "/zdr_vou.dbf");
    backend->add({"key Enter on 181", "type o002 into 174", "focus 175", "press 175",
                  "expect message \"Otra estación cambió o borró la línea mientras se editaba. El código no se "
                  "guardó; vuelva a abrirla.\"",
                  "press 240"});
    company.sf.use(backend);
    reports::P_MFE(ctx());
    backend->finish();
    EXPECT_TRUE(backend->ok()) << backend->failures().front();
    store::WorkArea& vou = ctx().store.area("vou");
    std::string fe;
    for (vou.goTop(); !vou.eof(); vou.skip())
        if (app::rtrim(std::string(vou.text("CUENTA"))) == "104101" && std::string(vou.text("MESV")) == "00")
            fe = vou.text("FE");
    EXPECT_EQ(fe, "O001");
}

// Another workstation renames the line while its form is open: told when accepted, nothing
// written, the other station's change stays.
class RenamedMeanwhile : public ui::ScriptBackend {
public:
    RenamedMeanwhile(std::string table, std::string dialog, std::string keyField, std::string key, std::string field,
                     std::string value)
        : table_(std::move(table)),
          dialog_(std::move(dialog)),
          keyField_(std::move(keyField)),
          key_(std::move(key)),
          field_(std::move(field)),
          value_(std::move(value)) {}
    int run(ui::Dialog& d) override {
        if (d.name() == dialog_) {
            store::Store station;
            store::WorkArea* t = station.use(table_, "t", true);
            if (!t) throw std::runtime_error("la otra estación no pudo abrir " + table_);
            for (t->goTop(); !t->eof(); t->skip())
                if (!t->deleted() && app::rtrim(std::string(t->text(keyField_))) == key_) {
                    if (!t->recLock()) throw std::runtime_error("la otra estación no pudo bloquear " + key_);
                    t->put(field_, Value(value_));
                    t->unlock();
                }
            t->commit();
        }
        return ScriptBackend::run(d);
    }

private:
    std::string table_, dialog_, keyField_, key_, field_, value_;
};

TEST_F(CashFlowScreens, AChangeOfAnotherStationIsToldAndKept) {
    ctx().store.area("fe").commit();
    ctx().store.area("ecpn").commit();
    auto conceptLine = std::make_shared<RenamedMeanwhile>(company.folder() + "/zdr_fe.dbf", "DATOSFE", "CUENTA", "O001",
                                                          "NOMBRE", "Cobranzas de la otra estacion");
    conceptLine->add({"key Enter on 181", "expect dialog DATOSFE", "type \"Cobranzas nuevas\" into 177", "press 175",
                      "expect message \"Otra estación cambió o borró la línea O001 mientras se editaba. Los cambios no "
                      "se guardaron; vuelva a abrirla.\"",
                      "expect current 181 \"O001|Cobranzas de la otra estacion|3D0101|\"", "press 240"});
    company.sf.use(conceptLine);
    reports::U_FE(ctx());
    conceptLine->finish();
    EXPECT_TRUE(conceptLine->ok()) << conceptLine->failures().front();

    auto line = std::make_shared<RenamedMeanwhile>(company.folder() + "/zdr_ecpn.dbf", "DATOSECPN", "CODIGO", "M101",
                                                   "DESCRI", "Saldos de la otra estacion");
    line->add({"key Enter on 181", "expect dialog DATOSECPN", "type 5 into 183", "press 175",
               "expect message \"Otra estación cambió o borró la línea M101 mientras se editaba. Los cambios no se "
               "guardaron; vuelva a abrirla.\"",
               "press 240"});
    company.sf.use(line);
    reports::U_ECPN(ctx());
    line->finish();
    EXPECT_TRUE(line->ok()) << line->failures().front();
    store::WorkArea& ecpn = ctx().store.area("ecpn");
    ecpn.setOrder(1);
    ASSERT_TRUE(ecpn.seek(Value("M101"), false));
    EXPECT_EQ(ecpn.num("CAPITAL"), D("1000"));
    EXPECT_EQ(app::rtrim(std::string(ecpn.text("DESCRI"))), "Saldos de la otra estacion");
}

const std::vector<std::string> kEquityMenu = {"&Contabilidad", "&E.C.P.N."};

TEST_F(CashFlowScreens, TheEquityLinesAreMaintainedAndTheStatementShown) {
    play(path(kEquityMenu, "&Formato E.C.P.N."), {"expect dialog Archivos",
                                                  "expect 172 holds \"ESTADO DE CAMBIO EN EL PATRIMONIO NETO\"",
                                                  "expect records 181 10",
                                                  "key Insert on 181",
                                                  "expect dialog DATOSECPN",
                                                  "type n107 into 173",
                                                  "focus 177",
                                                  "expect 183 disabled",
                                                  "type \"Otros movimientos\" into 177",
                                                  "press 175",
                                                  "expect records 181 11",
                                                  "press 200",
                                                  "answer \"m102\"",
                                                  "key Enter on 181",
                                                  "expect 173 disabled",
                                                  "expect 183 enabled",
                                                  "type 50 into 183",
                                                  "press 175",
                                                  "press 210",
                                                  "press 127",
                                                  "expect nomessage",
                                                  "press 240"});
    store::WorkArea& ecpn = ctx().store.area("ecpn");
    ecpn.setOrder(1);
    ASSERT_TRUE(ecpn.seek(Value("M102"), false));
    EXPECT_EQ(ecpn.num("CAPITAL"), D("50"));
    EXPECT_EQ(ecpn.num("RESERVA"), D("10"));
    EXPECT_TRUE(has(pdfText(file("pdf/coapn.pdf")), "Otros movimientos"));

    play(path(kEquityMenu, "&E.C.P.N."),
         {"expect message \"El código M101 de las líneas del diario no es una línea de movimientos del E.C.P.N.: sus "
          "importes no se suman.\"",
          "expect dialog IMPRESION", "expect 172 holds \"ESTADO DE CAMBIO EL EL PATRIMONIO NETO\"",
          "expect records 181 11", "press 210", "press 127", "expect nomessage", "press 240"});
    const std::vector<std::string> rows = equityTable(ctx());
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[2], "M199|1050.00|0.00|0.00|0.00|10.00|0.00|200.00|0.00|1260.00");
    EXPECT_EQ(rows[10], "N199|1650.00|100.00|60.00|-40.00|40.00|20.00|315.00|0.00|2145.00");
    const std::string pdf = pdfText(file("pdf/corpn.pdf"));
    EXPECT_TRUE(has(pdf, "SALDOS AL CIERRE")) << pdf;
    EXPECT_TRUE(has(pdf, "2,145.00")) << pdf;
    const std::string xls = readXls(file("ECPN.xls"));
    EXPECT_TRUE(has(xls, "1,11 text 'Dif.de Conversion' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "size 12x11\n")) << xls;
}

TEST_F(CashFlowScreens, TheQtWindowsDrawTheSelectionTheAssignmentAndTheEquityLine) {
    const std::vector<std::pair<std::function<void()>, std::vector<std::string>>> runs = {
        {[&] { reports::C_FE(ctx()); },
         {"snapshot " + file("seleimp8.png"), "press 175",
          "expect message \"ERROR EN FORMULA=> Z9 CUENTA NO EXISTE=> CZ9\"", "snapshot " + file("consulta.png"),
          "press 240"}},
        {[&] { reports::P_MFE(ctx()); },
         {"snapshot " + file("listadomfe.png"), "key Enter on 181", "snapshot " + file("datosmfe.png"), "press 176",
          "press 240"}},
        {[&] { reports::U_ECPN(ctx()); },
         {"key Enter on 181", "snapshot " + file("datosecpn.png"), "press 176", "press 240"}},
    };
    for (const auto& [run, lines] : runs) {
        company.sf.script(lines);
        ui::qt::installRenderer(company.sf.backend());
        run();
        company.sf.backend().finish();
        ASSERT_TRUE(company.sf.backend().ok()) << company.sf.backend().failures().front();
    }
    for (const char* name : {"seleimp8.png", "consulta.png", "listadomfe.png", "datosmfe.png", "datosecpn.png"})
        EXPECT_TRUE(reports_test::drawn(file(name), 200)) << name;
}

// ---------------------------------------------------------------- the program

namespace fs = std::filesystem;

// `qrx2012 --script` on the DEMO company of the demo set: both statements from their menu
// entries, shown, printed and exported.
TEST(CashFlowProgram, BothStatementsRunFromTheMenusOfTheProgram) {
    testsupport::TempDir dir;
    for (const char* sub : {"reportes", "datos", "datos2", "qrx2012.jpg"})
        fs::copy(std::string(QRX_INSTALL_DATA) + "/" + sub, dir.file(sub), fs::copy_options::recursive);
    testsupport::writeFile(dir.file("taviron1.exe"), "");  // the DEMO company from the demo set
    std::ofstream(dir.file("guion.txt"))
        << "answer Yes\n"
        << "menu \"&Informes Contables\" \"&Flujo de Efectivo\" \"Flujo de &Efectivo\"\n"
        << "expect dialog SELEIMP8\npress 180\npress 175\nexpect caption CONSULTA\n"
        << "press 210\npress 127\npress 240\n"
        << "menu \"&Contabilidad\" \"&E.C.P.N.\" \"&E.C.P.N.\"\n"
        << "expect caption CONSULTA\npress 210\npress 127\npress 240\n"
        << "tool \"Salir de QRX2012\"\n";
    const std::string out = app_test::run("cd '" + dir.path() +
                                          "' && PATH=/nonexistent QRX_TODAY=2026-01-20 '" QRX2012_PROGRAM
                                          "' --script guion.txt --pdf 'salida/{name}.pdf' 2>&1; echo \"rc=$?\"");
    EXPECT_NE(out.find("informe: salida/icfef.pdf"), std::string::npos) << out;
    EXPECT_NE(out.find("informe: salida/corpn.pdf"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
    const std::string flow = testsupport::pdfText(dir.file("salida/icfef.pdf"));
    EXPECT_NE(flow.find("SALDO DE EFECTIVO AL FINAL DEL PERIODO"), std::string::npos) << flow;
    const std::string equity = testsupport::pdfText(dir.file("salida/corpn.pdf"));
    EXPECT_NE(equity.find("SALDOS AL CIERRE DEL PERIODO"), std::string::npos) << equity;
    EXPECT_NE(testsupport::readXls(dir.file("FLUJO.xls")).find("'Cuenta'"), std::string::npos);
    EXPECT_NE(testsupport::readXls(dir.file("ECPN.xls")).find("'Dif.de Conversion'"), std::string::npos);
}

}  // namespace
