#include "reports/worksheet.h"

#include <array>

#include "app/month.h"
#include "app/strings.h"
#include "masters/chart.h"
#include "reports/ledger.h"
#include "ui/backend.h"

namespace reports {

using store::Decimal;
using store::Value;

namespace {

// The ten amount columns of tmpbt, in table order.
enum Column { Debito, Credito, Deudor, Acreedor, Activo, Pasivo, Perdida, Ganancia, Perfun, Ganfun, kColumns };
const std::array<const char*, kColumns> kFields = {"DEBITO", "CREDITO", "DEUDOR",   "ACREEDOR", "ACTIVO",
                                                   "PASIVO", "PERDIDA", "GANANCIA", "PERFUN",   "GANFUN"};
using Columns = std::array<Decimal, kColumns>;

const char* const kSums = "@Z 9999,999,999.99";
const char* const kBalances = "@Z 999,999,999.99";

// An account's row: the period's debit D and credit C, the balance on its side,
// and on the sides its type takes part in ("A"/"P" the balance sheet, "R"/"N"
// the result by nature, "R"/"F" the result by function; "O" and blank none of
// them).
Columns accountRow(const Decimal& d, const Decimal& c, const std::string& type) {
    Columns a;
    a[Debito] = d;
    a[Credito] = c;
    const Decimal zero(0);
    const Decimal debit = d > c ? d - c : zero, credit = c > d ? c - d : zero;
    auto spread = [&](Column debitSide, Column creditSide) {
        a[debitSide] = debit;
        a[creditSide] = credit;
    };
    spread(Deudor, Acreedor);
    if (type == "A" || type == "P") spread(Activo, Pasivo);
    if (type == "R" || type == "N") spread(Perdida, Ganancia);
    if (type == "R" || type == "F") spread(Perfun, Ganfun);
    return a;
}

// The result row: each pair of the balance sheet and the results balanced on
// the side of its smaller total.
Columns resultRow(const Columns& totals) {
    Columns r;
    auto balance = [&](Column low, Column high) {
        if (totals[low] > totals[high]) r[high] = totals[low] - totals[high];
        else r[low] = totals[high] - totals[low];
    };
    balance(Activo, Pasivo);
    balance(Perdida, Ganancia);
    balance(Perfun, Ganfun);
    return r;
}

class Writer {
public:
    explicit Writer(WorkRows& out)
        : out_(out), cuenta_(out.field("CUENTA")), nombre_(out.field("NOMBRE")), rnf_(out.field("RNF")) {
        for (int c = 0; c < kColumns; ++c)
            amounts_[static_cast<std::size_t>(c)] = out.field(kFields[static_cast<std::size_t>(c)]);
    }
    void row(std::string_view cuenta, std::string_view nombre, const Columns& a, std::string_view rnf = {}) {
        out_.start();
        out_.text(cuenta_, cuenta);
        out_.text(nombre_, nombre);
        for (std::size_t c = 0; c < a.size(); ++c) out_.number(amounts_[c], a[c]);
        out_.text(rnf_, rnf);
        out_.add();
    }

private:
    WorkRows& out_;
    int cuenta_, nombre_, rnf_;
    std::array<int, kColumns> amounts_{};
};

std::string title(const Run& run) {
    const std::string base = "HOJA DE TRABAJO 10 COLUMNAS ";
    return run.dollars() ? base + "DOLARES" : base + run.localCurrency();
}

// Asked at every print: "10 Columnas" prints ic10a; "Inv. y Balance", or
// closing the box, ic10b.
std::string chooseLayout() {
    return ui::choice("Listar", " ", {"10 Columnas", "Inv. y Balance"}) == 1 ? "ic10a" : "ic10b";
}

// Enter on a row opens the general ledger in the worksheet's currency and period: the
// analytic ledger of a movement account alone, or the summary ledger from a class account
// to the end of its class. A closing row, without an account, opens an empty ledger.
void openLedger(const Run& run, store::WorkArea& work) {
    const std::string code = app::rtrim(work.text("CUENTA"));
    const int currency = run.choice.currency, period = run.choice.period;
    if (run.choice.form == kRegisterLevel) PANTLM(run.ctx, code, code, currency, period);
    else PANTLMG(run.ctx, code, code.substr(0, 2) + "99999999", currency, period);
}

Declaration makeWorksheet() {
    Declaration d;
    d.caption = "HOJA DE TRABAJO 10 COLUMNAS";
    d.workTable = "tmpbt";
    d.compute = CALBA;
    d.bulk = true;
    d.title = title;
    d.columns = {{"Cuenta", "CUENTA"},
                 {"Nombre", "NOMBRE"},
                 {"Débito", "DEBITO", kSums, ui::Align::Right},
                 {"Crédito", "CREDITO", kSums, ui::Align::Right},
                 {"Deudor", "DEUDOR", kBalances, ui::Align::Right},
                 {"Acreedor", "ACREEDOR", kBalances, ui::Align::Right},
                 {"Activo", "ACTIVO", kBalances, ui::Align::Right},
                 {"Pasivo", "PASIVO", kBalances, ui::Align::Right},
                 {"Pérdida N.", "PERDIDA", kBalances, ui::Align::Right},
                 {"Ganancia N.", "GANANCIA", kBalances, ui::Align::Right},
                 {"Pérdida F.", "PERFUN", kBalances, ui::Align::Right},
                 {"Ganancia F.", "GANFUN", kBalances, ui::Align::Right},
                 {"", "", "", ui::Align::Auto, [](store::WorkArea&) { return Value(std::string()); }}};
    d.templateName = "ic10b";
    d.enter = openLedger;
    d.chooseTemplate = chooseLayout;
    d.titles = [](const Run& r) { return std::array<std::string, 3>{" ", " ", r.currencyName()}; };
    d.headerValues = [](const Run& r) {
        return std::vector<std::pair<std::string, std::string>>{{"MTIPO", levelCode(r.choice.form)},
                                                                {"NDIA", app::lastDay(r.month, r.ctx.NOMCIA4)}};
    };
    d.exportFile = "BA10COL.xls";
    using output::fieldColumn;
    const char* const amount = "#,##0.00";
    d.exportColumns = {fieldColumn("Cuenta", "CUENTA"),
                       fieldColumn("Nombre", "NOMBRE", 30),
                       fieldColumn("Debito", "DEBITO", 0, amount),
                       fieldColumn("Credito", "CREDITO", 0, amount),
                       fieldColumn("S.Deudor", "DEUDOR", 0, amount),
                       fieldColumn("S.Acreedor", "ACREEDOR", 0, amount),
                       fieldColumn("Activo", "ACTIVO", 0, amount),
                       fieldColumn("Pasivo", "PASIVO", 0, amount),
                       fieldColumn("Perdida N.", "PERDIDA", 0, amount),
                       fieldColumn("Ganancia N.", "GANANCIA", 0, amount),
                       fieldColumn("Perdida F.", "PERFUN", 0, amount),
                       fieldColumn("Ganancia F.", "GANFUN", 0, amount)};
    return d;
}

}  // namespace

std::string levelCode(int form) { return form == kBalanceLevel ? "1" : "3"; }

const Declaration& worksheet() {
    static const Declaration d = makeWorksheet();
    return d;
}

void CALBA(Run& run) {
    app::Context& ctx = run.ctx;
    store::WorkArea& plan = ctx.store.select("plan");
    const int keepOrder = plan.order();
    const std::uint32_t keepRecord = plan.recno();
    plan.setOrder(1);
    const store::Field cuenta = plan.field("CUENTA"), nombre = plan.field("NOMBRE"), bd = plan.field("BD"),
                       rnf = plan.field("RNF");
    const bool dollars = run.dollars();
    const store::Field debe = plan.field(app::monthField(dollars ? "DEBED" : "DEBE", run.month)),
                       haber = plan.field(app::monthField(dollars ? "HABERD" : "HABER", run.month));
    const std::string level = levelCode(run.choice.form);
    Writer out(*run.rows);
    Columns totals;
    for (plan.goTop(); !plan.eof(); plan.skip()) {
        if (plan.text(bd) != level) continue;
        Decimal earlierDebit(0), earlierCredit(0);
        if (run.accumulated()) {
            ctx.A_DEBE = Decimal(0);
            ctx.A_HABER = Decimal(0);
            if (dollars) masters::CALCULOD(ctx);
            else masters::CALCULO(ctx);
            earlierDebit = ctx.A_DEBE;
            earlierCredit = ctx.A_HABER;
        }
        const Decimal monthDebit = plan.num(debe), monthCredit = plan.num(haber);
        if (monthDebit.isZero() && monthCredit.isZero() && earlierDebit.isZero() && earlierCredit.isZero()) continue;
        const std::string type(plan.text(rnf));
        const Columns row = accountRow(monthDebit + earlierDebit, monthCredit + earlierCredit, type);
        for (std::size_t c = 0; c < row.size(); ++c) totals[c] += row[c];
        out.row(plan.text(cuenta), plan.text(nombre), row, type);
    }
    plan.setOrder(keepOrder);
    if (keepRecord > 0 && keepRecord <= plan.recCount()) plan.go(keepRecord);

    const Columns result = resultRow(totals);
    Columns equal;
    for (int c = Activo; c < kColumns; ++c) {
        const auto i = static_cast<std::size_t>(c);
        equal[i] = totals[i] + result[i];
    }
    out.row("", std::string(30, '='), Columns{});
    out.row("", "T O T A L E S ", totals);
    out.row("", totals[Activo] < totals[Pasivo] ? "PERDIDA  DEL  EJERCICIO" : "GANANCIA  DEL  EJERCICIO", result);
    out.row("", "S U M A S   I G U A L E S", equal);
}

void PANTBA(app::Context& ctx, const Choice& choice) { runReport(worksheet(), ctx, choice); }

void C_BT(app::Context& ctx) {
    Selection s;
    s.dialog = "SELEIMP5";
    s.caption = "SELECCION HOJA DE TRABAJO 10 COLUMNAS";
    s.forms = {"Balance", "Registro"};
    s.extend = [](ui::Dialog&, Choice& c) {
        c.form = kRegisterLevel;
        c.period = 2;  // "Acumulado"
    };
    std::optional<Choice> choice = select(ctx, s);
    if (!choice) return;
    PANTBA(ctx, *choice);
}

}  // namespace reports
