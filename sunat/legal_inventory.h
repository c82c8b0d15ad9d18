// The printed inventory and balance book (legal format, "Informes SUNAT"): the trial balance
// in the layout of format 3.17 (C_SBT, template "sunat balance") and the detail of the open
// balances of a receivable or payable class (R_C19, template "sunat cta " + the class), both
// at the end of the working month, from the same computations as the electronic book 3
// (reports/balance_date.h), handed straight to the report engine.
//
// Invariants kept here:
// - The trial balance lists every movement account with an opening balance or a movement
//   through the working month, then the rows "TOTALES", "RESULTADO DEL EJERCICIO O PERIODO"
//   (each pair of the balance sheet and the results balanced on the side of its smaller
//   total) and "TOTALES" again, whose pairs are equal.
// - A class detail lists the documents open at the end of the working month (a line of a
//   later month, or a group cancelled by then, is not open), one row per document, its
//   amount in the sign of the class (payables as credit minus debit).
#pragma once

#include <string>

#include "app/context.h"
#include "reports/report.h"

namespace sunat {

// The declarations (work tables tmpsbt and tmpscta of the work folder, made when missing).
const reports::Declaration& legalTrialBalance();
reports::Declaration legalClassDetail(const std::string& klass);

// The balances of the accounts of class 10 (with their bank, account number and currency)
// or 40 (the taxes), template "sunat cta 10" / "sunat cta 40", work table tmpsc10 / tmpsc40.
reports::Declaration legalCashOrTaxes(const std::string& klass);
void R_C10(app::Context& ctx, const std::string& klass);

void C_SBT(app::Context& ctx);
void R_C19(app::Context& ctx, const std::string& klass);

}  // namespace sunat
