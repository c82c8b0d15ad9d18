#include "vouchers/posting.h"

#include <array>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

#include "app/strings.h"
#include "store/error.h"

namespace vouchers {

namespace {

using platform::Status;
using store::Value;
using store::WorkArea;

constexpr std::size_t kAccountWidth = 10;
constexpr std::size_t kRutWidth = 11;
constexpr std::size_t kDocWidth = 2;
constexpr std::size_t kNumberWidth = 20;

// Adds four amounts to the accumulators of month `month` of the chart record the area
// stands on, read afresh under its lock.
Status addToAccumulators(app::Context& ctx, WorkArea& plan, const Amounts& a, const std::string& month) {
    const std::string code = app::rtrim(plan.text("CUENTA"));
    if (!store::REC_LOCK(ctx.store, 0))
        return Status::failure("No se pudo bloquear la cuenta " + code +
                               " del plan de cuentas: sus saldos no se actualizaron. El Mantenimiento de "
                               "Archivos los corregirá.");
    try {
        const std::pair<const char*, const Decimal*> fields[] = {
            {"DEBE", &a.ld}, {"HABER", &a.lc}, {"DEBED", &a.dd}, {"HABERD", &a.dc}};
        for (const auto& [prefix, amount] : fields) {
            if (amount->isZero()) continue;
            store::Field f = plan.field(prefix + month);
            plan.put(f, Value(plan.num(f) + *amount));
        }
        plan.unlock();
    } catch (const store::StoreError& e) {
        plan.unlock();
        return Status::failure("No se pudieron actualizar los saldos de la cuenta " + code + ": " + e.what() +
                               ". El Mantenimiento de Archivos los corregirá.");
    }
    return Status();
}

// Seeks an account code in the chart (order 1, exact).
bool seekAccount(WorkArea& plan, std::string_view code) {
    plan.clearScopes();
    plan.setOrder(1);
    return plan.seek(Value(app::padded(code, kAccountWidth)), false);
}

// The accumulators of an account and its two-digit account; `kind` receives the
// account's CTA (blank when the account is not in the chart).
Status addToAccounts(app::Context& ctx, const std::string& cuenta, const std::string& month, const Amounts& amounts,
                     std::string* kind) {
    return ctx.store.in("plan", [&](WorkArea& plan) -> Status {
        KeepCursor keep(plan);
        const std::string own = app::padded(cuenta, kAccountWidth);
        if (!seekAccount(plan, own)) return Status();
        if (kind) *kind = plan.text("CTA");
        if (amounts.isZero()) return Status();
        keep.wrote(plan.recno());
        if (Status s = addToAccumulators(ctx, plan, amounts, month); !s) return s;
        const std::string two = twoDigitAccount(own);
        if (two == own || !seekAccount(plan, two)) return Status();
        keep.wrote(plan.recno());
        return addToAccumulators(ctx, plan, amounts, month);
    });
}

// Adds `change` to the balance of a counterparty (SALDOD for dollars, else SALDOS), read
// afresh under its lock; a counterparty not in its table is skipped.
Status addToCounterparty(app::Context& ctx, const std::string& rut, bool dollars, const Decimal& change) {
    return ctx.store.in("pc", [&](WorkArea& pc) -> Status {
        KeepCursor keep(pc);
        pc.clearScopes();
        pc.setOrder(1);
        if (!pc.seek(Value(app::padded(rut, kRutWidth)), false)) return Status();
        if (!store::REC_LOCK(ctx.store, 0))
            return Status::failure("No se pudo bloquear al proveedor/cliente " + app::rtrim(rut) +
                                   ": su saldo no se actualizó. El Mantenimiento de Archivos lo corregirá.");
        try {
            store::Field f = pc.field(dollars ? "SALDOD" : "SALDOS");
            keep.wrote(pc.recno());
            pc.put(f, Value(pc.num(f) + change));
            pc.unlock();
        } catch (const store::StoreError& e) {
            pc.unlock();
            return Status::failure("No se pudo actualizar el saldo de " + app::rtrim(rut) + ": " + e.what() +
                                   ". El Mantenimiento de Archivos lo corregirá.");
        }
        return Status();
    });
}

Status postSigned(app::Context& ctx, const Line& line, const std::string& month, bool reversal,
                  std::string* kindOut = nullptr) {
    if (!validMonth(month)) return Status::failure("El mes " + month + " no es un mes de trabajo (00 a 13).");
    Amounts a = Amounts::of(line);
    if (reversal) a = a.negated();
    std::string kind;
    Status accounts = addToAccounts(ctx, line.cuenta, month, a, &kind);
    if (kindOut) *kindOut = kind;
    if (!accounts) return accounts;
    // The counterparty balance: document accounts, lines with a counterparty and a rate.
    if (kind != "S" || app::rtrim(line.rut).empty() || line.tc.isZero()) return Status();
    Decimal change = line.debe - line.haber;
    if (reversal) change = -change;
    return addToCounterparty(ctx, line.rut, line.moneda == "D", change);
}

// The key text of the current line's group, as DocumentKey::of(vou).text() gives it, into
// `out` (its buffer reused): the fields CUENTA, RUT, DOC and NUMERO at their key widths.
void groupKeyText(const WorkArea& vou, const std::array<store::Field, 4>& fields, std::string& out) {
    static constexpr std::size_t widths[4] = {kAccountWidth, kRutWidth, kDocWidth, kNumberWidth};
    out.clear();
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string_view v = vou.text(fields[i]).substr(0, widths[i]);
        out.append(v).append(widths[i] - v.size(), ' ');
    }
}

// The cancellation rule over the group of a document account (kind "S").
Status recomputeGroupOfKind(app::Context& ctx, const DocumentKey& key, const std::string& kind) {
    if (!key.hasCounterparty() || kind != "S") return Status();
    const std::string wanted = key.text();
    return ctx.store.in("vou", [&](WorkArea& vou) -> Status {
        KeepCursor keep(vou);
        if (!store::F_LFOCK(ctx.store, 0))
            return Status::failure("No se pudo bloquear la tabla de comprobantes para recalcular el documento " +
                                   app::rtrim(key.doc) + " " + app::rtrim(key.numero) +
                                   ". El Mantenimiento de Archivos lo corregirá.");
        try {
            vou.clearScopes();
            vou.setOrder(kOrderGroup);
            GroupBalance balance;
            std::vector<std::pair<std::uint32_t, std::string>> members;  // record and its MESC
            const store::Field debe = vou.field("DEBE"), haber = vou.field("HABER"), tc = vou.field("TC"),
                               mesv = vou.field("MESV"), mesc = vou.field("MESC"), cuenta = vou.field("CUENTA"),
                               rut = vou.field("RUT"), doc = vou.field("DOC"), numero = vou.field("NUMERO");
            std::string text;  // the line's key as DocumentKey::text() gives it, without a DocumentKey
            for (bool on = vou.seek(Value(wanted), false); on && !vou.eof(); vou.skip()) {
                groupKeyText(vou, {cuenta, rut, doc, numero}, text);
                if (text != wanted) break;
                if (vou.deleted()) continue;
                balance.add(vou.num(debe), vou.num(haber), vou.num(tc), std::string(vou.text(mesv)));
                members.emplace_back(vou.recno(), std::string(vou.text(mesc)));
            }
            const std::string month = balance.mesc();
            for (const auto& [r, now] : members) {
                if (now == month) continue;
                keep.wrote(r);
                vou.go(r);
                vou.put(mesc, Value(month));
            }
            vou.unlock();
        } catch (const store::StoreError& e) {
            vou.unlock();
            return Status::failure("No se pudo recalcular el documento " + app::rtrim(key.doc) + " " +
                                   app::rtrim(key.numero) + ": " + e.what() +
                                   ". El Mantenimiento de Archivos lo corregirá.");
        }
        return Status();
    });
}

}  // namespace

