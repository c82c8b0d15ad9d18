#include "sunat/inventory.h"

#include <algorithm>

#include "app/company.h"
#include "app/strings.h"
#include "reports/balance_date.h"
#include "reports/cashflow.h"
#include "reports/entry_names.h"
#include "reports/equity.h"
#include "reports/statements.h"
#include "store/store.h"
#include "sunat/ple.h"
#include "sunat/values.h"

namespace sunat {

namespace {

using store::Decimal;

using Records = std::vector<std::string>;

const char* const kCatalogue = "01";  // Table 22: SMV, sector diversas, individual

// A work table of the work folder read whole in record order, each row as its fields'
// texts (trailing blanks removed) and numbers.
struct WorkRow {
    std::vector<std::string> texts;
    std::vector<Decimal> numbers;
};
std::vector<WorkRow> readWork(app::Context& ctx, const std::string& name, const std::vector<const char*>& texts,
                              const std::vector<const char*>& numbers) {
    store::Store reader;
    store::WorkArea* t = reader.use(app::host(app::inFolder(ctx.TMPRUTA, name)), "w3", false);
    std::vector<WorkRow> rows;
    if (!t) return rows;
    t->setOrder(0);
    for (t->goTop(); !t->eof(); t->skip()) {
        if (t->deleted()) continue;
        WorkRow r;
        for (const char* f : texts) r.texts.push_back(app::rtrim(std::string(t->text(f))));
        for (const char* f : numbers) r.numbers.push_back(t->num(f));
        rows.push_back(std::move(r));
    }
    return rows;
}

class Inventory {
public:
    Inventory(app::Context& ctx, const BookSettings& s, std::vector<std::string>* notes)
        : ctx_(ctx), s_(s), notes_(notes), parties_(ctx) {
        const int day = daysIn(s.year, s.month);
        period_ = std::to_string(s.year) + twoDigits(s.month) + twoDigits(day);
        currency_ = s.currency == '2' ? 2 : 1;
        trial_ = reports::trialBalanceRows(ctx, s.month, currency_);
        // the open documents of every class the books detail, in one walk of the lines
        open_ = reports::openDocuments(
            ctx, s.month, {"12", "13", "14", "16", "17", "19", "37", "41", "42", "43", "46", "47", "49"}, currency_);
    }

    // 3.1 and 3.20: the rows of the balance sheet and the income statement whose code
    // begins with the statement's digit and whose amount is not zero.
    void statements(Records& balance, Records& income) {
        tell(reports::CALBG(ctx_, "S", 1, 2));
        const std::vector<WorkRow> rows = readWork(ctx_, "tmpbg2", {"SBS", "SBS2"}, {"MONTO", "MONTO2"});
        for (int side = 0; side < 2; ++side)
            for (const WorkRow& r : rows)
                if (r.texts[side].rfind("1", 0) == 0 && !r.numbers[side].isZero())
                    balance.push_back(line("030100", r.texts[side], r.numbers[side]));
        for (const WorkRow& r : rows)
            if (r.texts[0].rfind("2", 0) == 0 && !r.numbers[0].isZero())
                income.push_back(line("032000", r.texts[0], r.numbers[0]));
    }

    // 3.18: every line of the cash flow statement coded "3…", zero amounts included.
    Records cashFlow() {
        for (const std::string& m : reports::CALFE(ctx_, 1, 2)) note(m);
        Records out;
        for (const WorkRow& r : readWork(ctx_, "tmpfe", {"SBS"}, {"MONTO"}))
            if (r.texts[0].rfind("3", 0) == 0) out.push_back(line("031800", r.texts[0], r.numbers[0]));
        return out;
    }

    // 3.19: every line of the statement of changes in equity coded "4…".
    Records equity() {
        for (const std::string& m : reports::CALECPN(ctx_)) note(m);
        std::vector<const char*> numbers(reports::kEquityFields.begin(), reports::kEquityFields.end());
        numbers.push_back("TOTAL");
        Records out;
        const Layout& l = *layoutFor("031900");
        for (const WorkRow& r : readWork(ctx_, "tmpecpn", {"SBS"}, numbers)) {
            if (r.texts[0].rfind("4", 0) != 0) continue;
            Record rec(l);
            rec.text(period_).text(kCatalogue).text(r.texts[0]);
            for (std::size_t i = 0; i < reports::kEquityFields.size(); ++i) rec.amount(r.numbers[i]);
            const Decimal total = r.numbers.back();
            rec.amount(Decimal(0)).amount(total).amount(Decimal(0)).amount(total).text("1");
            out.push_back(rec.line());
        }
        return out;
    }

