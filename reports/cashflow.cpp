#include "reports/cashflow.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "app/month.h"
#include "app/strings.h"
#include "masters/chart.h"
#include "reports/formula.h"
#include "reports/shown.h"
#include "store/error.h"

namespace reports {

using store::Decimal;
using store::Value;

namespace {

const char* const kAmount = "@Z 999,999,999.99";

char charAt(const std::string& s, std::size_t i) { return i < s.size() ? s[i] : ' '; }

const Decimal& largest() {
    static const Decimal d = Decimal::of("99999999999999.99");
    return d;
}

// A line's amount in the statement's currency: (debit - credit), each rounded, converted.
Decimal lineAmount(const CashLine& l, int currency) {
    const Decimal net = l.debe.rounded(2) - l.haber.rounded(2);
    if (currency == 1 && l.moneda == "D") return (net * l.tc).rounded(2);
    if (currency == 2 && l.moneda == "S") return (net / l.tc).rounded(2);  // a rate of 0 divides to 0
    return net;
}

// ---- reading the company

std::vector<CashConcept> readConcepts(store::Store& st) {
    store::WorkArea& fe = st.area("fe");
    const store::WorkArea::Cursor keep = fe.cursor();
    const store::Field cuenta = fe.field("CUENTA"), nombre = fe.field("NOMBRE"), cta = fe.field("CTA"),
                       orden = fe.field("ORDEN"), sbs = fe.field("SBS");
    std::vector<CashConcept> out;
    fe.setOrder(0);
    for (fe.goTop(); !fe.eof(); fe.skip()) {
        if (fe.deleted()) continue;
        out.push_back({app::rtrim(std::string(fe.text(cuenta))), app::rtrim(std::string(fe.text(nombre))),
                       app::rtrim(std::string(fe.text(cta))), std::string(fe.text(orden)),
                       app::rtrim(std::string(fe.text(sbs)))});
    }
    fe.restore(keep, false);
    return out;
}

// The voucher lines of the run's months that carry a concept code.
std::vector<CashLine> readLines(Run& run) {
    store::WorkArea& vou = run.ctx.store.area("vou");
    const store::WorkArea::Cursor keep = vou.cursor();
    vou.clearScopes();
    const store::Field mesvF = vou.field("MESV"), cuentaF = vou.field("CUENTA"), feF = vou.field("FE"),
                       monedaF = vou.field("MONEDA"), debeF = vou.field("DEBE"), haberF = vou.field("HABER"),
                       tcF = vou.field("TC");
    std::vector<CashLine> out;
    auto take = [&] {
        const std::string_view fe = vou.text(feF);
        if (fe.find_first_not_of(' ') == std::string_view::npos) return;
        out.push_back({app::rtrim(std::string(vou.text(cuentaF))), app::rtrim(std::string(fe)),
                       std::string(vou.text(monedaF)), vou.num(debeF), vou.num(haberF), vou.num(tcF)});
    };
    if (run.accumulated()) {
        // Every month up to the working month: the table read straight through (the sums do
        // not depend on the order of the lines), not along order 1.
        vou.setOrder(0);
        for (vou.goTop(); !vou.eof(); vou.skip())
            if (vou.text(mesvF) <= std::string_view(run.month)) take();
    } else {
        vou.setOrder(1);
        for (vou.seek(Value(run.month), false); !vou.eof() && vou.text(mesvF) == std::string_view(run.month);
             vou.skip())
            take();
    }
    vou.restore(keep, false);
    return out;
}

// The balances of the chart for the formulas: the first account whose code begins with the
// written code; "C" its balance at the end of the working month, "A" its opening balance.
AccountBalance chartBalances(app::Context& ctx, bool dollars) {
    return [&ctx, dollars](char letter, std::string_view code) -> std::optional<Decimal> {
        store::WorkArea& plan = ctx.store.select("plan");
        const store::WorkArea::Cursor keep = plan.cursor();
        plan.clearScopes();
        plan.setOrder(1);
        plan.seek(Value(std::string(code)), true);
        std::optional<Decimal> out;
        if (!plan.eof() && std::string(plan.text("CUENTA")).compare(0, code.size(), code) == 0) {
            const char* const d = dollars ? "DEBED" : "DEBE";
            const char* const h = dollars ? "HABERD" : "HABER";
            if (letter == 'A') {
                out = (plan.num(app::monthField(d, "00")).rounded(2) - plan.num(app::monthField(h, "00")).rounded(2))
                          .abs();
            } else {
                ctx.A_DEBE = Decimal(0);
                ctx.A_HABER = Decimal(0);
                if (dollars) masters::CALCULOD(ctx);
                else masters::CALCULO(ctx);
                const Decimal debe = (plan.num(app::monthField(d, ctx.W_MMES)) + ctx.A_DEBE).rounded(2);
                const Decimal haber = (plan.num(app::monthField(h, ctx.W_MMES)) + ctx.A_HABER).rounded(2);
                out = (debe - haber).abs();
            }
        }
        plan.restore(keep, false);
        return out;
    };
}

std::vector<std::string> fill(Run& run) {
    CashFlow flow = buildCashFlow(readConcepts(run.ctx.store), readLines(run), run.choice.currency,
                                  chartBalances(run.ctx, run.dollars()));
    store::WorkArea& w = *run.work;
    const store::Field cuenta = w.field("CUENTA"), nombre = w.field("NOMBRE"), cta = w.field("CTA"),
                       orden = w.field("ORDEN"), sbs = w.field("SBS"), monto = w.field("MONTO");
    for (std::size_t i = 0; i < flow.lines.size(); ++i) {
        if (!w.appendBlank()) throw store::StoreError(store::ErrorKind::Io, "No se pudo agregar una fila a tmpfe");
        const CashConcept& l = flow.lines[i];
        w.put(cuenta, Value(l.cuenta));
        w.put(nombre, Value(l.nombre));
        w.put(cta, Value(l.cta));
        w.put(orden, Value(l.orden));
        w.put(sbs, Value(l.sbs));
        w.put(monto, Value(flow.amounts[i]));
    }
    return std::move(flow.messages);
}

std::string title(const Run& run) {
    const std::string period = run.accumulated() ? " ACUMULADO " : " MENSUAL ";
    return run.dollars() ? "FLUJO DE EFECTIVO DOLARES" + period : "FLUJO DE EFECTIVO " + run.localCurrency() + period;
}

Declaration makeStatement() {
    Declaration d;
    d.caption = "FLUJO DE EFECTIVO";
    d.workTable = "tmpfe";
    d.compute = [](Run& r) { fill(r); };
    d.title = title;
    d.columns = {{"Cuenta", "CUENTA"},
                 {"Nombre", "NOMBRE"},
                 {"Monto", "MONTO", kAmount, ui::Align::Right},
                 {"", "", "", ui::Align::Auto, [](store::WorkArea&) { return Value(std::string()); }}};
    d.templateName = "icfef";
    d.titles = [](const Run& r) { return std::array<std::string, 3>{" ", " ", r.currencyName()}; };
    d.headerValues = [](const Run& r) {
        return std::vector<std::pair<std::string, std::string>>{{"NDIA", app::lastDay(r.month, r.ctx.NOMCIA4)}};
    };
    d.exportFile = "FLUJO.xls";
    d.exportColumns = {output::fieldColumn("Cuenta", "NOMBRE", 50), output::fieldColumn("Monto", "MONTO")};
    return d;
}

}  // namespace

std::string cashSection(const std::string& code) {
    switch (charAt(code, 0)) {
        case 'O':
            return "1";
        case 'I':
            return "2";
        case 'F':
            return "3";
        case '9':
            return "4";
        default:
            return "5";
    }
}

bool cashCodeAllowed(const std::string& code) {
    const char c = charAt(code, 0);
    return c == 'O' || c == 'I' || c == 'F' || c == '9' || c == 'C';
}

Decimal CALFE2(const CashConcept& line, const AccountBalance& balance, std::vector<std::string>& messages) {
    const formula::Result r = formula::evaluate(line.cta, balance, "CA", 10);
    if (r.error) {
        const formula::Error& e = *r.error;
        if (e.kind == formula::Error::Kind::Missing)
            messages.push_back("ERROR EN FORMULA=> " + e.code + " CUENTA NO EXISTE=> " + e.operand);
        else
            messages.push_back("Error en la fórmula de la línea " + line.cuenta + ", posición " +
                               std::to_string(e.position) + ": " + e.message);
        return Decimal(0);
    }
    const Decimal amount = r.value.rounded(2);
    if (amount.abs() > largest()) {
        messages.push_back("Error en la fórmula de la línea " + line.cuenta +
                           ": el resultado es demasiado grande para el importe");
        return Decimal(0);
    }
    return amount;
}

CashFlow buildCashFlow(std::vector<CashConcept> concepts, const std::vector<CashLine>& lines, int currency,
                       const AccountBalance& balance) {
    std::stable_sort(concepts.begin(), concepts.end(), [](const CashConcept& a, const CashConcept& b) {
        return app::padded(a.orden, 1) + app::padded(a.cuenta, 4) < app::padded(b.orden, 1) + app::padded(b.cuenta, 4);
    });
    CashFlow f;
    f.lines = std::move(concepts);
    f.amounts.assign(f.lines.size(), Decimal(0));
    std::unordered_map<std::string, std::size_t> byCode;
    for (std::size_t i = 0; i < f.lines.size(); ++i) byCode.emplace(f.lines[i].cuenta, i);
    for (const CashLine& l : lines) {
        if (charAt(l.cuenta, 0) != '1') continue;  // a code left on a line of another class is not cash
        auto it = byCode.find(l.fe);
        if (it != byCode.end()) f.amounts[it->second] += lineAmount(l, currency);
    }
    // The formulas, in code order (each reads only the chart).
    std::vector<std::size_t> byCodeOrder(f.lines.size());
    for (std::size_t i = 0; i < byCodeOrder.size(); ++i) byCodeOrder[i] = i;
    std::stable_sort(byCodeOrder.begin(), byCodeOrder.end(),
                     [&](std::size_t a, std::size_t b) { return f.lines[a].cuenta < f.lines[b].cuenta; });
    for (std::size_t i : byCodeOrder)
        if (!f.lines[i].cta.empty()) f.amounts[i] = CALFE2(f.lines[i], balance, f.messages);
    // The subtotals and totals, in section and code order.
    Decimal group, section, partial, grand;
    for (std::size_t i = 0; i < f.lines.size(); ++i) {
        const std::string& code = f.lines[i].cuenta;
        const Decimal m = f.amounts[i];
        group += m;
        section += m;
        if (code.compare(0, 2, "F2") != 0) partial += m;
        grand += m;
        if (charAt(code, 2) == '9' && charAt(code, 3) == '9') {
            f.amounts[i] = group;
            group = Decimal(0);
        }
        if (charAt(code, 1) == '9' && charAt(code, 2) == '9' && charAt(code, 3) == '9') {
            f.amounts[i] = section;
            section = Decimal(0);
            group = Decimal(0);
        }
        if (code.compare(0, 3, "999") == 0) f.amounts[i] = partial;
        if (code == "9999") {
            f.amounts[i] = grand;
            partial = Decimal(0);
        }
    }
    return f;
}

std::vector<std::string> CALFE(app::Context& ctx, int currency, int period) {
    Choice choice;
    choice.currency = currency == 2 ? 2 : 1;
    choice.period = period == 1 ? 1 : 2;
    Run run(ctx, choice);
    std::vector<std::string> messages;
    Declaration d = cashFlowStatement();
    d.compute = [&messages](Run& r) { messages = fill(r); };
    compute(d, run);
    return messages;
}

const Declaration& cashFlowStatement() {
    static const Declaration d = makeStatement();
    return d;
}

void PANTFE(app::Context& ctx, int currency, int period) {
    Choice choice;
    choice.currency = currency == 2 ? 2 : 1;
    choice.period = period == 1 ? 1 : 2;
    auto messages = std::make_shared<std::vector<std::string>>();
    Declaration d = cashFlowStatement();
    d.compute = [messages](Run& r) { *messages = fill(r); };
    showStatement(d, ctx, choice, *messages);
}

void C_FE(app::Context& ctx) {
    Selection s;
    s.dialog = "SELEIMP8";
    s.caption = "SELECCION DE IMPRESION";
    const std::optional<Choice> c = select(ctx, s);
    if (c) PANTFE(ctx, c->currency, c->period);
}

}  // namespace reports
