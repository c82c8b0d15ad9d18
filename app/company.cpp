#include "app/company.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "app/strings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "store/error.h"
#include "ui/text.h"

namespace app {

namespace {

using store::Value;




// The two digits of a month code, for composing field names such as MES05.
const char* const kMonthCodes[] = {"00", "01", "02", "03", "04", "05", "06",
                                   "07", "08", "09", "10", "11", "12", "13"};

// Copies the tables of another company over those of a folder being filled:
// table by table, emptied and appended from the source; accumulators and voucher
// counters start at zero. Throws store::StoreError naming the table that failed.
void copyFromCompany(Context& ctx, const std::string& folder, const std::string& source) {
    static const char* const tables[] = {"zdr_pago", "zdr_ecpn", "zdr_fb", "zdr_fb2", "zdr_fe", "zdr_pc",
                                         "zdr_plan", "zdr_tc",   "zdr_td", "zdr_to",  "zdr_var"};
    for (const char* t : tables) {
        store::WorkArea* a = ctx.store.use(host(inFolder(folder, t)), "copia", false);
        if (!a) throw store::StoreError(store::ErrorKind::Exclusive, ctx.store.netErrMessage());
        a->zap();
        try {
            a->appendFrom(host(inFolder(source, t)));
        } catch (const store::StoreError& e) {
            throw store::StoreError(store::ErrorKind::Io,
                                    "la tabla " + inFolder(source, t) + ".dbf no se pudo copiar: " + e.what());
        }
        std::string name = t;
        std::vector<std::string> zero;
        if (name == "zdr_plan") {
            for (const char* prefix : {"DEBE", "HABER", "DEBED", "HABERD"})
                for (const char* m : kMonthCodes) zero.push_back(std::string(prefix) + m);
        } else if (name == "zdr_to") {
            for (const char* m : kMonthCodes) zero.push_back(std::string("NUMERO") + m);
        }
        std::vector<store::Field> fields;
        for (const auto& f : zero)
            if (auto fld = a->findField(f)) fields.push_back(*fld);
        if (!fields.empty())
            a->forEach([&] {
                for (store::Field f : fields) a->put(f, Value(0));
            });
        if (name == "zdr_var") {
            a->goTop();
            if (!a->eof()) a->put("FBACKUP", Value(app::today()));
        }
        a->commit();
        ctx.store.close("copia");
    }
}

// The scratch folder, inside a company folder, in which a new company is prepared.
constexpr const char* kFillFolder = "nueva.tmp";

void removeFolder(const std::string& programPath) {
    platform::Result<std::filesystem::path> h = platform::toHost(programPath);
    std::error_code ec;
    if (h) std::filesystem::remove_all(h.value(), ec);
}

// Fills a company folder that holds no company tables: the template set's tables, the
// backup date of today, and, when `source` is given, the tables of that company over
// them. Everything is prepared in a scratch folder inside the company folder and moved
// into place at the end, the chart of accounts last: a folder holds zdr_plan.dbf only
// once its company is complete, so a fill that fails, or is stopped, never leaves a
// folder that a selection takes for a company. False (the user told why) on failure,
// with the folder as it was.
bool fillFolder(Context& ctx, const std::string& folder, const std::string& set, const std::string& source) {
    const std::string scratch = inFolder(folder, kFillFolder);
    removeFolder(scratch);  // left by a fill that was stopped
    auto fail = [&](const std::string& why) {
        ctx.store.closeAll();
        removeFolder(scratch);
        ui::alert("No se pudo preparar la empresa en " + folder + ": " + why, "Empresa");
        return false;
    };
    if (platform::Status made = platform::createFolder(scratch); !made) return fail(made.message());
    // A template that is missing is left out; the opening names the table that did not arrive.
    for (const auto& f : templateFiles()) {
        const std::string from = inFolder(set, f + ".db_");
        if (!platform::fileExists(from)) continue;
        if (platform::Status copied = platform::copyExpanding(from, inFolder(scratch, f + ".dbf")); !copied)
            return fail(copied.message());
    }
    try {
        ctx.store.closeAll();
        if (tableExists(inFolder(scratch, "zdr_var"))) {
            store::WorkArea* var = ctx.store.use(host(inFolder(scratch, "zdr_var")), "var", false);
            if (!var) return fail("la tabla zdr_var.dbf está en uso: " + ctx.store.netErrMessage());
            var->goTop();
            if (!var->eof()) var->put("FBACKUP", Value(app::today()));
            var->commit();
            ctx.store.close("var");
        }
        if (!source.empty()) copyFromCompany(ctx, scratch, source);
    } catch (const store::StoreError& e) {
        return fail(e.what());
    }
    std::vector<std::string> files = templateFiles();
    std::stable_partition(files.begin(), files.end(), [](const std::string& f) { return f != "zdr_plan"; });
    for (const auto& f : files) {
        if (!tableExists(inFolder(scratch, f))) continue;
        std::error_code ec;
        std::filesystem::rename(host(inFolder(scratch, f + ".dbf")), host(inFolder(folder, f + ".dbf")), ec);
        if (ec) {
            for (const auto& g : files) {
                if (g == f) break;
                std::error_code back;
                std::filesystem::rename(host(inFolder(folder, g + ".dbf")), host(inFolder(scratch, g + ".dbf")), back);
            }
            return fail(ec.message());
        }
    }
    removeFolder(scratch);
    return true;
}

// The company tables a folder already holds.
std::vector<std::string> tablesPresent(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& f : templateFiles())
        if (tableExists(inFolder(folder, f))) found.push_back(f + ".dbf");
    return found;
}

std::string joined(const std::vector<std::string>& items) {
    std::string r;
    for (const auto& s : items) r += (r.empty() ? "" : ", ") + s;
    return r;
}

// An index that the shared opening could not attach: missing, or refused by its header check.
struct IndexFault {
    std::string index;  // program path, with ".ntx"
    bool missing = false;
};

platform::Status openShared(Context& ctx, IndexFault* fault);

// Opens the company of ctx.RUTA as a selection does: through the automatic rebuild when
// its rebuild was never completed (no plan1.ntx), or when an index of a company table is
// missing or damaged (a transient message names it), otherwise shared. The voucher lines
// the rebuild removes are told.
platform::Status openOrRebuild(Context& ctx) {
    long removed = 0;
    platform::Status opened;
    if (!platform::fileExists(inFolder(ctx.RUTA, "plan1.ntx"))) {
        opened = U_MANT2(ctx, &removed);
    } else {
        IndexFault fault;
        opened = openShared(ctx, &fault);
        if (opened || fault.index.empty()) return opened;
        const std::string what = "el índice " + fault.index + (fault.missing ? " no existe" : " está dañado");
        ui::backend().transient("", " Reconstruyendo índices: " + what, 1);
        opened = U_MANT2(ctx, &removed);
        if (!opened)
            return platform::Status::failure("La empresa no se puede abrir: " + what + " y no se pudo reconstruir. " +
                                             opened.message());
    }
    if (opened && removed > 0) ui::info(removedLinesMessage(ctx.RUTA, removed), "Empresa");
    return opened;
}

// Why the folder of a company, or the way to it, cannot be read; "" when it can be read
// or does not exist.
std::string unreadable(const std::string& folder) {
    platform::Result<std::filesystem::path> h = platform::toHost(folder);
    if (!h) return h.message();
    auto reason = [](int error) -> std::string {
        if (error == EACCES || error == EPERM) return "no tiene permiso para leerla";
        if (error == ENOTDIR) return "una parte de la ruta no es una carpeta";
        return std::strerror(error);
    };
    struct stat st {};
    if (::stat(h.value().c_str(), &st) != 0) return errno == ENOENT ? std::string() : reason(errno);
    if (!S_ISDIR(st.st_mode)) return "no es una carpeta";
    if (::access(h.value().c_str(), R_OK | X_OK) != 0) return reason(errno);
    return {};
}

// A file maintenance of the open company began and did not finish: the user is told,
// and offered the maintenance (its own confirmation), when it is there to run.
void offerMaintenance(Context& ctx) {
    const std::string text =
        "El último Mantenimiento de Archivos de esta empresa no concluyó: los saldos de las cuentas y de los "
        "proveedores/clientes pueden no corresponder a los comprobantes.";
    auto op = ctx.operations.find("U_MANT");
    if (op == ctx.operations.end()) {
        ui::alert(text + " Ejecute el Mantenimiento de Archivos (menú Utilitarios).", "Mantenimiento de Archivos");
        return;
    }
    ui::alert(text + " A continuación puede ejecutarlo.", "Mantenimiento de Archivos");
    op->second(ctx);
}

// Opens again the company that was open before a failed selection (the same one,
// when it was the one selected again). When that fails too no company is left open,
// and the main window's entries that need one refuse (see startup.cpp).
void reopen(Context& ctx, const std::string& previous) {
    ctx.store.closeAll();
    ctx.RUTA = previous;
    if (previous.empty()) return;
    if (openOrRebuild(ctx)) {
        loadCompanyGlobals(ctx);
    } else {
        ctx.store.closeAll();
        ctx.RUTA.clear();
    }
}

// ---------------------------------------------------------------- removed lines

// Beside the file of removed lines while a clean-up has saved rows whose lines it has not
// removed yet: the size the file had before them. A clean-up that finds it (the earlier
// one was stopped) writes only the rows that are not among those.
constexpr const char* kRemovedLinesPending = "lineas_eliminadas.pendiente";

// A field's value as the CSV of removed lines shows it.
std::string csvValue(const store::WorkArea& a, store::Field f) {
    const store::FieldInfo& info = a.info(f);
    Value v = a.get(f);
    if (info.type == store::Type::Num) return v.num().toFixed(info.decimals);
    if (!v.isText()) return v.toDisplay();
    std::string text = ui::text::fromTable(app::rtrim(v.text()));
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string nowText() {
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return app::today().toText() + " " + clock;
}

// The text of a file from a byte offset on; "" when it is not a file that can be read.
std::string readFrom(const std::string& file, std::uintmax_t offset) {
    if (!platform::fileExists(file)) return {};
    try {
        std::ifstream in(host(file), std::ios::binary);
        if (!in) return {};
        in.seekg(static_cast<std::streamoff>(offset));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return {};
    }
}

// The rows of the removed-lines file from a byte offset on, without their first column
// (the time of the clean-up), counted by their text.
std::map<std::string, int> rowsFrom(const std::string& file, std::uintmax_t offset) {
    std::map<std::string, int> rows;
    const std::string text = readFrom(file, offset);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) break;  // a row cut short is not one of them
        const std::string row = text.substr(at, end - at);
        if (std::size_t stamp = row.find("\",", 1); row.rfind("\"", 0) == 0 && stamp != std::string::npos)
            ++rows[row.substr(stamp + 1)];
        at = end + 2;
    }
    return rows;
}

