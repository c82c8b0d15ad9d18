#include "output/export.h"

#include <map>

#include "output/workbook.h"
#include "output/xls.h"
#include "platform/launch.h"
#include "ui/text.h"

namespace output {

ExportColumn fieldColumn(std::string heading, std::string field, double width, std::string numberFormat) {
  ExportColumn column;
  column.heading = std::move(heading);
  column.width = width;
  column.numberFormat = std::move(numberFormat);
  column.value = [field = std::move(field)](store::WorkArea& t) -> std::optional<store::Value> {
    return t.get(field);
  };
  return column;
}

std::string openXmlNotice(const Exported& exported) {
  std::string name = exported.path.substr(exported.path.find_last_of('/') + 1);
  return "La exportación pasa de las 16.384 filas o 256 columnas que admite una hoja .xls; se guardó completa "
         "en el libro " + name + " (formato .xlsx).";
}

namespace {

platform::Status writeSheet(store::WorkArea& table, const std::string& path,
                            const std::vector<ExportColumn>& columns, Exported& exported) {
  long long records = 0;
  table.forEach([&records] { ++records; });
  auto created = createWorkbook(path, records + 1, static_cast<long long>(columns.size()));
  if (!created) return created.status();
  std::unique_ptr<Workbook> book = std::move(created).value();
  auto heading = book->defineFont(XlsFont{"Arial", 10, true});
  if (!heading) return heading.status();
  std::vector<int> formats(columns.size(), 0);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].numberFormat.empty()) continue;
    auto format = book->defineNumberFormat(columns[c].numberFormat);
    if (!format) return format.status();
    formats[c] = format.value();
  }
  for (std::size_t c = 0; c < columns.size(); ++c) {
    int column = static_cast<int>(c) + 1;
    if (columns[c].width > 0)
      if (auto s = book->setColumnWidth(column, column, columns[c].width); !s) return s;
    if (!columns[c].heading.empty())
      if (auto s = book->writeCell(1, column, store::Value(ui::text::toTable(columns[c].heading)),
                                   XlsStyle{heading.value(), 0});
          !s)
        return s;
  }
  int row = 1;
  for (table.goTop(); !table.eof(); table.skip()) {
    ++row;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (!columns[c].value) continue;
      if (auto s = book->writeCell(row, static_cast<int>(c) + 1, columns[c].value(table), XlsStyle{0, formats[c]}); !s)
        return s;
    }
  }
  if (auto s = book->close(); !s) return s;
  exported.path = book->path();
  exported.openXml = book->openXml();
  return {};
}

}  // namespace

platform::Status exportTable(store::WorkArea& table, const std::string& path,
                             const std::vector<ExportColumn>& columns, const DocumentOpener& open,
                             Exported* exported) {
  const std::uint32_t remembered = table.recno();
  Exported written;
  platform::Status status;
  try {
    status = writeSheet(table, path, columns, written);
  } catch (...) {
    table.go(remembered);
    throw;
  }
  table.go(remembered);
  if (!status) return status;
  if (exported) *exported = written;
  platform::Status opened = open ? open(written.path) : platform::openDocument(written.path);
  (void)opened;  // the user may have no spreadsheet program; the file is written all the same
  return {};
}

}  // namespace output
