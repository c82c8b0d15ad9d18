#include "reports/equity.h"

#include <algorithm>
#include <memory>
#include <set>
#include <unordered_map>

#include "app/month.h"
#include "app/strings.h"
#include "masters/chart.h"
#include "reports/equity_format.h"
#include "reports/shown.h"
#include "store/error.h"

namespace reports {

using store::Decimal;
using store::Value;

const std::array<const char*, kEquityColumns> kEquityFields = {"CAPITAL", "ACCIONES", "CAPITALA",  "RENORE",
                                                               "RESERVA", "OTRAS",    "RESULTADO", "DIFCONVER"};

namespace {

const char* const kAmount = "@Z 999,999,999.99";
const char* const kTotal = "@Z 9999,999,999.99";
constexpr int kResultColumn = 6;

char charAt(const std::string& s, std::size_t i) { return i < s.size() ? s[i] : ' '; }
bool subtotal(const std::string& code) { return charAt(code, 2) == '9' && charAt(code, 3) == '9'; }

// ---- reading the company

std::vector<EquityLine> readLines(store::Store& st) {
    store::WorkArea& t = st.area("ecpn");
    const store::WorkArea::Cursor keep = t.cursor();
    std::vector<EquityLine> out;
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip()) {
        if (t.deleted()) continue;
        EquityLine l;
        l.codigo = app::rtrim(std::string(t.text("CODIGO")));
        l.descri = app::rtrim(std::string(t.text("DESCRI")));
        l.sbs = app::rtrim(std::string(t.text("SBS")));
        for (int c = 0; c < kEquityColumns; ++c) l.amounts[c] = t.num(kEquityFields[c]);
        out.push_back(std::move(l));
    }
    t.restore(keep, false);
    return out;
}

std::vector<EquityMovement> readMovements(Run& run) {
    store::WorkArea& vou = run.ctx.store.area("vou");
    const store::WorkArea::Cursor keep = vou.cursor();
    vou.clearScopes();
    // The table read straight through, not along order 1: the sums do not depend on the order
    // of the lines, and the messages name each code once, in code order.
    vou.setOrder(0);
    const store::Field mesvF = vou.field("MESV"), cuentaF = vou.field("CUENTA"), feF = vou.field("FE"),
                       monedaF = vou.field("MONEDA"), debeF = vou.field("DEBE"), haberF = vou.field("HABER"),
                       tcF = vou.field("TC");
    const std::string_view month(run.month);
    std::vector<EquityMovement> out;
    for (vou.goTop(); !vou.eof(); vou.skip()) {
        if (vou.text(mesvF) > month) continue;
        const std::string_view fe = vou.text(feF);
        if (fe.find_first_not_of(' ') == std::string_view::npos) continue;
        out.push_back({app::rtrim(std::string(vou.text(cuentaF))), app::rtrim(std::string(fe)),
                       std::string(vou.text(monedaF)), vou.num(debeF), vou.num(haberF), vou.num(tcF)});
    }
    vou.restore(keep, false);
    return out;
}

// The net debit balance to date of the class accounts below "60": the result of the year
// not yet closed into equity.
Decimal resultOfTheYear(app::Context& ctx) {
    store::WorkArea& plan = ctx.store.select("plan");
    const store::WorkArea::Cursor keep = plan.cursor();
    plan.clearScopes();
    plan.setOrder(1);
    const store::Field cuenta = plan.field("CUENTA"), bd = plan.field("BD"),
                       debe = plan.field(app::monthField("DEBE", ctx.W_MMES)),
                       haber = plan.field(app::monthField("HABER", ctx.W_MMES));
    Decimal result;
    for (plan.goTop(); !plan.eof(); plan.skip()) {
        if (plan.text(bd) != "1" || app::rtrim(std::string(plan.text(cuenta))) >= "60") continue;
        ctx.A_DEBE = Decimal(0);
        ctx.A_HABER = Decimal(0);
        masters::CALCULO(ctx);
        result += (ctx.A_DEBE + plan.num(debe)).rounded(2) - (ctx.A_HABER + plan.num(haber)).rounded(2);
    }
    plan.restore(keep, false);
    return result;
}

std::vector<std::string> fill(Run& run) {
    Equity e = buildEquity(readLines(run.ctx.store), readMovements(run), resultOfTheYear(run.ctx));
    store::WorkArea& w = *run.work;
    const store::Field codigo = w.field("CODIGO"), descri = w.field("DESCRI"), sbs = w.field("SBS"),
                       total = w.field("TOTAL");
    std::array<store::Field, kEquityColumns> amounts;
    for (int c = 0; c < kEquityColumns; ++c) amounts[c] = w.field(kEquityFields[c]);
    for (const EquityLine& l : e.lines) {
        if (!w.appendBlank()) throw store::StoreError(store::ErrorKind::Io, "No se pudo agregar una fila a tmpecpn");
        w.put(codigo, Value(l.codigo));
        w.put(descri, Value(l.descri));
        w.put(sbs, Value(l.sbs));
        for (int c = 0; c < kEquityColumns; ++c) w.put(amounts[c], Value(l.amounts[c]));
        w.put(total, Value(l.total));
    }
    return std::move(e.messages);
}

Declaration makeStatement() {
    Declaration d;
    d.caption = "E.C.P.N.";
    d.workTable = "tmpecpn";
    d.compute = [](Run& r) { fill(r); };
    d.title = [](const Run&) { return std::string("ESTADO DE CAMBIO EL EL PATRIMONIO NETO"); };
    d.columns = {{"Cuenta", "DESCRI"},
                 {"Capital", "CAPITAL", kAmount, ui::Align::Right},
                 {"Acciones", "ACCIONES", kAmount, ui::Align::Right},
                 {"Capital Ad.", "CAPITALA", kAmount, ui::Align::Right},
                 {"Re.no Realizados", "RENORE", kAmount, ui::Align::Right},
                 {"Reserva", "RESERVA", kAmount, ui::Align::Right},
                 {"Otras Reservas", "OTRAS", kAmount, ui::Align::Right},
                 {"Resultado", "RESULTADO", kAmount, ui::Align::Right},
                 {"Dif.Conversion", "DIFCONVER", kAmount, ui::Align::Right},
                 {"Total", "TOTAL", kTotal, ui::Align::Right},
                 {"", "", "", ui::Align::Auto, [](store::WorkArea&) { return Value(std::string()); }}};
    d.templateName = "corpn";
    d.titles = [](const Run&) { return std::array<std::string, 3>{" ", " ", " "}; };
    d.headerValues = [](const Run& r) {
        return std::vector<std::pair<std::string, std::string>>{{"NDIA", app::lastDay(r.month, r.ctx.NOMCIA4)}};
    };
    d.exportFile = "ECPN.xls";
    d.exportColumns = equityExportColumns();
    return d;
}

}  // namespace

