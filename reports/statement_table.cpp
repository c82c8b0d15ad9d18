// The lines of Table 34 built into the program, and the checks of a line code against them.
// Kept apart from the format screens' picker: the validator of the electronic books (and its
// fuzzing harness, built over the store alone) links this alone.
#include <string>
#include <string_view>
#include <vector>

#include "reports/statement_codes.h"

namespace reports {

namespace {
#include "reports/tabla34.inc"  // kStatementCodes: {code, name} pairs from data/sunat/tabla34.csv
}  // namespace

const std::vector<StatementCode>& statementCodes() {
    static const std::vector<StatementCode> all = [] {
        std::vector<StatementCode> v;
        for (const auto& [code, name] : kStatementCodes) v.push_back(StatementCode{code, name});
        return v;
    }();
    return all;
}

std::string statementCodeName(std::string_view code) {
    for (const StatementCode& c : statementCodes())
        if (c.code == code) return c.name;
    return {};
}

bool statementCodeKnown(std::string_view v) {
    if (!statementCodeName(v).empty()) return true;
    auto digits = [](std::string_view d) {
        return d.size() == 2 && d[0] >= '0' && d[0] <= '9' && d[1] >= '0' && d[1] <= '9';
    };
    if (v.size() != 6 || v[0] < '1' || v[0] > '5' || v[1] != 'D' || !digits(v.substr(2, 2))) return false;
    for (const StatementCode& c : statementCodes())
        if (c.code[0] == v[0]) return false;
    return digits(v.substr(4)) || v.substr(4) == "ST" || v.substr(4) == "0T";
}

}  // namespace reports
