// Benchmarks of the import of electronic documents (UBL 2.1 XML, vouchers/import.h) into the
// company made of the generated voucher lines (see qrx_bench_gen).
//
// The company is made in QRX_BENCH_DIR/import as for the other benchmarks of the program's
// processes (bench/company.h), its RUC set, and 100 suppliers (valid RUCs) brought in by a
// first import of one invoice each, so that the timed imports find their counterparties; a
// folder already prepared (the file "ready") is reused. The company is then opened shared as
// the program opens it, working month 06, and:
// - reading and checking 1,000 invoice XML files of a folder (readDocuments, checkDocuments:
//   every one must be importable);
// - importing 1,000 invoices (importRows: one purchase voucher each, numbered under its
//   origin's lock, posted). Each repetition imports documents of a series of its own (kept in
//   the file "series"), written into a folder of their own before the timing, so that the
//   program runs twice in a row without finding its documents in the books already.
// The XML files carry the UBL namespaces of vouchers/ubl_space.h.
//
//   QRX_BENCH_DIR=DIR qrx_bench_import [benchmark options]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/company.h"
#include "app/month.h"
#include "app/strings.h"
#include "bench/company.h"
#include "bench/registration.h"
#include "bench/vou_data.h"
#include "masters/counterparties.h"
#include "store/store.h"
#include "ui/backend.h"
#include "ui/script.h"
#include "vouchers/import.h"
#include "vouchers/ubl_space.h"

using namespace bench;
namespace fs = std::filesystem;

