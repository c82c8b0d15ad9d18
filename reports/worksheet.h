// The ten-column worksheet C_BT ("Hoja de Trabajo de 10 Columnas"): the balance
// of every account of one level of the chart spread over debit and credit sums,
// debit and credit balances, asset and liability, loss and gain by nature and
// by function, from the chart's monthly accumulators, in local currency or
// dollars, for the working month or accumulated to its end. Work table tmpbt:
// the accounts in account order, then the closing rows (the column totals, the
// result of the year and the equal sums).
#pragma once

#include <string>

#include "app/context.h"
#include "reports/report.h"

namespace reports {

// The levels of the selection (Choice::form).
inline constexpr int kBalanceLevel = 1;   // "Balance": the two-character class accounts
inline constexpr int kRegisterLevel = 2;  // "Registro": the movement accounts

// The chart level (BD) of a level option: "1" for "Balance", "3" for "Registro"
// (MTIPO).
std::string levelCode(int form);

// The worksheet declared on the report pattern.
const Declaration& worksheet();

// Fills tmpbt (the run's rows) from the chart: the accounts of the level of
// choice.form, in choice.currency, for the working month (period 1) or
// accumulated through it (2), then the four closing rows. No screen calls.
void CALBA(Run& run);

// Computes and shows the consultation screen.
void PANTBA(app::Context& ctx, const Choice& choice);

// The menu entry: the selection dialog SELEIMP5, then PANTBA.
void C_BT(app::Context& ctx);

}  // namespace reports
