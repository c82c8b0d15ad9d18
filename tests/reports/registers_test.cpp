// The purchases, sales and fees registers R_LC2, R_LV2 and R_LH. The company is posted
// through the posting module with the lines the purchase and sale assistant writes for each
// document (the expense or income lines, the tax line with the register data, the payable or
// receivable line; a credit note with debit and credit exchanged): purchases with taxed,
// non-taxed and non-creditable bases, a credit note, a dollar invoice, a detraction deposit;
// sales with an export value, a credit note, a receipt with exempt amounts; fees with and
// without retention and in dollars; a January document, a March document and a line on the
// tax account outside the books. Golden work tables compared whole in both currencies, both
// periods and both orders; the totals against the columns and against the month's movement
// of the tax accounts; then the three registers as the user meets them, through the script
// backend: the dialogs, the screens with their totals, the prints read back from their PDF
// and the exports read back.
#include "reports/registers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/company.h"
#include "app/month.h"
#include "app/startup.h"
#include "app/strings.h"
#include "fixture.h"
#include "reports/operations.h"
#include "support/files.h"
#include "support/readers.h"
#include "tests/vouchers/fixture.h"
#include "tests/vouchers/ubl_samples.h"
#include "ui/qt/qt_backend.h"
#include "vouchers/assistant.h"

