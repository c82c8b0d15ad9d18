// The file maintenance.
//
// Order of the work, and why:
// 1. Every company table is opened exclusively before anything is changed. When one is
//    held by another workstation the maintenance changes nothing, reopens the company
//    shared and names the table. The registry `empresa` is not needed and not opened.
// 2. The mark of an unfinished maintenance (app::kMaintenanceMark) is made: it goes only
//    once everything is done, so a maintenance stopped anywhere after it (a killed
//    program, a full disk) is told at the next selection of the company, whose totals
//    may be stale, and offered again. Then the voucher lines that the clean-up will
//    remove are appended to lineas_eliminadas.csv in the company folder (and stored by
//    the system) before any of them is marked, by the clean-up shared with the automatic
//    rebuild (app::saveRemovedLines), which does not write again the rows of a clean-up
//    stopped before it removed its lines: a failure to write that file stops the
//    maintenance with nothing changed.
// 3. The chart's index plan1 is removed: it comes back only as the very last step (7),
//    so a company whose maintenance stopped half-way is re-indexed from its tables by the
//    next selection's automatic rebuild instead of being opened with stale indexes. Then
//    each table is cleaned, packed and re-indexed, in the order the messages announce,
//    but for the voucher lines: they are read once here (" Procesando Comprobantes"),
//    which tells the lines the clean-up removes, the cost centres to clear, the sums of
//    step 4 and the document groups of step 5, and written once in step 5.
// 4. The accumulators of every posting account are summed from the lines with the
//    posting module's own conversion (Amounts::of) into `zdr_tmp`, one row per posting
//    account, and from there written whole into the chart: each account gets its own
//    sums plus, for a two-digit account, those of its posting sub-accounts (an account
//    that is its own two-digit account is counted once). Every other account ends at 0.
//    Counterparty balances are summed over the lines of document accounts with a
//    counterparty and a rate, as posting moves them.
// 5. Cancellation months are recomputed with the cancellation rule of the posting module
//    (GroupBalance), the groups summed in memory during the read of step 3. The voucher
//    lines are then packed in one copy of the table (written beside it, replacing it only
//    when complete) that leaves out the lines the clean-up removes and carries the
//    cleared cost centres and the new cancellation months.
// 6. Every order of the voucher lines is built, v9 (open documents with a due date) too,
//    from one read of the packed table (" Generando Índices").
// 7. The chart's orders, plan1 last; then the mark of step 2 is removed.
// A failure after step 3 has begun (a full disk, say) leaves tables that are packed and
// readable and no plan1: the company is re-indexed when it is opened again, and the
// message asks for the maintenance to be run again, which starts over.
#include "vouchers/maintenance.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/company.h"
#include "app/strings.h"
#include "platform/files.h"
#include "store/error.h"
#include "ui/backend.h"
#include "ui/dialog.h"
#include "ui/patterns.h"
#include "ui/text.h"
#include "vouchers/posting.h"

namespace vouchers {

namespace {

using platform::Status;
using store::Decimal;
using store::Field;
using store::Value;
using store::WorkArea;

constexpr int kMonths = 14;
const char* const kPrefixes[4] = {"DEBE", "HABER", "DEBED", "HABERD"};

std::string monthCode(int m) { return std::string(1, static_cast<char>('0' + m / 10)) + static_cast<char>('0' + m % 10); }

// The 56 accumulators of an account, by prefix and month.
struct Accumulators {
    Decimal v[4][kMonths];

    void add(const Amounts& a, int month) {
        v[0][month] += a.ld;
        v[1][month] += a.lc;
        v[2][month] += a.dd;
        v[3][month] += a.dc;
    }
    void add(const Accumulators& o) {
        for (int p = 0; p < 4; ++p)
            for (int m = 0; m < kMonths; ++m) v[p][m] += o.v[p][m];
    }
};

// The accumulator fields of a table with the chart's layout.
struct AccumulatorFields {
    Field f[4][kMonths];

