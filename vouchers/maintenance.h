// The file maintenance (U_MANT): cleans and re-indexes every table of the open company,
// rebuilds the chart's accumulators and the counterparty balances from the voucher lines,
// and recomputes which document groups are cancelled. The program ends after it.
#pragma once

#include <functional>
#include <string>

#include "app/context.h"
#include "platform/status.h"

namespace vouchers {

// The file, in the company folder, that keeps the voucher lines the clean-up removes
// (lines without number, month or origin, empty lines, lines of a month that is not
// "00".."13"): one CSV row per line, with the date and time of the maintenance. Rows are
// only ever added to it.
inline constexpr const char* kRemovedLinesFile = "lineas_eliminadas.csv";

struct MaintenanceResult {
    long removedLines = 0;  // voucher lines removed by the clean-up (saved first)
};

// The work of the maintenance over the company in ctx.RUTA, without the screens: every
// table is opened exclusively before anything changes (a table held elsewhere changes
// nothing and is named in the failure); `progress` is told each step's text. On success
// the company is open again, shared, as the company opening leaves it. On failure the
// company is reopened shared when it can be.
platform::Result<MaintenanceResult> maintainFiles(app::Context& ctx,
                                                  const std::function<void(const std::string&)>& progress = {});

// The menu's maintenance: the confirmation, the wait cursor, the transient messages and
// the closing message. True when it ran to the end (the program then ends), false when
// the user cancelled or it could not run.
bool U_MANT(app::Context& ctx);

}  // namespace vouchers
