#include "sunat/legal_inventory.h"

#include <array>

#include "platform/files.h"
#include "reports/balance_date.h"
#include "store/store.h"
#include "sunat/books.h"
#include "sunat/values.h"

namespace sunat {

namespace {

using store::Decimal;

// The amount columns of tmpsbt, in table order: opening, movements, final balances, balance
// sheet, result by nature, result by function (debit side, credit side each).
const std::array<const char*, 12> kTrialFields = {"SIDEUDOR", "SIACREED", "MODEBE",  "MOHABER",  "SFDEUDOR", "SFACREED",
                                                  "ACTIVO",   "PASIVO",   "PERDIDA", "GANANCIA", "PERFUN",   "GANFUN"};
using Amounts = std::array<Decimal, 12>;

void ensureTable(const std::string& path, const std::vector<store::FieldDef>& fields) {
    if (!platform::fileExists(path + ".dbf")) store::Store::createTable(path, fields);
}

void fillTrialBalance(reports::Run& run) {
    reports::WorkRows& out = *run.rows;
    const int cuenta = out.field("CUENTA"), nombre = out.field("NOMBRE");
    std::array<int, 12> fields{};
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = out.field(kTrialFields[i]);
    auto row = [&](const std::string& code, const std::string& name, const Amounts& a) {
        out.start();
        out.text(cuenta, code);
        out.text(nombre, name);
        for (std::size_t i = 0; i < a.size(); ++i) out.number(fields[i], a[i]);
        out.add();
    };
    Amounts totals;
    for (const reports::TrialRow& t :
         reports::trialBalanceRows(run.ctx, run.monthNumber == 13 ? 13 : run.monthNumber, run.choice.currency)) {
        Amounts a = {t.openDebit, t.openCredit, t.moveDebit, t.moveCredit, t.balanceDebit, t.balanceCredit,
                     t.asset,     t.liability,  t.loss,      t.gain,       Decimal(0),     Decimal(0)};
        if (t.type == "R" || t.type == "F") a[10] = t.balanceDebit, a[11] = t.balanceCredit;
        for (std::size_t i = 0; i < a.size(); ++i) totals[i] += a[i];
        row(t.cuenta, t.nombre, a);
    }
    Amounts result, equal;
    for (std::size_t pair = 6; pair < 12; pair += 2) {
        if (totals[pair] > totals[pair + 1]) result[pair + 1] = totals[pair] - totals[pair + 1];
        else result[pair] = totals[pair + 1] - totals[pair];
    }
    for (std::size_t i = 0; i < equal.size(); ++i) equal[i] = totals[i] + result[i];
    row("", "TOTALES", totals);
    row("", "RESULTADO DEL EJERCICIO O PERIODO", result);
    row("", "TOTALES", equal);
}

}  // namespace

const reports::Declaration& legalTrialBalance() {
    static const reports::Declaration d = [] {
        reports::Declaration d;
        d.caption = "INVENTARIO Y BALANCE";
        d.workTable = "tmpsbt";
        d.bulk = true;
        d.compute = fillTrialBalance;
        d.templateName = "sunat balance";
        d.titles = [](const reports::Run&) { return std::array<std::string, 3>{" ", " ", " "}; };
        return d;
    }();
    return d;
}

reports::Declaration legalClassDetail(const std::string& klass) {
    reports::Declaration d;
    d.caption = "INVENTARIO Y BALANCE - CUENTA " + klass;
    d.workTable = "tmpscta";
    d.bulk = true;
    d.compute = [klass](reports::Run& run) {
        reports::WorkRows& out = *run.rows;
        const int cuenta = out.field("CUENTA"), t = out.field("T"), vou = out.field("VOU"), mesv = out.field("MESV"),
                  tdoc = out.field("TDOC"), rut = out.field("RUT"), rs = out.field("RS"), doc = out.field("DOC"),
                  numero = out.field("NUMERO"), fecha = out.field("FECHA"), saldo = out.field("SALDO");
        const Counterparties parties(run.ctx);
        for (const reports::OpenDocument& o :
             reports::openDocuments(run.ctx, run.monthNumber, {klass}, run.choice.currency)) {
            const Counterparties::Party p = parties.stored(o.rut);
            out.start();
            out.text(cuenta, o.cuenta);
            out.text(t, o.t);
            out.number(vou, Decimal(o.vou));
            out.text(mesv, twoDigits(o.month));
            out.text(tdoc, p.type);
            out.text(rut, p.number);
            out.text(rs, p.name);
            out.text(doc, o.doc);
            out.text(numero, o.numero);
            out.text(fecha, (o.fechad.isEmpty() ? o.fecha : o.fechad).toText());
            out.number(saldo, o.cuenta[0] >= '4' ? Decimal(0) - o.balance : o.balance);
            out.add();
        }
    };
    d.templateName = "sunat cta " + klass;
    d.titles = [](const reports::Run&) { return std::array<std::string, 3>{" ", " ", " "}; };
    return d;
}

reports::Declaration legalCashOrTaxes(const std::string& klass) {
    reports::Declaration d;
    d.caption = "INVENTARIO Y BALANCE - CUENTA " + klass;
    d.workTable = "tmpsc" + klass;
    d.bulk = true;
    d.compute = [klass](reports::Run& run) {
        reports::WorkRows& out = *run.rows;
        const int cuenta = out.field("CUENTA"), nombre = out.field("NOMBRE"), banco = out.field("BANCO"),
                  numero = out.field("NUMERO"), moneda = out.field("MONEDA"), deudor = out.field("DEUDOR"),
                  acreedor = out.field("ACREEDOR");
        store::WorkArea& plan = run.ctx.store.area("plan");
        for (const reports::TrialRow& t : reports::trialBalanceRows(run.ctx, run.monthNumber, run.choice.currency)) {
            if (t.cuenta.rfind(klass, 0) != 0 || (t.balanceDebit.isZero() && t.balanceCredit.isZero())) continue;
            std::string bank = "99", number = "-", currency = "PEN";
            const store::WorkArea::Cursor keep = plan.cursor();
            plan.setOrder(1);
            if (plan.seek(store::Value(t.cuenta), false)) {
                const std::string b = trimmed(plan.text("BANCOEF")), m = trimmed(plan.text("BANCOMO"));
                if (t.cuenta.rfind("104", 0) == 0 && !b.empty()) bank = b, number = trimmed(plan.text("BCTACTE"));
                if (m == "D" || m == "2") currency = "USD";
            }
            plan.restore(keep, false);
            out.start();
            out.text(cuenta, t.cuenta);
            out.text(nombre, t.nombre);
            out.text(banco, klass == "10" ? bank : "");
            out.text(numero, klass == "10" ? number : "");
            out.text(moneda, klass == "10" ? currency : "");
            out.number(deudor, t.balanceDebit);
            out.number(acreedor, t.balanceCredit);
            out.add();
        }
    };
    d.templateName = "sunat cta " + klass;
    d.titles = [](const reports::Run& r) { return std::array<std::string, 3>{" ", " ", r.monthName}; };
    return d;
}

void R_C10(app::Context& ctx, const std::string& klass) {
    reports::Run probe(ctx, reports::Choice{});
    ensureTable(probe.workPath("tmpsc" + klass), {{"CUENTA", store::Type::Char, 10, 0},
                                                  {"NOMBRE", store::Type::Char, 60, 0},
                                                  {"BANCO", store::Type::Char, 2, 0},
                                                  {"NUMERO", store::Type::Char, 30, 0},
                                                  {"MONEDA", store::Type::Char, 3, 0},
                                                  {"DEUDOR", store::Type::Num, 17, 2},
                                                  {"ACREEDOR", store::Type::Num, 17, 2}});
    reports::handOver(legalCashOrTaxes(klass), ctx, reports::Choice{});
}

void C_SBT(app::Context& ctx) {
    std::vector<store::FieldDef> fields = {{"CUENTA", store::Type::Char, 10, 0}, {"NOMBRE", store::Type::Char, 40, 0}};
    for (const char* f : kTrialFields) fields.push_back({f, store::Type::Num, 17, 2});
    reports::Run probe(ctx, reports::Choice{});
    ensureTable(probe.workPath("tmpsbt"), fields);
    reports::handOver(legalTrialBalance(), ctx, reports::Choice{});
}

void R_C19(app::Context& ctx, const std::string& klass) {
    reports::Run probe(ctx, reports::Choice{});
    ensureTable(probe.workPath("tmpscta"), {{"CUENTA", store::Type::Char, 10, 0},
                                            {"T", store::Type::Char, 2, 0},
                                            {"VOU", store::Type::Num, 4, 0},
                                            {"MESV", store::Type::Char, 2, 0},
                                            {"TDOC", store::Type::Char, 1, 0},
                                            {"RUT", store::Type::Char, 15, 0},
                                            {"RS", store::Type::Char, 60, 0},
                                            {"DOC", store::Type::Char, 2, 0},
                                            {"NUMERO", store::Type::Char, 20, 0},
                                            {"FECHA", store::Type::Char, 10, 0},
                                            {"SALDO", store::Type::Num, 17, 2}});
    reports::handOver(legalClassDetail(klass), ctx, reports::Choice{});
}

}  // namespace sunat
