// The cash and bank book R_LCB: every voucher line of the accounts of class
// "10" (all of them together) in date order with one running balance, in local
// currency or dollars; monthly (the working month, after one opening row that
// sums the earlier months) or accumulated from the opening month. Work table
// tmplcb ordered by the work-folder index "tmplcb" on its date.
#pragma once

#include "app/context.h"
#include "reports/report.h"

namespace reports {

// The book declared on the report pattern.
const Declaration& cashBankBook();

// Fills tmplcb (the run's rows) and leaves the listed debit and credit, opening
// sums included, in W_TD and W_TH. No screen calls.
void CALLCB(Run& run);

// Computes the book (currency 1 local, 2 dollars; period 1 monthly, 2
// accumulated) and shows its consultation screen.
void PANTLCB(app::Context& ctx, int currency, int period);

// The menu entry "&Libro Caja Banco": the selection dialog SELEIMP8, then
// PANTLCB.
void R_LCB(app::Context& ctx);

}  // namespace reports
