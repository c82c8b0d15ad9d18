// The accounting-report pattern. A report is declared once: its work table (and the
// temporary index that orders it), its computation, the consultation screen's title,
// columns and totals, the template and titles of its print, and the file and columns of
// its spreadsheet export. The shared code below runs every report the same way:
//
//   selection dialog -> computation into the work table -> consultation screen IMPRESION
//   ("CONSULTA") with the totals -> print through the report hand-over / export.
//
// Invariants kept here:
// - The computation makes no screen call. It runs with the work table opened exclusively
//   and emptied (its index rebuilt first when the report has one); afterwards the table is
//   closed, so a test can compute a report and compare the whole table.
// - A run fixes its period when it starts (the period choice, the working month, its
//   name): the screen title, the print's month heading and the export all come from the
//   run, never from globals that may have changed since.
// - One error policy for every report (ReportError, told by tell()): a work table held
//   by another session is reported and nothing is computed; a store error while the
//   report is computed (a full disk in the work folder, a damaged table or index) is
//   reported and nothing is shown, and the program goes on; a book that goes straight
//   to the hand-over and has nothing to show says so; a print or export that cannot be
//   made is reported and the screen stays. A consultation over an empty period shows an empty
//   browse with zero totals, as the books ask.
// - Print and export give the consultation its current row back.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/context.h"
#include "output/export.h"
#include "store/dbf.h"
#include "store/decimal.h"
#include "store/store.h"
#include "ui/browse.h"
#include "ui/dialog.h"

namespace reports {

// ---- what a selection dialog chose

struct Choice {
    int form = 1;                        // the report's own kind ("Analítico", "Por origen", "Resumen"...), from 1
    int currency = 1;                    // 1 local currency, 2 US dollars
    int period = 1;                      // 1 the working month, 2 from the opening month "00" through it
    std::string origin = "  ";           // origin code of the by-origin books ("  ": none)
    std::string fromAccount, toAccount;  // account ranges of the ledgers and balances
};

// ---- the rows of a work table, written in bulk

// A computation that only appends rows composes each one in a record buffer and appends it
// through the table file layer, with the work table held exclusively by the run: no record
// is written twice and no value is converted twice.
class WorkRows {
public:
    explicit WorkRows(const std::string& path);
    // The number of a field of the work table (throws naming the table when it has none).
    int field(std::string_view name) const;
    // Starts a blank row.
    void start();
    void text(int f, std::string_view text);  // blank-filled or cut to the width
    // The field's bytes, exactly as many as its width, as they are (a value already laid out
    // as the field holds it).
    void raw(int f, const char* bytes) {
        const store::FieldInfo& to = info(f);
        std::memcpy(record_.data() + to.offset, bytes, to.length);
    }
    const store::FieldInfo& info(int f) const { return file_.fields()[static_cast<std::size_t>(f)]; }
    void number(int f, const store::Decimal& n);
    // The value of field `from` of the current record of `source`: byte for byte when both
    // fields have the same type and size, converted otherwise.
    void copy(int f, const store::WorkArea& source, store::Field from);
    // The same from a record buffer of another table whose field `from` describes.
    void copy(int f, const store::FieldInfo& from, const char* record);
    // Several such copies worked out once, for rows that copy the same fields of every
    // record: copy(copies, record) does what copy(f, from, record) does for each pair.
    struct Copies {
        struct Bytes {
            std::uint16_t from, to, n, blanks;  // n bytes from `from` to `to`, then blanks
        };
        std::vector<Bytes> bytes;
        std::vector<std::pair<const store::FieldInfo*, int>> converted;
    };
    Copies copies(const std::vector<std::pair<const store::FieldInfo*, int>>& pairs) const;
    void copy(const Copies& c, const char* record);
    // Appends the row. Rows are written to the file in blocks: all of them are in once
    // count() or flush() returns.
    void add();
    void flush();
    std::uint32_t count() {
        flush();
        return file_.recordCount();
    }
    ~WorkRows();

private:
    store::DbfFile file_;
    std::vector<char> record_;
    std::vector<char> pending_;  // rows added and not yet written
};

// ---- one run of a report

struct Run {
    Run(app::Context& c, Choice ch);

