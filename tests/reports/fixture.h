// Small fixture companies for the report tests: a company made from the template set
// `datos` (chart of accounts, origins) with voucher lines and counterparties written
// straight into its shared tables, as the posting would have stored them; and the
// readers that compare a work table whole.
#pragma once

#include <string>
#include <vector>

#include "app/context.h"
#include "store/store.h"
#include "support.h"

namespace reports_test {

struct Line {
    const char* mesv;
    const char* t;
    int vou;
    const char* fecha;  // YYYYMMDD
    const char* cuenta;
    const char* debe;
    const char* haber;
    const char* moneda;
    const char* tc;
    const char* glosa;
    const char* rut = "";
    const char* doc = "";
    const char* numero = "";
    const char* fechad = "";  // YYYYMMDD or ""
    const char* fechav = "";
    const char* fe = "";
    const char* rtdoc = "";
    const char* rnumero = "";
    const char* rfecha = "";
};

// Appends the lines to `vou` in this order (ADD_REC, puts, unlock).
void addLines(app::Context& ctx, const std::vector<Line>& lines);
// Appends a counterparty to `pc`.
void addCounterparty(app::Context& ctx, const std::string& rut, const std::string& rs);

// The lines of the company of the journal tests: months "00" to "03" (the working month
// of the tests is "02"), origins 01, 02, 05 and the missing origin 77, lines in local
// currency, in dollars, in a third currency code, with rate 0, with a missing account
// and a missing counterparty, and one line stored after the others that joins an
// earlier voucher.
const std::vector<Line>& journalLines();

// Opens the company of the journal tests in the start folder: the lines of journalLines(),
// the counterparty of its purchases, working month "02". False when it could not be made.
bool openJournalCompany(app_test::StartFolder& sf);

// Every record of the table in its current order, one text per record: the fields
// named (all fields when none are named), separated by "|"; texts without trailing
// blanks, numbers with their field's decimals, dates as YYYYMMDD.
std::vector<std::string> rows(store::WorkArea& table, const std::vector<std::string>& fields = {});

// The work table `name` of the work folder as another reader opens it (shared, with the
// work-folder index `index` when given), read whole.
std::vector<std::string> workTable(app::Context& ctx, const std::string& name,
                                   const std::vector<std::string>& fields, const std::string& index = {});

// True when the picture file (a `snapshot` of the Qt windows) was written and something
// is drawn in it: it is wider than `minWidth` and not one colour.
bool drawn(const std::string& png, int minWidth = 150);

}  // namespace reports_test
