#include "reports/journal.h"

#include "app/company.h"
#include "app/month.h"
#include "app/strings.h"
#include "masters/origins.h"
#include "reports/entry_names.h"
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

// Appends one row per voucher line to tmplda or tmpldo: the line's fields, its amounts in
// the report's currency (added to W_TD and W_TH) and the looked-up names.
class LineRows {
public:
    LineRows(Run& run, store::WorkArea& vou) : run_(run), vou_(vou), out_(*run.rows), names_(run.ctx.store) {
        std::vector<std::pair<const store::FieldInfo*, int>> copied;
        for (const char* f : kCopied) copied.emplace_back(&vou.info(vou.field(f)), out_.field(f));
        copies_ = out_.copies(copied);
        first_ = vou.field(kCopied[0]);
        debe_ = vou.field("DEBE");
        haber_ = vou.field("HABER");
        moneda_ = vou.field("MONEDA");
        tc_ = vou.field("TC");
        cuenta_ = vou.field("CUENTA");
        t_ = vou.field("T");
        rut_ = vou.field("RUT");
        outDebe_ = out_.field("DEBE");
        outHaber_ = out_.field("HABER");
        outNombre_ = out_.field("NOMBRE");
        outRs_ = out_.field("RS");
    }

    void add() {
        const int currency = run_.choice.currency;
        const std::string_view moneda = vou_.text(moneda_);
        Amounts a = inCurrency(currency, moneda, vou_.num(debe_), vou_.num(haber_),
                               convertsAmounts(currency, moneda) ? vou_.num(tc_) : Decimal(0));
        run_.ctx.W_TD += a.debe;
        run_.ctx.W_TH += a.haber;
        out_.start();
        out_.copy(copies_, vou_.text(first_).data() - vou_.info(first_).offset);  // the line's record
        out_.number(outDebe_, a.debe);
        out_.number(outHaber_, a.haber);
        out_.text(outNombre_, names_.account(vou_.text(cuenta_)));
        out_.text(outRs_, names_.counterparty(vou_.text(rut_)));
        if (outTonom_ >= 0) out_.text(outTonom_, names_.origin(vou_.text(t_)));
        if (entries_) {
            auto it = entries_->find(vou_.recno());
            if (it != entries_->end()) {
                out_.text(outCuo_, it->second.cuo);
                out_.text(outCorrel_, it->second.correlative);
            }
            // the register the line was entered for (table 8 of the authority): 8 purchases, 14 sales
            const std::string_view book = vou_.text(tl_);
            out_.text(outLibro_, book == "C" ? "8" : book == "V" ? "14" : "");
        }
        out_.add();
    }

    // The legal journal names each line by its entry's CUO and correlative.
    void withEntryNames(const std::unordered_map<std::uint32_t, EntryName>* names) {
        entries_ = names;
        outCuo_ = out_.field("CUO");
        outCorrel_ = out_.field("CORREL");
        outLibro_ = out_.field("LIBRO");
        tl_ = vou_.field("TL");
    }

    // tmplda also names the origin.
    void withOriginName() { outTonom_ = out_.field("TONOM"); }

private:
    Run& run_;
    store::WorkArea& vou_;
    WorkRows& out_;
    Names names_;
    WorkRows::Copies copies_;
    store::Field first_, debe_, haber_, moneda_, tc_, cuenta_, t_, rut_, tl_{};
    int outDebe_ = -1, outHaber_ = -1, outNombre_ = -1, outRs_ = -1, outTonom_ = -1, outCuo_ = -1, outCorrel_ = -1,
        outLibro_ = -1;
    const std::unordered_map<std::uint32_t, EntryName>* entries_ = nullptr;
};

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
    store::WorkArea& vou = linesFrom(run, 1);
    LineRows rows(run, vou);
    rows.withOriginName();
    const store::Field mesv = vou.field("MESV");
    for (; !vou.eof() && vou.text(mesv) <= std::string_view(run.month); vou.skip()) rows.add();
}

void CALSLDT(Run& run) {
    app::Context& ctx = run.ctx;
    ctx.W_TD = Decimal(0);
    ctx.W_TH = Decimal(0);
    const std::unordered_map<std::uint32_t, EntryName> names = entryNames(run);
    store::WorkArea& vou = linesFrom(run, 1);
    LineRows rows(run, vou);
    rows.withOriginName();
    rows.withEntryNames(&names);
    const store::Field mesv = vou.field("MESV");
    for (; !vou.eof() && vou.text(mesv) == std::string_view(run.month); vou.skip()) rows.add();
}

void CALLDO(Run& run) {
    app::Context& ctx = run.ctx;
    ctx.W_TD = Decimal(0);
    ctx.W_TH = Decimal(0);
    store::WorkArea& vou = ctx.store.area("vou");
    vou.setOrder(1);
    LineRows rows(run, vou);
    const store::Field mesv = vou.field("MESV"), t = vou.field("T");
    const std::string origin = run.choice.origin;
    for (int m = run.accumulated() ? 0 : run.monthNumber; m <= run.monthNumber; ++m) {
        const std::string code = app::monthCode(m);
        vou.seek(Value(code + origin), true);
        for (; !vou.eof() && vou.text(mesv) == code && vou.text(t) == origin; vou.skip()) rows.add();
    }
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