    app::Context& ctx;
    Choice choice;
    std::string month;      // the working month code "00".."13" when the run started
    int monthNumber = 0;    // the same as a number
    std::string monthName;  // its 9-character name
    // The work table while the computation runs: as a work area, or, for a declaration
    // that appends in bulk, as rows.
    store::WorkArea* work = nullptr;
    WorkRows* rows = nullptr;
    // Called by the books that read the voucher lines twice (VoucherLines), between their
    // first pass and their second read; the tests put another workstation's change there.
    std::function<void()> afterFirstPass;

    bool accumulated() const { return choice.period != 1; }
    bool dollars() const { return choice.currency == 2; }
    // " DEL MES DE " or " AL MES DE " followed by the month name (as the header table holds it).
    std::string periodText() const;
    // The local-currency name (parameter MONEDAD, trimmed, screen text).
    std::string localCurrency() const;
    // The print's currency title: the local-currency name, or "Dolares".
    std::string currencyName() const;
    // Host path of a work table or index of the work folder ("tmplda" -> ".../tmp/tmplda").
    std::string workPath(const std::string& name) const;
};

// The amounts of one voucher line in the report's currency. Local: a "D" line gives
// debit and credit times its rate, the others as stored; dollars: an "S" line gives them
// divided by its rate (0 when the rate is 0), the others as stored; always rounded to 2
// decimals.
struct Amounts {
    store::Decimal debe, haber;
};
Amounts inCurrency(int currency, std::string_view moneda, const store::Decimal& debe, const store::Decimal& haber,
                   const store::Decimal& tc);
// Does the line's rate enter its amounts in the report's currency (else the rate is not read)?
inline bool convertsAmounts(int currency, std::string_view moneda) {
    return currency == 2 ? moneda == "S" : moneda == "D";
}

// Names the books look up for every line, each table read once per distinct code.
class Names {
public:
    explicit Names(store::Store& st) : st_(st) {}
    // The account's name ("" when the account is missing).
    const std::string& account(std::string_view cuenta);
    // The origin's name (" " when the origin is missing).
    const std::string& origin(std::string_view t);
    // The counterparty's name: 30 blanks for a blank code, "" when it is missing.
    const std::string& counterparty(std::string_view rut);
    // The document type's name ("" when the type is missing).
    const std::string& documentType(std::string_view doc);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // The names read so far by code, and the last one asked for (lines in a row often
    // repeat a code).
    struct Cache {
        std::unordered_map<std::string, std::string, Hash, std::equal_to<>> names;
        const std::pair<const std::string, std::string>* last = nullptr;
    };
    const std::string& look(Cache& cache, const char* alias, const char* field, std::string_view key,
                            const std::string& missing);
    store::Store& st_;
    Cache accounts_, origins_, counterparties_, documents_;
};

// ---- the declaration

struct ScreenColumn {
    std::string heading;
    std::string field;  // the work-table field shown, unless `value` is given
    std::string picture{};
    ui::Align align = ui::Align::Auto;
    std::function<store::Value(store::WorkArea&)> value{};
};

struct TotalField {
    int id;  // 173, 174, 176..180, 182, 183
    std::function<store::Decimal(const Run&)> value;
    std::string picture{};  // empty: the declaration's totalsPicture
};

struct Declaration {
    std::string caption;    // the report's name in messages
    std::string workTable;  // work table of the work folder ("tmplda")
    // A temporary index of the work folder that orders the table, rebuilt at every run
    // (empty: the table is read in the order its rows were added).
    std::string index, indexKey;
    // Fills the emptied work table (Run::work, or Run::rows when `bulk`). No screen calls.
    std::function<void(Run&)> compute;
    // The computation only appends rows (Run::rows); the index, when there is one, is built
    // once the rows are in.
    bool bulk = false;

