/*
 * Checks PLE book files one by one, then the files of each RUC and period against each other.
 * `Checker::file` parses and checks a file's name, reads its bytes, splits them into CR LF lines
 * and "|" fields, checks each field against the book's layout, and checks the debit and credit
 * totals. `Checker::together` must run after every file has been through `file`, because it reads
 * their frames, rows and bytes. It checks which books must come in pairs, the journal's chart, the
 * currency, accounts against the chart, and the cash, bank and ledger lines against the journal.
 * `checkFiles` sends the PDB and DAOT files to their own checks, adds reference files whose
 * findings are dropped, runs the inventory rules, and returns the findings sorted by file and
 * line.
 */
#include "sunat/check.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_set>

#include "sunat/check_inventory.h"
#include "sunat/exports.h"
#include "sunat/ple.h"
#include "sunat/values.h"

namespace sunat {

namespace {

using store::Decimal;

// Accepts an optional leading "-", then 1 to 12 integer digits, a dot and exactly two decimals.
// For example "-1234.50" passes: i=1, dot=5, four integer digits, and the size is 8 = 5+3. "1.5",
// ".50", "1234" and an empty view all fail.
bool amountFormat(std::string_view v) {
    std::size_t i = 0;
    if (!v.empty() && v[0] == '-') i = 1;
    const std::size_t dot = v.find('.');
    if (dot == std::string_view::npos || dot <= i || dot - i > 12 || v.size() != dot + 3) return false;
    return allDigits(v.substr(i, dot - i)) && allDigits(v.substr(dot + 1));
}

// Accepts `std::isalnum` characters, bytes from 0xC0 upward except 0xD7 and 0xF7, and the five
// signs "(),.-". A space, "&", "/" or "|" fails.
bool alnumChar(unsigned char c) {
    return std::isalnum(c) || (c >= 0xC0 && c != 0xD7 && c != 0xF7) ||
           std::string_view("(),.-").find(static_cast<char>(c)) != std::string_view::npos;
}

// One file as the checker sees it: either a given path or a reference. `Checker::file` fills it,
// and `together` reads it afterwards. The rows' string_views point into `bytes`, so `bytes` must
// not change after `lines` has run.
struct BookFile {
    std::string path, name;
    std::string bytes;  // the whole file; the rows' fields point into it
    std::optional<FileName> frame;
    const Layout* layout = nullptr;
    std::vector<Row> rows;
    bool readable = false;
    bool reference = false;  // read for the rules across files only: its findings are not told

    // The view holds pointers into this object, so it is valid only while this BookFile stays
    // where it is.
    FileView view() const { return FileView{name, frame ? &*frame : nullptr, layout, &rows, readable, reference}; }
};

// A line of a book as compared with the journal: CUO, correlative, account, debit, credit.
using Entry = std::tuple<std::string_view, std::string_view, std::string_view, std::string_view, std::string_view>;

// Collects findings in `findings`. Call `file` on each BookFile, then `together` once on all of
// them. A CheckOptions reference is kept, so the options must outlive the checker.
class Checker {
public:
    explicit Checker(const CheckOptions& o) : options_(o) {}

    // Each early return leaves the file less filled. Without a frame, `together` skips the file.
    // Without `readable`, no rows are read. Without a layout, there are no rows and no sums.
    void file(BookFile& b) {
        namespace fs = std::filesystem;
        // Findings are keyed by this bare file name, not by the path, and `checkFiles` sorts them
        // by it.
        b.name = fs::path(b.path).filename().string();
        std::string why;
        b.frame = FileName::parse(b.name, &why);
        if (!b.frame) {
            add(b, 0, 0, "nombre", "el nombre no sigue el formato del PLE: " + why);
            return;
        }
        const FileName& n = *b.frame;
        // `rucProblem` gives an empty string when the RUC is acceptable and a reason otherwise;
        // every caller here relies on that.
        if (std::string p = rucProblem(n.ruc); !p.empty()) add(b, 0, 0, "ruc", p);
        if (!options_.ruc.empty() && n.ruc != options_.ruc)
            add(b, 0, 0, "ruc", "el RUC del nombre (" + n.ruc + ") no es el de la empresa (" + options_.ruc + ")");
        if (n.year < 1900) add(b, 0, 0, "nombre", "el año " + std::to_string(n.year) + " no es válido");
        if (!knownBook(n.book)) add(b, 0, 0, "libro", "el código de libro " + n.book + " no existe");
        // Books whose code starts with 07 or 10 are annual and carry month 00. Every other book
        // needs a month from 01 to 12, and the line after this checks both directions.
        const bool annual = n.book.rfind("07", 0) == 0 || n.book.rfind("10", 0) == 0;
        const bool inventory = n.book.rfind("03", 0) == 0;
        if ((n.month == 0) != annual)
            add(b, 0, 0, "nombre",
                annual ? "el mes del nombre debe ser 00 en un libro anual" : "el mes del nombre debe ser 01 a 12");
        if (inventory) {
            // Inventory books name a balance date, so the day must exist in the named month. Month
            // 00 is skipped here because it was already reported just above.
            if (n.month >= 1 && (n.day < 1 || n.day > daysIn(n.year, n.month)))
                add(b, 0, 0, "nombre", "el día del nombre debe ser el de la fecha del balance");
            // The codes are compared as strings. For two-digit codes this is the same as comparing
            // 1 to 7.
            if (n.opportunity < "01" || n.opportunity > "07")
                add(b, 0, 0, "nombre", "el código de oportunidad debe ser 01 a 07");
        } else {
            if (n.day != 0) add(b, 0, 0, "nombre", "el día del nombre debe ser 00");
            // Only these two register books take opportunity 01 to 03; every other non-inventory
            // book takes 00.
            if (n.book == "140400" || n.book == "080400") {
                if (n.opportunity != "01" && n.opportunity != "02" && n.opportunity != "03")
                    add(b, 0, 0, "nombre",
                        "el código de oportunidad de un registro del SIRE debe ser 01 (acepta la propuesta), 02 "
                        "(la reemplaza) o 03 (ajustes posteriores)");
            } else if (n.opportunity != "00") {
                add(b, 0, 0, "nombre", "el código de oportunidad debe ser 00");
            }
        }
        // The file is opened in binary so that CR LF reaches `lines` unchanged.
        std::ifstream in(b.path, std::ios::binary);
        if (!in) {
            add(b, 0, 0, "lectura", "el archivo no se pudo leer");
            return;
        }
        b.bytes = readStream(in);
        const std::string& bytes = b.bytes;
        if (in.bad()) {
            add(b, 0, 0, "lectura", "el archivo no se pudo leer");
            return;
        }
        // `readable` is set before the content checks, so an empty file still counts as read for
        // the January chart rule in `together`.
        b.readable = true;
        if (n.content == '0' && !bytes.empty())
            add(b, 0, 0, "contenido", "el indicador de contenido es 0 y el archivo no está vacío (debe tener 0 bytes)");
        if (n.content == '1' && bytes.empty())
            add(b, 0, 0, "contenido", "el archivo está vacío y el indicador de contenido es 1");
        b.layout = layoutFor(n.book);
        // A book with no layout gets no row checks. A known book with content only gets a warning
        // (error=false). An unknown code was already reported as "libro", so it gets nothing more.
        if (!b.layout) {
            if (knownBook(n.book) && !bytes.empty())
                add(b, 0, 0, "libro", "la estructura del libro " + n.book + " no se verifica aquí", false);
            return;
        }
        lines(b, bytes);
        sums(b);
    }