// The offset written in the pending mark, when it holds one.
std::optional<std::uintmax_t> pendingOffset(const std::string& pending) {
    const std::string text = readFrom(pending, 0);
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    char* end = nullptr;
    const unsigned long long offset = std::strtoull(text.c_str(), &end, 10);
    if (*end != '\r' && *end != '\n') return std::nullopt;
    return static_cast<std::uintmax_t>(offset);
}

std::uintmax_t sizeOf(const std::string& file) {
    std::error_code ec;
    std::uintmax_t size = platform::fileExists(file) ? std::filesystem::file_size(host(file), ec) : 0;
    return ec ? 0 : size;
}

}  // namespace

const std::vector<CompanyTable>& companyTables() {
    static const std::vector<CompanyTable> tables = {
        {"zdr_var", "var", {}},
        {"zdr_plan", "plan", {{"plan1", "cuenta", ""}, {"plan2", "bd", ""}}},
        {"zdr_to", "to", {{"to1", "tov", ""}}},
        {"zdr_td", "td", {{"td1", "td", ""}}},
        {"zdr_pc", "pc", {{"pc1", "rut", ""}, {"pc2", "upper(rs)", ""}}},
        {"zdr_fb", "fb", {{"fb1", "cuenta", ""}, {"fb2", "tc+cuenta", ""}}},
        {"zdr_fb2", "fb2", {{"fb12", "cuenta", ""}, {"fb22", "tc+cuenta", ""}}},
        {"zdr_fe", "fe", {{"fe1", "orden+cuenta", ""}, {"fe2", "cuenta", ""}}},
        {"zdr_ecpn", "ecpn", {{"ecpn1", "codigo", ""}}},
        {"zdr_vou",
         "vou",
         {{"v1", "mesv+t+str(vou,4)", ""},
          {"v2", "mesv+cuenta+t+str(vou,4)", ""},
          {"v3", "cuenta", ""},
          {"v4", "rut+dtos(fechad)", "rut # SPACE(11)"},
          {"v5", "cuenta+doc+numero", "doc # SPACE(2)"},
          {"v6", "cuenta+rut+doc+numero", "RUT # SPACE(11)"},
          {"V11", "cuenta+rut+doc+numero", "RUT # SPACE(11)  .AND. mesc=\"  \""}}},
        {"zdr_tc", "tc", {{"tc1", "fecha", ""}}},
        {"zdr_pago", "pago", {{"pago1", "codigo", ""}}},
    };
    return tables;
}