std::string voucherKey(std::string_view mesv, std::string_view origin, int number) {
    char num[16];
    std::snprintf(num, sizeof num, "%4d", number);
    return app::padded(mesv, 2) + app::padded(origin, 2) + std::string(num).substr(0, 4);
}

bool validMonth(std::string_view code) {
    if (code.size() != 2 || code[0] < '0' || code[0] > '1' || code[1] < '0' || code[1] > '9') return false;
    return code[0] == '0' || code[1] <= '3';
}

Decimal roundRate(const Decimal& rate) { return rate.rounded(5); }

Decimal localOf(const Decimal& amount, std::string_view currency, const Decimal& rate) {
    return currency == "D" ? (amount * roundRate(rate)).rounded(2) : amount;
}

Decimal dollarOf(const Decimal& amount, std::string_view currency, const Decimal& rate) {
    return currency == "D" ? amount : (amount / roundRate(rate)).rounded(2);
}

Decimal equivalent(const Decimal& debit, const Decimal& credit, std::string_view currency, const Decimal& rate) {
    Decimal net = (debit - credit).abs();
    return currency == "D" ? net * roundRate(rate) : net / roundRate(rate);
}

Line Line::read(const WorkArea& vou) {
    Line l;
    l.cuenta = app::rtrim(vou.text("CUENTA"));
    l.debe = vou.num("DEBE");
    l.haber = vou.num("HABER");
    l.moneda = vou.text("MONEDA");
    l.tc = roundRate(vou.num("TC"));
    l.rut = app::rtrim(vou.text("RUT"));
    return l;
}