namespace {

using store::Decimal;
using store::Value;
using testsupport::pdfText;
using testsupport::readXls;
using vouchers_test::D;

// ---------------------------------------------------------------- the company

enum class Kind { Purchase, Sale, Fee };

// One document as the assistant's form holds it when accepted.
struct Document {
    // Selects the origin code, the register letter and the accounts that post writes. Fees never
    // exchange debit and credit.
    Kind kind;
    // The voucher month as two digits. SetUp also turns it into the working month with std::stoi
    // before posting the document.
    const char* mesv;
    // The voucher number within its month and origin. The by-voucher order of the registers
    // follows it, as the dollar cases list vou 1 to 5.
    int vou;
    const char* fecha;  // the voucher date, YYYYMMDD
    // The document type. "07" and "87" make post exchange debit and credit on purchases and sales,
    // and the register shows the type's name, such as "Factura" for "01".
    const char* doc;
    // The register splits this at its first dash into series and number, while a fee's number
    // stays whole in NUMERO.
    const char* numero;
    const char* rut;
    std::vector<std::pair<const char*, const char*>> parts;               // accounts 1 to 3 and their amounts
    // The taxed base, written to NETO on the tax line. For a fee it is the gross fee, from which
    // post derives the paid amount.
    const char* afecto = "0";                                             // W_AFECTO
    // Written to NETO2..NETO8 on the tax line of purchases and sales. For a fee, post reads m[0]
    // as a deduction, writes m[1] to IGV and adds m[1] and m[2] to the total.
    std::array<const char*, 7> monto{"0", "0", "0", "0", "0", "0", "0"};  // W_MONTO4..W_MONTO10
    const char* igv = "0";                                                // W_IGV
    // "D" picks the dollar payable or receivable account, and any other text picks the local one.
    const char* moneda = "S";
    // In the local view a dollar document's amounts are multiplied by this rate. In the dollar
    // view a local document's amounts are divided by it. Each amount is rounded to cents
    // separately.
    const char* tc = "3.50000";
    const char* glosa = "";
    // The reference of a credit note. When RTDOC is blank, the purchases register shows RNUMERO
    // and RFECHA as the detraction deposit instead, as in documents 2 and 4.
    const char* rtdoc = "";
    const char* rnumero = "";
    const char* rfecha = "";
    // The due date, shown in the purchases register's FECHAV column. An empty text gives an empty
    // date.
    const char* fechav = "";
};

// An empty text gives a default Date, which the blank fields of Document need. Any other text is
// dereferenced after fromDtos, so it must be a valid YYYYMMDD date.
store::Date day(const char* dtos) { return *dtos ? *store::Date::fromDtos(dtos) : store::Date(); }

// Writes the voucher lines the assistant writes for the document (REGISTRA): the book data
// on the tax account's line, the document data on document accounts, nothing else elsewhere.
void post(app::Context& ctx, const Document& d) {
    // The code written to T: 01 for purchases, 02 for sales and 06 for fees, matching the
    // registers' T column.
    const std::string origin = d.kind == Kind::Purchase ? "01" : d.kind == Kind::Sale ? "02" : "06";
    const Decimal afecto = D(d.afecto), igv = D(d.igv);
    std::array<Decimal, 7> m;
    for (std::size_t i = 0; i < 7; ++i) m[i] = D(d.monto[i]);
    Decimal parts;
    for (const auto& p : d.parts) parts += D(p.second);
    // For purchases and sales the total is the parts plus IGV, m[1] and m[2]: invoice
    // F001-00001234 gives 1200.00 + 180.00 + 36.00 + 0 = 1416.00. For fees it is the net paid:
    // E001-15 gives 1501.00 - 0 + 0 + 0 - 120.08 = 1380.92.
    const Decimal total = d.kind == Kind::Fee ? afecto - m[0] + m[1] + m[2] - igv : parts + igv + m[1] + m[2];
    // Only credit notes of purchases and sales are exchanged. A fee with document "07" would still
    // post the usual way.
    const bool swapped = d.kind != Kind::Fee && (std::string(d.doc) == "07" || std::string(d.doc) == "87");
    const std::string tl = d.kind == Kind::Purchase ? "C" : d.kind == Kind::Sale ? "V" : "H";
    const bool dollars = std::string(d.moneda) == "D";
    // Writes one voucher line. book marks the single tax line that carries the register data, and
    // feeTax selects the fees layout of its amounts.
    auto line = [&](const std::string& account, Decimal debe, Decimal haber, bool book, bool feeTax = false) {
        // The exchange comes before the fields are built, so every line is reversed, the tax line
        // included. Purchase credit note 3 credits 6011 with 100.00 and the tax account with
        // 18.00, and debits the payable with 118.00.
        if (swapped) std::swap(debe, haber);
        vouchers::LineFields f = {{"MESV", Value(d.mesv)},        {"T", Value(origin)},        {"VOU", Value(d.vou)},
                                  {"FECHA", Value(day(d.fecha))}, {"CUENTA", Value(account)},  {"DEBE", Value(debe)},
                                  {"HABER", Value(haber)},        {"MONEDA", Value(d.moneda)}, {"TC", Value(D(d.tc))},
                                  {"GLOSA", Value(d.glosa)},      {"ECAR", Value("1")}};
        const std::string kind = vouchers::accountKind(ctx, account);
        // Lines on accounts whose kind is non-blank after trimming also get the document fields.
        // Other non-book lines carry only the voucher data.
        if (book || !app::rtrim(kind).empty()) {
            f.insert(f.end(), {{"NUMERO", Value(d.numero)},
                               {"DOC", Value(d.doc)},
                               {"FECHAD", Value(day(d.fecha))},
                               {"FECHAV", Value(day(d.fechav))},
                               {"RUT", Value(d.rut)}});
        }
        if (book) {
            // On a fee's tax line, NETO gets the computed net total and NETO3 gets the
            // withholding. E001-15 therefore stores 1380.92 and 120.08, which the register shows
            // as NETO1 and IH.
            const std::array<Decimal, 8> amounts =
                feeTax ? std::array<Decimal, 8>{total, m[0], igv, m[2], m[3], m[4], m[5], m[6]}
                       : std::array<Decimal, 8>{afecto, m[0], m[1], m[2], m[3], m[4], m[5], m[6]};
            const char* const names[] = {"NETO", "NETO2", "NETO3", "NETO4", "NETO5", "NETO6", "NETO7", "NETO8"};
            for (std::size_t i = 0; i < 8; ++i) f.push_back({names[i], Value(amounts[i])});
            // IGV takes m[1] on a fee's line and the document's IGV on the others. TL records C, V
            // or H for the register that will read the line.
            f.insert(f.end(), {{"IGV", Value(feeTax ? m[1] : igv)},
                               {"TL", Value(tl)},
                               {"RTDOC", Value(d.rtdoc)},
                               {"RNUMERO", Value(d.rnumero)},
                               {"RFECHA", Value(day(d.rfecha))}});
        }
        // An ASSERT inside the lambda returns from this call only. post then goes on with the next
        // line, while the test is already marked as failed.
        auto r = vouchers::addLine(ctx, f);
        ASSERT_TRUE(r.ok()) << r.message();
    };
    const Decimal zero(0);
    switch (d.kind) {
        case Kind::Purchase:
            // Purchase: the expenses are debited, the tax account takes IGV plus m[1] and m[2],
            // and the payable is credited with the total. This balances because the total is the
            // parts plus those same three amounts.
            for (const auto& p : d.parts) line(p.first, D(p.second), zero, false);
            line(ctx.VALIVAC, igv + m[1] + m[2], zero, true);
            line(dollars ? "421202" : "421201", zero, total, false);
            break;
        case Kind::Sale:
            // Sale: the receivable is debited with the total, and the tax and income accounts are
            // credited. The sales documents here keep m[1] and m[2] at zero, so both sides match.
            line(dollars ? "121202" : "121201", total, zero, false);
            line(ctx.VALIVAV, zero, igv, true);
            for (const auto& p : d.parts) line(p.first, zero, D(p.second), false);
            break;
        case Kind::Fee:
            // Fee: the expenses are debited. The tax account credits the withholding, 40175
            // credits the deduction m[0] when it is not zero, and the payable credits the net
            // total.
            for (const auto& p : d.parts) line(p.first, D(p.second), zero, false);
            line(ctx.VALIH, zero, igv, true, true);
            if (!m[0].isZero()) line("40175", zero, m[0], false);
            line(dollars ? "4242" : "4241", zero, total, false);
            break;
    }
}

const char* const kAndina = "20509876542";   // a company
const char* const kQuispe = "10456789012";   // a person (surnames and first name)
const char* const kCliente = "20100070970";  // a client
const char* const kTorres = "10412345678";   // an independent worker

// Built once, on the first call, and shared by every test of the fixture. SetUp posts the
// documents in this order, each under its own month.
const std::vector<Document>& documents() {
    using K = Kind;
    static const std::vector<Document> docs = {
        // ---- purchases of February, the working month
        {.kind = K::Purchase,
         .mesv = "02",
         .vou = 1,
         .fecha = "20260210",
         .doc = "01",
         .numero = "F001-00001234",
         .rut = kAndina,
         .parts = {{"6011", "1000.00"}, {"6321", "200.00"}},
         .afecto = "1000.00",
         .monto = {"200.00", "36.00", "0", "0", "0", "0", "0"},
         .igv = "180.00",
         .glosa = "COMPRA MERCADERIAS",
         .fechav = "20260312"},
        // non-taxed, non-creditable base, other taxes, ISC; a detraction deposit; a number
        // without series
        {.kind = K::Purchase,
         .mesv = "02",
         .vou = 2,
         .fecha = "20260205",
         .doc = "03",
         .numero = "000123",
         .rut = kQuispe,
         .parts = {{"6329", "412.00"}},
         .afecto = "0",
         .monto = {"0", "0", "9.00", "50.00", "300.00", "5.00", "12.00"},
         .glosa = "BOLETA ASESORIA",
         .rnumero = "123456789",
         .rfecha = "20260206"},
        // a credit note on the first invoice: debit and credit exchanged, negative in the register
        {.kind = K::Purchase,
         .mesv = "02",
         .vou = 3,
         .fecha = "20260215",
         .doc = "07",
         .numero = "F001-00000050",
         .rut = kAndina,
         .parts = {{"6011", "100.00"}},
         .afecto = "100.00",
         .igv = "18.00",
         .glosa = "NOTA DE CREDITO",
         .rtdoc = "01",
         .rnumero = "F001-00001234",
         .rfecha = "20260210"},
        // a dollar invoice; a detraction date before 2000 is taken as not entered
        {.kind = K::Purchase,
         .mesv = "02",
         .vou = 4,
         .fecha = "20260203",
         .doc = "01",
         .numero = "E001-77",
         .rut = kAndina,
         .parts = {{"6011", "500.00"}},
         .afecto = "500.00",
         .igv = "90.00",
         .moneda = "D",
         .glosa = "COMPRA EN DOLARES",
         .rnumero = "DEP-1",
         .rfecha = "19991231"},
        // a dollar credit note, seen in the local view
        {.kind = K::Purchase,
         .mesv = "02",
         .vou = 5,
         .fecha = "20260220",
         .doc = "07",
         .numero = "E001-80",
         .rut = kAndina,
         .parts = {{"6011", "10.01"}},
         .afecto = "10.01",
         .igv = "1.80",
         .moneda = "D",
         .tc = "2.85500",
         .glosa = "NC EN DOLARES",
         .rtdoc = "01",
         .rnumero = "E001-77",
         .rfecha = "20260203"},
        // ---- January and March
        {.kind = K::Purchase,
         .mesv = "01",
         .vou = 1,
         .fecha = "20260120",
         .doc = "01",
         .numero = "F001-00001100",
         .rut = kAndina,
         .parts = {{"6011", "400.00"}},
         .afecto = "400.00",
         .igv = "72.00",
         .glosa = "COMPRA ENERO"},
        {.kind = K::Purchase,
         .mesv = "03",
         .vou = 1,
         .fecha = "20260302",
         .doc = "01",
         .numero = "F001-00001400",
         .rut = kAndina,
         .parts = {{"6011", "70.00"}},
         .afecto = "70.00",
         .igv = "12.60",
         .glosa = "COMPRA MARZO"},
        // ---- sales of February
        {.kind = K::Sale,
         .mesv = "02",
         .vou = 1,
         .fecha = "20260203",
         .doc = "01",
         .numero = "F001-00000101",
         .rut = kCliente,
         .parts = {{"7011", "2000.00"}},
         .afecto = "2000.00",
         .igv = "360.00",
         .glosa = "VENTA LOCAL"},
        // an export in dollars
        {.kind = K::Sale,
         .mesv = "02",
         .vou = 2,
         .fecha = "20260212",
         .doc = "01",
         .numero = "F001-00000102",
         .rut = kCliente,
         .parts = {{"7011", "1000.00"}},
         .monto = {"1000.00", "0", "0", "0", "0", "0", "0"},
         .moneda = "D",
         .tc = "3.40000",
         .glosa = "EXPORTACION"},
        // a credit note
        {.kind = K::Sale,
         .mesv = "02",
         .vou = 3,
         .fecha = "20260216",
         .doc = "07",
         .numero = "F001-00000005",
         .rut = kCliente,
         .parts = {{"7011", "200.00"}},
         .afecto = "200.00",
         .monto = {"0", "0", "0", "0", "10.00", "0", "0"},
         .igv = "36.00",
         .glosa = "DEVOLUCION",
         .rtdoc = "01",
         .rnumero = "F001-00000101",
         .rfecha = "20260203"},
        // a receipt with exempt amounts, other taxes and ISC
        {.kind = K::Sale,
         .mesv = "02",
         .vou = 4,
         .fecha = "20260201",
         .doc = "03",
         .numero = "B001-123",
         .rut = kQuispe,
         .parts = {{"7021", "150.00"}},
         .afecto = "150.00",
         .monto = {"0", "0", "0", "0", "50.00", "2.00", "3.00"},
         .igv = "27.00",
         .glosa = "BOLETA"},
        {.kind = K::Sale,
         .mesv = "01",
         .vou = 1,
         .fecha = "20260115",
         .doc = "01",
         .numero = "F001-00000090",
         .rut = kCliente,
         .parts = {{"7011", "100.00"}},
         .afecto = "100.00",
         .igv = "18.00",
         .glosa = "VENTA ENERO"},
        // ---- fees of February
        {.kind = K::Fee,
         .mesv = "02",
         .vou = 1,
         .fecha = "20260210",
         .doc = "02",
         .numero = "E001-15",
         .rut = kTorres,
         .parts = {{"6321", "1501.00"}},
         .afecto = "1501.00",
         .igv = "120.08",
         .glosa = "HONORARIOS CON RETENCION"},
        {.kind = K::Fee,
         .mesv = "02",
         .vou = 2,
         .fecha = "20260211",
         .doc = "02",
         .numero = "E001-16",
         .rut = kTorres,
         .parts = {{"6321", "1200.00"}},
         .afecto = "1200.00",
         .monto = {"24.00", "0", "0", "0", "0", "0", "0"},
         .glosa = "HONORARIOS SIN RETENCION"},
        {.kind = K::Fee,
         .mesv = "02",
         .vou = 3,
         .fecha = "20260212",
         .doc = "02",
         .numero = "E001-17",
         .rut = kTorres,
         .parts = {{"6321", "500.00"}},
         .afecto = "500.00",
         .igv = "40.00",
         .moneda = "D",
         .tc = "3.10000",
         .glosa = "HONORARIOS EN DOLARES"},
        {.kind = K::Fee,
         .mesv = "01",
         .vou = 1,
         .fecha = "20260110",
         .doc = "02",
         .numero = "E001-9",
         .rut = kTorres,
         .parts = {{"6321", "2000.00"}},
         .afecto = "2000.00",
         .igv = "160.00",
         .glosa = "HONORARIOS ENERO"},
    };
    return docs;
}

// Creates the party if needed, finds it by key and rewrites its fields under a record lock. CODIGO
// is first set to rut, so a CODIGO in fields overwrites it. That is how Quispe's registers show
// 45678901 instead of the RUC.
void setParty(app::Context& ctx, const char* rut, std::vector<std::pair<const char*, const char*>> fields) {
    vouchers_test::addCounterparty(ctx, rut);
    store::WorkArea& pc = ctx.store.select("pc");
    ASSERT_TRUE(store::F_BUSCA(ctx.store, "pc", 1, Value(rut)));
    // An ASSERT failing here returns from setParty only. SetUp then goes on with the next party.
    ASSERT_TRUE(pc.recLock());
    pc.put("CODIGO", Value(rut));
    for (const auto& [f, v] : fields) pc.put(f, Value(v));
    pc.unlock();
}

// Every test starts from the demo company with the four parties and all the documents posted, and
// with February as the working month.
class RegisterCompany : public ::testing::Test {
protected:
    // The parties must exist before the documents, because post reads nothing about them but the
    // registers join their names and identity types by RUT.
    void SetUp() override {
        ASSERT_TRUE(company.ok());
        setParty(ctx(), kAndina, {{"RS", "DISTRIBUIDORA ANDINA S.A.C."}, {"TDOC", "6"}});
        setParty(ctx(), kQuispe,
                 {{"RS", "QUISPE MAMANI ROSA"},
                  {"TDOC", "1"},
                  {"APE1", "QUISPE"},
                  {"APE2", "MAMANI"},
                  {"NOM1", "ROSA"},
                  {"CODIGO", "45678901"}});
        setParty(ctx(), kCliente, {{"RS", "COMERCIAL DEL SUR S.A."}, {"TDOC", "6"}});
        setParty(ctx(), kTorres, {{"RS", "TORRES VEGA LUIS"}, {"TDOC", "6"}, {"APE1", "TORRES"}, {"NOM1", "LUIS"}});
        for (const Document& d : documents()) {
            // Each document is posted with its own month as the working month: January, February
            // or March.
            app::setWorkingMonth(ctx(), std::stoi(d.mesv));
            post(ctx(), d);
        }
        // lines on the tax accounts outside the books: a January adjustment, a book line of
        // another book type
        app::setWorkingMonth(ctx(), 1);
        // Posts a 5.00 debit on 401111 and a 5.00 credit on 6011, chosen by the first digit of the
        // account. Both lines carry DOC "00" and NETO 99, but no TL. The purchases register must
        // leave them out.
        for (const char* account : {"401111", "6011"}) {
            vouchers::LineFields f = {{"MESV", Value("01")},
                                      {"T", Value("05")},
                                      {"VOU", Value(1)},
                                      {"FECHA", Value(day("20260131"))},
                                      {"CUENTA", Value(account)},
                                      {"DEBE", Value(D(account[0] == '4' ? "5" : "0"))},
                                      {"HABER", Value(D(account[0] == '4' ? "0" : "5"))},
                                      {"MONEDA", Value("S")},
                                      {"TC", Value(D("3.5"))},
                                      {"GLOSA", Value("AJUSTE")},
                                      {"DOC", Value("00")},
                                      {"NETO", Value(D("99"))}};
            auto r = vouchers::addLine(ctx(), f);
            ASSERT_TRUE(r.ok()) << r.message();
        }
        // Back to February, which every monthly expectation below assumes.
        app::setWorkingMonth(ctx(), 2);
    }

