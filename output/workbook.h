#pragma once

// A spreadsheet being written, in whichever format holds it. The exports name their files
// ".xls" and write Excel 2.x workbooks (output/xls.h); a sheet that does not fit that format
// (more than 16,384 rows or 256 columns) is written instead as an Office Open XML workbook
// under the same name with the extension ".xlsx", so an export is never cut.
//
// Both formats take the same calls: fonts and number formats defined before the cells, texts
// as the tables hold them (Windows-1252 bytes; the ".xlsx" stores them as UTF-8), dates as the
// day serial of the 1900 system in the cell's format. The ".xlsx" writer keeps one row in
// memory at a time, so its rows must be written in ascending order. Either is written under a
// temporary name and renamed over the target when complete: a failed export leaves an
// existing file as it was.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "output/xls.h"
#include "platform/status.h"
#include "store/value.h"

namespace output {

class Workbook {
 public:
  virtual ~Workbook() = default;
  virtual platform::Result<int> defineFont(const XlsFont& font) = 0;
  virtual platform::Result<int> defineNumberFormat(std::string_view text) = 0;
  virtual platform::Status setColumnWidth(int first, int last, double characters) = 0;
  virtual platform::Status writeCell(int row, int column, const std::optional<store::Value>& value,
                                     XlsStyle style = {}) = 0;
  virtual platform::Status close() = 0;
  // The host path the workbook is written to.
  virtual const std::string& path() const = 0;
  // True for the Office Open XML workbook.
  virtual bool openXml() const = 0;
};

// True when a sheet of that many rows and columns fits the Excel 2.x format.
bool fitsXls(long long rows, long long columns);

// The name the workbook `path` gets when it does not fit: the same with ".xlsx".
std::string openXmlPath(const std::string& path);

// Creates the workbook for `path` (an ".xls" name) for a sheet of `rows` rows and `columns`
// columns: Excel 2.x when it fits, otherwise Office Open XML under openXmlPath(path).
platform::Result<std::unique_ptr<Workbook>> createWorkbook(const std::string& path, long long rows,
                                                           long long columns);

}  // namespace output
