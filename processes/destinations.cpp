#include "processes/destinations.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "app/company.h"
#include "app/month.h"
#include "app/strings.h"
#include "processes/generated.h"
#include "processes/scratch.h"
#include "store/error.h"
#include "store/keep_current.h"
#include "store/store.h"
#include "ui/text.h"
#include "vouchers/deletion.h"
#include "vouchers/entry.h"
#include "vouchers/posting.h"

namespace processes {

namespace {

using platform::Status;
using store::Decimal;
using store::Value;
using store::WorkArea;

constexpr std::size_t kAccountWidth = 10;

// The destination list of a run: a work table in the work folder under a name no other
// run uses, opened exclusively; closed and removed when it goes out of scope.
class ListTable {
public:
    explicit ListTable(app::Context& ctx) : ctx_(ctx), table_(ctx, "tmptra", fields()), area_(&table_.area()) {}
    ListTable(const ListTable&) = delete;
    ListTable& operator=(const ListTable&) = delete;

    void write(const std::vector<DestinationRow>& rows) {
        for (const DestinationRow& r : rows) {
            if (!area_->appendBlank()) throw store::StoreError(store::ErrorKind::Io, ctx_.store.netErrMessage());
            area_->put("CUENTA", Value(r.cuenta));
            area_->put("MONTO", Value(r.monto));
            area_->put("MONTOD", Value(r.montod));
            area_->put("DEBE", Value(r.debe));
            area_->put("HABER", Value(r.haber));
        }
        area_->commit();
    }
    // The rows by destination debit account, then source account.
    std::vector<DestinationRow> read() {
        std::vector<DestinationRow> rows;
        for (area_->goTop(); !area_->eof(); area_->skip())
            rows.push_back({std::string(area_->text("CUENTA")), std::string(area_->text("DEBE")),
                            std::string(area_->text("HABER")), area_->num("MONTO"), area_->num("MONTOD")});
        std::stable_sort(rows.begin(), rows.end(), [](const DestinationRow& a, const DestinationRow& b) {
            return std::tie(a.debe, a.cuenta) < std::tie(b.debe, b.cuenta);
        });
        return rows;
    }

private:
    static std::vector<store::FieldDef> fields() {
        const auto text = [](const char* n) { return store::FieldDef{n, store::Type::Char, 10, 0}; };
        const auto num = [](const char* n) { return store::FieldDef{n, store::Type::Num, 15, 2}; };
        return std::vector<store::FieldDef>({text("CUENTA"), num("MONTO"), num("MONTOD"), text("DEBE"), text("HABER")});
    }