    app::Context& ctx() { return company.ctx(); }

    // Runs a register with form set to order, then reads its work table back in the declaration's
    // index order. Each row joins the asked fields with "|". Currency 1 is the local view and 2
    // the dollar view; period 1 is the month and 2 the months accumulated.
    std::vector<std::string> compute(const reports::Declaration& d, int currency, int period, int order,
                                     const std::vector<std::string>& fields) {
        reports::Choice c;
        c.form = order;
        c.currency = currency;
        c.period = period;
        reports::Run run(ctx(), c);
        // compute's row count must equal the rows found in the table, so no row is counted without
        // being written.
        const std::uint32_t rows = reports::compute(d, run);
        std::vector<std::string> read = reports_test::workTable(ctx(), d.workTable, fields, d.index);
        EXPECT_EQ(rows, read.size());
        return read;
    }

    // The sums of the amount fields over the work table as another reader reads it.
    std::map<std::string, Decimal> columnSums(const reports::Declaration& d, const std::vector<std::string>& fields) {
        std::map<std::string, Decimal> sums;
        store::Store reader;
        store::WorkArea* t = reader.use(app::host(app::inFolder(ctx().TMPRUTA, d.workTable)), "gold", true);
        EXPECT_TRUE(t);
        if (!t) return sums;
        for (t->goTop(); !t->eof(); t->skip())
            for (const std::string& f : fields) sums[f] += t->num(f);
        return sums;
    }

    // The month's movement of an account, local or dollars, debit minus credit.
    Decimal movement(const std::string& account, const std::string& month, bool dollars) {
        return vouchers_test::accumulator(ctx(), account, (dollars ? "DEBED" : "DEBE") + month) -
               vouchers_test::accumulator(ctx(), account, (dollars ? "HABERD" : "HABER") + month);
    }

    // The demo company every test works on. SetUp stops at once if it failed to open.
    vouchers_test::DemoCompany company;
};

// ---------------------------------------------------------------- pieces

TEST(RegisterPieces, DocumentNumbersSplitAtTheirFirstDash) {
    // Each case gives a 20-character number, its series and its rest. Only the first dash splits,
    // so "77-A" stays together. A leading dash gives an empty series, and no dash gives a
    // single-space series with the whole text as the number.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"F001-00001234       ", "F001", "00001234       "},   {"000123              ", " ", "000123              "},
        {"E001-77-A           ", "E001", "77-A           "},   {"-15                 ", "", "15                 "},
        {"                    ", " ", "                    "}, {"12345678901234567890", " ", "12345678901234567890"},
    };
    for (const auto& [numero, serie, number] : cases) {
        SCOPED_TRACE(numero);
        EXPECT_EQ(reports::splitNumber(numero), std::make_pair(serie, number));
    }
}

TEST(RegisterPieces, CreditNotesSubtract) {
    // Credit notes subtract, whether written "NC" or with codes 07, 87 or 97. Every other text
    // adds, blanks and "7 " included.
    for (const char* doc : {"NC", "07", "87", "97"}) EXPECT_EQ(reports::documentSign(doc), -1) << doc;
    for (const char* doc : {"01", "03", "08", "88", "  ", "7 "}) EXPECT_EQ(reports::documentSign(doc), 1) << doc;
}

// ---------------------------------------------------------------- purchases

const std::vector<std::string> kPurchaseFields = {
    "T",     "VOU",  "FECHAD", "DOC",     "NOMDOC", "SERIE",  "NUMERO", "RFECHA", "RTDOC", "RSERIE", "RNUMERO",
    "TDOC",  "RUT",  "RS",     "NETO1",   "NETO2",  "NETO3",  "NETO4",  "NETO5",  "NETO6", "NETO7",  "NETO8",
    "NETO9", "IVA1", "TOTAL",  "SNUMERO", "SFECHA", "FECHAV", "MONEDA", "TC",     "CORR"};

