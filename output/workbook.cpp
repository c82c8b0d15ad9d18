#include "output/workbook.h"

#include <xlsxwriter.h>

#include <map>
#include <vector>

#include "output/system_error.h"
#include "ui/text.h"

namespace output {

namespace {

// The Excel 2.x workbook behind the common calls.
class XlsBook : public Workbook {
 public:
  platform::Status create(const std::string& path) { return book_.create(path); }
  platform::Result<int> defineFont(const XlsFont& font) override { return book_.defineFont(font); }
  platform::Result<int> defineNumberFormat(std::string_view text) override { return book_.defineNumberFormat(text); }
  platform::Status setColumnWidth(int first, int last, double characters) override {
    return book_.setColumnWidth(first, last, characters);
  }
  platform::Status writeCell(int row, int column, const std::optional<store::Value>& value, XlsStyle style) override {
    return book_.writeCell(row, column, value, style);
  }
  platform::Status close() override { return book_.close(); }
  const std::string& path() const override { return book_.path(); }
  bool openXml() const override { return false; }

 private:
  XlsWorkbook book_;
};

platform::Status xlsxFailure(const std::string& what, const std::string& path, lxw_error error) {
  return platform::Status::failure(what + " \"" + path + "\": " + lxw_strerror(error));
}

// The Office Open XML workbook, written by libxlsxwriter one row at a time.
class XlsxBook : public Workbook {
 public:
  ~XlsxBook() override { abandon(); }

  platform::Status create(const std::string& path) {
    path_ = path;
    auto temp = detail::createTemp(path);
    if (!temp) return temp.status();
    temp_ = std::move(temp).value();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    book_ = workbook_new_opt(temp_.name.c_str(), &options);
    if (!book_) {
      detail::dropTemp(temp_);
      return platform::Status::failure("No se puede crear el archivo \"" + path + "\"");
    }
    sheet_ = workbook_add_worksheet(book_, nullptr);
    fonts_.push_back(XlsFont{});
    formats_.push_back("General");
    return {};
  }

  platform::Result<int> defineFont(const XlsFont& font) override {
    for (std::size_t i = 0; i < fonts_.size(); ++i)
      if (fonts_[i] == font) return static_cast<int>(i);
    fonts_.push_back(font);
    return static_cast<int>(fonts_.size() - 1);
  }

  platform::Result<int> defineNumberFormat(std::string_view text) override {
    for (std::size_t i = 0; i < formats_.size(); ++i)
      if (formats_[i] == text) return static_cast<int>(i);
    formats_.emplace_back(text);
    return static_cast<int>(formats_.size() - 1);
  }

  platform::Status setColumnWidth(int first, int last, double characters) override {
    if (first < 1 || last < first || last > LXW_COL_MAX)
      return platform::Status::failure("Columnas fuera de la hoja de cálculo: " + std::to_string(first) + " a " +
                                       std::to_string(last));
    worksheet_set_column(sheet_, static_cast<lxw_col_t>(first - 1), static_cast<lxw_col_t>(last - 1), characters,
                         nullptr);
    return {};
  }

  platform::Status writeCell(int row, int column, const std::optional<store::Value>& value, XlsStyle style) override {
    if (row < 1 || row > static_cast<int>(LXW_ROW_MAX) || column < 1 || column > LXW_COL_MAX)
      return refuse("Celda fuera de la hoja de cálculo: fila " + std::to_string(row) + ", columna " +
                    std::to_string(column));
    if (row < lastRow_)
      return refuse("Las filas de la hoja de cálculo se escriben en orden: fila " + std::to_string(row) +
                    " después de la fila " + std::to_string(lastRow_));
    lastRow_ = row;
    if (!value) return {};
    const auto r = static_cast<lxw_row_t>(row - 1);
    const auto c = static_cast<lxw_col_t>(column - 1);
    lxw_format* f = format(style);
    lxw_error e = LXW_NO_ERROR;
    if (value->isNum()) {
      e = worksheet_write_number(sheet_, r, c, detail::exactDouble(value->num()), f);
    } else if (value->isText()) {
      if (value->text().empty()) return {};
      e = worksheet_write_string(sheet_, r, c, ui::text::fromTable(value->text()).c_str(), f);
    } else if (value->isLogic()) {
      e = worksheet_write_boolean(sheet_, r, c, value->logic() ? 1 : 0, f);
    } else if (value->isDate()) {
      if (value->date().isEmpty()) return {};
      e = worksheet_write_number(sheet_, r, c, static_cast<double>(value->date().spreadsheetSerial()), f);
    }
    if (e != LXW_NO_ERROR) return refuse(std::string("No se pudo escribir la celda: ") + lxw_strerror(e));
    return {};
  }

