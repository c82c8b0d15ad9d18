#include "reports/pending.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "app/company.h"
#include "app/month.h"
#include "app/strings.h"
#include "masters/lookups.h"
#include "output/workbook.h"
#include "platform/launch.h"
#include "reports/lines.h"
#include "ui/backend.h"
#include "ui/patterns.h"
#include "ui/picture.h"
#include "ui/text.h"

namespace reports {

using store::Decimal;
using store::Value;

namespace {

const char* const kAmount = "@Z 999,999,999.99";
const char* const kBalance = "@Z 9999,999,999.99";
const char* const kTotal = "@Z 9999,999,999.99";
const char* const kDate = "99/99/99";
constexpr std::size_t kAccountWidth = kGroupAccountWidth, kRutWidth = kGroupRutWidth;
constexpr std::size_t kGroupWidth = kAccountWidth + kRutWidth;  // account + counterparty

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The movement and other accounts of the chart analysed by documents (CTA "S"), by
// code blank-padded to 10, with their names. The chart's order and record are kept.
std::map<std::string, std::string, std::less<>> documentAccounts(app::Context& ctx) {
    std::map<std::string, std::string, std::less<>> accounts;
    store::WorkArea* plan = ctx.store.find("plan");
    if (!plan) return accounts;
    const int keepOrder = plan->order();
    const std::uint32_t keepRecord = plan->recno();
    const store::Field cuenta = plan->field("CUENTA"), nombre = plan->field("NOMBRE"), cta = plan->field("CTA");
    plan->setOrder(1);
    for (plan->goTop(); !plan->eof(); plan->skip())
        if (plan->text(cta) == "S")
            accounts.emplace(app::padded(plan->text(cuenta), kAccountWidth), std::string(plan->text(nombre)));
    plan->setOrder(keepOrder);
    if (keepRecord > 0 && keepRecord <= plan->recCount()) plan->go(keepRecord);
    return accounts;
}

std::string amountText(const Decimal& d) { return app::alltrim(ui::Picture::parse(kTotal).display(Value(d), 17, 2)); }

}  // namespace

std::pair<Decimal, Decimal> monthEndRates(app::Context& ctx, const std::string& month) {
    const std::string code = month == "13" ? "12" : month;
    store::WorkArea* var = ctx.store.find("var");
    if (!var || var->eof()) return {};
    auto rate = [&](const char* prefix) {
        const std::string f = app::monthField(prefix, code);
        return var->findField(f) ? var->num(f) : Decimal(0);
    };
    return {rate("TCC"), rate("TCV")};
}

std::vector<DocumentEntry> documentEntries(VoucherLines& lines,
                                           const std::function<bool(std::string_view, std::string_view)>& accept,
                                           const std::function<bool(const char*)>& keep) {
    const store::FieldInfo &fCuenta = lines.info("CUENTA"), &fRut = lines.info("RUT"), &fDoc = lines.info("DOC"),
                           &fNumero = lines.info("NUMERO");
    // each part blank-filled to its width, in place
    auto fill = [](char* to, std::string_view text, std::size_t width) {
        const std::size_t n = std::min(width, text.size());
        std::memcpy(to, text.data(), n);
        std::memset(to + n, ' ', width - n);
    };
    std::vector<DocumentEntry> entries;
    lines.forEach([&](std::uint32_t recno, const char* rec) {
        const std::string_view r = VoucherLines::text(fRut, rec);
        if (blank(r)) return;
        DocumentEntry e;
        fill(e.key.data(), VoucherLines::text(fCuenta, rec), kGroupAccountWidth);
        fill(e.key.data() + kGroupAccountWidth, r, kGroupRutWidth);
        if (!accept(e.part(0, kGroupAccountWidth), e.part(kGroupAccountWidth, kGroupRutWidth))) return;
        if (!keep(rec)) return;
        fill(e.key.data() + kGroupWidth, VoucherLines::text(fDoc, rec), kGroupDocWidth);
        fill(e.key.data() + kGroupWidth + kGroupDocWidth, VoucherLines::text(fNumero, rec), kGroupNumberWidth);
        e.recno = recno;
        entries.push_back(e);
    });
    std::sort(entries.begin(), entries.end(), [](const DocumentEntry& a, const DocumentEntry& b) {
        const int c = std::memcmp(a.key.data(), b.key.data(), kGroupKeyWidth);
        return c != 0 ? c < 0 : a.recno < b.recno;
    });
    return entries;
}

// ---- the computation

void PendingAnalysis::CALADP(Run& run) {
    app::Context& ctx = run.ctx;
    totals_ = PendingTotals{};
    const PendingSelection& s = selection_;
    const std::string account = app::padded(app::rtrim(s.account), kAccountWidth);
    const bool oneAccount = !blank(account);
    const std::string rut = app::padded(app::rtrim(s.rut), kRutWidth);
    const bool oneCounterparty = !blank(rut);
    const auto [buying, selling] = monthEndRates(ctx, run.month);
    totals_.buying = !oneAccount || account[0] < '4';
    totals_.rate = totals_.buying ? buying : selling;

    const std::map<std::string, std::string, std::less<>> accounts = documentAccounts(ctx);
    const std::string month = run.month;
    const std::string from = s.from.dtos(), to = s.to.dtos();
    const int kind = s.kind;
    const bool summary = kind == kPendingSummary;

    // The lines listed, in the order of the document groups (cuenta+rut+doc+numero), lines
    // with equal keys as they were stored.
    VoucherLines lines(run, true);
    const store::FieldInfo &fRut = lines.info("RUT"), &fFecha = lines.info("FECHA"), &fFechav = lines.info("FECHAV"),
                           &fMesc = lines.info("MESC"), &fMoneda = lines.info("MONEDA"), &fTc = lines.info("TC"),
                           &fDebe = lines.info("DEBE"), &fHaber = lines.info("HABER"), &fT = lines.info("T"),
                           &fVou = lines.info("VOU"), &fMesv = lines.info("MESV");
    auto selected = [&](const char* rec) {
        const std::string_view mesc = VoucherLines::text(fMesc, rec);
        const bool open = blank(mesc);
        switch (kind) {
            case kPendingHistoric: {
                const std::string_view fecha = VoucherLines::text(fFecha, rec);
                return fecha >= from && fecha <= to;
            }
            case kPendingMonthly:
                return open || mesc >= month;
            case kPendingCancelled:
                return !open && mesc <= month;
            default:  // pending and its summary
                if (!openAt(mesc, month)) return false;
                return VoucherLines::text(oneAccount ? fFecha : fFechav, rec) <= std::string_view(to);
        }
    };
    const std::vector<DocumentEntry> entries = documentEntries(
        lines,
        [&](std::string_view cuenta, std::string_view r) {
            if (oneAccount && cuenta != account) return false;
            if (!accounts.count(cuenta)) return false;
            return !oneCounterparty || r == rut;
        },
        selected);

    WorkRows& out = *run.rows;
    const int oCuenta = out.field("CUENTA"), oNombre = out.field("NOMBRE"), oRs = out.field("RS"),
              oDebe = out.field("DEBE"), oHaber = out.field("HABER"), oDebed = out.field("DEBED"),
              oHaberd = out.field("HABERD"), oSaldo = out.field("SALDO"), oSaldod = out.field("SALDOD"),
              oDif = out.field("DIF"), oDias = out.field("DIAS"), oGlosa = out.field("GLOSA"),
              oMoneda = out.field("MONEDA"), oTc = out.field("TC"), oRut = out.field("RUT"), oT = out.field("T"),
              oVou = out.field("VOU"), oMesv = out.field("MESV"), oFecha = out.field("FECHA");
    std::vector<std::pair<const store::FieldInfo*, int>> pairs;
    for (const char* f :
         {"RUT", "DOC", "NUMERO", "T", "VOU", "MESV", "MESC", "FECHA", "FECHAD", "FECHAV", "GLOSA", "MONEDA", "TC"})
        pairs.push_back({&lines.info(f), out.field(f)});
    const WorkRows::Copies copies = out.copies(pairs);
    Names names(ctx.store);

    // What one line moves.
    struct Move {
        Decimal ld, lc, dd, dc;
        bool dollar, rateZero, aside;
    };
    auto moveOf = [&](const char* rec) {
        const Decimal debe = store::fieldcodec::readNum(fDebe, rec), haber = store::fieldcodec::readNum(fHaber, rec),
                      tc = store::fieldcodec::readNum(fTc, rec);
        const std::string_view moneda = VoucherLines::text(fMoneda, rec);
        Move m{};
        m.dollar = moneda == "D";
        m.rateZero = tc.isZero();
        if (m.dollar) {
            m.ld = (debe * tc).rounded(2);
            m.lc = (haber * tc).rounded(2);
            m.dd = debe;
            m.dc = haber;
        } else {
            m.ld = debe;
            m.lc = haber;
        }
        m.aside = summary && moneda == "S" && m.rateZero;
        return m;
    };

    std::vector<Move> moves;  // of the group's lines
    for (std::size_t first = 0; first < entries.size();) {
        std::size_t end = first + 1;
        while (end < entries.size() && entries[end].part(0, kGroupWidth) == entries[first].part(0, kGroupWidth)) ++end;
        // The group's final local balance over its listed lines, and its last listed line.
        Decimal finalLocal;
        std::size_t lastListed = end;
        moves.clear();
        for (std::size_t i = first; i < end; ++i) {
            moves.push_back(moveOf(lines.record(entries[i].recno)));
            const Move& m = moves.back();
            if (m.aside) continue;
            finalLocal += m.ld - m.lc;
            lastListed = i;
        }
        const std::string code(entries[first].part(0, kAccountWidth));
        const std::string& accountName = accounts.find(code)->second;
        const std::string counterparty(entries[first].part(kAccountWidth, kRutWidth));
        std::string rs = names.counterparty(counterparty);
        if (rs.empty()) rs = " ";
        Decimal local, dollars, asideDebe, asideHaber;
        bool aside = false;
        for (std::size_t i = first; i < end; ++i) {
            const char* rec = lines.record(entries[i].recno);
            const Move& m = moves[i - first];
            if (m.dollar) {
                totals_.neto2 += m.ld - m.lc;
                totals_.neto3 += m.dd - m.dc;
            } else if (m.rateZero) {
                totals_.neto2 += m.ld - m.lc;
            }
            if (m.aside) {
                asideDebe += m.ld;
                asideHaber += m.lc;
                aside = true;
                continue;
            }
            totals_.neto1 += m.ld - m.lc;
            local += m.ld - m.lc;
            dollars += m.dd - m.dc;
            out.start();
            out.copy(copies, rec);
            out.text(oCuenta, code);
            out.text(oNombre, accountName);
            out.text(oRs, rs);
            out.number(oDebe, m.ld);
            out.number(oHaber, m.lc);
            out.number(oDebed, m.dd);
            out.number(oHaberd, m.dc);
            out.number(oSaldo, local);
            out.number(oSaldod, dollars);
            if (i == lastListed && !finalLocal.isZero()) out.text(oDif, "*");
            const store::Date due = store::fieldcodec::readDate(fFechav, rec);
            int days = due.isEmpty() || s.to.isEmpty() ? 0 : std::max(0, s.to.daysSince(due));
            out.number(oDias, Decimal(std::min(days, 99999)));
            out.add();
        }
        if (summary && aside) {
            // The exchange differences of the group in one row after its last line.
            const char* last = lines.record(entries[end - 1].recno);
            totals_.neto1 += asideDebe - asideHaber;
            out.start();
            out.text(oCuenta, code);
            out.text(oNombre, accountName);
            out.copy(oRut, fRut, last);
            out.text(oRs, rs);
            out.copy(oT, fT, last);
            out.copy(oVou, fVou, last);
            out.copy(oMesv, fMesv, last);
            out.copy(oFecha, fFecha, last);
            out.text(oGlosa, "DIFERENCIA DE CAMBIO");
            out.number(oDebe, asideDebe);
            out.number(oHaber, asideHaber);
            out.number(oSaldo, local + asideDebe - asideHaber);
            out.number(oSaldod, dollars);
            out.text(oMoneda, "S");
            out.number(oTc, Decimal(0));
            out.number(oDias, Decimal(0));
            out.add();
        }
        first = end;
    }

    totals_.rateMissing = totals_.rate.isZero() && !totals_.neto3.isZero();
    if (!totals_.rateMissing) {
        totals_.iva1 = (totals_.neto3 * totals_.rate).rounded(2);
        totals_.total = totals_.neto2 - totals_.iva1;
    }
    if (store::WorkArea* pc = ctx.store.find("pc")) pc->setOrder(1);
}

// ---- the declaration

namespace {

std::string selectionWord(int kind, bool oneAccount) {
    std::string w;
    switch (kind) {
        case kPendingHistoric:
            w = "HISTORICO";
            break;
        case kPendingMonthly:
            w = " MENSUAL";
            break;
        case kPendingCancelled:
            w = "CANCELADOS";
            break;
        default:
            w = "PENDIENTE";
    }
    return oneAccount ? w + " " : w;
}

const char* const kRateMissing = "FALTA T.C. CIERRE";

}  // namespace

std::string PendingAnalysis::title() const {
    return "ANALISIS DE DOCUMENTOS " + selectionWord(selection_.kind, !blank(selection_.account));
}

std::array<std::string, 5> PendingAnalysis::captions(const Run& run) const {
    const std::string local = run.localCurrency();
    return {local, "D->" + local + " *", "DOLARES", totals_.buying ? "DOLARES*TC" : "DOLARES*TV",
            totals_.rateMissing ? kRateMissing : "DIFERENCIA"};
}

std::array<Decimal, 5> PendingAnalysis::amounts() const {
    return {totals_.neto1, totals_.neto2, totals_.neto3, totals_.iva1, totals_.total};
}

namespace {

// The local-currency symbol of the headings.
std::string symbol(app::Context& ctx) {
    store::WorkArea* var = ctx.store.find("var");
    if (!var || var->eof() || !var->findField("MONEDAS")) return {};
    return ui::text::fromTable(app::alltrim(var->text("MONEDAS")));
}

std::vector<output::ExportColumn> exportColumns(const std::string& sym) {
    using output::fieldColumn;
    return {fieldColumn("Cuenta", "CUENTA"),
            fieldColumn("RUC", "RUT"),
            fieldColumn("Razon Social", "RS", 40),
            fieldColumn("Doc", "DOC"),
            fieldColumn("Numero", "NUMERO"),
            fieldColumn("T", "T"),
            fieldColumn("Voucher", "VOU"),
            fieldColumn("F.Vou", "FECHA"),
            fieldColumn("F.Doc", "FECHAD"),
            fieldColumn("F.Ven", "FECHAV"),
            fieldColumn("Debe  " + sym, "DEBE"),
            fieldColumn("Haber " + sym, "HABER"),
            fieldColumn("Saldo " + sym, "SALDO"),
            fieldColumn("Debe  US$", "DEBED"),
            fieldColumn("Haber US$", "HABERD"),
            fieldColumn("Saldo US$", "SALDOD"),
            fieldColumn("Dif", "DIF"),
            fieldColumn("M", "MONEDA"),
            fieldColumn("TC", "TC"),
            fieldColumn("Glosa", "GLOSA", 40),
            fieldColumn("Mes", "MESV"),
            fieldColumn("Can", "MESC"),
            fieldColumn("Dias Venc.", "DIAS")};
}

}  // namespace

PendingAnalysis::PendingAnalysis(PendingSelection selection) : selection_(std::move(selection)) {
    Declaration& d = declaration_;
    d.caption = "ANALISIS DE DOCUMENTOS";
    d.workTable = "tmpadp";
    d.bulk = true;
    d.compute = [this](Run& run) { CALADP(run); };
    d.title = [this](const Run&) { return title(); };
    d.templateName = "icado";
    d.titles = [](const Run&) { return std::array<std::string, 3>{" ", " ", " "}; };
    d.headerValues = [this](const Run& run) {
        std::vector<std::pair<std::string, std::string>> v{{"ADPTIT", title()}};
        const std::array<std::string, 5> c = captions(run);
        const std::array<Decimal, 5> a = amounts();
        for (std::size_t i = 0; i < 5; ++i) {
            v.emplace_back("ADPCAP" + std::to_string(i + 1), c[i]);
            v.emplace_back("ADPTOT" + std::to_string(i + 1),
                           i == 4 && totals_.rateMissing ? std::string() : amountText(a[i]));
        }
        return v;
    };
    d.exportFile = "ANALISIS.xls";
}

// ---- export

void XLS_DOC(const PendingAnalysis& analysis, const Run& run, store::WorkArea& work) {
    const std::vector<output::ExportColumn> columns = exportColumns(symbol(run.ctx));
    const std::array<std::string, 5> captions = analysis.captions(run);
    const std::array<Decimal, 5> amounts = analysis.amounts();
    const std::uint32_t keep = work.recno();
    struct GiveBack {
        store::WorkArea& w;
        std::uint32_t r;
        ~GiveBack() {
            if (r > 0 && r <= w.recCount()) w.go(r);
            else w.goTop();
        }
    } giveBack{work, keep};
    auto fail = [](const platform::Status& st) {
        throw ReportError(ReportError::Kind::OutputFailed, "No se pudo exportar el informe: " + st.message());
    };
    long long records = 0;
    work.forEach([&records] { ++records; });
    auto created = output::createWorkbook(app::host(analysis.declaration().exportFile), records + 7,
                                          static_cast<long long>(columns.size()));
    if (!created) fail(created.status());
    std::unique_ptr<output::Workbook> book = std::move(created).value();
    auto bold = book->defineFont(output::XlsFont{"Arial", 10, true});
    if (!bold) fail(bold.status());
    auto check = [&](const platform::Status& st) {
        if (!st) fail(st);
    };
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const int col = static_cast<int>(c) + 1;
        if (columns[c].width > 0) check(book->setColumnWidth(col, col, columns[c].width));
        check(book->writeCell(1, col, Value(ui::text::toTable(columns[c].heading)), output::XlsStyle{bold.value(), 0}));
    }
    int row = 1;
    for (work.goTop(); !work.eof(); work.skip()) {
        ++row;
        for (std::size_t c = 0; c < columns.size(); ++c)
            check(book->writeCell(row, static_cast<int>(c) + 1, columns[c].value(work)));
    }
    // The run's totals under the rows: the caption under "Cuenta", the amount under "Saldo".
    ++row;
    const PendingTotals& t = analysis.totals();
    for (std::size_t i = 0; i < 5; ++i) {
        ++row;
        check(book->writeCell(row, 1, Value(ui::text::toTable(captions[i])), output::XlsStyle{bold.value(), 0}));
        if (i == 4 && t.rateMissing) continue;
        check(book->writeCell(row, 13, Value(amounts[i])));
    }
    check(book->close());
    const std::string path = book->path();
    const bool openXml = book->openXml();
    platform::Status opened = run.ctx.openDocument ? run.ctx.openDocument(path) : platform::openDocument(path);
    (void)opened;  // the file is written even when no spreadsheet program opens it
    if (openXml) {
        output::Exported e{path, true};
        ui::info(output::openXmlNotice(e), analysis.declaration().caption);
    }
}

