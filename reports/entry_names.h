// The names the tax authority's books give a voucher line: the same in the electronic books
// (sunat/) and in the legal-format prints, so that paper and files match.
//
// Invariants kept here:
// - CUO (unique operation code) names the entry: the line's month code, its origin and its
//   voucher number in four digits ("00050001"), blanks and "|" left out, at most 40
//   characters.
// - The correlative names the line within its entry: "A" in the opening month "00", "M" in
//   "01".."12", "C" in the closing month "13", followed by the line's position in its
//   voucher in journal order (month, origin, voucher number, record number), every line of
//   the voucher counted (lines of zero too).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "reports/report.h"

namespace reports {

struct EntryName {
    std::string cuo, correlative;
};

std::string operationCode(int month, std::string_view t, long vou);
std::string correlative(int month, int position);

// Names lines handed over one after the other in journal order.
class EntryNamer {
public:
    EntryName next(int month, std::string_view t, long vou);

private:
    int month_ = -1;
    std::string t_;
    long vou_ = -1;
    int position_ = 0;
};

// The journal order of two lines: month, origin (as trimmed), voucher number, record number.
struct JournalKey {
    int month = 0;
    std::string t;
    long vou = 0;
    std::uint32_t recno = 0;
    friend bool operator<(const JournalKey& a, const JournalKey& b);
};

// The names of every visible line of the run's months (VoucherLines), by record number.
std::unordered_map<std::uint32_t, EntryName> entryNames(Run& run);

}  // namespace reports