namespace {

std::string g_dir;
app::Context* g_ctx = nullptr;
const int kMonth = 6;
const int kFiles = 1000;
const int kSuppliers = 100;
const char* const kCompanyRuc = "20100070970";
const vouchers::ImportAccounts kAccounts{"6011", "7011", ""};

fs::path startFolder() { return fs::path(g_dir) / "import"; }
fs::path readyFile() { return startFolder() / "ready"; }
fs::path seriesFile() { return startFolder() / "series"; }

// The k-th supplier's RUC: "20" + seven digits + "0" + the check digit.
std::string supplierRuc(int k) {
    char base[16];
    std::snprintf(base, sizeof base, "20%07d0", 4000000 + k * 17);
    for (char d = '0'; d <= '9'; ++d)
        if (masters::rucCheckDigitOk(base + std::string(1, d))) return base + std::string(1, d);
    return {};
}

int companyYear(app::Context& ctx) {
    store::WorkArea& var = ctx.store.area("var");
    var.goTop();
    return std::atoi(app::alltrim(var.text("VAR5")).c_str());
}

// An invoice in soles from supplier k to the company: a taxable base, its IGV, the total.
std::string invoice(const std::string& id, int year, int day, int k, long long baseCents) {
    using vouchers::ubl::space;
    const long long igv = (baseCents * 18 + 50) / 100;
    auto money = [](long long cents) {
        char b[32];
        std::snprintf(b, sizeof b, "%lld.%02lld", cents / 100, cents % 100);
        return std::string(b);
    };
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, kMonth, day);
    const std::string ruc = supplierRuc(k);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Invoice xmlns=\"" + space("Invoice") + "\" xmlns:cac=\"" +
           space("CommonAggregateComponents") + "\" xmlns:cbc=\"" + space("CommonBasicComponents") + "\" xmlns:ext=\"" +
           space("CommonExtensionComponents") +
           "\">\n<ext:UBLExtensions><ext:UBLExtension><ext:ExtensionContent/></ext:UBLExtension></ext:UBLExtensions>"
           "\n<cbc:UBLVersionID>2.1</cbc:UBLVersionID><cbc:CustomizationID>2.0</cbc:CustomizationID>\n<cbc:ID>" +
           id + "</cbc:ID><cbc:IssueDate>" + date + "</cbc:IssueDate><cbc:IssueTime>10:00:00</cbc:IssueTime>" +
           "<cbc:InvoiceTypeCode listID=\"0101\">01</cbc:InvoiceTypeCode><cbc:DocumentCurrencyCode>PEN"
           "</cbc:DocumentCurrencyCode>\n<cac:AccountingSupplierParty><cac:Party><cac:PartyIdentification>"
           "<cbc:ID schemeID=\"6\">" +
           ruc + "</cbc:ID></cac:PartyIdentification><cac:PartyLegalEntity><cbc:RegistrationName>PROVEEDOR " +
           std::to_string(k) +
           " S.A.C.</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party></cac:AccountingSupplierParty>\n"
           "<cac:AccountingCustomerParty><cac:Party><cac:PartyIdentification><cbc:ID schemeID=\"6\">" +
           kCompanyRuc +
           "</cbc:ID></cac:PartyIdentification><cac:PartyLegalEntity><cbc:RegistrationName>EMPRESA DE PRUEBA S.A.C."
           "</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party></cac:AccountingCustomerParty>\n"
           "<cac:TaxTotal><cbc:TaxAmount currencyID=\"PEN\">" +
           money(igv) + "</cbc:TaxAmount><cac:TaxSubtotal><cbc:TaxableAmount currencyID=\"PEN\">" + money(baseCents) +
           "</cbc:TaxableAmount><cbc:TaxAmount currencyID=\"PEN\">" + money(igv) +
           "</cbc:TaxAmount><cac:TaxCategory><cac:TaxScheme><cbc:ID>1000</cbc:ID><cbc:Name>IGV</cbc:Name>"
           "<cbc:TaxTypeCode>VAT</cbc:TaxTypeCode></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>\n"
           "<cac:LegalMonetaryTotal><cbc:LineExtensionAmount currencyID=\"PEN\">" +
           money(baseCents) + "</cbc:LineExtensionAmount><cbc:PayableAmount currencyID=\"PEN\">" +
           money(baseCents + igv) +
           "</cbc:PayableAmount></cac:LegalMonetaryTotal>\n<cac:InvoiceLine><cbc:ID>1</cbc:ID>"
           "<cbc:InvoicedQuantity unitCode=\"NIU\">1</cbc:InvoicedQuantity><cbc:LineExtensionAmount "
           "currencyID=\"PEN\">" +
           money(baseCents) +
           "</cbc:LineExtensionAmount><cac:Item><cbc:Description>MERCADERIA</cbc:Description></cac:Item>"
           "</cac:InvoiceLine>\n</Invoice>\n";
}

// Writes `count` invoices of the series into a new folder; its path.
fs::path writeInvoices(const std::string& series, int count) {
    const fs::path folder = startFolder() / ("xml-" + series);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const int year = companyYear(*g_ctx);
    for (int n = 1; n <= count; ++n) {
        const std::string id = series + "-" + std::to_string(n);
        std::ofstream(folder / (std::string(kCompanyRuc) + "-01-" + id + ".xml"), std::ios::binary)
            << invoice(id, year, 1 + n % 28, n % kSuppliers, 10000 + (n * 7919LL) % 900000);
    }
    return folder;
}

// A series not imported before: "Q" and the next number of the file "series".
std::string nextSeries() {
    int n = 0;
    std::ifstream(seriesFile()) >> n;
    ++n;
    std::ofstream(seriesFile()) << n << "\n";
    char s[8];
    std::snprintf(s, sizeof s, "Q%03d", n % 1000);
    return s;
}

std::vector<vouchers::ImportRow> readAndCheck(const fs::path& folder) {
    auto read = vouchers::readDocuments(folder.string());
    if (!read.ok()) throw std::runtime_error(read.message());
    return vouchers::checkDocuments(*g_ctx, read.value(), kAccounts);
}

