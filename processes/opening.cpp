#include "processes/opening.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/company.h"
#include "app/month.h"
#include "app/strings.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "processes/scratch.h"
#include "store/error.h"
#include "store/store.h"
#include "vouchers/posting.h"

namespace processes {

namespace {

using platform::Status;
using store::Value;
using store::WorkArea;

constexpr const char* kUnchanged = " No se modificó nada.";
constexpr const char* kPreviousVou = "ap_vou";
constexpr const char* kPreviousPlan = "ap_plan";
constexpr const char* kScratch = "ap_v99";
constexpr const char* kScratchName = "zdr_v99";

Decimal sumOf(const WorkArea& a, const char* prefix, int last) {
    Decimal total;
    for (int m = 0; m <= last; ++m) total += a.num(app::monthField(prefix, app::monthCode(m)));
    return total;
}

// The same file, whatever spelling of the folder leads to it.
bool sameFolder(const std::string& a, const std::string& b) {
    try {
        std::error_code ec;
        return std::filesystem::equivalent(app::host(a), app::host(b), ec);
    } catch (const store::StoreError&) {
        return false;
    }
}

// The parameter record's text and number fields.
std::string parameter(app::Context& ctx, const char* name) {
    WorkArea& var = ctx.store.area("var");
    var.goTop();
    return var.eof() ? std::string() : var.text(name);
}
Decimal rateParameter(app::Context& ctx, const char* name) {
    WorkArea& var = ctx.store.area("var");
    var.goTop();
    return var.eof() ? Decimal() : vouchers::roundRate(var.num(name));
}

bool month00Locked(app::Context& ctx) { return app::rtrim(parameter(ctx, "MES00")) == "S"; }

// Closes the previous company's tables and the scratch table, whatever happened.
struct CloseOnExit {
    app::Context& ctx;
    ~CloseOnExit() {
        for (const char* alias : {kPreviousVou, kPreviousPlan, kScratch}) {
            try {
                if (ctx.store.find(alias)) ctx.store.close(alias);
            } catch (const store::StoreError&) {
                // A scratch table that could not be written whole was refused already.
            }
        }
    }
};

// Opens a table of the previous company exclusively; a failure names it.
Status openPrevious(app::Context& ctx, const std::string& folder, const char* file, const char* alias,
                    const char* index) {
    const std::string path = app::inFolder(folder, file);
    WorkArea* a = ctx.store.use(app::host(path), alias, false);
    if (!a)
        return Status::failure("No se pudo abrir " + path + ".dbf en uso exclusivo (" + ctx.store.netErrMessage() +
                               "): otro usuario trabaja con la empresa anterior." + kUnchanged);
    if (index) a->attachIndex(app::host(app::inFolder(folder, index)));
    return Status();
}

// The checks on the previous folder that need no table opened.
Status checkFolder(app::Context& ctx, const std::string& folder) {
    if (folder.empty()) return Status::failure("Indique la ruta de la empresa del año anterior.");
    auto mapped = platform::toHost(folder);
    if (!mapped) return Status::failure("La ruta " + folder + " no es válida: " + mapped.message() + kUnchanged);
    if (!platform::folderExists(folder)) return Status::failure("La ruta " + folder + " no existe." + kUnchanged);
    if (sameFolder(folder, ctx.RUTA))
        return Status::failure("La ruta " + folder +
                               " es la de la empresa abierta; indique la carpeta de la empresa del año anterior." +
                               kUnchanged);
    std::vector<std::string> needed;
    for (const auto& t : app::companyTables()) {
        const std::string file = t.file;
        if (file != "zdr_vou" && file != "zdr_plan") continue;
        needed.push_back(file + ".dbf");
        for (const auto& ix : t.indexes) needed.push_back(std::string(ix.file) + ".ntx");
    }
    for (const auto& f : needed)
        if (!platform::fileExists(app::inFolder(folder, f)))
            return Status::failure("La ruta " + folder + " no contiene una empresa completa: falta " + f + "." +
                                   kUnchanged);
    return Status();
}

// The rows of the scratch table as they are added.
class Builder {
public:
    Builder(BlockRows& scratch, OpeningPlan& plan, const store::Date& date)
        : out_(scratch),
          plan_(plan),
          date_(date),
          vou_(scratch.field("VOU")),
          fecha_(scratch.field("FECHA")),
          t_(scratch.field("T")),
          mesv_(scratch.field("MESV")),
          cuenta_(scratch.field("CUENTA")),
          debe_(scratch.field("DEBE")),
          haber_(scratch.field("HABER")),
          moneda_(scratch.field("MONEDA")),
          tc_(scratch.field("TC")),
          glosa_(scratch.field("GLOSA")),
          rut_(scratch.field("RUT")) {}

