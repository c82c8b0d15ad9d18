// The journal book R_LDT in its three forms over the voucher lines: analytic (every line
// in voucher order, work table tmplda), by origin (the lines of one origin, month by
// month, tmpldo) and summary (one row per month, account and origin, tmpldr ordered by
// origin and account through the work-folder index "tmp"); and the simplified journal
// R_LDS2, the month's vouchers as a spreadsheet with one column per account.
#pragma once

#include "app/context.h"
#include "reports/report.h"

namespace reports {

// The three journal forms, declared on the report pattern (form 1, 2, 3 of SELEIMP3).
const Declaration& analyticJournal();
const Declaration& originJournal();
const Declaration& summaryJournal();
const Declaration& journal(int form);

// The selection dialog SELEIMP3 ("SELECCION LIBRO DIARIO"), then the chosen form.
void R_LDT(app::Context& ctx);

// The computations, over the run's work table (no screen calls).
void CALLD(Run& run);
void CALLDO(Run& run);
void CALLDR(Run& run);
// The legal-format journal: the analytic journal of the run's month alone (the run's
// currency and period as chosen; the legal book asks local currency and the month), every
// row named by its entry's CUO and correlative (reports/entry_names.h).
void CALSLDT(Run& run);

// The origin text of the by-origin titles: code, a blank and the origin's name, or ten
// blanks when the code is not an origin (screen text).
std::string originText(app::Context& ctx, const std::string& code);

// ---- simplified journal

// The file the simplified journal writes in the start folder.
inline constexpr const char* kSimplifiedFile = "DIARIO_s.xls";

// Fills tmplds (opened exclusively as the run's work table) with the lines of `month`
// ("01" takes "00" too): one row per month, origin, voucher number and account.
void CALLS2(Run& run, const std::string& month);

// Writes the spreadsheet of tmplds (the run's work table); the host path written (an
// ".xlsx" when the sheet does not fit the ".xls" format) or the failure.
platform::Result<output::Exported> XLS_LDS2(Run& run);

// The menu entry: nothing for the working month "00"; otherwise fills tmplds and writes
// and opens the spreadsheet.
void R_LDS2(app::Context& ctx);

}  // namespace reports