// One golden run: a name for the trace, the currency, the period and the order passed to compute,
// and the expected rows.
struct RegisterCase {
    const char* name;
    int currency, period, order;
    std::vector<std::string> rows;
};

// The local view by type puts E001 before F001 within type 01. The register TOTAL is the sum of
// its amount columns, so the receipt gives 9 + 50 + 300 + 5 + 12 = 376.00, not the 421.00 its
// voucher posted. In dollars 1000.00 / 3.5 = 285.714 gives 285.71, and the dollar documents appear
// as stored.
const std::vector<RegisterCase> kPurchaseCases = {
    {"monthly, local, by document type, date, series and number",
     1,
     1,
     1,
     {"01|4|20260203|01|Factura|E001|77|||||6|20509876542|DISTRIBUIDORA ANDINA "
      "S.A.C.|1750.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|315.00|2065.00|DEP-1|||D|3.500|0",
      "01|1|20260210|01|Factura|F001|00001234|||||6|20509876542|DISTRIBUIDORA ANDINA "
      "S.A.C.|1000.00|200.00|36.00|0.00|0.00|0.00|0.00|0.00|0.00|180.00|1416.00|||20260312||0.000|0",
      // a person: surnames and first name; the detraction deposit of a line without a
      // reference type
      "01|2|20260205|03|Boleta de Venta||000123|||||1|45678901|QUISPE MAMANI "
      "ROSA|0.00|0.00|0.00|9.00|50.00|300.00|5.00|12.00|0.00|0.00|376.00|123456789|20260206|||0.000|0",
      // the credit notes subtract in every column; the reference of a "07"
      "01|3|20260215|07|Nota de crédito|F001|00000050|20260210|01|F001|00001234|6|20509876542|DISTRIBUIDORA ANDINA "
      "S.A.C.|-100.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|-18.00|-118.00|||||0.000|0",
      // dollars times the rate, each amount rounded: 10.01 x 2.855 = 28.57855
      "01|5|20260220|07|Nota de crédito|E001|80|20260203|01|E001|77|6|20509876542|DISTRIBUIDORA ANDINA "
      "S.A.C.|-28.58|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|-5.14|-33.72||||D|2.855|0"}},
    {"monthly, dollars, by voucher: local lines divided by their rate, no currency or rate shown",
     2,
     1,
     2,
     {"01|1|20260210|01|Factura|F001|00001234|||||6|20509876542|DISTRIBUIDORA ANDINA "
      "S.A.C.|285.71|57.14|10.29|0.00|0.00|0.00|0.00|0.00|0.00|51.43|404.57|||20260312||0.000|0",
      "01|2|20260205|03|Boleta de Venta||000123|||||1|45678901|QUISPE MAMANI "
      "ROSA|0.00|0.00|0.00|2.57|14.29|85.71|1.43|3.43|0.00|0.00|107.43|123456789|20260206|||0.000|0",
      "01|3|20260215|07|Nota de crédito|F001|00000050|20260210|01|F001|00001234|6|20509876542|DISTRIBUIDORA ANDINA "
      "S.A.C.|-28.57|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|-5.14|-33.71|||||0.000|0",
      "01|4|20260203|01|Factura|E001|77|||||6|20509876542|DISTRIBUIDORA ANDINA "
      "S.A.C.|500.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|90.00|590.00|DEP-1||||0.000|0",
      "01|5|20260220|07|Nota de crédito|E001|80|20260203|01|E001|77|6|20509876542|DISTRIBUIDORA ANDINA "
      "S.A.C.|-10.01|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|-1.80|-11.81|||||0.000|0"}},
};

TEST_F(RegisterCompany, PurchasesRegisterComparedWhole) {
    // Both cases use the same fixture, and SCOPED_TRACE names the one that differs.
    for (const RegisterCase& c : kPurchaseCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compute(reports::purchasesRegister(c.order), c.currency, c.period, c.order, kPurchaseFields), c.rows);
    }
}

// Accumulated, by voucher: January's purchase comes first because it is voucher 1 of an earlier
// month, and the March purchase is beyond the working month.
TEST_F(RegisterCompany, AccumulatedPurchasesIncludeJanuaryAndStopAtTheWorkingMonth) {
    EXPECT_EQ(compute(reports::purchasesRegister(2), 1, 2, 2, {"T", "VOU", "NUMERO", "IVA1", "TOTAL"}),
              (std::vector<std::string>{"01|1|00001100|72.00|472.00", "01|1|00001234|180.00|1416.00",
                                        "01|2|000123|0.00|376.00", "01|3|00000050|-18.00|-118.00",
                                        "01|4|77|315.00|2065.00", "01|5|80|-5.14|-33.72"}));
    // the line of the January adjustment has no book type: not listed
    EXPECT_EQ(ctx().T_IVA1, D("543.86"));
    // With the working month at 0, the accumulated run has no month to include and lists nothing.
    app::setWorkingMonth(ctx(), 0);
    EXPECT_EQ(compute(reports::purchasesRegister(1), 1, 2, 1, {"NUMERO"}), std::vector<std::string>{});
}

// Every total is the sum of the column it stands under, and the register's IGV (bases A, B
// and C) is the month's movement of the purchases IGV account, in both currencies.
TEST_F(RegisterCompany, PurchaseTotalsAreTheirColumnsAndTheIgvAccountsMovement) {
    // The same checks run in the local view and in the dollar view.
    for (int currency : {1, 2}) {
        SCOPED_TRACE(currency);
        // Computing with one field is enough: it fills the totals and writes the whole work table
        // that columnSums reads.
        compute(reports::purchasesRegister(1), currency, 1, 1, {"T"});
        auto sums = columnSums(reports::purchasesRegister(1), {"NETO1", "NETO2", "NETO3", "NETO4", "NETO5", "NETO6",
                                                               "NETO7", "NETO8", "IVA1", "TOTAL"});
        for (int n = 1; n <= 8; ++n)
            EXPECT_EQ(ctx().T_NETO[static_cast<std::size_t>(n - 1)], sums["NETO" + std::to_string(n)]) << n;
        EXPECT_EQ(ctx().T_IVA1, sums["IVA1"]);
        EXPECT_EQ(ctx().T_TOTAL, sums["TOTAL"]);
        if (currency == 1) {
            // post puts IGV plus m[1] and m[2] on the tax line, so the IGV column plus NETO3 and
            // NETO4 match the account: 471.86 + 36.00 + 9.00 = 516.86.
            EXPECT_EQ(ctx().T_IVA1 + ctx().T_NETO[2] + ctx().T_NETO[3], movement("401111", "02", false));
            EXPECT_EQ(ctx().T_IVA1 + ctx().T_NETO[2] + ctx().T_NETO[3], D("516.86"));
        }
    }
}

// ---------------------------------------------------------------- sales

const std::vector<std::string> kSaleFields = {"CORR",  "T",      "VOU",    "FECHAD", "FECHAV", "DOC",     "NOMDOC",
                                              "SERIE", "NUMERO", "RFECHA", "RTDOC",  "RSERIE", "RNUMERO", "TDOC",
                                              "RUT",   "RS",     "NETO1",  "NETO2",  "NETO5",  "NETO6",   "NETO7",
                                              "NETO8", "IVA1",   "TOTAL",  "TC",     "MONEDA"};

