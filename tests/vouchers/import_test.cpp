// The import of electronic documents: for a table of documents (an invoice in soles, one in
// dollars, exonerated and unaffected values, a credit and a debit note with their reference, a
// sales receipt to a person, ICBPER, a detraction) the voucher imported equals, field by field,
// the voucher the assistant writes when the same figures are typed into its form; what keeps a
// document out (not the company's, in the books already, twice in the selection, figures that
// do not add up, another month, an unknown currency, no account) and that nothing of it is
// written; reading a folder and a ZIP with hostile files (not XML, an entity bomb, a huge file, a
// ZIP entry named "../", a link out of the folder), each told by name; and the screen from the
// menu through the script face: the consultation's rows, the counterparty created with consent,
// and the same folder imported twice writing nothing the second time.
#include "vouchers/import.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "app/company.h"
#include "app/startup.h"
#include "fixture.h"
#include "masters/operations.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "store/store.h"
#include "ubl_samples.h"
#include "ui/backend.h"
#include "ui/qt/qt_backend.h"
#include "vouchers/entry.h"
#include "vouchers/operations.h"

// Declared here so that posix_spawn below can hand this process's own environment to each importer
// it starts.
extern char** environ;

namespace vouchers_test {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, because
// the failed stream yields an empty iterator range. It reads each station's output and the ZIP
// that is patched in place.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Set as the RUC parameter in SetUp. A document where neither the issuer nor the customer carries
// it is refused ("ajeno"). A document the company issues goes to origin 02 as a sale.
const char* const kCompany = "20100070970";  // the customer of the samples
// Registered as a counterparty in SetUp, so default samples from this supplier are not flagged as
// a new counterparty in the Import fixture.
const char* const kSupplier = "20509876542";
// Never registered by SetUp. It serves as a foreign customer, an unknown supplier and the stranger
// both stations create.
const char* const kOtherClient = "20131312955";

// Each test starts with a demo company. The company has the supplier registered, one exchange-rate
// row for 15/01/2026, its own RUC as a parameter, and an empty "comprobantes" folder for the
// documents a test writes.
class Import : public ::testing::Test {
protected:
    void SetUp() override {
        // Fails at once if the demo company did not open, before anything is written into its
        // store.
        ASSERT_TRUE(co.ok());
        addCounterparty(ctx(), kSupplier);
        // Only 15/01/2026 gets a rate. A dollar document dated any other day finds none and is
        // refused ("dolares_sin_cambio" uses 16/01/2026).
        ctx().store.in("tc", [&](store::WorkArea& tc) {
            // The three puts that follow go to the record added here, and unlock releases it
            // inside the same work-area call.
            ASSERT_TRUE(store::ADD_REC(ctx().store, -1));
            tc.put("FECHA", Value(store::Date::fromText("15/01/2026")));
            tc.put("TC", Value(D("3.08")));
            tc.put("TV", Value(D("3.10")));
            tc.unlock();
        });
        // Set after the rate and the counterparty. checkDocuments compares each document's issuer
        // and customer with this value.
        setParameter(ctx(), "RUC", Value(std::string(kCompany)));
        // The folder lives in the start folder, and that same start folder holds files such as
        // "fuera.xml" or "zz". The hostile-file test uses this to check that nothing lands one
        // level above the folder.
        folder = co.sf.file("comprobantes");
        fs::create_directories(folder);
    }
    app::Context& ctx() { return co.ctx(); }

    void write(const std::string& name, const std::string& bytes) {
        testsupport::writeFile(folder + "/" + name, bytes);
    }

    // The first account is the one purchase amounts go to, as the form cases type 6011. The second
    // is the one sales use, as the receipt case types 7011. The third is left empty. An all-empty
    // ImportAccounts leaves every row without an account.
    const vouchers::ImportAccounts accounts{"6011", "7011", ""};

    // Reading comes before checking. On a read failure the test is marked failed and no rows are
    // returned, so the caller's size assertion stops the test instead of indexing an empty vector.
    std::vector<vouchers::ImportRow> check(const std::string& path) {
        auto read = vouchers::readDocuments(path);
        EXPECT_TRUE(read.ok()) << read.message();
        return read.ok() ? vouchers::checkDocuments(ctx(), read.value(), accounts) : std::vector<vouchers::ImportRow>{};
    }

    // Plays the voucher screen; the script must run to its end.
    void play(const std::vector<std::string>& lines) {
        // The script is queued on the backend before P_VOU runs. Every dialog the screen opens is
        // answered from it in order, and finish reports steps left over or not met.
        co.sf.script(lines);
        vouchers::P_VOU(ctx());
        co.sf.backend().finish();
        std::string failures;
        // All failures are joined into one message, so a broken step and every step after it show
        // up in a single report.
        for (const auto& f : co.sf.backend().failures()) failures += f + "\n";
        EXPECT_TRUE(co.sf.backend().ok()) << failures;
    }

    // Every field of every line of a voucher but its number, one text per line.
    std::vector<std::string> wholeLines(const std::string& origin, int number) {
        // Lines of one voucher are collected by seeking its key in order 1 and walking forward.
        // The walk stops at the first record of another voucher, so it relies on that order
        // keeping a voucher's lines together.
        std::vector<std::string> r;
        // The first argument "01" is the same prefix the loop below compares with MESV followed by
        // T.
        const std::string key = vouchers::voucherKey("01", origin, number);
        ctx().store.in("vou", [&](store::WorkArea& vou) {
            vouchers::KeepCursor keep(vou);
            // Scopes are cleared so that lines are not hidden by a filter a screen may have left
            // on the work area.
            vou.clearScopes();
            vou.setOrder(1);
            for (bool on = vou.seek(Value(key), false); on && !vou.eof(); vou.skip()) {
                // The walk ends either when the MESV and T pair no longer spells "01" plus the
                // origin, or when VOU changes. For origin "01" and number 2 it reads every record
                // keyed "01","01",2 and stops at voucher 3.
                if (vou.text("MESV") + vou.text("T") != "01" + origin || vou.num("VOU") != Decimal(number)) break;
                std::string s;
                for (const store::FieldInfo& f : vou.fields())
                    if (f.name != "VOU") s += f.name + "=" + app_test::trim(vou.get(f.name).toDisplay()) + " ";
                r.push_back(s);
            }
        });
        return r;
    }
    int lineCount() {
        // Every line of every voucher is counted, with scopes cleared. A default sample imported
        // alone adds 3, which the duplicate tests rely on.
        int n = 0;
        ctx().store.in("vou", [&](store::WorkArea& vou) {
            vouchers::KeepCursor keep(vou);
            vou.clearScopes();
            for (vou.goTop(); !vou.eof(); vou.skip()) ++n;
        });
        return n;
    }

