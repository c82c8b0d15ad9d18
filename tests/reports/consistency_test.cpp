// The consistency check R_VD. Golden work tables: a company whose lines give every comment
// (a dollar line of rate 0, the same in the adjustment origin, a rate and a currency on the
// exchange difference accounts, an account that is missing, one that is not a movement
// account, a document account without counterparty, a voucher unbalanced in both
// currencies, one unbalanced in dollars only, the last voucher of the scan), computed for the
// working month and accumulated, and compared whole; blank gain and loss parameters. Then
// the report from the menu through the script backend: SELEIMP93, the consultation screen,
// the print read back from its PDF and the export read back.
#include "reports/consistency.h"

#include <gtest/gtest.h>

#include "app/month.h"
#include "app/startup.h"
#include "fixture.h"
#include "reports/operations.h"
#include "support/readers.h"
#include "tests/vouchers/fixture.h"

namespace {

using vouchers_test::D;
using vouchers_test::Entry;

const std::vector<std::string> kFields = {"VOU", "T", "MESV", "GLOSA", "DEBE", "HABER", "DEBED", "HABERD"};

// Stored as the entry screens would store them, in an order that order 1 sorts.
const std::vector<Entry> kLines = {
    // voucher 1 of origin 02: both exchange difference accounts, a class account, a
    // document account without counterparty; unbalanced in both currencies
    {.t = "02", .vou = 1, .cuenta = "776", .haber = D("5.00"), .tc = D("3.5"), .glosa = "c"},
    {.t = "02", .vou = 1, .cuenta = "676", .debe = D("5.00"), .moneda = "D", .tc = D("0"), .glosa = "d"},
    {.t = "02", .vou = 1, .cuenta = "601", .debe = D("5.00"), .tc = D("3.5"), .glosa = "e"},
    {.t = "02", .vou = 1, .cuenta = "1211", .haber = D("5.00"), .tc = D("3.5"), .glosa = "f"},
    // voucher 1 of origin 01: dollar lines of rate 0, one on a missing account; balanced
    {.t = "01", .vou = 1, .cuenta = "6011", .debe = D("10.00"), .moneda = "D", .tc = D("0"), .glosa = "a"},
    {.t = "01", .vou = 1, .cuenta = "4212101", .haber = D("10.00"), .moneda = "D", .tc = D("0"), .glosa = "b"},
    // voucher 3 of origin 05: balanced in soles, 33.33 against 33.34 dollars
    {.t = "05", .vou = 3, .cuenta = "6011", .debe = D("100.00"), .tc = D("3"), .glosa = "g"},
    {.t = "05", .vou = 3, .cuenta = "104101", .haber = D("100.00"), .tc = D("2.9991"), .glosa = "h"},
    // the adjustment origin: dollar lines of rate 0, local lines of rate 0 on the loss
    // account; balanced
    {.t = "09", .vou = 1, .cuenta = "6011", .debe = D("10.00"), .moneda = "D", .tc = D("0"), .glosa = "i"},
    {.t = "09", .vou = 1, .cuenta = "104102", .haber = D("10.00"), .moneda = "D", .tc = D("0"), .glosa = "j"},
    {.t = "09", .vou = 1, .cuenta = "676", .debe = D("7.00"), .tc = D("0"), .glosa = "k"},
    {.t = "09", .vou = 1, .cuenta = "104101", .haber = D("7.00"), .tc = D("0"), .glosa = "l"},
    // the last voucher of the scan, unbalanced
    {.t = "09", .vou = 2, .cuenta = "6011", .debe = D("1.00"), .tc = D("3.5"), .glosa = "m"},
    // the opening month and a later month
    {.mesv = "00", .t = "05", .vou = 1, .cuenta = "6011", .debe = D("2.00"), .tc = D("3.5"), .glosa = "n"},
    {.mesv = "02", .t = "05", .vou = 1, .cuenta = "6011", .debe = D("2.00"), .tc = D("3.5"), .glosa = "o"},
};

const std::string kOpening = "1|05|00|VOUCHER DESCUADRADO  S/  Y  US$|2.00|0.00|0.57|0.00";
const std::string kRateZero = "1|01|01|TIPO DE CAMBIO 0 PARA CUENTA 6011|0.00|0.00|0.00|0.00";
const std::vector<std::string> kMonth = {
    kRateZero,
    // never cut at 30 characters
    "1|01|01|TIPO DE CAMBIO 0 PARA CUENTA 4212101|0.00|0.00|0.00|0.00",
    "1|01|01|LA CUENTA 4212101 NO EXISTE|0.00|0.00|0.00|0.00",
    "1|02|01|TIPO DE CAMBIO DIFERENTE A 0 PARA 776|0.00|0.00|0.00|0.00",
    "1|02|01|MONEDA DISTINTA A SOLES 676|0.00|0.00|0.00|0.00",
    "1|02|01|LA CUENTA 601 ES TIPO 2|0.00|0.00|0.00|0.00",
    "1|02|01|NO DEFINIDO CODIGO  CTA 1211|0.00|0.00|0.00|0.00",
    // found when the scan reaches voucher 3 of origin 05
    "1|02|01|VOUCHER DESCUADRADO  S/  Y  US$|5.00|10.00|6.43|2.86",
    "3|05|01|VOUCHER DESCUADRADO  US$|100.00|100.00|33.33|33.34",
    "2|09|01|VOUCHER DESCUADRADO  S/  Y  US$|1.00|0.00|0.29|0.00",
};

class ConsistencyGolden : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(company.ok());
        for (const Entry& e : kLines) vouchers_test::appendRaw(ctx(), e);
        app::setWorkingMonth(ctx(), 1);
    }
    app::Context& ctx() { return company.ctx(); }

    std::vector<std::string> compute(int period) {
        reports::Choice choice;
        choice.period = period;
        reports::Run run(ctx(), choice);
        const std::uint32_t rows = reports::compute(reports::consistencyReport(ctx()), run);
        std::vector<std::string> read = reports_test::workTable(ctx(), "tmpcon", kFields);
        EXPECT_EQ(rows, read.size());
        return read;
    }

    vouchers_test::DemoCompany company;
};