// ---- the screens

void PANTADP(app::Context& ctx, const PendingSelection& selection) {
    PendingAnalysis analysis(selection);
    const Declaration& d = analysis.declaration();
    try {
        Run run(ctx, Choice{});
        compute(d, run);
        store::Store& st = ctx.store;
        if (st.find(d.workTable)) st.close(d.workTable);
        store::WorkArea* work = st.use(run.workPath(d.workTable), d.workTable, true);
        if (!work)
            throw ReportError(ReportError::Kind::Busy, "No se puede mostrar el informe: su tabla de trabajo " +
                                                           d.workTable + " está en uso (" + st.netErrMessage() + ").");
        work->goTop();
        const std::string sym = symbol(ctx);
        ui::Consultation screen;
        screen.title = analysis.title();
        screen.area = work;
        auto column = [work](std::string heading, const char* field, std::string picture = {},
                             ui::Align align = ui::Align::Auto) {
            ui::Column c;
            c.heading = std::move(heading);
            c.picture = std::move(picture);
            c.align = align;
            const store::Field f = work->field(field);
            c.value = [work, f] { return work->get(f); };
            return c;
        };
        const ui::Align right = ui::Align::Right;
        screen.columns = {column("Cuenta", "CUENTA"),
                          column("Código", "RUT"),
                          column("Razón Social", "RS"),
                          column("Doc", "DOC"),
                          column("Número", "NUMERO"),
                          column("T", "T"),
                          column("Vou.", "VOU", "9999", right),
                          column("F.Vou.", "FECHA", kDate),
                          column("F.Doc.", "FECHAD", kDate),
                          column("F.Venc.", "FECHAV", kDate),
                          column("Debe " + sym, "DEBE", kAmount, right),
                          column("Haber " + sym, "HABER", kAmount, right),
                          column("Saldo", "SALDO", kBalance, right),
                          column("Debe US$", "DEBED", kAmount, right),
                          column("Haber US$", "HABERD", kAmount, right),
                          column("Saldo", "SALDOD", kAmount, right),
                          column("Dif.", "DIF"),
                          column("M", "MONEDA"),
                          column("T.C.", "TC", "99.999", right),
                          column("Glosa", "GLOSA"),
                          column("Mes", "MESV"),
                          column("Can.", "MESC"),
                          column("Días Venc.", "DIAS", "@Z 99999", right)};
        const std::array<std::string, 5> captions = analysis.captions(run);
        screen.captions = {
            {176, captions[0]}, {175, captions[1]}, {173, captions[2]}, {174, captions[3]}, {183, captions[4]}};
        const std::array<int, 5> ids = {177, 178, 179, 180, 182};
        for (std::size_t i = 0; i < 5; ++i)
            screen.totals.push_back(
                {ids[i], ui::show(store::Type::Num, 17, 2, [&analysis, i] { return Value(analysis.amounts()[i]); }),
                 kTotal});
        screen.print = [&] {
            try {
                print(d, run, *work);
            } catch (const ReportError& e) {
                tell(d, e);
            }
        };
        screen.exportXls = [&] {
            try {
                XLS_DOC(analysis, run, *work);
            } catch (const ReportError& e) {
                tell(d, e);
            }
        };
        ui::runConsultation(st, screen);
    } catch (const ReportError& e) {
        tell(d, e);
    }
}

