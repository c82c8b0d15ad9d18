#include "reports/consistency.h"

#include <cstdio>
#include <optional>
#include <unordered_map>

#include "app/strings.h"
#include "ui/text.h"

namespace reports {

using store::Decimal;
using store::Value;
using store::WorkArea;

namespace {

const char* const kAmount = "@Z 999,999,999.99";

// A text of the parameter record as the table holds it (blank when it is not open).
std::string parameter(app::Context& ctx, const char* field) {
    WorkArea* var = ctx.store.find("var");
    if (!var || !var->findField(field)) return {};
    if (var->eof()) var->goTop();
    return std::string(var->text(field));
}

// The first three characters of an exchange difference account parameter; empty for a
// blank parameter, which matches no account.
std::string differencePrefix(const std::string& code) {
    if (app::rtrim(code).empty()) return {};
    std::string p = code.substr(0, 3);
    p.resize(3, ' ');
    return p;
}

// What the check reads of an account of the chart.
struct Account {
    bool exists = false;
    std::string bd, cta;
};

class Chart {
public:
    explicit Chart(store::Store& st) : st_(st) {}
    const Account& operator[](const std::string& cuenta) {
        auto it = cache_.find(cuenta);
        if (it != cache_.end()) return it->second;
        Account a;
        st_.in("plan", [&](WorkArea& plan) {
            const WorkArea::Cursor keep = plan.cursor();
            plan.setOrder(1);
            if (plan.seek(Value(cuenta), false))
                a = {true, std::string(plan.text("BD")), std::string(plan.text("CTA"))};
            plan.restore(keep, false);
        });
        return cache_.emplace(cuenta, a).first->second;
    }

private:
    store::Store& st_;
    std::unordered_map<std::string, Account> cache_;
};

// The sums of the voucher being scanned.
struct Voucher {
    std::string key, t, mesv;
    int vou = 0;
    Decimal debe, haber, debed, haberd;
};

std::string number4(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4d", n);
    return buf;
}

}  // namespace

void CONSISTENCIA(Run& run) {
    app::Context& ctx = run.ctx;
    WorkRows& out = *run.rows;
    const int fVou = out.field("VOU"), fT = out.field("T"), fMesv = out.field("MESV"), fGlosa = out.field("GLOSA"),
              fDebe = out.field("DEBE"), fHaber = out.field("HABER"), fDebed = out.field("DEBED"),
              fHaberd = out.field("HABERD");
    auto finding = [&](const std::string& t, int vou, const std::string& mesv, const std::string& comment) {
        out.start();
        out.number(fVou, Decimal(vou));
        out.text(fT, t);
        out.text(fMesv, mesv);
        out.text(fGlosa, comment);
    };

    const std::string gain = differencePrefix(ctx.VAUDC), loss = differencePrefix(ctx.VAPDC);
    const std::string adjustment = app::rtrim(ctx.VTOA);
    const std::string currencyName = app::alltrim(parameter(ctx, "MONEDAD"));
    const std::string symbol = app::alltrim(parameter(ctx, "MONEDAS"));
    Chart chart(ctx.store);

    std::optional<Voucher> current;
    auto testVoucher = [&] {
        if (!current) return;
        const Voucher& v = *current;
        const bool local = v.debe.rounded(2) != v.haber.rounded(2), dollars = v.debed.rounded(2) != v.haberd.rounded(2);
        if (!local && !dollars) return;
        std::string comment = "VOUCHER DESCUADRADO  ";
        comment += local && dollars ? symbol + "  Y  US$" : local ? symbol : "US$";
        finding(v.t, v.vou, v.mesv, comment);
        out.number(fDebe, v.debe);
        out.number(fHaber, v.haber);
        out.number(fDebed, v.debed);
        out.number(fHaberd, v.haberd);
        out.add();
    };

    WorkArea& vou = ctx.store.area("vou");
    const WorkArea::Cursor keep = vou.cursor();
    vou.clearScopes();
    vou.setOrder(1);
    const store::Field mesvF = vou.field("MESV"), tF = vou.field("T"), vouF = vou.field("VOU"),
                       cuentaF = vou.field("CUENTA"), debeF = vou.field("DEBE"), haberF = vou.field("HABER"),
                       monedaF = vou.field("MONEDA"), tcF = vou.field("TC"), rutF = vou.field("RUT");
    if (run.accumulated()) vou.goTop();
    else vou.seek(Value(run.month), false);
    for (; !vou.eof(); vou.skip()) {
        const std::string mesv(vou.text(mesvF));
        if (run.accumulated() ? mesv > run.month : mesv != run.month) break;
        const std::string t(vou.text(tF)), cuenta(vou.text(cuentaF)), moneda(vou.text(monedaF));
        const int number = static_cast<int>(vou.num(vouF).toInt());
        const Decimal debe = vou.num(debeF), haber = vou.num(haberF), tc = vou.num(tcF);
        const std::string account = app::rtrim(cuenta);
        const std::string three = (cuenta + "   ").substr(0, 3);
        const bool difference = (!gain.empty() && three == gain) || (!loss.empty() && three == loss);
        auto line = [&](const std::string& comment) {
            finding(t, number, mesv, comment);
            out.add();
        };

        if (tc.isZero() && moneda == "D" && !difference && app::rtrim(t) != adjustment)
            line("TIPO DE CAMBIO 0 PARA CUENTA " + account);
        if (!tc.isZero() && difference) line("TIPO DE CAMBIO DIFERENTE A 0 PARA " + account);
        if (difference && moneda != "S") line("MONEDA DISTINTA A " + currencyName + " " + account);
        const Account& a = chart[cuenta];
        if (!a.exists) line("LA CUENTA " + app::alltrim(cuenta) + " NO EXISTE");
        else if (a.bd != "3") line("LA CUENTA " + app::alltrim(cuenta) + " ES TIPO " + a.bd);
        else if (a.cta == "S" && app::rtrim(vou.text(rutF)).empty() && !tc.isZero())
            line("NO DEFINIDO CODIGO  CTA " + account);

        const std::string key = mesv + t + number4(number);
        if (!current || current->key != key) {
            testVoucher();
            current = Voucher{key, t, mesv, number};
        }
        const Amounts local = inCurrency(1, moneda, debe, haber, tc), dollars = inCurrency(2, moneda, debe, haber, tc);
        current->debe += local.debe;
        current->haber += local.haber;
        current->debed += dollars.debe;
        current->haberd += dollars.haber;
    }
    testVoucher();
    vou.restore(keep, false);
}

Declaration consistencyReport(app::Context& ctx) {
    const std::string symbol = ui::text::fromTable(app::alltrim(parameter(ctx, "MONEDAS")));
    Declaration d;
    d.caption = "CONSISTENCIA";
    d.workTable = "tmpcon";
    d.compute = CONSISTENCIA;
    d.bulk = true;
    d.title = [](const Run&) { return std::string("CONSISTENCIA"); };
    d.columns = {{"Origen", "T"},
                 {"Vou", "VOU", "9999", ui::Align::Right},
                 {"Mes", "MESV"},
                 {"Comentario", "GLOSA"},
                 {"Débito  " + symbol, "DEBE", kAmount, ui::Align::Right},
                 {"Crédito " + symbol, "HABER", kAmount, ui::Align::Right},
                 {"Débito  US$", "DEBED", kAmount, ui::Align::Right},
                 {"Crédito US$", "HABERD", kAmount, ui::Align::Right}};
    d.templateName = "cocon";
    d.titles = [](const Run&) { return std::array<std::string, 3>{" ", " ", " "}; };
    d.exportFile = "CONSIS.xls";
    using output::fieldColumn;
    output::ExportColumn voucher{
        "V", 0, {}, [](WorkArea& w) -> std::optional<Value> {
            return Value(std::string(w.text("T")) + number4(static_cast<int>(w.num("VOU").toInt())));
        }};
    d.exportColumns = {voucher,
                       fieldColumn("Mes", "MESV"),
                       fieldColumn("Comentario", "GLOSA", 40),
                       fieldColumn("Debito " + symbol, "DEBE"),
                       fieldColumn("Credito " + symbol, "HABER"),
                       fieldColumn("Debito US$", "DEBED"),
                       fieldColumn("Credito US$", "HABERD")};
    return d;
}

void R_VD(app::Context& ctx) {
    Selection s;
    s.dialog = "SELEIMP93";
    s.caption = "CONSISTENCIA";
    s.currency = false;
    s.period = Selection::PeriodUse::Own;
    std::optional<Choice> choice = select(ctx, s);
    if (!choice) return;
    runReport(consistencyReport(ctx), ctx, *choice);
}

}  // namespace reports