// An export has no IGV and sits in NETO2 at 1000 x 3.4 = 3400.00. In the dollar view it stays
// 1000.00, while local amounts are divided by 3.5. The receipt gives 150/3.5 = 42.86, 50/3.5 =
// 14.29, 2/3.5 = 0.57, 3/3.5 = 0.86 and 27/3.5 = 7.71, which add up to a total of 66.29.
const std::vector<RegisterCase> kSaleCases = {
    {"monthly, local, by document type, series and number; CORR in reading order",
     1,
     1,
     1,
     {"1|02|1|20260203||01|Factura|F001|00000101|||||6|20100070970|COMERCIAL DEL SUR "
      "S.A.|2000.00|0.00|0.00|0.00|0.00|0.00|360.00|2360.00|0.000|",
      // the export in dollars times its rate; its rate shown
      "2|02|2|20260212||01|Factura|F001|00000102|||||6|20100070970|COMERCIAL DEL SUR "
      "S.A.|0.00|3400.00|0.00|0.00|0.00|0.00|0.00|3400.00|3.400|",
      "4|02|4|20260201||03|Boleta de Venta|B001|123|||||1|45678901|QUISPE MAMANI "
      "ROSA|150.00|0.00|0.00|50.00|2.00|3.00|27.00|232.00|0.000|",
      // the credit note subtracts in every column
      "3|02|3|20260216||07|Nota de crédito|F001|00000005|20260203|01|F001|00000101|6|20100070970|COMERCIAL DEL SUR "
      "S.A.|-200.00|0.00|0.00|-10.00|0.00|0.00|-36.00|-246.00|0.000|"}},
    {"monthly, dollars, by voucher: the export as stored, its rate in both views",
     2,
     1,
     2,
     {"1|02|1|20260203||01|Factura|F001|00000101|||||6|20100070970|COMERCIAL DEL SUR "
      "S.A.|571.43|0.00|0.00|0.00|0.00|0.00|102.86|674.29|0.000|",
      "2|02|2|20260212||01|Factura|F001|00000102|||||6|20100070970|COMERCIAL DEL SUR "
      "S.A.|0.00|1000.00|0.00|0.00|0.00|0.00|0.00|1000.00|3.400|",
      "3|02|3|20260216||07|Nota de crédito|F001|00000005|20260203|01|F001|00000101|6|20100070970|COMERCIAL DEL SUR "
      "S.A.|-57.14|0.00|0.00|-2.86|0.00|0.00|-10.29|-70.29|0.000|",
      "4|02|4|20260201||03|Boleta de Venta|B001|123|||||1|45678901|QUISPE MAMANI "
      "ROSA|42.86|0.00|0.00|14.29|0.57|0.86|7.71|66.29|0.000|"}},
};

TEST_F(RegisterCompany, SalesRegisterComparedWhole) {
    // Both orders and both currencies are compared row by row, with every field.
    for (const RegisterCase& c : kSaleCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compute(reports::salesRegister(c.order), c.currency, c.period, c.order, kSaleFields), c.rows);
    }
}

TEST_F(RegisterCompany, SalesTotalsAreTheirColumnsAndTheIgvAccountsMovement) {
    // Sales have no NETO3 and NETO4 columns, so only the six shown columns are summed. T_NETO[2]
    // stays zero.
    compute(reports::salesRegister(1), 1, 1, 1, {"T"});
    auto sums =
        columnSums(reports::salesRegister(1), {"NETO1", "NETO2", "NETO5", "NETO6", "NETO7", "NETO8", "IVA1", "TOTAL"});
    for (int n : {1, 2, 5, 6, 7, 8})
        EXPECT_EQ(ctx().T_NETO[static_cast<std::size_t>(n - 1)], sums["NETO" + std::to_string(n)]) << n;
    EXPECT_EQ(ctx().T_NETO[2], D("0"));
    EXPECT_EQ(ctx().T_IVA1, sums["IVA1"]);
    EXPECT_EQ(ctx().T_TOTAL, sums["TOTAL"]);
    // The sales tax account is credited, so its movement is negative: 360.00 - 36.00 + 27.00 =
    // 351.00.
    EXPECT_EQ(ctx().T_IVA1, -movement("401112", "02", false));
    EXPECT_EQ(ctx().T_IVA1, D("351.00"));
    // accumulated: January's sale first (its account, then document type and number)
    EXPECT_EQ(compute(reports::salesRegister(2), 1, 2, 2, {"CORR", "VOU", "NUMERO"}),
              (std::vector<std::string>{"1|1|00000090", "2|1|00000101", "3|2|00000102", "5|3|00000005", "4|4|123"}));
}

// ---------------------------------------------------------------- fees

const std::vector<std::string> kFeeFields = {"CORR",  "T",  "VOU", "FECHAD", "NUMERO", "RUT", "RS",     "NETO1",
                                             "NETO2", "IH", "IT",  "TOTAL",  "GLOSA",  "DOC", "MONEDA", "TC"};

TEST_F(RegisterCompany, FeesRegisterComparedWhole) {
    // The fees declaration is built from the company, unlike the other two registers.
    const reports::Declaration d = reports::feesRegister(ctx());
    EXPECT_EQ(compute(d, 1, 1, 1, kFeeFields),
              (std::vector<std::string>{
                  // paid + withholding + second deduction + further concept
                  "1|06|1|20260210|E001-15|10412345678|TORRES VEGA LUIS|1380.92|0.00|120.08|0.00|1501.00|HONORARIOS "
                  "CON RETENCION|||0.00000",
                  "2|06|2|20260211|E001-16|10412345678|TORRES VEGA LUIS|1176.00|24.00|0.00|0.00|1200.00|HONORARIOS "
                  "SIN RETENCION|||0.00000",
                  // dollars times the rate, each amount separately
                  "3|06|3|20260212|E001-17|10412345678|TORRES VEGA LUIS|1426.00|0.00|124.00|0.00|1550.00|HONORARIOS "
                  "EN DOLARES|||0.00000"}));
    // 1380.92 + 1176.00 + 1426.00 = 3982.92 paid, and 120.08 + 124.00 = 244.08 withheld. The gross
    // amounts add up to 1501.00 + 1200.00 + 1550.00 = 4251.00.
    EXPECT_EQ(ctx().T_NETO[0], D("3982.92"));
    EXPECT_EQ(ctx().T_NETO[1], D("24.00"));
    EXPECT_EQ(ctx().T_NETO[2], D("244.08"));
    EXPECT_EQ(ctx().T_IVA1, D("0"));
    // No fee posts an IGV, so the register's IGV total is zero.
    EXPECT_EQ(ctx().T_TOTAL, D("4251.00"));
    // the withholding is the month's credit on the withholding account
    EXPECT_EQ(ctx().T_NETO[2], -movement("40172", "02", false));

    // In dollars the January fee gives 1840/3.5 = 525.71 and 160/3.5 = 45.71. Its total is 571.42,
    // the sum of the rounded columns, rather than 2000/3.5 = 571.43. The dollar fee stays 460.00,
    // 40.00 and 500.00.
    EXPECT_EQ(compute(d, 2, 2, 1, {"CORR", "VOU", "NETO1", "IH", "TOTAL"}),
              // in account, document type and number order: "E001-9" after "E001-17"
              (std::vector<std::string>{"1|1|394.55|34.31|428.86", "2|2|336.00|0.00|342.86", "3|3|460.00|40.00|500.00",
                                        "4|1|525.71|45.71|571.42"}));
}

}  // namespace

namespace {

// A blank tax account lists nothing (every book line of every account would count, each
// document once per line of its voucher).
TEST_F(RegisterCompany, ABlankTaxAccountListsNothing) {
    // Ten spaces are as wide as the stored account codes, but they match no account the documents
    // used.
    ctx().VALIVAC = std::string(10, ' ');
    ctx().VALIH = std::string(10, ' ');
    EXPECT_EQ(compute(reports::purchasesRegister(1), 1, 2, 1, {"NUMERO"}), std::vector<std::string>{});
    // Nothing listed means nothing added: the totals are reset even when no row is written.
    EXPECT_EQ(ctx().T_TOTAL, D("0"));
    EXPECT_EQ(compute(reports::feesRegister(ctx()), 1, 2, 1, {"NUMERO"}), std::vector<std::string>{});
}

// ---------------------------------------------------------------- the screens

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Like RegisterCompany, but with the report operations registered, so the menu entries run the
// real dialogs through the script backend.
class RegisterScreens : public RegisterCompany {
protected:
    void SetUp() override {
        RegisterCompany::SetUp();
        reports::registerOperations(ctx());
    }

    // Looks up the entry by caption under "&Informes Contables", plays the script lines against it
    // and checks that the backend met every expectation. front() is only read when ok() is false.
    void play(const std::string& caption, const std::vector<std::string>& lines) {
        std::function<void()> entry;
        app::MainMenu menu = app::BUILDMENU(ctx());
        for (const ui::MenuItem& m : menu.menus)
            for (const ui::MenuItem& e : m.items)
                if (m.caption == "&Informes Contables" && e.caption == caption) entry = e.action;
        // An entry without an action means the menu item is not live, and the test stops before
        // scripting.
        ASSERT_TRUE(entry) << caption << " is not live";
        company.sf.script(lines);
        entry();
        company.sf.backend().finish();
        EXPECT_TRUE(company.sf.backend().ok()) << company.sf.backend().failures().front();
    }

