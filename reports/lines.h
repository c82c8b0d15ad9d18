// The voucher lines of a report's period read where they lie in the table file, for the
// books that list many lines in an order of their own (the ledger, the cash and bank
// book): the lines of the run's months handed over with their record number in
// ascending record order, then the chosen lines read again by number in the order the
// book sorts them. A run of one month finds the month's records through the first order
// of the lines whose key begins with the month code (in the company v1,
// mesv+t+str(vou,4), the smallest such index) and reads only those; a run of several
// months, or one whose order is missing or cannot be read, passes over every record.
// The table and the index are read through second views of the files the company holds
// open (no lock of their own, as every report reads). Lines appended by another
// workstation after the reading began are not seen; a line another workstation moves
// into the month while the order is walked is seen only when the walk has not yet
// passed its place; a line the order does not list under its month (an index left stale
// by a change made outside the program) is not seen, as in every book read through the
// order. Records marked deleted are skipped when the store hides them. Between the pass
// and the second read another workstation may change or delete a line: each book reads a
// line again only while it is still visible and of the month and account the pass took
// (`stillAsPassed` and the book's own account check), and leaves it out otherwise.
#pragma once

#include <cstdint>
#include <string>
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

    // Calls f(recno, record), in ascending record number, for every visible line
    // whose month code is one of the months read ("00".."13"; the working month
    // alone, or from "00" through it).
    template <class F>
    void forEach(F&& f) {
        forEachListed([&](std::uint32_t r, const char* rec) {
            if (inPeriod(text(*mesv_, rec))) f(r, rec);
        });
    }

    // As forEach, with the month code left for f to judge: every visible line, or, when one
    // month is read through its order, every visible line that order lists under the month.
    template <class F>
    void forEachListed(F&& f) {
        const std::uint32_t n = file_.recordCount(true);
        auto visit = [&](std::uint32_t r) {
            const char* rec = record(r);
            if (visible(rec)) f(r, rec);
        };
        if (markMonth(n)) {
            for (std::size_t w = 0; w < marks_.size(); ++w)
                for (std::uint64_t bits = marks_[w]; bits != 0; bits &= bits - 1)
                    visit(static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))));
            return;
        }
        for (std::uint32_t r = 1; r <= n; ++r) visit(r);
    }

    // The record as the file holds it; good until the next call.
    const char* record(std::uint32_t recno);
    // False for a record marked deleted when the store hides deleted records.
    bool visible(const char* record) const { return !(hideDeleted_ && record[0] == '*'); }
    // The record read again for a book's second read, or nullptr when another workstation
    // deleted it or moved it out of the month the pass took (its two characters as
    // VoucherLines::key gives them). The book checks the account it listed the line under.
    const char* stillAsPassed(std::uint32_t recno, std::uint16_t mesv);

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
    // Marks in marks_ (bit r) the records 1..n the month's order lists under the month
    // read; false when the whole file is to be read instead.
    bool markMonth(std::uint32_t n);

    store::DbfFile file_;
    std::string monthOrder_;  // the index file of the order by month, when one month is read
    std::vector<std::uint64_t> marks_;
    std::vector<char> buffer_;
    bool hideDeleted_;
    int first_, last_;  // month numbers
    int currency_;
    const store::FieldInfo *mesv_, *debe_, *haber_, *moneda_, *tc_;
};

}  // namespace reports
