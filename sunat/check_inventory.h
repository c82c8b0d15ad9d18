// The validator's rules of the inventory and balance book (book 3), kept apart from the
// reading loop of sunat/check.cpp: the rules of one record (3.2 bank 99 with the account
// "-", 3.6 provisions never positive, 3.17 amounts never negative with exclusive pairs,
// the period equal to the balance date) and the rules across the files of one balance
// date (the 3.17 identity, 3.2 against the class-10 balances of 3.17, the totals of the
// open balances against their classes in 3.17, every CUO and correlative in the journals
// of the year).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sunat/check.h"
#include "sunat/ple.h"

namespace sunat {

// One record of a file, as read: its fields and its line number.
struct Row {
    long line;
    std::vector<std::string_view> fields;  // views into the file's bytes
};

// A file as the rules across files see it (layout and rows only when it could be read).
struct FileView {
    std::string name;
    const FileName* frame = nullptr;
    const Layout* layout = nullptr;
    const std::vector<Row>* rows = nullptr;
    bool readable = false;
    bool reference = false;  // read for the rules across files only (CheckOptions::references)
};

// How a rule tells a finding: file name, line, field, rule, text, error (false: a remark).
using AddFinding = std::function<void(const std::string&, long, int, const std::string&, const std::string&, bool)>;

// The rules of one record of a book-3 file whose field count is right.
void inventoryRecordRules(const FileView& file, const Row& row, const AddFinding& add);

// The rules across the book-3 files given together, and their CUO in the journals.
void inventoryFileRules(const std::vector<FileView>& files, const CheckOptions& options, const AddFinding& add);

}  // namespace sunat