const std::vector<std::string>& templateFiles() {
    static const std::vector<std::string> files = {"zdr_ecpn", "zdr_fb",  "zdr_fb2", "zdr_fe",  "zdr_pc",
                                                   "zdr_plan", "zdr_tc",  "zdr_td",  "zdr_tmp", "zdr_to",
                                                   "zdr_var",  "zdr_vou", "zdr_pago"};
    return files;
}

std::string inFolder(const std::string& folder, const std::string& name) {
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
    return folder + "\\" + name;
}

std::string host(const std::string& programPath) {
    auto r = platform::toHost(programPath);
    if (!r) throw store::StoreError(store::ErrorKind::Usage, r.message());
    return r.value().string();
}

bool tableExists(const std::string& programPath) {
    std::string p = programPath;
    std::string lower = p;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.size() < 4 || lower.substr(lower.size() - 4) != ".dbf") p += ".dbf";
    return platform::fileExists(p);
}

bool openRegistry(Context& ctx) {
    if (store::WorkArea* open = ctx.store.find("emp")) {
        open->goTop();
        return true;
    }
    try {
        if (!tableExists("empresa")) {
            std::string file = host("empresa");
            store::Store::createTable(file, {{"DES", store::Type::Char, 20, 0},
                                             {"VIA", store::Type::Char, 50, 0},
                                             {"VIA2", store::Type::Char, 50, 0}});
            store::WorkArea* e = ctx.store.use(file, "emp", false);
            if (!e) {
                ui::alert("No se pudo crear el registro de empresas empresa.dbf: " + ctx.store.netErrMessage(),
                          "Empresa");
                return false;
            }
            e->appendBlank();
            e->put("DES", Value("DEMO"));
            e->put("VIA", Value("C:\\QRX2012"));
            ctx.store.closeAll();
        }
        store::WorkArea* emp = ctx.store.use(host("empresa"), "emp", true);
        if (!emp) {
            ui::alert("No se pudo abrir el registro de empresas empresa.dbf: " + ctx.store.netErrMessage(),
                      "Empresa");
            return false;
        }
        emp->goTop();
        return true;
    } catch (const store::StoreError& e) {
        ctx.store.close("emp");
        ui::alert(std::string("No se pudo abrir el registro de empresas empresa.dbf: ") + e.what(), "Empresa");
        return false;
    }
}

