// The inventory and balance book (book 3): golden files of every component for a company
// posted through the posting module, at 31/12 and at 30/06, each passing the validator with
// its rules across files (the journals of the year given beside them); the validator's
// book-3 rules over one broken file per rule; the menu entry in December.
#include "sunat/inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/month.h"
#include "app/strings.h"
#include "books_fixture.h"
#include "store/store.h"
#include "sunat/books.h"
#include "sunat/check.h"
#include "sunat/legal_inventory.h"
#include "sunat/operations.h"
#include "tests/reports/fixture.h"
#include "tests/vouchers/fixture.h"

namespace {

namespace fs = std::filesystem;
using store::Value;
using vouchers_test::D;
using vouchers_test::Entry;

const char* const kCustomer = "20100070970";
const char* const kSupplier = "20131312955";

void setField(app::Context& ctx, const char* alias, const char* keyField, const std::string& key, const char* field,
              const std::string& value) {
    store::WorkArea& a = ctx.store.select(alias);
    for (a.goTop(); !a.eof(); a.skip())
        if (app::alltrim(a.text(keyField)) == key) {
            // The record is locked before `put`; if the lock fails, the assertion returns from
            // setField only, so the caller keeps running and the missing value shows up later as a
            // golden mismatch.
            ASSERT_TRUE(store::REC_LOCK(ctx.store, 1));
            a.put(field, Value(value));
            a.unlock();
            a.commit();
            // Only the first record with the key is changed; any later record with the same key
            // keeps its old value.
            return;
        }
    // Reached only when no record matched; the failure names the table and the key.
    FAIL() << alias << " sin " << key;
}

// A demo company with a year of vouchers posted in SetUp; written() produces book 3 with the
// journals and the findings, and pathOf() finds a written file by its book code afterwards.
class Inventory : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs over a half-built
    // company.
    void SetUp() override {
        ASSERT_TRUE(company.ok());
        app::Context& c = company.ctx();
        vouchers_test::setParameter(c, "RUC", Value(sunat_test::kRuc));
        vouchers_test::addCounterparty(c, kCustomer);
        vouchers_test::addCounterparty(c, kSupplier);
        vouchers_test::addAccount(c, "469101");  // a new account of the year
        // This account number shows in the 3.2 row of 104101 and in the printed cash detail.
        setField(c, "plan", "CUENTA", "104101", "BCTACTE", "193-1234567-0-12");
        // With this, the 3.2 row of 1012 shows USD, while 1011 and 104101 show PEN.
        setField(c, "plan", "CUENTA", "1012", "BANCOMO", "2");  // cash in dollars
        // the statement lines' codes of Table 34
        for (auto [line, code] : {std::pair{"A101", "1D0109"},
                                  {"A103", "1D0103"},
                                  {"A999", "1D020T"},
                                  {"P104", "1D0302"},
                                  {"P301", "1D0701"},
                                  {"P999", "1D070T"},
                                  {"F101", "2D01ST"},
                                  {"F999", "2D07ST"}})
            setField(c, "fb", "CUENTA", line, "SBS", code);
        // The same for the rows of table fe, whose codes head the 3.18 rows (3D0101, 3D0402,
        // 3D04ST).
        for (auto [line, code] : {std::pair{"O001", "3D0101"}, {"C001", "3D0402"}, {"C002", "3D04ST"}})
            setField(c, "fe", "CUENTA", line, "SBS", code);
        // One row of ecpn, keyed by CODIGO rather than CUENTA; its code heads the single 3.19 row.
        setField(c, "ecpn", "CODIGO", "N105", "SBS", "4D0105");
        // Voucher numbers run 1, 2, … in the order add is called, so the March voucher is 2
        // (golden CUO 03010002), the April one 3 (04010003) and the September one 7 (09010007).
        int vou = 0;
        // Every line of one call shares the month and voucher number, so each call is one voucher.
        auto add = [&](const char* mesv, std::vector<Entry> lines) {
            ++vou;
            for (Entry& e : lines) {
                e.mesv = mesv;
                e.vou = vou;
                // Lines left with a zero rate get 3.5.
                if (e.tc.isZero()) e.tc = D("3.50000");
                company.add(e);
            }
        };
        // Document type 01 is set only when a counterparty is given, so plain account lines carry
        // neither type nor number.
        auto line = [](const char* cuenta, const char* debe, const char* haber, const char* rut = "",
                       const char* numero = "") {
            Entry e;
            e.cuenta = cuenta;
            e.debe = D(debe);
            e.haber = D(haber);
            e.rut = rut;
            e.doc = *rut ? "01" : "";
            e.numero = numero;
            e.glosa = "OPERACION";
            return e;
        };
        // 100 dollars at the rate 3.5 count 350.00, which balances the opening voucher (1000 + 350
        // + 200 debited against 1550 credited to 5011) and is the 350.00 of 1012 in 3.2.
        Entry dollars = line("1012", "100.00", "0");
        dollars.moneda = "D";
        // Receivable F001-1 is the third line of voucher 1 of the opening month, shown in the June
        // 3.3 as 00010001 A3.
        add("00", {line("1011", "1000.00", "0"), dollars, line("121201", "200.00", "0", kCustomer, "F001-1"),
                   line("5011", "0", "1550.00")});
        // Receivable F001-2: 500 billed in March, 250 collected in May, so 250 stays open in both
        // the June and the December 3.3.
        add("03", {line("7011", "0", "500.00"), line("121201", "500.00", "0", kCustomer, "F001-2")});
        // Supplier document E001-7 for 300 is paid 100 in June and 200 in August: 200 is open in
        // the June 3.12, and the December 3.12 is empty.
        add("04", {line("6011", "300.00", "0"), line("421201", "0", "300.00", kSupplier, "E001-7")});
        add("05", {line("104101", "250.00", "0"), line("121201", "0", "250.00", kCustomer, "F001-2")});
        add("06", {line("421201", "100.00", "0", kSupplier, "E001-7"), line("104101", "0", "100.00")});
        add("08", {line("421201", "200.00", "0", kSupplier, "E001-7"), line("104101", "0", "200.00")});
        // Month 09 is after June, so the 80 owed on 469101 shows only in the December 3.13.
        add("09", {line("6321", "80.00", "0"), line("469101", "0", "80.00", kSupplier, "R-9")});
        // F001-1 is collected in October, so the December 3.3 drops the opening row that June
        // keeps; bank 104101 ends at 150 both times (250 − 100 in June, 450 − 300 in December).
        add("10", {line("104101", "200.00", "0"), line("121201", "0", "200.00", kCustomer, "F001-1")});
        // The class 9 entry against 791 is posted in December, so 9411 and 791 appear in the
        // December 3.17 only.
        add("12", {line("9411", "80.00", "0"), line("791", "0", "80.00")});
    }

