// The frame of the tax authority's electronic books (PLE): the file name, the record
// layouts (one field table per book and layout version) and the one record writer that
// every book goes through. No screen calls and no company tables here.
//
// Invariants kept here:
// - A record is written only through Record: fields joined by "|", closed by "|", then
//   CR LF; nothing after the last "|" (no padding). A record whose field count differs
//   from its layout's is a program error (std::logic_error), never a file.
// - Every value is made fit for its field by the field's kind: texts lose "|", "/", "\"
//   and line breaks, are trimmed and cut to the field's own length (a record is never
//   cut as a whole); amounts are "-#.##" with exactly two decimals; dates "dd/mm/yyyy".
// - Text is kept in the tables' single-byte encoding (Windows-1252), which is what the
//   authority's reader takes (Latin-1); a length is a count of characters.
// - A change of layout is a new table in layouts(), not new code.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/statement_codes.h"
#include "store/date.h"
#include "store/decimal.h"

namespace sunat {

using reports::StatementCode;
using reports::statementCodeKnown;
using reports::statementCodeName;
using reports::statementCodes;

// ---- the file name: "LE" + RUC + AAAA + MM + DD + LLLLLL + CC + O + I + M + G + ".txt"

struct FileName {
    std::string ruc;   // 11 digits
    int year = 0;      // four digits
    int month = 0;     // 1..12 (0 for the annual books)
    int day = 0;       // 0 except the inventory and balance book
    std::string book;  // six digits ("050100")
    std::string opportunity = "00";
    char operation = '1';   // 0 closure of operations, 1 operating, 2 book closed
    char content = '1';     // 1 with information, 0 empty file
    char currency = '1';    // 1 soles, 2 US dollars
    char generation = '1';  // 1 generated for the PLE, 2 for SIRE (registers 140400, 080400, 080500)

    // The name with the extension ".txt".
    std::string text() const;
    // Reads a name (any case of the extension); nullopt, with `why` set, when the name
    // does not follow the frame.
    static std::optional<FileName> parse(std::string_view name, std::string* why = nullptr);
};

// Why the text is not a RUC (11 digits with a valid check digit), or "" when it is.
std::string rucProblem(const std::string& ruc);

// ---- the record layouts

// Where a purchases or sales register keeps what its rules across fields read (1-based
// field numbers, 0 when absent).
struct RegisterMap {
    bool sales = false;
    int issue = 0, type = 0, series = 0, number = 0, lastNumber = 0, duaYear = 0, idType = 0, idNumber = 0, total = 0,
        currency = 0, rate = 0, icbper = 0, state = 0, ruc = 0;
    std::vector<int> summed;                 // the amounts whose sum is the total
    std::vector<std::pair<int, int>> taxes;  // (base, IGV): the IGV has its base's sign
    std::vector<int> modified;               // date, type, number of the modified document
    std::vector<int> discounts;              // RVIE discount fields (notes 07/87 only)
    std::string states;                      // the states the book takes ("01679")
    std::vector<std::string> types;          // voucher types the book takes (empty: any but `refused`)
    std::vector<std::string> refused;        // voucher types the book refuses
};

enum class Kind {
    Period,         // AAAAMM00
    PeriodDay,      // AAAAMMDD
    Cuo,            // unique operation code, letters and digits
    Correlative,    // A/M/C + line
    Account,        // account code: digits
    Text,           // free text
    Alnum,          // letters, digits and ( ) , . -
    Date,           // dd/mm/yyyy
    PeriodDate,     // dd/mm/yyyy, not after the last day of the period
    Amount,         // 12,2
    State,          // 1 / 8 / 9
    Currency,       // Table 4
    VoucherType,    // Table 10
    IdType,         // Table 2
    IdNumber,       // number of the identity document
    BankCode,       // Table 3
    PayMethod,      // Table 1
    ChartCode,      // Table 17
    Dash,           // a text that is "-" when there is none (bank book)
    Rate,           // exchange rate 1,3 ("3.456"), positive
    Month,          // AAAAMM (SIRE)
    Ruc,            // the company's RUC (SIRE): 11 digits, check digit
    Year,           // four digits (year of a customs declaration)
    RegisterState,  // state of a purchases or sales register (its own set per book)
    Catalogue,      // Table 22: catalogue of the financial statements ("01".."09")
    StatementLine,  // Table 34: a line of the financial statements ("1D0109"), from the table shipped as data
};

struct FieldSpec {
    const char* name;
    Kind kind;
    int maxLength;
    bool mandatory;
    int minLength = 0;
};

struct Layout {
    std::string book;     // "010100"
    std::string title;    // "Libro Caja y Bancos - movimientos del efectivo"
    std::string version;  // which official layout the table follows
    std::vector<FieldSpec> fields;
    // Field numbers (1-based, 0 when absent) the checks across fields use.
    int debit = 0, credit = 0, account = 0, cuo = 0, correlative = 0, state = 0, period = 0;
    std::optional<RegisterMap> reg;  // the purchases and sales registers
    bool sire() const { return book == "140400" || book == "080400" || book == "080500"; }
};

// The layouts in force, one per book code written by the program.
const std::vector<Layout>& layouts();
// The layout in force for a book code; nullptr when the program has none.
const Layout* layoutFor(std::string_view book);
// True for a book code of the authority's table (whether or not the program writes it).
bool knownBook(std::string_view book);

// True when the code is in the authority's table of that kind (Currency, VoucherType,
// IdType, BankCode, PayMethod, ChartCode, Catalogue, StatementLine); false for other kinds.
bool inTable(Kind kind, std::string_view code);

// ---- the record writer

class Record {
public:
    explicit Record(const Layout& layout) : layout_(layout) {}

    // The next field, made fit for its kind (see the invariants above).
    Record& text(std::string_view value);
    Record& amount(const store::Decimal& value);
    Record& date(const store::Date& value);  // the empty date gives an empty field
    Record& empty();
    Record& rate(const store::Decimal& value);  // "#.###"; the zero rate gives an empty field

    // The record line, CR LF included. Throws std::logic_error when the fields given do
    // not match the layout's count.
    std::string line() const;

private:
    const FieldSpec& next() const;
    const Layout& layout_;
    std::vector<std::string> values_;
};

// The value as a field of that kind and length holds it (used by Record::text).
std::string fit(Kind kind, int maxLength, std::string_view value);
// "-#.##": two decimals, rounded half away from zero.
std::string amountText(const store::Decimal& value);
// "#.###", rounded to three decimals.
std::string rateText(const store::Decimal& value);
// "dd/mm/yyyy", "" for the empty date.
std::string dateText(const store::Date& value);

}  // namespace sunat