    // A carried document line: the previous line with the opening's voucher data.
    void carry(const WorkArea& from, const Decimal& rate) {
        out_.start();
        if (pairs_.empty())  // the fields both tables hold, paired once (one table carried from)
            for (const auto& f : from.fields())
                if (const int to = out_.findField(f.name); to >= 0) pairs_.push_back({from.field(f.name), to});
        for (const auto& [a, b] : pairs_) out_.put(b, from.get(a));
        stamp();
        out_.put(tc_, Value(rate));
        add();
        ++plan_.documents;
    }

    // A balance or result line.
    void line(const std::string& cuenta, const Decimal& debe, const Decimal& haber, const char* moneda,
              const Decimal& rate) {
        out_.start();
        stamp();
        out_.put(cuenta_, Value(cuenta));
        out_.put(debe_, Value(debe));
        out_.put(haber_, Value(haber));
        out_.put(moneda_, Value(std::string(moneda)));
        out_.put(tc_, Value(rate));
        out_.put(glosa_, Value(std::string(kOpeningText)));
        add();
    }

    vouchers::Amounts totals;

private:
    void stamp() {
        out_.put(vou_, Value(0));
        out_.put(fecha_, Value(date_));
        out_.put(t_, Value(plan_.origin));
        out_.put(mesv_, Value(std::string("00")));
    }
    // The row counted as posting reads it (vouchers::Line::read on the stored row), then added.
    void add() {
        vouchers::Line l;
        l.cuenta = app::rtrim(std::string(out_.text(cuenta_)));
        l.debe = out_.num(debe_);
        l.haber = out_.num(haber_);
        l.moneda = std::string(out_.text(moneda_));
        l.tc = vouchers::roundRate(out_.num(tc_));
        l.rut = app::rtrim(std::string(out_.text(rut_)));
        totals += vouchers::Amounts::of(l);
        out_.add();
    }