int equityColumn(const std::string& account) {
    const std::string two = account.substr(0, 2);
    if (two == "50") return 0;
    if (two == "51") return 1;
    if (two == "52") return 2;
    if (two == "56") return 3;
    if (two == "58") return account.compare(0, 3, "582") == 0 ? 4 : 5;
    if (two == "59") return 6;
    return -1;
}

Equity buildEquity(std::vector<EquityLine> stored, const std::vector<EquityMovement>& movements,
                   const std::optional<Decimal>& result) {
    std::stable_sort(stored.begin(), stored.end(), [](const EquityLine& a, const EquityLine& b) {
        return app::padded(a.codigo, 4) < app::padded(b.codigo, 4);
    });
    Equity e;
    e.lines = std::move(stored);
    std::unordered_map<std::string, std::size_t> byCode;
    for (std::size_t i = 0; i < e.lines.size(); ++i) {
        EquityLine& l = e.lines[i];
        byCode.emplace(l.codigo, i);
        if (charAt(l.codigo, 0) == 'N' || subtotal(l.codigo)) l.amounts.fill(Decimal(0));
    }
    std::set<std::string> told;
    for (const EquityMovement& m : movements) {
        const int column = equityColumn(m.cuenta);
        if (column < 0) continue;
        auto it = byCode.find(m.fe);
        if (it == byCode.end()) continue;
        EquityLine& l = e.lines[it->second];
        if (charAt(l.codigo, 0) != 'N' || subtotal(l.codigo)) {
            told.insert(l.codigo);
            continue;
        }
        Decimal amount = m.haber.rounded(2) - m.debe.rounded(2);
        if (m.moneda == "D") amount = (amount * m.tc).rounded(2);
        l.amounts[column] += amount;
    }
    // Each code told once, in code order, whatever the order of the lines.
    for (const std::string& code : told)
        e.messages.push_back("El código " + code +
                             " de las líneas del diario no es una línea de "
                             "movimientos del E.C.P.N.: sus importes no se suman.");
    if (result) {
        auto it = byCode.find("N105");
        if (it != byCode.end()) e.lines[it->second].amounts[kResultColumn] = *result;
    }
    std::array<Decimal, kEquityColumns> running{};
    for (EquityLine& l : e.lines) {
        if (l.codigo == "M199") l.amounts = running;
        else
            for (int c = 0; c < kEquityColumns; ++c) running[c] += l.amounts[c];
    }
    if (!e.lines.empty() && e.lines.back().codigo == "N199") {
        // The running sums took N199's own (zeroed) amounts in: what is left is every other line.
        e.lines.back().amounts = running;
    }
    for (EquityLine& l : e.lines) {
        l.total = Decimal(0);
        for (const Decimal& a : l.amounts) l.total += a;
    }
    return e;
}

std::vector<std::string> CALECPN(app::Context& ctx) {
    Run run(ctx, Choice{});
    std::vector<std::string> messages;
    Declaration d = equityStatement();
    d.compute = [&messages](Run& r) { messages = fill(r); };
    compute(d, run);
    return messages;
}

const Declaration& equityStatement() {
    static const Declaration d = makeStatement();
    return d;
}

void C_ECPN(app::Context& ctx) {
    auto messages = std::make_shared<std::vector<std::string>>();
    Declaration d = equityStatement();
    d.compute = [messages](Run& r) { *messages = fill(r); };
    Choice choice;
    choice.period = 2;
    showStatement(d, ctx, choice, *messages);
}

}  // namespace reports
