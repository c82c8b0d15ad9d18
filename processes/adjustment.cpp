/*
 * Computes and posts the month's foreign-currency adjustment in four phases, each written as its
 * own voucher of the generated-voucher origin. `prepare` checks the closing rates, the gain and
 * loss accounts, the origin and the month-end date before anything is written, and yields the
 * `Settings` every later step reads. For each phase, `runAdjustment` reserves a number, has
 * `computePhase` build rows from the chart ("plan") and the document groups of "vou", passes them
 * through a scratch work table, then posts them with `vouchers::addLines`. `earlierRun` and
 * `removeEarlierRun` find and delete the vouchers of a previous run, and `RunLock` keeps a second
 * station from running at the same time. `RunResult::summary` turns what each phase stored into
 * the text shown to the user.
 */
#include "processes/adjustment.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <optional>
#include <tuple>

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
using store::Value;
using store::WorkArea;

// Descriptions of the generated lines, as the lines store them (code page 850: 0xA2 is
// the "ó" of "Conversión").
const char* const kOpenPrefix = "DCP ";
const char* const kOpenBalance = "Dif. de cambio por Pendientes";
const char* const kCancelled = "Diferencia de cambio";
const char* const kDollarAccounts = "DCS Diferencia de cambio";
const char* const kDollarBalance = "DCS Diferencia de cambio ";
const char* const kConversion = "Ajuste por Conversi\xA2n a M/E";
// The counterparty of the phase-3 lines on document accounts.
const char* const kAnyCounterparty = "99999999999";

// The stored width of GLOSA, both in the work table and in the voucher lines; phase-1 descriptions
// are cut to it.
constexpr std::size_t kGlosaWidth = 30;
constexpr double kRunLockWait = 5;  // seconds a run waits for the parameter record

// Keeps at most `width` characters; shorter text is returned whole, so `substr` never gets a
// length past the end.
std::string cut(const std::string& text, std::size_t width) { return text.substr(0, std::min(width, text.size())); }

// ---- the chart, read once per phase

struct Account {
    // Kept right-trimmed, so the tests against "A", "S", "3" and the like compare without padding.
    std::string bd, rnf, cta, sd;
    // Local debit and credit (DEBE, HABER) and dollar debit and credit (DEBED, HABERD), summed
    // over every month field read; they stay zero when `readChart` is called without movements.
    Decimal ld, lc, dd, dc;  // movements of months "00" to the working month
};

// Every account of the chart by its ten-character code; the movements summed through
// `month` when asked.
std::map<std::string, Account, std::less<>> readChart(app::Context& ctx, const std::string& month, bool movements) {
    // The key is the CUENTA text as stored, untrimmed, so lookups must use the padded
    // ten-character code; `std::less<>` lets a `string_view` search it without a copy.
    std::map<std::string, Account, std::less<>> chart;
    ctx.store.in("plan", [&](WorkArea& plan) {
        vouchers::KeepCursor keep(plan);
        // Scopes are cleared so every chart record is visited; `KeepCursor` is expected to restore
        // the area's position when the lambda ends.
        plan.clearScopes();
        plan.setOrder(1);
        const store::Field cuenta = plan.field("CUENTA"), bd = plan.field("BD"), rnf = plan.field("RNF"),
                           cta = plan.field("CTA"), sd = plan.field("SD");
        // One set of four fields per month from "00" through the working month, e.g. month "03"
        // reads 4 months and 16 fields; month "13" reads 14 months.
        std::vector<std::array<store::Field, 4>> months;
        if (movements)
            for (int m = 0; m <= std::stoi(month); ++m) {
                const std::string code = app::monthCode(m);
                months.push_back({plan.field("DEBE" + code), plan.field("HABER" + code), plan.field("DEBED" + code),
                                  plan.field("HABERD" + code)});
            }
        for (plan.goTop(); !plan.eof(); plan.skip()) {
            // Deleted records stay out of the chart entirely, so their codes count as "not in the
            // chart" for every caller.
            if (plan.deleted()) continue;
            Account a{app::rtrim(plan.text(bd)),
                      app::rtrim(plan.text(rnf)),
                      app::rtrim(plan.text(cta)),
                      app::rtrim(plan.text(sd)),
                      {},
                      {},
                      {},
                      {}};
            for (const auto& f : months) {
                a.ld += plan.num(f[0]);
                a.lc += plan.num(f[1]);
                a.dd += plan.num(f[2]);
                a.dc += plan.num(f[3]);
            }
            // `emplace` keeps the first record of a duplicate code and ignores later ones.
            chart.emplace(std::string(plan.text(cuenta)), std::move(a));
        }
    });
    return chart;
}

// ---- the document groups, walked in order 6

struct GroupLine {
    std::string mesv, moneda, mesc;
    std::string glosa;  // of the dollar lines only (the description a revaluation takes)
    Decimal debe, haber, tc;
    store::Date fechad;
};

