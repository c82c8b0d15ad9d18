#include "sunat/registers.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <tuple>

#include "app/company.h"
#include "platform/archive.h"
#include "reports/registers.h"
#include "reports/report.h"
#include "store/store.h"
#include "sunat/ple.h"
#include "sunat/values.h"

namespace sunat {

namespace {

using store::Date;
using store::Decimal;

bool in(const std::string& v, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* c) { return v == c; });
}

// The voucher type of the authority's table 10 for a document type of the company's table
// (the old letter codes of notes become their numbers).
std::string voucherType(const std::string& doc) {
    if (doc == "NC") return "07";
    if (doc == "ND") return "08";
    return doc;
}

bool nonDomiciled(const RegisterRow& r) { return in(voucherType(r.doc), {"91", "97", "98"}); }

// The identity document of a register row: the counterparty's type, or "6" for a number
// that is a RUC; the number as the counterparty holds it (checked by the validator).
std::pair<std::string, std::string> identity(const RegisterRow& r) {
    std::string type = r.tdoc, number = r.rut;
    if (number.empty()) return {type, number};
    if (type.empty() && rucProblem(number).empty()) type = "6";
    return {type, number};
}

bool voided(const RegisterRow& r) {
    for (const Decimal& d : r.neto)
        if (!d.isZero()) return false;
    return r.iva1.isZero() && r.total.isZero();
}

class Writer {
public:
    Writer(app::Context& ctx, const BookSettings& s, std::string companyName)
        : s_(s), company_(std::move(companyName)) {
        period_ = std::to_string(s.year) + twoDigits(s.month);
        first_ = *Date::fromYmd(s.year, s.month, 1);
        // the names of the register lines: origin, voucher, type and number of the tax line
        const std::string purchasesCode = trimmed(ctx.VALIVAC), salesCode = trimmed(ctx.VALIVAV);
        auto taxLine = [&](int month, const std::string& tl, const std::string& cuenta) {
            if (month != s.month || (tl != "C" && tl != "V")) return false;
            const std::string& code = tl == "C" ? purchasesCode : salesCode;
            return !code.empty() && cuenta.rfind(code, 0) == 0;
        };
        for (NamedLine& l : namedLines(ctx, s, taxLine)) {
            const bool purchases = l.tl == "C";
            const auto [serie, numero] = reports::splitNumber(l.numero);
            names_[key(purchases, l.t, l.vou, l.doc, trimmed(serie), trimmed(numero))].push_back(
                {l.cuo, l.correlative});
        }
    }

    // ---- PLE

    std::string ple81(const RegisterRow& r) {
        Record x(*layoutFor("080100"));
        opening(x, true, r);
        const std::string type = voucherType(r.doc);
        x.date(r.fechad).date(r.fechav).text(type).text(r.serie);
        in(type, {"50", "52", "54"}) ? x.text(std::to_string(r.fechad.year())) : x.empty();
        x.text(r.numero).empty();
        auto [idType, idNumber] = identity(r);
        x.text(idType).text(idNumber).text(r.rs);
        purchaseAmounts(x, r);
        currency(x, r.moneda == "D", r.tc);
        modified(x, type, r, true);
        x.date(r.sfecha).text(r.snumero);
        for (int i = 0; i < 8; ++i) x.empty();  // retention mark, classification, contract, errors, paid
        x.text(purchaseState(r));
        return x.line();
    }

    std::string ple82(const RegisterRow& r) {
        Record x(*layoutFor("080200"));
        opening(x, true, r);
        nonDomiciledBody(x, r);
        x.text("0");
        return x.line();
    }

    std::string ple141(const RegisterRow& r) {
        Record x(*layoutFor("140100"));
        opening(x, false, r);
        const std::string type = voucherType(r.doc);
        x.date(r.fechad).date(r.fechav).text(type).text(r.serie).text(r.numero).empty();
        auto [idType, idNumber] = identity(r);
        x.text(idType).text(idNumber).text(r.rs);
        salesAmounts(x, r, false);
        currency(x, !r.tc.isZero(), r.tc);
        modified(x, type, r, false);
        x.empty().empty().empty();
        x.text(voided(r) ? "2" : "1");
        return x.line();
    }

    // ---- SIRE