  platform::Status close() override {
    if (!book_) return platform::Status::failure("La hoja de cálculo no se ha creado");
    lxw_error e = workbook_close(book_);
    book_ = nullptr;
    if (refused_) {
      detail::dropTemp(temp_);
      return *refused_;
    }
    if (e != LXW_NO_ERROR) {
      detail::dropTemp(temp_);
      return xlsxFailure("No se puede escribir el archivo", path_, e);
    }
    // The library wrote the file by its name; the temporary file is renamed over the target.
    return detail::commitTemp(temp_, path_, {});
  }

  const std::string& path() const override { return path_; }
  bool openXml() const override { return true; }

 private:
  platform::Status refuse(std::string message) {
    if (!refused_) refused_ = platform::Status::failure(std::move(message));
    return *refused_;
  }

  void abandon() {
    if (book_) {
      workbook_close(book_);
      book_ = nullptr;
    }
    if (!temp_.name.empty() || temp_.fd >= 0) detail::dropTemp(temp_);
  }

  lxw_format* format(XlsStyle style) {
    if (style.font == 0 && style.format == 0) return nullptr;
    auto key = std::make_pair(style.font, style.format);
    auto it = styles_.find(key);
    if (it != styles_.end()) return it->second;
    lxw_format* f = workbook_add_format(book_);
    if (style.font > 0 && style.font < static_cast<int>(fonts_.size())) {
      const XlsFont& font = fonts_[static_cast<std::size_t>(style.font)];
      format_set_font_name(f, font.face.c_str());
      format_set_font_size(f, font.points);
      if (font.bold) format_set_bold(f);
      if (font.italic) format_set_italic(f);
      if (font.underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
      if (font.strikeOut) format_set_font_strikeout(f);
    }
    if (style.format > 0 && style.format < static_cast<int>(formats_.size()))
      format_set_num_format(f, formats_[static_cast<std::size_t>(style.format)].c_str());
    styles_.emplace(key, f);
    return f;
  }

  std::string path_;
  detail::TempFile temp_;
  lxw_workbook* book_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  std::vector<XlsFont> fonts_;
  std::vector<std::string> formats_;
  std::map<std::pair<int, int>, lxw_format*> styles_;
  int lastRow_ = 0;
  std::optional<platform::Status> refused_;
};

}  // namespace

bool fitsXls(long long rows, long long columns) {
  return rows <= XlsWorkbook::kMaxRows && columns <= XlsWorkbook::kMaxColumns;
}

std::string openXmlPath(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  std::string::size_type dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".xlsx";
  return path.substr(0, dot) + ".xlsx";
}

platform::Result<std::unique_ptr<Workbook>> createWorkbook(const std::string& path, long long rows,
                                                           long long columns) {
  if (fitsXls(rows, columns)) {
    auto book = std::make_unique<XlsBook>();
    if (auto s = book->create(path); !s) return s;
    return std::unique_ptr<Workbook>(std::move(book));
  }
  if (rows > static_cast<long long>(LXW_ROW_MAX) || columns > LXW_COL_MAX)
    return platform::Status::failure("La exportación no cabe en una hoja de cálculo: " + std::to_string(rows) +
                                     " filas y " + std::to_string(columns) + " columnas (archivo \"" + path + "\")");
  auto book = std::make_unique<XlsxBook>();
  if (auto s = book->create(openXmlPath(path)); !s) return s;
  return std::unique_ptr<Workbook>(std::move(book));
}

}  // namespace output