// Visits the lines of every document group of an account `wanted` accepts (called once per
// group with its ten-character account code), group by group in order 6.
template <class W, class F>
void forEachGroup(app::Context& ctx, W&& wanted, F&& visit) {
    // Each group is gathered whole before `visit` is called, so a visitor sees all of a document's
    // lines together, in index order.
    ctx.store.in("vou", [&](WorkArea& vou) {
        vouchers::KeepCursor keep(vou);
        vou.clearScopes();
        vou.setOrder(vouchers::kOrderGroup);
        const store::Field cuenta = vou.field("CUENTA"), rut = vou.field("RUT"), doc = vou.field("DOC"),
                           numero = vou.field("NUMERO"), mesv = vou.field("MESV"), moneda = vou.field("MONEDA"),
                           mesc = vou.field("MESC"), glosa = vou.field("GLOSA"), debe = vou.field("DEBE"),
                           haber = vou.field("HABER"), tc = vou.field("TC"), fechad = vou.field("FECHAD");
        // The group key as stored (cuenta+rut+doc+numero at their widths), compared without
        // making a DocumentKey of every line.
        std::string current, text;
        // Whether the current group belongs to an account `wanted` accepted; lines of refused
        // groups are never collected, so `flush` has nothing to visit for them.
        bool taken = false;
        // Only set for accepted groups, but `flush` only runs `visit` when lines were collected,
        // and lines are only collected under an accepted key, so a stale key is never passed on.
        vouchers::DocumentKey key;
        std::vector<GroupLine> lines;
        auto flush = [&] {
            if (!lines.empty()) visit(key, lines);
            lines.clear();
        };
        for (vou.goTop(); !vou.eof(); vou.skip()) {
            if (vou.deleted()) continue;
            text.assign(vou.text(cuenta)).append(vou.text(rut)).append(vou.text(doc)).append(vou.text(numero));
            // A new group starts whenever the concatenated key text changes, which needs order 6
            // to keep each group's lines together; `wanted` is thus asked once per group and not
            // once per line.
            if (text != current) {
                // Flushes the previous group before its key is replaced.
                flush();
                current.swap(text);
                // `wanted` gets the raw CUENTA text, which matches the padded chart keys.
                taken = wanted(vou.text(cuenta));
                if (taken) key = vouchers::DocumentKey::of(vou);
            }
            if (!taken) continue;
            const std::string_view m = vou.text(moneda);
            // Only dollar lines keep their description, because phase 1 uses the first dollar
            // line's GLOSA for its text.
            lines.push_back({std::string(vou.text(mesv)), std::string(m), std::string(vou.text(mesc)),
                             m == "D" ? std::string(vou.text(glosa)) : std::string(), vou.num(debe), vou.num(haber),
                             vouchers::roundRate(vou.num(tc)), vou.date(fechad)});
        }
        // The last group has no following key change, so it is flushed here.
        flush();
    });
}

// What the dollar lines of a group hold through the month: the dollar balance and the
// local book value (dollar lines at their own rates, plus the local lines of rate 0 that
// earlier adjustments left on it).
struct Holding {
    Decimal dollars, book;
    // Points into the caller's vector of lines and is only valid while that vector lives.
    const GroupLine* first = nullptr;  // the first dollar line
};

// Lines with an invalid MESV, or with a MESV after the working month, are left out of every
// balance. The comparison is textual, which works for two-digit month codes.
bool inMonths(const std::string& mesv, const std::string& month) { return vouchers::validMonth(mesv) && mesv <= month; }

Holding holding(const std::vector<GroupLine>& lines, const std::string& month) {
    Holding h;
    for (const GroupLine& l : lines) {
        if (!inMonths(l.mesv, month)) continue;
        // Dollar lines count only with a nonzero rate and add to both balances. Local lines count
        // only with rate 0, like the ones this adjustment writes. Dollar lines of rate 0 and local
        // lines with a rate count for neither.
        if (l.moneda == "D" && !l.tc.isZero()) {
            h.dollars += l.debe - l.haber;
            h.book += vouchers::localOf(l.debe, "D", l.tc) - vouchers::localOf(l.haber, "D", l.tc);
            if (!h.first) h.first = &l;
        } else if (l.moneda != "D" && l.tc.isZero()) {
            h.book += l.debe - l.haber;
        }
    }
    return h;
}

// A signed amount as a debit (positive) or a credit (negative) of a row.
void setSigned(Row& r, const Decimal& amount) {
    // Zero gives debe 0 and haber 0; e.g. -250 becomes haber 250, and 250 becomes debe 250.
    r.debe = amount.isNegative() ? Decimal() : amount;
    r.haber = amount.isNegative() ? -amount : Decimal();
}

bool isAsset(const Account& a) { return a.rnf == "A"; }