void C_CRD(app::Context& ctx) {
    PendingSelection s;
    s.account = std::string(kAccountWidth, ' ');
    s.rut = std::string(kRutWidth, ' ');
    int year = 0;
    const std::string y = app::alltrim(ctx.NOMCIA4);
    try {
        year = std::stoi(y);
    } catch (...) {
        year = 0;
    }
    s.from = store::Date::fromYmd(year, 1, 1).value_or(store::Date());
    s.to = app::today();
    s.kind = kPendingDue;

    ui::Dialog d("SELEIMP11", "SELECCION DE IMPRESION");
    d.edit(181, "Cuenta", ui::bindText(s.account, 10)).Valid([&] {
        if (blank(s.account)) {
            d.setLabel(201, "");
            return true;
        }
        return masters::HELPPLAN(ctx, s.account, masters::LookupView{&d, 181, 201}, '1', '0');
    });
    d.label(201, "");
    d.edit(182, "Código", ui::bindText(s.rut, 11)).Valid([&] {
        if (blank(s.rut)) {
            d.setLabel(202, "");
            return true;
        }
        return masters::HELPRUC(ctx, s.rut, masters::LookupView{&d, 182, 202});
    });
    d.label(202, "");
    d.edit(183, "Desde:", ui::bindDate(s.from));
    d.edit(184, "Hasta:", ui::bindDate(s.to));
    d.radio(173, "Tipo de Datos",
            {{174, "Pendiente", Value(kPendingDue)},
             {177, "Histórico", Value(kPendingHistoric)},
             {178, "Mensual", Value(kPendingMonthly)},
             {179, "Cancelados", Value(kPendingCancelled)},
             {180, "Resumen", Value(kPendingSummary)}},
            ui::bindInt(s.kind, 1));
    bool accepted = false;
    ui::addAcceptCancel(d, [&] { accepted = true; });
    ui::run(d);
    if (!accepted) return;
    PANTADP(ctx, s);
}

}  // namespace reports