    std::string rvie(const RegisterRow& r) {
        Record x(*layoutFor("140400"));
        x.text(s_.ruc).text(company_).text(period_).empty();
        const std::string type = voucherType(r.doc);
        x.date(r.fechad).date(r.fechav).text(type).text(r.serie).text(r.numero).empty();
        auto [idType, idNumber] = identity(r);
        x.text(idType).text(idNumber).text(r.rs);
        salesAmounts(x, r, true);
        const bool foreign = !r.tc.isZero();
        x.text(foreign ? "USD" : "PEN");
        foreign ? x.rate(r.tc) : x.empty();
        modified(x, type, r, false);
        x.empty();
        return x.line();
    }

    std::string rce(const RegisterRow& r) {
        Record x(*layoutFor("080400"));
        x.text(s_.ruc).text(company_).text(period_).empty();
        const std::string type = voucherType(r.doc);
        x.date(r.fechad).date(r.fechav).text(type).text(r.serie);
        in(type, {"50", "52", "54"}) ? x.text(std::to_string(r.fechad.year())) : x.empty();
        x.text(r.numero).empty();
        auto [idType, idNumber] = identity(r);
        x.text(idType).text(idNumber).text(r.rs);
        purchaseAmounts(x, r);
        const bool foreign = r.moneda == "D";
        x.text(foreign ? "USD" : "PEN");
        foreign ? x.rate(r.tc) : x.empty();
        modified(x, type, r, true);
        x.empty().empty().empty().empty().empty();
        return x.line();
    }

    std::string rceNonDomiciled(const RegisterRow& r) {
        Record x(*layoutFor("080500"));
        x.text(period_).empty();
        nonDomiciledBody(x, r);
        x.empty();
        return x.line();
    }

private:
    using Key = std::tuple<bool, std::string, long, std::string, std::string, std::string>;
    static Key key(bool purchases, const std::string& t, long vou, const std::string& doc, const std::string& serie,
                   const std::string& numero) {
        return {purchases, t, vou, doc, serie, numero};
    }

    // Period, CUO and correlative: the names of the row's tax line in the journal.
    void opening(Record& x, bool purchases, const RegisterRow& r) {
        std::string cuo, correlative;
        auto it = names_.find(key(purchases, r.t, r.vou, r.doc, r.serie, r.numero));
        if (it != names_.end() && !it->second.empty()) {
            std::tie(cuo, correlative) = it->second.front();
            if (it->second.size() > 1) it->second.pop_front();
        }
        x.text(period_ + "00").text(cuo).text(correlative);
    }

    // The purchase amounts: the three bases with their IGV, non-taxed, ISC, ICBPER (none
    // kept: 0.00), other taxes (with the further amount NETO9) and the total.
    static void purchaseAmounts(Record& x, const RegisterRow& r) {
        x.amount(r.neto[0]).amount(r.iva1);     // base A and its IGV
        x.amount(r.neto[1]).amount(r.neto[2]);  // base B and its IGV
        x.amount(r.neto[4]).amount(r.neto[3]);  // base C and its IGV
        x.amount(r.neto[5]).amount(r.neto[7]).amount(Decimal(0)).amount(r.neto[6] + r.neto[8]).amount(r.total);
    }

    // The sales amounts: export, base (or its discount for a credit note on a document of
    // an earlier period), IGV (idem), exempt, unaffected, ISC, IVAP (none), ICBPER (none),
    // other taxes, total.
    void salesAmounts(Record& x, const RegisterRow& r, bool sire) {
        const bool discount = in(voucherType(r.doc), {"07", "87"}) && !r.rfecha.isEmpty() && r.rfecha < first_;
        const Decimal zero(0);
        x.amount(r.neto[1]);
        x.amount(discount ? zero : r.neto[0]).amount(discount ? r.neto[0] : zero);
        x.amount(discount ? zero : r.iva1).amount(discount ? r.iva1 : zero);
        x.amount(r.neto[4]).amount(r.neto[5]).amount(r.neto[7]);
        x.amount(zero).amount(zero).amount(zero);
        x.amount(r.neto[6]).amount(r.total);
        (void)sire;
    }

    void currency(Record& x, bool foreign, const Decimal& rate) {
        x.text(foreign ? "USD" : "PEN");
        foreign ? x.rate(rate) : x.empty();
    }

