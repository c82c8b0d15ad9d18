// The tax registers over the voucher lines of the tax accounts that carry the book data
// entered with each document:
// - purchases R_LC2 (work table tmplc, lines of the purchases IGV account VALIVAC, or of
//   accounts that begin with it, marked "C"), ordered by the work-folder index TMPLC;
// - sales R_LV2 (tmplv, lines of the sales IGV account VALIVAV or below it, marked "V"),
//   ordered by the work-folder index TMPLv, its rows numbered in reading order (CORR);
// - fees R_LH (tmplr, lines of the fees-withholding account VALIH marked "H"), in reading
//   order.
// The lines are read in the voucher lines' order 2 (month, account) for the working month,
// or in order 5 (account, document type, number; lines with a document type) from the
// opening month through it. Amounts are converted to the report's currency line by line and
// rounded to the cent; credit notes ("NC", "07", "87", "97") subtract in every column of the
// purchases and sales registers. The column totals go to T_NETO1..T_NETO8, T_IVA1 and
// T_TOTAL, each the sum of the field its column shows.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "app/context.h"
#include "reports/report.h"

namespace reports {

// The order options of the selection dialog SELEIMP99 ("Orden Doc +").
inline constexpr int kRegisterByDocument = 1;  // "Fecha Doc": document type, (date,) series, number
inline constexpr int kRegisterByVoucher = 2;   // "Voucher": origin and voucher number

// The registers declared on the report pattern; `order` is the option above. The fees
// register names its columns after the company parameters, so it is made for the company
// open in `ctx`.
const Declaration& purchasesRegister(int order);
const Declaration& salesRegister(int order);
Declaration feesRegister(app::Context& ctx);

// A document number split at its first "-" within its first 20 characters: the series
// before it and the number after it; without a "-" the series is one blank and the number
// the whole value.
std::pair<std::string, std::string> splitNumber(std::string_view numero);

// -1 for the credit notes ("NC", "07", "87", "97"), +1 for every other document type.
int documentSign(std::string_view doc);

// The computations (no screen calls) over the run's rows: choice.currency (1 local, 2
// dollars), choice.period (1 the working month, 2 from "00" through it), choice.form (the
// order option; the index is the declaration's). They reset and fill the totals.
void CALLC(Run& run);
void CALLV2(Run& run);
void CALLH(Run& run);
// The legal-format purchases and sales books: CALLC and CALLV2 with every row named by its
// tax line's CUO and correlative (reports/entry_names.h), and the reference and detraction
// dates taken as entered (also those before 01/01/2000).
void CALLC5(Run& run);
void CALLV5(Run& run);

// Computes a register and shows its consultation screen.
void PANTLC(app::Context& ctx, int currency, int period, int order);
void PANTLV2(app::Context& ctx, int currency, int period, int order);
void PANTLH(app::Context& ctx, int currency, int period);

// The menu entries "Registro de &Compras", "Registro de &Ventas" (the selection dialog
// SELEIMP99, MA set to 1 before it opens and to the chosen period after it) and "Libro de
// &Honorarios" (SELEIMP8; the chosen period goes to MA).
void R_LC2(app::Context& ctx);
void R_LV2(app::Context& ctx);
void R_LH(app::Context& ctx);

}  // namespace reports