platform::Status openCompany(Context& ctx) { return openShared(ctx, nullptr); }

namespace {

platform::Status openShared(Context& ctx, IndexFault* fault) {
    ctx.store.closeAll();
    std::string current = "empresa";
    bool atIndex = false;
    try {
        if (!ctx.store.use(host("empresa"), "emp", true))
            return platform::Status::failure("No se pudo abrir la tabla empresa.dbf: " + ctx.store.netErrMessage());
        for (const auto& t : companyTables()) {
            current = inFolder(ctx.RUTA, t.file);
            store::WorkArea* a = ctx.store.use(host(current), t.alias, true);
            if (!a) {
                std::string why = ctx.store.netErrMessage();
                ctx.store.closeAll();
                return platform::Status::failure("No se pudo abrir la tabla " + current + ".dbf: " + why);
            }
            for (const auto& ix : t.indexes) {
                current = inFolder(ctx.RUTA, ix.file) + ".ntx";
                atIndex = true;
                a->attachIndex(host(inFolder(ctx.RUTA, ix.file)));
                atIndex = false;
            }
            if (!t.indexes.empty()) a->setOrder(1);
            a->goTop();
        }
    } catch (const store::StoreError& e) {
        ctx.store.closeAll();
        if (atIndex && fault)
            *fault = {current, e.kind() == store::ErrorKind::NotFound || !platform::fileExists(current)};
        return platform::Status::failure("No se pudo abrir " + current + ": " + e.what());
    }
    ctx.store.select("emp");
    return platform::Status();
}

}  // namespace

