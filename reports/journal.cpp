#include "reports/journal.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "app/company.h"
#include "app/month.h"
#include "app/strings.h"
#include "masters/origins.h"
#include "reports/entry_names.h"
#include "reports/lines.h"
#include "store/expr.h"
#include "ui/backend.h"
#include "ui/text.h"

namespace reports {

using store::Decimal;
using store::Value;

namespace {

const char* const kAmount = "@Z 9999,999,999.99";
const char* const kDate = "99/99/99";

// The fields a journal row copies from its voucher line as they are stored.
const char* const kCopied[] = {"MESV",   "T",      "VOU",    "CUENTA", "GLOSA", "MONEDA", "TC",      "FECHA", "DOC",
                               "NUMERO", "FECHAD", "FECHAV", "RUT",    "FE",    "RTDOC",  "RNUMERO", "RFECHA"};

// The names of the codes a field of the lines holds (accounts, counterparties, origins), each
// laid out once as the row's field takes it, found again by the code's bytes: a name is looked
// up once a code, not once a line. Codes up to 16 characters (longer ones are looked up each
// time).
class RowNames {
public:
    using Look = std::function<const std::string&(std::string_view)>;

    RowNames(const store::FieldInfo& code, const store::FieldInfo& out, Look look)
        : code_(code), out_(out), look_(std::move(look)) {
        out_.offset = 0;
        slots_.assign(64, Slot{});
    }

    // The name of the line's code, out_.length bytes.
    const char* of(const char* record) {
        const char* c = record + code_.offset;
        if (code_.length > 16) return render(look_(std::string_view(c, code_.length)));
        std::uint64_t a = 0, b = 0;
        const std::size_t n = code_.length;
        std::memcpy(&a, c, n < 8 ? n : 8);
        if (n > 8) std::memcpy(&b, c + 8, n - 8);
        if (last_ != nullptr && last_->a == a && last_->b == b) return names_.data() + last_->at;
        std::size_t i = hash(a, b) & (slots_.size() - 1);
        for (;; i = (i + 1) & (slots_.size() - 1)) {
            Slot& s = slots_[i];
            if (!s.used) break;
            if (s.a == a && s.b == b) {
                last_ = &s;
                return names_.data() + s.at;
            }
        }
        // A code not met before: its name looked up and laid out.
        render(look_(std::string_view(c, n)));
        const std::size_t at = names_.size();
        names_.insert(names_.end(), laid_.begin(), laid_.end());
        slots_[i] = Slot{a, b, at, true};
        last_ = &slots_[i];
        if (++used_ * 2 > slots_.size()) grow();
        return names_.data() + at;
    }

private:
    struct Slot {
        std::uint64_t a = 0, b = 0;
        std::size_t at = 0;  // where its laid-out name starts in names_
        bool used = false;
    };

    static std::size_t hash(std::uint64_t a, std::uint64_t b) {
        const std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
        return static_cast<std::size_t>(h ^ h >> 29);
    }

    const char* render(const std::string& name) {
        laid_.assign(out_.length, ' ');
        store::fieldcodec::writeText(out_, laid_.data(), name);
        return laid_.data();
    }

    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.size() * 2, Slot{});
        for (const Slot& s : old) {
            if (!s.used) continue;
            std::size_t i = hash(s.a, s.b) & (slots_.size() - 1);
            while (slots_[i].used) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = s;
        }
        last_ = nullptr;
    }

    const store::FieldInfo code_;
    store::FieldInfo out_;  // its layout, at offset 0
    Look look_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    const Slot* last_ = nullptr;
    std::vector<char> names_;  // the laid-out names one after the other
    std::string laid_;
};