    explicit AccumulatorFields(const WorkArea& a) {
        for (int p = 0; p < 4; ++p)
            for (int m = 0; m < kMonths; ++m) f[p][m] = a.field(std::string(kPrefixes[p]) + monthCode(m));
    }
    // Writes the values, touching only the fields that differ.
    void write(WorkArea& a, const Accumulators& acc) const {
        for (int p = 0; p < 4; ++p)
            for (int m = 0; m < kMonths; ++m)
                if (a.num(f[p][m]) != acc.v[p][m]) a.put(f[p][m], Value(acc.v[p][m]));
    }
};

// What the maintenance needs to know of an account.
struct Account {
    std::string cta;
    bool noCostCentre = true;  // CRU blank
    bool posting = false;      // level "3"
};

// The tables the maintenance opens, with the alias each gets.
struct Table {
    const char* file;
    std::string alias;
};

std::vector<Table> tables() {
    std::vector<Table> list;
    for (const auto& t : app::companyTables()) list.push_back({t.file, t.alias});
    list.push_back({"zdr_tmp", "tmp"});
    return list;
}

const app::CompanyTable* definition(const char* file) {
    for (const auto& t : app::companyTables())
        if (std::string(t.file) == file) return &t;
    return nullptr;
}

class Maintenance {
public:
    Maintenance(app::Context& ctx, const std::function<void(const std::string&)>& progress)
        : ctx_(ctx), progress_(progress) {}

    platform::Result<MaintenanceResult> run() {
        ctx_.store.closeAll();
        if (Status s = openAll(); !s) {
            ctx_.store.closeAll();
            reopen();
            return s;
        }
        try {
            if (Status s = markUnfinished(); !s) {
                ctx_.store.closeAll();
                reopen();
                return s;
            }
            // Until something has changed, a failure leaves no mark of its own (the mark of
            // an earlier maintenance that did not finish stays).
            auto unchanged = [this](const Status& s) {
                if (madeMark_) (void)platform::deleteFile(mark());
                ctx_.store.closeAll();
                reopen();
                return s;
            };
            if (Status s = saveRemovedLines(); !s) return unchanged(s);
            if (Status s = dropChartIndex(); !s) return unchanged(s);
            cleanTables();
            rebuildTotals();
            cancelDocuments();
            indexLines();
            indexChart();
            current_ = mark();
            if (Status gone = platform::deleteFile(mark()); !gone)
                throw store::StoreError(store::ErrorKind::Io, gone.message());
        } catch (const store::StoreError& e) {
            ctx_.store.closeAll();
            reopen();
            return Status::failure("El mantenimiento de archivos no concluyó (" + current_ + "): " + e.what() +
                                   "\nVuelva a ejecutarlo cuando se haya corregido la causa.");
        }
        ctx_.store.closeAll();
        if (Status s = app::openCompany(ctx_); !s) return s;
        app::loadCompanyGlobals(ctx_);
        return result_;
    }

private:
    std::string path(const std::string& file) const { return app::host(app::inFolder(ctx_.RUTA, file)); }

    void say(const std::string& text) {
        if (progress_) progress_(text);
    }

    // Opens the company again, shared. A maintenance stopped half-way has left no chart
    // index: the company's automatic index rebuild then makes every index anew.
    void reopen() {
        ctx_.store.closeAll();
        if (app::openCompany(ctx_) || app::U_MANT2(ctx_)) app::loadCompanyGlobals(ctx_);
    }

    Status openAll() {
        for (const Table& t : tables()) {
            current_ = app::inFolder(ctx_.RUTA, t.file) + ".dbf";
            try {
                if (!ctx_.store.use(path(t.file), t.alias, false))
                    return Status::failure("No se puede realizar el mantenimiento de archivos: la tabla " + current_ +
                                           " está en uso en otra estación (" + ctx_.store.netErrMessage() +
                                           "). No se modificó nada; vuelva a intentarlo cuando nadie use la empresa.");
            } catch (const store::StoreError& e) {
                return Status::failure("No se puede realizar el mantenimiento de archivos: " + std::string(e.what()) +
                                       ". No se modificó nada.");
            }
        }
        return Status();
    }

    std::string mark() const { return app::inFolder(ctx_.RUTA, app::kMaintenanceMark); }

    Status markUnfinished() {
        current_ = mark();
        if (platform::fileExists(mark())) return Status();  // an earlier one did not finish either
        madeMark_ = true;
        const std::string begun = "Mantenimiento de archivos iniciado el " + app::today().toText() + "\r\n";
        if (Status s = platform::appendToFile(mark(), begun); !s)
            return Status::failure("No se puede realizar el mantenimiento de archivos: " + s.message() +
                                   " No se modificó nada.");
        return Status();
    }

    Status saveRemovedLines() {
        current_ = app::inFolder(ctx_.RUTA, "zdr_vou") + ".dbf";
        platform::Result<long> saved = app::saveRemovedLines(ctx_.RUTA, ctx_.store.area("vou"));
        if (!saved) return saved.status();
        result_.removedLines = saved.value();
        return Status();
    }