    // The year is fixed at 2026, the year in every golden file name; only the month varies per
    // call.
    sunat::BookSettings settings(int month) {
        sunat::BookSettings s;
        s.ruc = sunat_test::kRuc;
        s.year = 2026;
        s.month = month;
        return s;
    }

    // Book 3 at the end of `month` written into a folder of its own with the journals of
    // the year up to it; the files of book 3 (name and bytes), and the validator's findings
    // over everything written.
    std::string written(int month, std::vector<sunat::Finding>& findings) {
        // The working month is set before anything is written. The journals of months 1 to `month`
        // go beside book 3 because rules such as cuo-en-diario check book 3 against them. Every
        // path is kept in paths_, so files can be found and rewritten afterwards.
        app::setWorkingMonth(company.ctx(), month);
        const std::string folder = company.folder() + "/ple" + std::to_string(month);
        fs::create_directories(folder);
        std::vector<std::string> paths;
        for (int m = 1; m <= month; ++m)
            for (const sunat::BookFile& f : sunat::writeBooks(company.ctx(), settings(m), folder))
                paths.push_back(f.path);
        std::vector<std::string> notes;
        std::string out;
        for (const sunat::BookFile& f :
             sunat::writeInventory(company.ctx(), settings(month), sunat::defaultOpportunity(month), folder, &notes)) {
            // A file that was not written fails the test but is still listed, so its golden text
            // shows as well.
            EXPECT_TRUE(f.written) << f.name << ": " << f.error;
            paths.push_back(f.path);
            out += "== " + f.name + "\n" + sunat_test::contents(f.path);
        }
        // Notes come after all the files, so a golden with no "nota:" line also proves that no
        // note was made.
        for (const std::string& n : notes) out += "nota: " + n + "\n";
        findings = sunat::checkFiles(paths, sunat::CheckOptions{sunat_test::kRuc});
        paths_ = paths;
        return out;
    }

    // LE, the RUC and the date take the first 21 characters, so the next six are the book code,
    // e.g. 031700 in LE2060123456520261231031700011111.txt. Returns the first match, or an empty
    // string, which the callers assert against.
    std::string pathOf(const std::string& book) const {
        for (const std::string& p : paths_)
            if (fs::path(p).filename().string().substr(21, 6) == book) return p;
        return {};
    }

    // Every file of the last written() call, journals included, in writing order; checkFiles is
    // rerun over this list after a file is changed in place.
    std::vector<std::string> paths_;

    // gtest builds a fresh fixture for each test, so each test gets its own company.
    vouchers_test::DemoCompany company;
};

// One line per finding. An empty result means no finding, and comparing with "" prints every
// finding on failure.
std::string told(const std::vector<sunat::Finding>& findings) {
    std::string s;
    for (const sunat::Finding& f : findings) s += sunat::describe(f) + "\n";
    return s;
}