// The gain and loss of a phase and its balancing line.
struct Result {
    Decimal gain, loss;
    // Phases 2 to 4: an asset row adds debit - credit to the gain, any other credit - debit
    // to the loss.
    void add(const Account& a, const Row& r) {
        // Asset rows raise the gain when they debit, other rows raise the loss when they credit; a
        // negative gain or loss just means the other way round.
        if (isAsset(a)) gain += r.debe - r.haber;
        else loss += r.haber - r.debe;
    }
    // The balancing line: n = loss - gain debits the loss account when above 0, otherwise
    // the gain account is credited with -n.
    std::optional<Row> balancing(const Settings& s, Row base) const {
        // A phase that moved nothing gets no balancing line.
        if (gain.isZero() && loss.isZero()) return std::nullopt;
        // Worked example: asset debits of 100 give gain 100, liability credits of 30 give loss 30;
        // n = -70, so the gain account is credited 70 and the voucher balances (100 debit against
        // 30 + 70 credit).
        const Decimal n = loss - gain;
        if (n > Decimal()) {
            base.cuenta = s.loss;
            base.debe = n;
        } else {
            base.cuenta = s.gain;
            base.haber = -n;
        }
        // Only the account, amount and FECHAV come from here; the caller's base supplies the
        // description, counterparty, document date and MESC.
        base.fechav = s.date;
        return base;
    }
};

std::vector<Row> openDocuments(app::Context& ctx, const Settings& s) {
    const auto chart = readChart(ctx, s.month, false);
    // Only document accounts (CTA "S") that are not kept in dollars (SD not "S") and are assets or
    // liabilities (RNF "A" or "P") are revalued.
    auto revalued = [](const Account& a) { return a.cta == "S" && a.sd != "S" && (a.rnf == "A" || a.rnf == "P"); };
    std::vector<Row> rows;
    Result result;
    auto wanted = [&](std::string_view code) {
        auto it = chart.find(code);
        return it != chart.end() && revalued(it->second);
    };
    forEachGroup(ctx, wanted, [&](const vouchers::DocumentKey& key, const std::vector<GroupLine>& lines) {
        // `wanted` guarantees that the account is in the chart, so `find` cannot return `end()`
        // here.
        const Account& a = chart.find(key.cuenta)->second;
        const Holding h = holding(lines, s.month);
        // A group with no dollar line of nonzero rate inside the months has nothing to revalue.
        if (!h.first) return;
        // Open at the end of the month: not cancelled, or cancelled in a later month.
        const std::string mesc = h.first->mesc;
        // A blank MESC means never cancelled, and a MESC after the working month means still open
        // at its end; the cancellation month is taken from the first dollar line.
        const bool open = app::blank(mesc) || mesc > s.month;
        if (!open) return;
        const Decimal rate = isAsset(a) ? s.buy : s.sell;
        // Worked example: 100 dollars held with a book value of 90000, for an asset at buy rate
        // 950, gives 95000.00 - 90000 = 5000, a debit. A liability at sell rate 960 gives 96000 -
        // 90000 = 6000, posted as a debit of 6000, which `result.loss -= change` books as a loss
        // of -6000.
        const Decimal change = (h.dollars * rate).rounded(2) - h.book;
        // An exact zero means the document already stands at its closing value, so a repeated run
        // writes no row for it.
        if (change.isZero()) return;
        Row r;
        r.cuenta = key.cuenta;
        r.rut = key.rut;
        r.doc = key.doc;
        r.numero = key.numero;
        // The prefix plus the first dollar line's trimmed description, cut to 30 characters;
        // `generatedGlosa` recognises these lines by the prefix alone.
        r.glosa = cut(kOpenPrefix + app::rtrim(h.first->glosa), kGlosaWidth);
        setSigned(r, change);
        r.fechad = h.first->fechad;
        r.fechav = s.date;
        // A document cancelled in a later month keeps that MESC; otherwise the default blank of
        // `Row` stays.
        if (!app::blank(mesc)) r.mesc = mesc;
        if (isAsset(a)) result.gain += change;
        else result.loss -= change;
        rows.push_back(std::move(r));
    });
    Row base;
    base.glosa = kOpenBalance;
    if (!rows.empty()) {
        // The balancing line takes the counterparty and document date of the last row written.
        base.rut = rows.back().rut;
        base.fechad = rows.back().fechad;
    }
    if (auto b = result.balancing(s, base)) rows.push_back(*b);
    return rows;
}