    BlockRows& out_;
    OpeningPlan& plan_;
    store::Date date_;
    const int vou_, fecha_, t_, mesv_, cuenta_, debe_, haber_, moneda_, tc_, glosa_, rut_;
    std::vector<std::pair<store::Field, int>> pairs_;
};

// Debit and credit parts of a balance.
std::pair<Decimal, Decimal> parts(const Decimal& b) {
    return b.isNegative() ? std::pair<Decimal, Decimal>{Decimal(), -b} : std::pair<Decimal, Decimal>{b, Decimal()};
}

}  // namespace

platform::Result<OpeningPlan> prepareOpening(app::Context& ctx, const std::string& previousFolder) {
    OpeningPlan plan;
    plan.previous = app::alltrim(previousFolder);
    if (ctx.W_MMES != "00") return Status::failure("Este proceso solo se realiza en el mes 00 Apertura");
    if (month00Locked(ctx))
        return Status::failure("El mes 00 Apertura está cerrado: ábralo antes de generar el asiento de apertura." +
                               std::string(kUnchanged));
    plan.origin = app::padded(app::rtrim(ctx.VTOA), 2);
    if (app::rtrim(plan.origin).empty() || !store::F_BUSCA(ctx.store, "to", 1, Value(plan.origin)))
        return Status::failure("El origen de los asientos automáticos (" + app::rtrim(plan.origin) +
                               ") no existe en la tabla de orígenes." + kUnchanged);
    const std::string result = app::rtrim(ctx.VAUPD);
    bool resultOk = false;
    if (!result.empty()) {
        WorkArea& plan0 = ctx.store.area("plan");
        vouchers::KeepCursor keep(plan0);
        plan0.clearScopes();
        plan0.setOrder(1);
        resultOk = plan0.seek(Value(app::padded(result, 10)), false) && app::rtrim(plan0.text("BD")) == "3";
    }
    if (!resultOk)
        return Status::failure("La cuenta de resultados de los parámetros (" + (result.empty() ? "en blanco" : result) +
                               ") no es una cuenta de movimiento del plan de cuentas." + kUnchanged);
    const std::string yearText = app::alltrim(ctx.NOMCIA4);
    std::optional<store::Date> date;
    if (yearText.size() == 4 && yearText.find_first_not_of("0123456789") == std::string::npos)
        date = store::Date::fromYmd(std::stoi(yearText), 1, 1);
    if (!date) return Status::failure("El año de la empresa (" + yearText + ") no es un año." + kUnchanged);
    const Decimal buy = rateParameter(ctx, "TCC00"), sell = rateParameter(ctx, "TCV00");

    if (Status s = checkFolder(ctx, plan.previous); !s) return s;

    CloseOnExit closing{ctx};
    plan.scratch = app::inFolder(ctx.TMPRUTA, kScratchName);
    try {
        if (Status s = openPrevious(ctx, plan.previous, "zdr_plan", kPreviousPlan, "plan1"); !s) return s;
        if (Status s = openPrevious(ctx, plan.previous, "zdr_vou", kPreviousVou, nullptr); !s) return s;
        // An index copied from another moment would hide accounts from the walk.
        {
            WorkArea& pplan = ctx.store.area(kPreviousPlan);
            pplan.setOrder(1);
            if (std::string why = pplan.checkOrder(1); !why.empty())
                return Status::failure("El índice plan1 de la empresa en " + plan.previous +
                                       " no corresponde a su plan de cuentas (" + why +
                                       "): ejecute el Mantenimiento de Archivos en esa empresa." + kUnchanged);
        }
        // The scratch table has the open company's line structure.
        {
            const WorkArea& vou = ctx.store.area("vou");
            std::vector<store::FieldDef> defs;
            for (const auto& f : vou.fields()) defs.push_back({f.name, f.type, f.length, f.decimals});
            (void)platform::deleteFile(plan.scratch + ".dbf");
            store::Store::createTable(app::host(plan.scratch), defs);
        }
        // Its rows are written a block at a time.
        std::optional<BlockRows> scratch;
        try {
            scratch.emplace(app::host(plan.scratch));
        } catch (const store::StoreError& e) {
            return Status::failure("No se pudo abrir la tabla de trabajo " + plan.scratch + ": " + e.what() +
                                   kUnchanged);
        }
        WorkArea& pplan = ctx.store.area(kPreviousPlan);
        WorkArea& pvou = ctx.store.area(kPreviousVou);
        Builder out(*scratch, plan, *date);

        // Open documents, line by line.
        pplan.setOrder(1);
        pvou.setOrder(0);
        const store::Field fCuenta = pvou.field("CUENTA"), fMesc = pvou.field("MESC"), fTc = pvou.field("TC"),
                           fMesv = pvou.field("MESV");
        // What each account of the lines is, looked up once: 'A' a document account of the
        // assets, 'P' another document account, ' ' not kept by document (or not in the chart).
        std::unordered_map<std::string, char> kinds;
        auto kindOf = [&](std::string_view text) {
            auto [it, added] = kinds.try_emplace(std::string(text), ' ');
            if (added) {
                const std::string cuenta = app::rtrim(std::string(text));
                if (!cuenta.empty() && pplan.seek(Value(app::padded(cuenta, 10)), false) && pplan.text("CTA") == "S")
                    it->second = pplan.text("RNF") == "A" ? 'A' : 'P';
            }
            return it->second;
        };
        for (pvou.goTop(); !pvou.eof(); pvou.skip()) {
            if (!app::rtrim(std::string(pvou.text(fMesc))).empty() || pvou.num(fTc).isZero() ||
                pvou.text(fMesv) == "13")
                continue;
            const char kind = kindOf(pvou.text(fCuenta));
            if (kind == ' ') continue;
            const bool asset = kind == 'A';
            const Decimal& rate = asset ? buy : sell;
            if (rate.isZero())
                return Status::failure(std::string("El tipo de cambio de apertura ") +
                                       (asset ? "TCC00 (compra)" : "TCV00 (venta)") +
                                       " es 0: los documentos pendientes quedarían sin valor en moneda nacional. "
                                       "Regístrelo en los tipos de cambio de cierre." +
                                       kUnchanged);
            out.carry(pvou, rate);
        }

        // One line per other balance-sheet account.
        for (pplan.goTop(); !pplan.eof(); pplan.skip()) {
            if (app::rtrim(pplan.text("BD")) != "3" || pplan.text("CTA") == "S") continue;
            const std::string rnf = pplan.text("RNF");
            if (rnf != "A" && rnf != "P") continue;
            const Decimal b = sumOf(pplan, "DEBE", 12) - sumOf(pplan, "HABER", 12);
            const Decimal bd = sumOf(pplan, "DEBED", 12) - sumOf(pplan, "HABERD", 12);
            const bool dollars = pplan.text("SD") == "S";
            if (b.isZero() && !(dollars && !bd.isZero())) continue;
            const Decimal rate = bd.isZero() ? Decimal() : vouchers::roundRate((b / bd).abs());
            const std::string cuenta = app::rtrim(pplan.text("CUENTA"));
            if (dollars && !bd.isZero()) {
                auto [d, h] = parts(bd);
                out.line(cuenta, d, h, "D", rate);
            } else {
                // A local account, or a dollar account whose dollars are 0: its local balance.
                auto [d, h] = parts(b);
                out.line(cuenta, d, h, "S", rate);
            }
            ++plan.balances;
        }

        // The result: what makes the voucher balance in local currency, then in dollars.
        const Decimal local = out.totals.ld - out.totals.lc;
        const Decimal dollar = out.totals.dd - out.totals.dc;
        Decimal dollarLeft = dollar;
        if (!local.isZero()) {
            // Same direction in both currencies: one local line whose rate carries the dollars.
            const bool together = !dollar.isZero() && local.isNegative() == dollar.isNegative();
            const Decimal rate = together ? vouchers::roundRate((local / dollar).abs()) : Decimal();
            const Decimal amount = local.abs();
            const vouchers::Amounts moved =
                vouchers::Amounts::of({result, local.isNegative() ? amount : Decimal(),
                                       local.isNegative() ? Decimal() : amount, "S", rate, ""});
            out.line(result, moved.ld, moved.lc, "S", rate);
            dollarLeft = dollar + moved.dd - moved.dc;
            ++plan.results;
        }
        if (!dollarLeft.isZero()) {
            auto [d, h] = parts(-dollarLeft);
            out.line(result, d, h, "D", Decimal());
            ++plan.results;
        }
        plan.debit = out.totals.ld;
        plan.credit = out.totals.lc;
        plan.debitD = out.totals.dd;
        plan.creditD = out.totals.dc;
        // Every row in the file, and the file closed, before the write step reads them back.
        scratch->flush();
        scratch.reset();
    } catch (const store::StoreError& e) {
        return Status::failure("No se pudo leer la empresa del año anterior en " + plan.previous + ": " + e.what() +
                               kUnchanged);
    }
    return plan;
}

platform::Result<OpeningDone> writeOpening(app::Context& ctx, const OpeningPlan& plan) {
    struct RemoveScratch {
        app::Context& ctx;
        std::string path;
        ~RemoveScratch() {
            try {
                if (ctx.store.find(kScratch)) ctx.store.close(kScratch);
            } catch (const store::StoreError&) {
                // Only read here; nothing of it is kept.
            }
            (void)platform::deleteFile(path + ".dbf");
        }
    } removing{ctx, plan.scratch};

    OpeningDone done;
    WorkArea* scratch = nullptr;
    try {
        scratch = ctx.store.use(app::host(plan.scratch), kScratch, false);
    } catch (const store::StoreError& e) {
        return Status::failure(std::string("No se pudo abrir la tabla de trabajo del asiento de apertura: ") +
                               e.what() + kUnchanged);
    }
    if (!scratch)
        return Status::failure("La tabla de trabajo del asiento de apertura está en uso." + std::string(kUnchanged));

    WorkArea& vou = ctx.store.area("vou");
    WorkArea& to = ctx.store.area("to");
    vouchers::KeepCursor keepVou(vou);
    vouchers::KeepCursor keepTo(to);
    if (!ctx.store.in("vou", [&](WorkArea&) { return store::F_LFOCK(ctx.store); }))
        return Status::failure("No se pudo bloquear la tabla de comprobantes." + std::string(kUnchanged));
    struct Unlock {
        WorkArea &a, &b;
        ~Unlock() {
            // Every write was committed (or its failure told) before this point.
            for (WorkArea* w : {&a, &b}) {
                try {
                    w->unlock();
                } catch (const store::StoreError&) {
                }
            }
        }
    } unlocking{vou, to};

    // Checked again under the lock: a supervisor may have closed the month meanwhile.
    if (month00Locked(ctx))
        return Status::failure("El mes 00 Apertura está cerrado: ábralo antes de generar el asiento de apertura." +
                               std::string(kUnchanged));
    to.clearScopes();
    to.setOrder(1);
    if (!to.seek(Value(plan.origin), false))
        return Status::failure("El origen " + app::rtrim(plan.origin) + " ya no existe." + kUnchanged);
    if (!ctx.store.in("to", [&](WorkArea&) { return store::REC_LOCK(ctx.store); }))
        return Status::failure("No se pudo bloquear el origen " + app::rtrim(plan.origin) + "." + kUnchanged);
    keepTo.wrote(to.recno());
    const std::uint32_t toRecord = to.recno();
    const Decimal counter = to.num("NUMERO00");
    done.number = static_cast<int>(counter.toInt()) + 1;

    // The month-"00" lines now, and their rows for the file of replaced lines.
    std::vector<std::uint32_t> old;
    std::string rows;
    vou.clearScopes();
    vou.setOrder(vouchers::kOrderVoucher);
    for (bool on = vou.seek(Value(std::string("00")), true); on && !vou.eof() && vou.text("MESV") == "00"; vou.skip()) {
        old.push_back(vou.recno());
        rows += app::csvRow(vou);
    }
    done.replaced = static_cast<long>(old.size());

    // 1. The new lines, appended marked deleted.
    std::vector<std::uint32_t> added;
    auto dropAdded = [&] {
        for (std::uint32_t r : added) {
            vou.go(r);
            if (!vou.eof() && !vou.deleted()) vou.markDeleted();
        }
        vou.commit();
    };
    try {
        // The keys of the new lines reach each index once, at the group's end (the lines are
        // deleted until then, so a failure leaves deleted records whatever keys they lack).
        struct Group {
            WorkArea& a;
            bool open = true;
            ~Group() {
                if (open) a.cancelIndexGroup();
            }
        };
        vou.beginIndexGroup();
        Group group{vou};
        // The scratch fields that the line holds too, paired once.
        std::vector<std::pair<store::Field, store::Field>> pairs;
        for (const auto& f : scratch->fields())
            if (auto target = vou.findField(f.name)) pairs.push_back({scratch->field(f.name), *target});
        const store::Field number = vou.field("VOU");
        for (scratch->goTop(); !scratch->eof(); scratch->skip()) {
            if (!vou.appendBlank(true))
                throw store::StoreError(store::ErrorKind::Io, "la tabla está en uso: " + ctx.store.netErrMessage());
            added.push_back(vou.recno());
            for (const auto& [from, to] : pairs) vou.put(to, scratch->get(from));
            vou.put(number, Value(done.number));
            keepVou.wrote(vou.recno());
        }
        group.open = false;
        vou.endIndexGroup();
        vou.commit();
    } catch (const store::StoreError& e) {
        try {
            dropAdded();
        } catch (const store::StoreError&) {
        }
        return Status::failure(std::string("No se pudieron grabar las líneas del asiento de apertura: ") + e.what() +
                               kUnchanged);
    }

    // 2. The counter, the old lines out, the new lines in: in-place writes, undone on failure.
    // Each phase reaches the disk (commit) before the next begins; within a phase the writes
    // are flushed record by record and synced once.
    std::vector<std::function<void()>> undo;
    try {
        to.go(toRecord);
        // Each undo is kept before its write: a write that reached the disk and then failed
        // (its flush to the disk, say) is undone too; undoing one that did not is harmless.
        undo.push_back([&] {
            to.go(toRecord);
            to.put("NUMERO00", Value(counter));
            to.commit();
        });
        to.put("NUMERO00", Value(Decimal(done.number)));
        to.commit();
        for (std::uint32_t r : old) {
            undo.push_back([&vou, r] {
                vou.go(r);
                vou.recall();
            });
            keepVou.wrote(r);
            vou.go(r);
            vou.markDeleted();
        }
        vou.commit();
        for (std::uint32_t r : added) {
            undo.push_back([&vou, r] {
                vou.go(r);
                vou.markDeleted();
            });
            vou.go(r);
            vou.recall();
        }
        vou.commit();
        // 3. The replaced lines kept, once they are gone.
        if (!rows.empty()) {
            const std::string file = app::inFolder(ctx.RUTA, kOpeningRemovedFile);
            std::string text = rows;
            if (!platform::fileExists(file)) {
                vou.go(old.front());
                text = app::csvHeading("APERTURA", vou) + text;
            }
            if (Status s = platform::appendToFile(file, text); !s)
                throw store::StoreError(store::ErrorKind::Io, "no se pudieron guardar las líneas reemplazadas en " +
                                                                  file + ": " + s.message());
        }
    } catch (const store::StoreError& e) {
        try {
            for (auto it = undo.rbegin(); it != undo.rend(); ++it) (*it)();
            vou.commit();
            dropAdded();
        } catch (const store::StoreError& again) {
            return Status::failure(std::string("No se pudo completar el asiento de apertura (") + e.what() +
                                   ") ni devolver la empresa a su estado anterior (" + again.what() +
                                   "). Revise el mes 00 y vuelva a generar el asiento.");
        }
        return Status::failure(std::string("No se pudo completar el asiento de apertura: ") + e.what() + kUnchanged);
    }
    done.written = static_cast<int>(added.size());
    return done;
}

platform::Result<OpeningDone> runOpening(app::Context& ctx, const std::string& previousFolder) {
    platform::Result<OpeningPlan> plan = prepareOpening(ctx, previousFolder);
    if (!plan) {
        if (!ctx.TMPRUTA.empty()) (void)platform::deleteFile(app::inFolder(ctx.TMPRUTA, kScratchName) + ".dbf");
        return Status::failure(plan.message());
    }
    return writeOpening(ctx, plan.value());
}

}  // namespace processes