// In the December names the two characters after the book code are 01, against 03 in June; files
// without records have 0 at index 30 of the name and are listed with no lines.
TEST_F(Inventory, YearEndGoldenAndValid) {
    std::vector<sunat::Finding> findings;
    const std::string out = written(12, findings);
    // The 1500.00 of 1D0109 is the sum of the 3.2 rows (1000 + 350 + 150), and 3.3 keeps only
    // F001-2 because F001-1 was collected in October.
    EXPECT_EQ(
        out,
        "== LE2060123456520261231030100011111.txt\n"
        "20261231|01|1D0109|1500.00|1|\r\n"
        "20261231|01|1D0103|250.00|1|\r\n"
        "20261231|01|1D020T|1750.00|1|\r\n"
        "20261231|01|1D0701|1550.00|1|\r\n"
        "20261231|01|1D070T|1750.00|1|\r\n"
        "== LE2060123456520261231030200011111.txt\n"
        "20261231|1011|99|-|PEN|1000.00|0.00|1|\r\n"
        "20261231|1012|99|-|USD|350.00|0.00|1|\r\n"
        "20261231|104101|02|193-1234567-0-12|PEN|150.00|0.00|1|\r\n"
        "== LE2060123456520261231030300011111.txt\n"
        "20261231|03010002|M2|6|20100070970|CONTRAPARTE 20100070970|15/03/2026|250.00|1|\r\n"
        "== LE2060123456520261231030400011011.txt\n"
        "== LE2060123456520261231030500011011.txt\n"
        "== LE2060123456520261231030600011011.txt\n"
        "== LE2060123456520261231030700011011.txt\n"
        "== LE2060123456520261231030800011011.txt\n"
        "== LE2060123456520261231030900011011.txt\n"
        "== LE2060123456520261231031100011011.txt\n"
        "== LE2060123456520261231031200011011.txt\n"
        "== LE2060123456520261231031300011111.txt\n"
        "20261231|09010007|M2|6|20131312955|15/09/2026|CONTRAPARTE 20131312955|469101|80.00|1|\r\n"
        "== LE2060123456520261231031500011011.txt\n"
        "== LE2060123456520261231031601011011.txt\n"
        "== LE2060123456520261231031602011011.txt\n"
        "== LE2060123456520261231031700011111.txt\n"
        "20261231|1011|1000.00|0.00|0.00|0.00|1000.00|0.00|1000.00|0.00|0.00|0.00|1000.00|0.00|0.00|0.00|||1|\r\n"
        "20261231|1012|350.00|0.00|0.00|0.00|350.00|0.00|350.00|0.00|0.00|0.00|350.00|0.00|0.00|0.00|||1|\r\n"
        "20261231|104101|0.00|0.00|450.00|300.00|450.00|300.00|150.00|0.00|0.00|0.00|150.00|0.00|0.00|0.00|||1|\r\n"
        "20261231|121201|200.00|0.00|500.00|450.00|700.00|450.00|250.00|0.00|0.00|0.00|250.00|0.00|0.00|0.00|||1|\r\n"
        "20261231|421201|0.00|0.00|300.00|300.00|300.00|300.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|||1|\r\n"
        "20261231|469101|0.00|0.00|0.00|80.00|0.00|80.00|0.00|80.00|0.00|0.00|0.00|80.00|0.00|0.00|||1|\r\n"
        "20261231|5011|0.00|1550.00|0.00|0.00|0.00|1550.00|0.00|1550.00|0.00|0.00|0.00|1550.00|0.00|0.00|||1|\r\n"
        "20261231|6011|0.00|0.00|300.00|0.00|300.00|0.00|300.00|0.00|0.00|0.00|0.00|0.00|300.00|0.00|||1|\r\n"
        "20261231|6321|0.00|0.00|80.00|0.00|80.00|0.00|80.00|0.00|0.00|0.00|0.00|0.00|80.00|0.00|||1|\r\n"
        "20261231|7011|0.00|0.00|0.00|500.00|0.00|500.00|0.00|500.00|0.00|0.00|0.00|0.00|0.00|500.00|||1|\r\n"
        "20261231|791|0.00|0.00|0.00|80.00|0.00|80.00|0.00|80.00|80.00|0.00|0.00|0.00|0.00|0.00|||1|\r\n"
        "20261231|9411|0.00|0.00|80.00|0.00|80.00|0.00|80.00|0.00|0.00|80.00|0.00|0.00|0.00|0.00|||1|\r\n"
        "== LE2060123456520261231031800011111.txt\n"
        "20261231|01|3D0101|0.00|1|\r\n"
        "20261231|01|3D0402|1350.00|1|\r\n"
        "20261231|01|3D04ST|1500.00|1|\r\n"
        "== LE2060123456520261231031900011111.txt\n"
        "20261231|01|4D0105|0.00|0.00|0.00|0.00|0.00|0.00|120.00|0.00|0.00|120.00|0.00|120.00|1|\r\n"
        "== LE2060123456520261231032000011111.txt\n"
        "20261231|01|2D01ST|500.00|1|\r\n"
        "20261231|01|2D07ST|420.00|1|\r\n"
        "== LE2060123456520261231032400011011.txt\n"
        "== LE2060123456520261231032500011011.txt\n");
    // No finding at all, not even from the rules that read the journals beside book 3.
    EXPECT_EQ(told(findings), "");
}