ShownLine ShownLine::read(const WorkArea& vou) {
    return {Line::read(vou), masters::ShownRecord::allBut(vou, {"MESC"})};
}

Amounts Amounts::of(const Line& line) {
    return {localOf(line.debe, line.moneda, line.tc), localOf(line.haber, line.moneda, line.tc),
            dollarOf(line.debe, line.moneda, line.tc), dollarOf(line.haber, line.moneda, line.tc)};
}

Amounts& Amounts::operator+=(const Amounts& o) {
    ld += o.ld;
    lc += o.lc;
    dd += o.dd;
    dc += o.dc;
    return *this;
}

std::string twoDigitAccount(std::string_view cuenta) { return app::padded(cuenta.substr(0, 2), kAccountWidth); }

Status post(app::Context& ctx, const Line& line, const std::string& month) {
    return postSigned(ctx, line, month, false);
}

Status reverse(app::Context& ctx, const Line& line, const std::string& month) {
    return postSigned(ctx, line, month, true);
}

Status postAccounts(app::Context& ctx, const std::string& cuenta, const std::string& month, const Amounts& amounts) {
    if (!validMonth(month)) return Status::failure("El mes " + month + " no es un mes de trabajo (00 a 13).");
    return addToAccounts(ctx, cuenta, month, amounts, nullptr);
}

DocumentKey DocumentKey::of(const WorkArea& vou) {
    return {vou.text("CUENTA"), vou.text("RUT"), vou.text("DOC"), vou.text("NUMERO")};
}

std::string DocumentKey::text() const {
    return app::padded(cuenta, kAccountWidth) + app::padded(rut, kRutWidth) + app::padded(doc, kDocWidth) +
           app::padded(numero, kNumberWidth);
}

bool DocumentKey::hasCounterparty() const { return !app::rtrim(rut).empty(); }

void GroupBalance::add(const Decimal& debit, const Decimal& credit, const Decimal& rate, const std::string& month) {
    ++lines;
    if (month > latest) latest = month;
    if (rate.isZero()) return;
    debe += debit;
    haber += credit;
}

bool GroupBalance::cancelled() const { return debe.rounded(2) == haber.rounded(2) && !debe.isZero(); }

std::string GroupBalance::mesc() const { return cancelled() ? latest : std::string("  "); }

KeepCursor::KeepCursor(WorkArea& a) : area_(a), cursor_(a.cursor()) {}

KeepCursor::~KeepCursor() {
    try {
        area_.restore(cursor_, reread_);
    } catch (const store::StoreError&) {
        // The record the screen stood on is gone (packed by another program): it finds
        // the end of the table, as after any move to a missing record.
    }
}

std::string accountKind(app::Context& ctx, std::string_view cuenta) {
    return ctx.store.in("plan", [&](WorkArea& plan) -> std::string {
        KeepCursor keep(plan);
        return seekAccount(plan, cuenta) ? plan.text("CTA") : std::string();
    });
}

Status recomputeGroup(app::Context& ctx, const DocumentKey& key) {
    if (!key.hasCounterparty()) return Status();
    return recomputeGroupOfKind(ctx, key, accountKind(ctx, key.cuenta));
}

