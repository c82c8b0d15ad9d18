// The document dialogs of a voucher line through the script backend, on a company made from the
// template set: the document dialog and its required counterparty, the counterparty prompt, the
// cancellation picker over the open documents, and the book data dialog with its labels and enabled
// fields by book kind and book type and its duplicate check.
#include <gtest/gtest.h>

#include "fixture.h"
#include "store/store.h"
#include "vouchers/documents.h"

namespace vouchers_test {
namespace {

const char* const kSupplier = "20509876542";

class DocumentDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(co.ok());
        addCounterparty(ctx(), kSupplier);
        ctx().voucher.CFECHA = *store::Date::fromYmd(2026, 1, 20);
    }
    app::Context& ctx() { return co.ctx(); }
    app::VoucherGlobals& g() { return ctx().voucher; }

    // Plays a dialog with these lines; the script must run to its end.
    template <class F>
    auto play(const std::vector<std::string>& lines, F&& dialog) {
        co.sf.script(lines);
        auto r = dialog();
        co.sf.backend().finish();
        std::string failures;
        for (const auto& f : co.sf.backend().failures()) failures += f + "\n";
        EXPECT_TRUE(co.sf.backend().ok()) << failures;
        return r;
    }
    void setParameter(const char* field, const Value& v) {
        ctx().store.in("var", [&](store::WorkArea& var) {
            var.goTop();
            ASSERT_TRUE(store::REC_LOCK(ctx().store, -1));
            var.put(field, v);
            var.unlock();
        });
    }
    // A line on payables account 421201 (a document account) of the supplier unless named.
    std::uint32_t payable(const char* t, int vou, const char* debit, const char* credit, const char* numero,
                          const char* glosa, const std::string& rut = kSupplier) {
        return co.add({.t = t,
                       .vou = vou,
                       .cuenta = "421201",
                       .debe = D(debit),
                       .haber = D(credit),
                       .tc = D("3.365"),
                       .rut = rut,
                       .doc = "01",
                       .numero = numero,
                       .glosa = glosa});
    }
    // An invoice of 1,180.00 on payables account 421201 and its partial payment of 500.00, with
    // their document and due dates.
    void invoiceAndPayment() {
        for (std::uint32_t r : {payable("01", 1, "0", "1180.00", "F001-00001234", "FACTURA"),
                                payable("03", 1, "500.00", "0", "F001-00001234", "PAGO")})
            ctx().store.in("vou", [&](store::WorkArea& vou) {
                vou.go(r);
                ASSERT_TRUE(store::REC_LOCK(ctx().store, -1));
                vou.put("FECHAD", Value(*store::Date::fromYmd(2026, 1, 5)));
                vou.put("FECHAV", Value(*store::Date::fromYmd(2026, 2, 4)));
                vou.unlock();
            });
    }

    DemoCompany co;
};

TEST_F(DocumentDialogs, TheDocumentDialogChangesTheCarriedDataOnlyWhenAccepted) {
    play({"expect dialog DATOSDOC", "expect caption DOCUMENTO", "type 01 into 180", "type F001-77 into 179",
          "type 10/01/2026 into 177", "type 09/02/2026 into 181", "type " + std::string(kSupplier) + " into 116",
          "focus 119", "expect 202 holds \"CONTRAPARTE 20509876542\"", "type 07 into 119", "type F001-5 into 121",
          "type 05/01/2026 into 133", "press 175", "expect closed"},
         [&] { return vouchers::PDD(ctx(), "421201"); });
    EXPECT_EQ(g().CDOC, "01");
    EXPECT_EQ(app_test::trim(g().CNUMERO), "F001-77");
    EXPECT_EQ(g().CFECHAD.toText(), "10/01/2026");
    EXPECT_EQ(g().CFECHAV.toText(), "09/02/2026");
    EXPECT_EQ(g().CRUT, kSupplier);
    EXPECT_EQ(g().CRTDOC, "07");
    EXPECT_EQ(app_test::trim(g().CRNUMERO), "F001-5");
    EXPECT_EQ(g().CRFECHA.toText(), "05/01/2026");

    EXPECT_FALSE(play({"type 02 into 180", "type X-1 into 179", "press 176", "expect closed"},
                      [&] { return vouchers::PDD(ctx(), "421201"); }));
    EXPECT_EQ(g().CDOC, "01");
    EXPECT_EQ(app_test::trim(g().CNUMERO), "F001-77");
}

TEST_F(DocumentDialogs, ADocumentAccountRequiresACounterparty) {
    g().CRUT = std::string(11, ' ');
    const std::string required =
        "expect message \"Debe ingresar el código del proveedor / cliente: la cuenta 421201 se controla por "
        "documentos.\"";
    EXPECT_FALSE(play({"type 01 into 180", "focus 179", "press 175", required, "expect dialog DATOSDOC",
                       "expect 116 focused", "focus 119", "expect refused 116", "press 176", "expect closed"},
                      [&] { return vouchers::PDD(ctx(), "421201"); }));
    EXPECT_FALSE(play({"type 01 into 180", "focus 118", "press 175", required, "expect dialog DATOSLIBRO",
                       "press 176", "expect closed"},
                      [&] { return vouchers::PDL(ctx(), 'C', " ", "421201"); }));
    // an account without document control takes a blank counterparty
    EXPECT_TRUE(play({"type 01 into 180", "focus 179", "press 175", "expect nomessage", "expect closed"},
                     [&] { return vouchers::PDD(ctx(), "6011"); }));
    EXPECT_EQ(g().CRUT, std::string(11, ' '));
}