    // Marks the records that meet the condition, packs, and builds the table's indexes
    // (all but those the maintenance builds at its end).
    void clean(const char* file, const std::string& alias, const std::function<bool(WorkArea&)>& invalid,
               std::size_t indexes = SIZE_MAX) {
        current_ = app::inFolder(ctx_.RUTA, file) + ".dbf";
        WorkArea& a = ctx_.store.area(alias);
        a.setOrder(0);
        if (invalid)
            a.forEach([&] {
                if (invalid(a)) a.markDeleted();
            });
        a.pack();
        const app::CompanyTable* def = definition(file);
        if (!def) return;
        for (std::size_t i = 0; i < def->indexes.size() && i < indexes; ++i) {
            const app::IndexDef& ix = def->indexes[i];
            current_ = app::inFolder(ctx_.RUTA, ix.file) + ".ntx";
            a.createIndex(path(ix.file), ix.key, ix.forCondition);
        }
        if (!def->indexes.empty() && indexes > 0) a.setOrder(1);
    }

    void cleanTables() {
        say(" Procesando Plan de Cuentas");
        // The chart is indexed last of all (see indexChart).
        clean("zdr_plan", "plan", [](WorkArea& a) { return app::rtrim(a.text("CUENTA")).empty(); }, 0);
        say(" Procesando Tipos de Origen");
        clean("zdr_to", "to", {});
        say(" Procesando Tipos de Documentos");
        clean("zdr_td", "td", {});
        say(" Procesando Formato de Balance");
        clean("zdr_fb", "fb", {});
        clean("zdr_fb2", "fb2", {});
        say(" Procesando Flujo de Efectivos");
        clean("zdr_fe", "fe", {});
        say(" Procesando E.C.P.N.");
        clean("zdr_ecpn", "ecpn", {});
        clean("zdr_pago", "pago", {});
        say(" Procesando Comprobantes");
        readLines();
        say(" Procesando Proveedores/Clientes");
        clean("zdr_pc", "pc", [](WorkArea& a) { return app::rtrim(a.text("RUT")).empty(); });
        say(" Procesando Tipo de Cambio");
        clean("zdr_tc", "tc", {});
        current_ = app::inFolder(ctx_.RUTA, "zdr_tmp") + ".dbf";
        WorkArea& tmp = ctx_.store.area("tmp");
        tmp.zap();
        tmp.createIndex(path("tmp"), "cuenta");
    }

    // The one read of the voucher lines (step 3): what the clean-up removes, the cost
    // centres to clear, the sums of the posting accounts, the counterparty balances and
    // the document groups, each line's group remembered for its cancellation month.
    void readLines() {
        WorkArea& plan = ctx_.store.area("plan");
        WorkArea& vou = ctx_.store.area("vou");
        current_ = app::inFolder(ctx_.RUTA, "zdr_plan") + ".dbf";
        const Field cuentaP = plan.field("CUENTA"), cta = plan.field("CTA"), cru = plan.field("CRU"),
                    bd = plan.field("BD");
        plan.setOrder(0);
        plan.forEach([&] {
            chart_[std::string(plan.text(cuentaP))] =
                Account{std::string(plan.text(cta)), app::rtrim(plan.text(cru)).empty(), plan.text(bd) == "3"};
        });

        current_ = app::inFolder(ctx_.RUTA, "zdr_vou") + ".dbf";
        const app::LineCleanUp rule(vou);
        const Field cuenta = vou.field("CUENTA"), mesv = vou.field("MESV"), cc = vou.field("CC"),
                    rut = vou.field("RUT"), debe = vou.field("DEBE"), haber = vou.field("HABER"), tc = vou.field("TC"),
                    doc = vou.field("DOC"), numero = vou.field("NUMERO");
        // Lookups by code without building a text for each line.
        std::unordered_map<std::string_view, const Account*> byCode;
        for (const auto& [code, account] : chart_) byCode.emplace(code, &account);
        const std::uint32_t n = vou.recCount();
        lineFlags_.assign(std::size_t(n) + 1, 0);
        lineGroup_.assign(std::size_t(n) + 1, nullptr);
        std::string key;
        vou.setOrder(0);
        vou.scan([&] {
            const std::uint32_t r = vou.recno();
            if (r > n || vou.deleted()) return;  // the pack drops deleted lines
            if (rule.removable(vou)) {
                lineFlags_[r] = kRemoved;
                return;
            }
            const std::string_view code = vou.text(cuenta);
            auto it = byCode.find(code);
            const Account* account = it == byCode.end() ? nullptr : it->second;
            if ((!account || account->noCostCentre) && !app::rtrim(vou.text(cc)).empty()) lineFlags_[r] |= kClearCc;
            if (!account) return;
            if (account->cta == "S") {
                lineFlags_[r] |= kDocument;
                if (!app::rtrim(vou.text(rut)).empty()) {
                    key.assign(code).append(vou.text(rut)).append(vou.text(doc)).append(vou.text(numero));
                    auto g = groups_.find(std::string_view(key));
                    if (g == groups_.end()) g = groups_.emplace(key, GroupBalance{}).first;
                    g->second.add(vou.num(debe), vou.num(haber), vou.num(tc), std::string(vou.text(mesv)));
                    lineGroup_[r] = &g->second;
                }
            }
            if (!account->posting) return;
            const Line line = Line::read(vou);
            const std::string_view month = vou.text(mesv);
            sums_[std::string(code)].add(Amounts::of(line), (month[0] - '0') * 10 + (month[1] - '0'));
            if (account->cta == "S" && !line.tc.isZero() && !line.rut.empty()) {
                auto& b = balances_[std::string(vou.text(rut))];
                (line.moneda == "D" ? b.second : b.first) += line.debe - line.haber;
            }
        });
    }

