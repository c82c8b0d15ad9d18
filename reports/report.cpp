/*
 * Runs the declared accounting reports: a declaration is computed into its work table, then the
 * table is reopened shared for the consultation screen, the print and the spreadsheet export. The
 * computation writes through a work area, or, for a bulk declaration, appends rows through
 * WorkRows straight to the table file, and the index is built afterwards. compute turns store
 * errors into a ComputeFailed ReportError, and guarded tells each ReportError under the report's
 * caption so the program goes on. KeepPlace puts the current table and the voucher-line cursor
 * back after each computation. Names caches lookups per code, inCurrency converts line amounts,
 * and select builds the dialog whose Choice starts a Run.
 */
#include "reports/report.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "app/company.h"
#include "app/strings.h"
#include "masters/lookups.h"
#include "output/report/handover.h"
#include "store/error.h"
#include "ui/backend.h"
#include "ui/patterns.h"
#include "ui/text.h"

namespace reports {

using store::Decimal;
using store::Value;

// ---- WorkRows

WorkRows::WorkRows(const std::string& path) : file_(store::Store::resolve(path, ".dbf"), store::OpenMode::Exclusive) {
    // The row buffer starts as a copy of the blank record, so it has the record's exact width
    // before any field is written.
    record_.assign(file_.blankRecord().begin(), file_.blankRecord().end());
}

int WorkRows::field(std::string_view name) const {
    // A negative index means the table has no such field; the message names both the table and the
    // field.
    int f = file_.fieldIndex(name);
    if (f < 0)
        throw store::StoreError(store::ErrorKind::NoField,
                                "La tabla " + file_.path() + " no tiene el campo " + std::string(name));
    return f;
}

// Refills the existing buffer in place, so every field the row does not set stays blank.
void WorkRows::start() { std::copy(file_.blankRecord().begin(), file_.blankRecord().end(), record_.begin()); }

void WorkRows::text(int f, std::string_view text) {
    store::fieldcodec::writeText(file_.fields()[static_cast<std::size_t>(f)], record_.data(), text);
}

void WorkRows::number(int f, const Decimal& n) {
    store::fieldcodec::writeNum(file_.fields()[static_cast<std::size_t>(f)], record_.data(), n, file_.path());
}

void WorkRows::copy(int f, const store::WorkArea& source, store::Field from) {
    // The source's field text points into its current record; subtracting the field's offset gives
    // the record's start, which the buffer overload expects.
    copy(f, source.info(from), source.text(from).data() - source.info(from).offset);
}

void WorkRows::copy(int f, const store::FieldInfo& in, const char* record) {
    const store::FieldInfo& to = file_.fields()[static_cast<std::size_t>(f)];
    // Same type, width and decimals: the stored bytes are moved as they are, with no decoding.
    if (to.type == in.type && to.length == in.length && to.decimals == in.decimals) {
        std::copy(record + in.offset, record + in.offset + in.length, record_.begin() + to.offset);
    } else if (to.type == in.type && to.type != store::Type::Num) {
        text(f, std::string_view(record + in.offset, in.length));  // cut or blank-filled
    } else {
        // Numbers of a different width or decimals, and fields of different types, are decoded to
        // a value and encoded again for the target field.
        store::fieldcodec::write(to, record_.data(), store::fieldcodec::read(in, record), file_.path());
    }
}

WorkRows::Copies WorkRows::copies(const std::vector<std::pair<const store::FieldInfo*, int>>& pairs) const {
    Copies c;
    for (const auto& [in, f] : pairs) {
        const store::FieldInfo& to = file_.fields()[static_cast<std::size_t>(f)];
        // Text of the same type but another width still copies as bytes: a 10-character field into
        // 14 gives n = 10 and 4 blanks, and into 6 gives n = 6 and no blanks, which cuts it.
        // Numbers copy as bytes only at an identical layout.
        if (to.type == in->type &&
            (to.type != store::Type::Num || (to.length == in->length && to.decimals == in->decimals))) {
            const std::uint16_t n = std::min(in->length, to.length);
            c.bytes.push_back({in->offset, to.offset, n, static_cast<std::uint16_t>(to.length - n)});
        } else {
            c.converted.emplace_back(in, f);
        }
    }
    return c;
}

namespace {

// n bytes, copied without a call for the short fields rows are made of (two overlapping
// moves of a fixed width).
inline void copyShort(char* to, const char* from, std::size_t n) {
    // Two moves of one fixed width, the second ending at the last byte; they overlap below 16. For
    // example, n = 11 moves bytes 0..7, then 3..10. When n is 0, nothing is copied.
    if (n >= 8 && n <= 16) {
        std::uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4 && n < 8) {
        std::uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else if (n >= 2 && n < 4) {
        std::uint16_t a, b;
        std::memcpy(&a, from, 2);
        std::memcpy(&b, from + n - 2, 2);
        std::memcpy(to, &a, 2);
        std::memcpy(to + n - 2, &b, 2);
    } else if (n == 1) {
        *to = *from;
    } else if (n > 16) {
        std::memcpy(to, from, n);
    }
}

}  // namespace

void WorkRows::copy(const Copies& c, const char* record) {
    char* row = record_.data();
    for (const Copies::Bytes& b : c.bytes) {
        copyShort(row + b.to, record + b.from, b.n);
        // The blanks fill the rest of a wider text field after the shorter source.
        if (b.blanks) std::memset(row + b.to + b.n, ' ', b.blanks);
    }
    // Conversions run after all the byte copies, so they see the same buffer state as the
    // single-field copy.
    for (const auto& [in, f] : c.converted) copy(f, *in, record);
}

void WorkRows::add() {
    // Rows gather in pending_ and go to the file in one appendMany call once 256 of them are held.
    pending_.insert(pending_.end(), record_.begin(), record_.end());
    if (pending_.size() >= 256 * record_.size()) flush();
}

void WorkRows::flush() {
    if (pending_.empty()) return;
    // The number of rows is the pending size divided by the record width; the buffer holds whole
    // records only.
    const auto n = static_cast<std::uint32_t>(pending_.size() / record_.size());
    std::vector<char> block;
    block.swap(pending_);  // a failed block is not written twice
    // appendMany gives the first appended record's number, and 0 means the append failed.
    const std::uint32_t first = file_.appendMany(block.data(), n);
    block.clear();
    pending_.swap(block);  // the buffer is kept for the next block
    if (first == 0) throw store::StoreError(store::ErrorKind::Io, "No se pudo agregar una fila a " + file_.path());
}

WorkRows::~WorkRows() {
    // Rows still pending are written when the object goes; since an exception may not leave a
    // destructor, a failure here is dropped.
    try {
        flush();
    } catch (...) {
        // the computation that added the rows has failed already, or reads count() first
    }
}

// ---- Run

Run::Run(app::Context& c, Choice ch)
    : ctx(c), choice(std::move(ch)), month(c.W_MMES), monthNumber(c.W_MES), monthName(c.MES) {}

// Any period other than 1 counts as accumulated: period 2 gives " AL MES DE " followed by the
// month name.
std::string Run::periodText() const { return (accumulated() ? " AL MES DE " : " DEL MES DE ") + monthName; }

std::string Run::localCurrency() const {
    store::WorkArea* var = ctx.store.find("var");
    // When the var table is not open or has no MONEDAD field, the name is empty.
    if (!var || !var->findField("MONEDAD")) return {};
    return ui::text::fromTable(app::alltrim(var->text("MONEDAD")));
}

std::string Run::currencyName() const { return dollars() ? "Dolares" : localCurrency(); }

std::string Run::workPath(const std::string& name) const { return app::host(app::inFolder(ctx.TMPRUTA, name)); }

// ---- amounts and names

Amounts inCurrency(int currency, std::string_view moneda, const Decimal& debe, const Decimal& haber,
                   const Decimal& tc) {
    // Dollars: only lines in "S" are divided by their rate. For example, debit 100.00 at rate 3.50
    // gives 28.57.
    if (currency == 2) {
        if (moneda != "S") return {debe, haber};
        return {(debe / tc).rounded(2), (haber / tc).rounded(2)};  // a rate of 0 divides to 0
    }
    // Local: only lines in "D" are multiplied by their rate. For example, 10.00 at rate 3.456
    // gives 34.56.
    if (moneda != "D") return {debe, haber};
    return {(debe * tc).rounded(2), (haber * tc).rounded(2)};
}

const std::string& Names::look(Cache& cache, const char* alias, const char* field, std::string_view key,
                               const std::string& missing) {
    // Same key as the previous call: no hash lookup. Pointers to unordered_map elements survive
    // later inserts and rehashes, so `last` stays valid.
    if (cache.last && cache.last->first == key) return cache.last->second;
    auto it = cache.names.find(key);
    if (it == cache.names.end()) {
        std::string name = missing;
        // A code the seek does not find is cached with the missing value too, so each code is
        // sought at most once.
        if (store::F_BUSCA(st_, alias, 1, Value(std::string(key)))) name = st_.area(alias).text(field);
        it = cache.names.emplace(std::string(key), std::move(name)).first;
    }
    cache.last = &*it;
    return it->second;
}

const std::string& Names::account(std::string_view cuenta) { return look(accounts_, "plan", "NOMBRE", cuenta, ""); }

const std::string& Names::origin(std::string_view t) {
    // Static, so the returned reference stays valid after the call.
    static const std::string missing(" ");
    return look(origins_, "to", "ORIGEN", t, missing);
}

const std::string& Names::documentType(std::string_view doc) { return look(documents_, "td", "DOC", doc, ""); }

const std::string& Names::counterparty(std::string_view rut) {
    static const std::string blank(30, ' ');
    // A blank code is never sought or cached; every caller gets the same 30 blanks.
    if (rut.find_first_not_of(' ') == std::string_view::npos) return blank;
    return look(counterparties_, "pc", "RS", rut, "");
}

// ---- error policy

void tell(const Declaration& d, const ReportError& e) {
    // Only Empty is shown as information; Busy, OutputFailed and ComputeFailed are shown as
    // alerts.
    if (e.kind() == ReportError::Kind::Empty) ui::info(e.what(), d.caption);
    else ui::alert(e.what(), d.caption);
}

namespace {

// Keeps the current table of the store, and the cursor of the voucher lines the
// computations walk (order, record, scopes), as the other screens left them; the
// computation itself starts without scopes.
class KeepPlace {
public:
    explicit KeepPlace(store::Store& st) : st_(st) {
        if (st.hasCurrent()) alias_ = st.current().alias();
        if (store::WorkArea* vou = st.find("vou")) {
            // The voucher lines' cursor is saved before the scopes are cleared, so the computation
            // reads every line and the browsing screen gets its scopes back.
            cursor_ = vou->cursor();
            vou->clearScopes();
        }
    }
    ~KeepPlace() {
        try {
            if (cursor_)
                if (store::WorkArea* vou = st_.find("vou")) vou->restore(*cursor_);
        } catch (const store::StoreError&) {
            // the lines cannot be read where they were (a damaged index): the screen that
            // shows them finds the end of the table and says so when it reads again
        }
        // The former table is selected again only if it is still open after the run.
        if (!alias_.empty() && st_.find(alias_)) st_.select(alias_);
    }

private:
    store::Store& st_;
    std::string alias_;
    std::optional<store::WorkArea::Cursor> cursor_;
};

// The work table opened for the screen and the print: shared, in its index order.
store::WorkArea& openShared(const Declaration& d, Run& run) {
    store::Store& st = run.ctx.store;
    // An open copy is closed first so the table reopens in shared mode.
    if (st.find(d.workTable)) st.close(d.workTable);
    store::WorkArea* work = st.use(run.workPath(d.workTable), d.workTable, true);
    // A null work area means the table could not be opened shared.
    if (!work)
        throw ReportError(ReportError::Kind::Busy, "No se puede mostrar el informe: su tabla de trabajo " +
                                                       d.workTable + " está en uso (" + st.netErrMessage() + ").");
    if (!d.index.empty()) {
        work->attachIndex(run.workPath(d.index));
        // Order 1 makes the screen and the print read the rows in the index's order.
        work->setOrder(1);
    }
    work->goTop();
    return *work;
}

ui::Column screenColumn(const ScreenColumn& c, store::WorkArea& work) {
    ui::Column col;
    col.heading = c.heading;
    col.picture = c.picture;
    col.align = c.align;
    if (c.value) {
        // The value captures the work area by reference, so the column must not outlive the screen
        // that owns the work table.
        col.value = [&work, f = c.value] { return f(work); };
    } else {
        store::Field field = work.field(c.field);
        // The field is resolved once here, not at every row drawn.
        col.value = [&work, field] { return work.get(field); };
    }
    return col;
}

// Runs an action, telling the user the problems of the policy and the store's errors.
template <class F>
void guarded(const Declaration& d, F&& action) {
    // Only ReportError is caught: print and exportSheet turn store errors into ReportError
    // themselves.
    try {
        action();
    } catch (const ReportError& e) {
        tell(d, e);
    }
}

}  // namespace

namespace {

std::uint32_t computeInto(const Declaration& d, Run& run);

}  // namespace

std::uint32_t compute(const Declaration& d, Run& run) {
    try {
        // ReportError passes through unchanged; only store errors are rewrapped as ComputeFailed.
        return computeInto(d, run);
    } catch (const store::StoreError& e) {
        throw ReportError(ReportError::Kind::ComputeFailed,
                          "No se pudo preparar el informe: " + std::string(e.what()) + ". No se muestra nada.");
    }
}

namespace {

std::uint32_t computeInto(const Declaration& d, Run& run) {
    store::Store& st = run.ctx.store;
    // Declared before Close, so the work table is closed before the cursor and the current table
    // are restored.
    KeepPlace keep(st);
    // The table is reopened exclusively (false), so an open copy has to be closed first.
    if (st.find(d.workTable)) st.close(d.workTable);
    store::WorkArea* work = nullptr;
    try {
        work = st.use(run.workPath(d.workTable), d.workTable, false);
    } catch (const store::StoreError& e) {
        throw ReportError(ReportError::Kind::Busy, "No se puede preparar el informe: su tabla de trabajo " +
                                                       d.workTable + " no se puede abrir (" + e.what() + ").");
    }
    if (!work)
        throw ReportError(ReportError::Kind::Busy,
                          "No se puede preparar el informe: su tabla de trabajo " + d.workTable +
                              " está en uso por otra sesión del programa en este equipo. Intente nuevamente cuando "
                              "esa sesión cierre su consulta.");
    // Closes the work table on every way out, including an exception from the computation.
    struct Close {
        store::Store& st;
        std::string alias;
        ~Close() {
            try {
                if (st.find(alias)) st.close(alias);
            } catch (const store::StoreError&) {
                // the run failed writing it: the error on its way is the one told
            }
        }
    } close{st, d.workTable};
    if (!d.bulk) {
        // The index is created before the table is emptied, so it follows every row the
        // computation writes.
        if (!d.index.empty()) work->createIndex(run.workPath(d.index), d.indexKey);
        work->zap();
        run.work = work;
        d.compute(run);
        run.work = nullptr;
        work->commit();
        // The row count is read before Close runs.
        return work->recCount();
    }
    // In bulk the table is emptied, then filled through its file (which holds it exclusively
    // in turn), then ordered.
    work->zap();
    // Closed so that WorkRows can hold the file exclusively for the appends.
    st.close(d.workTable);
    std::uint32_t rows = 0;
    {
        // Opening through optional lets a failure to open be reported apart from a failure inside
        // the computation.
        std::optional<WorkRows> opened;
        try {
            opened.emplace(run.workPath(d.workTable));
        } catch (const store::StoreError& e) {
            throw ReportError(ReportError::Kind::Busy, "No se puede preparar el informe: su tabla de trabajo " +
                                                           d.workTable + " no se puede abrir (" + e.what() + ").");
        }
        WorkRows& out = *opened;
        run.rows = &out;
        // Clears run.rows on every way out, so the Run never points at the destroyed WorkRows.
        struct Clear {
            Run& run;
            ~Clear() { run.rows = nullptr; }
        } clear{run};
        d.compute(run);
        // count() flushes the pending rows; the block then ends, and WorkRows releases the file
        // before it is reopened to build the index.
        rows = out.count();
    }
    if (!d.index.empty()) {
        // When the declaration has no index, the table stays closed and Close finds nothing to
        // close.
        work = st.use(run.workPath(d.workTable), d.workTable, false);
        if (!work)
            throw ReportError(ReportError::Kind::Busy,
                              "No se puede ordenar el informe: su tabla de trabajo " + d.workTable + " está en uso.");
        work->createIndex(run.workPath(d.index), d.indexKey);
    }
    return rows;
}

}  // namespace

void print(const Declaration& d, const Run& run, store::WorkArea& work) {
    // The current record and alias are saved because the hand-over may move or close the table.
    const std::uint32_t keep = work.recno();
    const std::string alias = work.alias();
    report::HandOverContext hc = run.ctx.reportContext();
    // The hand-over gets the run's own period, not a global that may have changed since the run
    // started.
    hc.MA = run.choice.period;  // the period the report computed
    hc.MES = run.monthName;
    if (d.headerValues) hc.values = d.headerValues(run);
    // Without a titles function, the three titles are single blanks.
    std::array<std::string, 3> t = d.titles ? d.titles(run) : std::array<std::string, 3>{" ", " ", " "};
    const std::string name = d.chooseTemplate ? d.chooseTemplate() : d.templateName;
    try {
        // The hand-over reads from the first row.
        work.goTop();
        report::REPORTE(hc, name, app::inFolder(run.ctx.TMPRUTA, d.workTable), t[0], t[1], t[2],
                        d.index.empty() ? std::string() : app::inFolder(run.ctx.TMPRUTA, d.index));
    } catch (const store::StoreError& e) {
        throw ReportError(ReportError::Kind::OutputFailed, std::string("No se pudo imprimir el informe: ") + e.what());
    }
    // The alias is looked up again because the table may no longer be open. A saved record beyond
    // the count, or 0, falls back to the top.
    if (store::WorkArea* w = run.ctx.store.find(alias)) {
        if (keep > 0 && keep <= w->recCount()) w->go(keep);
        else w->goTop();
    }
}

void exportSheet(const Declaration& d, const Run& run, store::WorkArea& work) {
    output::Exported exported;
    platform::Status st =
        output::exportTable(work, app::host(d.exportFile), d.exportColumns, run.ctx.openDocument, &exported);
    if (!st) throw ReportError(ReportError::Kind::OutputFailed, "No se pudo exportar el informe: " + st.message());
    // The notice is shown only when the export says it produced an Open XML file.
    if (exported.openXml) ui::info(output::openXmlNotice(exported), d.caption);
}

void runReport(const Declaration& d, app::Context& ctx, const Choice& choice) {
    guarded(d, [&] {
        // The Run is built here, so the month and period stay fixed for the screen, the print and
        // the export.
        Run run(ctx, choice);
        compute(d, run);
        store::WorkArea& work = openShared(d, run);
        ui::Consultation screen;
        screen.dialog = d.screenDialog;
        screen.title = d.title ? d.title(run) : d.caption;
        screen.label = d.totalsLabel;
        screen.captions = d.captions;
        screen.area = &work;
        for (const ScreenColumn& c : d.columns) screen.columns.push_back(screenColumn(c, work));
        for (const TotalField& t : d.totals)
            screen.totals.push_back({t.id,
                                     ui::show(store::Type::Num, 17, 2, [&run, f = t.value] { return Value(f(run)); }),
                                     t.picture.empty() ? d.totalsPicture : t.picture});
        // These actions capture locals by reference; they stay valid because runConsultation
        // returns before this lambda does.
        screen.print = [&] { guarded(d, [&] { print(d, run, work); }); };
        screen.exportXls = [&] { guarded(d, [&] { exportSheet(d, run, work); }); };
        if (d.enter) screen.enter = [&] { d.enter(run, work); };
        ui::runConsultation(ctx.store, screen);
    });
}

void handOver(const Declaration& d, app::Context& ctx, const Choice& choice) {
    guarded(d, [&] {
        Run run(ctx, choice);
        // With zero rows, nothing is opened or printed, and the user is told there is nothing to
        // show.
        if (compute(d, run) == 0)
            throw ReportError(ReportError::Kind::Empty, "No hay datos que mostrar en el periodo elegido.");
        store::WorkArea& work = openShared(d, run);
        // Closes the shared table after the print, also when the print throws.
        struct Close {
            store::Store& st;
            std::string alias;
            ~Close() {
                if (st.find(alias)) st.close(alias);
            }
        } close{ctx.store, d.workTable};
        print(d, run, work);
    });
}

// ---- selection

std::optional<Choice> select(app::Context& ctx, const Selection& s) {
    Choice c;
    // The period starts from MA, which the Global option keeps.
    c.period = ctx.MA;
    ui::Dialog d(s.dialog, s.caption);
    if (!s.forms.empty()) {
        std::vector<ui::RadioOption> options;
        for (std::size_t i = 0; i < s.forms.size(); ++i)
            options.push_back({182 + static_cast<int>(i), s.forms[i], Value(static_cast<int>(i) + 1)});
        d.radio(199, "Tipo", options, ui::bindInt(c.form, 1));
    }
    if (s.currency) ui::addCurrency(d, 174, 173, 177, c.currency);
    // Global binds the period controls to ctx.MA itself; Own binds them to the choice, which
    // starts at 1.
    if (s.period == Selection::PeriodUse::Global) ui::addPeriod(d, 178, 179, 180, ctx.MA);
    else if (s.period == Selection::PeriodUse::Own) {
        c.period = 1;
        ui::addPeriod(d, 178, 179, 180, c.period);
    }
    if (s.extend) s.extend(d, c);
    bool accepted = false;
    ui::addAcceptCancel(d, [&] { accepted = true; });
    ui::run(d);
    // Cancel, or closing the dialog without accepting, gives no choice.
    if (!accepted) return std::nullopt;
    // With Global, the dialog changed ctx.MA, so the choice copies it.
    if (s.period == Selection::PeriodUse::Global) c.period = ctx.MA;
    return c;
}

void addAccountRange(app::Context& ctx, ui::Dialog& d, char kind) {
    app::LookupGlobals& g = masters::lookupGlobals(ctx);
    // Both ends are blanked to 10 spaces before the dialog, so a previous range is not offered
    // again.
    g.W_PLAN[1] = std::string(10, ' ');
    g.W_PLAN[2] = std::string(10, ' ');
    auto account = [&ctx, &d, kind](int field, int label, char slot) {
        return [&ctx, &d, kind, field, label, slot] {
            // The slot character '1' or '2' picks W_PLAN[1] or W_PLAN[2].
            std::string& code = masters::lookupGlobals(ctx).W_PLAN[static_cast<std::size_t>(slot - '0')];
            // A blank code clears the name label and is accepted without a lookup.
            if (app::rtrim(code).empty()) {
                d.setLabel(label, "");
                return true;
            }
            return masters::HELPPLAN(ctx, code, masters::LookupView{&d, field, label}, kind, slot);
        };
    };
    d.edit(181, "Desde :", ui::bindText(g.W_PLAN[1], 10)).Valid(account(181, 192, '1'));
    d.label(192, "");
    d.edit(185, "Hasta :", ui::bindText(g.W_PLAN[2], 10)).Valid(account(185, 193, '2'));
    d.label(193, "");
}

}  // namespace reports
