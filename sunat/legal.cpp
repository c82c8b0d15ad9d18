#include "sunat/legal.h"

#include "app/strings.h"
#include "masters/parameters.h"
#include "reports/journal.h"
#include "reports/ledger.h"
#include "reports/registers.h"
#include "store/store.h"

namespace sunat {

namespace {

using reports::Declaration;
using reports::Run;

// The heading values of every legal template: the period the run computed and the RUC.
std::vector<std::pair<std::string, std::string>> legalHeader(const Run& run) {
    const std::string year = app::alltrim(run.ctx.NOMCIA4);
    std::string period = app::alltrim(run.monthName);
    if (!year.empty()) period += " " + year;
    return {{"LPERIODO", period}, {"LRUC", masters::electronicBooks(run.ctx).ruc}};
}

std::array<std::string, 3> monthTitles(const Run& r) { return {" ", " ", r.monthName}; }
std::array<std::string, 3> currencyTitles(const Run& r) { return {" ", " ", r.localCurrency()}; }

Declaration base(const char* caption, const char* table, const char* templateName) {
    Declaration d;
    d.caption = caption;
    d.workTable = table;
    d.bulk = true;
    d.templateName = templateName;
    d.titles = monthTitles;
    d.headerValues = legalHeader;
    return d;
}

Declaration ledgerLike(const char* caption, const char* templateName, bool cashBank) {
    Declaration d = base(caption, "tmplma", templateName);
    d.index = reports::analyticLedger().index;  // the analytic ledger's order: account, date, origin
    d.indexKey = reports::analyticLedger().indexKey;
    d.compute = [cashBank](Run& r) {
        reports::LedgerOptions o;
        o.named = true;
        o.withoutBalancedLines = cashBank;
        o.associated = cashBank;
        reports::LLENALMA(r, o);
    };
    return d;
}

Declaration makeBook(LegalBook b) {
    switch (b) {
        case LegalBook::Journal: {
            Declaration d = base("LIBRO DIARIO", "tmplda", "sunat diario");
            d.compute = reports::CALSLDT;
            return d;
        }
        case LegalBook::Ledger:
            return ledgerLike("LIBRO MAYOR", "sunat mayor", false);
        case LegalBook::Cash:
            return ledgerLike("LIBRO CAJA", "sunat cta 101", true);
        case LegalBook::Bank:
            return ledgerLike("LIBRO BANCOS", "sunat cta 104", true);
        case LegalBook::Purchases:
        case LegalBook::Sales: {
            const bool purchases = b == LegalBook::Purchases;
            Declaration d = base(purchases ? "REGISTRO DE COMPRAS" : "REGISTRO DE VENTAS",
                                 purchases ? "tmplc" : "tmplv", purchases ? "sunat compras" : "sunat ventas");
            // the registers' own index in their document order
            const Declaration& r = purchases ? reports::purchasesRegister(reports::kRegisterByDocument)
                                             : reports::salesRegister(reports::kRegisterByDocument);
            d.index = r.index;
            d.indexKey = r.indexKey;
            d.compute = purchases ? reports::CALLC5 : reports::CALLV5;
            d.titles = currencyTitles;
            return d;
        }
    }
    return {};
}

// The code of an account of the chart as the ranges compare it.
std::string code(store::WorkArea& plan, store::Field cuenta) { return app::rtrim(std::string(plan.text(cuenta))); }

}  // namespace

const Declaration& legalBook(LegalBook b) {
    static const Declaration books[] = {makeBook(LegalBook::Journal),   makeBook(LegalBook::Ledger),
                                        makeBook(LegalBook::Purchases), makeBook(LegalBook::Sales),
                                        makeBook(LegalBook::Cash),      makeBook(LegalBook::Bank)};
    return books[static_cast<int>(b)];
}

reports::Choice legalChoice(app::Context& ctx, LegalBook b) {
    reports::Choice c;  // local currency, the working month
    if (b != LegalBook::Ledger && b != LegalBook::Cash && b != LegalBook::Bank) return c;
    store::WorkArea& plan = ctx.store.area("plan");
    const int keepOrder = plan.order();
    const std::uint32_t keepRecord = plan.recno();
    plan.setOrder(1);
    const store::Field cuenta = plan.field("CUENTA"), bd = plan.field("BD");
    // The ledger: from the first movement account through the last account. Cash: from the
    // first account beginning with "101" (or the next one, as a soft seek finds it) through
    // the last whose first three characters are not above "103"; bank: "104" through "107".
    const std::string first = b == LegalBook::Cash ? "101" : "104", last = b == LegalBook::Cash ? "103" : "107";
    for (plan.goTop(); !plan.eof(); plan.skip()) {
        const std::string a = code(plan, cuenta);
        if (b == LegalBook::Ledger) {
            if (c.fromAccount.empty() && plan.text(bd) == "3") c.fromAccount = a;
            if (!c.fromAccount.empty()) c.toAccount = a;
        } else {
            if (a.substr(0, 3) > last) break;
            if (c.fromAccount.empty() && a >= first) c.fromAccount = a;  // as a soft seek finds it
            if (!c.fromAccount.empty()) c.toAccount = a;
        }
    }
    plan.setOrder(keepOrder);
    if (keepRecord > 0 && keepRecord <= plan.recCount()) plan.go(keepRecord);
    return c;
}

void printLegalBook(app::Context& ctx, LegalBook b) { reports::handOver(legalBook(b), ctx, legalChoice(ctx, b)); }

void R_SLDT(app::Context& ctx) { printLegalBook(ctx, LegalBook::Journal); }
void R_SLMP(app::Context& ctx) { printLegalBook(ctx, LegalBook::Ledger); }
void R_LC5(app::Context& ctx) { printLegalBook(ctx, LegalBook::Purchases); }
void R_LV5(app::Context& ctx) { printLegalBook(ctx, LegalBook::Sales); }
void R_C10X(app::Context& ctx, const std::string& which) {
    printLegalBook(ctx, which == "101" ? LegalBook::Cash : LegalBook::Bank);
}

void registerLegalOperations(app::Context& ctx) {
    ctx.operations["R_SLDT"] = [](app::Context& c) { R_SLDT(c); };
    ctx.operations["R_SLMP"] = [](app::Context& c) { R_SLMP(c); };
    ctx.operations["R_LC5"] = [](app::Context& c) { R_LC5(c); };
    ctx.operations["R_LV5"] = [](app::Context& c) { R_LV5(c); };
    ctx.operations["R_C10X 101"] = [](app::Context& c) { R_C10X(c, "101"); };
    ctx.operations["R_C10X 104"] = [](app::Context& c) { R_C10X(c, "104"); };
}

}  // namespace sunat
