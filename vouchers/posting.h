// Voucher lines and their posting.
//
// Every accounting movement is one record of the voucher-line table `vou`; a voucher is
// the set of lines that share month, origin and number (the voucher key). Beside the
// lines the company keeps running totals: the chart's accumulators DEBEmm, HABERmm,
// DEBEDmm, HABERDmm of each account and of its two-digit account, and the counterparty
// balances SALDOS/SALDOD. This module is the only writer of those totals while the
// program runs (the file maintenance rebuilds them from the lines), and the only place
// that decides when a document group is cancelled.
//
// Invariants kept here:
// - What a posting adds is a function of the line alone (account, debit, credit,
//   currency, rate, counterparty): `Amounts::of`. A reversal subtracts exactly what the
//   posting of the same stored values added, and the file maintenance computes the same
//   amounts, so posting, reversal and rebuild agree to the cent. Rates are taken with
//   the five decimals the table stores (`roundRate`) before anything is computed.
// - An account posts into itself and into its two-digit account (its first two
//   characters and eight blanks); an account that is its own two-digit account posts
//   once. A missing account or two-digit account is skipped.
// - A counterparty balance moves only for lines of a document account (CTA "S") with a
//   counterparty and a rate other than 0.
// - The lines the period processes generate carry rate 0: a local line ("S") then posts
//   into the local accumulators only, a dollar line ("D") into the dollar accumulators
//   only, and no counterparty balance moves. They are written with addLine like any line,
//   so the voucher deletion and the file maintenance give back and rebuild exactly that.
// - Every accumulator and balance is read and written under its record lock, taken with
//   the waiting lock routine (the screen tells the user while it waits); the lock is let
//   go at once. A document group is re-evaluated under the table lock of `vou`, so that
//   two workstations storing lines of one group one after the other leave the month of
//   the later evaluation, which saw every line.
// - A stored line is changed or deleted only while, read again under its lock, it holds
//   every value the caller showed (`ShownLine`, its cancellation month aside): what another
//   workstation changed meanwhile is never written over, and the failure says so.
// - A line the disk refuses (full, failing) is told, never thrown to the screens; what the
//   disk took of it is undone as far as the disk lets it, and the failure says when the
//   file maintenance is needed.
// - Walks of the shared tables put back the order, record and scopes the screens had.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/context.h"
#include "masters/unique.h"
#include "platform/status.h"
#include "store/decimal.h"
#include "store/store.h"

namespace vouchers {

using store::Decimal;

// Orders of `vou`, in the order the company opening attaches them.
enum VouOrder {
    kOrderVoucher = 1,       // mesv+t+str(vou,4)
    kOrderMonthAccount = 2,  // mesv+cuenta+t+str(vou,4)
    kOrderAccount = 3,       // cuenta
    kOrderCounterparty = 4,  // rut+dtos(fechad), lines with a counterparty
    kOrderDocument = 5,      // cuenta+doc+numero, lines with a document type
    kOrderGroup = 6,         // cuenta+rut+doc+numero, lines with a counterparty
    kOrderOpen = 7,          // the same, lines of groups not cancelled
};

// Puts a work area's order, record and scopes back when a walk ends. The record is read
// again only when the walk wrote it (`wrote`).
class KeepCursor {
public:
    explicit KeepCursor(store::WorkArea& a);
    ~KeepCursor();
    void wrote(std::uint32_t recno) { reread_ = reread_ || recno == cursor_.recno; }
    KeepCursor(const KeepCursor&) = delete;
    KeepCursor& operator=(const KeepCursor&) = delete;

private:
    store::WorkArea& area_;
    store::WorkArea::Cursor cursor_;
    bool reread_ = false;
};

// Month + origin + the number right-aligned in four characters.
std::string voucherKey(std::string_view mesv, std::string_view origin, int number);

// True for the month codes "00" to "13".
bool validMonth(std::string_view code);

// A rate with the five decimals the line table stores.
Decimal roundRate(const Decimal& rate);
// Local equivalent of an amount of a line: a dollar amount times the rate, rounded to 2.
Decimal localOf(const Decimal& amount, std::string_view currency, const Decimal& rate);
// Dollar equivalent: a local amount divided by the rate, rounded to 2 (0 for rate 0).
Decimal dollarOf(const Decimal& amount, std::string_view currency, const Decimal& rate);
// The other-currency equivalent shown beside a line, not rounded.
Decimal equivalent(const Decimal& debit, const Decimal& credit, std::string_view currency, const Decimal& rate);

// What posting reads of a line.
struct Line {
    std::string cuenta;
    Decimal debe, haber;
    std::string moneda = "S";
    Decimal tc;  // with five decimals
    std::string rut;

    // The current record of a voucher-line table.
    static Line read(const store::WorkArea& vou);
    friend bool operator==(const Line&, const Line&) = default;
};

// A stored line as a screen showed it: what posting reads of it, and every stored value but the
// cancellation month MESC (which the re-evaluation of its document group rewrites whenever a
// line of the group is stored, on any workstation). A line is changed or deleted only while
// it still holds all of them.
struct ShownLine {
    Line line;
    masters::ShownRecord record;

    // The current record of a voucher-line table.
    static ShownLine read(const store::WorkArea& vou);
};

// The kind of analysis (CTA) of an account: "S" document account, "D" with document data,
// "B" bank account; blank otherwise and when the account is not in the chart.
std::string accountKind(app::Context& ctx, std::string_view cuenta);

// What a line moves: local and dollar debit and credit, each rounded to 2.
struct Amounts {
    Decimal ld, lc, dd, dc;