namespace {

// Stands on a stored line and locks it, read afresh; fails when it is gone or no longer
// holds what the caller showed.
// Locks the stored line `recno` and reads it again: it must still hold what the caller showed
// (`holds`), else nothing is written and the failure says so.
template <typename Holds>
Status lockLineHolding(app::Context& ctx, WorkArea& vou, std::uint32_t recno, Holds&& holds) {
    const char* const elsewhere =
        "La línea fue modificada o borrada en otra estación mientras se mostraba; no se grabó nada. "
        "Revise el comprobante.";
    vou.go(recno);
    if (vou.eof() || vou.deleted()) return Status::failure(elsewhere);
    if (!store::REC_LOCK(ctx.store, 0))
        return Status::failure("No se pudo bloquear la línea del comprobante; no se grabó nada.");
    if (vou.deleted() || !holds(vou)) {
        vou.unlock();
        return Status::failure(elsewhere);
    }
    return Status();
}

Status lockShownLine(app::Context& ctx, WorkArea& vou, std::uint32_t recno, const ShownLine& shown) {
    return lockLineHolding(ctx, vou, recno, [&shown](WorkArea& v) { return shown.record.heldBy(v); });
}

// Writes the values into the locked current record; on a value that does not fit, puts
// the earlier values back and fails.
Status writeFields(WorkArea& vou, const LineFields& fields) {
    std::vector<std::pair<store::Field, Value>> before;
    try {
        for (const auto& [name, value] : fields) {
            store::Field f = vou.field(name);
            before.emplace_back(f, vou.get(f));
            vou.put(f, value);
        }
    } catch (const store::StoreError& e) {
        for (auto it = before.rbegin(); it != before.rend(); ++it) vou.put(it->first, it->second);
        return Status::failure(std::string("No se pudo grabar la línea: ") + e.what());
    }
    return Status();
}

// What the user is told when the disk took part of a line and would not take its undoing.
const char* const kLineLeftBehind =
    " La línea pudo quedar en la tabla sin sus saldos: ejecute el Mantenimiento de Archivos cuando el disco "
    "tenga espacio y revise el comprobante.";

// After the disk refused a write of the locked line `recno` (0: nothing was appended): what
// the disk took of it is undone as far as the disk still lets it (`undo`), the locks are let
// go whatever the disk does, and the line is read again as the disk holds it.
void undoRefused(WorkArea& vou, std::uint32_t recno, const std::function<void()>& undo) {
    try {
        if (recno) undo();
        vou.unlock();
    } catch (const store::StoreError&) {
        try {
            vou.unlock();  // the failed write is dropped: only the locks are let go
        } catch (const store::StoreError&) {
        }
    }
    try {
        if (recno) vou.go(recno);
    } catch (const store::StoreError&) {
        // it is read where the screen reads it next, and said there
    }
}

// Posts and re-evaluates after a line was stored; the first failure is reported, the
// rest is still done.
Status afterWrite(std::initializer_list<std::function<Status()>> steps) {
    Status first;
    for (const auto& step : steps)
        if (Status s = step(); !s && first) first = s;
    return first;
}

}  // namespace

namespace {

// A line appended and let go, with what its posting reads.
struct Appended {
    std::uint32_t recno = 0;
    Line line;
    DocumentKey key;
    std::string month;
};

// Appends a line with these values through the retrying append and lets it go; nothing is
// posted. Why nothing was stored, when it was not (what the disk took of it is given up).
Status appendLine(app::Context& ctx, const LineFields& fields, Appended& out) {
    return ctx.store.in("vou", [&](WorkArea& vou) -> Status {
        std::uint32_t appended = 0;
        try {
            if (!store::ADD_REC(ctx.store, 0))
                return Status::failure("No se pudo añadir la línea al comprobante: " + ctx.store.netErrMessage() +
                                       " No se grabó nada.");
            appended = vou.recno();
            if (Status s = writeFields(vou, fields); !s) {
                vou.markDeleted();
                vou.unlock();
                return s;
            }
            vou.unlock();
        } catch (const store::StoreError& e) {
            // The disk refused the line (full, failing): what it took of it is given up.
            undoRefused(vou, appended, [&] {
                if (!vou.eof() && !vou.deleted()) vou.markDeleted();
            });
            const bool left = appended && !vou.eof() && !vou.deleted() && !app::rtrim(vou.text("MESV")).empty();
            return Status::failure(std::string("No se pudo grabar la línea: ") + e.what() + "." +
                                   (left ? kLineLeftBehind : " La línea no se grabó."));
        }
        out.recno = vou.recno();
        out.line = Line::read(vou);
        out.key = DocumentKey::of(vou);
        out.month = vou.text("MESV");
        return Status();
    });
}

}  // namespace

