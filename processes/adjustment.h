// The month's foreign-currency adjustment (P_ACME) and its parameters (A_MTC).
//
// The adjustment writes four vouchers of the origin of generated vouchers (VTOA) in the
// working month, one per phase, each with its own number taken from the origin's counter
// (four numbers even when a phase finds nothing), dated the month's last day:
//   1 "DCP": the open dollar documents to the month's closing rate (assets at the buy
//     rate TCCmm, the rest at the sell rate TCVmm);
//   2 "Diferencia de cambio": the local balance left on the dollar documents cancelled in
//     the month;
//   3 "DCS": the local balance of the accounts kept in dollars (SD "S");
//   4 "Ajuste por Conversión a M/E": the dollar equivalent of local accounts (SD "D").
// Each ends with its balancing line on the gain (VAUDC) or loss (VAPDC) account.
//
// Invariants kept here:
// - Every line is written and posted through the posting module (`vouchers::addLines`, a
//   phase's lines at once), once. Generated lines carry rate 0: a local line ("S", phases 1 to 3) then moves the
//   local accumulators only and a dollar line ("D", phase 4) the dollar accumulators
//   only, and no counterparty balance moves; so the voucher deletion and the file
//   maintenance give back and rebuild exactly what was posted.
// - A document is revalued from what its lines hold, never from an assumed earlier rate:
//   its local book value is its dollar lines at their own rates plus the local lines of
//   rate 0 already on it (earlier adjustments), and the adjustment is the closing value
//   (dollar balance x closing rate, rounded to the cent) less that book value. So after
//   phase 1 every open dollar document stands at its closing value to the cent, with
//   partial payments, with a month whose adjustment was not run, and on a second run
//   (which then moves nothing).
// - Nothing is written before every check passed: the month's closing rates (December's
//   for month "13") above 0, the gain and loss accounts movement accounts of the chart,
//   the origin present, the company year a year.
// - The rows of each phase go through a work table in the work folder whose name is
//   unique to the run; it is removed on every way out.
// - A run that stops half-way (a lock the user stopped waiting for, a full disk) tells
//   which vouchers hold lines; they are ordinary vouchers, deletable as any other.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/context.h"
#include "platform/status.h"
#include "store/date.h"
#include "store/decimal.h"

namespace processes {

using store::Decimal;

// The four phases, in the order they run.
enum class Phase { OpenDocuments = 0, Cancelled = 1, DollarAccounts = 2, Conversion = 3 };
inline constexpr int kPhases = 4;
// "DCP", "Diferencia de cambio", "DCS", "Ajuste por Conversión a M/E" (screen text).
std::string phaseName(Phase p);

// The month-end rates and the exchange-difference accounts of the parameter record.
struct ClosingRates {
    std::array<Decimal, 13> buy, sell;  // TCC00..TCC12, TCV00..TCV12
    std::string gain, loss;             // VAR81, VAR82 (ten characters, as stored)
};
ClosingRates readClosingRates(app::Context& ctx);

// The month code whose closing rates a working month uses: itself, "12" for "13".
std::string ratesMonth(const std::string& month);

// What a run needs, checked before anything is written.
struct Settings {
    std::string month;       // the working month ("01".."13")
    std::string origin;      // VTOA
    std::string gain, loss;  // VAUDC, VAPDC
    Decimal buy, sell;       // the month's closing rates
    store::Date date;        // the vouchers' date: the month's last day of the company year
};

// The settings of the working month, or why the adjustment cannot run: a closing rate of
// 0 (named), a gain or loss account blank or not a movement account (named), the origin
// of generated vouchers missing, the company year not a year. No screen calls.
platform::Result<Settings> prepare(app::Context& ctx);

// One line of a phase: a row of its work table.
struct Row {
    std::string cuenta, rut, doc, numero, glosa;  // table texts
    std::string moneda = "S";
    std::string mesc = "  ";
    Decimal debe, haber;
    store::Date fechad, fechav;
};

// The rows of a phase as the company stands now, its balancing line last (when the
// phase has a gain or loss). No screen calls, nothing written.
std::vector<Row> computePhase(app::Context& ctx, const Settings& s, Phase p);

// The adjustment vouchers of an earlier run in the working month: numbers of origin
// `s.origin` whose lines are all generated adjustment lines (rate 0, a description the
// adjustment writes).
std::vector<int> earlierRun(app::Context& ctx, const Settings& s);

// Deletes those vouchers through the voucher deletion (every posting reversed). Fails,
// naming what was not deleted, when a line could not be.
platform::Status removeEarlierRun(app::Context& ctx, const std::vector<int>& numbers);

// What a run wrote, phase by phase.
struct PhaseDone {
    Phase phase;
    int number = 0;   // the voucher number taken (0: none was)
    int rows = 0;     // lines the phase meant to write
    int written = 0;  // lines stored
    // Where the phase's time went, in wall seconds and in the process's CPU seconds: its
    // number and rows (the company read, the work table), then its lines written and posted.
    double rowsSeconds = 0, linesSeconds = 0;
    double rowsCpuSeconds = 0, linesCpuSeconds = 0;
};
struct RunResult {
    std::vector<PhaseDone> phases;  // the phases that took a number, in order
    std::string failure;            // empty when every phase was written whole
    bool ok() const { return failure.empty(); }
    // For the user: the vouchers written (and, after a failure, what is missing and what to do).
    std::string summary(const Settings& s) const;
};

// Runs the four phases (numbers, rows, work tables, lines). No screen calls besides the
// lock waits.
RunResult runAdjustment(app::Context& ctx, const Settings& s);

// One adjustment at a time per company: a station holds the lock of the parameter record
// while it checks for an earlier run, replaces it and runs the four phases, so that two
// stations never adjust a month at once (each would find no earlier run and both would
// write). A record held elsewhere is waited for five seconds.
class RunLock {
public:
    explicit RunLock(app::Context& ctx);
    ~RunLock();
    bool held() const { return held_; }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

private:
    app::Context& ctx_;
    bool held_ = false;
};

// A_MTC: the closing rates and the gain and loss accounts (dialog DATOSI).
void A_MTC(app::Context& ctx);
// P_ACME: the confirmation (SELEIMP95), the checks, an earlier run replaced or kept, the
// four phases and what they wrote.
void P_ACME(app::Context& ctx);

}  // namespace processes
