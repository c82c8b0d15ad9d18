#include "reports/ledger.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>

#include "app/month.h"
#include "app/strings.h"
#include "masters/chart.h"
#include "masters/lookups.h"
#include "reports/entry_names.h"
#include "reports/lines.h"
#include "ui/patterns.h"

namespace reports {

using store::Decimal;
using store::Value;

namespace {

const char* const kAmount = "@Z 9999,999,999.99";
const char* const kDate = "99/99/99";
const std::size_t kCodeWidth = 10;

// One account of the range, as the chart holds it.
struct Account {
    std::string code, name, bd, bancoef, bctacte;
    Decimal openDebe,
        openHaber;  // the opening-balance row (monthly analytic form)
    bool opening() const { return !openDebe.isZero() || !openHaber.isZero(); }
};

// The accounts of the chart between both ends of the run's range, in account
// order, and the voucher lines' account codes that belong to them.
struct Range {
    std::vector<Account> accounts;
    std::unordered_map<std::string_view, std::uint32_t> byCode;

    const Account* find(std::string_view code, std::uint32_t& index) const {
        auto it = byCode.find(code);
        if (it == byCode.end()) return nullptr;
        index = it->second;
        return &accounts[it->second];
    }
};

bool rangeGiven(const Choice& c) {
    const std::string from = app::rtrim(c.fromAccount), to = app::rtrim(c.toAccount);
    return !from.empty() && !to.empty() && app::padded(to, kCodeWidth) >= app::padded(from, kCodeWidth);
}

// Walks the chart from "Desde" while the code, blank-padded, is not above
// "Hasta". With `opening`, each movement account gets its balance before the
// working month on one side (the other 0), from the accumulators by the balance
// rule.
Range accountsInRange(Run& run, bool opening) {
    Range range;
    if (!rangeGiven(run.choice)) return range;
    app::Context& ctx = run.ctx;
    store::WorkArea& plan = ctx.store.select("plan");
    const int keepOrder = plan.order();
    const std::uint32_t keepRecord = plan.recno();
    plan.setOrder(1);
    const store::Field cuenta = plan.field("CUENTA"), nombre = plan.field("NOMBRE"), bd = plan.field("BD"),
                       bancoef = plan.field("BANCOEF"), bctacte = plan.field("BCTACTE");
    const std::string to = app::padded(run.choice.toAccount, kCodeWidth);
    for (plan.seek(Value(app::rtrim(run.choice.fromAccount)), true); !plan.eof(); plan.skip()) {
        Account a{app::padded(plan.text(cuenta), kCodeWidth),
                  std::string(plan.text(nombre)),
                  std::string(plan.text(bd)),
                  std::string(plan.text(bancoef)),
                  std::string(plan.text(bctacte)),
                  {},
                  {}};
        if (a.code > to) break;
        if (opening && a.bd == "3") {
            ctx.A_DEBE = Decimal(0);
            ctx.A_HABER = Decimal(0);
            if (run.dollars()) masters::CALCULOD(ctx);
            else masters::CALCULO(ctx);
            if (ctx.A_DEBE > ctx.A_HABER) a.openDebe = ctx.A_DEBE - ctx.A_HABER;
            else a.openHaber = ctx.A_HABER - ctx.A_DEBE;
        }
        range.accounts.push_back(std::move(a));
    }
    plan.setOrder(keepOrder);
    if (keepRecord > 0 && keepRecord <= plan.recCount()) plan.go(keepRecord);
    range.byCode.reserve(range.accounts.size());
    for (std::uint32_t i = 0; i < range.accounts.size(); ++i) range.byCode.emplace(range.accounts[i].code, i);
    return range;
}

// The date of the opening-balance rows: the first day of the working month in
// the company's year; empty for "00" and "13" or a year that is not one.
store::Date firstDay(const Run& run) {
    const std::string year = app::alltrim(run.ctx.NOMCIA4);
    int y = 0;
    if (run.monthNumber < 1 || run.monthNumber > 12 ||
        std::from_chars(year.data(), year.data() + year.size(), y).ec != std::errc())
        return {};
    return store::Date::fromYmd(y, run.monthNumber, 1).value_or(store::Date());
}

// ---- the analytic form

// One row of tmplma while the rows are put in order: a voucher line (its record
// number) or the opening-balance row of its account (record 0). The order is
// the index TMP's, CUENTA+DTOS(FECHA)+t, with equal keys in the order the rows
// are added: the lines in month and voucher order (mesv+cuenta+t+str(vou,4),
// then as stored), the opening row after them.
struct Entry {
    std::uint64_t fecha;  // the date's eight characters, as VoucherLines::key
    std::uint32_t account;
    std::uint32_t vou;    // the voucher number's four characters
    std::uint32_t recno;  // 0: the opening-balance row
    std::uint16_t t, mesv;