TEST_F(DocumentDialogs, ABankAccountProposesTheVoucherDate) {
    play({"expect 177 holds 20/01/2026", "expect 181 holds 20/01/2026", "press 176"},
         [&] { return vouchers::PDD(ctx(), "104101"); });
}

TEST_F(DocumentDialogs, TheCounterpartyPromptTakesOnlyAnExistingCode) {
    auto rut =
        play({"expect dialog DATORUT", "expect caption \"PROVEEDOR / CLIENTE\"", "focus 175", "expect refused 116",
              "type 99999999999 into 116", "focus 175", "expect dialog Seleccion", "close", "expect refused 116",
              "expect dialog DATORUT", "type " + std::string(kSupplier) + " into 116", "press 175", "expect closed"},
             [&] { return vouchers::DRUT(ctx()); });
    ASSERT_TRUE(rut.has_value());
    EXPECT_EQ(*rut, kSupplier);
    EXPECT_FALSE(play({"close", "expect closed"}, [&] { return vouchers::DRUT(ctx()); }).has_value());
}

TEST_F(DocumentDialogs, ThePickerListsTheInvoiceAndItsPaymentAsTwoRows) {
    invoiceAndPayment();
    // another counterparty's document and a cancelled group stay out
    addCounterparty(ctx(), "20100070970");
    payable("01", 2, "0", "50.00", "F9-1", "OTRA", "20100070970");
    payable("01", 3, "0", "20.00", "F001-2", "PAGADA");
    payable("03", 2, "20.00", "0", "F001-2", "PAGO");
    EXPECT_TRUE(play({"expect dialog DATORUT", "type " + std::string(kSupplier) + " into 116", "press 175",
                      "expect dialog CANCELA", "expect caption \"CANCELACION DE DOCUMENTOS\"",
                      "expect 202 holds \"CONTRAPARTE 20509876542\"", "expect records 181 2",
                      "expect row 1 of 181 \"01|04/02/2026|01|F001-00001234|-1,180.00|S|05/01/2026\"",
                      "expect row 2 of 181 \"01|04/02/2026|01|F001-00001234|500.00|S|05/01/2026\"",
                      "key Down on 181", "key Enter on 181", "expect closed"},
                     [&] { return vouchers::PDP(ctx(), "421201"); }));
    EXPECT_EQ(g().CDOC, "01");
    EXPECT_EQ(app_test::trim(g().CNUMERO), "F001-00001234");
    EXPECT_EQ(g().CRUT, kSupplier);
    EXPECT_EQ(g().CFECHAD.toText(), "05/01/2026");
    EXPECT_EQ(g().CFECHAV.toText(), "04/02/2026");
    EXPECT_EQ(ctx().store.find("tmpldg"), nullptr);  // closed
    // the voucher lines are back on order 1
    EXPECT_EQ(ctx().store.area("vou").order(), 1);
}

TEST_F(DocumentDialogs, ClosingThePickerLeavesTheDocumentDataAlone) {
    invoiceAndPayment();
    g().CDOC = "07";
    EXPECT_FALSE(play(
        {"type " + std::string(kSupplier) + " into 116", "press 175", "expect records 181 2", "close", "expect closed"},
        [&] { return vouchers::PDP(ctx(), "421201"); }));
    EXPECT_EQ(g().CDOC, "07");
    // a counterparty without open documents gives an empty picker
    addCounterparty(ctx(), "20100070970");
    EXPECT_FALSE(play({"type 20100070970 into 116", "press 175", "expect records 181 0", "key Enter on 181",
                       "expect dialog CANCELA", "close"},
                      [&] { return vouchers::PDP(ctx(), "421201"); }));
}

TEST_F(DocumentDialogs, TheFeesBookShowsItsLabelsAndKeepsTheOtherAmountsDisabled) {
    setParameter("PIMP4", Value(D("0.10")));
    play({"expect dialog DATOSLIBRO", "expect caption \"DATOS DEL DOCUMENTO PARA LOS LIBROS\"",
          "expect 178 holds \"Sin Libro\"", "expect 186 holds Pago", "expect 189 holds \"OTRA RET.\"",
          "expect 188 holds \"Ret.10%\"", "expect 187 holds OTROS", "expect 181 enabled", "expect 184 enabled",
          "expect 183 enabled", "expect 182 enabled", "expect 185 disabled", "expect 130 disabled",
          "expect 126 disabled", "expect 128 disabled", "expect 125 disabled", "press 176"},
         [&] { return vouchers::PDL(ctx(), 'H', " ", "40172"); });
}