// The index plan1.ntx is the mark of a completed rebuild: the selection rebuilds while
// it is missing. It is removed before anything else is touched and written last,
// under a scratch name that is renamed into place, so a rebuild stopped anywhere (a
// table held elsewhere, a full disk, a killed program) leaves it missing and is done
// again, whole, at the next selection.
platform::Status U_MANT2(Context& ctx, long* removedLines) {
    ctx.store.closeAll();
    std::string current;
    auto table = [&](const char* file) -> store::WorkArea* {
        current = inFolder(ctx.RUTA, file);
        store::WorkArea* a = ctx.store.use(host(current), "mant", false);
        if (!a) throw store::StoreError(store::ErrorKind::Exclusive, ctx.store.netErrMessage());
        return a;
    };
    auto indexes = [&](store::WorkArea* a, const char* file) {
        for (const auto& t : companyTables())
            if (std::string(t.file) == file)
                for (const auto& ix : t.indexes)
                    if (std::string(ix.file) != "plan1")
                        a->createIndex(host(inFolder(ctx.RUTA, ix.file)), ix.key, ix.forCondition);
    };
    // Removes the records that meet the condition, packs and rebuilds the indexes.
    auto rebuild = [&](const char* file, const char* invalid, bool pack) {
        store::WorkArea* a = table(file);
        if (*invalid) a->forEach([a] { a->markDeleted(); }, invalid);
        if (pack) a->pack();
        indexes(a, file);
        ctx.store.close("mant");
    };
    const std::string mark = inFolder(ctx.RUTA, "plan1.ntx");
    const std::string scratchMark = inFolder(ctx.RUTA, "plan1.new");
    long removed = 0;
    try {
        // Every table must be had alone before anything changes.
        for (const auto& t : companyTables()) {
            table(t.file);
            ctx.store.close("mant");
        }
        // The voucher lines the clean-up removes are kept in a file first.
        {
            store::WorkArea* vou = table("zdr_vou");
            platform::Result<long> saved = saveRemovedLines(ctx.RUTA, *vou);
            ctx.store.close("mant");
            if (!saved) throw store::StoreError(store::ErrorKind::Io, saved.message());
            removed = saved.value();
        }
        current = mark;
        if (platform::fileExists(mark))
            if (platform::Status gone = platform::deleteFile(mark); !gone)
                throw store::StoreError(store::ErrorKind::Io, gone.message());
        rebuild("zdr_plan", "EMPTY(CUENTA)", true);
        rebuild("zdr_pago", "", false);
        for (const char* f : {"zdr_to", "zdr_td", "zdr_fb", "zdr_fb2", "zdr_fe", "zdr_ecpn"}) rebuild(f, "", true);
        {
            store::WorkArea* vou = table("zdr_vou");
            const LineCleanUp rule(*vou);
            vou->forEach([&] {
                if (rule.removable(*vou)) vou->markDeleted();
            });
            vou->pack();
            indexes(vou, "zdr_vou");
            ctx.store.close("mant");
            removedLinesGone(ctx.RUTA);
        }
        rebuild("zdr_pc", "EMPTY(RUT)", true);
        rebuild("zdr_tc", "", true);
        store::WorkArea* tmp = table("zdr_tmp");
        tmp->zap();
        tmp->createIndex(host(inFolder(ctx.RUTA, "tmp")), "cuenta");
        ctx.store.close("mant");
        // The registry loses the companies deleted on the registry screen. Another program
        // using it leaves that for a later rebuild.
        current = "empresa";
        if (store::WorkArea* e = ctx.store.use(host("empresa"), "mant", false)) {
            e->pack();
            ctx.store.close("mant");
        }
        // Last, the mark.
        store::WorkArea* plan = table("zdr_plan");
        current = mark;
        plan->createIndex(host(scratchMark), "cuenta");
        ctx.store.close("mant");
        std::error_code ec;
        std::filesystem::rename(host(scratchMark), host(mark), ec);
        if (ec) throw store::StoreError(store::ErrorKind::Io, ec.message());
    } catch (const store::StoreError& e) {
        ctx.store.closeAll();
        return platform::Status::failure("No se pudieron reconstruir los índices (" + current + "): " + e.what());
    }
    if (removedLines) *removedLines = removed;
    return openCompany(ctx);
}