    // 3.17: every account with a balance or a movement.
    Records trialBalance() const {
        Records out;
        const Layout& l = *layoutFor("031700");
        for (const reports::TrialRow& t : trial_) {
            Record r(l);
            r.text(period_).text(t.cuenta);
            for (const Decimal* d :
                 {&t.openDebit, &t.openCredit, &t.moveDebit, &t.moveCredit, &t.sumDebit, &t.sumCredit, &t.balanceDebit,
                  &t.balanceCredit, &t.transferDebit, &t.transferCredit, &t.asset, &t.liability, &t.loss, &t.gain})
                r.amount(*d);
            r.empty().empty().text("1");
            out.push_back(r.line());
        }
        return out;
    }

    // 3.2: the balance of every account of class 10 that has one.
    Records cash() const {
        Records out;
        const Layout& l = *layoutFor("030200");
        const std::unordered_map<std::string, std::vector<std::string>> banks = bankData();
        for (const reports::TrialRow& t : trial_) {
            if (t.cuenta.rfind("10", 0) != 0 || (t.balanceDebit.isZero() && t.balanceCredit.isZero())) continue;
            std::string code = "99", number = "-", currency;
            if (auto it = banks.find(t.cuenta); it != banks.end()) {
                if (t.cuenta.rfind("104", 0) == 0) code = it->second[0], number = it->second[1];
                currency = it->second[2];
            }
            Record r(l);
            r.text(period_).text(t.cuenta).text(code).text(number);
            r.text(currency == "D" || currency == "2" ? "USD" : "PEN");
            r.amount(t.balanceDebit).amount(t.balanceCredit).text("1");
            out.push_back(r.line());
        }
        return out;
    }

    // 3.3 to 3.15: one record per document open at the balance date.
    Records documents(const char* book, const std::vector<std::string>& classes) {
        Records out;
        const Layout& l = *layoutFor(book);
        const std::string b(book);
        for (const reports::OpenDocument& d : open_) {
            if (std::none_of(classes.begin(), classes.end(),
                             [&](const std::string& c) { return d.cuenta.rfind(c, 0) == 0; }))
                continue;
            const bool payable = d.cuenta[0] == '4';
            const Decimal amount = payable ? Decimal(0) - d.balance : d.balance;
            const Counterparties::Party p = parties_.stored(d.rut);
            const store::Date issued = d.fechad.isEmpty() ? d.fecha : d.fechad;
            const std::string name = fit(Kind::Text, 100, p.name).empty() ? std::string("-") : p.name;
            std::string type = inTable(Kind::VoucherType, d.doc) ? d.doc : "00", series, number = d.numero;
            if (const std::size_t dash = number.find('-'); dash != std::string::npos) {
                series = number.substr(0, dash);
                number = number.substr(dash + 1);
            }
            Record r(l);
            r.text(period_).text(reports::operationCode(d.month, d.t, d.vou)).text(reports::correlative(d.month, d.position));
            if (b == "030600") {
                r.text(p.type).text(p.number).text(name).text(type);
                r.text(fit(Kind::Alnum, 20, series).empty() ? "-" : series);
                r.text(fit(Kind::Alnum, 20, number).empty() ? "-" : number);
                r.date(issued).amount(amount);
            } else if (b == "031100") {
                r.text(d.cuenta).text(p.type).text(p.number).empty().text(name).amount(amount);
            } else if (b == "031200") {
                r.text(p.type).text(p.number).date(issued).text(name).amount(amount);
            } else if (b == "031300") {
                r.text(p.type).text(p.number).date(issued).text(name).text(d.cuenta).amount(amount);
            } else if (b == "031500") {
                r.text(type).text(series).text(fit(Kind::Alnum, 20, number).empty() ? "-" : number).text(d.cuenta);
                r.text(fit(Kind::Text, 40, d.glosa).empty() ? "-" : d.glosa);
                r.amount(amount).amount(Decimal(0)).amount(Decimal(0));
            } else {
                r.text(p.type).text(p.number).text(name).date(issued).amount(amount);
            }
            r.text("1");
            out.push_back(r.line());
        }
        return out;
    }

private:
    std::string line(const char* book, const std::string& code, const Decimal& amount) const {
        Record r(*layoutFor(book));
        r.text(period_).text(kCatalogue).text(code).amount(amount).text("1");
        return r.line();
    }