platform::Result<std::uint32_t> addLine(app::Context& ctx, const LineFields& fields) {
    Appended a;
    if (Status stored = appendLine(ctx, fields, a); !stored) return stored;
    std::string kind;
    Status posted = afterWrite({[&] { return postSigned(ctx, a.line, a.month, false, &kind); },
                                [&] { return recomputeGroupOfKind(ctx, a.key, kind); }});
    if (!posted) return posted;
    return a.recno;
}

AddedLines addLines(app::Context& ctx, const std::vector<LineFields>& lines) {
    AddedLines result;
    std::vector<Appended> stored;
    stored.reserve(lines.size());
    for (const LineFields& fields : lines) {
        Appended a;
        if (Status s = appendLine(ctx, fields, a); !s) {
            result.status = s;
            break;
        }
        stored.push_back(std::move(a));
    }
    result.stored = stored.size();
    auto keep = [&](const Status& s) {
        if (!s && result.status) result.status = s;
    };
    // What the lines move, summed by account and month, and by counterparty and currency (as
    // postSigned posts each line: the accumulators of every line of a valid month, the
    // counterparty balance of the lines of a document account with a counterparty and a rate).
    std::map<std::pair<std::string, std::string>, Amounts> byAccount;
    for (const Appended& a : stored) {
        if (!validMonth(a.month)) {
            keep(Status::failure("El mes " + a.month + " no es un mes de trabajo (00 a 13)."));
            continue;
        }
        byAccount[{a.line.cuenta, a.month}] += Amounts::of(a.line);
    }
    std::map<std::string, std::string> kinds;  // by account
    for (const auto& [where, amounts] : byAccount) {
        std::string kind;
        keep(addToAccounts(ctx, where.first, where.second, amounts, &kind));
        kinds[where.first] = kind;
    }
    std::map<std::pair<std::string, bool>, Decimal> byCounterparty;  // rut, dollars
    std::vector<const DocumentKey*> groups;
    std::set<std::string> seen;
    for (const Appended& a : stored) {
        auto k = kinds.find(a.line.cuenta);
        if (k == kinds.end() || k->second != "S") continue;
        if (!app::rtrim(a.line.rut).empty() && !a.line.tc.isZero())
            byCounterparty[{a.line.rut, a.line.moneda == "D"}] += a.line.debe - a.line.haber;
        if (a.key.hasCounterparty() && seen.insert(a.key.text()).second) groups.push_back(&a.key);
    }
    for (const auto& [who, change] : byCounterparty) keep(addToCounterparty(ctx, who.first, who.second, change));
    for (const DocumentKey* key : groups) keep(recomputeGroupOfKind(ctx, *key, "S"));
    return result;
}

Status changeLine(app::Context& ctx, std::uint32_t recno, const ShownLine& shown, const LineFields& fields) {
    Line before, after;
    DocumentKey oldKey, newKey;
    std::string month;
    Status stored = ctx.store.in("vou", [&](WorkArea& vou) -> Status {
        if (Status s = lockShownLine(ctx, vou, recno, shown); !s) return s;
        before = Line::read(vou);
        oldKey = DocumentKey::of(vou);
        month = vou.text("MESV");
        LineFields earlier;  // every value, to be written back when the disk refuses the change
        for (const store::FieldInfo& f : vou.fields()) earlier.emplace_back(f.name, vou.get(f.name));
        try {
            if (Status s = writeFields(vou, fields); !s) {
                vou.unlock();
                return s;
            }
            // A line moved to another account leaves its document group: its cancellation
            // month belonged to the old group.
            if (app::rtrim(vou.text("CUENTA")) != before.cuenta) vou.put("MESC", Value("  "));
            vou.unlock();
        } catch (const store::StoreError& e) {
            undoRefused(vou, recno, [&] { (void)writeFields(vou, earlier); });
            const bool left = !shown.record.heldBy(vou);
            return Status::failure(std::string("No se pudo grabar la línea: ") + e.what() + "." +
                                   (left ? kLineLeftBehind : " El cambio no se grabó."));
        }
        after = Line::read(vou);
        newKey = DocumentKey::of(vou);
        return Status();
    });
    if (!stored) return stored;
    return afterWrite({[&] { return reverse(ctx, before, month); }, [&] { return post(ctx, after, month); },
                       [&] { return oldKey.text() == newKey.text() ? Status() : recomputeGroup(ctx, oldKey); },
                       [&] { return recomputeGroup(ctx, newKey); }});
}

