// The voucher sheet IMPVOU2 and the range printing R_VOU: the page rule (46, 47 and 48
// lines), the heading, columns and totals laid out from the voucher's own lines whatever the
// voucher screen last showed, the 17-character origin read back from the PDF, the range 1
// to 10 with only vouchers 2 and 7, the print button of the voucher screen, and a voucher
// without lines.
#include "vouchers/printing.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPrinterInfo>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <tuple>

#include "fixture.h"
#include "output/printer.h"
#include "output/qt/print_service.h"
#include "output/report/sheet_preview.h"
#include "store/store.h"
#include "support/readers.h"
#include "ui/qt/qt_backend.h"
#include "vouchers/deletion.h"
#include "vouchers/entry.h"

namespace vouchers_test {
namespace {

namespace fs = std::filesystem;
using vouchers::Sheet;
using vouchers::SheetText;

// The text of a PDF with every run of blanks made one.
std::string words(const std::string& pdf) {
    return std::regex_replace(testsupport::pdfText(pdf), std::regex("[ \t]+"), " ");
}

std::string padded(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The texts of a page at one row, by column.
std::map<int, std::string> row(const std::vector<SheetText>& page, int r) {
    std::map<int, std::string> out;
    for (const SheetText& t : page)
        if (t.row == r) out[t.column] = t.text;
    return out;
}

class Printing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(co.ok());
        service = std::make_shared<output::qt::QtPrintService>(co.sf.file("impresion.pdf"),
                                                               output::qt::QtPrintService::Target::Pdf);
        output::installPrintService(service);
    }
    void TearDown() override { output::installPrintService(nullptr); }
    app::Context& ctx() { return co.ctx(); }

    void play(const std::vector<std::string>& lines, void (*operation)(app::Context&)) {
        co.sf.script(lines);
        operation(ctx());
        co.sf.backend().finish();
        std::string failures;
        for (const auto& f : co.sf.backend().failures()) failures += f + "\n";
        EXPECT_TRUE(co.sf.backend().ok()) << failures;
    }
    // A voucher of `count` lines of 1.00, debits on 6011 and credits on 104101, the last one
    // on 104102.
    void voucher(const std::string& t, int vou, int count) {
        for (int i = 1; i <= count; ++i) {
            Entry e{.t = t,
                    .vou = vou,
                    .cuenta = i == count ? "104102"
                              : i % 2    ? "6011"
                                         : "104101",
                    .tc = D("3.5"),
                    .glosa = "LINEA " + std::to_string(i)};
            (i % 2 ? e.debe : e.haber) = D("1.00");
            co.add(e);
        }
    }
    void renameOrigin(const std::string& origin, const std::string& name) {
        ctx().store.in("to", [&](store::WorkArea& to) {
            to.setOrder(1);
            ASSERT_TRUE(to.seek(Value(origin), false));
            ASSERT_TRUE(store::REC_LOCK(ctx().store, -1));
            to.put("ORIGEN", Value(name));
            to.unlock();
        });
    }