    // Paths inside the script backend's folder, where prints go under pdf/ and exports are
    // written.
    std::string file(const std::string& name) { return company.sf.file(name); }
};

TEST_F(RegisterScreens, ThePurchasesRegisterShownPrintedAndExported) {
    // MA starts at 2 here so that the run can show it being put back to 1.
    ctx().MA = 2;
    // On screen, 2,621.42 is 1750.00 + 1000.00 - 100.00 - 28.58, and 3,705.28 is 2065.00 + 1416.00
    // + 376.00 - 118.00 - 33.72. Rows show dates as dd/mm/yyyy, with "/  /" for no date.
    play("Registro de &Compras",
         {"expect dialog SELEIMP99", "expect caption \"SELECCION DE IMPRESION\"", "expect 173 checked",
          // the period starts monthly whatever the last report chose
          "expect 179 checked", "expect 182 checked", "press 175", "expect dialog IMPLIBRO", "expect caption CONSULTA",
          "expect 172 holds \"REGISTRO DE COMPRAS SOLES DEL MES DE FEBRERO\"", "expect records 181 5",
          "expect 176 holds \"B.I. A\"", "expect 177 holds 2,621.42", "expect 128 holds \"B.I. B\"",
          "expect 137 holds 200.00", "expect 138 holds 50.00", "expect 139 holds 300.00", "expect 140 holds 12.00",
          "expect 132 holds \"I.G.V. A\"", "expect 141 holds 471.86", "expect 142 holds 36.00", "expect 143 holds 9.00",
          "expect 144 holds 5.00", "expect 136 holds Total", "expect 145 holds 3,705.28",
          "expect row 1 of 181 \"01|4|03/02/2026|01|E001|77|/  /||-|6|20509876542|DISTRIBUIDORA ANDINA "
          "S.A.C.|1,750.00|||||315.00||||2,065.00|D|3.500|/  /|DEP-1|/  /|COMPRA EN DOLARES\"",
          "expect row 4 of 181 \"01|3|15/02/2026|07|F001|00000050|10/02/2026|01|F001-00001234|6|20509876542|"
          "DISTRIBUIDORA ANDINA S.A.C.|-100.00|||||-18.00||||-118.00|||/  /||/  /|NOTA DE CREDITO\"",
          "key Down on 181", "press 210", "press 127",
          "expect current 181 \"01|1|10/02/2026|01|F001|00001234|/  /||-|6|20509876542|DISTRIBUIDORA ANDINA "
          "S.A.C.|1,000.00|200.00||||180.00|36.00|||1,416.00|||/  /||12/03/2026|COMPRA MERCADERIAS\"",
          "press 240", "expect closed"});
    // After the run MA holds 1, the monthly period the dialog started with.
    EXPECT_EQ(ctx().MA, 1);
    std::string pdf = pdfText(file("pdf/iccom.pdf"));
    EXPECT_TRUE(has(pdf, "REGISTRO DE COMPRAS DEL MES DE FEBRERO")) << pdf;
    EXPECT_TRUE(has(pdf, "Moneda: SOLES")) << pdf;
    EXPECT_TRUE(has(pdf, "Total 07 Nota de crédito")) << pdf;
    // -118.00 - 33.72 = -151.72, the subtotal of type 07.
    EXPECT_TRUE(has(pdf, "-151.72")) << pdf;  // the two credit notes
    EXPECT_TRUE(has(pdf, "3,705.28")) << pdf;
    EXPECT_TRUE(has(pdf, "QUISPE MAMANI ROSA")) << pdf;

    std::string xls = readXls(file("LIBROC.xls"));
    // Five records under one header row, in 29 columns.
    EXPECT_TRUE(has(xls, "size 6x29\n")) << xls;
    EXPECT_TRUE(has(xls, "1,2 text 'VOU' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "1,22 text 'OTRSO TRIBUTOS' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "width 10 7680\n")) << xls;  // R.NUMERO, 30 characters
    EXPECT_TRUE(has(xls, "2,2 text '   4'")) << xls;
    EXPECT_TRUE(has(xls, "2,14 number 1750.0")) << xls;
    EXPECT_TRUE(has(xls, "2,23 number 2065.0")) << xls;
    EXPECT_TRUE(has(xls, "2,28 number 3.5")) << xls;
    EXPECT_TRUE(has(xls, "5,7 number 46063.0")) << xls;  // the credit note's reference date, 10/02/2026
    EXPECT_TRUE(has(xls, "2,7 blank ''")) << xls;        // no reference date: the cell stays empty
    EXPECT_TRUE(has(xls, "5,23 number -118.0")) << xls;
    // Only the purchases export was handed to the system to open.
    EXPECT_EQ(company.sf.opened, std::vector<std::string>{file("LIBROC.xls")});
}

TEST_F(RegisterScreens, TheSalesRegisterInDollarsByVoucher) {
    // The dollar view by voucher: 557.15 is 571.43 - 57.14 + 42.86, and 1,670.29 is 674.29 +
    // 1000.00 - 70.29 + 66.29.
    play("Registro de &Ventas",
         {"expect dialog SELEIMP99",
          "press 177",
          "press 183",
          "press 175",
          "expect dialog IMPLIBRO",
          "expect 172 holds \"REGISTRO DE VENTAS DOLARES DEL MES DE FEBRERO\"",
          "expect records 181 4",
          "expect 176 holds \"Valor Exp.\"",
          "expect 177 holds 1,000.00",
          "expect 128 holds \"B.Imp.Op.G.\"",
          "expect 137 holds 557.15",
          "expect 129 holds Inafecto",
          "expect 138 holds 11.43",
          "expect 140 holds 100.28",
          "expect 133 holds Exonerados",
          "expect 142 holds \"\"",
          "expect 134 holds Total",
          "expect 143 holds 1,670.29",
          "expect row 2 of 181 \"02|2|12/02/2026|/  /|01|F001|00000102|/  /|||6|20100070970|COMERCIAL DEL SUR "
          "S.A.|1,000.00|||||||1,000.00|3.400|EXPORTACION\"",
          "press 210",
          "press 127",
          "press 240"});
    std::string pdf = pdfText(file("pdf/icvta2.pdf"));
    EXPECT_TRUE(has(pdf, "REGISTRO DE VENTAS DEL MES DE FEBRERO")) << pdf;
    EXPECT_TRUE(has(pdf, "Moneda: Dolares")) << pdf;
    EXPECT_TRUE(has(pdf, "1,670.29")) << pdf;
    std::string xls = readXls(file("VENTAS.xls"));
    // Four records under one header row, in 24 columns.
    EXPECT_TRUE(has(xls, "size 5x24\n")) << xls;
    EXPECT_TRUE(has(xls, "1,17 text 'Exonerado' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "1,21 text 'Inafecto' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "width 14 7680\n")) << xls;
    EXPECT_TRUE(has(xls, "3,15 number 1000.0")) << xls;
    // the receipt's unaffected amount under "Inafecto", its exempt amount (none) under "Exonerado"
    EXPECT_TRUE(has(xls, "5,21 number 14.29")) << xls;
    EXPECT_TRUE(has(xls, "5,17 number 0.0")) << xls;
}

TEST_F(RegisterScreens, TheFeesRegisterNamedAfterTheCompanysParameters) {
    // MA starts at 1, and pressing 180 before 175 yields the accumulated "AL MES" run with
    // January's fee among its four rows.
    ctx().MA = 1;
    // The fees screen adds January to February: 3982.92 + 1840.00 = 5,822.92 paid, 244.08 + 160.00
    // = 404.08 withheld, and 4251.00 + 2000.00 = 6,251.00 in total.
    play("Libro de &Honorarios",
         {"expect dialog SELEIMP8",
          "expect caption \"SELECCION DE IMPRESION\"",
          "press 180",
          "press 175",
          "expect dialog IMPRESION",
          "expect 172 holds \"LIBRO DE HONORARIOS SOLES AL MES DE FEBRERO\"",
          "expect records 181 4",
          "expect 176 holds PAGO",
          "expect 177 holds 5,822.92",
          "expect 175 holds \"OTRA RET.\"",
          "expect 178 holds 24.00",
          "expect 173 holds \"Ret. 8.00%\"",
          "expect 179 holds 404.08",
          "expect 174 holds OTROS",
          "expect 180 holds \"\"",
          "expect 183 holds Total",
          "expect 182 holds 6,251.00",
          "expect row 1 of 181 \"06|1|10/02/2026|E001-15|10412345678|TORRES VEGA LUIS|1,380.92||120.08||1,501.00|"
          "HONORARIOS CON RETENCION\"",
          "press 210",
          "press 127",
          "press 240"});
    // The period chosen in the dialog is written back to MA.
    EXPECT_EQ(ctx().MA, 2);
    std::string pdf = pdfText(file("pdf/ichon.pdf"));
    EXPECT_TRUE(has(pdf, "LIBRO DE HONORARIOS AL MES DE FEBRERO")) << pdf;
    EXPECT_TRUE(has(pdf, "OTRA RET.")) << pdf;
    EXPECT_TRUE(has(pdf, "Ret. 8.00%")) << pdf;
    EXPECT_TRUE(has(pdf, "6,251.00")) << pdf;
    std::string xls = readXls(file("HONORARI.xls"));
    EXPECT_TRUE(has(xls, "size 5x13\n")) << xls;
    EXPECT_TRUE(has(xls, "1,9 text 'OTRA RET.' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "1,10 text '8.00%' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "1,11 text 'OTROS' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "width 13 10240\n")) << xls;
    EXPECT_TRUE(has(xls, "2,12 number 1501.0")) << xls;
}

}  // namespace

namespace {

// The registers in `qrx2012 --script` on the DEMO company of the demo set (its January
// purchase, sale and fee), from the menus of the program.
TEST(RegisterProgram, TheRegistersRunFromTheMenusOfTheProgram) {
    // The same start folder as the journal and ledger program tests: installation data plus the
    // empty taviron1.exe. Here the script is written whole, exit tool included.
    testsupport::TempDir dir;
    for (const char* sub : {"reportes", "datos", "datos2", "qrx2012.jpg"})
        std::filesystem::copy(std::string(QRX_INSTALL_DATA) + "/" + sub, dir.file(sub),
                              std::filesystem::copy_options::recursive);
    testsupport::writeFile(dir.file("taviron1.exe"), "");
    std::ofstream(dir.file("guion.txt")) << "answer Yes\n"
                                            "menu \"&Informes Contables\" \"Registro de &Compras\"\n"
                                            "press 175\n"
                                            "expect dialog IMPLIBRO\n"
                                            "expect 177 holds 1,000.00\n"
                                            "expect 141 holds 180.00\n"
                                            "press 210\n"
                                            "press 240\n"
                                            "menu \"&Informes Contables\" \"Registro de &Ventas\"\n"
                                            "press 175\n"
                                            "expect 140 holds 360.00\n"
                                            "press 210\n"
                                            "press 240\n"
                                            "menu \"&Informes Contables\" \"Libro de &Honorarios\"\n"
                                            "press 175\n"
                                            "expect records 181 1\n"
                                            "expect 182 holds 2,000.00\n"
                                            "press 210\n"
                                            "press 240\n"
                                            "tool \"Salir de QRX2012\"\n";
    std::string out = app_test::run("cd '" + dir.path() +
                                    "' && PATH=/nonexistent QRX_TODAY=2026-01-20 '" QRX2012_PROGRAM
                                    "' --script guion.txt --pdf 'salida/{name}.pdf' 2>&1; echo \"rc=$?\"");
    // Each of the three runs must leave its print. Each print is read back for the January title
    // and the demo document's total.
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
    std::string purchases = pdfText(dir.file("salida/iccom.pdf"));
    EXPECT_NE(purchases.find("REGISTRO DE COMPRAS DEL MES DE ENERO"), std::string::npos) << purchases;
    EXPECT_NE(purchases.find("EMPRESA DEMO S.A.C."), std::string::npos) << purchases;
    EXPECT_NE(purchases.find("1,180.00"), std::string::npos) << purchases;
    std::string sales = pdfText(dir.file("salida/icvta.pdf"));
    EXPECT_NE(sales.find("REGISTRO DE VENTAS DEL MES DE ENERO"), std::string::npos) << sales;
    EXPECT_NE(sales.find("2,360.00"), std::string::npos) << sales;
    std::string fees = pdfText(dir.file("salida/ichon.pdf"));
    EXPECT_NE(fees.find("LIBRO DE HONORARIOS DEL MES DE ENERO"), std::string::npos) << fees;
    EXPECT_NE(fees.find("OTRA RET."), std::string::npos) << fees;
    EXPECT_NE(fees.find("2,000.00"), std::string::npos) << fees;
}

// A month's supplier documents imported from the voucher screen of the program (the button
// beside the assistant's, a new supplier created with consent) are in the purchases register
// beside the purchase the demo set had.
TEST(RegisterProgram, DocumentsImportedFromTheVoucherScreenAreInThePurchasesRegister) {
    // Two UBL invoices addressed to the demo company: F002-9 from an existing supplier, with
    // 200.00 + 36.00 = 236.00, and F050-1 from a supplier the program must create, with 100.00 +
    // 18.00 = 118.00.
    testsupport::TempDir dir;
    for (const char* sub : {"reportes", "datos", "datos2", "qrx2012.jpg"})
        std::filesystem::copy(std::string(QRX_INSTALL_DATA) + "/" + sub, dir.file(sub),
                              std::filesystem::copy_options::recursive);
    testsupport::writeFile(dir.file("taviron1.exe"), "");
    std::filesystem::create_directories(dir.file("xml"));
    vouchers_test::UblSample known;
    known.id = "F002-9";
    known.customerId = "20601234565";  // the demo set's company
    known.subtotals = {{"1000", "200.00", "36.00"}};
    known.lineExtension = "200.00";
    known.total = "236.00";
    // fresh starts as a copy of known, and only its number, supplier and amounts are changed.
    vouchers_test::UblSample fresh = known;
    fresh.id = "F050-1";
    fresh.supplierId = "20131312955";
    fresh.supplierName = "SUMINISTROS DEL SUR S.A.C.";
    fresh.subtotals = {{"1000", "100.00", "18.00"}};
    fresh.lineExtension = "100.00";
    fresh.total = "118.00";
    testsupport::writeFile(dir.file("xml/F002-9.xml"), vouchers_test::ublXml(known));
    testsupport::writeFile(dir.file("xml/F050-1.xml"), vouchers_test::ublXml(fresh));
    // The file folder is typed into an input box, both invoices are imported against account 6011
    // after a yes/no consent, and the register is then opened.
    std::ofstream(dir.file("guion.txt")) << "answer Yes\n"
                                            "menu \"&Contabilidad\" \"&Voucher\"\n"
                                            "choose \"01 COMPRAS\" in 179\n"
                                            "focus 177\n"
                                            "press 175\n"
                                            "press 186\n"
                                            "expect box input\n"
                                            "answer \""
                                         << dir.file("xml")
                                         << "\"\n"
                                            "expect dialog IMPORTAUBL\n"
                                            "type 6011 into 184\n"
                                            "focus 185\n"
                                            "expect 172 holds \"2 comprobantes leídos, 2 listos para importar\"\n"
                                            "press 175\n"
                                            "expect box yesno\n"
                                            "answer Yes\n"
                                            "expect message \"Se importaron 2 comprobantes.\"\n"
                                            "press 240\n"
                                            "expect dialog APUNTES\n"
                                            "expect records 181 3\n"
                                            "expect 171 holds 236.00\n"
                                            "press 240\n"
                                            "press 176\n"
                                            "menu \"&Informes Contables\" \"Registro de &Compras\"\n"
                                            "press 175\n"
                                            "expect dialog IMPLIBRO\n"
                                            "expect 177 holds 1,300.00\n"
                                            "expect 141 holds 234.00\n"
                                            "press 210\n"
                                            "press 240\n"
                                            "tool \"Salir de QRX2012\"\n";
    std::string out = app_test::run("cd '" + dir.path() +
                                    "' && PATH=/nonexistent QRX_TODAY=2026-01-20 '" QRX2012_PROGRAM
                                    "' --script guion.txt --pdf 'salida/{name}.pdf' 2>&1; echo \"rc=$?\"");
    // The register totals 1,300.00 = 1000.00 + 200.00 + 100.00 and IGV 234.00 = 180.00 + 36.00 +
    // 18.00, the demo purchase plus both imports.
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
    std::string purchases = pdfText(dir.file("salida/iccom.pdf"));
    for (const char* shown : {"236.00", "118.00", "SUMINISTROS DEL SUR", "1,180.00"})
        EXPECT_NE(purchases.find(shown), std::string::npos) << shown << "\n" << purchases;
}

}  // namespace

namespace {

// The Qt windows draw the register dialog and the register screen IMPLIBRO with its ten
// captions and totals.
TEST_F(RegisterScreens, TheQtWindowsDrawTheRegisterDialogAndScreen) {
    // One snapshot is taken while the register dialog is up and another after 175 opens the
    // screen. 240 then closes the screen.
    company.sf.script(
        {"snapshot " + file("seleimp99.png"), "press 175", "snapshot " + file("implibro.png"), "press 240"});
    // The Qt renderer is installed after the script and before the run, so both snapshots are
    // drawn by Qt.
    ui::qt::installRenderer(company.sf.backend());
    // The purchases register is called directly rather than through the menu.
    reports::R_LC2(ctx());
    company.sf.backend().finish();
    ASSERT_TRUE(company.sf.backend().ok()) << company.sf.backend().failures().front();
    for (const char* name : {"seleimp99.png", "implibro.png"}) {
        // drawn: wider than 200 and not one colour
        EXPECT_TRUE(reports_test::drawn(file(name), 200)) << name;
    }
}

}  // namespace

// ---------------------------------------------------------------- the assistant's documents

namespace {

// Documents written by the purchase and sale assistant itself (its computation, then what its
// form's OK does) appear in their registers with the figures of the form, and each register's
// tax total is the month's movement of its tax account.
class AssistantDocuments : public ::testing::Test {
protected:
    // The company opens in February with PIMP4 at 0.10 and three parties. The assistant's
    // parameters are read last, after PIMP4 is set.
    void SetUp() override {
        ASSERT_TRUE(company.ok());
        app::setWorkingMonth(ctx(), 2);
        vouchers_test::setParameter(ctx(), "PIMP4", Value(D("0.10")));
        setParty(ctx(), kAndina, {{"RS", "DISTRIBUIDORA ANDINA S.A.C."}, {"TDOC", "6"}});
        setParty(ctx(), kCliente, {{"RS", "COMERCIAL DEL SUR S.A."}, {"TDOC", "6"}});
        setParty(ctx(), kTorres, {{"RS", "TORRES VEGA LUIS"}, {"TDOC", "6"}});
        p = vouchers::AssistantParameters::read(ctx());
    }
    app::Context& ctx() { return company.ctx(); }

    // Writes one document as voucher `number` of the origin of its kind, dated 10/02/2026.
    void write(vouchers::AssistantKind kind, const char* doc, const char* numero, const char* rut,
               std::vector<std::pair<const char*, const char*>> parts, int number) {
        const std::string origin = kind == vouchers::AssistantKind::Purchases ? p.ORIGEN1
                                   : kind == vouchers::AssistantKind::Sales   ? p.ORIGEN2
                                                                              : p.ORIGEN3;
        ctx().ARRTO = {origin + " ORIGEN"};
        ctx().CTO = 1;
        ctx().voucher.NCOMP = number;
        ctx().voucher.CFECHA = *store::Date::fromDtos("20260210");
        ctx().voucher.NTC = D("3.5");
        vouchers::AssistantForm f = vouchers::startForm(ctx(), kind);
        f.W_DOC = doc;
        f.WNUMERO = numero;
        // The number is padded to 20 characters, the width that splitNumber expects.
        f.WNUMERO.resize(20, ' ');
        f.W_RUT = rut;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // Here each pair is amount first, then account, which is the opposite of
            // Document::parts.
            f.W_MONTO[i] = D(parts[i].first);
            f.W_PLAN[i] = parts[i].second;
        }
        // The taxes must be computed before the form is accepted, so that the accepted document
        // carries them.
        vouchers::computeTaxes(f, p);
        const platform::Status s = vouchers::acceptDocument(ctx(), f, p);
        ASSERT_TRUE(s.ok()) << s.message();
    }

    // Always the monthly, local run in the first order.
    std::vector<std::string> compute(const reports::Declaration& d, const std::vector<std::string>& fields) {
        reports::Choice c;
        c.form = 1;
        c.currency = 1;
        c.period = 1;
        reports::Run run(ctx(), c);
        reports::compute(d, run);
        return reports_test::workTable(ctx(), d.workTable, fields, d.index);
    }

    // February's local movement, debit minus credit.
    Decimal movement(const std::string& account) {
        return vouchers_test::accumulator(ctx(), account, "DEBE02") -
               vouchers_test::accumulator(ctx(), account, "HABER02");
    }

    vouchers_test::DemoCompany company;
    vouchers::AssistantParameters p;
};

TEST_F(AssistantDocuments, AppearInTheirRegisters) {
    using K = vouchers::AssistantKind;
    write(K::Purchases, "01", "F001-00000123", kAndina, {{"1000.00", "6011"}}, 1);
    // The two parts add up to 102.25 + 50.00 = 152.25, one taxed base on a single register row.
    write(K::Purchases, "01", "F001-00000124", kAndina, {{"102.25", "6011"}, {"50.00", "6031"}}, 2);
    write(K::Purchases, "07", "F001-00000009", kAndina, {{"100.00", "6011"}}, 3);
    // 1000.00 + 500.00 = 1500.00 on two income accounts gives one sales row with 1500 x 0.18 =
    // 270.00.
    write(K::Sales, "01", "F001-00000501", kCliente, {{"1000.00", "7011"}, {"500.00", "7012"}}, 1);
    write(K::Fees, "02", "E001-15", kTorres, {{"1501.00", "6321"}}, 1);
    write(K::Fees, "02", "E001-16", kTorres, {{"1500.00", "6321"}}, 2);

    EXPECT_EQ(
        compute(reports::purchasesRegister(1), {"VOU", "DOC", "SERIE", "NUMERO", "RUT", "NETO1", "IVA1", "TOTAL"}),
        (std::vector<std::string>{"1|01|F001|00000123|" + std::string(kAndina) + "|1000.00|180.00|1180.00",
                                  // 152.25 x 0.18 = 27.405, half away from zero
                                  "2|01|F001|00000124|" + std::string(kAndina) + "|152.25|27.41|179.66",
                                  // the credit note subtracts
                                  "3|07|F001|00000009|" + std::string(kAndina) + "|-100.00|-18.00|-118.00"}));
    EXPECT_EQ(ctx().T_IVA1, D("189.41"));
    // 180.00 + 27.41 - 18.00 = 189.41, which is also the February movement of the purchases tax
    // account.
    EXPECT_EQ(ctx().T_IVA1, movement(p.VALIVAC));

    EXPECT_EQ(compute(reports::salesRegister(1), {"VOU", "DOC", "NUMERO", "RUT", "NETO1", "IVA1", "TOTAL"}),
              (std::vector<std::string>{"1|01|00000501|" + std::string(kCliente) + "|1500.00|270.00|1770.00"}));
    EXPECT_EQ(ctx().T_IVA1, -movement(p.VALIVAV));

    // the retention above 1,500.00 only; the payable net of it
    EXPECT_EQ(compute(reports::feesRegister(ctx()), {"VOU", "NUMERO", "NETO1", "IH", "TOTAL"}),
              (std::vector<std::string>{"1|E001-15|1350.90|150.10|1501.00", "2|E001-16|1500.00|0.00|1500.00"}));
    EXPECT_EQ(ctx().T_NETO[2], -movement(p.VALIH));
    // The check runs once all six documents are written and the three registers are computed.
    vouchers_test::expectRebuildEqual(ctx());
}

}  // namespace