    // Consultation screen: IMPRESION, or the registers' IMPLIBRO.
    std::string screenDialog = "IMPRESION";
    std::function<std::string(const Run&)> title;
    std::vector<ScreenColumn> columns;
    std::string totalsLabel;  // label 175 ("" hides it)
    std::vector<TotalField> totals;
    std::string totalsPicture = "@Z 9999,999,999.99";
    // The captions of the totals by control number (one numbered 175 replaces the label).
    std::vector<std::pair<int, std::string>> captions;
    // Enter or a double click on a row (the work table on it): a drill-down, optional.
    std::function<void(const Run&, store::WorkArea&)> enter;

    // Print: template name and the three titles of the hand-over.
    std::string templateName;
    std::function<std::array<std::string, 3>(const Run&)> titles;
    // A report printed in several layouts asks at each print which one (a screen call);
    // the template name it returns replaces `templateName`.
    std::function<std::string()> chooseTemplate;
    // The report's own values for its templates, written into the header table
    // ("MTIPO", "NDIA"...).
    std::function<std::vector<std::pair<std::string, std::string>>(const Run&)> headerValues;

    // Export: fixed file name in the start folder, and its columns.
    std::string exportFile;
    std::vector<output::ExportColumn> exportColumns;
};

// ---- the error policy

class ReportError : public std::runtime_error {
public:
    enum class Kind { Busy, Empty, OutputFailed, ComputeFailed };
    ReportError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// Shows the problem to the user, under the report's caption.
void tell(const Declaration& d, const ReportError& e);

// ---- running a report

// Computes the report into its work table and closes it. Throws ReportError: Busy when
// the work table is held elsewhere, ComputeFailed when the store fails on the way (the
// store's message said). Returns the number of rows.
std::uint32_t compute(const Declaration& d, Run& run);

// Computes and shows the consultation screen, under the error policy.
void runReport(const Declaration& d, app::Context& ctx, const Choice& choice);

// The books that go straight to the hand-over (no screen): computes and prints, under
// the error policy; a run with no rows tells that there is nothing to show.
void handOver(const Declaration& d, app::Context& ctx, const Choice& choice);

// The print and the export of a computed run; `work` is the work table as the screen has
// it open (its current row is given back).
void print(const Declaration& d, const Run& run, store::WorkArea& work);
void exportSheet(const Declaration& d, const Run& run, store::WorkArea& work);

// ---- the selection dialogs (SELEIMP...)

struct Selection {
    std::string dialog;              // "SELEIMP3"
    std::string caption;             // "SELECCION LIBRO DIARIO"
    std::vector<std::string> forms;  // radio options 182, 183, 184... (none: no form choice)
    bool currency = true;            // radio 173 "Local" / 177 "Dólares" in frame 174 "Moneda"
    // Radio 179 "Mensual" / 180 "Acumulado" in frame 178 "Periodo".
    enum class PeriodUse { None, Own, Global } period = PeriodUse::Own;  // Global: bound to MA
    // The report's own controls (combo boxes, account ranges) over the choice.
    std::function<void(ui::Dialog&, Choice&)> extend;
};

// Shows the selection dialog; the choice when the user accepted (175).
std::optional<Choice> select(app::Context& ctx, const Selection& s);

// The account range of the ledgers and balances, for a selection's `extend`: the edits 181
// "Desde :" and 185 "Hasta :" bound to W_PLAN1 and W_PLAN2 (blanked first), each validated
// by the account lookup of `kind` (a blank code is accepted as it is), the account's name
// in the labels 192 and 193. After the dialog the range is in W_PLAN1 and W_PLAN2.
void addAccountRange(app::Context& ctx, ui::Dialog& d, char kind);

}  // namespace reports