std::vector<Row> cancelled(app::Context& ctx, const Settings& s) {
    const auto chart = readChart(ctx, s.month, false);
    std::vector<Row> rows;
    Result result;
    auto wanted = [&](std::string_view code) {
        auto it = chart.find(code);
        // Document accounts whose SD is empty after trimming, so dollar-kept accounts (SD "S") and
        // conversion accounts (SD "D") are left out.
        return it != chart.end() && it->second.cta == "S" && it->second.sd.empty();
    };
    forEachGroup(ctx, wanted, [&](const vouchers::DocumentKey& key, const std::vector<GroupLine>& lines) {
        const Account& a = chart.find(key.cuenta)->second;
        // Taken only when the group's first line was cancelled in this month and its MESV lies
        // within the months.
        if (lines.front().mesc != s.month || !inMonths(lines.front().mesv, s.month)) return;
        vouchers::GroupBalance settled;
        for (const GroupLine& l : lines) {
            // Any line dated after the working month leaves the whole group out, because the
            // document still moves later.
            if (vouchers::validMonth(l.mesv) && l.mesv > s.month) return;
            // The lines cancelled this month are summed so that `GroupBalance` can judge whether
            // they settle the document.
            if (l.mesc == s.month) settled.add(l.debe, l.haber, l.tc, l.mesv);
        }
        if (!settled.cancelled()) return;
        const Holding h = holding(lines, s.month);
        // Nothing is written when no dollar line counts or when the local balance is already zero.
        if (!h.first || h.book.isZero()) return;
        Row r;
        r.cuenta = key.cuenta;
        r.rut = key.rut;
        r.doc = key.doc;
        r.numero = key.numero;
        r.glosa = kCancelled;
        // Posting the negative of the book value brings the document's local balance to exactly
        // zero.
        setSigned(r, -h.book);  // what is left in local currency goes
        r.fechad = r.fechav = s.date;
        r.mesc = s.month;
        result.add(a, r);
        rows.push_back(std::move(r));
    });
    Row base;
    base.glosa = kCancelled;
    base.fechad = s.date;
    base.mesc = s.month;
    if (!rows.empty()) base.rut = rows.back().rut;
    if (auto b = result.balancing(s, base)) rows.push_back(*b);
    return rows;
}

std::vector<Row> dollarAccounts(app::Context& ctx, const Settings& s) {
    std::vector<Row> rows;
    Result result;
    for (const auto& [code, a] : readChart(ctx, s.month, true)) {
        // Only movement accounts (BD "3") kept in dollars (SD "S").
        if (a.bd != "3" || a.sd != "S") continue;
        Decimal change;
        if (isAsset(a)) {
            const Decimal dollars = a.dd - a.dc, local = a.ld - a.lc;
            // Worked example: 100 dollars and 94000 local at buy rate 950 give 95000.00 - 94000 =
            // 1000, a debit. A negative dollar balance is valued at the sell rate instead.
            change = (dollars * (dollars.isNegative() ? s.sell : s.buy)).rounded(2) - local;
        } else {
            const Decimal dollars = a.dc - a.dd, local = a.lc - a.ld;
            change = -((dollars * (local.isNegative() ? s.buy : s.sell)).rounded(2) - local);
        }
        Row r;
        r.cuenta = code;
        // A document account needs a counterparty on its line, so the fixed one is used.
        if (a.cta == "S") r.rut = kAnyCounterparty;
        r.glosa = kDollarAccounts;
        setSigned(r, change);
        // These lines are dated the month's end and carry the working month as MESC.
        r.fechad = r.fechav = s.date;
        r.mesc = s.month;
        result.add(a, r);
        rows.push_back(std::move(r));
    }
    Row base;
    base.glosa = kDollarBalance;
    base.mesc = s.month;
    if (auto b = result.balancing(s, base)) rows.push_back(*b);
    return rows;
}

std::vector<Row> conversion(app::Context& ctx, const Settings& s) {
    std::vector<Row> rows;
    Result result;
    for (const auto& [code, a] : readChart(ctx, s.month, true)) {
        // Only movement accounts (BD "3") kept in local currency with a dollar equivalent (SD
        // "D").
        if (a.bd != "3" || a.sd != "D") continue;
        Decimal change;
        if (isAsset(a)) {
            const Decimal dollars = a.dd - a.dc, local = a.ld - a.lc;
            // Worked example: 95000 local at buy rate 950 gives 100.00 dollars; with 98 dollars
            // held the change is 2, a dollar debit. A negative local balance is divided by the
            // sell rate instead.
            change = (local / (local.isNegative() ? s.sell : s.buy)).rounded(2) - dollars;
        } else {
            const Decimal dollars = a.dc - a.dd, local = a.lc - a.ld;
            change = -((local / (local.isNegative() ? s.buy : s.sell)).rounded(2) - dollars);
        }
        Row r;
        r.cuenta = code;
        // These rows are dollar lines of rate 0, so their amounts are in dollars, and so is the
        // balancing line, whose base is also "D".
        r.moneda = "D";
        r.glosa = kConversion;
        setSigned(r, change);
        r.fechad = r.fechav = s.date;
        // A line of a document account without a counterparty belongs to no document group:
        // its cancellation month stays blank, as the file maintenance leaves it.
        if (a.cta != "S") r.mesc = s.month;
        result.add(a, r);
        rows.push_back(std::move(r));
    }
    Row base;
    base.moneda = "D";
    base.glosa = kConversion;
    base.mesc = s.month;
    if (auto b = result.balancing(s, base)) rows.push_back(*b);
    return rows;
}