TEST_F(Inventory, JuneGoldenAndValid) {
    std::vector<sunat::Finding> findings;
    const std::string out = written(6, findings);
    // In June, 3.3 lists both receivables (200 + 250 = 450, the 1D0103 line of 3.1), 1D0302 holds
    // the supplier's open 200 of 3.12, and 3.13 is empty because the 469101 voucher is in
    // September.
    EXPECT_EQ(
        out,
        "== LE2060123456520260630030100031111.txt\n"
        "20260630|01|1D0109|1500.00|1|\r\n"
        "20260630|01|1D0103|450.00|1|\r\n"
        "20260630|01|1D020T|1950.00|1|\r\n"
        "20260630|01|1D0302|200.00|1|\r\n"
        "20260630|01|1D0701|1550.00|1|\r\n"
        "20260630|01|1D070T|1950.00|1|\r\n"
        "== LE2060123456520260630030200031111.txt\n"
        "20260630|1011|99|-|PEN|1000.00|0.00|1|\r\n"
        "20260630|1012|99|-|USD|350.00|0.00|1|\r\n"
        "20260630|104101|02|193-1234567-0-12|PEN|150.00|0.00|1|\r\n"
        "== LE2060123456520260630030300031111.txt\n"
        "20260630|00010001|A3|6|20100070970|CONTRAPARTE 20100070970|15/01/2026|200.00|1|\r\n"
        "20260630|03010002|M2|6|20100070970|CONTRAPARTE 20100070970|15/03/2026|250.00|1|\r\n"
        "== LE2060123456520260630030400031011.txt\n"
        "== LE2060123456520260630030500031011.txt\n"
        "== LE2060123456520260630030600031011.txt\n"
        "== LE2060123456520260630030700031011.txt\n"
        "== LE2060123456520260630030800031011.txt\n"
        "== LE2060123456520260630030900031011.txt\n"
        "== LE2060123456520260630031100031011.txt\n"
        "== LE2060123456520260630031200031111.txt\n"
        "20260630|04010003|M2|6|20131312955|15/04/2026|CONTRAPARTE 20131312955|200.00|1|\r\n"
        "== LE2060123456520260630031300031011.txt\n"
        "== LE2060123456520260630031500031011.txt\n"
        "== LE2060123456520260630031601031011.txt\n"
        "== LE2060123456520260630031602031011.txt\n"
        "== LE2060123456520260630031700031111.txt\n"
        "20260630|1011|1000.00|0.00|0.00|0.00|1000.00|0.00|1000.00|0.00|0.00|0.00|1000.00|0.00|0.00|0.00|||1|\r\n"
        "20260630|1012|350.00|0.00|0.00|0.00|350.00|0.00|350.00|0.00|0.00|0.00|350.00|0.00|0.00|0.00|||1|\r\n"
        "20260630|104101|0.00|0.00|250.00|100.00|250.00|100.00|150.00|0.00|0.00|0.00|150.00|0.00|0.00|0.00|||1|\r\n"
        "20260630|121201|200.00|0.00|500.00|250.00|700.00|250.00|450.00|0.00|0.00|0.00|450.00|0.00|0.00|0.00|||1|\r\n"
        "20260630|421201|0.00|0.00|100.00|300.00|100.00|300.00|0.00|200.00|0.00|0.00|0.00|200.00|0.00|0.00|||1|\r\n"
        "20260630|5011|0.00|1550.00|0.00|0.00|0.00|1550.00|0.00|1550.00|0.00|0.00|0.00|1550.00|0.00|0.00|||1|\r\n"
        "20260630|6011|0.00|0.00|300.00|0.00|300.00|0.00|300.00|0.00|0.00|0.00|0.00|0.00|300.00|0.00|||1|\r\n"
        "20260630|7011|0.00|0.00|0.00|500.00|0.00|500.00|0.00|500.00|0.00|0.00|0.00|0.00|0.00|500.00|||1|\r\n"
        "== LE2060123456520260630031800031111.txt\n"
        "20260630|01|3D0101|0.00|1|\r\n"
        "20260630|01|3D0402|1350.00|1|\r\n"
        "20260630|01|3D04ST|1500.00|1|\r\n"
        "== LE2060123456520260630031900031111.txt\n"
        "20260630|01|4D0105|0.00|0.00|0.00|0.00|0.00|0.00|200.00|0.00|0.00|200.00|0.00|200.00|1|\r\n"
        "== LE2060123456520260630032000031111.txt\n"
        "20260630|01|2D01ST|500.00|1|\r\n"
        "20260630|01|2D07ST|500.00|1|\r\n"
        "== LE2060123456520260630032400031011.txt\n"
        "== LE2060123456520260630032500031011.txt\n");
    EXPECT_EQ(told(findings), "");
}

