// The general ledger R_LMP over the voucher lines of a range of accounts, in local
// currency or dollars, for the working month or from the opening month through it:
// - analytic (work table tmplma, ordered by the work-folder index "TMP" on
//   CUENTA+DTOS(FECHA)+t): every line of each account with the account's running
//   balance, and in the monthly form an opening-balance row ("SALDO INICIAL ") per
//   movement account from the chart's accumulators;
// - summary (tmplmg, ordered by the work-folder index "aa" on substr(cuenta,1,2)+mesv+t):
//   one row per month, account and origin with the summed debit and credit.
// Other screens open the ledger of an account from their rows through PANTLM / PANTLMG.
#pragma once

#include <string>

#include "app/context.h"
#include "reports/report.h"

namespace reports {

// The forms of the selection dialog SELEIMP1.
inline constexpr int kLedgerAnalytic = 1;  // "Analítico"
inline constexpr int kLedgerSummary = 2;   // "Resumen"

// The two forms declared on the report pattern.
const Declaration& analyticLedger();
const Declaration& summaryLedger();
const Declaration& ledger(int form);

// The computations over the run's rows (no screen calls): choice.fromAccount..toAccount
// (the chart's accounts whose codes, blank-padded, lie between both ends; a blank end or
// "Desde" above "Hasta" gives no rows), choice.currency (1 local, 2 dollars),
// choice.period (1 the working month, 2 from "00" through it).
void LLENALMA(Run& run);
// What the legal-format ledger, cash and bank books add to the analytic ledger.
struct LedgerOptions {
    bool named = false;                 // each line's row names its entry's CUO and correlative
    bool withoutBalancedLines = false;  // a line whose debit equals its credit is left out
    // CTAASOC and NOMASOC of each line's row: the other account of its voucher, or "VARIAS"
    // when the voucher has several others
    bool associated = false;
};
void LLENALMA(Run& run, const LedgerOptions& options);
void LLENALMG(Run& run);

// Computes the analytic or the summary ledger of the accounts from..to and shows its
// consultation screen (currency 1 local, 2 dollars; period 1 monthly, 2 accumulated);
// the ledger of one account is PANTLM(ctx, code, code, ...). A problem (the work table
// held by another session) is told to the user and nothing is shown; the caller's current
// table and the voucher lines' cursor are as they were afterwards.
void PANTLM(app::Context& ctx, const std::string& from, const std::string& to, int currency, int period);
void PANTLMG(app::Context& ctx, const std::string& from, const std::string& to, int currency, int period);

// The menu entry "Libro &Mayor": the selection dialog SELEIMP1, then the chosen form.
void R_LMP(app::Context& ctx);

}  // namespace reports