// True for a description the adjustment writes.
bool generatedGlosa(const std::string& glosa) {
    // Stored descriptions are right-padded, so they are trimmed before the comparison; the phase-3
    // balancing text, with its trailing space, then equals `kDollarAccounts` and needs no entry of
    // its own.
    const std::string g = app::rtrim(glosa);
    // `rfind(..., 0)` only tests the start, so any phase-1 document line matches whatever
    // description follows the prefix.
    if (g.rfind(kOpenPrefix, 0) == 0) return true;
    for (const char* t : {kOpenBalance, kCancelled, kDollarAccounts, kConversion})
        if (g == t) return true;
    return false;
}

// ---- the work table of a phase

// A work table in the work folder under a name no other run uses, opened exclusively;
// closed and removed when it goes out of scope, whatever happened.
class WorkTable {
public:
    // `area_` is built from `table_`, so `table_` must stay declared before it in the class.
    explicit WorkTable(app::Context& ctx) : ctx_(ctx), table_(ctx, "tmpme", fields()), area_(&table_.area()) {}
    WorkTable(const WorkTable&) = delete;
    WorkTable& operator=(const WorkTable&) = delete;

    void write(const std::vector<Row>& rows) {
        for (const Row& r : rows) {
            // A failed append throws, which `runAdjustment` catches and reports as the phase's
            // failure.
            if (!area_->appendBlank()) throw store::StoreError(store::ErrorKind::Io, ctx_.store.netErrMessage());
            area_->put("CUENTA", Value(r.cuenta));
            area_->put("DEBE", Value(r.debe));
            area_->put("HABER", Value(r.haber));
            area_->put("RUT", Value(r.rut));
            area_->put("DOC", Value(r.doc));
            area_->put("NUMERO", Value(r.numero));
            area_->put("FECHAD", Value(r.fechad));
            area_->put("FECHAV", Value(r.fechav));
            area_->put("GLOSA", Value(r.glosa));
            area_->put("MONEDA", Value(r.moneda));
            // Every generated line carries rate 0.
            area_->put("TC", Value(Decimal()));
            area_->put("MESC", Value(r.mesc));
        }
        // One commit after all appends; rows of a failed write before it are not committed by this
        // method.
        area_->commit();
    }
    // Reads every record from the top in storage order, so rows come back in the order `write`
    // appended them.
    std::vector<Row> read() {
        std::vector<Row> rows;
        for (area_->goTop(); !area_->eof(); area_->skip()) {
            Row r;
            r.cuenta = area_->text("CUENTA");
            r.debe = area_->num("DEBE");
            r.haber = area_->num("HABER");
            r.rut = area_->text("RUT");
            r.doc = area_->text("DOC");
            r.numero = area_->text("NUMERO");
            r.fechad = area_->date("FECHAD");
            r.fechav = area_->date("FECHAV");
            r.glosa = area_->text("GLOSA");
            r.moneda = area_->text("MONEDA");
            r.mesc = area_->text("MESC");
            rows.push_back(std::move(r));
        }
        return rows;
    }

private:
    static std::vector<store::FieldDef> fields() {
        const auto text = [](const char* n, int w) { return store::FieldDef{n, store::Type::Char, w, 0}; };
        const auto num = [](const char* n, int w, int d) { return store::FieldDef{n, store::Type::Num, w, d}; };
        const auto date = [](const char* n) { return store::FieldDef{n, store::Type::Date, 8, 0}; };
        // The field widths limit what the rows can hold, e.g. CUENTA 10, RUT 11, GLOSA 30 and MESC
        // 2 characters.
        return std::vector<store::FieldDef>({text("CUENTA", 10), num("DEBE", 17, 2), num("HABER", 17, 2),
                                             text("RUT", 11), text("DOC", 2), text("NUMERO", 20), date("FECHAD"),
                                             date("FECHAV"), text("GLOSA", 30), text("MONEDA", 1), num("TC", 10, 5),
                                             text("MESC", 2)});
    }

    app::Context& ctx_;
    ScratchTable table_;
    WorkArea* area_;
};

// The stored lines of a voucher key.
int linesOf(app::Context& ctx, const std::string& key) {
    // Counts the stored lines of one voucher; used after a failure to report how much of a phase
    // was stored.
    return ctx.store.in("vou", [&](WorkArea& vou) {
        vouchers::KeepCursor keep(vou);
        vou.clearScopes();
        vou.setOrder(vouchers::kOrderVoucher);
        int n = 0;
        const store::Field mesv = vou.field("MESV"), t = vou.field("T"), number = vou.field("VOU");
        // A soft seek (second argument false); when it does not land, the loop never runs and the
        // count is 0.
        for (bool on = vou.seek(Value(key), false); on && !vou.eof(); vou.skip()) {
            // Stops at the first line whose voucher key differs, because order `kOrderVoucher`
            // keeps one voucher's lines together.
            if (vouchers::voucherKey(vou.text(mesv), vou.text(t), static_cast<int>(vou.num(number).toInt())) != key)
                break;
            // Deleted lines are skipped but do not end the scan.
            if (!vou.deleted()) ++n;
        }
        return n;
    });
}

