// The electronic books built from the voucher lines: cash (010100), bank (010200), journal
// (050100) with its chart of accounts (050300) or simplified journal (050200) with its
// chart (050400), and ledger (060100), for one month of the open company.
//
// Invariants kept here:
// - Every line is named the same in every book that lists it: its entry's unique operation
//   code (CUO: month code, origin and voucher number, "00050001") and its correlative ("A"
//   in the opening month "00", "M" in months "01".."12", "C" in the closing month "13",
//   followed by the line's position in its voucher in journal order, zero lines counted).
// - The authority has no periods "00" and "13": January's books take the opening month's
//   lines, December's the closing month's.
// - Amounts are in the currency the books are kept in: in soles a line in "S" as stored and
//   any other times its rate; in dollars a line in "D" as stored and any other divided by
//   its rate; rounded to two decimals. A line whose two amounts are zero is left out.
// - A file is written under a temporary name and renamed once complete; a book without
//   lines is a file of 0 bytes named with content indicator "0". A file of the same book
//   and period with the other content indicator is replaced.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/context.h"
#include "sunat/ple.h"

namespace sunat {

struct BookSettings {
    std::string ruc;  // checked by the caller
    int year = 0;
    int month = 0;       // 1..12
    char journal = '1';  // '1' Libro Diario 5.1 (+5.3), '2' Diario Simplificado 5.2 (+5.4)
    char operation = '1';
    char currency = '1';           // '1' soles, '2' US dollars
    std::string chartCode = "01";  // Table 17 (01 PCGE)
};

// One book file of a run.
struct BookFile {
    std::string book;  // "010100"
    std::string name;  // the file name written (or meant)
    std::string path;  // host path
    std::size_t lines = 0;
    bool written = false;
    std::string error;     // why it was not written
    std::string replaced;  // the name of a file of the same book that it replaced
    std::string archive;   // SIRE: the ZIP of the same base name written beside it ("" when none)
};

// A voucher line of the books' months with the names the books give it.
struct NamedLine {
    int month = 0;  // 0..13
    std::string t, cuenta, tl, doc, numero;
    long vou = 0;
    std::string cuo, correlative;
};

// Every voucher line the month's books read (January with the opening month, December with
// the closing month), in journal order, named by its CUO and correlative; with `keep`, only the
// lines it keeps (by month code, register mark TL and account; the names are those of the whole).
using LineFilter = std::function<bool(int month, const std::string& tl, const std::string& cuenta)>;
std::vector<NamedLine> namedLines(app::Context& ctx, const BookSettings& s, const LineFilter& keep = nullptr);

// The records of every book of the month, as lines (CR LF included), by book code, in the
// order the books are written. No files written.
std::vector<std::pair<std::string, std::vector<std::string>>> bookRecords(app::Context& ctx, const BookSettings& s);

// The counterparties as the books name them.
class Counterparties {
public:
    explicit Counterparties(app::Context& ctx);
    struct Party {
        std::string type, number, name;
    };
    // Identity type and number as the books that must name a party write them: the stored
    // type (or, when none is stored, "6" for 11 digits, "1" for 8, else "0"), the stored
    // document number (or the code): a wrong RUC or DNI is written as it is, for the
    // validator to tell.
    Party stored(const std::string& rut) const;

private:
    std::unordered_map<std::string, Party> parties_;
};

// Writes each book's records into `folder` as a file named by `frame` with the book's code
// and its content indicator (0 for a book without records); one entry per file.
std::vector<BookFile> writeBookFiles(const std::vector<std::pair<std::string, std::vector<std::string>>>& books,
                                     const FileName& frame, const std::string& folder);

// Writes the month's books into `folder` (a host path); one entry per file, written or not.
std::vector<BookFile> writeBooks(app::Context& ctx, const BookSettings& s, const std::string& folder);

// Writes `bytes` to `path` through a temporary file renamed into place; the reason when it
// failed (nothing left behind then).
std::string writeWhole(const std::string& path, const std::string& bytes);

}  // namespace sunat
