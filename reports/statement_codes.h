// Table 34 of the tax authority (the lines of the financial statements, catalogue 01 of
// Table 22) as data: its readable source data/sunat/tabla34.csv is shipped with the
// installation data and built into the program. The statement formats take their line
// codes (SBS) from it, and the validator of the electronic books checks every code written
// against it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/context.h"

namespace reports {

struct StatementCode {
    std::string code;  // six characters: statement digit, "D", group and line ("1D0109")
    std::string name;  // UTF-8
};

// The lines of the table, in its order.
const std::vector<StatementCode>& statementCodes();
// The name of a line ("" when the code is not in the table).
std::string statementCodeName(std::string_view code);
// True for a code of the table; a code of a statement the table has no line of (the changes
// in equity "4D…", the comprehensive income "5D…") is taken by its form only: statement
// digit, "D", a group of two digits and a line of two digits, "ST" or "0T".
bool statementCodeKnown(std::string_view code);

// The validation of a format line's field SBS: a blank code or a known one is taken; any
// other opens the picker of the table's lines (work table tmpsbs, searched by code) and the
// line taken replaces it. False when nothing was taken (the field keeps the focus).
bool pickStatementCode(app::Context& ctx, std::string& sbs);

}  // namespace reports