// An amount field read as its whole units when it holds what the store writes for a number
// ("  -1234.50": blanks, a sign for a number below zero, the digits without leading zeros, the
// point and the field's decimals); false otherwise (the general reading then applies).
bool plainUnits(const store::FieldInfo& f, const char* record, std::int64_t& units) {
    const char* p = record + f.offset;
    const char* end = p + f.length;
    for (std::uint64_t w; end - p >= 8 && (std::memcpy(&w, p, 8), w == 0x2020202020202020ull);) p += 8;
    while (p < end && *p == ' ') ++p;
    const bool neg = p < end && *p == '-';
    if (neg) ++p;
    const char* digits = p;
    std::int64_t v = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) v = v * 10 + (*p - '0');
    if (p == digits || (*digits == '0' && p - digits > 1)) return false;
    if (f.decimals > 0) {
        if (p == end || *p != '.' || end - p != f.decimals + 1) return false;
        for (++p; p < end; ++p) {
            if (*p < '0' || *p > '9') return false;
            v = v * 10 + (*p - '0');
        }
    }
    if (p != end || (neg && v == 0)) return false;
    units = neg ? -v : v;
    return true;
}

// An amount field with the text of a zero as the store writes it ("     0.00"), recognised
// at once (most lines carry one), the others read by plainUnits.
class AmountField {
public:
    explicit AmountField(const store::FieldInfo& f) : f_(f), zero_(f.length, ' ') {
        const std::string z = f.decimals > 0 ? "0." + std::string(static_cast<std::size_t>(f.decimals), '0') : "0";
        if (z.size() <= zero_.size()) zero_.replace(zero_.size() - z.size(), z.size(), z);
    }
    bool units(const char* record, std::int64_t& units) const {
        if (std::memcmp(record + f_.offset, zero_.data(), f_.length) == 0) {
            units = 0;
            return true;
        }
        return plainUnits(f_, record, units);
    }

private:
    const store::FieldInfo& f_;
    std::string zero_;
};

// Appends one row per voucher line to tmplda or tmpldo: the line's fields, its amounts in
// the report's currency (added to W_TD and W_TH) and the looked-up names. The line is read
// where it lies (a record of the voucher lines' layout, given by `info`) and copied once into
// the row; an amount the report's currency takes as it is stored is copied as it stands. The
// totals are complete once finish() has been called.
class LineRows {
public:
    template <class Info>
    LineRows(Run& run, Info&& info)
        : run_(run),
          out_(*run.rows),
          names_(run.ctx.store),
          accounts_(info("CUENTA"), out_.info(out_.field("NOMBRE")),
                    [this](std::string_view c) -> const std::string& { return names_.account(c); }),
          counterparties_(info("RUT"), out_.info(out_.field("RS")),
                          [this](std::string_view c) -> const std::string& { return names_.counterparty(c); }) {
        std::vector<std::pair<const store::FieldInfo*, int>> copied;
        for (const char* f : kCopied) copied.emplace_back(&info(f), out_.field(f));
        copies_ = out_.copies(copied);
        debe_ = &info("DEBE");
        haber_ = &info("HABER");
        moneda_ = &info("MONEDA");
        tc_ = &info("TC");
        t_ = &info("T");
        outDebe_ = out_.field("DEBE");
        outHaber_ = out_.field("HABER");
        outNombre_ = out_.field("NOMBRE");
        outRs_ = out_.field("RS");
        auto same = [](const store::FieldInfo& a, const store::FieldInfo& b) {
            return a.type == store::Type::Num && b.type == store::Type::Num && a.length == b.length &&
                   a.decimals == b.decimals && a.length <= 18;
        };
        asStored_ = same(*debe_, out_.info(outDebe_)) && same(*haber_, out_.info(outHaber_)) &&
                    debe_->decimals == haber_->decimals;
        debeUnits_.emplace(*debe_);
        haberUnits_.emplace(*haber_);
    }