    // The modified document of a note (date, type, series[, customs code], number); empty
    // for every other type.
    static void modified(Record& x, const std::string& type, const RegisterRow& r, bool customsCode) {
        if (in(type, {"07", "08", "87", "88"})) {
            x.date(r.rfecha).text(voucherType(r.rtdoc)).text(r.rserie);
            if (customsCode) x.empty();
            x.text(r.rnumero);
        } else {
            x.empty().empty().empty();
            if (customsCode) x.empty();
            x.empty();
        }
    }

    // 1 issued in the period, 6 issued before it within twelve months, 7 later than that.
    std::string purchaseState(const RegisterRow& r) const {
        if (r.fechad.isEmpty() || r.fechad >= first_) return "1";
        const Date yearBefore = *Date::fromYmd(s_.year - 1, s_.month, 1);
        return r.fechad >= yearBefore ? "6" : "7";
    }

    // Fields 4..35 of 8.2 (3..34 of 080500): the document, its amounts and the supplier.
    void nonDomiciledBody(Record& x, const RegisterRow& r) {
        Decimal value;
        for (int i : {0, 1, 4, 5}) value += r.neto[i];
        x.date(r.fechad).text(voucherType(r.doc)).text(r.serie).text(r.numero);
        x.amount(value).amount(r.total - value).amount(r.total);
        x.empty().empty().empty().empty().amount(Decimal(0));
        currency(x, r.moneda == "D", r.tc);
        x.empty().text(r.rs).empty().text(r.rut);
        x.empty().empty().empty().empty();
        x.amount(Decimal(0)).amount(Decimal(0)).amount(Decimal(0)).empty().amount(Decimal(0));
        x.empty().empty().empty().empty().empty();
    }

    const BookSettings& s_;
    std::string company_, period_;
    Date first_;
    std::map<Key, std::deque<std::pair<std::string, std::string>>> names_;
};

}  // namespace

std::vector<RegisterRow> registerRows(app::Context& ctx, bool purchases) {
    const reports::Declaration& d = purchases ? reports::purchasesRegister(reports::kRegisterByDocument)
                                              : reports::salesRegister(reports::kRegisterByDocument);
    reports::Choice c;
    c.form = reports::kRegisterByDocument;
    c.currency = 1;
    c.period = 1;
    reports::Run run(ctx, c);
    reports::compute(d, run);
    std::vector<RegisterRow> rows;
    store::Store reader;
    store::WorkArea* t = reader.use(run.workPath(d.workTable), "registro", true, true, true);
    if (!t) throw reports::ReportError(reports::ReportError::Kind::Busy, reader.netErrMessage());
    // the fields found once, read by their handles
    auto f = [t](const char* name) { return t->field(name); };
    const store::Field fT = f("T"), fVou = f("VOU"), fDoc = f("DOC"), fSerie = f("SERIE"), fNumero = f("NUMERO"),
                       fTdoc = f("TDOC"), fRut = f("RUT"), fRs = f("RS"), fMoneda = f("MONEDA"), fRtdoc = f("RTDOC"),
                       fRserie = f("RSERIE"), fRnumero = f("RNUMERO"), fSnumero = f("SNUMERO"), fFechad = f("FECHAD"),
                       fFechav = f("FECHAV"), fRfecha = f("RFECHA"), fSfecha = f("SFECHA"), fTc = f("TC"),
                       fIva1 = f("IVA1"), fTotal = f("TOTAL");
    std::vector<store::Field> fNeto;
    for (int i = 0; i < 9; ++i) fNeto.push_back(f(("NETO" + std::to_string(i + 1)).c_str()));
    for (t->goTop(); !t->eof(); t->skip()) {
        RegisterRow r;
        r.t = trimmed(t->text(fT));
        r.vou = static_cast<long>(t->num(fVou).toInt());
        r.doc = trimmed(t->text(fDoc));
        r.serie = trimmed(t->text(fSerie));
        r.numero = trimmed(t->text(fNumero));
        r.tdoc = trimmed(t->text(fTdoc));
        r.rut = trimmed(t->text(fRut));
        r.rs = trimmed(t->text(fRs));
        r.moneda = trimmed(t->text(fMoneda));
        r.rtdoc = trimmed(t->text(fRtdoc));
        r.rserie = trimmed(t->text(fRserie));
        r.rnumero = trimmed(t->text(fRnumero));
        r.snumero = trimmed(t->text(fSnumero));
        r.fechad = t->date(fFechad);
        r.fechav = t->date(fFechav);
        r.rfecha = t->date(fRfecha);
        r.sfecha = t->date(fSfecha);
        r.tc = t->num(fTc);
        for (int i = 0; i < 9; ++i) r.neto[i] = t->num(fNeto[static_cast<std::size_t>(i)]);
        r.iva1 = t->num(fIva1);
        r.total = t->num(fTotal);
        rows.push_back(std::move(r));
    }
    reader.close("registro");
    // the register's document order: type, (date,) series, number; sorted as positions, the rows
    // moved once
    std::vector<std::size_t> order(rows.size());
    std::vector<std::string> dates(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
        if (purchases) dates[i] = rows[i].fechad.dtos();
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const RegisterRow &a = rows[x], &b = rows[y];
        return std::tie(a.doc, dates[x], a.serie, a.numero) < std::tie(b.doc, dates[y], b.serie, b.numero);
    });
    std::vector<RegisterRow> sorted;
    sorted.reserve(rows.size());
    for (std::size_t i : order) sorted.push_back(std::move(rows[i]));
    return sorted;
}