Status deleteLine(app::Context& ctx, std::uint32_t recno, const ShownLine& shown) {
    Line before;
    DocumentKey key;
    std::string month;
    Status stored = ctx.store.in("vou", [&](WorkArea& vou) -> Status {
        if (Status s = lockShownLine(ctx, vou, recno, shown); !s) return s;
        before = Line::read(vou);
        key = DocumentKey::of(vou);
        month = vou.text("MESV");
        try {
            vou.markDeleted();
            vou.unlock();
        } catch (const store::StoreError& e) {
            undoRefused(vou, recno, [] {});
            // A deletion mark the disk took is a deletion: its reversal follows.
            if (vou.eof() || !vou.deleted())
                return Status::failure(std::string("No se pudo borrar la línea: ") + e.what() +
                                       ". La línea no se borró.");
        }
        return Status();
    });
    if (!stored) return stored;
    return afterWrite({[&] { return reverse(ctx, before, month); }, [&] { return recomputeGroup(ctx, key); }});
}

Status setReconciliationMonth(app::Context& ctx, std::uint32_t recno, const Line& shown, const std::string& shownMesc,
                              const std::string& mesc) {
    const std::string month = app::padded(mesc, 2);
    if (!app::rtrim(month).empty() && !validMonth(month))
        return Status::failure("El mes de conciliación " + mesc + " no es un mes de trabajo (00 a 13).");
    if (accountKind(ctx, shown.cuenta) != "B")
        return Status::failure("La cuenta " + shown.cuenta + " no es una cuenta de bancos: no se concilia.");
    return ctx.store.in("vou", [&](WorkArea& vou) -> Status {
        KeepCursor keep(vou);
        // Only MESC is written: what posting reads of the line must still be what was shown.
        if (Status s = lockLineHolding(ctx, vou, recno, [&shown](WorkArea& v) { return Line::read(v) == shown; }); !s)
            return s;
        if (vou.text("MESC") != app::padded(shownMesc, 2)) {
            vou.unlock();
            return Status::failure("Otra estación cambió el mes de conciliación de la línea (ahora \"" +
                                   vou.text("MESC") + "\"); no se grabó nada.");
        }
        if (!app::rtrim(month).empty() && month < vou.text("MESV")) {
            vou.unlock();
            return Status::failure("El mes de conciliación no puede ser anterior al mes del movimiento (" +
                                   vou.text("MESV") + ").");
        }
        keep.wrote(recno);
        try {
            vou.put("MESC", Value(month));
        } catch (const store::StoreError& e) {
            vou.unlock();
            return Status::failure(std::string("No se pudo grabar el mes de conciliación: ") + e.what());
        }
        vou.unlock();
        return Status();
    });
}

void VoucherTotals::add(const Amounts& a) {
    VDEBS += a.ld;
    VHABS += a.lc;
    VDEBD += a.dd;
    VHABD += a.dc;
}

bool VoucherTotals::balanced() const { return VDEBS.rounded(2) == VHABS.rounded(2); }

VoucherTotals voucherTotals(app::Context& ctx, const std::string& key) {
    VoucherTotals t;
    ctx.store.in("vou", [&](WorkArea& vou) {
        KeepCursor keep(vou);
        vou.clearScopes();
        vou.setOrder(kOrderVoucher);
        const store::Field mesv = vou.field("MESV"), origin = vou.field("T"), number = vou.field("VOU");
        for (bool on = vou.seek(Value(key), false); on && !vou.eof(); vou.skip()) {
            if (voucherKey(vou.text(mesv), vou.text(origin), static_cast<int>(vou.num(number).toInt())) != key) break;
            t.add(Line::read(vou));
        }
    });
    return t;
}

}  // namespace vouchers
