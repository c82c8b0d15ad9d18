// A print job shown in the report preview instead of a printer: where no printer is
// installed, a page-printed document (the voucher sheet) is collected page by page and
// handed to the installed report viewer when its job ends, from which the user prints it
// on a printer added meanwhile or saves it as PDF. No Qt here.
//
// The pages are A4 portrait with a printable area 10 mm inside each edge; device units are
// hundredths of a millimetre. Every text is drawn in one fixed-pitch face, so that the
// columns of the sheet keep their places.
#pragma once

#include <string>

#include "output/printer.h"
#include "output/report/layout.h"

namespace report {

class PreviewPrintDevice : public output::PrintDevice {
public:
    // `fixedFamily`: the fixed-pitch face the preview draws every text in.
    explicit PreviewPrintDevice(std::string fixedFamily = "Courier New");

    platform::Status open(const std::string& documentName) override;
    int pageWidth() const override;
    int pageHeight() const override;
    int dotsPerInch() const override;
    platform::Status addFont(const std::string& face, double points) override;
    platform::Status beginPage() override;
    platform::Status text(int x, int y, std::string_view utf8, int font) override;
    platform::Status endPage() override;
    // Shows the pages in the installed viewer (returns when the user closes it); a job
    // without pages shows nothing.
    platform::Status finish() override;
    void discard() override;

    const Document& document() const { return doc_; }

private:
    Document doc_;
    double points_ = 8;
    bool inPage_ = false;
};

}  // namespace report