vouchers::LineFields lineFields(const Settings& s, int number, const Row& r) {
    // Every line of a phase gets the working month, the origin, the reserved number and the
    // month-end date from the settings, and rate 0.
    return {{"MESV", Value(s.month)},    {"T", Value(s.origin)},      {"VOU", Value(number)},
            {"FECHA", Value(s.date)},    {"CUENTA", Value(r.cuenta)}, {"DEBE", Value(r.debe)},
            {"HABER", Value(r.haber)},   {"MONEDA", Value(r.moneda)}, {"TC", Value(Decimal())},
            {"GLOSA", Value(r.glosa)},   {"RUT", Value(r.rut)},       {"DOC", Value(r.doc)},
            {"NUMERO", Value(r.numero)}, {"FECHAD", Value(r.fechad)}, {"FECHAV", Value(r.fechav)},
            {"MESC", Value(r.mesc)}};
}

}  // namespace

std::string phaseName(Phase p) {
    switch (p) {
        case Phase::OpenDocuments:
            return "DCP";
        case Phase::Cancelled:
            return "Diferencia de cambio";
        case Phase::DollarAccounts:
            return "DCS";
        case Phase::Conversion:
            return "Ajuste por Conversión a M/E";
    }
    // Reached only for a value outside the enumeration, which gives an empty name.
    return {};
}

// Month "13" has no rates of its own and uses December's.
std::string ratesMonth(const std::string& month) { return month == "13" ? "12" : month; }

ClosingRates readClosingRates(app::Context& ctx) {
    ClosingRates r;
    ctx.store.in("var", [&](WorkArea& var) {
        vouchers::KeepCursor keep(var);
        // Only the first record of "var" is read.
        var.goTop();
        for (int m = 0; m < 13; ++m) {
            const std::string code = app::monthCode(m);
            // An empty table leaves every rate at its default, which `prepare` then rejects as not
            // above 0.
            if (var.eof()) break;
            // A month whose field is missing keeps its default rate.
            if (var.findField("TCC" + code)) r.buy[static_cast<std::size_t>(m)] = var.num("TCC" + code);
            if (var.findField("TCV" + code)) r.sell[static_cast<std::size_t>(m)] = var.num("TCV" + code);
        }
        // A missing record or field gives ten spaces, the width of an account code.
        r.gain = var.eof() || !var.findField("VAR81") ? std::string(10, ' ') : var.text("VAR81");
        r.loss = var.eof() || !var.findField("VAR82") ? std::string(10, ' ') : var.text("VAR82");
    });
    return r;
}

platform::Result<Settings> prepare(app::Context& ctx) {
    if (!ctx.companyOpen()) return Status::failure("No hay una empresa abierta.");
    Settings s;
    s.month = ctx.W_MMES;
    // Month "00" is the opening month and has no adjustment; an invalid code stops here before
    // `std::stoi`.
    if (!vouchers::validMonth(s.month) || s.month == "00")
        return Status::failure("El mes de apertura no tiene actualización de moneda extranjera.");

    // The closing rates of the month ("13" takes December's).
    const ClosingRates rates = readClosingRates(ctx);
    const std::string rm = ratesMonth(s.month);
    // Always 1 to 12, since "00" was refused and "13" became "12", so the index stays within the
    // 13 entries.
    const auto index = static_cast<std::size_t>(std::stoi(rm));
    // Rates are rounded before the check, so a rate that rounds to 0 is refused as missing.
    s.buy = vouchers::roundRate(rates.buy[index]);
    s.sell = vouchers::roundRate(rates.sell[index]);
    const std::string ratesName = app::alltrim(app::NMES(rm));
    for (const auto& [value, field, kind] :
         {std::tuple{s.buy, "TCC" + rm, "compra"}, std::tuple{s.sell, "TCV" + rm, "venta"}})
        if (!(value > Decimal()))
            return Status::failure("Falta el tipo de cambio de cierre de " + std::string(kind) + " de " + ratesName +
                                   " (" + field +
                                   "): ingréselo en \"Parámetros Actualización de Moneda "
                                   "Extranjera\". No se grabó nada.");

    // The gain and loss accounts: movement accounts of the chart.
    const auto chart = readChart(ctx, s.month, false);
    const std::string reenter = " (los cambios de los parámetros valen al volver a ingresar a la empresa)";
    // The accounts come from the context (VAUDC, VAPDC), not from the parameter record read above.
    for (const auto& [code, what] : {std::pair{ctx.VAUDC, "ganancia"}, std::pair{ctx.VAPDC, "pérdida"}}) {
        if (app::blank(code))
            return Status::failure(std::string("Falta la cuenta de ") + what + " por diferencia de cambio" + reenter +
                                   ". No se grabó nada.");
        // Chart keys are the stored ten-character codes, so the entered code is padded before the
        // lookup.
        auto it = chart.find(app::padded(code, 10));
        // A code not in the chart and a code that is not a movement account (BD "3") get different
        // messages.
        if (it == chart.end() || it->second.bd != "3")
            return Status::failure(std::string("La cuenta de ") + what + " por diferencia de cambio " +
                                   ui::text::fromTable(app::alltrim(code)) +
                                   (it == chart.end() ? " no existe en el plan de cuentas"
                                                      : " no es una cuenta de registro (movimiento)") +
                                   reenter + ". No se grabó nada.");
    }
    // Stored padded, so balancing lines carry the same ten-character code as the chart.
    s.gain = app::padded(ctx.VAUDC, 10);
    s.loss = app::padded(ctx.VAPDC, 10);

    // The origin of generated vouchers and the vouchers' date (the month's last day).
    platform::Result<std::string> origin = generatedOrigin(ctx);
    // An error from either helper is passed on unchanged and nothing has been written.
    if (!origin) return origin.status();
    s.origin = origin.value();
    platform::Result<store::Date> date = monthEnd(ctx, s.month);
    if (!date) return date.status();
    s.date = date.value();
    return s;
}