LineCleanUp::LineCleanUp(const store::WorkArea& vou)
    : vou_(vou.field("VOU")),
      mesv_(vou.field("MESV")),
      t_(vou.field("T")),
      cuenta_(vou.field("CUENTA")),
      debe_(vou.field("DEBE")),
      haber_(vou.field("HABER")) {}

bool LineCleanUp::removable(const store::WorkArea& vou) const {
    if (vou.num(vou_).isZero()) return true;
    const std::string_view month = vou.text(mesv_);
    if (app::rtrim(month).empty() || app::rtrim(vou.text(t_)).empty()) return true;
    if (app::rtrim(vou.text(cuenta_)).empty() && vou.num(debe_).isZero() && vou.num(haber_).isZero()) return true;
    const bool digits = month.size() == 2 && month[0] >= '0' && month[0] <= '9' && month[1] >= '0' && month[1] <= '9';
    return !digits || month > std::string_view("13");
}

platform::Result<long> saveRemovedLines(const std::string& folder, store::WorkArea& vou) {
    const LineCleanUp rule(vou);
    const std::string file = inFolder(folder, kRemovedLinesFile);
    const std::string pending = inFolder(folder, kRemovedLinesPending);
    // The rows saved by a clean-up that did not get to remove its lines.
    std::map<std::string, int> saved;
    bool earlier = false;
    if (platform::fileExists(pending)) {
        std::optional<std::uintmax_t> offset = pendingOffset(pending);
        earlier = offset && *offset <= sizeOf(file);
        if (earlier) saved = rowsFrom(file, *offset);
    }
    long count = 0;
    std::string rows;
    const std::string stamp = "\"" + nowText() + "\"";
    vou.setOrder(0);
    vou.scan([&] {  // read a block at a time: the table is not held in memory
        if (!rule.removable(vou)) return;
        ++count;
        std::string row;
        for (std::size_t i = 0; i < vou.fields().size(); ++i)
            row += "," + csvValue(vou, store::Field{static_cast<int>(i)});
        if (auto it = saved.find(row); it != saved.end() && it->second > 0) {
            --it->second;
            return;
        }
        rows += stamp + row + "\r\n";
    });
    if (rows.empty()) return count;
    const auto failed = [](const platform::Status& s) {
        return platform::Status::failure("No se pudieron guardar las líneas de comprobantes que se eliminan: " +
                                         s.message() + " No se modificó nada.");
    };
    if (!earlier) {
        // Told before the rows are written, so that a stop in between is known.
        if (platform::Status gone = platform::deleteFile(pending); !gone) return failed(gone);
        if (platform::Status s = platform::appendToFile(pending, std::to_string(sizeOf(file)) + "\r\n"); !s)
            return failed(s);
    }
    if (!platform::fileExists(file)) {
        std::string heading = "\"MANTENIMIENTO\"";
        for (const auto& f : vou.fields()) heading += ",\"" + f.name + "\"";
        rows = heading + "\r\n" + rows;
    }
    if (platform::Status s = platform::appendToFile(file, rows); !s) return failed(s);
    return count;
}

