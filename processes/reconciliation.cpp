#include "processes/reconciliation.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <tuple>

#include "app/company.h"
#include "app/month.h"
#include "app/strings.h"
#include "processes/scratch.h"
#include "store/error.h"
#include "store/store.h"

namespace processes {

namespace {

using platform::Status;
using store::Value;
using store::WorkArea;

// The name of a counterparty, or blank.
std::string counterpartyName(app::Context& ctx, const std::string& rut) {
    if (app::rtrim(rut).empty()) return {};
    return ctx.store.in("pc", [&](WorkArea& pc) -> std::string {
        vouchers::KeepCursor keep(pc);
        pc.clearScopes();
        pc.setOrder(1);
        return pc.seek(Value(app::padded(rut, 11)), false) ? pc.text("RS") : std::string();
    });
}

Movement readMovement(app::Context& ctx, const WorkArea& vou) {
    Movement m;
    m.recno = vou.recno();
    m.line = vouchers::Line::read(vou);
    m.mesc = vou.text("MESC");
    m.mesv = vou.text("MESV");
    m.t = vou.text("T");
    m.vou = static_cast<int>(vou.num("VOU").toInt());
    m.glosa = vou.text("GLOSA");
    m.doc = vou.text("DOC");
    m.numero = vou.text("NUMERO");
    m.rut = vou.text("RUT");
    m.fecha = vou.date("FECHA");
    m.fechad = vou.date("FECHAD");
    m.fechav = vou.date("FECHAV");
    m.rs = counterpartyName(ctx, m.rut);
    return m;
}

// Every line of the account (order 3, by account), in the order the table holds them.
template <class F>
void eachLine(app::Context& ctx, const std::string& cuenta, F&& visit) {
    ctx.store.in("vou", [&](WorkArea& vou) {
        vouchers::KeepCursor keep(vou);
        vou.clearScopes();
        vou.setOrder(vouchers::kOrderAccount);
        const std::string key = app::padded(cuenta, 10);
        for (bool on = vou.seek(Value(key), false); on && !vou.eof() && vou.text("CUENTA") == key; vou.skip())
            visit(vou);
    });
}

bool keptInDollars(app::Context& ctx, const std::string& cuenta) {
    return ctx.store.in("plan", [&](WorkArea& plan) -> bool {
        vouchers::KeepCursor keep(plan);
        plan.clearScopes();
        plan.setOrder(1);
        return plan.seek(Value(app::padded(cuenta, 10)), false) && plan.text("SD") == "S";
    });
}

// Closes a work table after a failure already told (a second failure adds nothing).
void closeQuietly(app::Context& ctx, const std::string& name) {
    try {
        if (ctx.store.find(name)) ctx.store.close(name);
    } catch (const store::StoreError&) {
    }
}

// Opens a work table of the work folder exclusively and empties it.
WorkArea* openWork(app::Context& ctx, const std::string& name, std::string& why) {
    if (ctx.store.find(name)) ctx.store.close(name);
    WorkArea* w = nullptr;
    try {
        w = ctx.store.use(app::host(app::inFolder(ctx.TMPRUTA, name)), name, false);
    } catch (const store::StoreError& e) {
        why = e.what();
        return nullptr;
    }
    if (!w) {
        why = "está en uso por otra sesión del programa en este equipo";
        return nullptr;
    }
    w->zap();
    return w;
}

// The fields putMovement() writes, looked up once a table.
struct MovementFields {
    explicit MovementFields(const WorkArea& w)
        : vou(w.field("VOU")),
          mesv(w.field("MESV")),
          t(w.field("T")),
          fecha(w.field("FECHA")),
          fechav(w.field("FECHAV")),
          numero(w.field("NUMERO")),
          doc(w.field("DOC")),
          rut(w.field("RUT")),
          rs(w.field("RS")),
          mesc(w.field("MESC")),
          moneda(w.field("MONEDA")) {}
    store::Field vou, mesv, t, fecha, fechav, numero, doc, rut, rs, mesc, moneda;
};

void putMovement(WorkArea& w, const MovementFields& f, const Movement& m) {
    w.put(f.vou, Value(m.vou));
    w.put(f.mesv, Value(m.mesv));
    w.put(f.t, Value(m.t));
    w.put(f.fecha, Value(m.fecha));
    w.put(f.fechav, Value(m.fechav));
    w.put(f.numero, Value(m.numero));
    w.put(f.doc, Value(m.doc));
    w.put(f.rut, Value(m.rut));
    w.put(f.rs, Value(m.rs.empty() ? std::string(30, ' ') : m.rs));
    w.put(f.mesc, Value(m.mesc));
    w.put(f.moneda, Value(m.line.moneda));
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::vector<Movement> movements(app::Context& ctx, const std::string& cuenta, ListOrder order) {
    std::vector<Movement> list;
    const std::string month = ctx.W_MMES;
    eachLine(ctx, cuenta, [&](WorkArea& vou) {
        const std::string mesv = vou.text("MESV");
        if (mesv > month) return;
        if (mesv < month && !app::rtrim(vou.text("MESC")).empty()) return;
        if (vou.num("TC").isZero()) return;
        list.push_back(readMovement(ctx, vou));
    });
    auto key = [order](const Movement& m) {
        switch (order) {
            case ListOrder::Document:
                return app::padded(m.doc, 2) + app::padded(m.numero, 20);
            case ListOrder::Counterparty:
                return app::padded(m.rut, 11);
            case ListOrder::Date:
                break;
        }
        return m.fecha.dtos();
    };
    // Each row's key made once (not twice a comparison), the rows then moved into that order.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) keys.emplace_back(key(list[i]), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Movement> sorted;
    sorted.reserve(list.size());
    for (const auto& k : keys) sorted.push_back(std::move(list[k.second]));
    return sorted;
}

Status writeList(app::Context& ctx, const std::vector<Movement>& list) {
    std::string why;
    WorkArea* w = openWork(ctx, "tmplma", why);
    if (!w) return Status::failure("No se puede preparar la lista: su tabla de trabajo tmplma " + why + ".");
    try {
        ctx.store.close("tmplma");  // emptied; the rows go straight to its file
        BlockRows rows(app::host(app::inFolder(ctx.TMPRUTA, "tmplma")));
        const int vou = rows.field("VOU"), mesv = rows.field("MESV"), t = rows.field("T"), fecha = rows.field("FECHA"),
                  fechav = rows.field("FECHAV"), numero = rows.field("NUMERO"), doc = rows.field("DOC"),
                  rut = rows.field("RUT"), rs = rows.field("RS"), mesc = rows.field("MESC"),
                  moneda = rows.field("MONEDA"), cuenta = rows.field("CUENTA"), debe = rows.field("DEBE"),
                  haber = rows.field("HABER"), glosa = rows.field("GLOSA"), tc = rows.field("TC"),
                  fechad = rows.field("FECHAD");
        for (const Movement& m : list) {
            rows.start();
            rows.put(vou, Value(m.vou));
            rows.put(mesv, Value(m.mesv));
            rows.put(t, Value(m.t));
            rows.put(fecha, Value(m.fecha));
            rows.put(fechav, Value(m.fechav));
            rows.put(numero, Value(m.numero));
            rows.put(doc, Value(m.doc));
            rows.put(rut, Value(m.rut));
            rows.put(rs, Value(m.rs.empty() ? std::string(30, ' ') : m.rs));
            rows.put(mesc, Value(m.mesc));
            rows.put(moneda, Value(m.line.moneda));
            rows.put(cuenta, Value(m.line.cuenta));
            rows.put(debe, Value(m.line.debe));
            rows.put(haber, Value(m.line.haber));
            rows.put(glosa, Value(m.glosa));
            rows.put(tc, Value(m.line.tc));
            rows.put(fechad, Value(m.fechad));
            rows.add();
        }
        rows.flush();
    } catch (const store::StoreError& e) {
        closeQuietly(ctx, "tmplma");
        return Status::failure(std::string("No se pudo escribir la lista de movimientos: ") + e.what());
    }
    return Status();
}

std::vector<std::size_t> markedInList(std::vector<Movement>& list, const Movement& row, const std::string& mesc) {
    const Movement marked = row;  // `row` may be one of the list's own rows
    std::vector<std::size_t> reached;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Movement& other = list[i];
        if (other.mesv == marked.mesv && other.t == marked.t && other.vou == marked.vou &&
            other.numero == marked.numero) {
            other.mesc = app::padded(mesc, 2);
            reached.push_back(i);
        }
    }
    return reached;
}

Status updateList(app::Context& ctx, const std::vector<Movement>& list, const std::vector<std::size_t>& rows) {
    if (ctx.store.find("tmplma")) ctx.store.close("tmplma");
    WorkArea* w = nullptr;
    try {
        w = ctx.store.use(app::host(app::inFolder(ctx.TMPRUTA, "tmplma")), "tmplma", false);
    } catch (const store::StoreError&) {
        w = nullptr;  // written whole below, which tells what is wrong
    }
    if (!w || w->recCount() != list.size()) {
        closeQuietly(ctx, "tmplma");
        return writeList(ctx, list);
    }
    try {
        const store::Field mesc = w->field("MESC");
        for (std::size_t i : rows) {
            if (i >= list.size()) continue;
            w->go(static_cast<std::uint32_t>(i + 1));
            w->put(mesc, Value(list[i].mesc));
        }
        ctx.store.close("tmplma");  // written as it closes; a work table is not synced a mark
    } catch (const store::StoreError& e) {
        closeQuietly(ctx, "tmplma");
        return Status::failure(std::string("No se pudo escribir la lista de movimientos: ") + e.what());
    }
    return Status();
}

bool validReconciliationMonth(const std::string& mesc, const std::string& mesv) {
    if (app::rtrim(mesc).empty()) return true;
    return vouchers::validMonth(mesc) && mesc >= mesv;
}

Status reconcile(app::Context& ctx, const Movement& row, const std::string& mesc) {
    if (!validReconciliationMonth(mesc, row.mesv))
        return Status::failure("El mes de conciliación debe ser de 00 a 13 y no anterior al mes del movimiento (" +
                               row.mesv + ").");
    // The movement itself, checked against what was shown.
    if (Status s = vouchers::setReconciliationMonth(ctx, row.recno, row.line, row.mesc, mesc); !s) return s;
    // The other lines of its voucher on the account with its document number, as they are now.
    std::vector<std::pair<std::uint32_t, std::pair<vouchers::Line, std::string>>> others;
    ctx.store.in("vou", [&](WorkArea& vou) {
        vouchers::KeepCursor keep(vou);
        vou.clearScopes();
        vou.setOrder(vouchers::kOrderMonthAccount);
        char number[8];
        std::snprintf(number, sizeof number, "%4d", row.vou);
        const std::string key = app::padded(row.mesv, 2) + app::padded(row.line.cuenta, 10) + app::padded(row.t, 2) +
                                std::string(number).substr(0, 4);
        for (bool on = vou.seek(Value(key), false); on && !vou.eof(); vou.skip()) {
            if (vou.text("MESV") + vou.text("CUENTA") + vou.text("T") != key.substr(0, 14) ||
                vou.num("VOU").toInt() != row.vou)
                break;
            if (vou.recno() == row.recno || vou.text("NUMERO") != row.numero) continue;
            others.push_back({vou.recno(), {vouchers::Line::read(vou), vou.text("MESC")}});
        }
    });
    for (const auto& [recno, seen] : others)
        if (Status s = vouchers::setReconciliationMonth(ctx, recno, seen.first, seen.second, mesc); !s) return s;
    return Status();
}

Statement statement(app::Context& ctx, const std::string& cuenta) {
    Statement s;
    s.dollars = keptInDollars(ctx, cuenta);
    const std::string month = ctx.W_MMES;
    const int last = ctx.W_MES;
    ctx.store.in("plan", [&](WorkArea& plan) {
        vouchers::KeepCursor keep(plan);
        plan.clearScopes();
        plan.setOrder(1);
        if (!plan.seek(Value(app::padded(cuenta, 10)), false)) return;
        for (int m = 0; m <= last && m <= 13; ++m) {
            const std::string code = app::monthCode(m);
            s.book += plan.num(app::monthField(s.dollars ? "DEBED" : "DEBE", code)) -
                      plan.num(app::monthField(s.dollars ? "HABERD" : "HABER", code));
        }
    });
    eachLine(ctx, cuenta, [&](WorkArea& vou) {
        const std::string mesv = vou.text("MESV");
        if (mesv > month) return;
        const std::string mesc = vou.text("MESC");
        if (!app::rtrim(mesc).empty() && mesc <= month) return;
        const vouchers::Line line = vouchers::Line::read(vou);
        if (line.moneda != "D" && line.tc.isZero()) return;
        const vouchers::Amounts a = vouchers::Amounts::of(line);
        const Decimal net = s.dollars ? a.dd - a.dc : a.ld - a.lc;
        Statement::Row row;
        row.movement = readMovement(ctx, vou);
        row.amount = net.abs();
        if (net.isZero()) row.tipo = " ";
        else if (net.isNegative()) {
            row.tipo = "2";
            s.withdrawals += row.amount;
        } else {
            row.tipo = "1";
            s.deposits += row.amount;
        }
        s.rows.push_back(std::move(row));
    });
    return s;
}

Status writeStatement(app::Context& ctx, const Statement& s) {
    std::string why;
    WorkArea* w = openWork(ctx, "tmpcb", why);
    if (!w) return Status::failure("No se puede preparar la conciliación: su tabla de trabajo tmpcb " + why + ".");
    try {
        const std::pair<const char*, Decimal> summary[] = {{"SALDO CONTABLE", s.book},
                                                           {"ING. NO CONCILIADOS", s.deposits},
                                                           {"EGR. NO CONCILIADOS", s.withdrawals},
                                                           {"SALDO CONCILIADO", s.reconciled()}};
        for (int i = 0; i < 4; ++i) {
            w->appendBlank();
            w->put("TIPO", Value(std::to_string(i)));
            w->put("GLOSA", Value(std::string(summary[i].first)));
            w->put("DEBE", Value(summary[i].second));
        }
        const MovementFields f(*w);
        for (const Statement::Row& r : s.rows) {
            w->appendBlank();
            putMovement(*w, f, r.movement);
            w->put("TIPO", Value(r.tipo));
            w->put("DEBE", Value(r.amount));
            w->put("GLOSA", Value(" " + lower(app::rtrim(r.movement.glosa))));
        }
        w->createIndex(app::host(app::inFolder(ctx.TMPRUTA, "tmpcb")), "tipo+dtos(fechaV)");
        w->commit();
        ctx.store.close("tmpcb");
    } catch (const store::StoreError& e) {
        closeQuietly(ctx, "tmpcb");
        return Status::failure(std::string("No se pudo escribir la conciliación: ") + e.what());
    }
    return Status();
}

}  // namespace processes
