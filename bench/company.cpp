/*
 * Builds the benchmark company from templates and the generated voucher table, opens it, and
 * copies its live lines into SQLite. makeCompany wipes the start folder and copies the template
 * tables, using the generated table as the voucher lines. It then fills the chart and counterparty
 * tables from the accounts and RUTs those lines use, and builds every index last. dataStamp,
 * prepared and markPrepared write and check a stamp in a folder's "ready" file. With it, the
 * maintained master under DATA is rebuilt only when the data changes, and each call copies it into
 * START. The company must be made and its tables closed before openShared opens it and the file
 * maintenance runs.
 */
#include "bench/company.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

#include "app/company.h"
#include "bench/sqlite_schema.h"
#include "bench/vou_data.h"
#include "platform/paths.h"
#include "store/store.h"
#include "vouchers/maintenance.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

// Document classes and banks of the generated chart.
std::string kindOf(const std::string& code) {
    // The first two digits pick the class: "1401…" gives "S", "1001…" gives "B", and any other
    // prefix gives an empty class.
    const std::string c = code.substr(0, 2);
    if (c == "12" || c == "14" || c == "16" || c == "42" || c == "46") return "S";
    if (c == "10") return "B";
    return "";
}

// The account type of the generated accounts, by their class.
std::string typeOf(const std::string& code) {
    // Only the first character counts. For example, "4210" gives "P", and '9' or any other
    // character gives "F".
    switch (code[0]) {
        case '0':
            return "O";
        case '1':
        case '2':
        case '3':
            return "A";
        case '4':
        case '5':
            return "P";
        case '6':
            return "N";
        case '7':
        case '8':
            return "R";
        default:
            return "F";
    }
}

}  // namespace

fs::path companyFolder(const fs::path& start) { return start / "empresa"; }

void makeCompany(const fs::path& data, const fs::path& start) {
    const fs::path company = companyFolder(start);
    // The whole start folder is wiped, including any earlier company and its "ready" file.
    fs::remove_all(start);
    fs::create_directories(company);
    fs::create_directories(start / "drive_c" / "QRX2012");
    platform::setStartFolder(start);
    for (const std::string& f : app::templateFiles()) {
        // Each template is stored under its stem with ".dbf". zdr_vou comes from the generated
        // table, and every other template comes from the install's `datos` ".db_" files.
        const fs::path target = company / (fs::path(f).stem().string() + ".dbf");
        if (fs::path(f).stem() == "zdr_vou") fs::copy_file(data / (std::string(kTableName) + ".dbf"), target);
        else fs::copy_file(fs::path(QRX_INSTALL_DATA) / "datos" / (f + ".db_"), target);
    }
    store::Store s;
    std::set<std::string> accounts, ruts;
    {
        store::WorkArea* vou = s.use((company / "zdr_vou").string(), "vou", false);
        const store::Field cuenta = vou->field("CUENTA"), rut = vou->field("RUT");
        vou->forEach([&] {
            accounts.insert(std::string(vou->text(cuenta)));
            // A RUT of eleven spaces counts as none. The sets drop duplicates, so each account and
            // RUT is handled once.
            if (vou->text(rut) != "           ") ruts.insert(std::string(vou->text(rut)));
        });
        s.closeAll();
    }
    {
        store::WorkArea* plan = s.use((company / "zdr_plan").string(), "plan", false);
        std::set<std::string> present;
        plan->forEach([&] { present.insert(std::string(plan->text("CUENTA"))); });
        for (const std::string& a : accounts) {
            // Accounts already in the template chart keep their template record. Only the missing
            // ones are appended, at level "3".
            if (present.count(a)) continue;
            plan->appendBlank();
            plan->put("CUENTA", store::Value(a));
            plan->put("NOMBRE", store::Value("CUENTA " + a));
            plan->put("BD", store::Value("3"));
            plan->put("RNF", store::Value(typeOf(a)));
            plan->put("CTA", store::Value(kindOf(a)));
        }
        s.closeAll();
        store::WorkArea* pc = s.use((company / "zdr_pc").string(), "pc", false);
        // RUTs are appended without looking for existing records in zdr_pc.
        for (const std::string& r : ruts) {
            pc->appendBlank();
            pc->put("RUT", store::Value(r));
        }
        s.closeAll();
    }
    // Indexes are built after all appends, so they cover every added record. Tables with no index
    // definitions are skipped.
    for (const app::CompanyTable& t : app::companyTables()) {
        if (t.indexes.empty()) continue;
        store::WorkArea* a = s.use((company / t.file).string(), "t", false);
        for (const app::IndexDef& ix : t.indexes) a->createIndex((company / ix.file).string(), ix.key, ix.forCondition);
        s.closeAll();
    }
}

void openShared(app::Context& ctx, const fs::path& start) {
    platform::setStartFolder(start);
    ctx.RUTA = companyFolder(start).string();
    // The registry is opened before the company, and a failure in either throws.
    if (!app::openRegistry(ctx)) throw std::runtime_error("no se pudo abrir empresa.dbf");
    if (auto st = app::openCompany(ctx); !st) throw std::runtime_error(st.message());
}

std::string dataStamp(const fs::path& data) {
    // A missing summary file reads as empty and throws below.
    std::ifstream in(data / kSummaryFile);
    std::string stamp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (stamp.empty()) throw std::runtime_error("no summary of generated data in " + data.string());
    // Generated data with a different table size gives a different stamp, even if the summary text
    // is the same.
    return stamp + "table bytes " + std::to_string(fs::file_size(data / (std::string(kTableName) + ".dbf"))) + "\n";
}