    void add(const char* record, std::uint32_t recno = 0) {
        using store::fieldcodec::readNum;
        using store::fieldcodec::readText;
        const int currency = run_.choice.currency;
        const std::string_view moneda = readText(*moneda_, record);
        const bool converted = convertsAmounts(currency, moneda);
        std::int64_t d = 0, h = 0, sumDebe = 0, sumHaber = 0;
        out_.start();
        out_.copy(copies_, record);
        if (asStored_ && !converted && debeUnits_->units(record, d) && haberUnits_->units(record, h) &&
            !__builtin_add_overflow(sumDebe_, d, &sumDebe) && !__builtin_add_overflow(sumHaber_, h, &sumHaber)) {
            sumDebe_ = sumDebe;
            sumHaber_ = sumHaber;
            out_.raw(outDebe_, record + debe_->offset);
            out_.raw(outHaber_, record + haber_->offset);
        } else {
            Amounts a = inCurrency(currency, moneda, readNum(*debe_, record), readNum(*haber_, record),
                                   convertsAmounts(currency, moneda) ? readNum(*tc_, record) : Decimal(0));
            run_.ctx.W_TD += a.debe;
            run_.ctx.W_TH += a.haber;
            out_.number(outDebe_, a.debe);
            out_.number(outHaber_, a.haber);
        }
        out_.raw(outNombre_, accounts_.of(record));
        out_.raw(outRs_, counterparties_.of(record));
        if (origins_) out_.raw(outTonom_, origins_->of(record));
        if (entries_) {
            auto it = entries_->find(recno);
            if (it != entries_->end()) {
                out_.text(outCuo_, it->second.cuo);
                out_.text(outCorrel_, it->second.correlative);
            }
            // the register the line was entered for (table 8 of the authority): 8 purchases, 14 sales
            const std::string_view book = readText(*tl_, record);
            out_.text(outLibro_, book == "C" ? "8" : book == "V" ? "14" : "");
        }
        out_.add();
    }

    LineRows(const LineRows&) = delete;
    LineRows& operator=(const LineRows&) = delete;

    // The current line of the voucher lines' work area.
    void add(const store::WorkArea& vou, store::Field any) {
        add(vou.text(any).data() - vou.info(any).offset, vou.recno());
    }

    // The legal journal names each line (by its record number) by its entry's CUO and
    // correlative; `tl` is the lines' field TL.
    void withEntryNames(const std::unordered_map<std::uint32_t, EntryName>* names, const store::FieldInfo& tl) {
        entries_ = names;
        outCuo_ = out_.field("CUO");
        outCorrel_ = out_.field("CORREL");
        outLibro_ = out_.field("LIBRO");
        tl_ = &tl;
    }

    // tmplda also names the origin.
    void withOriginName() {
        outTonom_ = out_.field("TONOM");
        origins_.emplace(*t_, out_.info(outTonom_),
                         [this](std::string_view c) -> const std::string& { return names_.origin(c); });
    }

    // The amounts copied as stored added to W_TD and W_TH.
    void finish() { settle(); }

private:
    void settle() {
        run_.ctx.W_TD += Decimal::fromUnits(sumDebe_, debe_->decimals);
        run_.ctx.W_TH += Decimal::fromUnits(sumHaber_, haber_->decimals);
        sumDebe_ = sumHaber_ = 0;
    }

    Run& run_;
    WorkRows& out_;
    Names names_;
    RowNames accounts_, counterparties_;
    std::optional<RowNames> origins_;
    WorkRows::Copies copies_;
    const store::FieldInfo *debe_, *haber_, *moneda_, *tc_, *t_, *tl_ = nullptr;
    int outDebe_ = -1, outHaber_ = -1, outNombre_ = -1, outRs_ = -1, outTonom_ = -1, outCuo_ = -1, outCorrel_ = -1,
        outLibro_ = -1;
    const std::unordered_map<std::uint32_t, EntryName>* entries_ = nullptr;
    bool asStored_ = false;
    std::optional<AmountField> debeUnits_, haberUnits_;
    std::int64_t sumDebe_ = 0, sumHaber_ = 0;  // units of the amounts copied as stored
};

// The layout of the voucher lines' work area, field by name.
auto areaInfo(const store::WorkArea& vou) {
    return [&vou](const char* name) -> const store::FieldInfo& { return vou.info(vou.field(name)); };
}

