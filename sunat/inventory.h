// The inventory and balance book (book 3) of a balance date: every component file of the
// authority's current layouts, from the statements (3.1, 3.18, 3.19, 3.20), the trial
// balance (3.17), the cash and bank balances (3.2) and the documents open at the balance
// date (3.3, 3.4, 3.5, 3.6, 3.11, 3.12, 3.13, 3.15); the components the program keeps no
// data for (3.7, 3.8, 3.9, 3.16.1, 3.16.2, 3.24, 3.25) as files of 0 bytes, since the
// authority takes the book only with all of them.
//
// Invariants kept here:
// - The balance date is the last day of the working month; its period (AAAAMMDD), the day
//   and the opportunity name every file. The books read the months "00" through it.
// - An open document is named by the CUO and correlative of its first line, as the
//   journal of its month names that line (sunat/books.h), and its amount is in the sign
//   the layout asks: receivables (and the provision of 19, which is never positive) as
//   debit minus credit, payables (41, 42, 43, 46, 47, 49) as credit minus debit; so the
//   records of a class sum to the class's balance in the trial balance.
// - Nothing is corrected silently: a RUC or DNI that fails its rule, or a statement line
//   code not in Table 34, is written as stored and told by the validator.
#pragma once

#include <string>
#include <vector>

#include "app/context.h"
#include "sunat/books.h"

namespace sunat {

// The opportunities of book 3 (the code CC of the file name).
inline constexpr const char* kYearEnd = "01";    // 31/12
inline constexpr const char* kJanuary = "02";    // 31/01
inline constexpr const char* kJune = "03";       // 30/06
inline constexpr const char* kOtherDate = "07";  // other purposes

// The opportunity proposed for a month: "01" in December, "02" in January, "03" in June,
// "07" otherwise.
std::string defaultOpportunity(int month);

// The records of every component of book 3 at the last day of `s.month` (1..12), by book
// code, in the order they are written; statement messages (a formula that could not be
// evaluated, a missing result line) go to `notes`. No files written.
std::vector<std::pair<std::string, std::vector<std::string>>> inventoryRecords(
    app::Context& ctx, const BookSettings& s, std::vector<std::string>* notes = nullptr);

// Writes book 3 into `folder` (a host path) with opportunity `opportunity`; one entry per file.
std::vector<BookFile> writeInventory(app::Context& ctx, const BookSettings& s, const std::string& opportunity,
                                     const std::string& folder, std::vector<std::string>* notes = nullptr);

}  // namespace sunat