    void rebuildTotals() {
        say(" Limpiando Saldos");
        WorkArea& plan = ctx_.store.area("plan");
        WorkArea& pc = ctx_.store.area("pc");
        WorkArea& tmp = ctx_.store.area("tmp");
        const std::map<std::string, Account>& chart = chart_;
        const auto& sums = sums_;
        const auto& balances = balances_;
        const Field cuentaP = plan.field("CUENTA");

        say(" Actualizando Saldos");
        // The posting accounts with their sums, through the scratch table.
        current_ = app::inFolder(ctx_.RUTA, "zdr_tmp") + ".dbf";
        const AccumulatorFields tmpFields(tmp);
        const Field cuentaT = tmp.field("CUENTA"), ctaT = tmp.field("CTA");
        for (const auto& [code, account] : chart) {
            if (!account.posting) continue;
            tmp.appendBlank();
            tmp.put(cuentaT, Value(code));
            tmp.put(ctaT, Value(account.cta));
            if (auto s = sums.find(code); s != sums.end()) tmpFields.write(tmp, s->second);
        }
        std::unordered_map<std::string, Accumulators> totals;
        tmp.setOrder(1);
        tmp.forEach([&] {
            Accumulators row;
            for (int p = 0; p < 4; ++p)
                for (int m = 0; m < kMonths; ++m) row.v[p][m] = tmp.num(tmpFields.f[p][m]);
            const std::string code(tmp.text(cuentaT));
            totals[code].add(row);
            const std::string two = twoDigitAccount(code);
            if (two != code && chart.count(two)) totals[two].add(row);
        });

        current_ = app::inFolder(ctx_.RUTA, "zdr_plan") + ".dbf";
        const AccumulatorFields planFields(plan);
        const Accumulators zero{};
        plan.setOrder(0);
        plan.forEach([&] {
            auto t = totals.find(std::string(plan.text(cuentaP)));
            planFields.write(plan, t == totals.end() ? zero : t->second);
        });

        current_ = app::inFolder(ctx_.RUTA, "zdr_pc") + ".dbf";
        const Field saldos = pc.field("SALDOS"), saldod = pc.field("SALDOD"), rutP = pc.field("RUT");
        pc.setOrder(0);
        pc.forEach([&] {
            auto b = balances.find(std::string(pc.text(rutP)));
            const Decimal s = b == balances.end() ? Decimal() : b->second.first;
            const Decimal d = b == balances.end() ? Decimal() : b->second.second;
            if (pc.num(saldos) != s) pc.put(saldos, Value(s));
            if (pc.num(saldod) != d) pc.put(saldod, Value(d));
        });
        sums_.clear();
        balances_.clear();
    }