std::string csvRow(const store::WorkArea& a) {
    std::string row = "\"" + nowText() + "\"";
    for (std::size_t i = 0; i < a.fields().size(); ++i) row += "," + csvValue(a, store::Field{static_cast<int>(i)});
    return row + "\r\n";
}

std::string csvHeading(const std::string& first, const store::WorkArea& a) {
    std::string heading = "\"" + first + "\"";
    for (const auto& f : a.fields()) heading += ",\"" + f.name + "\"";
    return heading + "\r\n";
}

void removedLinesGone(const std::string& folder) { (void)platform::deleteFile(inFolder(folder, kRemovedLinesPending)); }

std::string removedLinesMessage(const std::string& folder, long lines) {
    return "Se eliminaron " + std::to_string(lines) + (lines == 1 ? " línea" : " líneas") +
           " de comprobantes sin número, mes u origen válidos. Quedan guardadas en " +
           inFolder(folder, kRemovedLinesFile) + ".";
}

void loadCompanyGlobals(Context& ctx) {
    store::WorkArea& var = ctx.store.select("var");
    var.goTop();
    auto field = [&var](const char* name) -> std::string {
        if (!var.findField(name) || var.eof()) return {};
        return var.text(name);
    };
    ctx.NOMCIA30 = field("VAR30");
    ctx.NOMCIA31 = field("VAR31");
    ctx.NOMCIA32 = field("VAR32");
    ctx.NOMCIA33 = field("VAR33");
    ctx.NOMCIA4 = field("VAR5");
    ctx.FLAGMES = field(("MES" + ctx.W_MMES).c_str());
    ctx.VTOA = field("TOA");
    ctx.VALIH = field("VAR23");
    ctx.VALIT = field("VAR15");
    ctx.VALIVAC = field("VAR21");
    ctx.VALIVAV = field("VAR22");
    for (int i = 0; i < 9; ++i) ctx.VARC[static_cast<std::size_t>(i)] = field(("VAR7" + std::to_string(i + 1)).c_str());
    ctx.VAUDC = field("VAR81");
    ctx.VAPDC = field("VAR82");
    ctx.VAUPD = field("VAR28");
    ctx.CDIGITO7 = "99.999";
    ctx.CDIGITO13 = "@Z 999,999,999.99";
    ctx.CDIGITO15 = "@Z 9999,999,999.99";
    ctx.WTIT = "QRX 2012" + std::string(10, ' ') + ui::text::fromTable(field("VAR1")) + std::string(4, ' ') + ctx.MES;
}

std::string companyPicture(Context& ctx) {
    std::string logo;
    if (store::WorkArea* var = ctx.store.find("var")) {
        var->goTop();
        if (!var->eof() && var->findField("VAR24")) logo = app::alltrim(var->text("VAR24"));
    }
    if (!logo.empty()) {
        std::string file = ui::text::fromTable(logo) + ".jpg";
        if (platform::fileExists(file)) return file;
    }
    return "qrx2012.jpg";
}

std::string backupWarning(const Context&, const std::string& folder, const store::Date& fbackup,
                          const std::string& workingYear, const store::Date& today) {
    std::string upper = ui::text::upper(app::alltrim(folder));
    const std::string demo = "C:\\QRX2012";
    bool underDemo = upper.compare(0, demo.size(), demo) == 0;
    if (underDemo) return {};
    std::string year = app::alltrim(workingYear);
    std::string currentYear = std::to_string(today.year());
    if (fbackup < today.addDays(-7) && year == currentYear)
        return "TIENE MAS DE 7 DIAS SIN REALIZAR UNA COPIA DE SEGURIDAD DE ESTA EMPRESA";
    if (year != currentYear) {
        char* end = nullptr;
        long y = std::strtol(year.c_str(), &end, 10);
        if (year.empty() || *end != '\0') return {};
        auto yearEnd = store::Date::fromYmd(static_cast<int>(y), 12, 31);
        if (yearEnd && fbackup < yearEnd->addDays(30)) return "SE RECOMIENDA REALIZAR UNA COPIA DE SEGURIDAD DE ESTA EMPRESA";
    }
    return {};
}