    // The rules across the files of one RUC and period.
    void together(std::vector<BookFile>& files) {
        // Files are grouped by RUC, year and month, so a key such as "<ruc>202403" collects every
        // book of March 2024. Month 00 files form a group of their own.
        std::map<std::string, std::vector<BookFile*>> periods;     // ruc + year + month
        // The chart's accounts (field 2) are pooled per RUC and year, so a chart sent in any month
        // of the year counts for every month.
        std::map<std::string, std::unordered_set<std::string_view>> charts;  // ruc + year: accounts of 5.3/5.4
        for (BookFile& b : files) {
            if (!b.frame) continue;
            char key[32];
            std::snprintf(key, sizeof key, "%s%04d%02d", b.frame->ruc.c_str(), b.frame->year, b.frame->month);
            periods[key].push_back(&b);
            if (b.layout && (b.frame->book == "050300" || b.frame->book == "050400"))
                for (const Row& r : b.rows)
                    if (r.fields.size() == b.layout->fields.size())
                        charts[b.frame->ruc + std::to_string(b.frame->year)].insert(r.fields[1]);
        }
        // `set` is never empty, because each key was created by a push_back.
        for (auto& period : periods) {
            std::vector<BookFile*>& set = period.second;  // a name of its own: lambdas capture it
            // Returns the first file of that book in the group, in the order the files were given.
            auto find = [&](const char* book) -> BookFile* {
                for (BookFile* b : set)
                    if (b->frame->book == book) return b;
                return nullptr;
            };
            BookFile* first = set.front();
            // Reports on the file that is present when its partner book is absent from the same
            // period. When both are missing, nothing is reported.
            auto missing = [&](const char* has, const char* needs, const char* what) {
                if (BookFile* h = find(has); h && !find(needs))
                    add(*h, 0, 0, "conjunto",
                        std::string("falta el archivo ") + needs + " (" + what + ") del mismo periodo");
            };
            missing("010100", "010200", "movimientos de la cuenta corriente");
            missing("010200", "010100", "movimientos del efectivo");
            missing("050100", "050300", "plan de cuentas del Libro Diario");
            missing("050300", "050100", "Libro Diario");
            missing("050200", "050400", "plan de cuentas del Diario Simplificado");
            missing("050400", "050200", "Diario Simplificado");
            missing("080100", "080200", "Registro de Compras - no domiciliados");
            missing("080200", "080100", "Registro de Compras");
            if (find("050100") && find("050200"))
                add(*first, 0, 0, "conjunto",
                    "el Libro Diario (050100) y el Diario Simplificado (050200) no se llevan a la vez");
            // the chart goes with the journal in January with its accounts
            for (const auto& [journalBook, chartBook] : {std::pair{"050100", "050300"}, std::pair{"050200", "050400"}})
                if (BookFile* c = find(chartBook);
                    c && find(journalBook) && first->frame->month == 1 && c->readable && c->bytes.empty())
                    add(*c, 0, 0, "conjunto", "en enero el plan de cuentas se envía con sus cuentas, no vacío");
            // one currency for the accounting books of a period (the registers of purchases
            // and sales are kept in soles)
            auto isRegister = [](const BookFile* b) {
                return b->frame->book.rfind("08", 0) == 0 || b->frame->book.rfind("14", 0) == 0;
            };
            // The first accounting book of the group fixes the currency, and each later one that
            // differs is reported. Registers (08 and 14) take no part on either side.
            const BookFile* reference = nullptr;
            for (BookFile* b : set) {
                if (isRegister(b)) continue;
                if (!reference) reference = b;
                else if (b->frame->currency != reference->frame->currency)
                    add(*b, 0, 0, "moneda",
                        std::string("el indicador de moneda (") + b->frame->currency +
                            ") no es el de los otros libros del periodo (" + reference->frame->currency + ")");
            }
            // The full journal 050100 is used when both journals are present; that conflict was
            // already reported above.
            BookFile* journal = find("050100") ? find("050100") : find("050200");
            // accounts in the chart of the year
            const auto chart = charts.find(first->frame->ruc + std::to_string(first->frame->year));
            for (BookFile* b : set) {
                // Charts and books without an account field take no part. The lookup below uses
                // `account` as a 1-based field number.
                if (!b->layout || !b->layout->account || b->frame->book == "050300" || b->frame->book == "050400")
                    continue;
                // Without the year's chart, only a warning is given, and only to files that have
                // rows.
                if (chart == charts.end()) {
                    if (!b->rows.empty())
                        add(*b, 0, 0, "cuenta-en-plan",
                            "no se verificaron las cuentas: falta el plan de cuentas (050300/050400) del año", false);
                    continue;
                }
                for (const Row& r : b->rows)
                    if (r.fields.size() == b->layout->fields.size() &&
                        !chart->second.count(r.fields[b->layout->account - 1]))
                        add(*b, r.line, b->layout->account, "cuenta-en-plan",
                            "la cuenta " + std::string(r.fields[b->layout->account - 1]) +
                                " no está en el plan de cuentas del año");
            }
            // The cash, bank and ledger comparisons below need the period's journal with a layout.
            // Without it, the group stops here.
            if (!journal || !journal->layout) continue;
            // the journal's lines by CUO and correlative (the first of a key in file order)
            using Key = std::pair<std::string_view, std::string_view>;
            // Stable sorting keeps the file order among rows with the same CUO and correlative.
            // `lineOf` then finds the first of them with lower_bound.
            std::vector<std::pair<Key, const Row*>> byKey;
            byKey.reserve(journal->rows.size());
            for (const Row& r : journal->rows)
                if (r.fields.size() == journal->layout->fields.size())
                    byKey.push_back({{r.fields[1], r.fields[2]}, &r});
            std::stable_sort(byKey.begin(), byKey.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            auto lineOf = [&](const Key& k) -> const Row* {
                auto it = std::lower_bound(byKey.begin(), byKey.end(), k,
                                           [](const auto& e, const Key& key) { return e.first < key; });
                return it != byKey.end() && it->first == k ? it->second : nullptr;
            };
            // Indices are 1-based layout positions. The account is left empty for a layout without
            // an account field.
            auto entryOf = [&](const Row& r, const Layout& l) {
                return std::make_tuple(l.account ? r.fields[l.account - 1] : std::string_view(), r.fields[l.debit - 1],
                                       r.fields[l.credit - 1]);
            };
            // `first` inside this loop shadows the group's first file and means the journal row
            // with the same key.
            for (const char* book : {"010100", "010200", "060100"}) {
                BookFile* b = find(book);
                if (!b || !b->layout) continue;
                // both sides as sorted lists (what a multiset of them would hold, in its order)
                std::vector<Entry> journalLines, bookLines;
                std::unordered_set<std::string_view> accounts;
                for (const Row& r : b->rows) {
                    if (r.fields.size() != b->layout->fields.size()) continue;
                    const Row* first = lineOf({r.fields[1], r.fields[2]});
                    // A row whose key is not in the journal is reported here once and is left out
                    // of `bookLines`, so it does not also show up as "no es igual".
                    if (!first) {
                        add(*b, r.line, 2, "cuo-en-diario",
                            "el CUO " + std::string(r.fields[1]) + " con el correlativo " + std::string(r.fields[2]) +
                                " no está en el " + journal->frame->book);
                        continue;
                    }
                    if (b->layout->account) {
                        auto [acc, d, h] = entryOf(r, *b->layout);
                        accounts.insert(acc);
                        bookLines.push_back({r.fields[1], r.fields[2], acc, d, h});
                    } else {
                        // the bank book has no account: its amounts are those of the line
                        const Row& j = *first;
                        auto [acc, d, h] = entryOf(j, *journal->layout);
                        if (d != r.fields[b->layout->debit - 1] || h != r.fields[b->layout->credit - 1])
                            add(*b, r.line, b->layout->debit, "importe-diario",
                                "el importe no es el de la línea " + std::string(r.fields[1]) + " " +
                                    std::string(r.fields[2]) + " del diario");
                    }
                }
                if (!b->layout->account) continue;
                // The ledger must match every journal line. The cash book is compared only with
                // journal lines whose account appears somewhere in the cash book, so a cash
                // account the book never uses is not sought.
                const bool ledger = std::string(book) == "060100";
                for (const Row& r : journal->rows) {
                    if (r.fields.size() != journal->layout->fields.size()) continue;
                    auto [acc, d, h] = entryOf(r, *journal->layout);
                    if (ledger || accounts.count(acc)) journalLines.push_back({r.fields[1], r.fields[2], acc, d, h});
                }
                // Tuples sort by CUO, correlative, account, debit and credit, so `set_difference`
                // works on equal sorted multisets. A line the journal has twice and the book once
                // leaves one copy in `onlyJournal`.
                std::sort(journalLines.begin(), journalLines.end());
                std::sort(bookLines.begin(), bookLines.end());
                if (journalLines != bookLines) {
                    std::vector<Entry> onlyJournal, onlyBook;
                    std::set_difference(journalLines.begin(), journalLines.end(), bookLines.begin(), bookLines.end(),
                                        std::back_inserter(onlyJournal));
                    std::set_difference(bookLines.begin(), bookLines.end(), journalLines.begin(), journalLines.end(),
                                        std::back_inserter(onlyBook));
                    // For example, a journal line with debit 100.00 that the cash book carries as
                    // 90.00 lands in both differences and is reported twice, once from each side.
                    const std::string rule = ledger ? "mayor-diario" : "caja-diario";
                    for (auto& t : onlyJournal)
                        add(*b, 0, 0, rule,
                            "la línea " + std::string(std::get<0>(t)) + " " + std::string(std::get<1>(t)) +
                                " (cuenta " + std::string(std::get<2>(t)) + ") del diario no está en este libro");
                    for (auto& t : onlyBook)
                        add(*b, 0, 0, rule,
                            "la línea " + std::string(std::get<0>(t)) + " " + std::string(std::get<1>(t)) +
                                " (cuenta " + std::string(std::get<2>(t)) + ") no es igual en el diario");
                }
            }
        }
    }

    // Public so that `checkFiles` can add the inventory findings and move the whole list out.
    std::vector<Finding> findings;

private:
    // Every finding from a reference file is dropped here, so reference files feed the rules
    // across files without being reported. Findings are errors unless `error` is false.
    void add(const BookFile& b, long line, int field, std::string rule, std::string text, bool error = true) {
        if (b.reference) return;
        findings.push_back(Finding{b.name, line, field, std::move(rule), std::move(text), error});
    }

    // `number` counts lines from 1. A file that ends with CR LF gives no extra empty line, because
    // `at` then equals the size. An empty file gives no lines.
    void lines(BookFile& b, const std::string& bytes) {
        const Layout& l = *b.layout;
        std::size_t at = 0;
        long number = 0;
        while (at < bytes.size()) {
            ++number;
            std::size_t end = bytes.find("\r\n", at);
            const std::string_view line =
                std::string_view(bytes).substr(at, end == std::string::npos ? std::string::npos : end - at);
            // A final piece with no CR LF is still checked as a line, after the "fin-de-linea"
            // finding.
            at = end == std::string::npos ? bytes.size() : end + 2;
            if (end == std::string::npos) add(b, number, 0, "fin-de-linea", "la última línea no termina en CR LF");
            // one pass: the fields up to each "|", and any line break inside the line
            Row row{number, {}};
            row.fields.reserve(l.fields.size());
            bool lineBreak = false;
            // Fields are the text between "|" signs, and the text after the last "|" is dropped.
            // "a|b|" gives two fields, which is why the line must end in "|". A lone CR or LF, not
            // part of the CR LF pair, marks a break inside the line.
            for (std::size_t p = 0, from = 0; p < line.size(); ++p) {
                const char c = line[p];
                if (c == '|') {
                    row.fields.push_back(line.substr(from, p - from));
                    from = p + 1;
                } else if (c == '\r' || c == '\n') {
                    lineBreak = true;
                }
            }
            if (lineBreak) {
                add(b, number, 0, "fin-de-linea", "hay un salto de línea dentro de un campo");
                continue;
            }
            if (line.empty() || line.back() != '|') {
                add(b, number, 0, "campos", "la línea no termina en \"|\" (o tiene algo después del último \"|\")");
                continue;
            }
            if (row.fields.size() != l.fields.size()) {
                add(b, number, 0, "campos",
                    "la línea tiene " + std::to_string(row.fields.size()) + " campos; el libro " + l.book + " tiene " +
                        std::to_string(l.fields.size()) + " (¿un \"|\" dentro de un campo?)");
                continue;
            }
            // Only a line with the layout's field count is checked field by field and kept. Later
            // code indexes `fields` by position without testing its size for these rows.
            fields(b, row);
            b.rows.push_back(std::move(row));
        }
    }

    void fields(BookFile& b, const Row& row) {
        const Layout& l = *b.layout;
        const FileName& n = *b.frame;
        // The last day of the file's month as yyyymmdd, e.g. 20240229 for February 2024. For
        // months 00 and 13 the day is taken as 31.
        const int periodEnd =
            n.year * 10000 + n.month * 100 + (n.month >= 1 && n.month <= 12 ? daysIn(n.year, n.month) : 31);
        // Set by a Period or PeriodDay field. State and RegisterState read it, so they see the
        // period only if that field comes before them in the layout; otherwise it stays true.
        bool samePeriod = true;
        for (std::size_t i = 0; i < l.fields.size(); ++i) {
            const FieldSpec& s = l.fields[i];
            const std::string_view v = row.fields[i];
            const int fn = static_cast<int>(i) + 1;
            auto bad = [&](const char* rule, const std::string& text) {
                add(b, row.line, fn, rule, std::string(s.name) + ": " + text);
            };
            // An empty field gets only the mandatory check; none of the kind checks below run on
            // it.
            if (v.empty()) {
                if (s.mandatory) bad("obligatorio", "el campo es obligatorio y está vacío");
                continue;
            }
            if (v.size() > static_cast<std::size_t>(s.maxLength))
                bad("longitud", "más de " + std::to_string(s.maxLength) + " caracteres");
            else if (v.size() < static_cast<std::size_t>(s.minLength))
                bad("longitud", "menos de " + std::to_string(s.minLength) + " caracteres");
            if (v.front() == ' ' || v.back() == ' ') bad("caracter", "blancos al inicio o al final " + shown(v));
            for (unsigned char c : v)
                if (c < 0x20 || c == 0x7F) {
                    bad("caracter", "caracteres de control " + shown(v));
                    break;
                }
            switch (s.kind) {
                case Kind::Period:
                case Kind::PeriodDay: {
                    // Period must be AAAAMM00 and PeriodDay AAAAMMDD with a real day. A period
                    // later than the file's month is an error.
                    if (!allDigits(v) || v.size() != 8) {
                        bad("periodo", "el periodo debe ser AAAAMM" +
                                           std::string(s.kind == Kind::Period ? "00" : "DD") + ": " + shown(v));
                        break;
                    }
                    const int y = number(v.substr(0, 4)), m = number(v.substr(4, 2)), d = number(v.substr(6, 2));
                    if (m < 1 || m > 12) bad("periodo", "el mes del periodo debe ser 01 a 12: " + shown(v));
                    else if (s.kind == Kind::Period && d != 0)
                        bad("periodo", "el periodo debe terminar en 00: " + shown(v));
                    else if (s.kind == Kind::PeriodDay && (d < 1 || d > daysIn(y, m)))
                        bad("periodo", "el día del periodo no es válido: " + shown(v));
                    else if (y * 100 + m > n.year * 100 + n.month)
                        bad("periodo", "el periodo es posterior al del archivo: " + shown(v));
                    // The value is set even when the period was just reported as later or
                    // ill-formed in month, so the state rules still get a comparison.
                    samePeriod = y * 100 + m == n.year * 100 + n.month;
                    break;
                }
                // Unlike Period, a Month field must be exactly the file's month.
                case Kind::Month: {
                    if (!allDigits(v) || v.size() != 6) {
                        bad("periodo", "el periodo debe ser AAAAMM: " + shown(v));
                        break;
                    }
                    const int y = number(v.substr(0, 4)), m = number(v.substr(4, 2));
                    if (m < 1 || m > 12) bad("periodo", "el mes del periodo debe ser 01 a 12: " + shown(v));
                    else if (y * 100 + m != n.year * 100 + n.month)
                        bad("periodo", "el periodo no es el del archivo: " + shown(v));
                    break;
                }
                case Kind::Ruc:
                    if (std::string p = rucProblem(std::string(v)); !p.empty()) bad("ruc", p);
                    else if (v != n.ruc) bad("ruc", "no es el RUC del nombre del archivo: " + shown(v));
                    break;
                case Kind::Year:
                    if (!allDigits(v) || v.size() != 4 || number(v) <= 1981)
                        bad("fecha", "el año debe tener 4 dígitos y ser posterior a 1981: " + shown(v));
                    break;
                // Exactly one digit, a dot and three digits, e.g. "3.745", and not zero.
                case Kind::Rate: {
                    const bool form =
                        v.size() == 5 && allDigits(v.substr(0, 1)) && v[1] == '.' && allDigits(v.substr(2));
                    if (!form) bad("importe", "el tipo de cambio debe escribirse #.### : " + shown(v));
                    else if (Decimal::of(v).isZero()) bad("importe", "el tipo de cambio debe ser mayor que 0");
                    break;
                }
                // The state must be one of the register's states. State 1 fits only a record of
                // the file's period, and states 8 and 9 only an earlier one.
                case Kind::RegisterState:
                    if (!l.reg || v.size() != 1 || l.reg->states.find(v[0]) == std::string::npos)
                        bad("estado",
                            "el estado debe ser uno de " + (l.reg ? l.reg->states : std::string()) + ": " + shown(v));
                    else if (v == "1" && !samePeriod)
                        bad("estado", "un registro de un periodo anterior no lleva el estado 1");
                    else if ((v == "8" || v == "9") && samePeriod)
                        bad("estado", "un registro del periodo no lleva el estado " + std::string(v));
                    break;
                case Kind::Cuo:
                    for (unsigned char c : v)
                        if (!alnumChar(c) || c == '&') {
                            bad("caracter", "el CUO solo lleva letras, dígitos y ( ) , . -: " + shown(v));
                            break;
                        }
                    break;
                case Kind::Correlative:
                    if (v[0] != 'A' && v[0] != 'M' && v[0] != 'C')
                        bad("correlativo", "debe empezar con A, M o C: " + shown(v));
                    else if (v.find('&') != std::string::npos) bad("correlativo", "no lleva \"&\": " + shown(v));
                    break;
                case Kind::Account:
                    if (!allDigits(v)) bad("cuenta", "la cuenta solo lleva dígitos: " + shown(v));
                    break;
                case Kind::Text:
                case Kind::Dash:
                    if (v.find_first_of("/\\") != std::string::npos)
                        bad("caracter", "un texto no lleva \"/\" ni \"\\\": " + shown(v));
                    break;
                case Kind::Alnum:
                    for (unsigned char c : v)
                        if (!alnumChar(c)) {
                            bad("caracter", "solo letras, dígitos y ( ) , . -: " + shown(v));
                            break;
                        }
                    break;
                // `dateKey` gives an int compared with `periodEnd`, so it is in the same yyyymmdd
                // order. PeriodDate must not fall after the file's month.
                case Kind::Date:
                case Kind::PeriodDate: {
                    std::optional<int> d = dateKey(v);
                    if (!d) bad("fecha", "la fecha no es válida (dd/mm/aaaa): " + shown(v));
                    else if (s.kind == Kind::PeriodDate && *d > periodEnd)
                        bad("fecha", "la fecha es posterior al periodo: " + shown(v));
                    break;
                }
                case Kind::Amount:
                    if (!amountFormat(v))
                        bad("importe", "el importe debe escribirse -#.## con dos decimales: " + shown(v));
                    break;
                // The state must be 1 exactly when the record's period is the file's period, and 8
                // or 9 otherwise.
                case Kind::State:
                    if (v != "1" && v != "8" && v != "9") bad("estado", "el estado debe ser 1, 8 o 9: " + shown(v));
                    else if (samePeriod != (v == "1"))
                        bad("estado", samePeriod ? "un registro del periodo lleva el estado 1"
                                                 : "un registro de un periodo anterior no lleva el estado 1");
                    break;
                case Kind::Currency:
                    if (!inTable(Kind::Currency, v)) bad("tabla", "la moneda no está en la tabla 4: " + shown(v));
                    break;
                case Kind::VoucherType:
                    if (!inTable(Kind::VoucherType, v))
                        bad("tabla", "el tipo de comprobante no está en la tabla 10: " + shown(v));
                    break;
                // "-" is accepted in place of a table code only when the field is mandatory.
                case Kind::IdType:
                    if (!inTable(Kind::IdType, v) && !(s.mandatory && v == "-"))
                        bad("tabla", "el tipo de documento no está en la tabla 2: " + shown(v));
                    break;
                // This relies on the identity type being the field just before the number. Type 6
                // must be a valid RUC, type 1 needs 8 digits, and type "-" needs "-". Other types
                // are not checked.
                case Kind::IdNumber: {
                    const std::string_view type = i > 0 ? row.fields[i - 1] : std::string_view();
                    if (type == "6" && !rucProblem(std::string(v)).empty())
                        bad("documento", rucProblem(std::string(v)));
                    else if (type == "1" && (v.size() != 8 || !allDigits(v)))
                        bad("documento", "el DNI debe tener 8 dígitos: " + shown(v));
                    else if (type == "-" && v != "-")
                        bad("documento", "sin tipo de documento el número es \"-\": " + shown(v));
                    else if (type.empty()) bad("documento", "hay número de documento sin su tipo: " + shown(v));
                    break;
                }
                // Only the form is checked here, two digits, not membership in table 3.
                case Kind::BankCode:
                    if (!allDigits(v) || v.size() != 2)
                        bad("tabla", "el código de la entidad financiera no está en la tabla 3: " + shown(v));
                    break;
                case Kind::PayMethod:
                    if (!inTable(Kind::PayMethod, v))
                        bad("tabla", "el medio de pago no está en la tabla 1: " + shown(v));
                    break;
                case Kind::ChartCode:
                    if (!inTable(Kind::ChartCode, v))
                        bad("tabla", "el plan de cuentas no está en la tabla 17: " + shown(v));
                    break;
                case Kind::Catalogue:
                    if (!inTable(Kind::Catalogue, v))
                        bad("tabla", "el catálogo de estados financieros no está en la tabla 22: " + shown(v));
                    break;
                case Kind::StatementLine:
                    if (!inTable(Kind::StatementLine, v))
                        bad("tabla", "el rubro no está en la tabla 34 (catálogo 01): " + shown(v));
                    break;
            }
        }
        // across the fields of the line
        if (l.debit && l.credit) {
            const std::string_view d = row.fields[l.debit - 1], h = row.fields[l.credit - 1];
            if (amountFormat(d) && amountFormat(h)) {
                const Decimal dv = Decimal::of(d), hv = Decimal::of(h);
                if (dv.isNegative() || hv.isNegative())
                    add(b, row.line, dv.isNegative() ? l.debit : l.credit, "debe-haber",
                        "el debe y el haber no son negativos");
                if (!dv.isZero() && !hv.isZero())
                    add(b, row.line, l.credit, "debe-haber", "el debe y el haber se excluyen: uno de ellos es 0.00");
                if (l.book == "010200" && dv.isZero() && hv.isZero())
                    add(b, row.line, l.debit, "debe-haber", "el cargo y el abono no pueden ser ambos 0.00");
            }
        }
        if (l.reg) registerRules(b, row, *l.reg);
        // In the bank book, entity code 99 (field 4) and account "-" (field 5) must come together
        // or not at all.
        if (l.book == "010200" && (row.fields[3] == "99") != (row.fields[4] == "-"))
            add(b, row.line, 5, "banco", "la entidad 99 (efectivo u otros) va con la cuenta \"-\", y solo ella");
        if ((l.book == "050300" || l.book == "050400") && row.fields[3] == "99" && row.fields[4].empty())
            add(b, row.line, 5, "obligatorio", "con el plan 99 se describe el plan de cuentas");
        if ((l.book == "050300" || l.book == "050400") && !row.fields[5].empty() && row.fields[6].empty())
            add(b, row.line, 7, "obligatorio", "una cuenta corporativa lleva su descripción");
        // Inventory findings go through `add`, so reference files stay silent. The file name
        // argument is not used.
        inventoryRecordRules(b.view(), row,
                             [&](const std::string&, long line, int field, const std::string& rule,
                                 const std::string& text, bool error) { add(b, line, field, rule, text, error); });
    }

    // The rules across the fields of a purchases or sales register line.
    void registerRules(const BookFile& b, const Row& row, const RegisterMap& r) {
        // Field number 0 stands for "no such field" in the RegisterMap and reads as empty.
        auto field = [&](int n) { return n ? row.fields[static_cast<std::size_t>(n - 1)] : std::string_view(); };
        auto bad = [&](int n, const char* rule, const std::string& text) {
            add(b, row.line, n, rule,
                std::string(b.layout->fields[static_cast<std::size_t>(n - 1)].name) + ": " + text);
        };
        // Empty or ill-formed amounts give nullopt, so the rules below skip them.
        auto value = [&](int n) -> std::optional<Decimal> {
            const std::string_view v = field(n);
            if (!amountFormat(v)) return std::nullopt;
            return Decimal::of(v);
        };
        const std::string type(field(r.type));
        auto one = [&](std::initializer_list<const char*> list) {
            return std::any_of(list.begin(), list.end(), [&](const char* t) { return type == t; });
        };
        // An empty `types` list allows any voucher type.
        if (!r.types.empty() && std::find(r.types.begin(), r.types.end(), type) == r.types.end())
            bad(r.type, "tipo", "este registro no lleva el tipo de comprobante " + shown(type));
        if (std::find(r.refused.begin(), r.refused.end(), type) != r.refused.end())
            bad(r.type, "tipo",
                "el tipo " + type + " (no domiciliado) va en el registro de compras de no domiciliados");
        // the total is the sum of its amounts
        Decimal sum;
        bool all = true;
        for (int n : r.summed) {
            if (std::optional<Decimal> v = value(n)) sum += *v;
            else if (!field(n).empty()) all = false;
        }
        const std::optional<Decimal> total = value(r.total);
        if (all && total && sum != *total)
            bad(r.total, "total",
                "el importe total " + total->toFixed(2) + " no es la suma de sus importes (" + sum.toFixed(2) + ")");
        // each IGV carries its base's sign
        for (auto [base, tax] : r.taxes) {
            const std::optional<Decimal> bv = value(base), tv = value(tax);
            if (bv && tv && !bv->isZero() && !tv->isZero() && bv->isNegative() != tv->isNegative())
                bad(tax, "signo", "el IGV no lleva el signo de su base imponible");
        }
        // credit notes are negative in every amount
        if (one({"07", "87", "97"}))
            for (int n : r.summed)
                if (std::optional<Decimal> v = value(n); v && !v->isZero() && !v->isNegative())
                    bad(n, "signo", "una nota de crédito lleva sus importes en negativo");
        // the modified document of a note, and only of a note
        const bool note = one({"07", "08", "87", "88"});
        for (int n : r.modified) {
            if (note && field(n).empty())
                bad(n, "nota", "una nota de crédito o débito lleva los datos del comprobante que modifica");
            else if (!note && !field(n).empty())
                bad(n, "nota", "solo una nota de crédito o débito lleva un comprobante modificado");
        }
        if (!r.discounts.empty() && !one({"07", "87"}))
            for (int n : r.discounts)
                if (std::optional<Decimal> v = value(n); v && !v->isZero())
                    bad(n, "nota", "solo las notas de crédito 07 y 87 llevan descuentos");
        // the year of a customs declaration, and only of one
        if (r.duaYear) {
            const bool customs = one({"50", "52", "54"});
            if (customs && field(r.duaYear).empty()) bad(r.duaYear, "obligatorio", "una DUA o DSI lleva su año");
            else if (!customs && !field(r.duaYear).empty())
                bad(r.duaYear, "tipo", "solo una DUA o DSI lleva el año de la declaración");
        }
        if (r.lastNumber && r.sales && !field(r.lastNumber).empty() && !one({"00", "03", "12", "13", "87"}))
            bad(r.lastNumber, "tipo", "solo los tipos 00, 03, 12, 13 y 87 llevan número final");
        // For these types an empty ICBPER is an error; it must be written, even as 0.00.
        if (r.icbper && field(r.icbper).empty() && one({"01", "03", "07", "08", "12", "87", "88"}))
            bad(r.icbper, "obligatorio", "el ICBPER se escribe (0.00) para los tipos 01, 03, 07, 08 y 12");
        // the exchange rate goes with a currency other than soles
        if (r.currency && r.rate) {
            const std::string_view currency = field(r.currency);
            const bool foreign = !currency.empty() && currency != "PEN";
            if (foreign && field(r.rate).empty())
                bad(r.rate, "obligatorio", "un comprobante en " + std::string(currency) + " lleva su tipo de cambio");
            else if (!foreign && !field(r.rate).empty())
                bad(r.rate, "moneda", "solo un comprobante en moneda extranjera lleva tipo de cambio");
        }
        // 8.1: a document issued before the month is annotated with state 6 or 7, not 1
        if (b.layout->book == "080100" && r.state && field(r.state) == "1") {
            const std::optional<int> issued = dateKey(field(r.issue));
            const FileName& n = *b.frame;
            if (issued && *issued < n.year * 10000 + n.month * 100 + 1)
                bad(r.state, "estado",
                    "un comprobante emitido antes del periodo lleva el estado 6 (dentro de los 12 meses) o 7");
        }
        // a voided sales document has no amounts
        if (r.state && field(r.state) == "2" && (!sum.isZero() || (total && !total->isZero())))
            bad(r.state, "estado", "un comprobante anulado (estado 2) se anota con importes 0.00");
        // the identity document of a known counterparty
        if (r.idType && r.idNumber && field(r.idNumber).empty() && !field(r.idType).empty() && field(r.idType) != "0")
            bad(r.idNumber, "documento",
                "el documento de identidad de tipo " + std::string(field(r.idType)) + " lleva su número");
    }

    // Debits equal credits per entry (journals) and over the file's records of the period.
    void sums(const BookFile& b) {
        const Layout& l = *b.layout;
        if (!l.debit || !l.cuo) return;
        const bool journal = l.book == "050100" || l.book == "050200";
        if (!journal && l.book != "060100" && l.book != "010100") return;
        struct Entry {
            Decimal first, second;  // debit, credit
            long line = 0;          // its first line
        };
        // Keys are views into the file's bytes. Each entry records the line number of its CUO's
        // first row.
        std::map<std::string_view, Entry> perCuo;
        Decimal d, h;
        for (const Row& r : b.rows) {
            const std::string_view dv = r.fields[l.debit - 1], hv = r.fields[l.credit - 1];
            if (!amountFormat(dv) || !amountFormat(hv)) continue;
            const Decimal debit = Decimal::of(dv), credit = Decimal::of(hv);
            auto [at, added] = perCuo.try_emplace(r.fields[l.cuo - 1]);
            Entry& s = at->second;
            if (added) s.line = r.line;
            s.first += debit;
            s.second += credit;
            // Every row counts toward its entry, but only rows in state 1 count toward the file's
            // totals.
            if (r.fields[l.state - 1] == "1") {
                d += debit;
                h += credit;
            }
        }
        // The cash book's per-entry imbalance is a warning, only with `remarks` set. It returns
        // before the file totals, so the cash book's totals are never compared.
        if (l.book == "010100") {
            if (!options_.remarks) return;
            for (auto& [cuo, s] : perCuo)
                if (s.first != s.second)
                    add(b, s.line, l.debit, "cuadre",
                        "el asiento " + std::string(cuo) +
                            " no cuadra en la cuenta de efectivo (el anexo lo pide; no se rechaza)",
                        false);
            return;
        }
        // For example, an entry with debits of 100.00 and credits of 90.00 is reported at its
        // first line as "debe 100.00, haber 90.00". The ledger skips this per-entry check and gets
        // only the file totals.
        if (journal)
            for (auto& [cuo, s] : perCuo)
                if (s.first != s.second)
                    add(b, s.line, l.debit, "cuadre",
                        "el asiento " + std::string(cuo) + " no cuadra: debe " + s.first.toFixed(2) + ", haber " +
                            s.second.toFixed(2));
        if (d != h)
            add(b, 0, 0, "cuadre",
                "el total del debe (" + d.toFixed(2) + ") no es igual al del haber (" + h.toFixed(2) + ")");
    }

    const CheckOptions& options_;
};

}  // namespace

std::vector<Finding> checkFiles(const std::vector<std::string>& given, const CheckOptions& options) {
    // the PDB and DAOT files have checks of their own (sunat/exports.h)
    std::vector<std::string> paths;
    std::vector<Finding> exports;
    for (const std::string& p : given) {
        // A name that `exportFrame` does not recognise as an export file is checked as a book.
        // Export findings are kept apart and added after the sort.
        if (exportFrame(std::filesystem::path(p).filename().string()).file == ExportFile::None) {
            paths.push_back(p);
            continue;
        }
        std::vector<Finding> f = checkExport(p, options);
        exports.insert(exports.end(), f.begin(), f.end());
    }
    Checker c(options);
    // The vector is sized once and never resized, so the BookFile pointers in `together` and the
    // views below stay valid. References come after the given paths.
    std::vector<BookFile> files(paths.size() + options.references.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i].reference = i >= paths.size();
        files[i].path = files[i].reference ? options.references[i - paths.size()] : paths[i];
        c.file(files[i]);
    }
    // `together` must follow all `file` calls: it needs every frame, row and chart.
    c.together(files);
    {
        std::vector<FileView> views;
        for (const BookFile& b : files) views.push_back(b.view());
        // These findings are pushed straight into `findings`, bypassing `add`, so the reference
        // flag is not applied here.
        inventoryFileRules(views, options,
                           [&](const std::string& file, long line, int field, const std::string& rule,
                               const std::string& text, bool error) {
                               c.findings.push_back(Finding{file, line, field, rule, text, error});
                           });
    }
    std::vector<Finding> all = std::move(c.findings);
    // Stable: findings keep their order within a file and line. A file's line-0 findings come
    // first. A name shared by two files sorts under the first, and an unknown name sorts last.
    std::stable_sort(all.begin(), all.end(), [&](const Finding& a, const Finding& b) {
        auto order = [&](const Finding& f) {
            for (std::size_t i = 0; i < files.size(); ++i)
                if (files[i].name == f.file) return i;
            return files.size();
        };
        return std::make_pair(order(a), a.line) < std::make_pair(order(b), b.line);
    });
    all.insert(all.end(), exports.begin(), exports.end());
    return all;
}

// Builds "file:line:campo field: [aviso ]rule: text", leaving out the line or field when it is 0,
// e.g. "x.txt:12:campo 3: importe: …".
std::string describe(const Finding& f) {
    std::string s = f.file;
    if (f.line) s += ":" + std::to_string(f.line);
    if (f.field) s += ":campo " + std::to_string(f.field);
    s += ": ";
    if (!f.error) s += "aviso ";
    return s + f.rule + ": " + f.text;
}

// Warnings (error=false) do not count; one error is enough.
bool hasErrors(const std::vector<Finding>& findings) {
    return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.error; });
}

}  // namespace sunat
