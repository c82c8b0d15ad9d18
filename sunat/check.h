// The structure validator of the electronic books: what the authority's validator refuses,
// checked before the user is told a book is ready. It reads files only (no company tables):
// the name, the set of books of a period, each line's fields (count, lengths, formats, code
// tables), the rules across the fields of a line and of a file, and the rules across the
// files given together (the same RUC and period: journal, ledger, cash and bank books and
// the chart of accounts). The PDB and DAOT files given among them are checked by their own
// rules (sunat/exports.h).
#pragma once

#include <string>
#include <vector>

namespace sunat {

struct Finding {
    std::string file;   // the file's name, without its folder
    long line = 0;      // 1-based; 0 for the file or its set as a whole
    int field = 0;      // 1-based; 0 for the whole line
    std::string rule;   // short name of the rule broken ("campos", "importe", "cuadre"...)
    std::string text;   // what is wrong (Spanish)
    bool error = true;  // false: a remark that does not make the authority refuse the file
};

struct CheckOptions {
    std::string ruc;  // the company's RUC; empty: every file's RUC is checked on its own
    // Also tell the remarks of rules the authority states but does not apply (a cash book's
    // entries need not balance on the cash accounts alone).
    bool remarks = false;
    // Files read only for the rules across files (the journals of earlier months, in which
    // the open balances of book 3 name their entries); their own findings are not told.
    std::vector<std::string> references{};
};

// Checks the files (host paths) alone and together; findings in file order, then line order.
std::vector<Finding> checkFiles(const std::vector<std::string>& paths, const CheckOptions& options = {});

// "FILE:LINE:campo N: regla: text" (LINE and campo left out when 0; "aviso" before the
// rule for a remark).
std::string describe(const Finding& f);
bool hasErrors(const std::vector<Finding>& findings);

}  // namespace sunat