// The analytic journal read where the lines lie (reports/lines.h): the lines of the run's
// months handed over by VoucherLines (the month's through its order, the year's in one pass
// over the file), put in the order of the company's order 1, mesv+t+str(vou,4) (its key
// worked out from the record, lines of one key in record order, as the order keeps them),
// and each read again for its row. The lines are those the walk of order 1 lists: of the
// month, or, accumulated, every line whose month code sorts up to the run's. A line another
// workstation deleted, or moved to another voucher or month, between the pass and its row is
// left out; lines appended after the pass began are not seen (as in the ledger). False,
// having done nothing, when the company's order 1 or the fields are not those, for the
// walk through the work area to make the book.
class JournalOrder {
public:
    static bool applies(const store::WorkArea& vou) {
        if (vou.orderCount() < 1 || !vou.orderFor(1).empty()) return false;
        std::string key;
        for (char c : vou.orderKey(1))
            if (c != ' ') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return key == "mesv+t+str(vou,4)";
    }

    explicit JournalOrder(VoucherLines& lines)
        : mesv_(lines.info("MESV")), t_(lines.info("T")), vou_(lines.info("VOU")) {}

    bool fits() const {
        return mesv_.type == store::Type::Char && mesv_.length == 2 && t_.type == store::Type::Char && t_.length == 2 &&
               vou_.type == store::Type::Num;
    }

    // The line's key in order 1 (its eight characters as one number that sorts as they do).
    std::uint64_t key(const char* rec) const {
        const char* m = rec + mesv_.offset;
        const char* t = rec + t_.offset;
        std::uint64_t k = static_cast<std::uint64_t>(static_cast<unsigned char>(m[0])) << 56 |
                          static_cast<std::uint64_t>(static_cast<unsigned char>(m[1])) << 48 |
                          static_cast<std::uint64_t>(static_cast<unsigned char>(t[0])) << 40 |
                          static_cast<std::uint64_t>(static_cast<unsigned char>(t[1])) << 32;
        const char* v = rec + vou_.offset;
        if (vou_.length == 4 && vou_.decimals == 0 && stored(v)) {
            return k | static_cast<std::uint64_t>(static_cast<unsigned char>(v[0])) << 24 |
                   static_cast<std::uint64_t>(static_cast<unsigned char>(v[1])) << 16 |
                   static_cast<std::uint64_t>(static_cast<unsigned char>(v[2])) << 8 | static_cast<unsigned char>(v[3]);
        }
        const std::string s = store::strOf(store::fieldcodec::readNum(vou_, rec), 4, 0);
        return k | VoucherLines::key(s, 4);
    }

private:
    // Are the four characters of a whole number's field what STR(n, 4) gives for it (blanks,
    // a sign, digits)?
    static bool stored(const char* v) {
        int i = 0;
        while (i < 4 && v[i] == ' ') ++i;
        if (i < 3 && v[i] == '-') ++i;
        if (i == 4) return false;
        for (; i < 4; ++i)
            if (v[i] < '0' || v[i] > '9') return false;
        return true;
    }

    const store::FieldInfo &mesv_, &t_, &vou_;
};

bool analyticByRecords(Run& run) {
    if (!JournalOrder::applies(run.ctx.store.area("vou"))) return false;
    VoucherLines lines(run);
    JournalOrder order(lines);
    if (!order.fits()) return false;
    const std::string_view month = run.month;
    const bool accumulated = run.accumulated();
    const store::FieldInfo& mesv = lines.info("MESV");
    // The lines gathered by month and origin (the key's first four characters: few groups),
    // each group in record order; a group whose voucher numbers do not already rise with the
    // record numbers is sorted on them, keeping record order within a voucher.
    struct Entry {
        std::uint64_t key;
        std::uint32_t recno;
    };
    std::map<std::uint32_t, std::vector<Entry>> groups;
    std::uint32_t lastGroup = 0;
    std::vector<Entry>* group = nullptr;
    lines.forEachListed([&](std::uint32_t r, const char* rec) {
        const std::string_view m = VoucherLines::text(mesv, rec);
        if (accumulated ? m > month : m != month) return;
        const std::uint64_t k = order.key(rec);
        const auto g = static_cast<std::uint32_t>(k >> 32);
        if (!group || g != lastGroup) {
            group = &groups[g];
            lastGroup = g;
        }
        group->push_back({k, r});
    });
    auto byKey = [](const Entry& a, const Entry& b) { return a.key < b.key; };
    for (auto& [g, entries] : groups)
        if (!std::is_sorted(entries.begin(), entries.end(), byKey))
            std::stable_sort(entries.begin(), entries.end(), byKey);
    if (run.afterFirstPass) run.afterFirstPass();
    LineRows rows(run, [&lines](const char* name) -> const store::FieldInfo& { return lines.info(name); });
    rows.withOriginName();
    for (const auto& [g, entries] : groups)
        for (const Entry& e : entries) {
            const char* rec = lines.stillAsPassed(e.recno, static_cast<std::uint16_t>(e.key >> 48));
            if (rec && order.key(rec) == e.key) rows.add(rec);
        }
    rows.finish();
    return true;
}