// One broken file per rule of book 3, each found and named.
TEST_F(Inventory, EveryBookThreeRuleFindsItsBrokenFile) {
    // Starts from validated year-end files, so each finding below comes from the one change made.
    std::vector<sunat::Finding> findings;
    written(12, findings);
    ASSERT_EQ(told(findings), "");
    // `book` is the code pathOf matches; the first occurrence of `from` becomes `to`; `rule` is
    // the rule name the finding must carry for that file.
    struct Case {
        const char* book;
        const char* from;
        const char* to;
        const char* rule;
    };
    // The first occurrence decides the row: |1000.00|0.00|1| in 3.2 is the 1011 row, |0.00| in
    // 3.17 is the second amount of the 1011 row, and 20261231| is the date of the first row.
    const std::vector<Case> cases = {
        {"030200", "|99|-|", "|99|193-1|", "banco"},
        {"030200", "|1000.00|0.00|1|", "|1001.00|0.00|1|", "saldo-3.17"},
        {"031700", "|0.00|", "|-5.00|", "signo"},
        {"031700", "20261231|", "20261130|", "periodo"},
        {"031700", "|1011|", "|1011|1.00|", "campos"},
        {"030300", "|250.00|1|", "|251.00|1|", "total-3.17"},
        {"030300", "|03010002|", "|03010099|", "cuo-en-diario"},
        {"030100", "|1D0109|", "|1D9999|", "tabla"},
        {"031300", "|80.00|1|", "|79.00|1|", "total-3.17"},
    };
    // Each case breaks one file, checks, and writes the clean bytes back before the next case, so
    // only one file is broken at a time.
    for (const Case& c : cases) {
        const std::string path = pathOf(c.book);
        ASSERT_FALSE(path.empty()) << c.book;
        const std::string clean = sunat_test::contents(path);
        std::string broken = clean;
        // A `from` text missing from the file stops the test instead of passing a case that
        // changed nothing.
        const std::size_t at = broken.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.book << " " << c.from;
        broken.replace(at, std::string(c.from).size(), c.to);
        { std::ofstream(path, std::ios::binary) << broken; }
        // The stream above is closed at the end of its block, so the validator reads the broken
        // bytes; it rereads every listed file, journals included.
        const std::vector<sunat::Finding> found = sunat::checkFiles(paths_, sunat::CheckOptions{sunat_test::kRuc});
        bool named = false;
        // A finding counts only when both the rule and the file name match, so the same rule
        // raised on another file does not pass the case.
        for (const sunat::Finding& f : found)
            named = named || (f.rule == c.rule && f.file == fs::path(path).filename().string());
        EXPECT_TRUE(named) << c.book << " " << c.rule << "\n" << told(found);
        { std::ofstream(path, std::ios::binary) << clean; }
    }
    // 3.6 with a provision that is positive, and the identity of 3.17 broken by a gain
    const std::string trial = pathOf("031700");
    const std::string clean = sunat_test::contents(trial);
    {
        // Appended as an extra 7011 row with 10.00 only in its last column, after the existing
        // rows and with the same CRLF ending; this breaks the 3.17 identity.
        std::ofstream(trial, std::ios::binary | std::ios::app)
            << "20261231|7011|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|10.00|||1|\r\n";
    }
    // A 3.6 file with records: the year-end name of the empty 3.6 has 0 at index 30, set here to 1
    // as in the names of files that hold rows.
    const std::string doubtful = fs::path(pathOf("030600")).parent_path().string() + "/" +
                                 fs::path(pathOf("030600")).filename().string().replace(30, 1, "1");
    // Its one row repeats the open F001-2 receivable with 50.00 in field 11, a positive provision;
    // the temporary stream closes at the end of the statement, before the check.
    std::ofstream(doubtful, std::ios::binary)
        << "20261231|03010002|M2|6|20100070970|CLIENTE|01|F001|2|15/03/2026|50.00|1|\r\n";
    // A copy of the paths with the new 3.6 in place of the empty one, so the empty file is not
    // read beside it and paths_ stays as written.
    std::vector<std::string> paths = paths_;
    std::replace(paths.begin(), paths.end(), pathOf("030600"), doubtful);
    const std::string found = told(sunat::checkFiles(paths, sunat::CheckOptions{sunat_test::kRuc}));
    EXPECT_NE(found.find("031700011111.txt: identidad"), std::string::npos) << found;
    EXPECT_NE(found.find("030600011111.txt:1:campo 11: signo"), std::string::npos) << found;
    EXPECT_NE(found.find("030600011111.txt: total-3.17"), std::string::npos) << found;
    { std::ofstream(trial, std::ios::binary) << clean; }
}

}  // namespace