    static Amounts of(const Line& line);
    Amounts negated() const { return {-ld, -lc, -dd, -dc}; }
    Amounts& operator+=(const Amounts& o);
    bool isZero() const { return ld.isZero() && lc.isZero() && dd.isZero() && dc.isZero(); }
};

// The two-digit account of an account code: its first two characters and eight blanks.
std::string twoDigitAccount(std::string_view cuenta);

// Posts a line into month `month` (the working month): the account and its two-digit
// account, and the counterparty balance on document accounts. A failure (a lock the user
// stopped waiting for, a total that does not fit its field) names what was not updated;
// the file maintenance brings the totals back in step.
platform::Status post(app::Context& ctx, const Line& line, const std::string& month);
// Subtracts exactly what post() added for the same line values.
platform::Status reverse(app::Context& ctx, const Line& line, const std::string& month);
// The accumulators only, of the account and its two-digit account, with amounts the
// caller computed (the generating processes post local-only or dollar-only amounts and
// leave counterparty balances alone).
platform::Status postAccounts(app::Context& ctx, const std::string& cuenta, const std::string& month,
                              const Amounts& amounts);

// A document group: the lines of one account, counterparty, document type and number.
struct DocumentKey {
    std::string cuenta, rut, doc, numero;

    static DocumentKey of(const store::WorkArea& vou);  // of the current line
    // The key of order 6: the fields padded to their widths.
    std::string text() const;
    bool hasCounterparty() const;
};

// The cancellation rule over a group's lines: debits and credits of the lines with a
// rate, and the latest month of all its lines.
struct GroupBalance {
    Decimal debe, haber;
    std::string latest;
    int lines = 0;
    void add(const Decimal& debit, const Decimal& credit, const Decimal& rate, const std::string& month);
    // Debits equal credits (rounded to 2) and are not 0.
    bool cancelled() const;
    // The MESC the group's lines take: the latest month when cancelled, blanks otherwise.
    std::string mesc() const;
};

// Re-evaluates a group and writes its MESC into every line of it. Groups without a
// counterparty are not groups; nothing is done.
platform::Status recomputeGroup(app::Context& ctx, const DocumentKey& key);

// ---- writing lines
// The values a writer gives a line, by field name (fields not named keep their blank or
// stored value).
using LineFields = std::vector<std::pair<std::string, store::Value>>;

// Appends a line with these values through the retrying append, lets it go, posts it
// into its month (MESV) and re-evaluates its document group. The new record number, or
// why nothing was stored (an append that failed stores nothing).
platform::Result<std::uint32_t> addLine(app::Context& ctx, const LineFields& fields);
// The same for many lines at once, for the processes that generate them: the lines are
// appended in order (stopping at the first the disk or a lock refuses), then what the
// stored ones move is posted account by account and counterparty by counterparty (the sum
// of what each line's posting adds, so that a reversal line by line, the voucher deletion
// and the file maintenance give back and rebuild the same), and each document group they
// joined is re-evaluated once. The lines stored, and why not all were (or why their
// posting is incomplete: the first failure).
struct AddedLines {
    std::size_t stored = 0;
    platform::Status status;
};
AddedLines addLines(app::Context& ctx, const std::vector<LineFields>& lines);
// Changes the stored line `recno`: it is locked and read again, and when it no longer
// holds what the caller showed (`shown`, any of its values: changed or deleted by another
// workstation) nothing is stored and the failure says so. Otherwise its earlier posting is reversed,
// the values written, the new values posted, and the earlier and the new document group
// re-evaluated (the earlier one first losing the line).
platform::Status changeLine(app::Context& ctx, std::uint32_t recno, const ShownLine& shown, const LineFields& fields);
// Deletes the stored line `recno` (checked against `shown` as changeLine does), reverses
// its posting and re-evaluates the group it leaves.
platform::Status deleteLine(app::Context& ctx, std::uint32_t recno, const ShownLine& shown);

// The reconciliation month (MESC) of a stored line of a bank account (CTA "B"), the one
// writer of it: the line `recno` is locked and read again, and when it no longer holds
// what the caller showed (`shown`, `shownMesc`: changed, reconciled or deleted by another
// workstation) nothing is written and the failure says so. Only MESC is written; a line of
// an account that is not a bank account is refused (its MESC is its document group's).
platform::Status setReconciliationMonth(app::Context& ctx, std::uint32_t recno, const Line& shown,
                                        const std::string& shownMesc, const std::string& mesc);

// The totals of one voucher, in local currency and in dollars.
struct VoucherTotals {
    Decimal VDEBS, VHABS, VDEBD, VHABD;

    void add(const Line& line) { add(Amounts::of(line)); }
    void remove(const Line& line) { add(Amounts::of(line).negated()); }
    void add(const Amounts& a);
    Decimal VSALS() const { return VDEBS - VHABS; }
    Decimal VSALD() const { return VDEBD - VHABD; }
    // The local totals agree; the dollar totals are shown but not compared.
    bool balanced() const;
};

// The totals of the lines of a voucher key, computed from the table.
VoucherTotals voucherTotals(app::Context& ctx, const std::string& key);

}  // namespace vouchers