bool prepared(const fs::path& data, const fs::path& folder) {
    std::ifstream in(folder / "ready");
    const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string stamp = dataStamp(data);
    // This is a prefix test, because markPrepared writes a note after the stamp. A missing "ready"
    // file reads as empty and fails, since the stamp is never empty.
    return held.size() >= stamp.size() && held.compare(0, stamp.size(), stamp) == 0;
}

void markPrepared(const fs::path& data, const fs::path& folder, const std::string& note) {
    std::ofstream out(folder / "ready");
    out << dataStamp(data) << note << "\n";
    if (!out.flush()) throw std::runtime_error("cannot write " + (folder / "ready").string());
}

void copySqlite(const fs::path& data, const fs::path& path) {
    fs::create_directories(path.parent_path());
    // The old database and its journal are removed first, because copy_file fails by default when
    // the target exists.
    fs::remove(path);
    fs::remove(path.string() + "-journal");
    fs::copy_file(data / kSqliteFile, path);
}

void makeMaintainedCompany(const fs::path& data, const fs::path& start) {
    const fs::path master = data / "maintained";
    const double t0 = nowSeconds();
    // The master is rebuilt and maintained only when its stamp no longer matches the data.
    if (!prepared(data, master)) {
        makeCompany(data, master);
        app::Context ctx;
        openShared(ctx, master);
        auto done = vouchers::maintainFiles(ctx);
        if (!done) throw std::runtime_error(done.message());
        ctx.store.closeAll();
        // The stamp is written only after maintenance succeeds, so a throw leaves the master to be
        // remade next time.
        markPrepared(data, master, "accumulators built by the file maintenance");
        std::printf("maintained company prepared in %s in %.1f s\n", master.c_str(), nowSeconds() - t0);
    }
    const double t1 = nowSeconds();
    fs::remove_all(start);
    fs::copy(master, start, fs::copy_options::recursive);
    // The copy carries no "ready" file, so the overload below never reuses this folder as already
    // prepared.
    fs::remove(start / "ready");
    std::printf("maintained company copied into %s in %.1f s\n", start.c_str(), nowSeconds() - t1);
}

void makeMaintainedCompany(const fs::path& data, const fs::path& start,
                           const std::function<void(const fs::path& company)>& change) {
    const fs::path ready = start / "ready";
    // This overload checks only that "ready" exists, not the data stamp.
    if (fs::exists(ready)) {
        std::printf("company reused from %s\n", start.c_str());
        return;
    }
    const double t0 = nowSeconds();
    makeCompany(data, start);
    // makeCompany has closed all its tables, so `change` may edit the files directly before the
    // company is opened.
    change(companyFolder(start));
    app::Context ctx;
    openShared(ctx, start);
    auto done = vouchers::maintainFiles(ctx);
    if (!done) throw std::runtime_error(done.message());
    ctx.store.closeAll();
    // "ready" is written last, so a failed run is remade on the next call.
    std::ofstream(ready) << "changed, then accumulators built by the file maintenance\n";
    std::printf("company prepared, changed and maintained in %.1f s\n", nowSeconds() - t0);
}

void openForReports(app::Context& ctx, const fs::path& start) {
    openShared(ctx, start);
    ctx.store.select("var");
    app::loadCompanyGlobals(ctx);
    ctx.TMPRUTA = app::kWorkFolder;
    // The work tables are created in the work folder set just above.
    if (auto st = app::CREATMP(ctx, ctx.TMPRUTA); !st) throw std::runtime_error(st.message());
}

std::uint64_t linesToSqlite(const fs::path& start, const std::string& path) {
    fs::remove(path);
    fs::remove(path + "-journal");
    SqliteDb db(path);
    db.exec("PRAGMA synchronous = OFF");
    db.exec(kCreateTableSql);
    store::Store s;
    store::WorkArea* vou = s.use((companyFolder(start) / "zdr_vou").string(), "vou", true, true, true);
    if (!vou) throw std::runtime_error("no se pudo abrir las líneas de " + start.string());
    std::vector<store::Field> fields;
    // Fields are looked up once, in the same order as kColumns, so fields[i] belongs to
    // kColumns[i].
    for (const Column& c : kColumns) fields.push_back(vou->field(c.name));
    std::uint64_t copied = 0;
    // All rows go in one transaction. The inserter's scope ends before COMMIT.
    db.exec("BEGIN");
    {
        RowInserter ins(db);
        Row r;
        vou->setOrder(0);
        for (vou->goTop(); !vou->eof(); vou->skip()) {
            if (vou->deleted()) continue;
            r.clear();
            for (std::size_t i = 0; i < kColumns.size(); ++i) {
                const Column& c = kColumns[i];
                if (c.type == 'C') {
                    r.text[i] = std::string(vou->text(fields[i]));
                    // Trailing spaces are trimmed. An all-space value becomes empty, because npos
                    // + 1 wraps to 0.
                    r.text[i].erase(r.text[i].find_last_not_of(' ') + 1);
                } else if (c.type == 'D') {
                    const store::Date d = vou->date(fields[i]);
                    // An empty date sets nothing, so the column keeps what r.clear() left.
                    if (!d.isEmpty()) r.text[i] = d.dtos();
                } else {
                    const store::Decimal n = vou->num(fields[i]).rounded(c.decimals);
                    std::int64_t units = n.units();
                    // The units are scaled up to the column's decimals. For example, 12.5 (units
                    // 125, scale 1) in a 2-decimal column becomes 1250.
                    for (int k = n.scale(); k < c.decimals; ++k) units *= 10;
                    r.units[i] = units;
                }
            }
            ins.insert(r);
            ++copied;
        }
    }
    db.exec("COMMIT");
    return copied;
}

}  // namespace bench