struct BookCase {
    char kind;
    const char* tl;
    std::vector<int> enabled, disabled;
    std::vector<std::pair<int, std::string>> labels;
};

class BookDialog : public DocumentDialogs, public ::testing::WithParamInterface<BookCase> {};

TEST_P(BookDialog, EnablesTheAmountsOfItsKindAndType) {
    const BookCase& c = GetParam();
    std::vector<std::string> lines;
    for (int id : c.enabled) lines.push_back("expect " + std::to_string(id) + " enabled");
    for (int id : c.disabled) lines.push_back("expect " + std::to_string(id) + " disabled");
    for (const auto& [id, text] : c.labels) lines.push_back("expect " + std::to_string(id) + " holds \"" + text + "\"");
    lines.push_back("press 176");
    play(lines, [&] { return vouchers::PDL(ctx(), c.kind, c.tl, "401111"); });
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BookDialog,
    ::testing::Values(
        BookCase{'C',
                 " ",
                 {181, 184, 183, 185, 130, 126, 128, 125, 182},
                 {},
                 {{186, "B.I.O.G. y de Expor."},
                  {189, "B.I.O.G de Exp. o no Grav."},
                  {188, "I.G.V."},
                  {205, "I.G.V."},
                  {129, "A.G. sin Der. a Credito Fiscal"},
                  {124, "Adqui.no Gravadas"},
                  {127, "Otros Tributos"},
                  {123, "I.S.C."},
                  {187, "I.G.V."},
                  {178, "Sin Libro"}}},
        // a line already in the sales book, opened on a purchases tax account
        BookCase{'C', "V", {181, 184, 126, 128, 125}, {183, 185, 130}, {{178, "V Libro Ventas"}}},
        BookCase{'V',
                 "V",
                 {181, 184, 126, 128, 125, 182},
                 {183, 185, 130},
                 {{186, "B.I.O.G."}, {189, "Valor de Expor."}, {124, "Imp. Exo. e Inafecto"}, {187, "I.G.V."}}},
        BookCase{'R',
                 "R",
                 {181, 182},
                 {184, 183, 185, 130, 126, 128, 125},
                 {{186, "PAGO"}, {187, "IMP.RET."}, {178, "R Libro de Retenciones"}}}),
    [](const auto& info) {
        return std::string(1, info.param.kind) + "_libro_" + (info.param.tl[0] == ' ' ? "ninguno" : info.param.tl);
    });

TEST_F(DocumentDialogs, TheBookDialogWritesTheCarriedDataAndTheBookType) {
    g().CNETOX[7] = D("9.99");  // NETO9 has no field: it passes through
    EXPECT_TRUE(play({"choose \"C Libro Compras\" in 178", "type 01 into 180", "type F002-9 into 118",
                      "type " + std::string(kSupplier) + " into 116", "type 100 into 181", "type 18 into 182",
                      "type 7 into 183", "type 50 into 132", "press 175", "expect nomessage", "expect closed"},
                     [&] { return vouchers::PDL(ctx(), 'C', " ", "401111"); }));
    EXPECT_EQ(g().CTL, "C");
    EXPECT_EQ(g().CNETO, D("100"));
    EXPECT_EQ(g().CNETON(3), D("7"));
    EXPECT_EQ(g().CIGV, D("18"));
    EXPECT_EQ(g().CRMONTO, D("50"));
    EXPECT_EQ(g().CNETON(9), D("9.99"));
    EXPECT_EQ(app_test::trim(g().CNUMERO), "F002-9");
}

TEST_F(DocumentDialogs, ADocumentAlreadyInABookIsWarnedAboutButTheEditedLineIsNot) {
    const std::uint32_t booked = co.add({.t = "01",
                                         .vou = 1,
                                         .cuenta = "401111",
                                         .debe = D("180.00"),
                                         .tc = D("3.365"),
                                         .rut = kSupplier,
                                         .doc = "01",
                                         .numero = "F001-1",
                                         .glosa = "IGV"});
    ctx().store.in("vou", [&](store::WorkArea& vou) {
        vou.go(booked);
        ASSERT_TRUE(store::REC_LOCK(ctx().store, -1));
        vou.put("TL", Value("C"));
        vou.unlock();
    });
    g().CDOC = "01";
    g().CNUMERO = "F001-1";
    g().CRUT = kSupplier;
    g().CTL = "C";
    // a new line of the same document
    EXPECT_TRUE(play({"press 175", "expect message \"DOCUMENTO DUPLICADO EN LIBROS\"", "expect box choice Attention",
                      "answer OK", "expect closed"},
                     [&] { return vouchers::PDL(ctx(), 'C', "C", "401111"); }));
    EXPECT_EQ(g().CTL, "C");
    // the booked line itself, being edited, is no duplicate, wherever the browse stands
    ctx().store.area("vou").goTop();
    EXPECT_TRUE(play({"press 175", "expect nomessage", "expect closed"},
                     [&] { return vouchers::PDL(ctx(), 'C', "C", "401111", booked); }));
}

}  // namespace
}  // namespace vouchers_test
