/*
 * Builds the accounting books for the tax authority from the voucher lines of a period and writes
 * each book as a text file to a folder. Books reads the period's lines month by month through
 * readMonth and converts amounts to the books' currency. It then sorts the lines into journal
 * order and gives each one a CUO and correlative. Its cash, bank, journal and chart methods turn
 * those lines and the plan and pc master tables into layout records. bookRecords gathers these
 * records under each book code, and writeBookFiles writes each book through writeWhole, then
 * removes the same book's file with the other content indicator.
 */
#include "sunat/books.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "reports/entry_names.h"
#include "reports/lines.h"
#include "store/dbf.h"
#include "store/error.h"
#include "store/fileio.h"
#include "store/store.h"
#include "sunat/ple.h"
#include "sunat/values.h"

namespace sunat {

namespace {

using store::Date;
using store::Decimal;
namespace codec = store::fieldcodec;

// One voucher line as the books use it.
struct Line {
    int month = 0;  // 0..13
    std::string t, cuenta, glosa, moneda, mpago, rut, doc, numero, tl;
    long vou = 0;
    std::uint32_t recno = 0;
    Date fecha, fechad, fechav;
    Decimal debe, haber;  // in the books' currency
    std::string cuo, correlative;
};

// Reads the lines of one month code through the order by month; with `namesOnly` only what
// names a line (month, origin, voucher, account, register mark, document).
void readMonth(app::Context& ctx, int month, char currency, std::deque<Line>& out, bool namesOnly) {
    // A default Choice with only the month number set; VoucherLines then walks that month's lines
    // through the run.
    reports::Run run(ctx, reports::Choice{});
    run.monthNumber = month;
    reports::VoucherLines lines(run);
    // Looks up a field some tables lack: a StoreError from info() becomes nullptr, and the text
    // and date helpers below then yield an empty value for it.
    auto optional = [&](const char* name) -> const store::FieldInfo* {
        try {
            return &lines.info(name);
        } catch (const store::StoreError&) {
            return nullptr;
        }
    };
    // Unlike the optional fields, a StoreError from info() for these is not caught and leaves
    // readMonth.
    const store::FieldInfo &mesv = lines.info("MESV"), &t = lines.info("T"), &vou = lines.info("VOU"),
                           &fecha = lines.info("FECHA"), &cuenta = lines.info("CUENTA"), &debe = lines.info("DEBE"),
                           &haber = lines.info("HABER"), &moneda = lines.info("MONEDA"), &tc = lines.info("TC"),
                           &glosa = lines.info("GLOSA");
    const store::FieldInfo *mpago = optional("MPAGO"), *rut = optional("RUT"), *doc = optional("DOC"),
                           *numero = optional("NUMERO"), *fechad = optional("FECHAD"), *fechav = optional("FECHAV"),
                           *tl = optional("TL");
    auto text = [](const store::FieldInfo* f, const char* rec) {
        return f ? trimmed(codec::readText(*f, rec)) : std::string();
    };
    auto date = [](const store::FieldInfo* f, const char* rec) { return f ? codec::readDate(*f, rec) : Date(); };
    lines.forEach([&](std::uint32_t recno, const char* rec) {
        Line l;
        const std::string m = trimmed(codec::readText(mesv, rec));
        // The month code is parsed from the first two characters of the trimmed MESV text, e.g.
        // "07" gives 7.
        l.month = (m[0] - '0') * 10 + (m[1] - '0');
        l.recno = recno;
        l.t = text(&t, rec);
        l.vou = static_cast<long>(codec::readNum(vou, rec).toInt());
        l.cuenta = text(&cuenta, rec);
        l.doc = text(doc, rec);
        l.numero = text(numero, rec);
        l.tl = text(tl, rec);
        // Names-only reading stops here, so the dates, texts and both amounts keep their defaults.
        if (namesOnly) {
            out.push_back(std::move(l));
            return;
        }
        l.fecha = codec::readDate(fecha, rec);
        l.glosa = text(&glosa, rec);
        l.moneda = text(&moneda, rec);
        l.mpago = text(mpago, rec);
        l.rut = text(rut, rec);
        l.fechad = date(fechad, rec);
        l.fechav = date(fechav, rec);
        const Decimal d = codec::readNum(debe, rec), h = codec::readNum(haber, rec);
        const Decimal rate = codec::readNum(tc, rec);
        // Currency '2' means books kept in dollars: dollar lines keep their amounts and others are
        // divided by the rate TC. Otherwise sol lines keep theirs and others are multiplied, e.g.
        // a 100.00 dollar line at rate 3.75 becomes 375.00.
        if (currency == '2') {
            if (l.moneda == "D") l.debe = d, l.haber = h;
            else l.debe = (d / rate).rounded(2), l.haber = (h / rate).rounded(2);  // a rate of 0 divides to 0
        } else {
            if (l.moneda == "S") l.debe = d, l.haber = h;
            else l.debe = (d * rate).rounded(2), l.haber = (h * rate).rounded(2);
        }
        out.push_back(std::move(l));
    });
}

// A voucher number in at least four digits ("%04ld").
std::string fourDigits(long v) {
    if (v < 0 || v > 9999) {
        char b[24];
        std::snprintf(b, sizeof b, "%04ld", v);
        return b;
    }
    const char d[4] = {static_cast<char>('0' + v / 1000), static_cast<char>('0' + v / 100 % 10),
                       static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
    return std::string(d, 4);
}

// The records of a master table by its key field (first record of a key wins).
struct Master {
    std::unordered_map<std::string, std::vector<std::string>> rows;
    const std::vector<std::string>* find(const std::string& key) const {
        auto it = rows.find(key);
        return it == rows.end() ? nullptr : &it->second;
    }
};

// Reads the listed fields from each record of the table under `alias`. A field the table lacks
// reads as an empty string, but the first field is the key and must exist. When `order` is given,
// it receives each stored key once, in record order.
Master readMaster(app::Context& ctx, const char* alias, const std::vector<const char*>& fields,
                  std::vector<std::string>* order = nullptr) {
    Master m;
    store::DbfFile file(ctx.store.area(alias).path(), store::OpenMode::ReadOnly, true);
    std::vector<const store::FieldInfo*> infos;
    for (const char* f : fields) {
        const int i = file.fieldIndex(f);
        infos.push_back(i < 0 ? nullptr : &file.fields()[static_cast<std::size_t>(i)]);
    }
    if (!infos[0])
        throw store::StoreError(store::ErrorKind::NoField,
                                "La tabla " + file.path() + " no tiene el campo " + fields[0]);
    const bool hide = ctx.store.settings().deletedHidden;
    std::vector<char> buffer(file.recordLength());
    const std::uint32_t n = file.recordCount(true);
    for (std::uint32_t r = 1; r <= n; ++r) {
        // When peek() gives no pointer to the record in place, the record is copied into buffer,
        // which holds one record.
        const char* rec = file.peek(r);
        if (!rec) {
            file.read(r, buffer.data());
            rec = buffer.data();
        }
        // With deleted records hidden in the settings, a record whose first byte, the delete flag,
        // is '*' is skipped.
        if (hide && rec[0] == '*') continue;
        std::vector<std::string> row;
        for (const store::FieldInfo* i : infos) row.push_back(i ? trimmed(codec::readText(*i, rec)) : std::string());
        // Records with an empty key, and every later record of a key already seen, are dropped.
        if (row[0].empty() || m.rows.count(row[0])) continue;
        if (order) order->push_back(row[0]);
        m.rows.emplace(row[0], std::move(row));
    }
    return m;
}

// The identity document of a counterparty for the books: type and number, both empty when
// it has none that fits the authority's tables.
std::pair<std::string, std::string> identity(const Master& pc, const std::string& rut) {
    if (rut.empty()) return {};
    std::string type, number = rut;
    // Without a pc row the rut itself is the number; a row's TDOC gives the type, and a non-empty
    // CODIGO replaces the number.
    if (const auto* row = pc.find(rut)) {
        type = (*row)[1];
        if (!(*row)[2].empty()) number = (*row)[2];
    }
    // A rut with no stored type is taken as a RUC, type "6", when rucProblem finds nothing wrong
    // with it.
    if (type.empty() && rucProblem(rut).empty()) type = "6";
    // From here every check must pass or both parts are dropped: the type must be in the IdType
    // table, a type 6 number must pass the RUC check, and a type 1 number must be exactly eight
    // digits, so seven digits give an empty pair. The number must also come through fit() to 15
    // characters unchanged.
    if (!inTable(Kind::IdType, type)) return {};
    if (type == "6" && !rucProblem(number).empty()) return {};
    if (type == "1" && (number.size() != 8 || number.find_first_not_of("0123456789") != std::string::npos)) return {};
    if (fit(Kind::IdNumber, 15, number) != number) return {};
    return {type, number};
}

class Books {
public:
    // With `namesOnly` the lines are read only as far as named() needs them, for named() alone.
    Books(app::Context& ctx, const BookSettings& s, bool namesOnly = false) : s_(s) {
        // January also reads month 0 and December month 13: period 1 reads months 0 and 1, 12
        // reads 12 and 13, and 5 reads only 5.
        const int first = s.month == 1 ? 0 : s.month, last = s.month == 12 ? 13 : s.month;
        for (int m = first; m <= last; ++m) readMonth(ctx, m, s.currency, lines_, namesOnly);
        if (!namesOnly) {
            // The plan's keys are kept in record order in chart_ for chart(). Names-only reading
            // skips both masters, since named() uses neither.
            plan_ = readMaster(ctx, "plan", {"CUENTA", "NOMBRE", "BANCOEF", "BCTACTE"}, &chart_);
            pc_ = readMaster(ctx, "pc", {"RUT", "TDOC", "CODIGO", "RS"});
        }
        // The year, the two-digit month and "00".
        period_ = std::to_string(s.year) + twoDigits(s.month) + "00";
        // The day before the first of the next month; December rolls over to January of the next
        // year, giving December's last day.
        lastDay_ = Date::fromYmd(s.month == 12 ? s.year + 1 : s.year, s.month == 12 ? 1 : s.month + 1, 1)->addDays(-1);
        // name() must run after every month is read, because it takes pointers into the finished
        // lines_ and sorts them.
        name();
    }

    // One record for each line in journal order that has a nonzero amount. Each record holds the
    // account, currency code, counterparty identity, document, dates, glosa, debit, credit and a
    // closing "1"; the empty() calls leave layout fields blank.
    std::vector<std::string> journal(const Layout& layout) const {
        std::vector<std::string> out;
        for (const Line* l : journalOrder_) {
            if (l->debe.isZero() && l->haber.isZero()) continue;
            Record r(layout);
            opening(r, *l).text(l->cuenta).empty().empty().text(currency(*l));
            auto [type, number] = identity(pc_, l->rut);
            r.text(type).text(number);
            document(r, *l);
            r.date(l->fecha).date(l->fechav).date(operationDate(*l)).text(glosa(*l)).empty();
            r.amount(l->debe).amount(l->haber).empty().text("1");
            out.push_back(r.line());
        }
        return out;
    }

    // The lines of accounts starting with "101", laid out like journal() but without the
    // counterparty identity fields.
    std::vector<std::string> cash(const Layout& layout) const {
        std::vector<std::string> out;
        for (const Line* l : byAccount("101")) {
            Record r(layout);
            opening(r, *l).text(l->cuenta).empty().empty().text(currency(*l));
            document(r, *l);
            r.date(l->fecha).date(l->fechav).date(operationDate(*l)).text(glosa(*l)).empty();
            r.amount(l->debe).amount(l->haber).empty().text("1");
            out.push_back(r.line());
        }
        return out;
    }

    // The lines of accounts starting with "104"; the bank code and account number come from the
    // plan row's BANCOEF and BCTACTE.
    std::vector<std::string> bank(const Layout& layout) const {
        std::vector<std::string> out;
        for (const Line* l : byAccount("104")) {
            Record r(layout);
            opening(r, *l);
            std::string bank, account;
            if (const auto* row = plan_.find(l->cuenta)) bank = (*row)[2], account = (*row)[3];
            // Bank code "99" writes "-" in place of the account number.
            r.text(bank).text(bank == "99" ? std::string("-") : account).date(l->fecha);
            // A line with no payment method writes "999".
            r.text(l->mpago.empty() ? std::string("999") : l->mpago).text(glosa(*l));
            auto [type, number] = identity(pc_, l->rut);
            std::string name = "-";
            // The counterparty name is RS from pc. It is written only when the identity is usable
            // and RS fits as text of 200; otherwise "-" is written, as it is for type and number
            // when identity() gives none.
            if (const auto* row = pc_.find(l->rut); row && !type.empty() && !fit(Kind::Text, 200, (*row)[3]).empty())
                name = (*row)[3];
            r.text(type.empty() ? "-" : type).text(type.empty() ? "-" : number).text(type.empty() ? "-" : name);
            // The transaction number is NUMERO fitted to 20 alphanumerics, falling back to the
            // line's CUO when nothing fits.
            const std::string transaction = fit(Kind::Alnum, 20, l->numero);
            r.text(transaction.empty() ? l->cuo : transaction);
            r.amount(l->debe).amount(l->haber).text("1");
            out.push_back(r.line());
        }
        return out;
    }

    // Every account of the chart of three characters or more, in account order.
    std::vector<std::string> chart(const Layout& layout) const {
        std::vector<std::string> accounts;
        for (const std::string& a : chart_)
            if (a.size() >= 3) accounts.push_back(a);
        // chart_ is in the plan's record order, so the sort is what gives account order.
        std::sort(accounts.begin(), accounts.end());
        std::vector<std::string> out;
        // Unlike period_, the chart's period ends in "01".
        const std::string period = std::to_string(s_.year) + twoDigits(s_.month) + "01";
        for (const std::string& a : accounts) {
            Record r(layout);
            // Every key in chart_ was stored in plan_ by readMaster, so find() here always gives a
            // row.
            const std::string& name = (*plan_.find(a))[1];
            r.text(period).text(a).text(name.empty() ? a : name).text(s_.chartCode).empty().empty().empty().text("1");
            out.push_back(r.line());
        }
        return out;
    }

    // Each line in journal order that passes `keep`, or every line when `keep` is empty. It also
    // works on a names-only Books, as it reads no amounts or masters.
    std::vector<NamedLine> named(const LineFilter& keep) const {
        std::vector<NamedLine> out;
        for (const Line* l : journalOrder_)
            if (!keep || keep(l->month, l->tl, l->cuenta))
                out.push_back(
                    NamedLine{l->month, l->t, l->cuenta, l->tl, l->doc, l->numero, l->vou, l->cuo, l->correlative});
        return out;
    }

private:
    // Sorts the lines into journal order and names each one (CUO and correlative), as the
    // legal-format prints name them (reports/entry_names.h).
    void name() {
        for (const Line& l : lines_) journalOrder_.push_back(&l);
        // the journal order of reports::JournalKey, without copying the origins
        std::stable_sort(journalOrder_.begin(), journalOrder_.end(), [](const Line* a, const Line* b) {
            // recno breaks ties, so the lines of one voucher stay in record order.
            return std::tie(a->month, a->t, a->vou, a->recno) < std::tie(b->month, b->t, b->vou, b->recno);
        });
        reports::EntryNamer namer;
        for (const Line* c : journalOrder_) {
            // journalOrder_ holds const pointers, but they point into lines_, a member this object
            // owns.
            Line& l = const_cast<Line&>(*c);
            // The namer sees the lines in journal order, so each name follows from the line's
            // position in it; changing the sort changes the names.
            reports::EntryName n = namer.next(l.month, l.t, l.vou);
            l.cuo = std::move(n.cuo);
            l.correlative = std::move(n.correlative);
        }
    }

    // The lines of the accounts that begin with `prefix`, in the order month, account,
    // origin, voucher; the lines with both amounts zero left out.
    std::vector<const Line*> byAccount(const std::string& prefix) const {
        std::vector<const Line*> v;
        for (const Line* l : journalOrder_)
            if (l->cuenta.rfind(prefix, 0) == 0 && !(l->debe.isZero() && l->haber.isZero())) v.push_back(l);
        // A stable sort of the journal order, so within one month and account the lines keep their
        // origin, voucher and record order.
        std::stable_sort(v.begin(), v.end(), [](const Line* a, const Line* b) {
            return std::tie(a->month, a->cuenta) < std::tie(b->month, b->cuenta);
        });
        return v;
    }

    // Every book record starts with the period, the CUO and the correlative.
    Record& opening(Record& r, const Line& l) const { return r.text(period_).text(l.cuo).text(l.correlative); }

    std::string currency(const Line& l) const {
        if (l.moneda == "S") return "PEN";
        if (l.moneda == "D") return "USD";
        // A line in neither currency takes the books' currency.
        return s_.currency == '2' ? "USD" : "PEN";
    }

    // Voucher type, series and number of the line's document; type "00" and the voucher
    // number when it has none.
    void document(Record& r, const Line& l) const {
        std::string type = inTable(Kind::VoucherType, l.doc) ? l.doc : "00";
        std::string series, number = l.numero;
        // A number such as "F001-123" splits at its first dash into series "F001" and number
        // "123".
        if (const std::size_t dash = number.find('-'); dash != std::string::npos) {
            series = number.substr(0, dash);
            number = number.substr(dash + 1);
        }
        // When the number part does not fit as 20 alphanumerics, the series is dropped and the
        // voucher number is written instead.
        if (fit(Kind::Alnum, 20, number).empty()) {
            series.clear();
            number = std::to_string(l.vou);
        }
        r.text(type).text(series).text(number);
    }

    Date operationDate(const Line& l) const {
        // FECHAD is used only when it is set and not after the period's last day.
        if (!l.fechad.isEmpty() && l.fechad <= lastDay_) return l.fechad;
        return l.fecha;
    }

    static std::string glosa(const Line& l) {
        // A glosa that fit() reduces to nothing is written as "-"; any other glosa is written as
        // stored, not fitted.
        return fit(Kind::Text, 200, l.glosa).empty() ? std::string("-") : l.glosa;
    }

    const BookSettings& s_;
    std::deque<Line> lines_;  // a deque: the journal order points into it as it grows
    std::vector<const Line*> journalOrder_;
    Master plan_, pc_;
    std::vector<std::string> chart_;
    std::string period_;
    Date lastDay_;
};

}  // namespace

// Builds every book from one Books read, each under its book code. Journal setting '2' picks the
// 050200 journal and 050400 chart, and any other value picks 050100 and 050300. Book 060100 reuses
// the journal records under its own layout.
std::vector<std::pair<std::string, std::vector<std::string>>> bookRecords(app::Context& ctx, const BookSettings& s) {
    Books b(ctx, s);
    // layoutFor's pointer is dereferenced unchecked, so each code used here needs a layout.
    auto layout = [](const char* book) -> const Layout& { return *layoutFor(book); };
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    out.emplace_back("010100", b.cash(layout("010100")));
    out.emplace_back("010200", b.bank(layout("010200")));
    const char* journal = s.journal == '2' ? "050200" : "050100";
    const char* chart = s.journal == '2' ? "050400" : "050300";
    out.emplace_back(journal, b.journal(layout(journal)));
    out.emplace_back(chart, b.chart(layout(chart)));
    out.emplace_back("060100", b.journal(layout("060100")));
    return out;
}

std::vector<NamedLine> namedLines(app::Context& ctx, const BookSettings& s, const LineFilter& keep) {
    // The naming fields and the sort are the same as in bookRecords, so the CUOs and correlatives
    // match for the same settings and data.
    return Books(ctx, s, true).named(keep);
}

// Writes `bytes` to a new temporary file, syncs it and renames it over `path`. Returns an empty
// string on success, or the reason for the failing step after removing the temporary file.
std::string writeWhole(const std::string& path, const std::string& bytes) {
    // a name of this writer's own: two stations (or two runs of one) never share it
    static std::atomic<unsigned> runs{0};
    const std::string temporary =
        path + "." + std::to_string(::getpid()) + "-" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007) + "-" +
        std::to_string(++runs) + ".tmp";
    // O_EXCL fails rather than reuse a temporary file that already exists.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return store::fileio::reason(errno);
    // Empty content skips the write and still produces an empty file.
    bool ok = bytes.empty() || store::fileio::writeAll(fd, bytes.data(), bytes.size(), 0);
    ok = ok && store::fileio::syncData(fd);
    // errno is saved before close(), which can change it, so a failed write or sync reports its
    // own reason.
    const int err = errno;
    ok = ::close(fd) == 0 && ok;
    // rename() replaces any file at `path` in one step, so readers see either the old content or
    // the new.
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return {};
    const std::string why = store::fileio::reason(ok ? errno : err);
    ::unlink(temporary.c_str());
    return why;
}

namespace {
// The identity type a document number without a stored type reads as: 11 digits a RUC, 8 a DNI.
std::string typeOf(const std::string& number) {
    const bool digitsOnly = allDigits(number);
    if (digitsOnly && number.size() == 11) return "6";
    if (digitsOnly && number.size() == 8) return "1";
    return "0";
}
}  // namespace

Counterparties::Counterparties(app::Context& ctx) {
    const Master pc = readMaster(ctx, "pc", {"RUT", "TDOC", "CODIGO", "RS"});
    for (const auto& [rut, row] : pc.rows) {
        Party p;
        // The number is CODIGO when set, else the key RUT; the type is TDOC when set, else typeOf
        // of that number.
        p.number = row[2].empty() ? rut : row[2];
        p.type = row[1].empty() ? typeOf(p.number) : row[1];
        p.name = row[3];
        parties_.emplace(rut, std::move(p));
    }
}

Counterparties::Party Counterparties::stored(const std::string& rut) const {
    auto it = parties_.find(rut);
    if (it != parties_.end()) return it->second;
    // A rut not in pc is its own number, with a type from typeOf and no name.
    return Party{typeOf(rut), rut, ""};
}

std::vector<BookFile> writeBookFiles(const std::vector<std::pair<std::string, std::vector<std::string>>>& books,
                                     const FileName& frame, const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<BookFile> out;
    for (const auto& [book, lines] : books) {
        FileName n = frame;
        n.book = book;
        // The content indicator in the file name is '0' for a book with no records and '1'
        // otherwise.
        n.content = lines.empty() ? '0' : '1';
        BookFile f;
        f.book = book;
        f.name = n.text();
        f.path = (fs::path(folder) / f.name).string();
        f.lines = lines.size();
        std::string bytes;
        // The lines are joined with nothing added between them.
        for (const std::string& l : lines) bytes += l;
        f.error = writeWhole(f.path, bytes);
        // A failed write leaves written false and its reason in error, and no other file is
        // removed.
        f.written = f.error.empty();
        if (f.written) {
            // the same book and period with the other content indicator is out of date now
            FileName other = n;
            other.content = n.content == '1' ? '0' : '1';
            std::error_code ec;
            // Both the full name and its first 33 characters plus ".TXT" are tried. replaced holds
            // the last name removed, and filesystem errors are absorbed by ec.
            for (const std::string& name : {other.text(), other.text().substr(0, 33) + ".TXT"}) {
                const fs::path stale = fs::path(folder) / name;
                if (fs::exists(stale, ec) && fs::remove(stale, ec)) f.replaced = name;
            }
        }
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<BookFile> writeBooks(app::Context& ctx, const BookSettings& s, const std::string& folder) {
    // Only the fields shared by all books are set here; writeBookFiles fills in the book code and
    // content indicator for each book.
    FileName n;
    n.ruc = s.ruc;
    n.year = s.year;
    n.month = s.month;
    n.operation = s.operation;
    n.currency = s.currency;
    return writeBookFiles(bookRecords(ctx, s), n, folder);
}

}  // namespace sunat
