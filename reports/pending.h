// The pending documents analysis C_CRD ("&Análisis de Documentos"): the voucher lines of
// the accounts analysed by documents (chart CTA "S") that carry a counterparty, grouped by
// account and counterparty in the order of the document groups (cuenta+rut+doc+numero,
// equal keys as stored), with each group's running balances in local currency and in
// dollars, in one of five selections, and the totals that compare the local balance of
// the dollar documents with their dollar balance at the month-end rate: the exchange
// difference still to post. Work table tmpadp, one row per listed line in reading order.
//
// Invariants kept here:
// - The totals belong to the run (PendingAnalysis::totals()), never to global values: the
//   screen, the print and the export show the totals of the rows the run wrote.
// - The month-end rates are those of the working month when the run started; the closing
//   month "13" reads December's. A missing rate (0) with a dollar balance to value gives no
//   exchange difference: the screen, the print and the export say the rate is missing.
// - The computation makes no screen call and reads the lines without moving the cursor of
//   `vou` that the screens share.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/context.h"
#include "reports/report.h"
#include "store/date.h"
#include "store/decimal.h"

namespace reports {

// The selections of the radio group "Tipo de Datos".
inline constexpr int kPendingDue = 1;        // "Pendiente"
inline constexpr int kPendingHistoric = 2;   // "Histórico"
inline constexpr int kPendingMonthly = 3;    // "Mensual"
inline constexpr int kPendingCancelled = 4;  // "Cancelados"
inline constexpr int kPendingSummary = 5;    // "Resumen"

struct PendingSelection {
    std::string account;  // blank: every account analysed by documents
    std::string rut;      // blank: every counterparty
    int kind = kPendingDue;
    store::Date from, to;
};

struct PendingTotals {
    store::Decimal neto1;      // local balance of every listed row (with the summarised differences)
    store::Decimal neto2;      // local balance of the dollar lines and of the local lines with rate 0
    store::Decimal neto3;      // dollar balance of the dollar lines
    store::Decimal iva1;       // neto3 at the month-end rate
    store::Decimal total;      // neto2 - iva1: the exchange difference (0 when the rate is missing)
    store::Decimal rate;       // the month-end rate used
    bool buying = true;        // buying rate (receivables, or every account); else selling
    bool rateMissing = false;  // a dollar balance to value and no month-end rate for the month
};

// One analysis: its selection, its declaration on the report pattern and, once computed,
// its totals. Not copied: the declaration refers to it.
class PendingAnalysis {
public:
    explicit PendingAnalysis(PendingSelection selection);
    PendingAnalysis(const PendingAnalysis&) = delete;
    PendingAnalysis& operator=(const PendingAnalysis&) = delete;

    const PendingSelection& selection() const { return selection_; }
    const Declaration& declaration() const { return declaration_; }
    // The totals of the last computation.
    const PendingTotals& totals() const { return totals_; }
    // "ANALISIS DE DOCUMENTOS " and the selection's word.
    std::string title() const;
    // The five captions (176, 175, 173, 174, 183) and the five totals as the screen shows
    // them, in this order; the last caption tells when the month-end rate is missing.
    std::array<std::string, 5> captions(const Run& run) const;
    std::array<store::Decimal, 5> amounts() const;

    // Fills the work table (run.rows) and the totals. No screen calls.
    void CALADP(Run& run);

private:
    PendingSelection selection_;
    PendingTotals totals_;
    Declaration declaration_;
};

// ---- the walk of the document groups, shared with the books that list open documents

// The widths of a document group's key: account, counterparty, document type, number.
inline constexpr std::size_t kGroupAccountWidth = 10, kGroupRutWidth = 11, kGroupDocWidth = 2, kGroupNumberWidth = 20;
inline constexpr std::size_t kGroupKeyWidth = kGroupAccountWidth + kGroupRutWidth + kGroupDocWidth + kGroupNumberWidth;

// A voucher line of a document group: the group's key (account, counterparty, document
// type and number, each blank-filled to its width) and the line's record number.
struct DocumentEntry {
    std::array<char, kGroupKeyWidth> key;
    std::uint32_t recno = 0;
    std::string_view part(std::size_t from, std::size_t n) const { return {key.data() + from, n}; }
};

// A document group is open at a month when it is not cancelled (blank cancellation month
// MESC) or was cancelled in a later month; `month` is a month code "00".."13".
inline bool openAt(std::string_view mesc, std::string_view month) {
    return mesc.find_first_not_of(' ') == std::string_view::npos || mesc > month;
}

class VoucherLines;
// The lines `lines` visits that carry a counterparty, whose account and counterparty
// (blank-filled to 10 and 11) `accept` takes and that `keep` takes, in the order of the
// document groups: by key, lines of equal key as stored.
std::vector<DocumentEntry> documentEntries(VoucherLines& lines,
                                           const std::function<bool(std::string_view, std::string_view)>& accept,
                                           const std::function<bool(const char*)>& keep);

// The month-end buying and selling rates of a month code from the company parameters
// ("13" reads "12"; 0 when missing).
std::pair<store::Decimal, store::Decimal> monthEndRates(app::Context& ctx, const std::string& month);

// Writes the export of a computed analysis: the columns of the consultation, then the five
// totals under them. The work table's record is the same afterwards.
void XLS_DOC(const PendingAnalysis& analysis, const Run& run, store::WorkArea& work);

// Computes the analysis and shows the consultation screen with its print (IMPADP) and
// export (XLS_DOC). A problem (the work table held by another session) is told.
void PANTADP(app::Context& ctx, const PendingSelection& selection);

// The menu entry: the selection dialog SELEIMP11, then PANTADP.
void C_CRD(app::Context& ctx);

}  // namespace reports
