// The simplified journal: the month's vouchers as spreadsheet rows, one column per account.
//
// tmplds holds one row per month, origin, voucher number and account, appended in voucher
// order; the index TMPLDS3 finds a row while the lines are added. The month is part of the
// row's identity, so vouchers of equal origin and number in the opening month and in
// January stay apart (rows and spreadsheet rows alike). The account columns are numbered
// in account order through the index "aa" and kept in tmplugar.
#include <map>

#include "app/company.h"
#include "output/workbook.h"
#include "reports/journal.h"
#include "ui/backend.h"

namespace reports {

using store::Decimal;
using store::Value;

namespace {

const char* const kIndexKey = "MESV+T+STR(VOU,4)+CUENTA";

Declaration makeSimplified() {
    Declaration d;
    d.caption = "LIBRO DIARIO SIMPLIFICADO";
    d.workTable = "tmplds";
    d.index = "TMPLDS3";
    d.indexKey = kIndexKey;
    d.compute = [](Run& run) { CALLS2(run, run.month); };
    d.exportFile = kSimplifiedFile;
    return d;
}

const Declaration& simplified() {
    static const Declaration d = makeSimplified();
    return d;
}

bool blankPrefix(std::string_view s, std::size_t n) {
    return s.substr(0, n).find_first_not_of(' ') == std::string_view::npos;
}

// The operation code of a voucher: origin code and number right-aligned in four places.
std::string operationCode(std::string_view t, const Decimal& vou) {
    std::string n = std::to_string(vou.toInt());
    if (n.size() < 4) n.insert(0, 4 - n.size(), ' ');
    return std::string(t) + n;
}

}  // namespace

void CALLS2(Run& run, const std::string& month) {
    app::Context& ctx = run.ctx;
    ctx.W_TD = Decimal(0);
    ctx.W_TH = Decimal(0);
    store::WorkArea& out = *run.work;
    store::WorkArea& vou = ctx.store.area("vou");
    vou.setOrder(1);
    const bool january = month == "01";
    vou.seek(Value(january ? std::string("00") : month), true);
    const store::Field mesv = vou.field("MESV"), t = vou.field("T"), nvou = vou.field("VOU"),
                       cuenta = vou.field("CUENTA"), fecha = vou.field("FECHA"), glosa = vou.field("GLOSA"),
                       debe = vou.field("DEBE"), haber = vou.field("HABER"), moneda = vou.field("MONEDA"),
                       tc = vou.field("TC");
    const store::Field oMesv = out.field("MESV"), oT = out.field("T"), oVou = out.field("VOU"),
                       oCuenta = out.field("CUENTA"), oFecha = out.field("FECHA"), oGlosa = out.field("GLOSA"),
                       oC10 = out.field("C10");
    auto inPeriod = [&] {
        std::string_view m = vou.text(mesv);
        return january ? m <= std::string_view("01") : m == month;
    };
    for (; !vou.eof() && inPeriod(); vou.skip()) {
        Amounts a = inCurrency(1, vou.text(moneda), vou.num(debe), vou.num(haber), vou.num(tc));
        ctx.W_TD += a.debe;
        ctx.W_TH += a.haber;
        const Value number = vou.get(nvou);
        std::string key = std::string(vou.text(mesv)) + std::string(vou.text(t)) +
                          operationCode("", number.num()) + std::string(vou.text(cuenta));
        if (!out.seek(Value(key), false)) {
            out.appendBlank();
            out.put(oMesv, vou.get(mesv));
            out.put(oT, vou.get(t));
            out.put(oVou, number);
            out.put(oCuenta, vou.get(cuenta));
        }
        out.put(oFecha, vou.get(fecha));
        if (!blankPrefix(vou.text(glosa), 10)) out.put(oGlosa, vou.get(glosa));
        out.put(oC10, Value(out.num(oC10) + a.debe - a.haber));
    }
}

platform::Result<output::Exported> XLS_LDS2(Run& run) {
    app::Context& ctx = run.ctx;
    store::WorkArea& rows = *run.work;
    const store::Field mesv = rows.field("MESV"), t = rows.field("T"), nvou = rows.field("VOU"),
                       cuenta = rows.field("CUENTA"), fecha = rows.field("FECHA"), glosa = rows.field("GLOSA"),
                       c10 = rows.field("C10");

    // The account columns, from column 4 in account order, kept in tmplugar.
    const std::string placesPath = run.workPath("tmplugar");
    store::Store::createTable(placesPath, {{"CUENTA", store::Type::Char, 10, 0}, {"LUGAR", store::Type::Num, 17, 2}});
    store::WorkArea* places = ctx.store.use(placesPath, "tmplugar", false);
    if (!places) return platform::Status::failure("La tabla de trabajo tmplugar está en uso: " + ctx.store.netErrMessage());
    struct Close {
        store::Store& st;
        ~Close() {
            if (st.find("tmplugar")) st.close("tmplugar");
        }
    } close{ctx.store};
    rows.createIndex(app::host("aa"), "cuenta");
    std::map<std::string, int> columnOf;
    int column = 3;
    for (rows.goTop(); !rows.eof(); rows.skip()) {
        std::string account(rows.text(cuenta));
        if (columnOf.count(account)) continue;
        columnOf[account] = ++column;
        places->appendBlank();
        places->put("CUENTA", Value(account));
        places->put("LUGAR", Value(column));
    }

    // One spreadsheet row per voucher: its table rows are consecutive in the order added.
    rows.setOrder(0);
    auto voucherOf = [&] { return std::string(rows.text(mesv)) + std::string(rows.text(t)) + rows.get(nvou).toDisplay(); };
    long long vouchers = 0;
    std::string previous;
    for (rows.goTop(); !rows.eof(); rows.skip()) {
        std::string v = voucherOf();
        if (vouchers == 0 || v != previous) ++vouchers;
        previous = v;
    }

    auto created = output::createWorkbook(app::host(kSimplifiedFile), 6 + vouchers, column);
    if (!created) return created.status();
    std::unique_ptr<output::Workbook> book = std::move(created).value();
    auto bold = book->defineFont(output::XlsFont{"Arial", 10, true});
    if (!bold) return bold.status();
    const output::XlsStyle heading{bold.value(), 0};
    auto check = [](platform::Status s) {
        if (!s) throw s;
    };
    try {
        check(book->setColumnWidth(1, 1, 5));
        check(book->setColumnWidth(3, 3, 40));
        store::WorkArea& var = ctx.store.area("var");
        check(book->writeCell(1, 1, Value(var.text("VAR30") + std::string(10, ' ') + "LIBRO DIARIO SIMPLIFICADO"), heading));
        check(book->writeCell(2, 1, Value(var.text("VAR31")), heading));
        check(book->writeCell(3, 1, Value(var.text("VAR32")), heading));
        check(book->writeCell(4, 1, Value(var.text("VAR33")), heading));
        check(book->writeCell(6, 1, Value("C.U.O."), heading));
        check(book->writeCell(6, 2, Value("Fecha"), heading));
        check(book->writeCell(6, 3, Value("Operacion"), heading));
        for (const auto& [account, col] : columnOf) check(book->writeCell(6, col, Value(account), heading));

        int row = 6;
        bool glosaSet = false;
        previous.clear();
        for (rows.goTop(); !rows.eof(); rows.skip()) {
            std::string v = voucherOf();
            if (row == 6 || v != previous) {
                ++row;
                glosaSet = false;
                check(book->writeCell(row, 1, Value(operationCode(rows.text(t), rows.num(nvou)))));
                check(book->writeCell(row, 2, rows.get(fecha)));
            }
            previous = v;
            std::string_view g = rows.text(glosa);
            if (!glosaSet && !blankPrefix(g, 5)) {
                check(book->writeCell(row, 3, Value(std::string(g))));
                glosaSet = true;
            }
            check(book->writeCell(row, columnOf[std::string(rows.text(cuenta))], Value(rows.num(c10))));
        }
    } catch (const platform::Status& failure) {
        return failure;
    }
    if (auto s = book->close(); !s) return s;
    return output::Exported{book->path(), book->openXml()};
}

void R_LDS2(app::Context& ctx) {
    if (ctx.W_MMES == "00") return;
    const Declaration& d = simplified();
    try {
        Run run(ctx, Choice{});
        compute(d, run);
        store::WorkArea* work = ctx.store.use(run.workPath(d.workTable), d.workTable, false);
        if (!work)
            throw ReportError(ReportError::Kind::Busy, "La tabla de trabajo tmplds está en uso por otra sesión del "
                                                       "programa en este equipo.");
        struct Close {
            store::Store& st;
            ~Close() {
                if (st.find("tmplds")) st.close("tmplds");
            }
        } close{ctx.store};
        run.work = work;
        auto written = XLS_LDS2(run);
        if (!written)
            throw ReportError(ReportError::Kind::OutputFailed, "No se pudo exportar el informe: " + written.message());
        if (written.value().openXml) ui::info(output::openXmlNotice(written.value()), d.caption);
        (void)ctx.openDocument(written.value().path);
    } catch (const ReportError& e) {
        tell(d, e);
    } catch (const store::StoreError& e) {  // tmplugar or the index "aa" held by another session
        tell(d, ReportError(ReportError::Kind::OutputFailed, std::string("No se pudo preparar la hoja: ") + e.what()));
    }
}

}  // namespace reports