    DemoCompany co;
    std::shared_ptr<output::qt::QtPrintService> service;
};

struct PageCase {
    int lines;
    std::size_t pages;
    int dashesRow;            // the row of the rule above the totals, on the last page
    const char* firstOfLast;  // the account on row 9 of the last page ("" when none)
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.lines << " lines"; }

class PageRule : public Printing, public ::testing::WithParamInterface<PageCase> {
protected:
    // The heading of voucher 3 of origin 05: the origin entry takes 17 characters.
    static std::string heading(const char* hash) {
        return "COMPROBANTES DE " + padded("05 DIARIO", 17) + hash + "   3 DEL 15/01/2026";
    }
};

TEST_P(PageRule, LinesFromRowNineToRowFiftyFiveThenANewPage) {
    const PageCase& c = GetParam();
    voucher("05", 3, c.lines);
    const Sheet sheet = vouchers::voucherSheet(ctx(), "05", 3);
    ASSERT_EQ(sheet.pages.size(), c.pages);
    const auto& last = sheet.pages.back();
    EXPECT_EQ(row(last, c.dashesRow)[12], "--------------");
    EXPECT_EQ(row(last, c.dashesRow)[27], "--------------");
    EXPECT_EQ(row(last, c.dashesRow + 1)[1], "Tot.S/ :");
    EXPECT_EQ(row(last, c.dashesRow + 2)[1], "Tot.US$ :");
    EXPECT_EQ(row(last, c.dashesRow + 7)[5],
              "   Revisado Por:                          Autorizado Por:                         Recibido Por:");
    if (*c.firstOfLast) {
        EXPECT_EQ(row(last, 9)[1], padded(c.firstOfLast, 10));
    }
    // the first page is full down to row 55 when there is a second
    if (c.pages > 1) {
        EXPECT_FALSE(row(sheet.pages[0], 55).empty());
        EXPECT_TRUE(row(sheet.pages[0], 56).empty());
        // continuation pages repeat the headings, the number after " #" without a blank
        EXPECT_EQ(row(last, 3)[20], heading(" #"));
    }
    EXPECT_EQ(row(sheet.pages[0], 3)[20], heading(" # "));
    // every page has its three headings and the column titles
    for (const auto& page : sheet.pages) {
        EXPECT_FALSE(row(page, 1).empty());
        EXPECT_EQ(row(page, 5)[50], padded("LINEA 1", 30));
        EXPECT_EQ(row(page, 7)[1].substr(0, 6), "Cuenta");
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, PageRule,
                         ::testing::Values(PageCase{46, 1, 55, ""}, PageCase{47, 2, 9, ""},
                                           PageCase{48, 2, 10, "104102"}, PageCase{1, 1, 10, ""}),
                         [](const auto& info) { return std::to_string(info.param.lines) + "lineas"; });

// The date, description and totals are those of the voucher's lines, not what the voucher
// screen last held.
TEST_F(Printing, TheSheetIsLaidOutFromTheVouchersOwnLines) {
    co.add({.t = "05",
            .vou = 7,
            .cuenta = "6011",
            .debe = D("10.01"),
            .moneda = "D",
            .tc = D("2.855"),
            .rut = "20100070970",
            .doc = "01",
            .numero = "  F001-77 ",
            .glosa = "SIETE"});
    co.add({.t = "05", .vou = 7, .cuenta = "104101", .haber = D("28.58"), .tc = D("2.855"), .glosa = "SIETE B"});
    app::VoucherGlobals& g = ctx().voucher;
    g.CFECHA = store::Date::fromText("03/03/2026");
    g.NCOMP = 2;
    g.VDEBS = D("999");
    g.CGLOSA = "OTRA";
    const Sheet sheet = vouchers::voucherSheet(ctx(), "05", 7, store::Date::fromText("03/03/2026"));
    ASSERT_EQ(sheet.pages.size(), 1u);
    const auto& p = sheet.pages[0];
    EXPECT_EQ(row(p, 3)[20], "COMPROBANTES DE " + padded("05 DIARIO", 17) + " #    7 DEL 15/01/2026");
    EXPECT_EQ(row(p, 5)[50], padded("SIETE", 30));
    const std::map<int, std::string> first = row(p, 9);
    EXPECT_EQ(first.at(1), "6011      ");
    EXPECT_EQ(first.at(12), "         10.01");
    EXPECT_EQ(first.at(27), "              ");
    EXPECT_EQ(first.at(43), "D");
    EXPECT_EQ(first.at(45), " 2.855");
    EXPECT_EQ(first.at(54), "20100070970");
    EXPECT_EQ(first.at(70), "01");
    EXPECT_EQ(first.at(73), "F001-77");
    EXPECT_EQ(first.at(86), "  /  /    ");  // no document date
    EXPECT_EQ(first.at(116), "         28.58");
    EXPECT_EQ(row(p, 12)[12], "         28.58");  // Tot.S/
    EXPECT_EQ(row(p, 12)[27], "         28.58");
    EXPECT_EQ(row(p, 13)[12], "         10.01");  // Tot.US$
    EXPECT_EQ(row(p, 13)[27], "         10.01");
    EXPECT_EQ(row(p, 1)[1], "EMPRESA NUEVA");
}

TEST_F(Printing, AVoucherWithoutLinesGivesTheHeadingsAndTheTotals) {
    const Sheet sheet = vouchers::voucherSheet(ctx(), "05", 40, store::Date::fromText("20/01/2026"));
    ASSERT_EQ(sheet.pages.size(), 1u);
    EXPECT_EQ(row(sheet.pages[0], 3)[20], "COMPROBANTES DE " + padded("05 DIARIO", 17) + " #   40 DEL 20/01/2026");
    EXPECT_EQ(row(sheet.pages[0], 9)[12], "--------------");
    EXPECT_EQ(row(sheet.pages[0], 10)[1], "Tot.S/ :");
}

TEST_F(Printing, TheRangeOneToTenPrintsVouchersTwoAndSeven) {
    renameOrigin("01", "COMPRAS NACIONALES");
    voucher("01", 2, 2);
    voucher("01", 7, 4);
    voucher("01", 11, 2);
    play({"expect dialog LISTVOU", "expect caption \"IMPRESION DE VOUCHER\"",
          "expect 178 holds \"01 COMPRAS NACIONALES\"", "type 1 into 173", "type 10 into 177", "press 175",
          "expect nomessage"},
         vouchers::R_VOU);
    const std::string first = words(co.sf.file("impresion.pdf")), second = words(co.sf.file("impresion-2.pdf"));
    EXPECT_FALSE(fs::exists(co.sf.file("impresion-3.pdf")));
    // the origin cut to 17 characters
    EXPECT_TRUE(has(first, "COMPROBANTES DE 01 COMPRAS NACION # 2 DEL 15/01/2026")) << first;
    EXPECT_FALSE(has(first, "NACIONA")) << first;
    EXPECT_TRUE(has(second, "COMPROBANTES DE 01 COMPRAS NACION # 7 DEL 15/01/2026")) << second;
    EXPECT_TRUE(has(second, "LINEA 1")) << second;
    EXPECT_TRUE(has(second, "Tot.S/ : 2.00 2.00")) << second;
    EXPECT_TRUE(has(second, "Revisado Por:")) << second;
}

TEST_F(Printing, ARangeWithoutVouchersSaysSoAndSinDatosPrintsNothing) {
    play({"type 1 into 173", "type 10 into 177", "press 175",
          "expect message \"No hay vouchers del origen 01 entre el 1 y el 10 en el mes de trabajo.\""},
         vouchers::R_VOU);
    voucher("01", 1, 2);
    play({"choose 1 in 178", "type 1 into 173", "type 10 into 177", "press 175", "expect nomessage"}, vouchers::R_VOU);
    play({"type 1 into 173", "type 10 into 177", "press 176", "expect nomessage"}, vouchers::R_VOU);
    EXPECT_FALSE(fs::exists(co.sf.file("impresion.pdf")));
}

// Forty-seven lines: the lines on page 1, the totals under the repeated heading on page 2.
TEST_F(Printing, FortySevenLinesReadBackOnTwoPages) {
    voucher("05", 1, 47);
    ASSERT_TRUE(vouchers::printSheet(vouchers::voucherSheet(ctx(), "05", 1)));
    const std::string text = testsupport::pdfText(co.sf.file("impresion.pdf"));
    const std::size_t feed = text.find('\f');
    ASSERT_NE(feed, std::string::npos) << text;
    const std::string page1 = text.substr(0, feed), page2 = text.substr(feed + 1);
    EXPECT_TRUE(has(page1, "104102")) << page1;
    EXPECT_FALSE(has(page1, "Tot.US$")) << page1;
    EXPECT_TRUE(has(page2, "COMPROBANTES DE")) << page2;
    EXPECT_TRUE(has(page2, "Tot.US$")) << page2;
    EXPECT_FALSE(has(page2, "104102")) << page2;
}

TEST_F(Printing, ThePrintButtonOfTheVoucherScreenPrintsTheVoucherOnScreen) {
    voucher("05", 7, 2);
    voucher("05", 8, 4);
    play({"choose \"05 DIARIO\" in 179", "type 7 into 177", "focus 178", "press 175", "expect 210 enabled", "press 210",
          "expect nomessage", "expect records 181 2", "press 240"},
         vouchers::P_VOU);
    const std::string text = words(co.sf.file("impresion.pdf"));
    EXPECT_TRUE(has(text, "COMPROBANTES DE 05 DIARIO # 7 DEL 15/01/2026")) << text;
}

// Where no printer is installed the sheet is shown in the report preview (here the viewer of
// the tests, which writes it as a PDF), pages and columns as on paper.
TEST_F(Printing, WithoutAnyPrinterTheSheetGoesToThePreview) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this machine has printers";
    voucher("05", 7, 47);
    auto printer =
        std::make_shared<output::qt::QtPrintService>(std::string(), output::qt::QtPrintService::Target::Printer);
    output::installPrintService(printer);
    ctx().voucher.NCOMP = 7;
    ctx().CTO = 6;  // "05 DIARIO" in the origin list
    ctx().ARRTO = {"      Sin Datos", "01", "02", "03", "04", "05 DIARIO"};
    // without the preview the job fails and the user is told
    co.sf.script({"expect message \"No hay ninguna impresora instalada.\"", "expect box alert"});
    vouchers::IMPVOU2(ctx());
    co.sf.backend().finish();
    EXPECT_TRUE(co.sf.backend().ok()) << co.sf.backend().failures().front();
    EXPECT_FALSE(fs::exists(co.sf.file("pdf/IMPRESION.pdf")));

    printer->setNoPrinterDevice([] { return std::make_unique<report::PreviewPrintDevice>("DejaVu Sans Mono"); });
    co.sf.script({"expect nomessage"});
    vouchers::IMPVOU2(ctx());
    co.sf.backend().finish();
    EXPECT_TRUE(co.sf.backend().ok()) << co.sf.backend().failures().front();
    const std::string text = testsupport::pdfText(co.sf.file("pdf/IMPRESION.pdf"));
    const std::size_t feed = text.find('\f');
    ASSERT_NE(feed, std::string::npos) << text;
    const std::string page1 = text.substr(0, feed), page2 = text.substr(feed + 1);
    EXPECT_TRUE(has(page1, "104102")) << page1;
    EXPECT_TRUE(has(words(co.sf.file("pdf/IMPRESION.pdf")), "COMPROBANTES DE 05 DIARIO # 7 DEL 15/01/2026"));
    EXPECT_TRUE(has(page2, "Tot.US$")) << page2;
    EXPECT_FALSE(has(page1, "Tot.US$")) << page1;
}

// What a job drew, kept by the service: the device itself goes with its job.
struct Drawn {
    std::vector<double> fonts;
    std::vector<std::tuple<int, int, std::string, int>> texts;
};

// A device that records what a job draws.
struct Recorder : output::PrintDevice {
    int width, height, dpi;
    Drawn& drawn;
    Recorder(int w, int h, int d, Drawn& into) : width(w), height(h), dpi(d), drawn(into) {}
    platform::Status open(const std::string&) override { return {}; }
    int pageWidth() const override { return width; }
    int pageHeight() const override { return height; }
    int dotsPerInch() const override { return dpi; }
    platform::Status addFont(const std::string&, double points) override {
        drawn.fonts.push_back(points);
        return {};
    }
    platform::Status beginPage() override { return {}; }
    platform::Status text(int x, int y, std::string_view t, int font) override {
        drawn.texts.emplace_back(x, y, std::string(t), font);
        return {};
    }
    platform::Status endPage() override { return {}; }
    platform::Status finish() override { return {}; }
    void discard() override {}
};

struct RecordingService : output::PrintService {
    Drawn last;
    int devices = 0;
    int width, height, dpi;
    RecordingService(int w, int h, int d) : width(w), height(h), dpi(d) {}
    platform::Result<bool> choosePrinter() override { return false; }
    std::unique_ptr<output::PrintDevice> newDevice() override {
        ++devices;
        last = Drawn{};
        return std::make_unique<Recorder>(width, height, dpi, last);
    }
};

struct GridCase {
    int width, height, dpi;
    double points;  // of the detail font
};

// Rows and columns are 1/66 and 1/132 of the printable area; the detail font is Courier New
// 8, smaller where 132 characters would not fit the width.
TEST_F(Printing, TheGridAndTheDetailFontFollowThePage) {
    voucher("05", 2, 2);
    const GridCase cases[] = {{7920, 6600, 0, 8},        // the device does not say
                              {7920, 6600, 600, 8},      // 7.2 points a column at 600 dpi: room for 12 points
                              {8976, 13440, 1200, 6.8},  // A4 less 10 mm margins at 1200 dpi
                              {1900, 2770, 254, 6.8}};
    for (const GridCase& c : cases) {
        auto service = std::make_shared<RecordingService>(c.width, c.height, c.dpi);
        output::installPrintService(service);
        ASSERT_TRUE(vouchers::printSheet(vouchers::voucherSheet(ctx(), "05", 2)));
        ASSERT_EQ(service->devices, 1);
        EXPECT_EQ(service->last.fonts, std::vector<double>{c.points}) << c.width << "@" << c.dpi;
        // "Tot.S/ :" on row 12, column 1; the first line's debit on row 9, column 12
        bool total = false, debit = false;
        for (const auto& [x, y, text, font] : service->last.texts) {
            total = total || (text == "Tot.S/ :" && x == 0 && y == 11 * c.height / 66 && font == 0);
            debit = debit || (text == "          1.00" && x == 11 * c.width / 132 && y == 8 * c.height / 66);
        }
        EXPECT_TRUE(total && debit) << c.width;
    }
}

// The range dialogs of the printing and the deletion drawn by the Qt windows offscreen.
TEST_F(Printing, TheQtWindowsDrawTheRangeDialogs) {
    using Operation = void (*)(app::Context&);
    const std::pair<Operation, const char*> dialogs[] = {{vouchers::R_VOU, "listvou.png"},
                                                         {vouchers::P_BORRA, "borrar.png"}};
    for (const auto& [operation, picture] : dialogs) {
        co.sf.script({"type 1 into 177", "snapshot " + co.sf.file(picture), "press 176"});
        ui::qt::installRenderer(co.sf.backend());
        operation(ctx());
        co.sf.backend().finish();
        ASSERT_TRUE(co.sf.backend().ok()) << co.sf.backend().failures().front();
        QImage image(QString::fromStdString(co.sf.file(picture)));
        ASSERT_FALSE(image.isNull()) << picture;
        EXPECT_GT(image.width(), 150);
        const QRgb first = image.pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; y += 3)
            for (int x = 0; x < image.width() && !varied; x += 3) varied = image.pixel(x, y) != first;
        EXPECT_TRUE(varied) << picture;
    }
}

}  // namespace
}  // namespace vouchers_test
