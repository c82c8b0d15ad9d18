#include "output/report/sheet_preview.h"

#include "output/report/handover.h"

namespace report {

namespace {

constexpr double kMargin = 10;  // mm
constexpr double kUnitsPerMm = 100;

}  // namespace

PreviewPrintDevice::PreviewPrintDevice(std::string fixedFamily) { doc_.fontFamily = std::move(fixedFamily); }

platform::Status PreviewPrintDevice::open(const std::string& documentName) {
    if (!installedViewer())
        return platform::Status::failure(
            "No hay ninguna impresora instalada ni una vista previa donde mostrar la impresión.");
    doc_.name = documentName;
    doc_.pageWidth = 210;
    doc_.pageHeight = 297;
    doc_.fontSize = points_;
    doc_.pages.clear();
    return {};
}

int PreviewPrintDevice::pageWidth() const { return static_cast<int>((doc_.pageWidth - 2 * kMargin) * kUnitsPerMm); }

int PreviewPrintDevice::pageHeight() const { return static_cast<int>((doc_.pageHeight - 2 * kMargin) * kUnitsPerMm); }

int PreviewPrintDevice::dotsPerInch() const { return static_cast<int>(25.4 * kUnitsPerMm); }

platform::Status PreviewPrintDevice::addFont(const std::string&, double points) {
    if (points > 0) points_ = doc_.fontSize = points;
    return {};
}

platform::Status PreviewPrintDevice::beginPage() {
    doc_.pages.emplace_back();
    inPage_ = true;
    return {};
}

platform::Status PreviewPrintDevice::text(int x, int y, std::string_view utf8, int font) {
    if (!inPage_) return platform::Status::failure("No hay una página abierta en la impresión.");
    Item item;
    item.x = kMargin + x / kUnitsPerMm;
    item.y = kMargin + y / kUnitsPerMm;
    // As wide as the rest of the printable area: the text is never clipped.
    item.width = doc_.pageWidth - kMargin - item.x;
    item.height = lineHeightMm(doc_.fontSize);
    item.bold = font < 0;  // the headings, in the printer's default font on paper
    item.text = std::string(utf8);
    doc_.pages.back().items.push_back(std::move(item));
    return {};
}

platform::Status PreviewPrintDevice::endPage() {
    inPage_ = false;
    return {};
}

platform::Status PreviewPrintDevice::finish() {
    if (doc_.pages.empty()) return {};
    Viewer* viewer = installedViewer();
    if (!viewer)
        return platform::Status::failure(
            "No hay ninguna impresora instalada ni una vista previa donde mostrar la impresión.");
    viewer->preview(doc_.name, doc_);
    return {};
}

void PreviewPrintDevice::discard() {
    doc_.pages.clear();
    inPage_ = false;
}

}  // namespace report
