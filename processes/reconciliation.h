// The bank reconciliation (P_CONCI): for one bank account, the month in which each
// movement appeared on the bank's statement (the lines' MESC), and the reconciliation
// statement: the book balance, the deposits and withdrawals not yet reconciled, and the
// reconciled balance.
//
// Invariants kept here:
// - Every line of the bank account is a movement, with or without a document type or a
//   counterparty; lines with rate 0 (generated adjustments) are not movements.
// - Amounts are taken in the currency of the book balance: dollars for an account kept in
//   dollars (SD "S"), local currency otherwise, each line converted as posting converts it
//   (a dollar line of a local account counts at its local amount).
// - MESC is written only through vouchers::setReconciliationMonth, under the line's lock,
//   after reading it again: what another workstation changed meanwhile is told.
// - No screen calls outside P_CONCI and its dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/context.h"
#include "platform/status.h"
#include "store/date.h"
#include "store/decimal.h"
#include "vouchers/posting.h"

namespace processes {

using store::Decimal;

// The orders of the list: by date, by document type and number, by counterparty.
enum class ListOrder { Date = 1, Document = 2, Counterparty = 3 };

// One voucher line of the bank account as the list and the statement show it.
struct Movement {
    std::uint32_t recno = 0;  // the line in `vou`
    vouchers::Line line;      // what the line held when it was read
    std::string mesc;         // its reconciliation month as read ("  " when not reconciled)
    std::string mesv, t, glosa, doc, numero, rut, rs;
    int vou = 0;
    store::Date fecha, fechad, fechav;
};

// The list: the account's lines of the working month and earlier (earlier months only while
// not reconciled), rate other than 0, in the chosen order. No screen calls.
std::vector<Movement> movements(app::Context& ctx, const std::string& cuenta, ListOrder order);

// Writes the list into the work table `tmplma` of the work folder (opened exclusively
// around the write); the failure names the table.
platform::Status writeList(app::Context& ctx, const std::vector<Movement>& list);

// After `row` was reconciled with `mesc`: the rows of the list the mark reached (the lines
// of the movement's voucher with its document number) take the month; returns their
// positions in the list.
std::vector<std::size_t> markedInList(std::vector<Movement>& list, const Movement& row, const std::string& mesc);

// Writes the reconciliation month of the rows at `rows` into tmplma as writeList() left it
// for the same list (position i is record i + 1), instead of writing the whole list again
// after every mark; the whole list when tmplma does not hold as many rows. The failure
// names the table.
platform::Status updateList(app::Context& ctx, const std::vector<Movement>& list, const std::vector<std::size_t>& rows);

// "Mes de Conciliación": blank, or "00".."13" not earlier than the movement's month.
bool validReconciliationMonth(const std::string& mesc, const std::string& mesv);

// Sets the reconciliation month of a movement: every line of its voucher on the bank
// account with its document number (checked against what was shown for the movement
// itself). The failure tells what another workstation changed, or what was not written.
platform::Status reconcile(app::Context& ctx, const Movement& row, const std::string& mesc);

// The reconciliation statement.
struct Statement {
    Decimal book;                                                         // "SALDO CONTABLE"
    Decimal deposits;                                                     // "ING. NO CONCILIADOS"
    Decimal withdrawals;                                                  // "EGR. NO CONCILIADOS"
    Decimal reconciled() const { return book - deposits + withdrawals; }  // "SALDO CONCILIADO"
    struct Row {
        std::string tipo;  // "1" deposit, "2" withdrawal, " " neither
        Decimal amount;    // |debit - credit| in the book balance's currency
        Movement movement;
    };
    std::vector<Row> rows;  // in voucher-line order of the account
    bool dollars = false;   // the account is kept in dollars
};

// The statement of the account through the working month. No screen calls.
Statement statement(app::Context& ctx, const std::string& cuenta);

// Writes the statement into the work table `tmpcb` (its four summary rows and the
// movement rows) and its index "tipo+dtos(fechaV)"; the failure names the table.
platform::Status writeStatement(app::Context& ctx, const Statement& s);

// The menu's "Conciliación Bancaria": the screen DATOSCONCI with its list, the month
// dialog DATOSCON, the export "BANCOS.xls" and the statement printed with "iccba".
void P_CONCI(app::Context& ctx);

}  // namespace processes