std::vector<Row> computePhase(app::Context& ctx, const Settings& s, Phase p) {
    switch (p) {
        case Phase::OpenDocuments:
            return openDocuments(ctx, s);
        case Phase::Cancelled:
            return cancelled(ctx, s);
        case Phase::DollarAccounts:
            return dollarAccounts(ctx, s);
        case Phase::Conversion:
            return conversion(ctx, s);
    }
    // Reached only for a value outside the enumeration: no rows.
    return {};
}

std::vector<int> earlierRun(app::Context& ctx, const Settings& s) {
    std::vector<int> numbers;
    ctx.store.in("vou", [&](WorkArea& vou) {
        vouchers::KeepCursor keep(vou);
        vou.clearScopes();
        vou.setOrder(vouchers::kOrderVoucher);
        const store::Field mesv = vou.field("MESV"), t = vou.field("T"), number = vou.field("VOU"),
                           tc = vou.field("TC"), glosa = vou.field("GLOSA");
        // `-1` marks "no voucher yet"; `flush` only keeps numbers above 0, so the first call adds
        // nothing.
        int current = -1;
        bool all = false;
        auto flush = [&] {
            if (current > 0 && all) numbers.push_back(current);
        };
        // A soft seek to the first line of the month and origin; the scan ends as soon as either
        // changes.
        for (bool on = vou.seek(Value(s.month + s.origin), false); on && !vou.eof(); vou.skip()) {
            if (vou.text(mesv) != s.month || vou.text(t) != s.origin) break;
            if (vou.deleted()) continue;
            const int n = static_cast<int>(vou.num(number).toInt());
            if (n != current) {
                flush();
                current = n;
                all = true;
            }
            // One line with a nonzero rate or a description the adjustment does not write keeps
            // the whole voucher, so vouchers with user lines are never offered for deletion.
            all = all && vou.num(tc).isZero() && generatedGlosa(std::string(vou.text(glosa)));
        }
        flush();
    });
    return numbers;
}

Status removeEarlierRun(app::Context& ctx, const std::vector<int>& numbers) {
    // The origin is taken from the context and padded to its stored width of two characters.
    const std::string origin = app::padded(ctx.VTOA, 2);
    std::string problems;
    for (int n : numbers) {
        // Each voucher is deleted as a range of one number. A failure is recorded and the loop
        // goes on with the next number.
        platform::Result<vouchers::Deleted> r = vouchers::deleteVouchers(ctx, origin, n, n);
        if (!r) {
            problems += "\n" + r.message();
            continue;
        }
        for (const std::string& p : r.value().problems) problems += "\n" + p;
    }
    // Whatever was deleted is committed even when some deletions failed.
    ctx.store.commitAll();
    if (!problems.empty())
        return Status::failure("No se pudieron borrar por completo los vouchers de la actualización anterior:" +
                               problems);
    return Status();
}