    // The one write of the voucher lines (step 5): packed without the lines the clean-up
    // removes, with their cost centres cleared where the account takes none, and every
    // line of a document account with its group's month when the group is cancelled and
    // a blank month otherwise (a line without counterparty belongs to no group).
    void cancelDocuments() {
        say(" Cancelando Documentos");
        current_ = app::inFolder(ctx_.RUTA, "zdr_vou") + ".dbf";
        WorkArea& vou = ctx_.store.area("vou");
        const Field mesc = vou.field("MESC"), cc = vou.field("CC");
        const std::string blank = "  ";
        vou.pack([&] {
            const std::uint32_t r = vou.recno();
            const unsigned char flags = r < lineFlags_.size() ? lineFlags_[r] : 0;
            if (flags & kRemoved) return false;
            if (flags & kClearCc) vou.change(cc, Value(""));
            if (flags & kDocument) {
                const GroupBalance* g = lineGroup_[r];
                const std::string& month = g && g->cancelled() ? g->latest : blank;
                if (vou.text(mesc) != month) vou.change(mesc, Value(month));
            }
            return true;
        });
        app::removedLinesGone(ctx_.RUTA);
        lineFlags_ = {};
        lineGroup_ = {};
        groups_.clear();
    }

    // The orders of the voucher lines, those of the open documents with a due date
    // (v9) among them.
    void indexLines() {
        say(" Generando Índices");
        WorkArea& vou = ctx_.store.area("vou");
        std::vector<store::IndexSpec> specs;
        for (const app::IndexDef& ix : definition("zdr_vou")->indexes)
            specs.push_back({path(ix.file), ix.key, ix.forCondition});
        specs.push_back({path("v9"), "cuenta+dtos(fechav)", "FECHAV # CTOD(\"  /  /  \") .AND. mesc=\"  \""});
        current_ = app::inFolder(ctx_.RUTA, "zdr_vou") + ".dbf (índices)";
        vou.createIndexes(specs);
        vou.setOrder(1);
    }

    // The chart's first index is what tells a company whose indexes are complete: it is
    // removed before anything changes and written again as the very last step, so a
    // maintenance stopped half-way (a full disk, a killed program) leaves a company that
    // its next selection re-indexes from its tables instead of opening stale indexes.
    Status dropChartIndex() {
        const std::string file = store::Store::resolve(path("plan1"), ".ntx");
        std::error_code ec;
        std::filesystem::remove(file, ec);
        if (ec)
            return Status::failure("No se puede realizar el mantenimiento de archivos: no se pudo reemplazar el índice " +
                                   file + " (" + ec.message() + "). No se modificó nada.");
        return Status();
    }

    void indexChart() {
        WorkArea& plan = ctx_.store.area("plan");
        const auto& ix = definition("zdr_plan")->indexes;
        for (auto it = ix.rbegin(); it != ix.rend(); ++it) {
            current_ = app::inFolder(ctx_.RUTA, it->file) + ".ntx";
            plan.createIndex(path(it->file), it->key, it->forCondition);
        }
    }

    app::Context& ctx_;
    const std::function<void(const std::string&)>& progress_;
    MaintenanceResult result_;
    bool madeMark_ = false;  // the mark of an unfinished maintenance is this one's
    std::string current_;
    // Texts looked up by their view, without a copy.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    template <class T>
    using ByText = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;
    static constexpr unsigned char kRemoved = 1, kClearCc = 2, kDocument = 4;

    std::map<std::string, Account> chart_;
    ByText<Accumulators> sums_;
    ByText<std::pair<Decimal, Decimal>> balances_;  // SALDOS, SALDOD by RUT
    ByText<GroupBalance> groups_;                   // by account, counterparty, document type and number
    std::vector<unsigned char> lineFlags_;          // by record number: kRemoved, kClearCc, kDocument
    std::vector<const GroupBalance*> lineGroup_;    // by record number: the line's document group
};

}  // namespace

platform::Result<MaintenanceResult> maintainFiles(app::Context& ctx,
                                                  const std::function<void(const std::string&)>& progress) {
    return Maintenance(ctx, progress).run();
}

bool U_MANT(app::Context& ctx) {
    bool accepted = false;
    ui::Dialog d("seleimp96", "Procesar Mantenimiento de Archivos");
    ui::addAcceptCancel(d, [&] { accepted = true; });
    ui::run(d);
    if (!accepted) return false;

    ui::backend().waitCursor(true);
    auto result = maintainFiles(ctx, [](const std::string& text) { ui::backend().transient("", text, 1); });
    ui::backend().beep();
    ui::backend().waitCursor(false);
    if (!result) {
        ui::stop(result.message(), "Mantenimiento de Archivos");
        return false;
    }
    if (long n = result.value().removedLines; n > 0)
        ui::info(app::removedLinesMessage(ctx.RUTA, n), "Mantenimiento de Archivos");
    ui::backend().transient("", " Proceso concluido. El Sistema retornara a la pantalla principal de Windows", 4);
    return true;
}

}  // namespace vouchers
