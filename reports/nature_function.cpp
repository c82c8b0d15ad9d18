#include "reports/nature_function.h"

#include <array>
#include <map>

#include "app/month.h"
#include "app/strings.h"
#include "reports/lines.h"

namespace reports {

using store::Decimal;
using store::Value;

namespace {

constexpr int kColumns = 10;  // 90 .. 99
using Columns = std::array<Decimal, kColumns>;

struct AccountRow {
    std::string nombre, bd;
    Columns m;
};

bool startsWithAny(std::string_view code, std::initializer_list<const char*> prefixes) {
    for (const char* p : prefixes)
        if (code.substr(0, 2) == p) return true;
    return false;
}

// The column of a two-character code "90".."99", or -1.
int columnOf(std::string_view code) {
    if (code.size() < 2 || code[0] != '9' || code[1] < '0' || code[1] > '9') return -1;
    return code[1] - '0';
}

std::string title(const Run& run) {
    const std::string base =
        std::string("ANALISIS NATURALEZA  vs FUNCION ") + (run.accumulated() ? "ACUMULADO " : "MENSUAL ");
    return run.dollars() ? base + "DOLARES" : base + run.localCurrency();
}

std::string mField(int c) { return "M9" + std::to_string(c); }

}  // namespace

Declaration natureFunction(const app::Context& ctx) {
    const std::string picture = ctx.CDIGITO13.empty() ? "@Z 999,999,999.99" : ctx.CDIGITO13;
    Declaration d;
    d.caption = "ANALISIS NATURALEZA vs FUNCION";
    d.workTable = "tmpag";
    d.compute = CALAG;
    d.bulk = true;
    d.title = title;
    d.columns = {{"Cuenta", "CUENTA", "", ui::Align::Auto,
                  [](store::WorkArea& w) {
                      const std::string c = app::rtrim(w.text("CUENTA"));
                      return Value(c == "8" || c == "9" ? std::string() : c);
                  }},
                 {"Nombre", "NOMBRE"},
                 {"Totales", "TOTAL", picture, ui::Align::Right}};
    for (int c = 0; c < 9; ++c)
        d.columns.push_back({"Cuenta 9" + std::to_string(c), mField(c), picture, ui::Align::Right});
    d.totalsLabel = "";
    d.templateName = "coanf";
    d.titles = [](const Run& r) { return std::array<std::string, 3>{" ", " ", r.currencyName()}; };
    d.exportFile = "AG.xls";
    using output::fieldColumn;
    const char* const amount = "#,##0.00";
    d.exportColumns = {{"Cuenta",
                        0,
                        {},
                        [](store::WorkArea& w) -> std::optional<Value> {
                            const std::string c = app::rtrim(w.text("CUENTA"));
                            return Value(c == "8" || c == "9" ? std::string() : c);
                        }},
                       fieldColumn("Nombre", "NOMBRE", 40),
                       fieldColumn("Totales", "TOTAL", 0, amount)};
    for (int c = 0; c < 9; ++c)
        d.exportColumns.push_back(fieldColumn("Cuenta 9" + std::to_string(c), mField(c), 0, amount));
    return d;
}

void CALAG(Run& run) {
    app::Context& ctx = run.ctx;
    const bool dollars = run.dollars();

    // The chart: destination debit accounts of every account, and the rows.
    std::map<std::string, std::string, std::less<>> tdebe;  // by ten-character code
    std::map<std::string, AccountRow> rows;
    ctx.store.in("plan", [&](store::WorkArea& plan) {
        const store::WorkArea::Cursor keep = plan.cursor();
        plan.setOrder(1);
        const store::Field cuenta = plan.field("CUENTA"), nombre = plan.field("NOMBRE"), bd = plan.field("BD"),
                           td = plan.field("TDEBE");
        for (plan.goTop(); !plan.eof(); plan.skip()) {
            if (plan.deleted()) continue;
            const std::string code(plan.text(cuenta));
            tdebe.emplace(code, std::string(plan.text(td)));
            if (code[0] == '6' && code >= "60" && !startsWithAny(code, {"60", "61", "69"}) && plan.text(bd) == "3")
                rows.emplace(code, AccountRow{std::string(plan.text(nombre)), std::string(plan.text(bd)), {}});
        }
        plan.restore(keep);
    });

    // The lines of the period, where they lie in the table (the sums do not depend on the
    // order they are read in).
    Columns totals;
    Decimal grand;
    VoucherLines lines(run);
    const store::FieldInfo &lCuenta = lines.info("CUENTA"), &lDebe = lines.info("DEBE"), &lHaber = lines.info("HABER"),
                           &lMoneda = lines.info("MONEDA"), &lTc = lines.info("TC");
    lines.forEach([&](std::uint32_t, const char* rec) {
        if (rec[0] == '*') return;  // deleted
        const std::string_view code = VoucherLines::text(lCuenta, rec);
        if (code.empty() || code[0] < '6' || code[0] == '7' || startsWithAny(code, {"60", "61", "69"})) return;
        auto it = tdebe.find(code);
        if (it == tdebe.end() || app::blank(it->second)) return;
        const bool nature = code[0] == '6';
        const int column = columnOf(nature ? std::string_view(it->second) : code);
        if (column < 0) return;
        const Decimal net = store::fieldcodec::readNum(lDebe, rec) - store::fieldcodec::readNum(lHaber, rec);
        const std::string_view cur = VoucherLines::text(lMoneda, rec);
        Decimal amount = net;
        if (!dollars && cur == "D") amount = net * store::fieldcodec::readNum(lTc, rec);
        else if (dollars && cur == "S") {
            const Decimal rate = store::fieldcodec::readNum(lTc, rec);
            amount = rate.isZero() ? Decimal() : net / rate;
        }
        if (amount.rounded(2).isZero()) return;
        if (auto r = rows.find(nature ? std::string(code) : it->second); r != rows.end())
            r->second.m[static_cast<std::size_t>(column)] += amount;
        totals[static_cast<std::size_t>(column)] += amount;
        if (column != 9) grand += amount;
    });

    WorkRows& out = *run.rows;
    const int fCuenta = out.field("CUENTA"), fNombre = out.field("NOMBRE"), fBd = out.field("BD"),
              fTotal = out.field("TOTAL");
    std::array<int, kColumns> fm{};
    for (int c = 0; c < kColumns; ++c) fm[static_cast<std::size_t>(c)] = out.field(mField(c));
    auto write = [&](std::string_view code, std::string_view nombre, std::string_view bd, const Columns& m,
                     const Decimal& total) {
        out.start();
        out.text(fCuenta, code);
        out.text(fNombre, nombre);
        out.text(fBd, bd);
        for (std::size_t c = 0; c < m.size(); ++c) out.number(fm[c], m[c].rounded(2));
        out.number(fTotal, total.rounded(2));
        out.add();
    };
    for (const auto& [code, r] : rows) {
        Decimal total;
        for (int c = 0; c < 9; ++c) total += r.m[static_cast<std::size_t>(c)];
        if (total.rounded(2).isZero()) continue;
        write(code, r.nombre, r.bd, r.m, total);
    }
    write("8", "================", "", Columns{}, Decimal());
    write("9", "TOTALES", "", totals, grand);
}

void R_AG(app::Context& ctx) {
    Selection s;
    s.dialog = "SELEIMP8";
    s.caption = "SELECCION DE IMPRESION";
    s.period = Selection::PeriodUse::Global;
    std::optional<Choice> choice = select(ctx, s);
    if (!choice) return;
    runReport(natureFunction(ctx), ctx, *choice);
}

}  // namespace reports