namespace {

// "Libros Electronico" in December writes book 3 beside the month's books, with the
// journals of the earlier months found in the company folder, and lists every file.
TEST_F(Inventory, TheMenuEntryWritesBookThreeInDecember) {
    // Months 1 to 11 are written straight into the company folder, where the menu entry finds the
    // earlier journals; December's books are left to the entry.
    app::Context& c = company.ctx();
    for (int m = 1; m <= 11; ++m) sunat::writeBooks(c, settings(m), company.folder());
    app::setWorkingMonth(c, 12);
    const std::string book3 = std::string("LE") + sunat_test::kRuc + "20261231";
    // List 181 has 33 rows: row 6 is 3.1 with the five records of the year-end golden, and row 12
    // is the empty 3.7; pressing 240 must close the dialog.
    company.sf.script({"expect dialog LIBROSE", "expect 172 holds \"Archivos Generados\"", "expect records 181 33",
                       "expect row 6 of 181 \"" + book3 + "030100011111.txt|generado: 5 registros\"",
                       "expect row 12 of 181 \"" + book3 + "030700011011.txt|generado sin información (0 bytes)\"",
                       "press 240", "expect closed"});
    sunat::LIBROE(c);
    // The backend checks the script only once finish is called, so ok() is read after it.
    company.sf.backend().finish();
    EXPECT_TRUE(company.sf.backend().ok()) << company.sf.backend().failures().front();
    std::size_t inventory = 0;
    for (const auto& e : fs::directory_iterator(company.folder()))
        if (e.path().filename().string().rfind(book3, 0) == 0) ++inventory;
    // 21 is the number of files in the year-end golden, each named with this prefix.
    EXPECT_EQ(inventory, 21u);
}

}  // namespace

