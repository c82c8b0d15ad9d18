// The purchase and sale assistant: the tax computation to the cent (taxed, non-taxed, export,
// fees with and without retention, dollar documents, credit notes), the lines of each kind in their
// order with their book amounts, and through the script backend from the voucher screen: purchases,
// sales and fees vouchers written from the form with every line, accumulator, counterparty balance
// and cancellation month checked (and equal to what the file maintenance rebuilds), the form's
// labels and enabled fields by kind, the rate and credit days, a counterparty added with "*", the
// duplicate warning, a locked month, a missing parameter account, a dollar document that misses a
// cent, and the Qt window.
#include "vouchers/assistant.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <utility>

#include "fixture.h"
#include "store/store.h"
#include "ui/qt/qt_backend.h"
#include "vouchers/entry.h"

namespace vouchers_test {
namespace {

using vouchers::AssistantForm;
using vouchers::AssistantKind;
using vouchers::AssistantParameters;

const char* const kSupplier = "20509876542";
const char* const kClient = "20100070970";

// ---------------------------------------------------------------- the computation

AssistantParameters demoParameters(const char* pimp4 = "0.10", const char* pimp42 = "0") {
    AssistantParameters p;
    p.PIGV = D("0.18");
    p.PIMP4 = D(pimp4);
    p.PIMP42 = D(pimp42);
    p.VALIVAC = "401111";
    p.VALIVAV = "401112";
    p.VALIH = "40172";
    p.CTA = {"421201", "421202", "121201", "121202", "40175", "4241", "4242", "40114"};
    p.ORIGEN1 = "01";
    p.ORIGEN2 = "02";
    p.ORIGEN3 = "06";
    return p;
}

struct TaxCase {
    const char* name;
    AssistantKind kind;
    const char* currency;
    const char* rate;
    std::array<const char*, 3> amounts;
    const char* pimp42;
    const char* base;    // W_AFECTO
    const char* tax;     // W_IGV
    const char* second;  // W_MONTO4
    const char* total;
};

class TaxComputation : public ::testing::TestWithParam<TaxCase> {};

TEST_P(TaxComputation, IsExactToTheCent) {
    const TaxCase& c = GetParam();
    AssistantForm f;
    f.kind = c.kind;
    f.WMONEDA = c.currency;
    f.NTC = D(c.rate);
    for (std::size_t i = 0; i < 3; ++i) f.W_MONTO[i] = D(c.amounts[i]);
    vouchers::computeTaxes(f, demoParameters("0.10", c.pimp42));
    EXPECT_EQ(f.W_AFECTO, D(c.base));
    EXPECT_EQ(f.W_IGV, D(c.tax));
    EXPECT_EQ(f.W_MONTO4, D(c.second));
    EXPECT_EQ(f.total(), D(c.total));
}

constexpr AssistantKind P = AssistantKind::Purchases, S = AssistantKind::Sales, H = AssistantKind::Fees;

INSTANTIATE_TEST_SUITE_P(
    Cases, TaxComputation,
    ::testing::Values(
        TaxCase{"compra_1000", P, "S", "3.1", {"1000.00", "0", "0"}, "0", "1000.00", "180.00", "0", "1180.00"},
        // 18.405 and 0.225 round half away from zero
        TaxCase{"compra_102_25", P, "S", "3.1", {"102.25", "0", "0"}, "0", "102.25", "18.41", "0", "120.66"},
        TaxCase{"compra_1_25", P, "S", "3.1", {"1.25", "0", "0"}, "0", "1.25", "0.23", "0", "1.48"},
        TaxCase{"compra_tres_montos", P, "S", "3.1", {"0.10", "0.20", "0.05"}, "0", "0.35", "0.06", "0", "0.41"},
        TaxCase{"compra_dolares", P, "D", "3.333", {"100.01", "0", "0"}, "0", "100.01", "18.00", "0", "118.01"},
        TaxCase{
            "venta_dos_cuentas", S, "S", "3.1", {"1000.00", "500.50", "0"}, "0", "1500.50", "270.09", "0", "1770.59"},
        TaxCase{
            "honorario_1500_sin_retencion", H, "S", "3.1", {"1500.00", "0", "0"}, "0", "1500.00", "0", "0", "1500.00"},
        // above 1,500.00 by less than a sol: retained
        TaxCase{"honorario_1500_50", H, "S", "3.1", {"1500.50", "0", "0"}, "0", "1500.50", "150.05", "0", "1350.45"},
        TaxCase{"honorario_1501", H, "S", "3.1", {"1501.00", "0", "0"}, "0", "1501.00", "150.10", "0", "1350.90"},
        TaxCase{"honorario_500_dolares", H, "D", "3.10", {"500.00", "0", "0"}, "0", "500.00", "50.00", "0", "450.00"},
        // 483.87 x 3.10 = 1,499.997, which is 1,500.00 to the cent: not above it
        TaxCase{
            "honorario_dolares_en_el_limite", H, "D", "3.10", {"483.87", "0", "0"}, "0", "483.87", "0", "0", "483.87"},
        TaxCase{"honorario_dolares_sobre_el_limite",
                H,
                "D",
                "3.10",
                {"483.88", "0", "0"},
                "0",
                "483.88",
                "48.39",
                "0",
                "435.49"},
        TaxCase{"honorario_segunda_retencion",
                H,
                "S",
                "3.1",
                {"2000.00", "0", "0"},
                "0.02",
                "2000.00",
                "200.00",
                "40.00",
                "1760.00"},
        TaxCase{"honorario_segunda_retencion_sin_renta",
                H,
                "S",
                "3.1",
                {"1000.00", "0", "0"},
                "0.02",
                "1000.00",
                "0",
                "20.00",
                "980.00"}),
    [](const auto& info) { return std::string(info.param.name); });

// One line as the tests read it: account, debit, credit, currency, book type, document type,
// number, counterparty, NETO, NETO2, NETO3, IGV.
std::string describe(const vouchers::RegistraLine& l) {
    return l.cuenta + "|" + l.debit.toFixed(2) + "|" + l.credit.toFixed(2) + "|" + l.tl + "|" + l.neto[0].toFixed(2) +
           "|" + l.neto[1].toFixed(2) + "|" + l.neto[2].toFixed(2) + "|" + l.tax.toFixed(2);
}

struct LinesCase {
    const char* name;
    AssistantKind kind;
    const char* doc;
    std::array<const char*, 3> amounts;
    std::array<const char*, 3> accounts;
    std::vector<std::pair<const char*, const char*>> edits;  // figures typed after the computation
    std::vector<std::string> lines;
};

class DocumentLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(DocumentLines, FollowTheTableOfTheirKind) {
    const LinesCase& c = GetParam();
    const AssistantParameters p = demoParameters("0.10", "0.02");
    AssistantForm f;
    f.kind = c.kind;
    f.W_DOC = c.doc;
    for (std::size_t i = 0; i < 3; ++i) {
        f.W_MONTO[i] = D(c.amounts[i]);
        f.W_PLAN[i] = c.accounts[i];
    }
    vouchers::computeTaxes(f, p);
    for (const auto& [figure, value] : c.edits) {
        const std::string name = figure;
        Decimal& target = name == "W_IGV"      ? f.W_IGV
                          : name == "W_MONTO4" ? f.W_MONTO4
                          : name == "W_MONTO5" ? f.W_MONTO5
                          : name == "W_MONTO8" ? f.W_MONTO8
                                               : f.W_AFECTO;
        target = D(value);
    }
    std::vector<std::string> got;
    Decimal debit, credit;
    for (const auto& l : vouchers::documentLines(f, p)) {
        got.push_back(describe(l));
        debit += l.debit;
        credit += l.credit;
    }
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(debit, credit) << "the document does not balance";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DocumentLines,
    ::testing::Values(
        LinesCase{"compra",
                  P,
                  "01",
                  {"1000", "0", "0"},
                  {"6011", "", ""},
                  {},
                  {"6011|1000.00|0.00|C|1000.00|0.00|0.00|180.00", "401111|180.00|0.00|C|1000.00|0.00|0.00|180.00",
                   "421201|0.00|1180.00|C|1000.00|0.00|0.00|180.00"}},
        LinesCase{"nota_de_credito_07",
                  P,
                  "07",
                  {"1000", "0", "0"},
                  {"6011", "", ""},
                  {},
                  {"6011|0.00|1000.00|C|1000.00|0.00|0.00|180.00", "401111|0.00|180.00|C|1000.00|0.00|0.00|180.00",
                   "421201|1180.00|0.00|C|1000.00|0.00|0.00|180.00"}},
        LinesCase{"nota_de_credito_NC_venta",
                  S,
                  "NC",
                  {"100", "0", "0"},
                  {"7011", "", ""},
                  {},
                  {"121201|0.00|118.00|V|100.00|0.00|0.00|18.00", "401112|18.00|0.00|V|100.00|0.00|0.00|18.00",
                   "7011|100.00|0.00|V|100.00|0.00|0.00|18.00"}},
        // the second and third bases with their IGV go into the IGV line and the payable
        LinesCase{"compra_tres_bases",
                  P,
                  "01",
                  {"100", "50", "0"},
                  {"6011", "6031", ""},
                  {{"W_MONTO4", "50"}, {"W_MONTO5", "9"}, {"W_AFECTO", "100"}, {"W_IGV", "18"}},
                  {"6011|100.00|0.00|C|100.00|50.00|9.00|18.00", "6031|50.00|0.00|C|100.00|50.00|9.00|18.00",
                   "401111|27.00|0.00|C|100.00|50.00|9.00|18.00", "421201|0.00|177.00|C|100.00|50.00|9.00|18.00"}},
        // non-taxed: the IGV typed 0, the amount a non-taxed acquisition
        LinesCase{"compra_no_gravada",
                  P,
                  "01",
                  {"250", "0", "0"},
                  {"6011", "", ""},
                  {{"W_IGV", "0"}, {"W_AFECTO", "0"}, {"W_MONTO8", "250"}},
                  {"6011|250.00|0.00|C|0.00|0.00|0.00|0.00", "401111|0.00|0.00|C|0.00|0.00|0.00|0.00",
                   "421201|0.00|250.00|C|0.00|0.00|0.00|0.00"}},
        // export: no IGV, the export value in W_MONTO4
        LinesCase{"venta_exportacion",
                  S,
                  "01",
                  {"800", "0", "0"},
                  {"7011", "", ""},
                  {{"W_IGV", "0"}, {"W_AFECTO", "0"}, {"W_MONTO4", "800"}},
                  {"121201|800.00|0.00|V|0.00|800.00|0.00|0.00", "401112|0.00|0.00|V|0.00|800.00|0.00|0.00",
                   "7011|0.00|800.00|V|0.00|800.00|0.00|0.00"}},
        LinesCase{"venta_dos_cuentas",
                  S,
                  "01",
                  {"1000", "500", "0"},
                  {"7011", "7012", ""},
                  {},
                  {"121201|1770.00|0.00|V|1500.00|0.00|0.00|270.00", "401112|0.00|270.00|V|1500.00|0.00|0.00|270.00",
                   "7011|0.00|1000.00|V|1500.00|0.00|0.00|270.00", "7012|0.00|500.00|V|1500.00|0.00|0.00|270.00"}},
        // fees are never exchanged; the retention line carries the net payment, the second
        // retention and the retention
        LinesCase{"honorario_con_segunda_retencion",
                  H,
                  "07",
                  {"2000", "0", "0"},
                  {"6321", "", ""},
                  {},
                  {"6321|2000.00|0.00|C|2000.00|40.00|0.00|200.00", "40172|0.00|200.00|H|1760.00|40.00|200.00|0.00",
                   "40175|0.00|40.00|C|2000.00|40.00|0.00|200.00", "4241|0.00|1760.00|C|2000.00|40.00|0.00|200.00"}},
        // a base typed by hand leaves the voucher balanced
        LinesCase{"honorario_base_editada",
                  H,
                  "02",
                  {"1000", "0", "0"},
                  {"6321", "", ""},
                  {{"W_AFECTO", "900"}, {"W_MONTO4", "0"}},
                  {"6321|1000.00|0.00|C|900.00|0.00|0.00|0.00", "40172|0.00|0.00|H|1000.00|0.00|0.00|0.00",
                   "4241|0.00|1000.00|C|900.00|0.00|0.00|0.00"}},
        // an amount of 0 writes no line even with an account
        LinesCase{"monto_cero",
                  P,
                  "01",
                  {"100", "0", "0"},
                  {"6011", "6031", ""},
                  {},
                  {"6011|100.00|0.00|C|100.00|0.00|0.00|18.00", "401111|18.00|0.00|C|100.00|0.00|0.00|18.00",
                   "421201|0.00|118.00|C|100.00|0.00|0.00|18.00"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AssistantKinds, ComeFromTheParameterOriginsAndFifty) {
    const AssistantParameters p = demoParameters();
    EXPECT_EQ(p.kindOf("01"), AssistantKind::Purchases);
    EXPECT_EQ(p.kindOf("02"), AssistantKind::Sales);
    EXPECT_EQ(p.kindOf("06"), AssistantKind::Fees);
    EXPECT_EQ(p.kindOf("50"), AssistantKind::Purchases);
    EXPECT_EQ(p.kindOf("05"), AssistantKind::None);
    EXPECT_EQ(p.kindOf("  "), AssistantKind::None);
}

// ---------------------------------------------------------------- from the voucher screen

class Assistant : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(co.ok());
        addCounterparty(ctx(), kSupplier);
        addCounterparty(ctx(), kClient);
        // the supplier gives 30 days of credit
        ctx().store.in("pc", [&](store::WorkArea& pc) {
            pc.setOrder(1);
            ASSERT_TRUE(pc.seek(Value(std::string(kSupplier)), false));
            ASSERT_TRUE(store::REC_LOCK(ctx().store, -1));
            pc.put("CIUDAD", Value("30LIMA"));
            pc.unlock();
        });
        ctx().store.in("tc", [&](store::WorkArea& tc) {
            ASSERT_TRUE(store::ADD_REC(ctx().store, -1));
            tc.put("FECHA", Value(store::Date::fromText("15/01/2026")));
            tc.put("TC", Value(D("3.08")));
            tc.put("TV", Value(D("3.10")));
            tc.unlock();
        });
        setParameter("PIMP4", Value(D("0.10")));
    }
    app::Context& ctx() { return co.ctx(); }

    void setParameter(const char* field, const Value& v) { vouchers_test::setParameter(ctx(), field, v); }
    // Plays the voucher screen with these lines; the script must run to its end.
    void play(const std::vector<std::string>& lines) {
        co.sf.script(lines);
        vouchers::P_VOU(ctx());
        co.sf.backend().finish();
        std::string failures;
        for (const auto& f : co.sf.backend().failures()) failures += f + "\n";
        EXPECT_TRUE(co.sf.backend().ok()) << failures;
    }
    // The voucher screen up to the assistant's form for an origin ("01 COMPRAS"...).
    static std::vector<std::string> open(const std::string& origin) {
        return {"choose \"" + origin + "\" in 179", "type 15/01/2026 into 178", "focus 179", "press 175", "press 185",
                "expect dialog ASISTENTE"};
    }
    // The form filled: document, counterparty, amounts with their accounts.
    struct Fill {
        std::string doc = "01", numero = "F001-00000123", rut = kSupplier;
        std::vector<std::pair<std::string, std::string>> parts;  // amount, account
        std::string currency, rate;
    };
    static std::vector<std::string> fill(const Fill& x) {
        std::vector<std::string> l;
        if (!x.currency.empty()) l.push_back("type " + x.currency + " into 177");
        if (!x.rate.empty()) l.push_back("type " + x.rate + " into 195");
        l.push_back("type " + x.doc + " into 189");
        l.push_back("type " + x.numero + " into 181");
        l.push_back("type " + x.rut + " into 174");
        l.push_back("focus 188");
        const int amounts[] = {179, 178, 180}, accounts[] = {184, 185, 191};
        for (std::size_t i = 0; i < x.parts.size(); ++i) {
            l.push_back("type \"" + x.parts[i].first + "\" into " + std::to_string(amounts[i]));
            l.push_back("focus " + std::to_string(accounts[i]));
            l.push_back("type \"" + x.parts[i].second + "\" into " + std::to_string(accounts[i]));
        }
        l.push_back("type \"DOCUMENTO DE PRUEBA\" into 194");
        return l;
    }
    static std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> r;
        for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
        return r;
    }

