// The legal-format books of the menu "Informes SUNAT", printed in the layouts the tax
// authority prescribes for books kept on paper or loose sheets: the journal R_SLDT (format
// 5.1), the ledger R_SLMP (6.1), the purchases R_LC5 (8.1) and sales R_LV5 (14.1) books, the
// cash book R_C10X "101" (1.1) and the bank book R_C10X "104" (1.2).
//
// Invariants kept here:
// - Each book is declared on the report pattern (reports/report.h): its computation fills
//   the run's work table with no screen call, then the table goes straight to the report
//   hand-over (no selection dialog, no consultation screen), in local currency for the
//   working month as it was when the run started; the headings' period comes from the run.
// - Every row names its voucher line as the electronic books do (CUO and correlative,
//   reports/entry_names.h), so that the paper and the files match line by line.
// - The books are the accounting reports' own computations (journal, ledger, registers):
//   their totals are those of the accounting reports over the same lines. The cash and bank
//   books keep each account's balance from its own opening balance, in date order.
#pragma once

#include <string>

#include "app/context.h"
#include "reports/report.h"

namespace sunat {

enum class LegalBook {
    Journal,    // tmplda, "sunat diario"
    Ledger,     // tmplma by TMP, "sunat mayor": from the first movement account to the last account
    Purchases,  // tmplc by TMPLC, "sunat compras"
    Sales,      // tmplv by TMPLV, "sunat ventas"
    Cash,       // tmplma by TMP, "sunat cta 101": from the first account "101..." to the last "103..."
    Bank,       // tmplma by TMP, "sunat cta 104": from the first account "104..." to the last "107..."
};

const reports::Declaration& legalBook(LegalBook b);

// The run's choice of a book: local currency, the working month; for the ledger and the
// cash and bank books the accounts of the chart it covers (none: an empty range).
reports::Choice legalChoice(app::Context& ctx, LegalBook b);

// Computes the book into its work table and hands it over (no dialog), under the report
// pattern's error policy (a book without rows says so).
void printLegalBook(app::Context& ctx, LegalBook b);

// The menu entries: compute and hand over, under the report pattern's error policy.
void R_SLDT(app::Context& ctx);
void R_SLMP(app::Context& ctx);
void R_LC5(app::Context& ctx);
void R_LV5(app::Context& ctx);
void R_C10X(app::Context& ctx, const std::string& which);

void registerLegalOperations(app::Context& ctx);

}  // namespace sunat
