#include "fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/clock.h"
#include "store/store.h"
#include "vouchers/maintenance.h"
#include "vouchers/operations.h"

namespace vouchers_test {

namespace {

std::string trimmed(std::string_view s) { return app_test::trim(std::string(s)); }

// The 15th of the month of MESV ("00" the opening month, January; "13" the closing month,
// December); the empty date for a code that is no month ("14", a damaged line).
store::Date dateOfMonth(const std::string& mesv) {
    const int month = mesv == "00" ? 1 : mesv == "13" ? 12 : std::atoi(mesv.c_str());
    return store::Date::fromYmd(2026, month, 15).value_or(store::Date());
}

}  // namespace

vouchers::LineFields Entry::fields() const {
    return {
        {"MESV", Value(mesv)},     {"T", Value(t)},       {"VOU", Value(vou)},     {"FECHA", Value(dateOfMonth(mesv))},
        {"CUENTA", Value(cuenta)}, {"DEBE", Value(debe)}, {"HABER", Value(haber)}, {"MONEDA", Value(moneda)},
        {"TC", Value(tc)},         {"RUT", Value(rut)},   {"DOC", Value(doc)},     {"NUMERO", Value(numero)},
        {"GLOSA", Value(glosa)},   {"ECAR", Value("1")}};
}

Kept kept(app::Context& ctx) {
    Kept k;
    store::WorkArea& plan = ctx.store.area("plan");
    plan.setOrder(1);
    plan.forEach([&] {
        const std::string code = trimmed(plan.text("CUENTA"));
        for (const auto& f : plan.fields()) {
            if (f.type != store::Type::Num) continue;
            Decimal v = plan.num(f.name);
            if (!v.isZero()) k.accumulators[code + " " + f.name] = v.toFixed(2);
        }
    });
    store::WorkArea& pc = ctx.store.area("pc");
    pc.setOrder(1);
    pc.forEach([&] {
        for (const char* f : {"SALDOS", "SALDOD"})
            if (!pc.num(f).isZero()) k.balances[trimmed(pc.text("RUT")) + " " + f] = pc.num(f).toFixed(2);
    });
    store::WorkArea& vou = ctx.store.area("vou");
    vou.clearScopes();
    vou.setOrder(0);
    vou.forEach([&] {
        // Lines by their voucher, account and description, numbered when these repeat
        // (the pack keeps the lines' order).
        std::string id = vou.text("MESV") + vou.text("T") + vou.num("VOU").toString() + " " +
                         trimmed(vou.text("CUENTA")) + " " + trimmed(vou.text("GLOSA"));
        std::string key = id;
        for (int n = 2; k.mesc.count(key); ++n) key = id + " #" + std::to_string(n);
        k.mesc[key] = vou.text("MESC");
    });
    vou.setOrder(1);
    return k;
}

std::string difference(const Kept& a, const Kept& b) {
    std::string r;
    auto compare = [&r](const char* what, const std::map<std::string, std::string>& x,
                        const std::map<std::string, std::string>& y) {
        for (const auto& [key, value] : x) {
            auto it = y.find(key);
            if (it == y.end()) r += std::string(what) + " " + key + ": " + value + " / (nada)\n";
            else if (it->second != value) r += std::string(what) + " " + key + ": " + value + " / " + it->second + "\n";
        }
        for (const auto& [key, value] : y)
            if (!x.count(key)) r += std::string(what) + " " + key + ": (nada) / " + value + "\n";
    };
    compare("acumulado", a.accumulators, b.accumulators);
    compare("saldo", a.balances, b.balances);
    compare("mesc", a.mesc, b.mesc);
    return r;
}

void addAccount(app::Context& ctx, const std::string& code, const std::string& cta, const std::string& bd) {
    ctx.store.in("plan", [&](store::WorkArea& plan) {
        ASSERT_TRUE(store::ADD_REC(ctx.store, -1));
        plan.put("CUENTA", Value(code));
        plan.put("NOMBRE", Value("CUENTA " + code));
        plan.put("BD", Value(bd));
        plan.put("CTA", Value(cta));
        plan.unlock();
    });
}

void addCounterparty(app::Context& ctx, const std::string& rut) {
    ctx.store.in("pc", [&](store::WorkArea& pc) {
        ASSERT_TRUE(store::ADD_REC(ctx.store, -1));
        pc.put("RUT", Value(rut));
        pc.put("RS", Value("CONTRAPARTE " + rut));
        pc.unlock();
    });
}

namespace {
bool seekPadded(store::WorkArea& a, const std::string& code, std::size_t width) {
    std::string key = code;
    key.resize(width, ' ');
    a.setOrder(1);
    return a.seek(Value(key), false);
}
}  // namespace

Decimal accumulator(app::Context& ctx, const std::string& code, const std::string& field) {
    store::WorkArea& plan = ctx.store.area("plan");
    if (!seekPadded(plan, code, 10)) ADD_FAILURE() << "no account " << code;
    return plan.num(field);
}

Decimal balance(app::Context& ctx, const std::string& rut, const std::string& field) {
    store::WorkArea& pc = ctx.store.area("pc");
    if (!seekPadded(pc, rut, 11)) ADD_FAILURE() << "no counterparty " << rut;
    return pc.num(field);
}

void tamper(app::Context& ctx, const std::string& code, const std::string& field, const Decimal& value) {
    ctx.store.in("plan", [&](store::WorkArea& plan) {
        ASSERT_TRUE(seekPadded(plan, code, 10));
        ASSERT_TRUE(store::REC_LOCK(ctx.store, -1));
        plan.put(field, Value(value));
        plan.unlock();
    });
}

std::uint32_t appendRaw(app::Context& ctx, const Entry& e) {
    return ctx.store.in("vou", [&](store::WorkArea& vou) -> std::uint32_t {
        EXPECT_TRUE(store::ADD_REC(ctx.store, -1));
        for (const auto& [name, value] : e.fields()) vou.put(name, value);
        vou.unlock();
        return vou.recno();
    });
}

std::string mescOf(app::Context& ctx, std::uint32_t recno) {
    store::WorkArea& vou = ctx.store.area("vou");
    vou.go(recno);
    return vou.text("MESC");
}

void setParameter(app::Context& ctx, const char* field, const Value& value) {
    ctx.store.in("var", [&](store::WorkArea& var) {
        var.goTop();
        ASSERT_TRUE(store::REC_LOCK(ctx.store, -1));
        var.put(field, value);
        var.unlock();
    });
}

void expectRebuildEqual(app::Context& ctx) {
    const Kept posted = kept(ctx);
    auto r = vouchers::maintainFiles(ctx);
    ASSERT_TRUE(r.ok()) << r.message();
    const Kept rebuilt = kept(ctx);
    EXPECT_EQ(posted, rebuilt) << "posting / maintenance:\n" << difference(posted, rebuilt);
}

DemoCompany::DemoCompany() {
    platform::Clock::setFixedToday(2026, 12, 11);
    vouchers::registerOperations(sf.ctx);
    ok_ = sf.openDemo(false);
}

DemoCompany::~DemoCompany() { platform::Clock::reset(); }

std::uint32_t DemoCompany::add(const Entry& e) {
    auto r = vouchers::addLine(ctx(), e.fields());
    EXPECT_TRUE(r.ok()) << r.message();
    return r.ok() ? r.value() : 0;
}

}  // namespace vouchers_test