    // The lines of a voucher as the tests read them: account, debit, credit, currency, rate,
    // book type, document type, number, counterparty, NETO .. NETO8, IGV.
    std::vector<std::string> linesOf(const std::string& origin, int number = 1, const std::string& month = "01") {
        std::vector<std::string> r;
        const std::string key = vouchers::voucherKey(month, origin, number);
        ctx().store.in("vou", [&](store::WorkArea& vou) {
            vouchers::KeepCursor keep(vou);
            vou.clearScopes();
            vou.setOrder(1);
            for (bool on = vou.seek(Value(key), false); on && !vou.eof(); vou.skip()) {
                if (vou.text("MESV") + vou.text("T") != month + origin || vou.num("VOU") != Decimal(number)) break;
                std::string s = app_test::trim(vou.text("CUENTA")) + "|" + vou.num("DEBE").toFixed(2) + "|" +
                                vou.num("HABER").toFixed(2) + "|" + vou.text("MONEDA") + "|" +
                                vou.num("TC").toFixed(3) + "|" + app_test::trim(vou.text("TL")) + "|" +
                                app_test::trim(vou.text("DOC")) + "|" + app_test::trim(vou.text("NUMERO")) + "|" +
                                app_test::trim(vou.text("RUT"));
                s += "|" + vou.num("NETO").toFixed(2);
                for (int n = 2; n <= 8; ++n) s += "|" + vou.num("NETO" + std::to_string(n)).toFixed(2);
                s += "|" + vou.num("IGV").toFixed(2);
                r.push_back(s);
            }
        });
        return r;
    }
    std::string field(std::uint32_t recno, const char* name) {
        store::WorkArea& vou = ctx().store.area("vou");
        vou.go(recno);
        return vou.get(name).isDate() ? vou.date(name).toText() : app_test::trim(vou.text(name));
    }