RunResult runAdjustment(app::Context& ctx, const Settings& s) {
    store::KeepCurrent keep(ctx.store);
    RunResult result;
    // The loop stops after the first phase that failed, so later phases never reserve a number.
    for (int i = 0; i < kPhases && result.ok(); ++i) {
        const Phase p = static_cast<Phase>(i);
        PhaseDone* done = nullptr;
        // What the phase stored so far, read again after a failure.
        auto stored = [&] {
            if (!done) return;
            try {
                done->written = linesOf(ctx, vouchers::voucherKey(s.month, s.origin, done->number));
            } catch (const std::exception&) {
            }
        };
        try {
            const auto started = std::chrono::steady_clock::now();
            const std::clock_t startedCpu = std::clock();
            platform::Result<int> number = vouchers::reserveNumber(ctx, s.origin);
            if (!number) {
                result.failure = number.message();
                // A number that could not be reserved adds no phase entry.
                break;
            }
            result.phases.push_back({p, number.value(), 0, 0});
            // The pointer stays valid for this iteration, because `phases` grows only at the next
            // `push_back`.
            done = &result.phases.back();
            std::vector<Row> rows;
            {
                // The inner scope closes and removes the work table before the lines are posted.
                WorkTable table(ctx);
                table.write(computePhase(ctx, s, p));
                // The rows posted are the ones read back from the table, not the computed vector.
                rows = table.read();
            }
            done->rows = static_cast<int>(rows.size());
            const auto computed = std::chrono::steady_clock::now();
            const std::clock_t computedCpu = std::clock();
            done->rowsSeconds = std::chrono::duration<double>(computed - started).count();
            done->rowsCpuSeconds = static_cast<double>(computedCpu - startedCpu) / CLOCKS_PER_SEC;
            struct Timed {
                PhaseDone* done;
                std::chrono::steady_clock::time_point from;
                std::clock_t fromCpu;
                // Runs on every way out of the try block, including an exception from `addLines`,
                // so the posting time is always recorded.
                ~Timed() {
                    done->linesSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
                    done->linesCpuSeconds = static_cast<double>(std::clock() - fromCpu) / CLOCKS_PER_SEC;
                }
            } timed{done, computed, computedCpu};
            std::vector<vouchers::LineFields> lines;
            lines.reserve(rows.size());
            for (const Row& r : rows) lines.push_back(lineFields(s, done->number, r));
            const vouchers::AddedLines added = vouchers::addLines(ctx, lines);
            // Lines stored so far, kept even when the status reports a failure.
            done->written = static_cast<int>(added.stored);
            if (!added.status) {
                result.failure = added.status.message();
                stored();
            }
        } catch (const std::exception& e) {  // a full disk, a damaged table, a folder refused
            result.failure = e.what();
            stored();
        }
    }
    try {
        // One last commit for whatever the phases stored. A failure here is reported only when no
        // earlier failure was recorded.
        ctx.store.commitAll();
    } catch (const std::exception& e) {
        if (result.ok()) result.failure = e.what();
    }
    return result;
}

RunLock::RunLock(app::Context& ctx) : ctx_(ctx) {
    held_ = ctx.store.in("var", [&](WorkArea& var) {
        vouchers::KeepCursor keep(var);
        var.goTop();
        // Held only when the parameter record exists and its lock is obtained within
        // `kRunLockWait` seconds; otherwise `held()` is false and nothing is unlocked later.
        return !var.eof() && store::REC_LOCK(ctx.store, kRunLockWait);
    });
}

RunLock::~RunLock() {
    if (!held_) return;
    try {
        // Errors while unlocking are swallowed because a destructor must not throw.
        ctx_.store.in("var", [&](WorkArea& var) { var.unlock(); });
    } catch (const std::exception&) {
    }
}

std::string RunResult::summary(const Settings& s) const {
    const std::string origin = ui::text::fromTable(app::alltrim(s.origin));
    std::string text;
    if (ok()) {
        text = "Se generaron los vouchers de ajuste del origen " + origin + " del mes de " +
               app::alltrim(app::NMES(s.month)) + ":";
    } else {
        text = "La actualización se detuvo: " + failure + "\n";
        bool any = false;
        // Decides whether any voucher holds lines, which chooses the heading and the closing
        // advice.
        for (const PhaseDone& d : phases) any = any || d.written > 0;
        text += any ? "Quedaron grabados (origen " + origin + "):" : "No quedó grabada ninguna línea.";
    }
    for (const PhaseDone& d : phases) {
        // After a failure only the vouchers that hold lines are listed; on success every phase is,
        // even one with no lines.
        if (!ok() && d.written == 0) continue;
        text += "\n  Voucher " + std::to_string(d.number) + " (" + phaseName(d.phase) + "): ";
        if (d.written == 0) text += "sin líneas";
        else if (d.written == d.rows) text += std::to_string(d.written) + (d.written == 1 ? " línea" : " líneas");
        else text += std::to_string(d.written) + " de " + std::to_string(d.rows) + " líneas (incompleto)";
    }
    if (!ok()) {
        bool any = false;
        for (const PhaseDone& d : phases) any = any || d.written > 0;
        if (any)
            text +=
                "\nBórrelos con \"Borrar Voucher\" (o vuelva a ejecutar la actualización, que ofrece "
                "reemplazarlos) cuando se haya corregido la causa.";
    }
    return text;
}

}  // namespace processes