std::vector<std::pair<std::string, std::vector<std::string>>> registerRecords(app::Context& ctx, const BookSettings& s,
                                                                              Family family,
                                                                              const std::string& companyName) {
    const std::vector<RegisterRow> purchases = registerRows(ctx, true);
    const std::vector<RegisterRow> sales = registerRows(ctx, false);
    Writer w(ctx, s, companyName);
    std::vector<std::string> domiciled, foreign, sold;
    const bool ple = family == Family::Ple;
    for (const RegisterRow& r : purchases) {
        if (nonDomiciled(r)) foreign.push_back(ple ? w.ple82(r) : w.rceNonDomiciled(r));
        else domiciled.push_back(ple ? w.ple81(r) : w.rce(r));
    }
    for (const RegisterRow& r : sales) sold.push_back(ple ? w.ple141(r) : w.rvie(r));
    if (ple) return {{"080100", domiciled}, {"080200", foreign}, {"140100", sold}};
    return {{"140400", sold}, {"080400", domiciled}, {"080500", foreign}};
}

FileName registerFileName(const BookSettings& s, const std::string& book, bool withData) {
    FileName n;
    n.ruc = s.ruc;
    n.year = s.year;
    n.month = s.month;
    n.book = book;
    n.operation = s.operation;
    n.currency = '1';  // the registers are kept in soles
    n.content = withData ? '1' : '0';
    const bool sire = book == "140400" || book == "080400" || book == "080500";
    n.generation = sire ? '2' : '1';
    n.opportunity = sire && book != "080500" ? "02" : "00";
    return n;
}

std::vector<BookFile> writeRegisters(app::Context& ctx, const BookSettings& s, Family family,
                                     const std::string& companyName, const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<BookFile> out;
    for (auto& [book, lines] : registerRecords(ctx, s, family, companyName)) {
        const FileName n = registerFileName(s, book, !lines.empty());
        BookFile f;
        f.book = book;
        f.name = n.text();
        f.path = (fs::path(folder) / f.name).string();
        f.lines = lines.size();
        std::string bytes;
        for (const std::string& l : lines) bytes += l;
        f.error = writeWhole(f.path, bytes);
        f.written = f.error.empty();
        if (f.written) {
            FileName other = n;
            other.content = n.content == '1' ? '0' : '1';
            std::error_code ec;
            for (const std::string& name : {other.text(), other.text().substr(0, 33) + ".TXT"}) {
                const fs::path stale = fs::path(folder) / name;
                if (fs::exists(stale, ec) && fs::remove(stale, ec)) f.replaced = name;
            }
            if (family == Family::Sire) {
                const std::string zip = f.path.substr(0, f.path.size() - 4) + ".zip";
                const platform::Status st = platform::writeZip(zip, {f.path});
                if (st.ok()) {
                    f.archive = fs::path(zip).filename().string();
                    fs::remove(fs::path(folder) / (other.text().substr(0, 33) + ".zip"), ec);
                } else {
                    f.error = "no se pudo comprimir: " + st.message();
                }
            }
        }
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace sunat