    // BANCOEF, BCTACTE and BANCOMO of the accounts of class 10.
    std::unordered_map<std::string, std::vector<std::string>> bankData() const {
        std::unordered_map<std::string, std::vector<std::string>> out;
        store::WorkArea& plan = ctx_.store.area("plan");
        const store::WorkArea::Cursor keep = plan.cursor();
        plan.setOrder(1);
        for (plan.seek(store::Value(std::string("10")), true); !plan.eof(); plan.skip()) {
            const std::string cuenta = app::rtrim(std::string(plan.text("CUENTA")));
            if (cuenta.rfind("10", 0) != 0) break;
            out[cuenta] = {app::alltrim(plan.text("BANCOEF")), app::alltrim(plan.text("BCTACTE")),
                           app::alltrim(plan.text("BANCOMO"))};
        }
        plan.restore(keep, false);
        return out;
    }

    void tell(const reports::StatementNotes& n) {
        for (const std::string& m : n.messages) note(m);
        if (!n.resultWarning.empty()) note(n.resultWarning);
    }
    void note(const std::string& m) {
        if (notes_) notes_->push_back(m);
    }

    app::Context& ctx_;
    const BookSettings& s_;
    std::vector<std::string>* notes_;
    Counterparties parties_;
    std::string period_;
    int currency_ = 1;
    std::vector<reports::TrialRow> trial_;
    std::vector<reports::OpenDocument> open_;
};

}  // namespace

std::string defaultOpportunity(int month) {
    if (month == 12) return kYearEnd;
    if (month == 1) return kJanuary;
    if (month == 6) return kJune;
    return kOtherDate;
}

std::vector<std::pair<std::string, std::vector<std::string>>> inventoryRecords(app::Context& ctx, const BookSettings& s,
                                                                               std::vector<std::string>* notes) {
    Inventory b(ctx, s, notes);
    Records balance, income;
    b.statements(balance, income);
    std::vector<std::pair<std::string, Records>> out;
    out.emplace_back("030100", std::move(balance));
    out.emplace_back("030200", b.cash());
    out.emplace_back("030300", b.documents("030300", {"12", "13"}));
    out.emplace_back("030400", b.documents("030400", {"14"}));
    out.emplace_back("030500", b.documents("030500", {"16", "17"}));
    out.emplace_back("030600", b.documents("030600", {"19"}));
    for (const char* empty : {"030700", "030800", "030900"}) out.emplace_back(empty, Records{});
    out.emplace_back("031100", b.documents("031100", {"41"}));
    out.emplace_back("031200", b.documents("031200", {"42", "43"}));
    out.emplace_back("031300", b.documents("031300", {"46", "47"}));
    out.emplace_back("031500", b.documents("031500", {"37", "49"}));
    for (const char* empty : {"031601", "031602"}) out.emplace_back(empty, Records{});
    out.emplace_back("031700", b.trialBalance());
    out.emplace_back("031800", b.cashFlow());
    out.emplace_back("031900", b.equity());
    out.emplace_back("032000", std::move(income));
    for (const char* empty : {"032400", "032500"}) out.emplace_back(empty, Records{});
    return out;
}

std::vector<BookFile> writeInventory(app::Context& ctx, const BookSettings& s, const std::string& opportunity,
                                     const std::string& folder, std::vector<std::string>* notes) {
    FileName n;
    n.ruc = s.ruc;
    n.year = s.year;
    n.month = s.month;
    n.day = daysIn(s.year, s.month);
    n.opportunity = opportunity;
    n.operation = s.operation;
    n.currency = s.currency;
    return writeBookFiles(inventoryRecords(ctx, s, notes), n, folder);
}

}  // namespace sunat