bool SELEEMP(Context& ctx, bool logo) {
    store::WorkArea& emp = ctx.store.select("emp");
    const std::string folder = app::alltrim(ui::text::fromTable(emp.text("VIA")));
    const std::string source = app::alltrim(ui::text::fromTable(emp.text("VIA2")));
    const std::string previous = ctx.RUTA;

    // A blank folder would make a company in the root of drive C; a folder that cannot
    // be read is not one to create.
    if (folder.empty()) {
        ui::alert("La empresa " + app::alltrim(ui::text::fromTable(emp.text("DES"))) +
                      " no tiene carpeta en el registro de empresas. Bórrela y créela de nuevo indicando su carpeta.",
                  "Empresa");
        return false;
    }
    if (platform::Status valid = platform::validateCompanyFolder(folder); !valid) {
        ui::alert(valid.message(), "Empresa");
        return false;
    }
    if (std::string why = unreadable(folder); !why.empty()) {
        ui::alert("No se puede leer la carpeta " + folder + " de la empresa: " + why +
                      ". No se crea ni se cambia nada; revise la carpeta y sus permisos.",
                  "Empresa");
        return false;
    }

    if (!tableExists(inFolder(folder, "zdr_plan"))) {
        // The folder is not a company yet.
        if (!source.empty() && !tableExists(inFolder(source, "zdr_plan"))) {
            ui::alert("LA RUTA PARA RECUPERAR LOS DATOS NO EXISTE, TIENE QUE BORRAR Y CREAR NUEVAMENTE LA RUTA", "");
            return false;
        }
        if (!ui::yesNo("LA RUTA NO EXISTE SE PROCEDERA A CREARLA", "Seleccione una Opcion", false)) return false;
        if (platform::Status made = platform::createFolder(folder); !made) {
            ui::alert(made.message(), "Empresa");
            return false;
        }
        // Existing data are never overwritten by the templates.
        std::vector<std::string> present = tablesPresent(folder);
        if (!present.empty()) {
            ui::alert("La carpeta " + folder + " ya contiene tablas de una empresa (" + joined(present) +
                          ") pero no su plan de cuentas zdr_plan.dbf. Para no reemplazar esos datos no se copian "
                          "las tablas iniciales; revise la carpeta.",
                      "Empresa");
            return false;
        }
        const bool demoSet = platform::fileExists("taviron1.exe") && ui::text::upper(folder) == "C:\\QRX2012";
        if (!fillFolder(ctx, folder, demoSet ? "datos2" : "datos", source)) {
            reopen(ctx, previous);
            return false;
        }
    }
    ctx.RUTA = folder;
    ctx.store.closeAll();

    platform::Status opened = openOrRebuild(ctx);
    if (!opened) {
        ui::alert(opened.message(), "Empresa");
        reopen(ctx, previous);
        return false;
    }
    loadCompanyGlobals(ctx);
    if (logo && ctx.mainWindow) {
        ctx.mainWindow->picture = companyPicture(ctx);
        ui::backend().updateMainWindow(*ctx.mainWindow);
    }

    // The work folder sits under the program's own folder on drive C, made when missing.
    ctx.TMPRUTA = kWorkFolder;
    (void)platform::createFolder("c:\\QRX2012");
    if (platform::Status made = CREATMP(ctx, ctx.TMPRUTA); !made) ui::alert(made.message(), "Empresa");

    store::WorkArea& e = ctx.store.select("emp");
    e.goTop();

    store::WorkArea& var = ctx.store.area("var");
    var.goTop();
    store::Date fbackup = (!var.eof() && var.findField("FBACKUP")) ? var.date("FBACKUP") : store::Date();
    std::string warning = backupWarning(ctx, folder, fbackup, ctx.NOMCIA4, app::today());
    if (!warning.empty()) ui::alert(warning, kBackupWarningTitle);
    if (platform::fileExists(inFolder(folder, kMaintenanceMark))) offerMaintenance(ctx);
    return true;
}

}  // namespace app