    DemoCompany co;
    std::string folder;
};

// ---------------------------------------------------------------- equal to the form

// The same document typed into the assistant's form.
struct Typed {
    // The defaults describe the default UblSample typed by hand. That sample is F001-123 from the
    // registered supplier, dated 15/01/2026, a 1,000.00 base with 180.00 IGV, as the screen rows
    // show.
    std::string origin = "01 COMPRAS";
    std::string currency = "S", doc = "01", numero, rut = kSupplier, due = "15/01/2026";
    // Each part fills one pair of an amount field and its account field, in order. An empty amount
    // leaves that slot untouched, which is how icbper reaches the third slot.
    std::vector<std::pair<std::string, std::string>> parts;  // amount, account (amounts 1 to 3)
    // Typed after every amount and account and before the glosa, in the order given.
    std::vector<std::pair<int, std::string>> figures;        // field, value typed after the amounts
    std::string glosa = "PROVEEDOR DEL NORTE S.A.C.";
    std::string refType, refNumber, refDate;
};

struct EqualCase {
    const char* name;
    UblSample sample;
    Typed typed;
    // Searched for as a substring of the row's state, so "contraparte nueva" matches "Listo;
    // contraparte nueva".
    const char* note;  // a note the consultation gives, "" for none
};

class ImportEqualsTheForm : public Import, public ::testing::WithParamInterface<EqualCase> {};

std::vector<std::string> typing(const Typed& t) {
    // The script chooses the origin and date, opens a new voucher and the assistant, then fills
    // the header. Currency and document type are typed before the number and the RUT, and the due
    // date is typed last.
    std::vector<std::string> l = {"choose \"" + t.origin + "\" in 179",
                                  "type 15/01/2026 into 178",
                                  "focus 179",
                                  "press 175",
                                  "press 185",
                                  "expect dialog ASISTENTE",
                                  "type 15/01/2026 into 187",
                                  "focus 177",
                                  "type " + t.currency + " into 177",
                                  "type " + t.doc + " into 189",
                                  "type " + t.numero + " into 181",
                                  "type " + t.rut + " into 174",
                                  "focus 188",
                                  "type " + t.due + " into 188"};
    // Part i goes to amounts[i] with its account in accountFields[i]. Three pairs exist, and each
    // case uses at most three parts.
    const int amounts[] = {179, 178, 180}, accountFields[] = {184, 185, 191};
    for (std::size_t i = 0; i < t.parts.size(); ++i) {
        // A blank amount skips both its amount and its account, so the slot keeps whatever the
        // form put there.
        if (t.parts[i].first.empty()) continue;
        l.push_back("type \"" + t.parts[i].first + "\" into " + std::to_string(amounts[i]));
        l.push_back("focus " + std::to_string(accountFields[i]));
        l.push_back("type \"" + t.parts[i].second + "\" into " + std::to_string(accountFields[i]));
    }
    for (const auto& [field, value] : t.figures) l.push_back("type \"" + value + "\" into " + std::to_string(field));
    l.push_back("type \"" + t.glosa + "\" into 194");
    // The reference number is typed only together with a reference type. The reference date is
    // typed on its own, so the debit note gets type and number with no date.
    if (!t.refType.empty()) {
        l.push_back("type " + t.refType + " into 119");
        l.push_back("type " + t.refNumber + " into 121");
    }
    if (!t.refDate.empty()) l.push_back("type " + t.refDate + " into 133");
    // the document is in the books already (imported): the form warns and writes
    for (const char* s : {"press 175", "expect message \"DOCUMENTO DUPLICADO EN LIBROS\"", "answer OK",
                          "expect dialog APUNTES", "press 240", "press 176"})
        l.push_back(s);
    return l;
}

// A document from the table is imported into voucher 1 of its origin, and then the same figures
// are typed into voucher 2. Every field of every line, except the voucher number, must match, and
// rebuilding the books must give the same result as what was written.
TEST_P(ImportEqualsTheForm, LineByLineAndFieldByField) {
    const EqualCase& c = GetParam();
    write("doc.xml", ublXml(c.sample));
    std::vector<vouchers::ImportRow> rows = check(folder);
    ASSERT_EQ(rows.size(), 1u);
    // The state is shown on failure so that a refused case reports why it was not ready.
    ASSERT_TRUE(rows[0].importable()) << rows[0].state();
    if (*c.note) {
        EXPECT_NE(rows[0].state().find(c.note), std::string::npos) << rows[0].state();
    }
    // The third argument is true so that a new counterparty, such as the receipt's customer, is
    // created and the case does not stop at consent.
    const vouchers::ImportOutcome out = vouchers::importRows(ctx(), rows, true);
    EXPECT_EQ(out.imported, 1);
    // front() is only evaluated when the expectation fails, which means failures is not empty at
    // that point.
    EXPECT_TRUE(out.failures.empty()) << out.failures.front();
    EXPECT_TRUE(rows[0].imported);

    // typed by hand into the next voucher of the origin
    play(typing(c.typed));
    // The two-character origin code, for example "01" from "01 COMPRAS".
    const std::string origin = c.typed.origin.substr(0, 2);
    const std::vector<std::string> imported = wholeLines(origin, 1), typed = wholeLines(origin, 2);
    // Without this guard, two empty voucher reads would compare equal and pass.
    ASSERT_FALSE(imported.empty());
    EXPECT_EQ(imported, typed);
    expectRebuildEqual(ctx());
}

// Starts from the default sample and applies only the case's edits, so each case lists just what
// differs.
UblSample sample(std::function<void(UblSample&)> f) {
    UblSample s;
    f(s);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ImportEqualsTheForm,
    ::testing::Values(
        EqualCase{"factura_soles", UblSample{}, Typed{.numero = "F001-123", .parts = {{"1000", "6011"}}}, ""},
        EqualCase{"factura_dolares", sample([](UblSample& s) {
                      s.id = "F001-124";
                      // Amounts are typed in dollars ("D") while the rate row of 15/01/2026 lets
                      // the voucher convert. The 100.00 base with 18.00 IGV makes the 118.00
                      // total.
                      s.currency = "USD";
                      s.subtotals = {{"1000", "100.00", "18.00"}};
                      s.total = "118.00";
                      s.due = "2026-02-14";
                  }),
                  Typed{.currency = "D", .numero = "F001-124", .due = "14/02/2026", .parts = {{"100", "6011"}}}, ""},
        EqualCase{"exonerada_e_inafecta", sample([](UblSample& s) {
                      s.id = "F001-125";
                      // Base 100.00 with 18.00 IGV, exonerated 50.00 and unaffected 30.50 add up
                      // to the 198.50 total. The form gets the 50.00 and the 30.50 together as
                      // 80.50 in the second amount.
                      s.subtotals = {{"1000", "100.00", "18.00"}, {"9997", "50.00", "0"}, {"9998", "30.50", "0"}};
                      s.total = "198.50";
                  }),
                  Typed{.numero = "F001-125",
                        .parts = {{"100", "6011"}, {"80.50", "6011"}},
                        .figures = {{198, "100"}, {192, "18"}, {182, "80.50"}}},
                  ""},
        EqualCase{"nota_de_credito", sample([](UblSample& s) {
                      // A credit note references F001-123. Its reference date 2026-01-10 is typed
                      // into the form as 10/01/2026 with reference type 01.
                      s.root = "CreditNote";
                      s.id = "FC01-7";
                      s.refId = "F001-123";
                      s.refDate = "2026-01-10";
                      s.subtotals = {{"1000", "100.00", "18.00"}};
                      s.total = "118.00";
                  }),
                  Typed{.doc = "07",
                        .numero = "FC01-7",
                        .parts = {{"100", "6011"}},
                        .refType = "01",
                        .refNumber = "F001-123",
                        .refDate = "10/01/2026"},
                  ""},
        EqualCase{
            "nota_de_debito", sample([](UblSample& s) {
                // A debit note with reference type and number but no reference date, so the typing
                // leaves that field out. 50.00 plus 9.00 IGV makes the 59.00 total.
                s.root = "DebitNote";
                s.id = "FD01-2";
                s.refId = "F001-123";
                s.subtotals = {{"1000", "50.00", "9.00"}};
                s.total = "59.00";
            }),
            Typed{.doc = "08", .numero = "FD01-2", .parts = {{"50", "6011"}}, .refType = "01", .refNumber = "F001-123"},
            ""},
        // a receipt the company issued to a person: a sale, the person created from the document
        EqualCase{"boleta_de_venta", sample([](UblSample& s) {
                      // The company is the issuer here, so the document is a sale into origin 02
                      // with account 7011. The customer is a person with document type 1, and the
                      // glosa is the customer's name. The person is not registered yet, so the row
                      // notes a new counterparty.
                      s.type = "03";
                      s.id = "B001-55";
                      s.supplierId = kCompany;
                      s.supplierName = "EMPRESA DEMO S.A.";
                      s.customerType = "1";
                      s.customerId = "45678912";
                      s.customerName = "PEREZ QUISPE JUAN";
                      s.subtotals = {{"1000", "100.00", "18.00"}};
                      s.total = "118.00";
                  }),
                  Typed{.origin = "02 VENTAS",
                        .doc = "03",
                        .numero = "B001-55",
                        .rut = "45678912",
                        .parts = {{"100", "7011"}},
                        .glosa = "PEREZ QUISPE JUAN"},
                  "contraparte nueva"},
        EqualCase{"icbper", sample([](UblSample& s) {
                      s.id = "F001-126";
                      // The extra subtotal adds 0.50, so 118.00 becomes 118.50. In the form that
                      // 0.50 goes in the third amount, with the second slot left blank.
                      s.subtotals = {{"1000", "100.00", "18.00"}, {"7152", "2", "0.50"}};
                      s.total = "118.50";
                  }),
                  Typed{.numero = "F001-126",
                        .parts = {{"100", "6011"}, {"", ""}, {"0.50", "6011"}},
                        .figures = {{198, "100"}, {192, "18"}, {197, "0.50"}}},
                  ""},
        EqualCase{"detraccion", sample([](UblSample& s) {
                      s.id = "F001-200";
                      // 12% of the 1,180.00 total is 141.60. The consultation must state code,
                      // percent and amount, yet the voucher must still equal the plain typed
                      // invoice.
                      s.detractionCode = "037";
                      s.detractionPercent = "12.00";
                      s.detractionAmount = "141.60";
                  }),
                  Typed{.numero = "F001-200", .parts = {{"1000", "6011"}}}, "detracción 037 12% 141.60"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- what is kept out

struct RefusedCase {
    // The expected message is searched as a substring of the row's state.
    const char* name;
    UblSample sample;
    const char* problem;
};

class ImportRefuses : public Import, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ImportRefuses, TellsWhyAndWritesNothing) {
    const RefusedCase& c = GetParam();
    write("doc.xml", ublXml(c.sample));
    std::vector<vouchers::ImportRow> rows = check(folder);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].importable());
    // The state, not just the refusal, is checked, so each case proves the specific reason it was
    // kept out.
    EXPECT_NE(rows[0].state().find(c.problem), std::string::npos) << rows[0].state();
    // Lines are counted before and after, so even a forced import of a refused row must leave the
    // books untouched.
    const int before = lineCount();
    const vouchers::ImportOutcome out = vouchers::importRows(ctx(), rows, true);
    EXPECT_EQ(out.imported, 0);
    EXPECT_EQ(lineCount(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportRefuses,
    ::testing::Values(
        RefusedCase{"ajeno", sample([](UblSample& s) { s.customerId = kOtherClient; }),
                    "no es de la empresa: ni el emisor (20509876542) ni el cliente (20131312955) tienen su RUC "
                    "20100070970"},
        RefusedCase{"no_suma", sample([](UblSample& s) { s.total = "1180.10"; }),
                    "los importes suman 1180.00 y el total es 1180.10"},
        RefusedCase{"igv_ajeno", sample([](UblSample& s) {
                        // 100.00 is 10% of 1,000.00, while 18% would be 180.00. The parts and
                        // total agree with each other, so the only reason left is the IGV rate.
                        s.subtotals = {{"1000", "1000.00", "100.00"}};
                        s.total = "1100.00";
                    }),
                    "el IGV 100.00 no es el 18% de la base 1000.00"},
        RefusedCase{"otro_mes", sample([](UblSample& s) { s.date = "2026-02-01"; }),
                    "su fecha 01/02/2026 no es del mes de trabajo"},
        RefusedCase{"euros", sample([](UblSample& s) { s.currency = "EUR"; }), "la moneda EUR no es soles ni dólares"},
        RefusedCase{"dolares_sin_cambio", sample([](UblSample& s) {
                        s.currency = "USD";
                        s.date = "2026-01-16";
                    }),
                    "no hay tipo de cambio del 16/01/2026"},
        RefusedCase{"ruc_malo", sample([](UblSample& s) { s.supplierId = "20509876543"; }),
                    "el RUC 20509876543 no es válido"},
        RefusedCase{"ilegible", sample([](UblSample& s) { s.date = "ayer"; }), "doc.xml: el elemento cbc:IssueDate"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Import, ADocumentInTheBooksOrTwiceInTheSelectionIsWrittenOnce) {
    write("a.xml", ublXml(UblSample{}));
    // Same bytes, same document. The second row is marked repeated within the selection, while the
    // first stays ready.
    write("b.xml", ublXml(UblSample{}));  // the same document again
    std::vector<vouchers::ImportRow> rows = check(folder);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].importable());
    EXPECT_EQ(rows[1].state(), "está repetido en lo elegido");
    EXPECT_EQ(vouchers::importRows(ctx(), rows, true).imported, 1);
    const int after = lineCount();
    // One default invoice writes 3 lines, so 3 proves the repeat added nothing.
    EXPECT_EQ(after, 3);
    // Checking the folder again now finds the first document in the books, and a second import
    // writes nothing.
    rows = check(folder);
    EXPECT_EQ(rows[0].state(), "ya está en los libros");
    EXPECT_EQ(vouchers::importRows(ctx(), rows, true).imported, 0);
    EXPECT_EQ(lineCount(), after);
}

TEST_F(Import, ADocumentWrittenMeanwhileIsNotWrittenAgain) {
    write("a.xml", ublXml(UblSample{}));
    // again is a copy of the rows checked before anything was written, so it still calls the
    // document ready.
    std::vector<vouchers::ImportRow> rows = check(folder), again = rows;
    EXPECT_EQ(vouchers::importRows(ctx(), rows, true).imported, 1);
    // checked before the first import wrote it: the books are looked at again before writing
    const vouchers::ImportOutcome second = vouchers::importRows(ctx(), again, true);
    EXPECT_EQ(second.imported, 0);
    ASSERT_EQ(second.failures.size(), 1u);
    EXPECT_EQ(second.failures[0],
              "a.xml: no se importó: ya está en los libros, otra estación lo registró mientras tanto.");
    EXPECT_EQ(lineCount(), 3);
}

// ---------------------------------------------------------------- two stations

pid_t spawnImporter(const std::string& start, const std::string& folder, const std::string& ready,
                    const std::string& go, const std::string& output) {
    // The helper's path comes from the build as QRX_IMPORTER. Its arguments are the start folder,
    // the literal "C:\\QRX2012", the folder to import, the file it creates once it has checked,
    // and the file it waits for before writing.
    std::vector<std::string> args = {QRX_IMPORTER, start, "C:\\QRX2012", folder, ready, go};
    std::vector<char*> argv;
    // The argv pointers point into args, which outlives the spawn call.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output is redirected to the output file, truncated, so each station's
    // report can be read back line by line.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, QRX_IMPORTER, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// True once the file exists; false when the child ended first or a minute went by.
bool waitForFile(const std::string& file, pid_t child) {
    // 3000 tries at 20 ms each give up to a minute. WNOHANG lets the loop notice a child that
    // ended before creating the file.
    for (int i = 0; i < 3000; ++i) {
        if (fs::exists(file)) return true;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int exitStatus(pid_t pid) {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    // A normal exit gives its code, and a child killed by a signal gives 128 plus the signal
    // number, so a crash never reads as 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Two stations import overlapping folders of the same documents at the same time, both having
// checked every document before either writes (and both waiting for the origin's lock with the
// same first document): each document is written once, into one voucher, by one station, and
// the other station is told, by file, that it was written meanwhile. A supplier both stations
// create is created once.
TEST_F(Import, TwoStationsImportingTheSameDocumentsWriteEachOnce) {
    // Purchases from the registered supplier differ only in their number, F001-n.
    auto purchase = [](int n) { return sample([n](UblSample& s) { s.id = "F001-" + std::to_string(n); }); };
    // Sales issued by the company to the registered supplier go to origin 02.
    auto sale = [](int n) {
        return sample([n](UblSample& s) {
            s.id = "F900-" + std::to_string(n);
            s.supplierId = kCompany;
            s.supplierName = "EMPRESA DEMO S.A.";
            s.customerId = kSupplier;
            s.customerName = "PROVEEDOR DEL NORTE S.A.C.";
        });
    };
    // A purchase from an unregistered supplier. It is in both folders, so both stations would
    // create it.
    const UblSample stranger = sample([](UblSample& s) {
        s.id = "F050-1";
        s.supplierId = kOtherClient;
        s.supplierName = "SERVICIOS GENERALES S.A.";
    });
    std::map<std::string, UblSample> documents = {{"X01.xml", stranger}};
    // Two-digit names such as "P03.xml" keep the file order and let stoi read the number back.
    for (int n = 1; n <= 12; ++n) documents.emplace((n < 10 ? "P0" : "P") + std::to_string(n) + ".xml", purchase(n));
    for (int n = 1; n <= 3; ++n) documents.emplace("S0" + std::to_string(n) + ".xml", sale(n));
    const std::string a = co.sf.file("estacion-a"), b = co.sf.file("estacion-b");
    fs::create_directories(a);
    fs::create_directories(b);
    std::set<std::string> inA, inB, overlap;
    for (const auto& [name, doc] : documents) {
        const int n = name[0] == 'X' ? 0 : std::stoi(name.substr(1, 2));
        // A gets X01, P01 to P08 and S01 to S02. B gets X01, P01 to P02, P07 to P12 and S02 to
        // S03. The overlap is X01, P01, P02, P07, P08 and S02, which is 6 files.
        const bool toA = name[0] == 'X' || (name[0] == 'P' ? n <= 8 : n <= 2);
        const bool toB = name[0] == 'X' || (name[0] == 'P' ? n <= 2 || n >= 7 : n >= 2);
        // The comma operator writes the file and records its name in one statement.
        if (toA) testsupport::writeFile(a + "/" + name, ublXml(doc)), inA.insert(name);
        if (toB) testsupport::writeFile(b + "/" + name, ublXml(doc)), inB.insert(name);
        if (toA && toB) overlap.insert(name);
    }
    ASSERT_EQ(overlap.size(), 6u);

    // This station holds the record of the purchases origin while the others start, so that both
    // wait for its lock with their first document, the same one (P01.xml), found not in the books.
    store::WorkArea& to = ctx().store.select("to");
    to.clearScopes();
    to.setOrder(1);
    ASSERT_TRUE(to.seek(Value(std::string("01")), false));
    ASSERT_TRUE(store::REC_LOCK(ctx().store, -1));
    const std::string go = co.sf.file("siga");
    const pid_t pa = spawnImporter(co.sf.path(), a, co.sf.file("lista-a"), go, co.sf.file("salida-a"));
    const pid_t pb = spawnImporter(co.sf.path(), b, co.sf.file("lista-b"), go, co.sf.file("salida-b"));
    // Both ready files must exist before "siga" is written, so neither child starts writing while
    // the other is still checking.
    EXPECT_TRUE(waitForFile(co.sf.file("lista-a"), pa));
    EXPECT_TRUE(waitForFile(co.sf.file("lista-b"), pb));
    testsupport::writeFile(go, "");
    // The pause gives both children time to reach the lock before it is released.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    to.unlock();
    EXPECT_EQ(exitStatus(pa), 0);
    EXPECT_EQ(exitStatus(pb), 0);
    // The store is closed so that what the children wrote is read from disk when it is opened
    // again.
    ctx().store.closeAll();  // what the stations wrote, read as a fresh opening does

    // What each station says it did.
    std::map<std::string, std::string> writtenBy, voucherOf;     // file -> station, file -> "origin number"
    std::map<std::string, std::set<std::string>> toldMeanwhile;  // station -> files
    for (const char* station : {"a", "b"}) {
        std::istringstream out(slurp(co.sf.file(std::string("salida-") + station)));
        for (std::string line; std::getline(out, line);) {
            std::istringstream words(line);
            std::string what, file, origin, number;
            // An "importado" line continues with origin and voucher number. A "falla" line carries
            // the file name with a trailing colon, which is dropped when the name is recorded.
            words >> what >> file;
            if (what == "importado") {
                words >> origin >> number;
                // emplace returns false on a second insert, which would mean both stations
                // reported writing the same file.
                EXPECT_TRUE(writtenBy.emplace(file, station).second) << file << " written by both stations";
                voucherOf[file] = origin + " " + number;
            } else if (what == "falla" &&
                       line == "falla " + file +
                                   " no se importó: ya está en los libros, otra estación lo registró mientras tanto.") {
                toldMeanwhile[station].insert(file.substr(0, file.size() - 1));
            } else {
                // Any other line, such as a failure for another reason, fails the test with the
                // station's own text.
                ADD_FAILURE() << station << ": " << line;
            }
        }
    }
    // All 16 documents, the stranger included, must be reported written by exactly one station.
    EXPECT_EQ(writtenBy.size(), documents.size());
    for (const auto& [name, doc] : documents) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(writtenBy.count(name));
        // the station that did not write a document of its folder was told the other one did
        const bool otherHadIt = writtenBy[name] == "a" ? inB.count(name) : inA.count(name);
        const std::string other = writtenBy[name] == "a" ? "b" : "a";
        // The station that did not write a document is told about it only if the document was also
        // in its folder. The writer is never told about its own document.
        EXPECT_EQ(toldMeanwhile[other].count(name), otherHadIt ? 1u : 0u);
        EXPECT_EQ(toldMeanwhile[writtenBy[name]].count(name), 0u);
    }
    // Each overlapping document is told to exactly one station, so the reports add up to 6.
    EXPECT_EQ(toldMeanwhile["a"].size() + toldMeanwhile["b"].size(), overlap.size());

    // What the books hold: each document in one voucher, the one its station told, with one
    // register line; the vouchers numbered 1 up without gaps in each origin.
    ASSERT_TRUE(app::openCompany(ctx()));
    std::map<std::string, std::set<std::string>> vouchersOf;  // number -> "origin number"
    std::map<std::string, int> registerLines;
    std::map<std::string, std::set<int>> numbers;
    ctx().store.in("vou", [&](store::WorkArea& vou) {
        vou.clearScopes();
        vou.setOrder(0);
        for (vou.goTop(); !vou.eof(); vou.skip()) {
            // NUMERO holds the document's own number (such as F001-3), which is how the books are
            // matched with doc.id.
            const std::string numero = app_test::trim(vou.text("NUMERO"));
            const int voucher = static_cast<int>(vou.num("VOU").toInt());
            vouchersOf[numero].insert(vou.text("T") + " " + std::to_string(voucher));
            numbers[vou.text("T")].insert(voucher);
            // A line with a non-blank TL is counted as the document's register line, and each
            // document must have exactly one.
            if (!app_test::trim(vou.text("TL")).empty()) ++registerLines[numero];
        }
    });
    for (const auto& [name, doc] : documents) {
        SCOPED_TRACE(name);
        EXPECT_EQ(vouchersOf[doc.id], std::set<std::string>{voucherOf[name]});
        EXPECT_EQ(registerLines[doc.id], 1);
    }
    auto upTo = [](int n) {
        std::set<int> r;
        for (int i = 1; i <= n; ++i) r.insert(i);
        return r;
    };
    // Origin 01 holds 12 purchases plus the stranger's, which gives vouchers 1 to 13. Origin 02
    // holds the 3 sales. A gap or repeat would show two stations taking the same or a lost number.
    EXPECT_EQ(numbers["01"], upTo(13));
    EXPECT_EQ(numbers["02"], upTo(3));
    int strangers = 0;
    ctx().store.in("pc", [&](store::WorkArea& pc) {
        pc.clearScopes();
        pc.setOrder(0);
        // The stranger's RUC must appear in exactly one counterparty, although both stations found
        // it missing.
        for (pc.goTop(); !pc.eof(); pc.skip()) strangers += app_test::trim(pc.text("RUT")) == kOtherClient;
    });
    EXPECT_EQ(strangers, 1);
    expectRebuildEqual(ctx());
}

TEST_F(Import, AnUnknownSupplierIsCreatedOnlyWithConsent) {
    write("a.xml", ublXml(sample([](UblSample& s) {
              s.supplierId = kOtherClient;
              s.supplierName = "SUPERINTENDENCIA NACIONAL";
          })));
    std::vector<vouchers::ImportRow> rows = check(folder);
    ASSERT_TRUE(rows[0].importable());
    EXPECT_TRUE(rows[0].newCounterparty);
    // Without consent the new supplier is not created, the document is not written, and the
    // failure names the missing counterparty.
    vouchers::ImportOutcome out = vouchers::importRows(ctx(), rows, false);
    EXPECT_EQ(out.imported, 0);
    ASSERT_EQ(out.failures.size(), 1u);
    EXPECT_EQ(out.failures[0], "a.xml: no se importó, su contraparte 20131312955 no existe.");
    EXPECT_EQ(lineCount(), 0);
    // The same rows with consent create the supplier and write the voucher.
    out = vouchers::importRows(ctx(), rows, true);
    EXPECT_EQ(out.imported, 1);
    ctx().store.in("pc", [&](store::WorkArea& pc) {
        pc.setOrder(1);
        ASSERT_TRUE(pc.seek(Value(std::string(kOtherClient)), false));
        EXPECT_EQ(app_test::trim(pc.text("RS")), "SUPERINTENDENCIA NACIONAL");
        // The created counterparty's key and CODIGO are both the RUC, with document type "6" and
        // the name from the document.
        EXPECT_EQ(app_test::trim(pc.text("CODIGO")), kOtherClient);
        EXPECT_EQ(pc.text("TDOC"), "6");
    });
    // The created supplier's balance is minus the sample's 1,180.00 total.
    EXPECT_EQ(balance(ctx(), kOtherClient, "SALDOS"), D("-1180.00"));
}

TEST_F(Import, ACounterpartyIsFoundByItsTaxNumberUnderAnotherCode) {
    // A counterparty keyed PROV001 whose CODIGO is set to the stranger's RUC.
    addCounterparty(ctx(), "PROV001");
    ctx().store.in("pc", [&](store::WorkArea& pc) {
        pc.setOrder(1);
        ASSERT_TRUE(pc.seek(Value(std::string("PROV001")), false));
        ASSERT_TRUE(store::REC_LOCK(ctx().store, -1));
        pc.put("CODIGO", Value(std::string(kOtherClient)));
        pc.unlock();
    });
    write("a.xml", ublXml(sample([](UblSample& s) { s.supplierId = kOtherClient; })));
    std::vector<vouchers::ImportRow> rows = check(folder);
    ASSERT_TRUE(rows[0].importable()) << rows[0].state();
    // It is found by its tax number, so it is not new, and the voucher form takes its code PROV001
    // instead of the RUC.
    EXPECT_FALSE(rows[0].newCounterparty);
    EXPECT_EQ(app_test::trim(rows[0].form.W_RUT), "PROV001");
}

TEST_F(Import, WithoutTheAccountOfTheAmountsNothingIsReady) {
    write("a.xml", ublXml(UblSample{}));
    auto read = vouchers::readDocuments(folder);
    ASSERT_TRUE(read.ok());
    // With no accounts at all, the first amount is the first thing reported.
    const auto rows = vouchers::checkDocuments(ctx(), read.value(), vouchers::ImportAccounts{});
    EXPECT_EQ(rows[0].state(), "el Monto 1 no tiene cuenta contable");
}

// ---------------------------------------------------------------- hostile files

TEST_F(Import, HostileFilesAreToldOneByOneAndNothingOutsideTheFolderIsRead) {
    write("bueno.xml", ublXml(UblSample{}));
    // Cut to its first 300 bytes, the document is not well-formed XML. The state gives the
    // parser's reason and line.
    write("roto.xml", ublXml(UblSample{}).substr(0, 300));
    // Neither XML nor ZIP, so it yields no row at all, and the expected list has no entry for it.
    write("nota.txt", "no es un comprobante");  // not read: neither XML nor ZIP
    // An entity expanding to six copies of another. The DTD alone refuses it before any expansion.
    write("bomba.xml",
          "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
          "<Invoice xmlns=\"" +
              vouchers::ubl::space("Invoice") + "\">&b;</Invoice>");
    // One byte over the limit is refused by size without being parsed.
    write("enorme.xml", std::string(vouchers::ubl::kMaxDocumentBytes + 1, ' '));
    // a document outside the folder, reached by a link: never read
    const std::string outside = co.sf.file("fuera.xml");
    testsupport::writeFile(outside, ublXml(sample([](UblSample& s) { s.id = "F009-9"; })));
    // A link from the folder to a document one level up. It yields no row, so F009-9 is never
    // imported.
    fs::create_symlink(outside, folder + "/enlace.xml");
    // a ZIP with a good entry, one named "../", and a PDF
    const std::string staging = co.sf.file("zip");
    fs::create_directories(staging + "/sub");
    testsupport::writeFile(staging + "/z.xml", ublXml(sample([](UblSample& s) { s.id = "F001-777"; })));
    testsupport::writeFile(staging + "/z.pdf", "%PDF");
    // Only the entry ending in .xml yields a row ("lote.zip: z.xml"), and the PDF in the same ZIP
    // is left out.
    ASSERT_TRUE(platform::writeZip(folder + "/lote.zip", {staging + "/z.xml", staging + "/z.pdf"}).ok());
    {
        // an entry whose name climbs out of the folder, written by minizip's own writer as an
        // attacker would
        const std::string evil = folder + "/malo.zip";
        ASSERT_TRUE(platform::writeZip(evil, {staging + "/z.xml"}).ok());
        std::string bytes = slurp(evil);
        // "../zz" has the same five bytes as "z.xml", so every copy of the name can be replaced in
        // place without moving any offset in the archive.
        for (std::size_t at; (at = bytes.find("z.xml")) != std::string::npos;) bytes.replace(at, 5, "../zz");
        testsupport::writeFile(evil, bytes);
    }
    std::vector<vouchers::ImportRow> rows = check(folder);
    std::vector<std::string> states;
    for (const auto& r : rows) states.push_back(r.read.file + " | " + r.state());
    // Rows come in file-name order. Each refused file names itself, and a ZIP entry is named as
    // archive then entry.
    EXPECT_EQ(states,
              (std::vector<std::string>{
                  "bomba.xml | bomba.xml: tiene una declaración de tipo de documento (DTD), que no se admite.",
                  "bueno.xml | Listo", "enorme.xml | enorme.xml: el archivo pasa de 8 MB y no se lee.",
                  "lote.zip: z.xml | Listo",
                  "malo.zip: ../zz | malo.zip: ../zz: la entrada tiene carpetas o \"..\" en su nombre y no se lee.",
                  "roto.xml | roto.xml: no es un XML bien formado (unclosed token, línea 2)."}));
    // The "../" entry would have landed beside the folder, in the start folder, and nothing was
    // written there.
    EXPECT_FALSE(fs::exists(co.sf.file("zz")));
    // Only bueno.xml (F001-123) and lote.zip's z.xml (F001-777) are ready. They are different
    // documents, so both are written, 3 lines each, 6 in all.
    EXPECT_EQ(vouchers::importRows(ctx(), rows, true).imported, 2);
    EXPECT_EQ(lineCount(), 6);
}

TEST_F(Import, APathThatIsNotThereIsTold) {
    // A missing path fails the read as a whole, with a message instead of rows.
    auto r = vouchers::readDocuments(co.sf.file("no-existe"));
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.message().find("No existe"), std::string::npos) << r.message();
    write("x.xml", ublXml(UblSample{}));
    // A single file, not just a folder, can be read and yields one parsed document.
    auto one = vouchers::readDocuments(folder + "/x.xml");
    ASSERT_TRUE(one.ok());
    ASSERT_EQ(one.value().size(), 1u);
    EXPECT_TRUE(one.value()[0].doc.has_value());
}

TEST_F(Import, TheQtWindowDrawsTheConsultation) {
    write("a.xml", ublXml(UblSample{}));
    // The folder prompt is answered, an account is typed and the window is snapshotted. 240 then
    // closes it without importing.
    co.sf.script({"answer \"" + folder + "\"", "expect dialog IMPORTAUBL", "type 6011 into 184", "focus 185",
                  "snapshot " + co.sf.file("importa.png"), "press 240"});
    // The renderer is installed before the screen opens so that the snapshot holds real pixels.
    ui::qt::installRenderer(co.sf.backend());
    vouchers::P_UBL(ctx());
    co.sf.backend().finish();
    ASSERT_TRUE(co.sf.backend().ok()) << co.sf.backend().failures().front();
    const QImage image =
        QImage(QString::fromStdString(co.sf.file("importa.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 300);
    // something is drawn: a line across the browse is not of one colour
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(image.height() / 2));
    // A middle row with more than one colour shows the consultation was drawn, not left blank.
    EXPECT_TRUE(std::any_of(row, row + image.width(), [&](QRgb p) { return p != row[0]; }));
    EXPECT_EQ(lineCount(), 0);  // closing imports nothing
}

// ---------------------------------------------------------------- from the voucher screen

// The button beside the assistant's imports into the voucher screen's origin (the documents of
// the other origin are kept out, told in the consultation) and shows the first voucher written;
// nothing imported leaves the screen where it was; other origins have no such button.
TEST_F(Import, TheVoucherScreenImportsIntoItsOriginAndShowsTheFirstVoucher) {
    // a and b are purchases and v is a sale, all from or to the registered supplier, so the origin
    // alone decides what is ready.
    write("a.xml", ublXml(UblSample{}));
    write("b.xml", ublXml(sample([](UblSample& s) {
              s.id = "F001-124";
              s.subtotals = {{"1000", "200.00", "36.00"}};
              s.total = "236.00";
          })));
    write("v.xml", ublXml(sample([](UblSample& s) {
              s.id = "F900-1";
              s.supplierId = kCompany;
              s.supplierName = "EMPRESA DEMO S.A.";
              s.customerId = kSupplier;
              s.customerName = "PROVEEDOR DEL NORTE S.A.C.";
          })));
    const std::string a = "01|F001-123|15/01/2026|20509876542 PROVEEDOR DEL NORTE S.A.C.|PEN|1,000.00|180.00|1,180.00|";
    const std::string b = "01|F001-124|15/01/2026|20509876542 PROVEEDOR DEL NORTE S.A.C.|PEN|200.00|36.00|236.00|";
    const std::string v = "01|F900-1|15/01/2026|20509876542 PROVEEDOR DEL NORTE S.A.C.|PEN|1,000.00|180.00|1,180.00|";
    auto start = [](const char* origin) {
        return std::vector<std::string>{"choose \"" + std::string(origin) + "\" in 179", "type 15/01/2026 into 178",
                                        "focus 179"};
    };
    // Taking a new voucher in 01 claims voucher 1. The import then writes a and b as vouchers 2
    // and 3 and shows voucher 2 with its 3 lines. Leaving it shows 4 as the next voucher.
    std::vector<std::string> l = start("01 COMPRAS");
    for (const std::string& x : std::vector<std::string>{
             "expect 186 hidden",  // not while choosing the voucher
             "press 175", "expect 177 holds 1", "expect 186 visible", "expect 185 visible", "press 186",
             "expect box input", "answer \"" + folder + "\"", "expect dialog IMPORTAUBL", "type 6011 into 184",
             "focus 185", "expect row 1 of 181 \"" + a + "Listo\"", "expect row 2 of 181 \"" + b + "Listo\"",
             "expect row 3 of 181 \"" + v + "es una venta: se importa en el origen 02, no en el 01\"", "press 175",
             "expect message \"Se importaron 2 comprobantes.\"", "press 240",
             // the first voucher written (voucher 1 is the one the screen had taken)
             "expect dialog APUNTES", "expect 177 holds 2", "expect 178 holds 15/01/2026", "expect records 181 3",
             "expect 171 holds 1,180.00", "expect 172 holds 1,180.00", "press 240", "expect 177 holds 4"})
        l.push_back(x);
    // In 02 voucher 1 is taken and v is written as voucher 2. Cancelling the folder prompt, or
    // closing the consultation without importing, leaves the screen on voucher 2.
    for (const std::string& x : start("02 VENTAS")) l.push_back(x);
    for (const std::string& x : std::vector<std::string>{
             "press 175", "expect 177 holds 1", "expect 186 visible", "press 186", "answer \"" + folder + "\"",
             "type 7011 into 185", "focus 191",
             "expect row 1 of 181 \"" + a + "es una compra: se importa en el origen 01, no en el 02\"",
             "expect row 3 of 181 \"" + v + "Listo\"", "press 175", "expect message \"Se importaron 1 comprobantes.\"",
             "press 240", "expect 177 holds 2", "expect records 181 3",
             // nothing imported: the screen stays where it was
             "press 186", "answer cancel", "expect dialog APUNTES", "expect 177 holds 2", "expect records 181 3",
             "press 186", "answer \"" + folder + "\"", "press 240", "expect 177 holds 2", "expect records 181 3",
             "press 240"})
        l.push_back(x);
    // A journal origin shows no import button, even on a new voucher.
    for (const std::string& x : start("05 DIARIO")) l.push_back(x);
    for (const char* x : {"press 175", "expect 186 hidden", "press 240", "press 176"}) l.push_back(x);
    play(l);
    // The vouchers the screen took but never filled stay empty. Three written vouchers of 3 lines
    // each make 9.
    EXPECT_TRUE(wholeLines("01", 1).empty());
    EXPECT_EQ(wholeLines("01", 2).size(), 3u);
    EXPECT_EQ(wholeLines("01", 3).size(), 3u);
    EXPECT_TRUE(wholeLines("02", 1).empty());
    EXPECT_EQ(wholeLines("02", 2).size(), 3u);
    EXPECT_EQ(lineCount(), 9);
}

// The voucher window drawn offscreen before and after an import from its button: the imported
// voucher's lines are on it.
TEST_F(Import, TheQtVoucherWindowShowsTheImportedVoucher) {
    write("a.xml", ublXml(UblSample{}));
    // A snapshot is taken on the new voucher, then the import runs, then a second snapshot is
    // taken on voucher 2 as it shows the import.
    co.sf.script({"choose \"01 COMPRAS\" in 179", "type 15/01/2026 into 178", "focus 179", "press 175",
                  "snapshot " + co.sf.file("antes.png"), "press 186", "answer \"" + folder + "\"", "type 6011 into 184",
                  "focus 185", "press 175", "press 240", "expect 177 holds 2", "snapshot " + co.sf.file("despues.png"),
                  "press 240", "press 176"});
    ui::qt::installRenderer(co.sf.backend());
    vouchers::P_VOU(ctx());
    co.sf.backend().finish();
    ASSERT_TRUE(co.sf.backend().ok()) << co.sf.backend().failures().front();
    const QImage before(QString::fromStdString(co.sf.file("antes.png")));
    const QImage after(QString::fromStdString(co.sf.file("despues.png")));
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(after.isNull());
    EXPECT_GT(after.width(), 300);
    // The imported lines change the window, so the two images cannot be the same.
    EXPECT_NE(before, after);
}

// ---------------------------------------------------------------- the screen

class ImportScreen : public ::testing::Test {
protected:
    // The test fixes today's date, and the reset keeps that date from leaking into later tests.
    void TearDown() override { platform::Clock::reset(); }
    void start(const std::vector<std::string>& lines) {
        // The store is connected and both sets of operations are registered before the script is
        // queued and the application runs from its main menu.
        ui::connectStore(sf.ctx.store);
        masters::registerOperations(sf.ctx);
        vouchers::registerOperations(sf.ctx);
        sf.script(lines);
        app::MAIN(sf.ctx, {});
        std::string failures;
        for (const auto& f : sf.backend().failures()) failures += f + "\n";
        EXPECT_TRUE(sf.backend().ok()) << failures;
    }
    app_test::StartFolder sf;
};

TEST_F(ImportScreen, AMonthOfSupplierFilesIsImportedFromTheMenuOnceAndOnlyOnce) {
    // Today is fixed to 20/01/2026, a January day like every document's date.
    platform::Clock::setFixedToday(2026, 1, 20);
    // the company's RUC and the day's rate, given on their screens before
    const std::string folder = sf.file("enero");
    fs::create_directories(folder);
    testsupport::writeFile(folder + "/F001-123.xml", ublXml(UblSample{}));
    testsupport::writeFile(folder + "/F002-9.xml", ublXml(sample([](UblSample& s) {
                               s.id = "F002-9";
                               s.supplierId = kOtherClient;
                               s.supplierName = "SERVICIOS GENERALES S.A.";
                               s.subtotals = {{"1000", "200.00", "36.00"}};
                               s.total = "236.00";
                           })));
    // A root element with no namespace, which is refused as not UBL 2.1.
    testsupport::writeFile(folder + "/roto.xml", "<Invoice>");
    const std::vector<std::string> open = {"menu \"&Contabilidad\" \"Importar Comprobantes Electrónicos\"",
                                           "expect box input", "answer \"" + folder + "\"", "expect dialog IMPORTAUBL",
                                           "expect caption \"IMPORTAR COMPROBANTES ELECTRONICOS\""};
    // The RUC is typed on the company data screen before the import is opened.
    std::vector<std::string> first = {"answer Yes", "menu \"&Utilitarios\" \"&Datos Generales de la Empresa\"",
                                      "type \"RUC 20100070970\" into 181", "press 175"};
    first.insert(first.end(), open.begin(), open.end());
    // No account means nothing is ready at first. With 6011 both invoices become ready. No
    // counterparty exists in this start folder, so both are noted as new and a yes/no box comes
    // before writing.
    for (const char* s : {
             "expect rows 181 3",
             "expect 172 holds \"3 comprobantes leídos, 0 listos para importar\"",
             "type 6011 into 184",
             "focus 185",
             "expect 162 holds \"Mercaderías manufacturadas\"",
             "expect 172 holds \"3 comprobantes leídos, 2 listos para importar\"",
             "expect row 1 of 181 \"01|F001-123|15/01/2026|20509876542 PROVEEDOR DEL NORTE S.A.C.|PEN|1,000.00|"
             "180.00|1,180.00|Listo; contraparte nueva\"",
             "expect row 2 of 181 \"01|F002-9|15/01/2026|20131312955 SERVICIOS GENERALES S.A.|PEN|200.00|36.00|"
             "236.00|Listo; contraparte nueva\"",
             "expect row 3 of 181 \"|roto.xml|||||||roto.xml: no es un comprobante UBL 2.1 (su elemento raíz es "
             "Invoice sin espacio de nombres).\"",
             "press 175",
             "expect box yesno",
             "answer Yes",
             "expect message \"Se importaron 2 comprobantes.\"",
             "expect 172 holds \"3 comprobantes leídos, 0 listos para importar, 2 importados\"",
             "expect row 1 of 181 \"01|F001-123|15/01/2026|20509876542 PROVEEDOR DEL NORTE S.A.C.|PEN|1,000.00|"
             "180.00|1,180.00|Importado\"",
             "press 240",
         })
        first.push_back(s);
    // the voucher screen shows what was written
    for (const char* s : {"menu \"&Contabilidad\" \"&Voucher\"", "expect 177 holds 3", "type 1 into 177", "focus 178",
                          "expect records 181 3", "expect 178 holds 15/01/2026", "expect 171 holds 1,180.00",
                          "expect 172 holds 1,180.00", "press 176"})
        first.push_back(s);
    // the same folder again: nothing is ready, nothing is written
    first.insert(first.end(), open.begin(), open.end());
    // Opening the same folder again finds F001-123 in the books. Importing says nothing is ready,
    // and cancelling the folder prompt closes the screen.
    for (const char* s : {"type 6011 into 184", "focus 185",
                          "expect row 1 of 181 \"01|F001-123|15/01/2026|20509876542 PROVEEDOR DEL NORTE S.A.C.|PEN|"
                          "1,000.00|180.00|1,180.00|ya está en los libros\"",
                          "press 175", "expect message \"No hay comprobantes listos para importar.\"", "press 240",
                          "menu \"&Contabilidad\" \"Importar Comprobantes Electrónicos\"", "answer cancel",
                          "expect closed", "tool \"Salir de QRX2012\""})
        first.push_back(s);
    // A fatal failure inside start stops this test here.
    ASSERT_NO_FATAL_FAILURE(start(first));
}

}  // namespace
}  // namespace vouchers_test
