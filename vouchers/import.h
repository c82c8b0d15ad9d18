// The import of electronic documents (P_UBL, "Importar Comprobantes Electrónicos"): the XML
// files of an XML file, a ZIP or a folder are read (vouchers/ubl.h), checked against the
// company, shown one row per document, and the good ones become one assistant voucher each,
// written through writeDocument and REGISTRA exactly as the assistant's form writes them.
//
// A document is a purchase when the company (the RUC of its fourth heading line, VAR33) is its
// customer, a sale when the company issued it. Its figures go into the assistant's form:
// - amount 1 the taxable base (IGV and IVAP), amount 2 the exonerated, unaffected and export
//   values, amount 3 the ISC, ICBPER, other taxes and other charges, on the purchases or sales
//   account chosen on the screen (amount 3 on the account for other taxes when one is given);
// - W_AFECTO the taxable base, W_IGV the document's IGV, W_MONTO8 the exonerated and unaffected
//   values, W_MONTO10 the ISC, W_MONTO9 the ICBPER, other taxes and charges; sales W_MONTO4 the
//   export value. A purchase receipt ("03") gives no tax credit: its IGV goes with the base into
//   amount 1 and the register's non-taxed acquisitions;
// - the document and due dates, the currency ("PEN" S, "USD" D) and the rate of the document
//   date; the type, the series-number, the counterparty (the code whose RUT or CODIGO is the
//   other party's number) and its name as description; a note's reference (type, number, date).
//   The detraction and the IGV retention are shown, not written: the form has no field for
//   them, and the benefit-declaration fields of the lines (RCODTASA, RINDRET) mean otherwise.
// The voucher is dated on the document date, which must fall in the working month.
//
// A document is not imported when it could not be read, is not the company's, is already in
// the books (the assistant's duplicate check, repeated under the origin's lock before writing)
// or twice in the selection, its currency is not soles or dollars, its figures do not add up
// to its total (or its IGV is not the company's rate of its base, give or take one unit), its
// date is outside the working month, or the assistant would refuse it (missingData). A
// counterparty that is missing is created from the document's number and name, with the
// user's consent.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/context.h"
#include "platform/status.h"
#include "vouchers/assistant.h"
#include "vouchers/ubl.h"

namespace vouchers {

// One XML file read, or why it was not.
struct ReadDocument {
    std::string file;  // the file name; "archive.zip: entry.xml" for an entry of a ZIP
    std::optional<ubl::Document> doc;
    std::string error;
};

// Reads the documents of a path (as the program writes paths, or a host path): one XML file, a
// ZIP of XML files, or a folder's XML and ZIP files (not its sub-folders, nor links, nor other
// files). Nothing is written. The failure when the path itself cannot be read.
platform::Result<std::vector<ReadDocument>> readDocuments(const std::string& path);

// The accounts the import puts the amounts on (codes as typed).
struct ImportAccounts {
    std::string purchases, sales, other;
};

struct ImportRow {
    ReadDocument read;
    AssistantKind kind = AssistantKind::None;
    AssistantForm form;
    std::string origin;                 // ORIGEN1 or ORIGEN2
    std::string name;                   // the counterparty's name in the document (UTF-8)
    std::string identityType;           // its identity document type (TDOC)
    bool newCounterparty = false;       // no counterparty has its number yet
    std::vector<std::string> problems;  // what keeps it from being imported
    std::vector<std::string> notes;     // what is told about it
    bool imported = false;
    int number = 0;  // the voucher it was written into
    bool importable() const { return problems.empty() && !imported; }
    // What the consultation shows in its last column.
    std::string state() const;
};

// The company's RUC: the first eleven digits in a row of VAR33; "" when there are none.
std::string companyRuc(app::Context& ctx);

// Checks what was read against the company (see above); the rows in the order read.
std::vector<ImportRow> checkDocuments(app::Context& ctx, const std::vector<ReadDocument>& read,
                                      const ImportAccounts& accounts);

struct ImportOutcome {
    int imported = 0;
    std::vector<std::string> failures;  // one sentence per document not imported at the last step
};

// Writes every importable row as a voucher of its origin in the working month: creates its
// counterparty first when it is new (only with createCounterparties, else the row is left),
// and under the lock of the origin record (the lock that guards its number counter) looks at
// the books again and writes the document into the number taken. A document another station
// wrote since it was checked is not written: its failure says so. The voucher screen's globals
// are as they were afterwards.
ImportOutcome importRows(app::Context& ctx, std::vector<ImportRow>& rows, bool createCounterparties);

// What one run of the screen wrote.
struct ImportRun {
    int imported = 0;
    std::string firstOrigin;  // the origin and number of the first voucher written ("", 0: none)
    int firstNumber = 0;
};

// The screen, from the menu and from the voucher screen: asks for the file, ZIP or folder,
// shows the consultation and imports. `onlyOrigin` (the voucher screen's origin, the purchases
// or the sales one) keeps the documents of the other origin out, each told in the
// consultation; blank, both are imported.
ImportRun importElectronicDocuments(app::Context& ctx, const std::string& onlyOrigin = "");

// The menu entry: importElectronicDocuments for both origins.
void P_UBL(app::Context& ctx);

}  // namespace vouchers