std::string journalTitle(const Run& run) {
    if (run.dollars())
        return std::string("LIBRO DIARIO DOLARES ") + (run.accumulated() ? "AL MES DE " : "DEL MES DE ") +
               run.monthName;
    return "LIBRO DIARIO " + run.localCurrency() + run.periodText();
}

std::string originTitle(const Run& run) {
    std::string origin = originText(run.ctx, run.choice.origin);
    if (run.dollars())
        return "LIBRO " + origin + " DOLARES " + (run.accumulated() ? "AL MES DE " : "DEL MES DE ") + run.monthName;
    return "LIBRO " + origin + " " + run.localCurrency() + run.periodText();
}

std::vector<ScreenColumn> lineColumns(bool byOrigin) {
    ScreenColumn first = byOrigin ? ScreenColumn{"Mes", "MESV"} : ScreenColumn{"O.", "T"};
    return {first,
            {"Vou", "VOU", "@Z 9999"},
            {"Cuenta", "CUENTA"},
            {"Descripción", "NOMBRE"},
            {"Débito", "DEBE", kAmount, ui::Align::Right},
            {"Crédito", "HABER", kAmount, ui::Align::Right},
            {"M", "MONEDA"},
            {"T/C", "TC", "99.999", byOrigin ? ui::Align::Right : ui::Align::Auto},
            {"Fecha", "FECHA", kDate},
            {"Concepto", "GLOSA"},
            {"Código", "RUT"},
            {"Razón Social", "RS"},
            {"Doc", "DOC"},
            {byOrigin ? "Número" : "Numero", "NUMERO"},
            {"F.Emisión", "FECHAD", kDate},
            {"F.Vencimiento", "FECHAV", kDate}};
}

std::vector<output::ExportColumn> lineExport(const char* monthHeading) {
    using output::fieldColumn;
    return {fieldColumn(monthHeading, "MESV"),
            fieldColumn("O.", "T", 5),
            fieldColumn("Vou.", "VOU", 6),
            fieldColumn("Cuenta", "CUENTA"),
            fieldColumn("Nombre Cta", "NOMBRE", 35),
            fieldColumn("Monto Debe", "DEBE"),
            fieldColumn("Monto Haber", "HABER"),
            fieldColumn("M.", "MONEDA", 3),
            fieldColumn("T/C", "TC", 6),
            fieldColumn("Fecha", "FECHA"),
            fieldColumn("Glosa", "GLOSA", 35),
            fieldColumn("R.U.C.", "RUT"),
            fieldColumn("Razon Social", "RS", 35),
            fieldColumn("Doc", "DOC", 5),
            fieldColumn("Numero", "NUMERO"),
            fieldColumn("Fecha Doc", "FECHAD"),
            fieldColumn("Fecha Venc", "FECHAV"),
            fieldColumn("F.Efectivo", "FE"),
            fieldColumn("R.Doc", "RTDOC"),
            fieldColumn("R.Numero", "RNUMERO"),
            fieldColumn("R.Fecha", "RFECHA")};
}

std::vector<TotalField> journalTotals() {
    return {{173, [](const Run& r) { return r.ctx.W_TD; }}, {174, [](const Run& r) { return r.ctx.W_TH; }}};
}

