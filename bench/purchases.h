// The purchase documents the benchmarks of the registers add to a month of the generated
// company (see bench/company.h): the month brought to a number of purchase documents by
// three-line purchase vouchers (expense, IGV line with the register data, payable) of three
// further origins (11, 12, 13), one in twenty a credit note, one in seven in dollars.
#pragma once

#include <string>
#include <vector>

#include "app/context.h"
#include "bench/vou_data.h"

namespace bench {

// The generator's IGV account, which its purchases and sales share.
inline constexpr const char* kIgvAccount = "40111";

// Appends to the voucher lines of the company open in `ctx` (shared, through ADD_REC) the
// purchase documents that bring month `month` of year 2026 to `documents` purchase documents
// on the IGV account; the lines appended, as generated rows (for the SQLite copy).
std::vector<Row> addPurchaseDocuments(app::Context& ctx, int month, int documents);

}  // namespace bench