    app::Context& ctx_;
    ScratchTable table_;
    WorkArea* area_;
};

// The chart's destination pairs and levels.
struct ChartAccount {
    std::string tdebe, thaber, bd;
    Decimal dd, dc;  // DEBEDmm, HABERDmm of the month
};
std::map<std::string, ChartAccount> readChart(app::Context& ctx, const std::string& month) {
    std::map<std::string, ChartAccount> chart;
    ctx.store.in("plan", [&](WorkArea& plan) {
        vouchers::KeepCursor keep(plan);
        plan.clearScopes();
        plan.setOrder(1);
        const store::Field cuenta = plan.field("CUENTA"), tdebe = plan.field("TDEBE"), thaber = plan.field("THABER"),
                           bd = plan.field("BD"), dd = plan.field("DEBED" + month), dc = plan.field("HABERD" + month);
        for (plan.goTop(); !plan.eof(); plan.skip()) {
            if (plan.deleted()) continue;
            chart.emplace(std::string(plan.text(cuenta)),
                          ChartAccount{std::string(plan.text(tdebe)), std::string(plan.text(thaber)),
                                       app::rtrim(plan.text(bd)), plan.num(dd), plan.num(dc)});
        }
    });
    return chart;
}

// The line of an account and side, or a new one.
DestinationLine line(const std::string& cuenta, const Decimal& debe, const Decimal& haber, const std::string& moneda,
                     const Decimal& tc) {
    return {cuenta, debe, haber, moneda, tc};
}

Decimal rateOf(const Decimal& monto, const Decimal& montod) {
    return montod.isZero() ? Decimal() : vouchers::roundRate(monto / montod);
}

// The stored lines of a voucher key.
int linesOf(app::Context& ctx, const std::string& key) {
    return ctx.store.in("vou", [&](WorkArea& vou) {
        vouchers::KeepCursor keep(vou);
        vou.clearScopes();
        vou.setOrder(vouchers::kOrderVoucher);
        int n = 0;
        const store::Field mesv = vou.field("MESV"), t = vou.field("T"), number = vou.field("VOU");
        for (bool on = vou.seek(Value(key), false); on && !vou.eof(); vou.skip()) {
            if (vouchers::voucherKey(vou.text(mesv), vou.text(t), static_cast<int>(vou.num(number).toInt())) != key)
                break;
            if (!vou.deleted()) ++n;
        }
        return n;
    });
}

}  // namespace

platform::Result<DestinationSettings> prepareDestinations(app::Context& ctx) {
    if (!ctx.companyOpen()) return Status::failure("No hay una empresa abierta.");
    DestinationSettings s;
    s.month = ctx.W_MMES;
    if (!vouchers::validMonth(s.month) || s.month == "00")
        return Status::failure("El mes de apertura no tiene amarres automáticos.");
    if (ctx.FLAGMES != "N") return Status::failure("El mes de trabajo no está abierto. No se grabó nada.");
    platform::Result<std::string> origin = generatedOrigin(ctx);
    if (!origin) return origin.status();
    s.origin = origin.value();
    platform::Result<store::Date> date = monthEnd(ctx, s.month);
    if (!date) return date.status();
    s.date = date.value();
    s.loss = app::blank(ctx.VAPDC) ? std::string() : app::padded(ctx.VAPDC, kAccountWidth);
    return s;
}

DestinationPlan computeDestinations(app::Context& ctx, const DestinationSettings& s) {
    DestinationPlan plan;
    const auto chart = readChart(ctx, s.month);
    if (!s.loss.empty())
        if (auto it = chart.find(s.loss); it != chart.end()) {
            if (!app::blank(it->second.tdebe) && !app::blank(it->second.thaber)) {
                plan.lossDebit = it->second.tdebe;
                plan.lossCredit = it->second.thaber;
            }
            plan.lossDollars = it->second.dd - it->second.dc;
        }
    std::map<std::string, DestinationRow> rows;
    for (const auto& [code, a] : chart)
        if (!app::blank(a.tdebe) && !app::blank(a.thaber))
            rows.emplace(code, DestinationRow{code, a.tdebe, a.thaber, {}, {}});
    if (rows.empty()) return plan;
    ctx.store.in("vou", [&](WorkArea& vou) {
        vouchers::KeepCursor keep(vou);
        vou.clearScopes();
        vou.setOrder(vouchers::kOrderMonthAccount);
        const store::Field mesv = vou.field("MESV"), cuenta = vou.field("CUENTA"), debe = vou.field("DEBE"),
                           haber = vou.field("HABER"), moneda = vou.field("MONEDA"), tc = vou.field("TC");
        for (bool on = vou.seek(Value(s.month), false); on && !vou.eof(); vou.skip()) {
            if (vou.text(mesv) != s.month) break;
            if (vou.deleted()) continue;
            plan.monthHasLines = true;
            auto it = rows.find(std::string(vou.text(cuenta)));
            if (it == rows.end()) continue;
            const Decimal net = vou.num(debe) - vou.num(haber);
            const std::string m(vou.text(moneda));
            const Decimal rate = vou.num(tc);
            it->second.monto += vouchers::localOf(net, m, rate);
            it->second.montod += vouchers::dollarOf(net, m, rate);
        }
    });
    std::vector<DestinationRow> list;
    for (auto& [code, r] : rows) list.push_back(std::move(r));
    ListTable table(ctx);
    table.write(list);
    plan.rows = table.read();
    return plan;
}

std::vector<DestinationLine> destinationLines(const DestinationPlan& plan, const std::string& loss) {
    std::vector<DestinationLine> debits, credits;
    // Credit groups in the order of their first row: the destination credit account, and
    // whether its rows carry dollars (a row without dollars, or the exchange-loss account's,
    // is a local line of rate 0).
    struct Group {
        std::string cuenta;
        bool dollars;
        Decimal monto, montod, debitDollars;
    };
    std::vector<Group> groups;
    for (const DestinationRow& r : plan.rows) {
        if (r.monto.isZero()) continue;
        const bool isLoss = !loss.empty() && r.cuenta == loss;
        const Decimal rate = isLoss ? Decimal() : rateOf(r.monto, r.montod);
        debits.push_back(line(r.debe, r.monto, Decimal(), "S", rate));
        const bool dollars = !rate.isZero();
        auto g = std::find_if(groups.begin(), groups.end(),
                              [&](const Group& x) { return x.cuenta == r.haber && x.dollars == dollars; });
        if (g == groups.end()) g = groups.insert(groups.end(), Group{r.haber, dollars, {}, {}, {}});
        g->monto += r.monto;
        if (dollars) {
            g->montod += r.montod;
            g->debitDollars += vouchers::dollarOf(r.monto, "S", rate);
        }
    }
    for (const Group& g : groups) {
        const Decimal rate = g.dollars ? rateOf(g.monto, g.montod) : Decimal();
        credits.push_back(line(g.cuenta, Decimal(), g.monto, "S", rate));
        if (!g.dollars) continue;
        const Decimal rest = g.debitDollars - vouchers::dollarOf(g.monto, "S", rate);
        if (rest.isZero()) continue;
        credits.push_back(rest.isNegative() ? line(g.cuenta, -rest, Decimal(), "D", Decimal())
                                            : line(g.cuenta, Decimal(), rest, "D", Decimal()));
    }
    std::vector<DestinationLine> lines = std::move(debits);
    lines.insert(lines.end(), credits.begin(), credits.end());
    if (!plan.lossDebit.empty() && !plan.lossDollars.isZero()) {
        lines.push_back(line(plan.lossDebit, plan.lossDollars, Decimal(), "D", Decimal()));
        lines.push_back(line(plan.lossCredit, Decimal(), plan.lossDollars, "D", Decimal()));
    }
    return lines;
}

std::vector<std::string> wrongDestinations(app::Context& ctx, const std::vector<DestinationLine>& lines) {
    std::set<std::string> accounts;
    for (const DestinationLine& l : lines) accounts.insert(l.cuenta);
    std::vector<std::string> wrong;
    ctx.store.in("plan", [&](WorkArea& plan) {
        vouchers::KeepCursor keep(plan);
        plan.clearScopes();
        plan.setOrder(1);
        for (const std::string& code : accounts) {
            const std::string shown = ui::text::fromTable(app::alltrim(code));
            if (!plan.seek(Value(code), false) || plan.deleted()) wrong.push_back(shown + " (no existe)");
            else if (app::rtrim(plan.text("BD")) != "3") wrong.push_back(shown + " (no es de registro)");
        }
    });
    return wrong;
}

std::vector<int> earlierDestinations(app::Context& ctx, const DestinationSettings& s) {
    std::vector<int> numbers;
    ctx.store.in("vou", [&](WorkArea& vou) {
        vouchers::KeepCursor keep(vou);
        vou.clearScopes();
        vou.setOrder(vouchers::kOrderVoucher);
        const store::Field mesv = vou.field("MESV"), t = vou.field("T"), number = vou.field("VOU"),
                           glosa = vou.field("GLOSA");
        int current = -1;
        bool all = false;
        auto flush = [&] {
            if (current > 0 && all) numbers.push_back(current);
        };
        for (bool on = vou.seek(Value(s.month + s.origin), false); on && !vou.eof(); vou.skip()) {
            if (vou.text(mesv) != s.month || vou.text(t) != s.origin) break;
            if (vou.deleted()) continue;
            const int n = static_cast<int>(vou.num(number).toInt());
            if (n != current) {
                flush();
                current = n;
                all = true;
            }
            all = all && app::rtrim(vou.text(glosa)) == kDestinationGlosa;
        }
        flush();
    });
    return numbers;
}

Status removeEarlierDestinations(app::Context& ctx, const DestinationSettings& s, const std::vector<int>& numbers) {
    std::string problems;
    for (int n : numbers) {
        platform::Result<vouchers::Deleted> r = vouchers::deleteVouchers(ctx, s.origin, n, n);
        if (!r) {
            problems += "\n" + r.message();
            continue;
        }
        for (const std::string& p : r.value().problems) problems += "\n" + p;
    }
    ctx.store.commitAll();
    if (!problems.empty())
        return Status::failure("No se pudo borrar por completo el voucher de amarres anterior:" + problems);
    return Status();
}

DestinationRun runDestinations(app::Context& ctx, const DestinationSettings& s, const DestinationPlan& plan) {
    store::KeepCurrent keep(ctx.store);
    DestinationRun run;
    const std::vector<DestinationLine> lines = destinationLines(plan, s.loss);
    run.lines = static_cast<int>(lines.size());
    try {
        platform::Result<int> number = vouchers::reserveNumber(ctx, s.origin);
        if (!number) {
            run.failure = number.message();
            return run;
        }
        run.number = number.value();
        for (const DestinationLine& l : lines) {
            platform::Result<std::uint32_t> added =
                vouchers::addLine(ctx, {{"MESV", Value(s.month)},
                                        {"T", Value(s.origin)},
                                        {"VOU", Value(run.number)},
                                        {"FECHA", Value(s.date)},
                                        {"GLOSA", Value(std::string(kDestinationGlosa))},
                                        {"CUENTA", Value(l.cuenta)},
                                        {"DEBE", Value(l.debe)},
                                        {"HABER", Value(l.haber)},
                                        {"MONEDA", Value(l.moneda)},
                                        {"TC", Value(l.tc)}});
            if (!added) {
                run.failure = added.message();
                break;
            }
            ++run.written;
        }
    } catch (const std::exception& e) {  // a full disk, a damaged table
        run.failure = e.what();
    }
    if (!run.ok() && run.number > 0) try {
            run.written = linesOf(ctx, vouchers::voucherKey(s.month, s.origin, run.number));
        } catch (const std::exception&) {
        }
    try {
        ctx.store.commitAll();
    } catch (const std::exception& e) {
        if (run.ok()) run.failure = e.what();
    }
    return run;
}

std::string DestinationRun::summary(const DestinationSettings& s) const {
    const std::string origin = ui::text::fromTable(app::alltrim(s.origin));
    const std::string month = app::alltrim(app::NMES(s.month));
    const auto count = [](int n) { return std::to_string(n) + (n == 1 ? " línea" : " líneas"); };
    if (ok())
        return "Se generó el voucher de amarres " + std::to_string(number) + " del origen " + origin + " del mes de " +
               month + ": " + count(written) + ".";
    std::string text = "Los amarres automáticos se detuvieron: " + failure + "\n";
    if (written == 0) return text + "No quedó grabada ninguna línea.";
    return text + "Quedaron grabadas " + std::to_string(written) + " de " + std::to_string(lines) +
           " líneas en el voucher " + std::to_string(number) + " del origen " + origin +
           ". Bórrelo con \"Borrar Voucher\" (o vuelva a ejecutar el proceso, que ofrece reemplazarlo) cuando se "
           "haya corregido la causa.";
}

}  // namespace processes