// Every row importable, or why one is not.
void allImportable(const std::vector<vouchers::ImportRow>& rows, std::size_t expected) {
    if (rows.size() != expected)
        throw std::runtime_error(std::to_string(rows.size()) + " documents read of " + std::to_string(expected));
    for (const vouchers::ImportRow& r : rows)
        if (!r.importable()) throw std::runtime_error(r.read.file + ": " + r.state());
}

void openImportCompany(app::Context& ctx) {
    openForReports(ctx, startFolder());
    app::setWorkingMonth(ctx, kMonth);
}

// The company with its RUC and its suppliers, made once per data folder.
void prepareCompany() {
    if (fs::exists(readyFile())) {
        std::printf("company reused from %s\n", startFolder().c_str());
        openImportCompany(*g_ctx);
        return;
    }
    const double t0 = nowSeconds();
    fs::remove_all(startFolder());
    makeCompany(g_dir, startFolder());
    openImportCompany(*g_ctx);
    g_ctx->store.in("var", [](store::WorkArea& var) {
        var.goTop();
        if (!store::REC_LOCK(g_ctx->store, -1)) throw std::runtime_error("the company's data are locked");
        if (!var.findField("RUC")) throw std::runtime_error("the company's table has no field RUC");
        var.put("RUC", store::Value(std::string(kCompanyRuc)));
        var.unlock();
    });
    // the suppliers, brought in by the import itself
    std::vector<vouchers::ImportRow> rows = readAndCheck(writeInvoices("P001", kSuppliers));
    allImportable(rows, kSuppliers);
    const vouchers::ImportOutcome out = vouchers::importRows(*g_ctx, rows, true);
    if (out.imported != kSuppliers) throw std::runtime_error("the suppliers' invoices were not imported");
    std::ofstream(readyFile()) << kSuppliers << " suppliers imported\n";
    std::printf("company prepared in %.1f s\n", nowSeconds() - t0);
}

void readCheck(benchmark::State& st) {
    const fs::path folder = writeInvoices("E001", kFiles);
    std::size_t rows = 0;
    for (auto _ : st) {
        const double t0 = nowSeconds(), c0 = cpuSeconds();
        const std::vector<vouchers::ImportRow> read = readAndCheck(folder);
        const double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
        rows = read.size();
        for (const vouchers::ImportRow& r : read)
            if (!r.importable()) st.SkipWithError((r.read.file + ": " + r.state()).c_str());
    }
    st.SetLabel(
        "1,000 invoice XML files of a folder read and checked against the company (readDocuments, "
        "checkDocuments)");
    st.counters["rows"] = static_cast<double>(rows);
    st.counters["target_ms"] = 1000;
}

void import(benchmark::State& st) {
    int imported = 0;
    for (auto _ : st) {
        const std::string series = nextSeries();
        std::vector<vouchers::ImportRow> rows = readAndCheck(writeInvoices(series, kFiles));
        const double t0 = nowSeconds(), c0 = cpuSeconds();
        const vouchers::ImportOutcome out = vouchers::importRows(*g_ctx, rows, false);
        const double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
        imported = out.imported;
        if (out.imported != kFiles)
            st.SkipWithError(("imported " + std::to_string(out.imported) + " of " + std::to_string(kFiles) +
                              (out.failures.empty() ? std::string() : ": " + out.failures.front()))
                                 .c_str());
        fs::remove_all(startFolder() / ("xml-" + series));
    }
    st.SetLabel(
        "1,000 invoices imported into the company opened shared: one purchase voucher each, posted "
        "(importRows)");
    st.counters["rows"] = imported;
    st.counters["target_ms"] = 5000;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    g_dir = bench::readSettings();
    if (g_dir.empty()) return 2;
    ui::install(std::make_shared<ui::ScriptBackend>());
    app::Context ctx;
    ui::connectStore(ctx.store);
    g_ctx = &ctx;
    try {
        prepareCompany();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    add("import/read_check", readCheck, true);
    add("import/import", import, true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ctx.store.closeAll();
    return 0;
}
