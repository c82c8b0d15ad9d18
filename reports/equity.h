// The statement of changes in equity (C_ECPN, "E.C.P.N."): the lines of the company's table
// zdr_ecpn with eight equity columns. Opening lines ("M...") keep the amounts the user
// typed; movement lines ("N...") are computed from the voucher lines of the equity accounts
// that carry the line's code in FE; "N105" takes the result of the year; "M199" the sum of
// the lines before it; "N199", when last, the sum of all lines but "M199"; every row its
// total. Always in local currency, from the opening month through the working month.
//
// Invariants kept here:
// - The computation makes no screen call and writes only the run's work table tmpecpn (in
//   the workstation's work folder); zdr_ecpn keeps the lines and the typed amounts, so two
//   workstations computing at once each get their own statement, and the typed opening
//   amounts never change by a run.
// - Voucher amounts add only into movement lines ("N", not a "..99" subtotal): a code that
//   names an opening line or a subtotal adds nothing and is told (once, in code order).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/context.h"
#include "reports/report.h"
#include "store/decimal.h"

namespace reports {

inline constexpr int kEquityColumns = 8;
// The amount fields in column order.
extern const std::array<const char*, kEquityColumns> kEquityFields;

struct EquityLine {
    std::string codigo, descri, sbs;
    std::array<store::Decimal, kEquityColumns> amounts{};
    store::Decimal total;
};

struct EquityMovement {
    std::string cuenta, fe, moneda;
    store::Decimal debe, haber, tc;
};

struct Equity {
    std::vector<EquityLine> lines;  // in code order
    std::vector<std::string> messages;
};

// The column of an equity account: 0 "50" capital, 1 "51" investment shares, 2 "52"
// additional capital, 3 "56" unrealised results, 4 "582" legal reserve, 5 other "58", 6
// "59" accumulated results; -1 for any other account.
int equityColumn(const std::string& account);

// The statement from the stored lines (any order; sorted by code), the voucher lines with a
// code and the result of the year (nullopt: "N105" keeps what the movements gave it).
Equity buildEquity(std::vector<EquityLine> stored, const std::vector<EquityMovement>& movements,
                   const std::optional<store::Decimal>& result);

// Fills tmpecpn of the work folder from the company open in `ctx` (local currency, from
// "00" through the working month). No screen call; throws ReportError (Busy) when the work
// table is held elsewhere. The electronic books call it. Returns what it tells.
std::vector<std::string> CALECPN(app::Context& ctx);

// The statement declared on the report pattern (tmpecpn): screen, print corpn, ECPN.xls.
const Declaration& equityStatement();

// The menu entry: computes and shows the statement.
void C_ECPN(app::Context& ctx);

}  // namespace reports
