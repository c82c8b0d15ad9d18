#include "vouchers/printing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "app/strings.h"
#include "output/printer.h"
#include "store/store.h"
#include "ui/backend.h"
#include "ui/picture.h"
#include "ui/text.h"
#include "vouchers/entry.h"
#include "vouchers/posting.h"
#include "vouchers/range.h"

namespace vouchers {

namespace {

using platform::Status;
using store::Decimal;
using store::Value;
using store::WorkArea;

const char* const kColumnTitles =
    "Cuenta      Debito       Credito      M  T/C    Codigo       L.Doc Numero     F.Doc.     F.Ven.    F.E. "
    "Equivalente";
const char* const kColumnRule =
    "---------   ------------  ------------- --------  "
    "--------------------------------------------------------------------";
const char* const kSignatures =
    "   Revisado Por:                          Autorizado Por:                         Recibido Por:";

// The origin part of the heading: code, blank and name, cut to 17 characters.
constexpr std::size_t kOriginWidth = 17;

std::string picture(const std::string& wanted, const char* fallback) { return wanted.empty() ? fallback : wanted; }

std::string shown(const Decimal& n, const std::string& pic) { return ui::Picture::parse(pic).display(Value(n), 17, 5); }

std::string dateText(const store::Date& d) { return ui::Picture().display(Value(d), 8, 0); }

using ui::text::fromTable;

std::string number4(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4d", n);
    return buf;
}

// A text of the parameter record (blank when it is not open).
std::string parameter(app::Context& ctx, const char* field) {
    WorkArea* var = ctx.store.find("var");
    if (!var || !var->findField(field)) return {};
    if (var->eof()) var->goTop();
    return var->text(field);
}

// The origin's code and name as the origin list shows them.
std::string originEntry(app::Context& ctx, const std::string& origin) {
    std::string entry = ctx.store.in("to", [&](WorkArea& to) {
        KeepCursor keep(to);
        to.clearScopes();
        to.setOrder(1);
        if (!to.seek(Value(origin), false)) return origin + " ";
        return to.text("TOV") + " " + to.text("ORIGEN");
    });
    return entry.substr(0, kOriginWidth);
}

// One line of the voucher as the sheet prints it.
std::vector<SheetText> lineTexts(const WorkArea& vou, int row, const std::string& amounts, const std::string& rate) {
    const Line line = Line::read(vou);
    const std::string moneda(vou.text("MONEDA"));
    return {
        {row, 1, fromTable(vou.text("CUENTA"))},
        {row, 12, shown(line.debe, amounts)},
        {row, 27, shown(line.haber, amounts)},
        {row, 43, moneda},
        {row, 45, shown(line.tc, rate)},
        {row, 54, fromTable(vou.text("RUT"))},
        {row, 68, fromTable(vou.text("TL"))},
        {row, 70, fromTable(vou.text("DOC"))},
        {row, 73, fromTable(app::alltrim(vou.text("NUMERO")))},
        {row, 86, dateText(vou.date("FECHAD"))},
        {row, 99, dateText(vou.date("FECHAV"))},
        {row, 112, fromTable(vou.text("FE"))},
        {row, 116, shown(equivalent(line.debe, line.haber, moneda, line.tc), amounts)},
    };
}

// Courier New at 8 points, or smaller where 132 of its characters (0.6 em wide each) would
// not fit the printable width, so that no text runs into the next column.
double detailPoints(int width, int dpi) {
    constexpr double kPoints = 8, kAdvance = 0.6;
    if (width <= 0 || dpi <= 0) return kPoints;
    const double column = static_cast<double>(width) / kSheetColumns / dpi * 72;
    return std::min(kPoints, std::floor(column / kAdvance * 10) / 10);
}

}  // namespace

Sheet voucherSheet(app::Context& ctx, const std::string& origin, int number, const store::Date& whenEmpty) {
    const std::string key = voucherKey(ctx.W_MMES, origin, number);
    const std::string amounts = amountPicture(ctx);
    const std::string rate = picture(ctx.CDIGITO7, "99.999");
    const std::string company = fromTable(app::rtrim(ctx.NOMCIA30));
    const std::string originText = fromTable(originEntry(ctx, origin));
    const std::string symbol = fromTable(app::alltrim(parameter(ctx, "MONEDAS")));

    // The voucher's own lines: its date and description are those of its first line.
    store::Date date = whenEmpty;
    std::string glosa;
    VoucherTotals totals;
    std::vector<std::vector<SheetText>> lines;  // the texts of each line, row 0
    ctx.store.in("vou", [&](WorkArea& vou) {
        KeepCursor keep(vou);
        vou.clearScopes();
        vou.setOrder(kOrderVoucher);
        const store::Field mesv = vou.field("MESV"), t = vou.field("T"), n = vou.field("VOU");
        for (bool on = vou.seek(Value(key), false); on && !vou.eof(); vou.skip()) {
            if (voucherKey(vou.text(mesv), vou.text(t), static_cast<int>(vou.num(n).toInt())) != key) break;
            if (lines.empty()) {
                date = vou.date("FECHA");
                glosa = fromTable(vou.text("GLOSA"));
            }
            totals.add(Line::read(vou));
            lines.push_back(lineTexts(vou, 0, amounts, rate));
        }
    });

    Sheet sheet;
    auto newPage = [&] {
        const bool first = sheet.pages.empty();
        sheet.pages.emplace_back();
        std::vector<SheetText>& p = sheet.pages.back();
        p.push_back({1, 1, company, false});
        p.push_back(
            {3, 20,
             "COMPROBANTES DE " + originText + (first ? " # " : " #") + number4(number) + " DEL " + dateText(date),
             false});
        p.push_back({5, 50, glosa, false});
        p.push_back({7, 1, kColumnTitles});
        p.push_back({8, 1, kColumnRule});
    };
    newPage();
    int row = kFirstLineRow;
    for (std::vector<SheetText>& texts : lines) {
        for (SheetText& s : texts) {
            s.row = row;
            sheet.pages.back().push_back(std::move(s));
        }
        if (row == kLastLineRow) {
            newPage();
            row = kFirstLineRow;
        } else {
            ++row;
        }
    }
    std::vector<SheetText>& p = sheet.pages.back();
    p.push_back({row, 12, "--------------"});
    p.push_back({row, 27, "--------------"});
    p.push_back({row + 1, 1, "Tot." + symbol + " :"});
    p.push_back({row + 1, 12, shown(totals.VDEBS, amounts)});
    p.push_back({row + 1, 27, shown(totals.VHABS, amounts)});
    p.push_back({row + 2, 1, "Tot.US$ :"});
    p.push_back({row + 2, 12, shown(totals.VDEBD, amounts)});
    p.push_back({row + 2, 27, shown(totals.VHABD, amounts)});
    p.push_back({row + 7, 5, kSignatures});
    return sheet;
}

Status printSheet(const Sheet& sheet) {
    output::PrintJob job;
    if (Status s = job.begin("IMPRESION"); !s) return s;
    const int v = job.verticalResolution(), h = job.horizontalResolution();
    platform::Result<output::PrintFont> courier = job.createFont("COURIER NEW", detailPoints(h, job.dotsPerInch()));
    if (!courier) return courier.status();
    for (const std::vector<SheetText>& page : sheet.pages) {
        if (Status s = job.startPage(); !s) return s;
        for (const SheetText& t : page) {
            const int y = (t.row - 1) * v / kSheetRows, x = (t.column - 1) * h / kSheetColumns;
            Status s = t.detail ? job.say(y, x, t.text, courier.value()) : job.say(y, x, t.text);
            if (!s) return s;
        }
        if (Status s = job.endPage(); !s) return s;
    }
    return job.end();
}

void IMPVOU2(app::Context& ctx) {
    Status s = printSheet(voucherSheet(ctx, chosenOrigin(ctx), ctx.voucher.NCOMP, ctx.voucher.CFECHA));
    if (!s) ui::alert(s.message(), "Impresión de Voucher");
}

void R_VOU(app::Context& ctx) {
    const std::optional<VoucherRange> range = askRange(ctx, "LISTVOU", "IMPRESION DE VOUCHER", 173);
    if (!range) return;
    const std::string& origin = range->origin;
    const int from = range->from, to = range->to;

    int printed = 0;
    for (int n = from; n <= to; ++n) {
        if (!voucherHasLines(ctx, voucherKey(ctx.W_MMES, origin, n))) continue;
        if (Status s = printSheet(voucherSheet(ctx, origin, n)); !s) {
            ui::alert(s.message(), "Impresión de Voucher");
            return;
        }
        ++printed;
    }
    if (printed == 0)
        ui::info("No hay vouchers del origen " + fromTable(app::alltrim(origin)) + " entre el " + std::to_string(from) +
                     " y el " + std::to_string(to) + " en el mes de trabajo.",
                 "Impresión de Voucher");
}

}  // namespace vouchers
