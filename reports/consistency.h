// The consistency check R_VD ("Consistencia"): the voucher lines of the working month, or
// of every month up to it, scanned in voucher order for what breaks the bookkeeping rules.
// Each finding is one row of the work table tmpcon (origin, number, month and a comment),
// shown on the consultation screen "CONSISTENCIA", printed with the template "cocon" and
// exported to "CONSIS.xls". Only reads the company tables.
//
// For each line, in this order:
// - a dollar line with rate 0, outside the adjustment origin VTOA and not on an exchange
//   difference account: "TIPO DE CAMBIO 0 PARA CUENTA " + account;
// - a rate on an exchange difference account: "TIPO DE CAMBIO DIFERENTE A 0 PARA " +
//   account;
// - an exchange difference account in a currency other than "S": "MONEDA DISTINTA A " +
//   the local-currency name + " " + account;
// - an account not in the chart ("LA CUENTA x NO EXISTE"), not a movement account ("LA
//   CUENTA x ES TIPO n"), or a document account without counterparty on a line with a
//   rate ("NO DEFINIDO CODIGO  CTA " + account).
// When the scan reaches another voucher, and after the last line, the finished voucher is
// tested: unbalanced in local currency and/or in dollars gives "VOUCHER DESCUADRADO  ..."
// with its four sums. A voucher's balance row therefore follows the line findings of the
// next voucher's first line.
//
// An exchange difference account is one whose first three characters are those of the gain
// account VAUDC or the loss account VAPDC; a parameter left blank matches no account.
// Comments are stored whole (the work table's comment is wide enough for the longest).
#pragma once

#include "app/context.h"
#include "reports/report.h"

namespace reports {

// The report declared on the pattern (its headings carry the local-currency symbol).
Declaration consistencyReport(app::Context& ctx);

// Fills tmpcon for the run's period. No screen calls.
void CONSISTENCIA(Run& run);

// The menu entry: the selection dialog SELEIMP93, then the consultation screen.
void R_VD(app::Context& ctx);

}  // namespace reports