// The forms with one row per voucher line: analytic (tmplda) and by origin (tmpldo).
Declaration lineJournal(bool byOrigin) {
    Declaration d;
    d.caption = "LIBRO DIARIO";
    d.workTable = byOrigin ? "tmpldo" : "tmplda";
    d.compute = byOrigin ? CALLDO : CALLD;
    d.bulk = true;
    d.title = byOrigin ? originTitle : journalTitle;
    d.columns = lineColumns(byOrigin);
    d.totalsLabel = "TOTALES";
    d.totals = journalTotals();
    d.templateName = byOrigin ? "icdor" : "icdan";
    d.titles = [byOrigin](const Run& r) {
        return std::array<std::string, 3>{" ", byOrigin ? originText(r.ctx, r.choice.origin) : " ", r.currencyName()};
    };
    d.exportFile = byOrigin ? "DIARIO_O.xls" : "DIARIO_A.xls";
    d.exportColumns = lineExport(byOrigin ? "Mesv" : "Mes");
    return d;
}

Declaration makeSummary() {
    Declaration d;
    d.caption = "LIBRO DIARIO";
    d.workTable = "tmpldr";
    d.index = "tmp";
    d.indexKey = "t+cuenta";
    d.compute = CALLDR;
    d.bulk = true;
    d.title = journalTitle;
    d.columns = {{"O.", "T"},
                 {"Mes", "MESV"},
                 {"Cuenta", "CUENTA"},
                 {"Descripción", "NOMBRE"},
                 {"Débito", "DEBE", kAmount, ui::Align::Right},
                 {"Crédito", "HABER", kAmount, ui::Align::Right},
                 {"", "", "", ui::Align::Auto, [](store::WorkArea&) { return Value(std::string()); }}};
    d.totalsLabel = "TOTALES";
    d.totals = journalTotals();
    d.templateName = "icdre";
    d.titles = [](const Run& r) { return std::array<std::string, 3>{" ", " ", r.currencyName()}; };
    d.exportFile = "DIARIO_R.xls";
    using output::fieldColumn;
    d.exportColumns = {fieldColumn("Origen", "T"),        fieldColumn("mesv", "MESV"),
                       fieldColumn("Cuenta", "CUENTA"),   fieldColumn("Nombre Cta", "NOMBRE", 35),
                       fieldColumn("Monto Debe", "DEBE"), fieldColumn("Monto Haber", "HABER")};
    return d;
}

// Positions the voucher lines for a walk up to the run's month: the first line of the
// month, or of the year when accumulated.
store::WorkArea& linesFrom(Run& run, int order) {
    store::WorkArea& vou = run.ctx.store.area("vou");
    vou.setOrder(order);
    if (run.accumulated()) vou.goTop();
    else vou.seek(Value(run.month), true);
    return vou;
}

}  // namespace

const Declaration& analyticJournal() {
    static const Declaration d = lineJournal(false);
    return d;
}

const Declaration& originJournal() {
    static const Declaration d = lineJournal(true);
    return d;
}

const Declaration& summaryJournal() {
    static const Declaration d = makeSummary();
    return d;
}

const Declaration& journal(int form) {
    if (form == 2) return originJournal();
    if (form == 3) return summaryJournal();
    return analyticJournal();
}

std::string originText(app::Context& ctx, const std::string& code) {
    if (!store::F_BUSCA(ctx.store, "to", 1, Value(code))) return std::string(10, ' ');
    return ui::text::fromTable(code + " " + app::rtrim(ctx.store.area("to").text("ORIGEN")));
}

void CALLD(Run& run) {
    app::Context& ctx = run.ctx;
    ctx.W_TD = Decimal(0);
    ctx.W_TH = Decimal(0);
    if (analyticByRecords(run)) return;
    store::WorkArea& vou = linesFrom(run, 1);
    LineRows rows(run, areaInfo(vou));
    rows.withOriginName();
    const store::Field mesv = vou.field("MESV");
    for (; !vou.eof() && vou.text(mesv) <= std::string_view(run.month); vou.skip()) rows.add(vou, mesv);
    rows.finish();
}

void CALSLDT(Run& run) {
    app::Context& ctx = run.ctx;
    ctx.W_TD = Decimal(0);
    ctx.W_TH = Decimal(0);
    const std::unordered_map<std::uint32_t, EntryName> names = entryNames(run);
    store::WorkArea& vou = linesFrom(run, 1);
    LineRows rows(run, areaInfo(vou));
    rows.withOriginName();
    rows.withEntryNames(&names, vou.info(vou.field("TL")));
    const store::Field mesv = vou.field("MESV");
    for (; !vou.eof() && vou.text(mesv) == std::string_view(run.month); vou.skip()) rows.add(vou, mesv);
    rows.finish();
}