TEST_F(ConsistencyGolden, TheWorkingMonthComparedWhole) { EXPECT_EQ(compute(1), kMonth); }

// The opening month's voucher is tested when the scan reaches January's first line, after
// that line's findings; the later month stays out.
TEST_F(ConsistencyGolden, AccumulatedFromTheFirstMonth) {
    std::vector<std::string> expected = kMonth;
    expected.insert(expected.begin() + 1, kOpening);
    EXPECT_EQ(compute(2), expected);
}

// A blank gain or loss parameter matches no account: the gain account is then an ordinary
// account, the loss account still an exchange difference account.
TEST_F(ConsistencyGolden, ABlankGainParameterMatchesNoAccount) {
    ctx().VAUDC = std::string(10, ' ');
    std::vector<std::string> expected = kMonth;
    expected.erase(expected.begin() + 3);
    EXPECT_EQ(compute(1), expected);
    ctx().VAPDC = "";
    expected.erase(expected.begin() + 3);  // the loss account's currency
    // the loss account's dollar line of rate 0 is now reported
    expected.insert(expected.begin() + 3, "1|02|01|TIPO DE CAMBIO 0 PARA CUENTA 676|0.00|0.00|0.00|0.00");
    EXPECT_EQ(compute(1), expected);
}

// The computation leaves the voucher lines where the screens had them.
TEST_F(ConsistencyGolden, TheLinesCursorIsKept) {
    store::WorkArea& vou = ctx().store.area("vou");
    vou.setOrder(2);
    vou.goTop();
    vou.skip(3);
    const std::uint32_t record = vou.recno();
    compute(2);
    EXPECT_EQ(vou.order(), 2);
    EXPECT_EQ(vou.recno(), record);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ConsistencyScreens : public ConsistencyGolden {
protected:
    void SetUp() override {
        ConsistencyGolden::SetUp();
        reports::registerOperations(ctx());
    }
    void play(const std::vector<std::string>& lines) {
        std::function<void()> entry;
        app::MainMenu menu = app::BUILDMENU(ctx());
        for (const ui::MenuItem& m : menu.menus)
            for (const ui::MenuItem& e : m.items)
                if (m.caption == "&Contabilidad" && e.caption == "&Consistencia") entry = e.action;
        ASSERT_TRUE(entry) << "the menu entry is not live";
        company.sf.script(lines);
        entry();
        company.sf.backend().finish();
        EXPECT_TRUE(company.sf.backend().ok()) << company.sf.backend().failures().front();
    }
    std::string file(const std::string& name) { return company.sf.file(name); }
};

TEST_F(ConsistencyScreens, ShownPrintedAndExported) {
    play({"expect dialog SELEIMP93", "expect caption CONSISTENCIA", "expect 179 checked", "press 175",
          "expect dialog IMPRESION", "expect caption CONSULTA", "expect 172 holds CONSISTENCIA",
          "expect records 181 10", "expect row 2 of 181 \"01|1|01|TIPO DE CAMBIO 0 PARA CUENTA 4212101||||\"",
          "expect row 9 of 181 \"05|3|01|VOUCHER DESCUADRADO  US$|100.00|100.00|33.33|33.34\"", "press 210",
          "press 127", "expect nomessage", "press 240", "expect closed"});
    const std::string pdf = testsupport::pdfText(file("pdf/cocon.pdf"));
    EXPECT_TRUE(has(pdf, "CONSISTENCIA DEL MES DE ENERO")) << pdf;
    EXPECT_TRUE(has(pdf, "TIPO DE CAMBIO 0 PARA CUENTA 4212101")) << pdf;
    EXPECT_TRUE(has(pdf, "MONEDA DISTINTA A SOLES 676")) << pdf;
    EXPECT_TRUE(has(pdf, "33.34")) << pdf;

    const std::string xls = testsupport::readXls(file("CONSIS.xls"));
    EXPECT_TRUE(has(xls, "size 11x7\n")) << xls;
    EXPECT_TRUE(has(xls, "1,1 text 'V' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "1,4 text 'Debito S/' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "1,7 text 'Credito US$' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "width 3 10240\n")) << xls;  // the comment, 40 characters
    EXPECT_TRUE(has(xls, "2,1 text '01   1'")) << xls;
    EXPECT_TRUE(has(xls, "3,3 text 'TIPO DE CAMBIO 0 PARA CUENTA 4212101")) << xls;
    EXPECT_TRUE(has(xls, "10,7 number 33.34")) << xls;
    EXPECT_EQ(company.sf.opened, std::vector<std::string>{file("CONSIS.xls")});
}

TEST_F(ConsistencyScreens, AccumulatedListsTheOpeningMonth) {
    play({"press 180", "press 175", "expect records 181 11",
          "expect row 2 of 181 \"05|1|00|VOUCHER DESCUADRADO  S/  Y  US$|2.00||0.57|\"", "press 240"});
}

TEST_F(ConsistencyScreens, CancelShowsNothing) { play({"press 176", "expect closed", "expect nomessage"}); }

}  // namespace