namespace {

// A random company posted through the posting module (balanced vouchers over balance,
// result and document accounts, destination entries of class 9 against 79): book 3 at
// 30/06 and at 31/12 passes the validator with its rules across files, so the 3.17
// identity holds and the open balances and 3.2 agree with their classes in 3.17.
TEST(InventoryRandom, BookThreeOfARandomCompanyPassesTheRulesAcrossFiles) {
    // Built here rather than in the fixture, so none of the fixture's vouchers mixes in; the
    // settings lambda below repeats the fixture's method.
    vouchers_test::DemoCompany company;
    ASSERT_TRUE(company.ok());
    app::Context& ctx = company.ctx();
    vouchers_test::setParameter(ctx, "RUC", Value(sunat_test::kRuc));
    const std::vector<std::string> ruts = {kCustomer, kSupplier, "20601234565"};
    for (const std::string& r : ruts) vouchers_test::addCounterparty(ctx, r);
    setField(ctx, "plan", "CUENTA", "104101", "BCTACTE", "193-1234567-0-12");
    // The fixed seed makes the company the same on every run; adding or removing any pick call
    // shifts every later draw and so changes every voucher after it.
    std::mt19937 random(20261231);
    // Both bounds are inclusive, as uniform_int_distribution draws them.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const std::vector<const char*> plain = {"1011", "104101", "5011", "6011", "7011", "401111", "6321"};
    const std::vector<const char*> documents = {"121201", "1411", "1629", "421201", "469"};
    for (int v = 1; v <= 120; ++v) {
        // Month codes 0 to 12, from the opening month 00 through December.
        const std::string mesv = app::monthCode(pick(0, 12));
        store::Decimal left;
        // n + 1 line slots: the first n are random debits or credits, and the last only balances
        // what is left.
        const int n = pick(1, 3);
        for (int i = 0; i <= n; ++i) {
            Entry e;
            e.mesv = mesv;
            e.vou = v;
            // A rate from 3.30 to 3.80 for each line.
            e.tc = store::Decimal(pick(330, 380)) / store::Decimal(100);
            // Only lines before the last may be document lines, with one of three counterparties
            // and one of six numbers, so the same document can be debited and credited in several
            // vouchers.
            if (i < n && pick(0, 1) == 0) {
                e.cuenta = documents[static_cast<std::size_t>(pick(0, static_cast<int>(documents.size()) - 1))];
                e.rut = ruts[static_cast<std::size_t>(pick(0, 2))];
                e.doc = "01";
                e.numero = "F001-" + std::to_string(pick(1, 6));
            } else {
                // The last slot always lands here, on a plain account.
                e.cuenta = plain[static_cast<std::size_t>(pick(0, static_cast<int>(plain.size()) - 1))];
            }
            // An amount from 1.00 to 999.99. It is drawn for the last slot too, even when it is
            // then replaced or skipped, so the draw sequence does not depend on the balance.
            store::Decimal amount = store::Decimal(pick(100, 99999)) / store::Decimal(100);
            bool debit = pick(0, 1) == 0;
            // `left` holds debits minus credits; e.g. a 5.00 debit and an 8.00 credit leave −3.00,
            // so the last line is a 3.00 debit and `left` ends at zero.
            if (i == n) {
                // When the voucher is already balanced, there is no closing line and it keeps its
                // n lines.
                if (left.isZero()) break;
                debit = left.isNegative();
                amount = debit ? store::Decimal(0) - left : left;
            }
            (debit ? e.debe : e.haber) = amount;
            left += debit ? amount : store::Decimal(0) - amount;
            company.add(e);
        }
        // About one voucher in four also gets a class 9 entry against 791, equal on both sides,
        // numbered 1000 + v so it never shares a number with the 120 random vouchers.
        if (pick(0, 3) == 0) {
            Entry a, b;
            a.mesv = b.mesv = mesv;
            a.vou = b.vou = 1000 + v;
            a.cuenta = "9411";
            b.cuenta = "791";
            a.debe = b.haber = store::Decimal(pick(100, 9999)) / store::Decimal(100);
            company.add(a);
            company.add(b);
        }
    }
    // June and December, each in its own folder with that month's journals of the year, as the
    // fixture's written() does.
    for (int month : {6, 12}) {
        app::setWorkingMonth(ctx, month);
        const std::string folder = company.folder() + "/ple" + std::to_string(month);
        fs::create_directories(folder);
        std::vector<std::string> paths;
        auto settings = [](int m) {
            sunat::BookSettings s;
            s.ruc = sunat_test::kRuc;
            s.year = 2026;
            s.month = m;
            return s;
        };
        for (int m = 1; m <= month; ++m)
            for (const sunat::BookFile& f : sunat::writeBooks(ctx, settings(m), folder)) paths.push_back(f.path);
        // Rows of 3.3, 3.12, 3.13 and 3.17; more than 10 shows that the validator had content to
        // check, not only empty files.
        std::size_t records = 0;
        for (const sunat::BookFile& f :
             sunat::writeInventory(ctx, settings(month), sunat::defaultOpportunity(month), folder)) {
            paths.push_back(f.path);
            if (f.book == "030300" || f.book == "031200" || f.book == "031300" || f.book == "031700")
                records += f.lines;
        }
        EXPECT_GT(records, 10u) << "month " << month;
        // No finding in either month.
        EXPECT_EQ(told(sunat::checkFiles(paths, sunat::CheckOptions{sunat_test::kRuc})), "") << "month " << month;
    }
}

}  // namespace