void CALLDO(Run& run) {
    app::Context& ctx = run.ctx;
    ctx.W_TD = Decimal(0);
    ctx.W_TH = Decimal(0);
    store::WorkArea& vou = ctx.store.area("vou");
    vou.setOrder(1);
    LineRows rows(run, areaInfo(vou));
    const store::Field mesv = vou.field("MESV"), t = vou.field("T");
    const std::string origin = run.choice.origin;
    for (int m = run.accumulated() ? 0 : run.monthNumber; m <= run.monthNumber; ++m) {
        const std::string code = app::monthCode(m);
        vou.seek(Value(code + origin), true);
        for (; !vou.eof() && vou.text(mesv) == code && vou.text(t) == origin; vou.skip()) rows.add(vou, mesv);
    }
    rows.finish();
}

void CALLDR(Run& run) {
    app::Context& ctx = run.ctx;
    ctx.W_TD = Decimal(0);
    ctx.W_TH = Decimal(0);
    store::WorkArea& vou = linesFrom(run, 2);
    WorkRows& out = *run.rows;
    Names names(ctx.store);
    const store::Field mesv = vou.field("MESV"), cuenta = vou.field("CUENTA"), t = vou.field("T"),
                       debe = vou.field("DEBE"), haber = vou.field("HABER"), moneda = vou.field("MONEDA"),
                       tc = vou.field("TC");
    const int oCuenta = out.field("CUENTA"), oNombre = out.field("NOMBRE"), oDebe = out.field("DEBE"),
              oHaber = out.field("HABER"), oT = out.field("T"), oMesv = out.field("MESV"),
              oOrigen = out.field("ORIGEN");
    while (!vou.eof() && vou.text(mesv) <= std::string_view(run.month)) {
        const std::string account(vou.text(cuenta)), origin(vou.text(t)), month(vou.text(mesv));
        Decimal sumDebe(0), sumHaber(0);
        for (; !vou.eof() && vou.text(cuenta) == account && vou.text(t) == origin && vou.text(mesv) == month;
             vou.skip()) {
            const std::string_view m = vou.text(moneda);
            Amounts a = inCurrency(run.choice.currency, m, vou.num(debe), vou.num(haber),
                                   convertsAmounts(run.choice.currency, m) ? vou.num(tc) : Decimal(0));
            sumDebe += a.debe;
            sumHaber += a.haber;
        }
        out.start();
        out.text(oCuenta, account);
        out.text(oNombre, names.account(account));
        out.number(oDebe, sumDebe);
        out.number(oHaber, sumHaber);
        out.text(oT, origin);
        out.text(oMesv, month);
        out.text(oOrigen, names.origin(origin));
        out.add();
        ctx.W_TD += sumDebe;
        ctx.W_TH += sumHaber;
    }
}

void R_LDT(app::Context& ctx) {
    std::vector<std::string> origins = masters::LLENATO(ctx);
    int corigen = 1;
    Selection s;
    s.dialog = "SELEIMP3";
    s.caption = "SELECCION LIBRO DIARIO";
    s.forms = {"Analítico", "Por origen", "Resumen"};
    s.period = Selection::PeriodUse::Global;
    s.extend = [&](ui::Dialog& d, Choice& c) {
        std::vector<std::string> items;
        for (const std::string& o : origins) items.push_back(ui::text::fromTable(o));
        d.combo(181, "Origen :", items, ui::bindInt(corigen, 2)).When([&c] { return c.form == 2; });
    };
    std::optional<Choice> choice = select(ctx, s);
    if (!choice) return;
    if (corigen >= 1 && corigen <= static_cast<int>(origins.size()))
        choice->origin = origins[static_cast<std::size_t>(corigen - 1)].substr(0, 2);
    runReport(journal(choice->form), ctx, *choice);
}

}  // namespace reports