    DemoCompany co;
};

const std::string kNoBook = "|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00";

TEST_F(Assistant, APurchaseWritesItsThreeLinesWithTheRegisterDataOnTheIgvLine) {
    play(join(
        {open("01 COMPRAS"),
         {"expect caption \"INGRESO DE DOCUMENTOS\"", "expect 187 holds 15/01/2026", "expect 177 holds S",
          "expect 195 holds 3.100", "expect 189 holds 01", "expect 188 holds 15/01/2026", "expect 184 disabled",
          // the supplier's credit days give the due date
          "type 01 into 189", "type F001-00000123 into 181", "type " + std::string(kSupplier) + " into 174",
          "focus 188", "expect 161 holds \"CONTRAPARTE 20509876542\"", "expect 188 holds 14/02/2026",
          // leaving the amount computes the base and the IGV; Tab goes on to its account
          "type 1000 into 179", "key Tab", "expect 184 focused", "expect 198 holds 1,000.00", "expect 192 holds 180.00",
          "type 6011 into 184", "type 50 into 183", "type 7 into 197", "type \"FACTURA DE PRUEBA\" into 194",
          "press 175", "expect nomessage", "expect dialog APUNTES", "expect records 181 3", "expect 171 holds 1,180.00",
          "expect 172 holds 1,180.00", "expect 180 holds \"\"", "press 240", "expect nomessage", "press 176"}}));
    const std::string document = "|01|F001-00000123|" + std::string(kSupplier);
    EXPECT_EQ(linesOf("01"), (std::vector<std::string>{"6011|1000.00|0.00|S|3.100||||" + kNoBook,
                                                       "401111|180.00|0.00|S|3.100|C" + document +
                                                           "|1000.00|0.00|0.00|0.00|0.00|0.00|7.00|50.00|180.00",
                                                       "421201|0.00|1180.00|S|3.100|" + document + kNoBook}));
    // the voucher date, description and document dates
    store::WorkArea& vou = ctx().store.area("vou");
    vou.clearScopes();
    vou.setOrder(1);
    ASSERT_TRUE(vou.seek(Value(vouchers::voucherKey("01", "01", 1)), false));
    vou.skip(2);
    const std::uint32_t payable = vou.recno();
    EXPECT_EQ(field(payable, "FECHA"), "15/01/2026");
    EXPECT_EQ(field(payable, "FECHAD"), "15/01/2026");
    EXPECT_EQ(field(payable, "FECHAV"), "14/02/2026");
    EXPECT_EQ(field(payable, "GLOSA"), "FACTURA DE PRUEBA");
    EXPECT_EQ(field(payable, "ECAR"), "1");
    EXPECT_EQ(field(payable, "MESC"), "");
    // posted: each account and its two-digit account, the supplier's balance
    EXPECT_EQ(accumulator(ctx(), "6011", "DEBE01"), D("1000.00"));
    EXPECT_EQ(accumulator(ctx(), "60", "DEBE01"), D("1000.00"));
    EXPECT_EQ(accumulator(ctx(), "6011", "DEBED01"), D("322.58"));
    EXPECT_EQ(accumulator(ctx(), "401111", "DEBE01"), D("180.00"));
    EXPECT_EQ(accumulator(ctx(), "40", "DEBE01"), D("180.00"));
    EXPECT_EQ(accumulator(ctx(), "421201", "HABER01"), D("1180.00"));
    EXPECT_EQ(accumulator(ctx(), "42", "HABER01"), D("1180.00"));
    EXPECT_EQ(balance(ctx(), kSupplier, "SALDOS"), D("-1180.00"));
    expectRebuildEqual(ctx());
}

struct ScreenCase {
    const char* name;
    const char* origin;
    std::string currency, rate, doc, rut;
    std::vector<std::pair<std::string, std::string>> parts;
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, std::string>> accumulators;  // "ACCOUNT FIELD", amount
    std::pair<std::string, std::string> balance;                    // "RUT FIELD", amount
};

class AssistantVouchers : public Assistant, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(AssistantVouchers, AreWrittenWholeAndPosted) {
    const ScreenCase& c = GetParam();
    Fill x;
    x.currency = c.currency;
    x.rate = c.rate;
    x.doc = c.doc;
    x.rut = c.rut;
    x.parts = c.parts;
    play(join({open(c.origin),
               fill(x),
               {"press 175", "expect nomessage", "expect dialog APUNTES",
                "expect records 181 " + std::to_string(c.lines.size()), "expect 180 holds \"\"", "press 240",
                "expect nomessage", "press 176"}}));
    EXPECT_EQ(linesOf(std::string(c.origin).substr(0, 2)), c.lines);
    for (const auto& [what, amount] : c.accumulators) {
        const std::size_t blank = what.find(' ');
        EXPECT_EQ(accumulator(ctx(), what.substr(0, blank), what.substr(blank + 1)), D(amount.c_str())) << what;
    }
    const std::size_t blank = c.balance.first.find(' ');
    EXPECT_EQ(balance(ctx(), c.balance.first.substr(0, blank), c.balance.first.substr(blank + 1)),
              D(c.balance.second.c_str()));
    expectRebuildEqual(ctx());
}

const std::string kPurchase = std::string("|01|F001-00000123|") + kSupplier;
const std::string kCredit = std::string("|07|F001-00000123|") + kSupplier;
const std::string kSale = std::string("|01|F001-00000123|") + kClient;
const std::string kFee = std::string("|02|F001-00000123|") + kSupplier;

INSTANTIATE_TEST_SUITE_P(
    Documents, AssistantVouchers,
    ::testing::Values(
        ScreenCase{"compra_nota_de_credito",
                   "01 COMPRAS",
                   "",
                   "",
                   "07",
                   kSupplier,
                   {{"1000", "6011"}},
                   {"6011|0.00|1000.00|S|3.100||||" + kNoBook,
                    "401111|0.00|180.00|S|3.100|C" + kCredit + "|1000.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|180.00",
                    "421201|1180.00|0.00|S|3.100|" + kCredit + kNoBook},
                   {{"6011 HABER01", "1000.00"},
                    {"60 HABER01", "1000.00"},
                    {"401111 HABER01", "180.00"},
                    {"421201 DEBE01", "1180.00"},
                    {"42 DEBE01", "1180.00"}},
                   {std::string(kSupplier) + " SALDOS", "1180.00"}},
        ScreenCase{"compra_102_25",
                   "01 COMPRAS",
                   "",
                   "",
                   "01",
                   kSupplier,
                   {{"102.25", "6011"}},
                   {"6011|102.25|0.00|S|3.100||||" + kNoBook,
                    "401111|18.41|0.00|S|3.100|C" + kPurchase + "|102.25|0.00|0.00|0.00|0.00|0.00|0.00|0.00|18.41",
                    "421201|0.00|120.66|S|3.100|" + kPurchase + kNoBook},
                   {{"6011 DEBE01", "102.25"},
                    {"401111 DEBE01", "18.41"},
                    {"401111 DEBED01", "5.94"},
                    {"421201 HABER01", "120.66"},
                    {"421201 HABERD01", "38.92"}},
                   {std::string(kSupplier) + " SALDOS", "-120.66"}},
        // receivable, IGV, then the incomes in their order
        ScreenCase{"venta_dos_cuentas",
                   "02 VENTAS",
                   "",
                   "",
                   "01",
                   kClient,
                   {{"1000", "7011"}, {"500", "7012"}},
                   {"121201|1770.00|0.00|S|3.100|" + kSale + kNoBook,
                    "401112|0.00|270.00|S|3.100|V" + kSale + "|1500.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|270.00",
                    "7011|0.00|1000.00|S|3.100||||" + kNoBook, "7012|0.00|500.00|S|3.100||||" + kNoBook},
                   {{"121201 DEBE01", "1770.00"},
                    {"12 DEBE01", "1770.00"},
                    {"401112 HABER01", "270.00"},
                    {"7011 HABER01", "1000.00"},
                    {"7012 HABER01", "500.00"},
                    {"70 HABER01", "1500.00"}},
                   {std::string(kClient) + " SALDOS", "1770.00"}},
        ScreenCase{"honorario_1500",
                   "06 HONORARIOS",
                   "",
                   "",
                   "02",
                   kSupplier,
                   {{"1500", "6321"}},
                   {"6321|1500.00|0.00|S|3.100||||" + kNoBook,
                    "40172|0.00|0.00|S|3.100|H" + kFee + "|1500.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00",
                    "4241|0.00|1500.00|S|3.100|" + kFee + kNoBook},
                   {{"6321 DEBE01", "1500.00"}, {"4241 HABER01", "1500.00"}},
                   {std::string(kSupplier) + " SALDOS", "-1500.00"}},
        ScreenCase{"honorario_1500_50",
                   "06 HONORARIOS",
                   "",
                   "",
                   "02",
                   kSupplier,
                   {{"1500.50", "6321"}},
                   {"6321|1500.50|0.00|S|3.100||||" + kNoBook,
                    "40172|0.00|150.05|S|3.100|H" + kFee + "|1350.45|0.00|150.05|0.00|0.00|0.00|0.00|0.00|0.00",
                    "4241|0.00|1350.45|S|3.100|" + kFee + kNoBook},
                   {{"6321 DEBE01", "1500.50"}, {"40172 HABER01", "150.05"}, {"4241 HABER01", "1350.45"}},
                   {std::string(kSupplier) + " SALDOS", "-1350.45"}},
        ScreenCase{"honorario_1501",
                   "06 HONORARIOS",
                   "",
                   "",
                   "02",
                   kSupplier,
                   {{"1501", "6321"}},
                   {"6321|1501.00|0.00|S|3.100||||" + kNoBook,
                    "40172|0.00|150.10|S|3.100|H" + kFee + "|1350.90|0.00|150.10|0.00|0.00|0.00|0.00|0.00|0.00",
                    "4241|0.00|1350.90|S|3.100|" + kFee + kNoBook},
                   {{"6321 DEBE01", "1501.00"},
                    {"63 DEBE01", "1501.00"},
                    {"40172 HABER01", "150.10"},
                    {"4241 HABER01", "1350.90"}},
                   {std::string(kSupplier) + " SALDOS", "-1350.90"}},
        // 500 dollars at 3.10 are 1,550.00: retained; the payable in dollars
        ScreenCase{"honorario_500_dolares",
                   "06 HONORARIOS",
                   "D",
                   "",
                   "02",
                   kSupplier,
                   {{"500", "6321"}},
                   {"6321|500.00|0.00|D|3.100||||" + kNoBook,
                    "40172|0.00|50.00|D|3.100|H" + kFee + "|450.00|0.00|50.00|0.00|0.00|0.00|0.00|0.00|0.00",
                    "4242|0.00|450.00|D|3.100|" + kFee + kNoBook},
                   {{"6321 DEBE01", "1550.00"},
                    {"6321 DEBED01", "500.00"},
                    {"40172 HABER01", "155.00"},
                    {"4242 HABER01", "1395.00"},
                    {"4242 HABERD01", "450.00"}},
                   {std::string(kSupplier) + " SALDOD", "-450.00"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Assistant, TheFormShowsTheLabelsAndFieldsOfItsKind) {
    struct Kind {
        const char* origin;
        std::vector<std::pair<int, std::string>> labels;
        std::vector<int> enabled, disabled;
        std::string doc;
    };
    const Kind kinds[] = {
        {"01 COMPRAS",
         {{210, "Base Imp. Ope. Grav y Exp"},
          {208, "Base Imp.Adq.Grav. de Exp. o no Grav."},
          {205, "Adq.Grav.sin Derecho"},
          {206, "Adquisiciones no Gravadas"},
          {207, "I.S.C."},
          {211, "I.G.V."},
          {199, "I.G.V."},
          {200, "I.G.V."},
          {201, "Otros Tributos"}},
         {198, 190, 165, 182, 183, 192, 193, 196, 197},
         {184, 185, 191},
         "01"},
        {"50 IMPORTACIONES", {{210, "Base Imp. Ope. Grav y Exp"}}, {165, 193, 196}, {}, "01"},
        {"02 VENTAS",
         {{210, "Base Imp. Adq. Gravadas"},
          {208, "Valor de Exportación"},
          {205, ""},
          {206, "Exonerado e Inafecto"},
          {207, "I.S.C."},
          {211, "I.G.V."},
          {199, ""},
          {200, ""}},
         {198, 190, 182, 183, 192, 197},
         {165, 193, 196},
         "01"},
        {"06 HONORARIOS",
         {{210, "Imponible"}, {208, ""}, {205, ""}, {206, ""}, {207, ""}, {211, "Ret. "}, {199, ""}, {200, ""}},
         {198, 190, 192},
         {165, 182, 183, 193, 196, 197},
         "02"},
    };
    for (const Kind& k : kinds) {
        std::vector<std::string> lines = open(k.origin);
        lines.push_back("expect 189 holds " + k.doc);
        for (const auto& [id, text] : k.labels)
            lines.push_back("expect " + std::to_string(id) + " holds \"" + text + "\"");
        for (int id : k.enabled) lines.push_back("expect " + std::to_string(id) + " enabled");
        for (int id : k.disabled) lines.push_back("expect " + std::to_string(id) + " disabled");
        for (const char* l : {"press 176", "expect dialog APUNTES", "expect records 181 0", "close"})
            lines.push_back(l);
        SCOPED_TRACE(k.origin);
        play(lines);
    }
}

TEST_F(Assistant, TheDocumentDateTakesItsRateAndHelpTcOffersTheBuyRate) {
    ctx().store.in("tc", [&](store::WorkArea& tc) {
        ASSERT_TRUE(store::ADD_REC(ctx().store, -1));
        tc.put("FECHA", Value(store::Date::fromText("10/01/2026")));
        tc.put("TC", Value(D("3.05123")));
        tc.put("TV", Value(D("3.07456")));
        tc.unlock();
    });
    play(join({open("01 COMPRAS"),
               {"type 10/01/2026 into 187", "focus 177", "expect 195 holds 3.075", "type 12/01/2026 into 187",
                "focus 177", "expect 195 holds 1.000", "type 10/01/2026 into 187", "focus 177", "press 166",
                "expect box choice \"Tipo de Cambio\"", "answer 2", "expect 195 focused", "expect 195 holds 3.051",
                "type D into 177", "type 01 into 189", "type F001-5 into 181",
                "type " + std::string(kSupplier) + " into 174", "focus 188",
                // the due date counts from the document date
                "expect 188 holds 09/02/2026", "type 100 into 179", "focus 184", "type 6011 into 184", "press 175",
                "expect dialog APUNTES", "close", "answer Yes"}}));
    // the rate keeps its five decimals although the field shows three
    const std::vector<std::string> lines = linesOf("01");
    ASSERT_EQ(lines.size(), 3u);
    ctx().store.area("vou").setOrder(1);
    store::WorkArea& vou = ctx().store.area("vou");
    ASSERT_TRUE(vou.seek(Value(vouchers::voucherKey("01", "01", 1)), false));
    EXPECT_EQ(vou.num("TC"), D("3.05123"));
    EXPECT_EQ(vou.text("MONEDA"), "D");
    vou.skip(2);  // the payable
    EXPECT_EQ(vou.date("FECHAD").toText(), "10/01/2026");
    EXPECT_EQ(vou.date("FECHAV").toText(), "09/02/2026");
}

TEST_F(Assistant, AnAsteriskAddsTheCounterpartyOfTheDocument) {
    play(join({open("02 VENTAS"),
               {"type \"*\" into 174",
                "focus 188",
                "expect dialog DatosPc",
                "type 20600000001 into 173",
                "focus 177",
                "type \"CLIENTE NUEVO\" into 177",
                "press 175",
                "expect dialog ASISTENTE",
                "expect 174 focused",
                "expect 174 holds 20600000001",
                "expect 161 holds \"CLIENTE NUEVO\"",
                "focus 188",
                "expect 188 holds 15/01/2026",
                "type 100 into 179",
                "focus 184",
                "type 7011 into 184",
                "press 175",
                "expect nomessage",
                "expect records 181 3",
                "press 240",
                "press 176"}}));
    EXPECT_EQ(linesOf("02").front(), "121201|118.00|0.00|S|3.100||01||20600000001" + kNoBook);
    EXPECT_EQ(balance(ctx(), "20600000001", "SALDOS"), D("118.00"));
}

TEST_F(Assistant, TheQtWindowDrawsTheForm) {
    co.sf.script(join({open("01 COMPRAS"), {"snapshot " + co.sf.file("asistente.png"), "press 176", "close"}}));
    ui::qt::installRenderer(co.sf.backend());
    vouchers::P_VOU(ctx());
    co.sf.backend().finish();
    ASSERT_TRUE(co.sf.backend().ok()) << co.sf.backend().failures().front();
    const QImage image =
        QImage(QString::fromStdString(co.sf.file("asistente.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 300);
    // something is drawn: a line across the form is not of one colour
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(image.height() / 3));
    EXPECT_TRUE(std::any_of(row, row + image.width(), [&](QRgb p) { return p != row[0]; }));
}

TEST_F(Assistant, ADocumentAlreadyInTheBooksIsWarnedAboutAndWrittenAllTheSame) {
    Fill x;
    x.parts = {{"1000", "6011"}};
    play(join({open("01 COMPRAS"), fill(x), {"press 175", "expect nomessage", "press 240", "press 176"}}));
    // the same invoice again: warned, written
    play(join({open("01 COMPRAS"),
               fill(x),
               {"press 175", "expect message \"DOCUMENTO DUPLICADO EN LIBROS\"", "expect box choice Attention",
                "answer OK", "expect dialog APUNTES", "expect records 181 3", "press 240", "press 176"}}));
    EXPECT_EQ(linesOf("01", 2).size(), 3u);
    // its credit note of the same number is another document
    x.doc = "07";
    play(join({open("01 COMPRAS"),
               fill(x),
               {"press 175", "expect nomessage", "expect records 181 3", "press 240", "press 176"}}));
    EXPECT_EQ(linesOf("01", 3).size(), 3u);
    expectRebuildEqual(ctx());
}

TEST_F(Assistant, DoesNothingInALockedMonthOrForAnotherOrigin) {
    ctx().FLAGMES = "S";
    play(join({{"choose \"01 COMPRAS\" in 179", "type 15/01/2026 into 178", "focus 179", "press 175",
                "expect 185 visible", "press 185", "expect nomessage", "expect dialog APUNTES", "close"}}));
    ctx().FLAGMES = "N";
    // an origin that is none of the three kinds (the button is hidden there)
    setParameter("ORIGEN2", Value("  "));
    play({"choose \"02 VENTAS\" in 179", "type 15/01/2026 into 178", "focus 179", "press 175", "expect 185 hidden",
          "close"});
    ctx().voucher.NCOMP = 1;
    EXPECT_FALSE(vouchers::ASISTENTE(ctx()));
    EXPECT_TRUE(linesOf("01").empty());
    EXPECT_TRUE(linesOf("02").empty());
}

struct MissingCase {
    const char* name;
    const char* parameter;
    const char* value;
    std::vector<std::pair<std::string, std::string>> parts;
    std::string message;
};

class MissingData : public Assistant, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingData, WritesNothingAndSaysWhat) {
    const MissingCase& c = GetParam();
    if (c.parameter) setParameter(c.parameter, Value(c.value));
    Fill x;
    x.parts = c.parts;
    play(join({open("01 COMPRAS"),
               fill(x),
               {"press 175", "expect message \"" + c.message + "\"", "expect box alert \"Atención\"",
                // the form stays open with what was typed
                "expect dialog ASISTENTE", "expect 181 holds F001-00000123", "press 176", "expect dialog APUNTES",
                "expect records 181 0", "close"}}));
    EXPECT_TRUE(linesOf("01").empty());
    EXPECT_TRUE(kept(ctx()).accumulators.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingData,
    ::testing::Values(
        MissingCase{"cuenta_por_pagar_en_blanco",
                    "CTA11",
                    "",
                    {{"1000", "6011"}},
                    "No se grabó nada:\\nFalta la cuenta por pagar de compras en soles en los parámetros de cuentas."},
        MissingCase{"cuenta_por_pagar_de_titulo",
                    "CTA11",
                    "42",
                    {{"1000", "6011"}},
                    "No se grabó nada:\\nLa cuenta por pagar de compras en soles, 42, no es una cuenta de movimiento."},
        MissingCase{"cuenta_por_pagar_inexistente",
                    "CTA11",
                    "429999",
                    {{"1000", "6011"}},
                    "No se grabó nada:\\nLa cuenta por pagar de compras en soles, 429999, no existe en el plan de "
                    "cuentas."},
        MissingCase{"monto_sin_cuenta",
                    nullptr,
                    nullptr,
                    {{"1000", ""}},
                    "No se grabó nada:\\nEl Monto 1 no tiene cuenta contable."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Assistant, ADollarDocumentThatMissesACentIsSaid) {
    Fill x;
    x.currency = "D";
    x.rate = "3.333";
    x.parts = {{"100.01", "6011"}};
    play(join({open("01 COMPRAS"),
               fill(x),
               {"press 175",
                "expect message \"El documento se grabó, pero sus líneas en dólares no cuadran en SOLES por 0.01: "
                "cada línea se convierte y redondea por separado. Ajuste el tipo de cambio de una línea con el "
                "botón de tipo de cambio de cuadre del detalle del voucher.\"",
                "expect dialog APUNTES", "expect records 181 3", "expect 171 holds 393.32", "expect 172 holds 393.33",
                "close", "answer Yes"}}));
    expectRebuildEqual(ctx());
}

// The payable's document group is cancelled by the invoice when its payment is already stored:
// the group takes the latest month of its lines, as the file maintenance computes it.
struct CancellationCase {
    const char* name;
    const char* paymentMonth;  // "" for no payment
    const char* payment;
    const char* mesc;
};

class Cancellation : public Assistant, public ::testing::WithParamInterface<CancellationCase> {};

TEST_P(Cancellation, FollowsTheGroupRule) {
    const CancellationCase& c = GetParam();
    std::uint32_t paid = 0;
    if (*c.paymentMonth)
        paid = co.add({.mesv = c.paymentMonth,
                       .t = "03",
                       .vou = 1,
                       .cuenta = "421201",
                       .debe = D(c.payment),
                       .tc = D("3.10"),
                       .rut = kSupplier,
                       .doc = "01",
                       .numero = "F001-00000123",
                       .glosa = "PAGO"});
    Fill x;
    x.parts = {{"1000", "6011"}};
    play(join({open("01 COMPRAS"), fill(x), {"press 175", "expect nomessage", "press 240", "press 176"}}));
    store::WorkArea& vou = ctx().store.area("vou");
    vou.clearScopes();
    vou.setOrder(1);
    ASSERT_TRUE(vou.seek(Value(vouchers::voucherKey("01", "01", 1)), false));
    vou.skip(2);
    ASSERT_EQ(app_test::trim(vou.text("CUENTA")), "421201");
    EXPECT_EQ(vou.text("MESC"), c.mesc);
    if (paid) {
        EXPECT_EQ(mescOf(ctx(), paid), c.mesc);
    }
    // the invoice's other lines are no document lines
    vou.go(vou.recno() - 1);
    EXPECT_EQ(vou.text("MESC"), "  ");
    expectRebuildEqual(ctx());
}

INSTANTIATE_TEST_SUITE_P(Groups, Cancellation,
                         ::testing::Values(CancellationCase{"sin_pago", "", "0", "  "},
                                           CancellationCase{"pago_parcial", "01", "500.00", "  "},
                                           CancellationCase{"pagado_en_el_mes", "01", "1180.00", "01"},
                                           CancellationCase{"pagado_en_un_mes_posterior", "02", "1180.00", "02"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vouchers_test
