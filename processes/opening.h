// The opening entry of a new year (U_CIERRE): month "00" of the open company receives,
// from the previous year's company folder, every open document of its document accounts
// line by line, one line per other balance-sheet account with its balance through month
// "12", and the result line on the result account (VAUPD). The lines are appended without
// posting; the file maintenance rebuilds the accumulators from them afterwards.
//
// Invariants kept here:
// - Nothing of the open company changes before every check passed and every new line is
//   built: the working month is "00" and not locked, the opening rates TCC00/TCV00 that
//   carried documents need are not 0, the result account is a movement account, the
//   origin of generated vouchers exists, and the previous folder exists, is not the open
//   company, holds zdr_vou and zdr_plan with their index files and opens exclusively.
// - Nothing is ever written into the previous year's folder: its tables are opened
//   exclusively and only read; the new lines are built in a scratch table of the work
//   folder, removed when the run ends.
// - The old month-"00" lines are replaced in one step under the file lock of `vou`: the
//   new lines are appended marked deleted (a failure there leaves only deleted records),
//   then the counter is advanced, the old lines deleted and the new ones recalled, each an
//   in-place write that is undone when a later one fails (the disk synced once a phase, not
//   once a line: a line's sync would cost the opening minutes). The removed lines are kept in
//   kOpeningRemovedFile of the company folder once they are gone.
// - The result line is the balancing figure of the lines written, so the opening voucher
//   balances in local currency and in dollars (a second, dollar-only result line at rate 0
//   takes the dollars a single local line at a rounded rate cannot).
#pragma once

#include <string>

#include "app/context.h"
#include "platform/status.h"
#include "store/decimal.h"

namespace processes {

using store::Decimal;

// The file, in the company folder, that keeps the month-"00" lines an opening replaced:
// one CSV row per line with the date and time of the run. Rows are only ever added.
inline constexpr const char* kOpeningRemovedFile = "apertura_lineas_reemplazadas.csv";

// The description of the generated lines.
inline constexpr const char* kOpeningText = "ASIENTO DE APERTURA";

// The opening voucher built from the previous year, not yet written.
struct OpeningPlan {
    std::string previous;  // the previous company's folder (program path, trimmed)
    std::string scratch;   // the work-folder table holding the new lines (program path)
    std::string origin;    // VTOA
    int documents = 0;     // lines carried from open documents
    int balances = 0;      // balance lines of the other balance-sheet accounts
    int results = 0;       // result lines (0 to 2)
    // The voucher's totals (local and dollar debit and credit, as posting computes them).
    Decimal debit, credit, debitD, creditD;
    int lines() const { return documents + balances + results; }
};

// Checks everything and builds the new lines into the scratch table; the open company is
// not changed. The failure names what is wrong (and that nothing was changed). No screen
// calls.
platform::Result<OpeningPlan> prepareOpening(app::Context& ctx, const std::string& previousFolder);

// What the write did.
struct OpeningDone {
    int number = 0;     // the opening voucher's number in the origin VTOA
    long replaced = 0;  // month-"00" lines removed (kept in kOpeningRemovedFile)
    int written = 0;    // lines appended
};

// Replaces the month-"00" lines of the open company with the plan's lines as one step under
// the file lock of `vou` (waiting as the lock routines do). On failure the company is as it
// was and the message says so, unless putting it back failed too, which the message tells.
// The scratch table is removed in every case.
platform::Result<OpeningDone> writeOpening(app::Context& ctx, const OpeningPlan& plan);

// prepareOpening() then writeOpening().
platform::Result<OpeningDone> runOpening(app::Context& ctx, const std::string& previousFolder);

// The menu's "Asiento de apertura": the month check, the screen NUEVOA, the question, the
// run and its closing message.
void U_CIERRE(app::Context& ctx);

}  // namespace processes