    friend bool operator<(const Entry& a, const Entry& b) {
        const bool ao = a.recno == 0, bo = b.recno == 0;  // after the lines of an equal key
        return std::tie(a.account, a.fecha, a.t, ao, a.mesv, a.vou, a.recno) <
               std::tie(b.account, b.fecha, b.t, bo, b.mesv, b.vou, b.recno);
    }
};

}  // namespace

void LLENALMA(Run& run) { LLENALMA(run, LedgerOptions{}); }

void LLENALMA(Run& run, const LedgerOptions& options) {
    const bool monthly = !run.accumulated();
    const Range range = accountsInRange(run, monthly);
    if (range.accounts.empty()) return;
    VoucherLines lines(run);
    const store::FieldInfo &cuenta = lines.info("CUENTA"), &fecha = lines.info("FECHA"), &t = lines.info("T"),
                           &mesv = lines.info("MESV"), &vou = lines.info("VOU");
    std::vector<Entry> entries;
    lines.forEach([&](std::uint32_t recno, const char* rec) {
        std::uint32_t account = 0;
        if (!range.find(VoucherLines::text(cuenta, rec), account)) return;
        if (options.withoutBalancedLines) {
            const Amounts m = lines.amounts(rec);
            if (m.debe == m.haber) return;
        }
        entries.push_back({VoucherLines::key(VoucherLines::text(fecha, rec), 8), account,
                           static_cast<std::uint32_t>(VoucherLines::key(VoucherLines::text(vou, rec), 4)), recno,
                           static_cast<std::uint16_t>(VoucherLines::key(VoucherLines::text(t, rec), 2)),
                           static_cast<std::uint16_t>(VoucherLines::key(VoucherLines::text(mesv, rec), 2))});
    });
    if (monthly) {
        const std::string first = firstDay(run).dtos();
        for (std::uint32_t i = 0; i < range.accounts.size(); ++i) {
            if (!range.accounts[i].opening()) continue;
            entries.push_back(
                {VoucherLines::key(first, 8), i, 0, 0, static_cast<std::uint16_t>(VoucherLines::key("", 2)), 0});
        }
    }
    std::sort(entries.begin(), entries.end());
    std::unordered_map<std::uint32_t, EntryName> entryNamesByLine;
    if (options.named) entryNamesByLine = entryNames(run);
    // The accounts of each voucher of the run's months (month, origin, number), for the
    // account associated with a line: the voucher's other account, or "VARIAS" when it has
    // several.
    std::map<std::string, std::vector<std::string>, std::less<>> voucherAccounts;
    if (options.associated)
        lines.forEach([&](std::uint32_t, const char* rec) {
            std::string key(VoucherLines::text(mesv, rec));
            key += VoucherLines::text(t, rec);
            key += VoucherLines::text(vou, rec);
            std::vector<std::string>& accounts = voucherAccounts[key];
            const std::string code = app::rtrim(std::string(VoucherLines::text(cuenta, rec)));
            if (std::find(accounts.begin(), accounts.end(), code) == accounts.end()) accounts.push_back(code);
        });
    auto associated = [&](const char* rec, const std::string& own) -> std::string {
        std::string key(VoucherLines::text(mesv, rec));
        key += VoucherLines::text(t, rec);
        key += VoucherLines::text(vou, rec);
        auto it = voucherAccounts.find(key);
        if (it == voucherAccounts.end()) return {};
        std::string found;
        for (const std::string& a : it->second) {
            if (a == own) continue;
            if (!found.empty()) return "VARIAS";
            found = a;
        }
        return found;
    };
    if (run.afterFirstPass) run.afterFirstPass();

    WorkRows& out = *run.rows;
    const int oCuo = options.named ? out.field("CUO") : -1, oCorrel = options.named ? out.field("CORREL") : -1,
              oCtaasoc = options.associated ? out.field("CTAASOC") : -1,
              oNomasoc = options.associated ? out.field("NOMASOC") : -1;
    const int oVou = out.field("VOU"), oCuenta = out.field("CUENTA"), oNombre = out.field("NOMBRE"),
              oDebe = out.field("DEBE"), oHaber = out.field("HABER"), oSaldo = out.field("SALDO"),
              oGlosa = out.field("GLOSA"), oFecha = out.field("FECHA"), oTc = out.field("TC"), oRs = out.field("RS"),
              oBancoef = out.field("BANCOEF"), oBctacte = out.field("BCTACTE");
    // The fields a line's row copies as the line holds them.
    std::vector<std::pair<const store::FieldInfo*, int>> copies;
    for (const char* f :
         {"VOU", "T", "GLOSA", "FECHA", "MONEDA", "TC", "DOC", "NUMERO", "FECHAD", "FECHAV", "RUT", "MPAGO"})
        copies.push_back({&lines.info(f), out.field(f)});
    const store::FieldInfo& rut = lines.info("RUT");
    Names names(run.ctx.store);
    const std::string firstDate = firstDay(run).dtos();

    Decimal balance;
    std::uint32_t current = UINT32_MAX;
    for (const Entry& e : entries) {
        const Account& a = range.accounts[e.account];
        // A line another workstation deleted or moved out of the month or the account since
        // the pass is left out.
        const char* rec = nullptr;
        if (e.recno != 0) {
            rec = lines.stillAsPassed(e.recno, e.mesv);
            std::uint32_t now = 0;
            if (!rec || !range.find(VoucherLines::text(cuenta, rec), now) || now != e.account) continue;
        }
        if (e.account != current) {
            // Each account's balance starts from its own opening balance, whatever
            // the place of the opening row among lines dated earlier.
            current = e.account;
            balance = a.openDebe - a.openHaber;
        }
        out.start();
        out.text(oCuenta, a.code);
        out.text(oNombre, a.name);
        out.text(oBancoef, a.bancoef);
        out.text(oBctacte, a.bctacte);
        if (e.recno == 0) {
            out.number(oVou, Decimal(0));
            out.number(oDebe, a.openDebe);
            out.number(oHaber, a.openHaber);
            out.text(oGlosa, "SALDO INICIAL ");
            out.text(oFecha, firstDate);
            out.number(oTc, Decimal(0));
            out.number(oSaldo, balance);
        } else {
            for (const auto& [from, to] : copies) out.copy(to, *from, rec);
            Amounts m = lines.amounts(rec);
            if (options.withoutBalancedLines && m.debe == m.haber) continue;
            if (options.associated) {
                const std::string other = associated(rec, app::rtrim(a.code));
                out.text(oCtaasoc, other);
                if (!other.empty() && other != "VARIAS") out.text(oNomasoc, names.account(app::padded(other, 10)));
            }
            if (options.named)
                if (auto it = entryNamesByLine.find(e.recno); it != entryNamesByLine.end()) {
                    out.text(oCuo, it->second.cuo);
                    out.text(oCorrel, it->second.correlative);
                }
            out.number(oDebe, m.debe);
            out.number(oHaber, m.haber);
            balance += m.debe - m.haber;
            out.number(oSaldo, balance);
            const std::string code(VoucherLines::text(rut, rec));
            if (code.find_first_not_of(' ') != std::string::npos) {
                const std::string& name = names.counterparty(code);
                out.text(oRs, name.empty() ? " " : name);
            }
        }
        out.add();
    }
}

// ---- the summary form

void LLENALMG(Run& run) {
    const Range range = accountsInRange(run, false);
    if (range.accounts.empty()) return;
    VoucherLines lines(run);
    const store::FieldInfo &cuenta = lines.info("CUENTA"), &t = lines.info("T"), &mesv = lines.info("MESV");
    // Sums by month, account and origin, in the order the rows are added: month,
    // then the account's place in the chart, then origin.
    struct Sum {
        Decimal debe, haber;
    };
    std::map<std::uint64_t, Sum> sums;
    lines.forEach([&](std::uint32_t, const char* rec) {
        std::uint32_t account = 0;
        if (!range.find(VoucherLines::text(cuenta, rec), account)) return;
        const std::string_view m = VoucherLines::text(mesv, rec), o = VoucherLines::text(t, rec);
        const std::uint64_t month = static_cast<std::uint64_t>((m[0] - '0') * 10 + (m[1] - '0'));
        const std::uint64_t key = month << 48 | static_cast<std::uint64_t>(account) << 16 |
                                  static_cast<std::uint64_t>(static_cast<unsigned char>(o[0])) << 8 |
                                  static_cast<unsigned char>(o[1]);
        Amounts a = lines.amounts(rec);
        Sum& s = sums[key];
        s.debe += a.debe;
        s.haber += a.haber;
    });
    WorkRows& out = *run.rows;
    const int oMesv = out.field("MESV"), oT = out.field("T"), oCuenta = out.field("CUENTA"),
              oCuenta2 = out.field("CUENTA2"), oDebe = out.field("DEBE"), oHaber = out.field("HABER"),
              oNombre = out.field("NOMBRE"), oOrigen = out.field("ORIGEN");
    Names names(run.ctx.store);
    for (const auto& [key, s] : sums) {
        const Account& a = range.accounts[static_cast<std::uint32_t>(key >> 16)];
        const std::string month = app::monthCode(static_cast<int>(key >> 48));
        const std::string origin{static_cast<char>((key >> 8) & 0xFF), static_cast<char>(key & 0xFF)};
        out.start();
        out.text(oMesv, month);
        out.text(oT, origin);
        out.text(oCuenta, a.code);
        out.text(oCuenta2, a.code.substr(0, 2));
        out.number(oDebe, s.debe);
        out.number(oHaber, s.haber);
        out.text(oNombre, app::rtrim(a.name).empty() ? " " : a.name);
        out.text(oOrigen, names.origin(origin));
        out.add();
    }
}

// ---- the declarations

namespace {

std::string ledgerTitle(const Run& run, const char* book) {
    if (run.dollars())
        return std::string(book) + "DOLARES " + (run.accumulated() ? "AL MES DE " : "DEL MES DE ") + run.monthName;
    return book + run.localCurrency() + run.periodText();
}

std::array<std::string, 3> printTitles(const Run& r) {
    return {r.currencyName(), (r.accumulated() ? "AL MES DE " : "DEL MES DE ") + r.monthName, " "};
}

// The debit balance of a summary row (debit minus credit when positive), or its
// credit balance (credit minus debit when the debit side is not positive).
Decimal debitBalance(store::WorkArea& w) {
    Decimal d = w.num("DEBE") - w.num("HABER");
    return d > Decimal(0) ? d : Decimal(0);
}

Decimal creditBalance(store::WorkArea& w) {
    Decimal d = w.num("DEBE") - w.num("HABER");
    return d > Decimal(0) ? Decimal(0) : w.num("HABER") - w.num("DEBE");
}

Declaration makeAnalytic() {
    Declaration d;
    d.caption = "LIBRO MAYOR";
    d.workTable = "tmplma";
    d.index = "TMP";
    d.indexKey = "CUENTA+DTOS(FECHA)+t";
    d.compute = [](Run& r) { LLENALMA(r); };
    d.bulk = true;
    d.title = [](const Run& r) { return ledgerTitle(r, "LIBRO MAYOR "); };
    d.columns = {{"O.", "T"},
                 {"Vou", "VOU", "@Z 9999", ui::Align::Right},
                 {"Cuenta", "CUENTA"},
                 {"Descripción", "NOMBRE"},
                 {"M.Pago", "MPAGO"},
                 {"Débito", "DEBE", kAmount, ui::Align::Right},
                 {"Crédito", "HABER", kAmount, ui::Align::Right},
                 {"Saldo", "SALDO", kAmount, ui::Align::Right},
                 {"M", "MONEDA"},
                 {"T/C", "TC", "99.999", ui::Align::Right},
                 {"Fecha", "FECHA", kDate},
                 {"Concepto", "GLOSA"},
                 {"Código", "RUT"},
                 {"Razón Social", "RS"},
                 {"Doc", "DOC"},
                 {"Número", "NUMERO"},
                 {"F.Emisión", "FECHAD", kDate},
                 {"F.Vencimiento", "FECHAV", kDate},
                 {"Ent.Finan.", "BANCOEF"},
                 {"Bco Num.Cta.", "BCTACTE"}};
    d.templateName = "icman";
    d.titles = printTitles;
    d.exportFile = "MAYORA.xls";
    using output::fieldColumn;
    d.exportColumns = {fieldColumn("O.", "T"),
                       fieldColumn("Vou.", "VOU"),
                       fieldColumn("Cuenta", "CUENTA"),
                       fieldColumn("Nombre", "NOMBRE", 40),
                       fieldColumn("Debe", "DEBE"),
                       fieldColumn("Haber", "HABER"),
                       fieldColumn("Saldo", "SALDO"),
                       fieldColumn("M.", "MONEDA"),
                       fieldColumn("T/C", "TC"),
                       fieldColumn("Fecha", "FECHA"),
                       fieldColumn("Glosa", "GLOSA"),
                       fieldColumn("R.U.C.", "RUT"),
                       fieldColumn("Razon Social", "RS"),
                       fieldColumn("Doc.", "DOC"),
                       fieldColumn("Numero", "NUMERO"),
                       fieldColumn("M.Pago", "MPAGO"),
                       fieldColumn("Ent.Fin.", "BANCOEF"),
                       fieldColumn("Num.Cta", "BCTACTE")};
    return d;
}

Declaration makeSummary() {
    Declaration d;
    d.caption = "LIBRO MAYOR";
    d.workTable = "tmplmg";
    d.index = "aa";
    d.indexKey = "substr(cuenta,1,2)+mesv+t";
    d.compute = LLENALMG;
    d.bulk = true;
    d.title = [](const Run& r) { return ledgerTitle(r, "LIBRO MAYOR GENERAL "); };
    d.columns = {{"MES", "MESV"},
                 {"O.", "T"},
                 {"Cuenta", "CUENTA"},
                 {"Descripción", "NOMBRE"},
                 {"Débito", "DEBE", kAmount, ui::Align::Right},
                 {"Crédito", "HABER", kAmount, ui::Align::Right},
                 {"Saldo", "", kAmount, ui::Align::Right, [](store::WorkArea& w) { return Value(debitBalance(w)); }},
                 {"Saldo", "", kAmount, ui::Align::Right, [](store::WorkArea& w) { return Value(creditBalance(w)); }},
                 {"", "", "", ui::Align::Auto, [](store::WorkArea&) { return Value(std::string()); }}};
    d.templateName = "icmre";
    d.titles = printTitles;
    d.exportFile = "MAYORG.xls";
    using output::fieldColumn;
    auto computed = [](std::string heading, Decimal (*f)(store::WorkArea&)) {
        output::ExportColumn c;
        c.heading = std::move(heading);
        c.value = [f](store::WorkArea& w) -> std::optional<Value> { return Value(f(w)); };
        return c;
    };
    d.exportColumns = {fieldColumn("Mes", "MESV"),         fieldColumn("T", "T"),
                       fieldColumn("Cuenta", "CUENTA"),    fieldColumn("Nombre", "NOMBRE", 40),
                       fieldColumn("Debe", "DEBE"),        fieldColumn("Haber", "HABER"),
                       computed("Saldo D.", debitBalance), computed("Saldo H.", creditBalance)};
    return d;
}

}  // namespace

const Declaration& analyticLedger() {
    static const Declaration d = makeAnalytic();
    return d;
}

const Declaration& summaryLedger() {
    static const Declaration d = makeSummary();
    return d;
}

const Declaration& ledger(int form) { return form == kLedgerSummary ? summaryLedger() : analyticLedger(); }

namespace {

void show(app::Context& ctx, int form, const std::string& from, const std::string& to, int currency, int period) {
    Choice c;
    c.form = form;
    c.currency = currency;
    c.period = period;
    c.fromAccount = from;
    c.toAccount = to;
    const std::string current = ctx.store.hasCurrent() ? ctx.store.current().alias() : std::string();
    runReport(ledger(form), ctx, c);
    if (!current.empty() && ctx.store.find(current)) ctx.store.select(current);
}

}  // namespace

void PANTLM(app::Context& ctx, const std::string& from, const std::string& to, int currency, int period) {
    show(ctx, kLedgerAnalytic, from, to, currency, period);
}

void PANTLMG(app::Context& ctx, const std::string& from, const std::string& to, int currency, int period) {
    show(ctx, kLedgerSummary, from, to, currency, period);
}

void R_LMP(app::Context& ctx) {
    Selection s;
    s.dialog = "SELEIMP1";
    s.caption = "SELECCION LIBRO MAYOR";
    s.forms = {"Analítico", "Resumen"};
    s.period = Selection::PeriodUse::Own;
    s.extend = [&ctx](ui::Dialog& d, Choice&) { addAccountRange(ctx, d, '2'); };
    std::optional<Choice> choice = select(ctx, s);
    if (!choice) return;
    const app::LookupGlobals& g = masters::lookupGlobals(ctx);
    show(ctx, choice->form, g.W_PLAN[1], g.W_PLAN[2], choice->currency, choice->period);
}

}  // namespace reports
