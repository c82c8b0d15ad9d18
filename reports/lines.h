// The voucher lines of a report's period read where they lie in the table file,
// for the books that list many lines in an order of their own (the ledger, the
// cash and bank book): one pass over the records, the lines of the run's months
// handed over with their record number, then the chosen lines read again by
// number in the order the book sorts them. The table is read through a second
// view of the file the company holds open (no lock of its own, as every report
// reads); lines appended by another workstation after the pass began are not
// seen, and records marked deleted are skipped when the store hides them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "reports/report.h"
#include "store/dbf.h"

namespace reports {

class VoucherLines {
public:
    // The run's months; with `fromOpening` every month from "00" through the
    // working month whatever the run's period (a book that sums the earlier
    // months into an opening row).
    explicit VoucherLines(Run& run, bool fromOpening = false);

    // The layout of a field of the voucher lines (throws naming the table when
    // absent).
    const store::FieldInfo& info(std::string_view name) const;
    static std::string_view text(const store::FieldInfo& f, const char* record) {
        return store::fieldcodec::readText(f, record);
    }

    // Calls f(recno, record) for every visible line whose month code is one of
    // the months read ("00".."13"; the working month alone, or from "00" through
    // it).
    template <class F>
    void forEach(F&& f) {
        const std::uint32_t n = file_.recordCount(true);
        for (std::uint32_t r = 1; r <= n; ++r) {
            const char* rec = record(r);
            if (hideDeleted_ && rec[0] == '*') continue;
            if (inPeriod(text(*mesv_, rec))) f(r, rec);
        }
    }

    // The record as the file holds it; good until the next call.
    const char* record(std::uint32_t recno);

    // True when the month code is one of the months read.
    bool inPeriod(std::string_view mesv) const {
        if (mesv.size() != 2 || mesv[0] < '0' || mesv[0] > '9' || mesv[1] < '0' || mesv[1] > '9') return false;
        const int m = (mesv[0] - '0') * 10 + (mesv[1] - '0');
        return m >= first_ && m <= last_;
    }

    // Up to eight characters of a text (blank-filled to n) as one number that sorts as the
    // text does, for the sort keys of the books.
    static std::uint64_t key(std::string_view text, std::size_t n) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(i < text.size() ? text[i] : ' ');
        return v;
    }

    // The amounts of the line in the run's currency.
    Amounts amounts(const char* record) const;

private:
    store::DbfFile file_;
    std::vector<char> buffer_;
    bool hideDeleted_;
    int first_, last_;  // month numbers
    int currency_;
    const store::FieldInfo *mesv_, *debe_, *haber_, *moneda_, *tc_;
};

}  // namespace reports
