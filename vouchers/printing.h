// The voucher sheet: one voucher printed straight to the printer on a grid of 66 rows by
// 132 columns per page (IMPVOU2), from the voucher screen's print button, and a range of
// vouchers of one origin in the working month, one print job per voucher (R_VOU, dialog
// LISTVOU).
//
// The sheet is laid out from the voucher's own lines, found by the voucher key: its date,
// description and totals are those of its lines, never values left on the screen by
// another voucher. Only a voucher without lines (printed from the screen) takes the date
// the screen shows, and gives the headings and zero totals.
//
// Page rule: lines are printed from row 9; after a line printed on row 55 the page ends
// and the next one repeats the headings, even when no line follows (the totals then stand
// on the new page). A voucher of 46 lines fits one page with its totals; one of 47 puts
// its totals on page 2.
#pragma once

#include <string>
#include <vector>

#include "app/context.h"
#include "platform/status.h"
#include "store/date.h"

namespace vouchers {

inline constexpr int kSheetRows = 66;
inline constexpr int kSheetColumns = 132;
inline constexpr int kFirstLineRow = 9;
inline constexpr int kLastLineRow = 55;

// One text of the sheet at its row and column of the grid (both from 1), in UTF-8.
struct SheetText {
    int row = 0, column = 0;
    std::string text;
    bool detail = true;  // Courier New 8; false: the printer's default font (the headings)
    friend bool operator==(const SheetText&, const SheetText&) = default;
};

struct Sheet {
    std::vector<std::vector<SheetText>> pages;
};

// The sheet of voucher `number` of `origin` in the working month. `whenEmpty` is the date
// headed on a voucher that has no lines.
Sheet voucherSheet(app::Context& ctx, const std::string& origin, int number, const store::Date& whenEmpty = {});

// Prints a sheet as one job named "IMPRESION" through the installed print service.
platform::Status printSheet(const Sheet& sheet);

// IMPVOU2: the voucher on the voucher screen (the chosen origin, NCOMP); the lines keep
// their position. A failure of the printer is told.
void IMPVOU2(app::Context& ctx);

// R_VOU: the range dialog and one job per voucher of the range that has lines.
void R_VOU(app::Context& ctx);

}  // namespace vouchers