namespace {

// The printed inventory and balance book from the menu "Informes SUNAT": the trial balance
// of format 3.17 with its closing rows whose pairs are equal, and the detail of the open
// documents of a class, at the end of the working month, each printed.
TEST_F(Inventory, TheLegalFormatTrialBalanceAndClassDetails) {
    // The operations must be registered before c.operations can look them up.
    app::Context& c = company.ctx();
    app::setWorkingMonth(c, 6);
    sunat::registerOperations(c);
    // class 40 has no balance: the user is told there is nothing to print
    company.sf.script({"expect box info \"INVENTARIO Y BALANCE - CUENTA 40\""});
    // The checks below read what these runs leave: tmpsbt and sunat balance.pdf, tmpscta and sunat
    // cta 42.pdf, tmpsc10 and sunat cta 10.pdf; R_C40 meets the scripted box.
    c.operations.at("C_SBT")(c);
    c.operations.at("R_C19 42")(c);
    c.operations.at("R_C10")(c);
    c.operations.at("R_C40")(c);
    company.sf.backend().finish();
    EXPECT_TRUE(company.sf.backend().ok()) << company.sf.backend().failures().front();
    // The first TOTALES has the pairs 1950/1750, 300/500 and 0/500. The result row adds 200 on the
    // credit side of the first pair, 200 on the debit side of the second and 500 on the debit side
    // of the last, so the second TOTALES shows equal pairs.
    EXPECT_EQ(
        reports_test::workTable(c, "tmpsbt", {}),
        (std::vector<std::string>{
            "1011|Caja moneda nacional|1000.00|0.00|0.00|0.00|1000.00|0.00|1000.00|0.00|0.00|0.00|0.00|0.00",
            "1012|Caja moneda extranjera|350.00|0.00|0.00|0.00|350.00|0.00|350.00|0.00|0.00|0.00|0.00|0.00",
            "104101|Banco de Crédito del Perú M.N.|0.00|0.00|250.00|100.00|150.00|0.00|150.00|0.00|0.00|0.00|0."
            "00|0.00",
            "121201|Emitidas en cartera M.N.|200.00|0.00|500.00|250.00|450.00|0.00|450.00|0.00|0.00|0.00|0.00|0."
            "00",
            "421201|Emitidas M.N.|0.00|0.00|100.00|300.00|0.00|200.00|0.00|200.00|0.00|0.00|0.00|0.00",
            "5011|Acciones|0.00|1550.00|0.00|0.00|0.00|1550.00|0.00|1550.00|0.00|0.00|0.00|0.00",
            "6011|Mercaderías manufacturadas|0.00|0.00|300.00|0.00|300.00|0.00|0.00|0.00|300.00|0.00|0.00|0.00",
            "7011|Mercaderías - Terceros|0.00|0.00|0.00|500.00|0.00|500.00|0.00|0.00|0.00|500.00|0.00|500.00",
            "|TOTALES|1550.00|1550.00|1150.00|1150.00|2250.00|2250.00|1950.00|1750.00|300.00|500.00|0.00|500.00",
            "|RESULTADO DEL EJERCICIO O PERIODO|0.00|0.00|0.00|0.00|0.00|0.00|0.00|200.00|200.00|0.00|500.00|0."
            "00",
            "|TOTALES|1550.00|1550.00|1150.00|1150.00|2250.00|2250.00|1950.00|1950.00|500.00|500.00|500.00|500.00"}));
    // Only E001-7 stays open in class 42 at June: 300 billed less the 100 paid in June.
    EXPECT_EQ(reports_test::workTable(c, "tmpscta", {"CUENTA", "TDOC", "RUT", "NUMERO", "FECHA", "SALDO"}),
              (std::vector<std::string>{"421201|6|20131312955|E001-7|15/04/2026|200.00"}));
    // The same rows as the June 3.2, with the account names added.
    EXPECT_EQ(reports_test::workTable(c, "tmpsc10", {}),
              (std::vector<std::string>{"1011|Caja moneda nacional|99|-|PEN|1000.00|0.00",
                                        "1012|Caja moneda extranjera|99|-|USD|350.00|0.00",
                                        "104101|Banco de Crédito del Perú M.N.|02|193-1234567-0-12|PEN|150.00|0.00"}));
    // The PDF text is checked only for texts that must appear, not for their layout.
    const std::string cash = testsupport::pdfText(company.sf.file("pdf/sunat cta 10.pdf"));
    EXPECT_NE(cash.find("193-1234567-0-12"), std::string::npos) << cash;
    const std::string balance = testsupport::pdfText(company.sf.file("pdf/sunat balance.pdf"));
    EXPECT_NE(balance.find("BALANCE DE COMPROBACI"), std::string::npos) << balance;
    EXPECT_NE(balance.find("RESULTADO DEL EJERCICIO O PERIODO"), std::string::npos) << balance;
    const std::string suppliers = testsupport::pdfText(company.sf.file("pdf/sunat cta 42.pdf"));
    EXPECT_NE(suppliers.find("20131312955"), std::string::npos) << suppliers;
}

}  // namespace

namespace {

// What the company holds is written as it is and told, never corrected silently: a RUC whose
// check digit fails is written and found by the validator; a name with "|" and a line break
// stays one field.
TEST_F(Inventory, AWrongRucIsWrittenAndToldAndANameStaysOneField) {
    // Posted after SetUp and before written(), in month 11, so it reaches the December book 3.
    app::Context& c = company.ctx();
    // Differs from kCustomer only in the last digit.
    const char* wrong = "20100070971";
    vouchers_test::addCounterparty(c, wrong);
    // The name holds the field separator and a CRLF, either of which would split the row if
    // written as it is.
    setField(c, "pc", "RUT", wrong, "RS", "CLIENTE | MAL\r\nESCRITO");
    Entry a, b;
    a.mesv = b.mesv = "11";
    a.vou = b.vou = 90;
    a.tc = b.tc = D("3.50000");
    a.cuenta = "121201";
    a.rut = wrong;
    a.doc = "01";
    a.numero = "F009-1";
    a.debe = b.haber = D("10.00");
    b.cuenta = "7011";
    company.add(a);
    company.add(b);
    std::vector<sunat::Finding> findings;
    const std::string out = written(12, findings);
    // The separator and the line break are gone, with one space between the words, so the row
    // keeps its field count; it is M1 because the receivable is the voucher's first line.
    EXPECT_NE(out.find("|M1|6|20100070971|CLIENTE MAL ESCRITO|15/11/2026|10.00|1|\r\n"), std::string::npos) << out;
    EXPECT_NE(
        told(findings).find(
            "030300011111.txt:2:campo 5: documento: Número de documento de identidad: el dígito verificador del RUC "
            "20100070971 no corresponde"),
        std::string::npos)
        << told(findings);
}

}  // namespace
