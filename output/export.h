#pragma once

// The export of a work table to a spreadsheet file, as every report screen's "Exporta Excel"
// button does it: headings in row 1 in bold Arial 10, then one row per visible record of the
// table in its current order, the record position kept, and the file opened for the user.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"
#include "store/store.h"

namespace output {

struct ExportColumn {
  std::string heading;            // screen text (UTF-8), written in the workbook's code page; empty: none
  double width = 0;               // characters; 0 keeps the default width
  std::string numberFormat;       // e.g. "#,##0.00"; empty: General
  // The cell of the current record; no function, or no value, leaves the cell empty.
  std::function<std::optional<store::Value>(store::WorkArea&)> value;
};

// A column that shows one field of the table as it is (a text keeps the blanks of its width).
ExportColumn fieldColumn(std::string heading, std::string field, double width = 0,
                         std::string numberFormat = {});

// How the written file is shown to the user; the program uses platform::openDocument.
using DocumentOpener = std::function<platform::Status(const std::string& path)>;

// What an export wrote: the file, and whether it is the Office Open XML workbook that
// replaces an ".xls" too big for the Excel 2.x format.
struct Exported {
  std::string path;
  bool openXml = false;
};

// What the user is told when an export went to an ".xlsx" file.
std::string openXmlNotice(const Exported& exported);

// Writes the spreadsheet `path` (a host path, an ".xls" name) from the visible records of
// `table` and then opens it. A sheet that does not fit the Excel 2.x format (output/workbook.h)
// is written whole as `path` with the extension ".xlsx"; `exported` (when given) says which
// file was written. The record of `table` is the same afterwards. A failure to write is
// returned (the file is then not opened, and an existing file of that name is left as it
// was); a failure to open it is not an error of the export and is ignored.
platform::Status exportTable(store::WorkArea& table, const std::string& path,
                             const std::vector<ExportColumn>& columns,
                             const DocumentOpener& open = {}, Exported* exported = nullptr);

}  // namespace output
