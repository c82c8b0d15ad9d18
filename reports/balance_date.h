// What the books of a balance date read (the inventory and balance book, electronic and
// printed): the documents open at the balance date, and the rows of the trial balance of
// the year up to it. Pure computations over the open company: no screen call, no work
// table, the shared cursors of `plan` and `vou` left where they were.
//
// Invariants kept here:
// - A document group (account, counterparty, document type and number) is open at the
//   balance month when its lines up to that month ("00" through it) do not net to 0 and
//   it was not cancelled by then: a line of a later month is not read, a group cancelled
//   (MESC) at or before the balance month is not open, one cancelled after it is. The walk
//   is the pending analysis's own (reports/pending.h).
// - A document is named by its first line with an amount in journal order (month,
//   origin, voucher, record): its month, origin, voucher and its position in its voucher
//   counted as the electronic journal counts it (every visible line, zero lines included).
// - The trial balance lists every movement account (BD "3") with an opening balance or a
//   movement through the balance month: nothing is skipped for a zero opening balance or
//   a zero movement. Its amounts are never negative and each pair is exclusive where the
//   columns are balances.
#pragma once

#include <string>
#include <vector>

#include "app/context.h"
#include "store/date.h"
#include "store/decimal.h"

namespace reports {

struct OpenDocument {
    std::string cuenta, rut, doc, numero;  // the group's key, trailing blanks removed
    // Its first line with an amount (journal order).
    int month = 0;  // 0..13
    std::string t;  // origin
    long vou = 0;
    int position = 0;  // 1-based position of the line in its voucher
    store::Date fecha, fechad, fechav;
    std::string glosa;
    // Debit minus credit of the group's lines through the balance month, in the currency
    // asked (1 local: a dollar line at its rate; 2 dollars: a local line divided by it).
    store::Decimal balance;
};

// The documents open at the balance month `balanceMonth` (0..13) of the accounts whose
// codes begin with one of `prefixes`, in the order of the document groups.
std::vector<OpenDocument> openDocuments(app::Context& ctx, int balanceMonth, const std::vector<std::string>& prefixes,
                                        int currency = 1);

// One row of the trial balance of a balance date.
struct TrialRow {
    std::string cuenta, nombre, type;            // trailing blanks removed; type: the chart's RNF
    store::Decimal openDebit, openCredit;        // month "00", netted
    store::Decimal moveDebit, moveCredit;        // months "01" through the balance month
    store::Decimal sumDebit, sumCredit;          // both together
    store::Decimal balanceDebit, balanceCredit;  // the sums netted
    // Where the balance goes: an asset or liability account (type "A", "P", or an account
    // of classes 1 to 5) to the balance sheet; the other accounts of classes 6 to 8 but 79 to the result by nature; the
    // rest (class 9 and 79, which cancel each other once the destination entries are
    // made, and the memorandum accounts of class 0) to the transfers, which cancel it.
    store::Decimal transferDebit, transferCredit;
    store::Decimal asset, liability;
    store::Decimal loss, gain;
};

// Every movement account with an opening balance or a movement through the balance month
// (1..13), in account order, from the chart's accumulators in local currency (1) or
// dollars (2).
std::vector<TrialRow> trialBalanceRows(app::Context& ctx, int balanceMonth, int currency = 1);

}  // namespace reports
