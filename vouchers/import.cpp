#include "vouchers/import.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "app/strings.h"
#include "masters/counterparties.h"
#include "masters/lookups.h"
#include "masters/parameters.h"
#include "masters/unique.h"
#include "platform/archive.h"
#include "platform/paths.h"
#include "store/store.h"
#include "ui/backend.h"
#include "ui/binding.h"
#include "ui/browse.h"
#include "ui/dialog.h"
#include "ui/text.h"
#include "vouchers/documents.h"
#include "vouchers/entry.h"

namespace vouchers {

namespace {

namespace fs = std::filesystem;
using app::alltrim;
using app::blank;
using platform::Result;
using platform::Status;
using store::Value;
using store::WorkArea;

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool endsWith(const std::string& s, const char* suffix) {
    const std::string x = lower(s), e = suffix;
    return x.size() >= e.size() && x.compare(x.size() - e.size(), e.size(), e) == 0;
}

ReadDocument fromBytes(const std::string& shown, std::string_view bytes) {
    ReadDocument r;
    r.file = shown;
    Result<ubl::Document> d = ubl::read(bytes, shown);
    if (d.ok()) r.doc = std::move(d).value();
    else r.error = d.message();
    return r;
}

ReadDocument failed(const std::string& shown, const std::string& why) {
    ReadDocument r;
    r.file = shown;
    r.error = shown + ": " + why + ".";
    return r;
}

// One XML file, read only when it is not too big.
ReadDocument readXml(const fs::path& host) {
    const std::string shown = host.filename().string();
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(host, ec);
    if (ec) return failed(shown, "no se pudo leer");
    if (size > ubl::kMaxDocumentBytes)
        return failed(
            shown, "el archivo pasa de " + std::to_string(ubl::kMaxDocumentBytes / (1024 * 1024)) + " MB y no se lee");
    std::ifstream in(host, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return failed(shown, "no se pudo leer");
    return fromBytes(shown, bytes);
}

// The XML entries of a ZIP: their names are never used as paths; a name with a folder part is
// told and passed over.
void readZip(const fs::path& host, std::vector<ReadDocument>& out) {
    const std::string zipName = host.filename().string();
    Status s = platform::readZipEntries(
        host.string(), ubl::kMaxDocumentBytes, [&](const std::string& name, std::string_view bytes, bool tooBig) {
            const std::string shown = zipName + ": " + name;
            if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
                name.find("..") != std::string::npos) {
                out.push_back(failed(shown, "la entrada tiene carpetas o \"..\" en su nombre y no se lee"));
            } else if (!endsWith(name, ".xml")) {
                // other files of the archive (the PDF of the document, its receipt) are not documents
            } else if (tooBig) {
                out.push_back(failed(shown, "el archivo pasa de " +
                                                std::to_string(ubl::kMaxDocumentBytes / (1024 * 1024)) +
                                                " MB y no se lee"));
            } else {
                out.push_back(fromBytes(shown, bytes));
            }
            return Status();
        });
    if (!s) out.push_back(failed(zipName, s.message()));
}

std::string digitsRun(const std::string& text, std::size_t n) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        run = text[i] >= '0' && text[i] <= '9' ? run + 1 : 0;
        if (run == n && (i + 1 == text.size() || text[i + 1] < '0' || text[i + 1] > '9'))
            return text.substr(i + 1 - n, n);
    }
    return "";
}

std::string padded(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

// The identity document type of the counterparty record for a schemeID.
std::string identityType(const std::string& scheme) {
    for (const char* t : {"1", "4", "6", "7", "-"})
        if (scheme == t) return t;
    return "0";
}

// The counterparties by code and by tax number.
struct Counterparties {
    std::set<std::string> codes;                  // RUT, trimmed
    std::map<std::string, std::string> byNumber;  // CODIGO trimmed -> RUT trimmed
    static Counterparties read(app::Context& ctx) {
        Counterparties c;
        ctx.store.in("pc", [&](WorkArea& pc) {
            KeepCursor keep(pc);
            pc.clearScopes();
            pc.setOrder(1);
            for (pc.goTop(); !pc.eof(); pc.skip()) {
                const std::string rut = alltrim(pc.text("RUT"));
                c.codes.insert(rut);
                const std::string codigo = alltrim(pc.text("CODIGO"));
                if (!codigo.empty()) c.byNumber.emplace(codigo, rut);
            }
        });
        return c;
    }
    // The code of the counterparty with this number: the code itself, or the code whose tax
    // number it is; "" when none.
    std::string find(const std::string& number) const {
        if (codes.count(number)) return number;
        auto it = byNumber.find(number);
        return it == byNumber.end() ? std::string() : it->second;
    }
};

// What typing the document into the assistant's form gives.
AssistantForm formOf(const ubl::Document& d, AssistantKind kind, const ImportAccounts& a, const std::string& rut) {
    AssistantForm f;
    f.kind = kind;
    f.WFECHAD = d.issueDate;
    f.WFECHAV = d.dueDate.isEmpty() ? d.issueDate : d.dueDate;
    f.WMONEDA = d.currency == "USD" ? "D" : "S";
    f.W_DOC = d.typeCode;
    f.WNUMERO = padded(d.id, 20);
    f.W_RUT = padded(rut, 11);
    const std::string& account = kind == AssistantKind::Sales ? a.sales : a.purchases;
    const std::string otherAccount = blank(a.other) ? account : a.other;
    const Decimal nonTaxed = d.exonerated + d.unaffected;
    const Decimal others = d.isc + d.icbper + d.otherTaxes + d.charges;
    const bool noCredit = kind == AssistantKind::Purchases && d.typeCode == "03";
    f.W_MONTO = {noCredit ? d.taxable + d.igv : d.taxable, nonTaxed + d.exported, others};
    f.W_PLAN = {account, account, otherAccount};
    for (std::size_t i = 0; i < 3; ++i)
        if (f.W_MONTO[i].isZero()) f.W_PLAN[i].clear();
    f.W_AFECTO = noCredit ? Decimal() : d.taxable;
    f.W_IGV = noCredit ? Decimal() : d.igv;
    f.W_MONTO8 = noCredit ? d.taxable + d.igv + nonTaxed : nonTaxed;
    f.W_MONTO10 = d.isc;
    f.W_MONTO9 = d.icbper + d.otherTaxes + d.charges;
    if (kind == AssistantKind::Sales) f.W_MONTO4 = d.exported;
    f.W_GLOSA = padded(ui::text::toTable(kind == AssistantKind::Sales ? d.customer.name : d.supplier.name), 30);
    if (d.isNote()) {
        f.WRTDOC = padded(d.refType, 2);
        f.WRNUMERO = padded(d.refId, 20);
        f.WRFECHA = d.refDate;
    }
    return f;
}

std::string amountText(const Decimal& d) { return d.toFixed(2); }

// The rate of a date as the voucher screen takes it (the sell rate, 1 without one); the
// screen's globals are left as they were.
Decimal rateOf(app::Context& ctx, const store::Date& date, bool& found) {
    const app::VoucherGlobals saved = ctx.voucher;
    const Decimal rate = TCAMBIO(ctx, date);
    ctx.voucher = saved;
    found = false;
    ctx.store.in("tc", [&](WorkArea& tc) {
        KeepCursor keep(tc);
        tc.clearScopes();
        tc.setOrder(1);
        found = tc.seek(Value(date), false);
    });
    return rate;
}

}  // namespace

// ---------------------------------------------------------------- reading

Result<std::vector<ReadDocument>> readDocuments(const std::string& path) {
    const std::string trimmed = alltrim(path);
    if (trimmed.empty()) return Status::failure("No se indicó un archivo ni una carpeta.");
    Result<fs::path> mapped = trimmed.front() == '/' ? Result<fs::path>(fs::path(trimmed)) : platform::toHost(trimmed);
    if (!mapped) return mapped.status();
    const fs::path host = mapped.value();
    std::error_code ec;
    const fs::file_status st = fs::status(host, ec);
    if (ec || !fs::exists(st)) return Status::failure("No existe " + trimmed + ".");
    std::vector<ReadDocument> out;
    if (fs::is_directory(st)) {
        std::vector<fs::path> files;
        for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
            // Links are not followed: nothing outside the folder is read.
            const fs::file_status own = it->symlink_status(ec);
            if (ec || !fs::is_regular_file(own)) continue;
            const std::string name = it->path().filename().string();
            if (endsWith(name, ".xml") || endsWith(name, ".zip")) files.push_back(it->path());
        }
        if (ec) return Status::failure("No se pudo leer la carpeta " + trimmed + ".");
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            if (endsWith(f.filename().string(), ".zip")) readZip(f, out);
            else out.push_back(readXml(f));
        }
        return out;
    }
    if (!fs::is_regular_file(st)) return Status::failure(trimmed + " no es un archivo ni una carpeta.");
    if (endsWith(host.filename().string(), ".zip")) readZip(host, out);
    else out.push_back(readXml(host));
    return out;
}

// ---------------------------------------------------------------- checking

std::string ImportRow::state() const {
    if (imported) return "Importado";
    std::string s;
    for (const std::string& p : problems) s += (s.empty() ? "" : "; ") + p;
    if (s.empty()) {
        s = "Listo";
        for (const std::string& n : notes) s += "; " + n;
    }
    return s;
}

// The company's own RUC: the field that holds it, else (a company made before it existed, or
// one that has not filled it) the 11 digits of the fourth print line.
std::string companyRuc(app::Context& ctx) {
    if (std::string ruc = masters::electronicBooks(ctx).ruc; !ruc.empty()) return ruc;
    std::string var33;
    ctx.store.in("var", [&](WorkArea& v) {
        KeepCursor keep(v);
        v.clearScopes();
        v.goTop();
        if (!v.eof() && v.findField("VAR33")) var33 = v.text("VAR33");
    });
    return digitsRun(var33, 11);
}

std::vector<ImportRow> checkDocuments(app::Context& ctx, const std::vector<ReadDocument>& read,
                                      const ImportAccounts& accounts) {
    const AssistantParameters p = AssistantParameters::read(ctx);
    const std::string ruc = companyRuc(ctx);
    const Counterparties known = Counterparties::read(ctx);
    std::set<std::string> seen;  // the book keys of the rows before
    std::vector<ImportRow> rows;
    for (const ReadDocument& r : read) {
        ImportRow row;
        row.read = r;
        if (!r.doc) {
            row.problems.push_back(r.error);
            rows.push_back(std::move(row));
            continue;
        }
        const ubl::Document& d = *r.doc;
        if (ruc.empty()) {
            row.problems.push_back("la empresa no tiene su RUC en la 4ta. línea de impresión de sus datos generales");
        } else if (d.supplier.id == ruc) {
            row.kind = AssistantKind::Sales;
        } else if (d.customer.id == ruc) {
            row.kind = AssistantKind::Purchases;
        } else {
            row.problems.push_back("no es de la empresa: ni el emisor (" + d.supplier.id + ") ni el cliente (" +
                                   d.customer.id + ") tienen su RUC " + ruc);
        }
        if (row.kind == AssistantKind::None) {
            rows.push_back(std::move(row));
            continue;
        }
        const ubl::Party& other = row.kind == AssistantKind::Sales ? d.customer : d.supplier;
        row.name = other.name;
        row.identityType = identityType(other.idType);
        row.origin = row.kind == AssistantKind::Sales ? p.ORIGEN2 : p.ORIGEN1;
        std::string rut;
        const bool anonymous = other.id.empty() || other.id == "-" || other.idType == "-" || other.idType == "0";
        if (!anonymous) {
            if (other.id.size() > 11) {
                row.problems.push_back("el número de documento " + other.id + " pasa de 11 caracteres");
            } else if (other.idType == "6" && !masters::rucCheckDigitOk(other.id)) {
                row.problems.push_back("el RUC " + other.id + " no es válido");
            } else {
                rut = known.find(other.id);
                if (rut.empty()) {
                    rut = other.id;
                    row.newCounterparty = true;
                    row.notes.push_back("contraparte nueva");
                }
            }
        }
        if (row.origin.empty())
            row.problems.push_back(std::string("falta el origen de ") +
                                   (row.kind == AssistantKind::Sales ? "ventas" : "compras") +
                                   " en los parámetros de cuentas");
        if (d.currency != "PEN" && d.currency != "USD")
            row.problems.push_back("la moneda " + d.currency + " no es soles ni dólares");
        if (!dateFits(ctx, d.issueDate))
            row.problems.push_back("su fecha " + d.issueDate.toText() + " no es del mes de trabajo");
        row.form = formOf(d, row.kind, accounts, rut);
        bool rateFound = false;
        row.form.NTC = rateOf(ctx, d.issueDate, rateFound);
        if (!rateFound && d.currency == "USD")
            row.problems.push_back("no hay tipo de cambio del " + d.issueDate.toText());
        // The figures must give the document's total, as the voucher's payable is computed.
        const Decimal sum = row.form.total();
        if (sum != d.total)
            row.problems.push_back("los importes suman " + amountText(sum) + " y el total es " + amountText(d.total));
        const Decimal expected = (d.taxable * p.PIGV).rounded(2);
        if (!(row.kind == AssistantKind::Purchases && d.typeCode == "03") && (d.igv - expected).abs() > Decimal(1))
            row.problems.push_back("el IGV " + amountText(d.igv) + " no es el " + (p.PIGV * Decimal(100)).toString() +
                                   "% de la base " + amountText(d.taxable));
        if (d.free > Decimal())
            row.notes.push_back("operaciones gratuitas por " + amountText(d.free) + " (no se contabilizan)");
        if (d.detraction)
            row.notes.push_back("detracción " + d.detractionCode + " " + d.detractionPercent.toString() + "% " +
                                amountText(d.detractionAmount));
        if (d.retention) row.notes.push_back("retención del IGV " + amountText(d.retentionAmount));
        if (row.kind == AssistantKind::Purchases && d.typeCode == "03")
            row.notes.push_back("boleta: sin crédito fiscal");
        // The assistant's own checks; a new counterparty counts as present.
        AssistantForm checked = row.form;
        for (const std::string& m : missingData(ctx, checked, p)) {
            std::string s = m;
            if (!s.empty() && s.back() == '.') s.pop_back();
            if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
            row.problems.push_back(s);
        }
        const DocumentKey key = bookKey(row.form, p);
        if (inBooks(ctx, key, 0, true)) {
            row.problems.push_back("ya está en los libros");
        } else {
            const std::string k = key.cuenta + "|" + alltrim(key.rut) + "|" + key.doc + "|" + alltrim(key.numero);
            if (!seen.insert(k).second) row.problems.push_back("está repetido en lo elegido");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---------------------------------------------------------------- importing

namespace {

// A document that was not in the books when checked and is there when written: another
// station (or the assistant) wrote it meanwhile.
const char* const kWrittenMeanwhile = "ya está en los libros, otra estación lo registró mientras tanto";

// Adds the counterparty of a row under the lock of its table; true when it is there afterwards.
Status addCounterparty(app::Context& ctx, const ImportRow& row) {
    const std::string rut = padded(alltrim(row.form.W_RUT), 11);
    return ctx.store.in("pc", [&](WorkArea& pc) -> Status {
        KeepCursor keep(pc);
        pc.clearScopes();
        const masters::NewCode added = masters::addNewCode(ctx.store, 1, Value(rut));
        if (added == masters::NewCode::Taken) return Status();  // another station added it meanwhile
        if (added == masters::NewCode::Busy)
            return Status::failure("la tabla de proveedores / clientes está ocupada: no se creó " + alltrim(rut));
        keep.wrote(pc.recno());
        pc.put("RUT", Value(rut));
        pc.put("CODIGO", Value(rut));
        std::string rs = ui::text::toTable(row.name);
        rs.resize(std::min<std::size_t>(rs.size(), pc.info(pc.field("RS")).length));
        pc.put("RS", Value(rs));
        pc.put("TDOC", Value(row.identityType));
        pc.put("TIPO", Value("1"));
        pc.unlock();
        return Status();
    });
}

}  // namespace

ImportOutcome importRows(app::Context& ctx, std::vector<ImportRow>& rows, bool createCounterparties) {
    ImportOutcome out;
    const AssistantParameters p = AssistantParameters::read(ctx);
    const app::VoucherGlobals saved = ctx.voucher;
    for (ImportRow& row : rows) {
        if (!row.importable()) continue;
        const std::string shown = row.read.file;
        if (row.newCounterparty) {
            if (!createCounterparties) {
                out.failures.push_back(shown + ": no se importó, su contraparte " + alltrim(row.form.W_RUT) +
                                       " no existe.");
                continue;
            }
            if (Status s = addCounterparty(ctx, row); !s) {
                out.failures.push_back(shown + ": " + s.message() + ".");
                continue;
            }
            row.newCounterparty = false;
        }
        // Under the lock of the origin record: the books are looked at again (another
        // workstation may have written the document since it was checked) and the document is
        // written into the number taken, so that two stations never both write it.
        VoucherTotals written;
        bool inBooksNow = false;
        Result<int> number = reserveNumber(ctx, row.origin, [&](int n) -> Status {
            if (inBooks(ctx, bookKey(row.form, p), 0, true)) {
                inBooksNow = true;
                return Status::failure(std::string("no se importó: ") + kWrittenMeanwhile + ".");
            }
            ctx.voucher.CFECHA = row.form.WFECHAD;
            ctx.voucher.NCOMP = ctx.voucher.NCOMP2 = n;
            Result<VoucherTotals> done = writeDocument(ctx, row.form, p, row.origin, n);
            if (!done) return done.status();
            written = done.value();
            return Status();
        });
        if (!number) {
            out.failures.push_back(shown + ": " + number.message());
            row.problems.push_back(inBooksNow ? kWrittenMeanwhile : "no se pudo grabar");
            continue;
        }
        row.imported = true;
        row.number = number.value();
        ++out.imported;
        if (!written.balanced())
            out.failures.push_back(shown + ": se grabó en el voucher " + std::to_string(number.value()) +
                                   ", pero sus líneas en dólares no cuadran en moneda local por " +
                                   (written.VDEBS - written.VHABS).abs().toFixed(2) + ".");
    }
    ctx.voucher = saved;
    return out;
}

// ---------------------------------------------------------------- the screen

namespace {

// A run for one origin (the voucher screen's) keeps the documents of the other origin out; that
// is all it tells of them (their accounts and the rest are the other origin's business).
void keepToOrigin(std::vector<ImportRow>& rows, const std::string& only) {
    if (blank(only)) return;
    for (ImportRow& row : rows) {
        if (row.kind == AssistantKind::None || row.imported || alltrim(row.origin) == alltrim(only)) continue;
        row.problems = {std::string("es una ") + (row.kind == AssistantKind::Sales ? "venta" : "compra") +
                        ": se importa en el origen " + alltrim(row.origin) + ", no en el " + alltrim(only)};
        row.notes.clear();
    }
}

}  // namespace

void P_UBL(app::Context& ctx) { importElectronicDocuments(ctx); }

ImportRun importElectronicDocuments(app::Context& ctx, const std::string& onlyOrigin) {
    ImportRun run;
    if (ctx.FLAGMES == "S") {
        ui::stop("Este mes se encuentra bloqueado por el Supervisor", "Atención");
        return run;
    }
    const std::optional<std::string> path =
        ui::backend().choosePath("Importar Comprobantes Electrónicos", "Comprobantes electrónicos", {"*.xml", "*.zip"});
    if (!path || blank(*path)) return run;
    ui::backend().waitCursor(true);
    Result<std::vector<ReadDocument>> read = readDocuments(*path);
    ui::backend().waitCursor(false);
    if (!read) {
        ui::alert(read.message(), "Atención");
        return run;
    }
    if (read.value().empty()) {
        ui::alert("No hay comprobantes electrónicos (archivos XML o ZIP) en " + *path + ".", "Atención");
        return run;
    }

    ImportAccounts accounts{std::string(10, ' '), std::string(10, ' '), std::string(10, ' ')};
    std::vector<ImportRow> rows = checkDocuments(ctx, read.value(), accounts);
    keepToOrigin(rows, onlyOrigin);

    auto source = std::make_shared<ui::ArraySource>([&rows] { return rows.size(); });
    ui::ArraySource* at = source.get();
    auto row = [&rows, at]() -> const ImportRow& { return rows[at->index()]; };
    auto text = [](const std::string& utf8) { return Value(ui::text::toTable(utf8)); };
    auto docOf = [&row]() -> const ubl::Document* { return row().read.doc ? &*row().read.doc : nullptr; };
    const std::string amounts = amountPicture(ctx);
    std::vector<ui::Column> columns = {
        {"Tipo", [&] { return text(docOf() ? docOf()->typeCode : ""); }, "", ui::Align::Left, 4},
        {"Serie-Número", [&] { return text(docOf() ? docOf()->id : row().read.file); }, "", ui::Align::Left, 16},
        {"Fecha", [&] { return docOf() ? Value(docOf()->issueDate) : text(""); }, "", ui::Align::Left, 10},
        {"Contraparte",
         [&] { return text(row().kind == AssistantKind::None ? "" : alltrim(row().form.W_RUT) + " " + row().name); },
         "", ui::Align::Left, 52},
        {"Mon", [&] { return text(docOf() ? docOf()->currency : ""); }, "", ui::Align::Left, 4},
        {"Base", [&] { return Value(docOf() ? docOf()->taxable : Decimal()); }, amounts},
        {"I.G.V.", [&] { return Value(docOf() ? docOf()->igv : Decimal()); }, amounts},
        {"Total", [&] { return Value(docOf() ? docOf()->total : Decimal()); }, amounts},
        {"Observación", [&] { return text(row().state()); }, "", ui::Align::Left, 120},
    };
    auto browse = std::make_shared<ui::Browse>(source, columns);

    ui::Dialog d("IMPORTAUBL", "IMPORTAR COMPROBANTES ELECTRONICOS");
    auto summary = [&] {
        std::size_t ready = 0, done = 0;
        for (const ImportRow& r : rows) {
            ready += r.importable() ? 1 : 0;
            done += r.imported ? 1 : 0;
        }
        return std::to_string(rows.size()) + " comprobantes leídos, " + std::to_string(ready) +
               " listos para importar" + (done ? ", " + std::to_string(done) + " importados" : std::string());
    };
    // A change of account checks the documents again (what was imported stays so).
    auto recheck = [&] {
        std::vector<ImportRow> again = checkDocuments(ctx, read.value(), accounts);
        for (std::size_t i = 0; i < again.size() && i < rows.size(); ++i)
            if (rows[i].imported) again[i] = rows[i];
        keepToOrigin(again, onlyOrigin);
        rows = std::move(again);
        browse->refresh();
        d.setLabel(172, summary());
        d.refresh(181);
    };
    auto account = [&](int field, int label, const char* caption, std::string* code, int row) {
        d.edit(field, caption, ui::bindText(*code, 10)).Row(row).Valid([&ctx, &d, &recheck, code, field, label] {
            if (blank(*code)) {
                d.setLabel(label, "");
            } else if (!masters::HELPPLAN(ctx, *code, masters::LookupView{&d, field, label}, '2', '9')) {
                return false;
            }
            recheck();
            return true;
        });
        d.label(label, "").Row(row);
    };
    d.label(173, "Leído de: " + *path).Row(0);
    account(184, 162, "Cta. Compras:", &accounts.purchases, 1);
    account(185, 163, "Cta. Ventas:", &accounts.sales, 2);
    account(191, 164, "Cta. Otros Trib.:", &accounts.other, 3);
    d.browse(181, browse).Row(4);
    d.label(172, summary()).Row(5);
    d.button(175, "Importa", [&] {
         std::size_t ready = 0, newOnes = 0;
         for (const ImportRow& r : rows) {
             if (!r.importable()) continue;
             ++ready;
             newOnes += r.newCounterparty ? 1 : 0;
         }
         if (ready == 0) {
             ui::alert("No hay comprobantes listos para importar.", "Atención");
             return;
         }
         bool create = false;
         if (newOnes > 0)
             create =
                 ui::yesNo(std::to_string(newOnes) +
                               " comprobantes son de proveedores / clientes que no existen.\n¿ Desea crearlos con el "
                               "número y la razón social de sus comprobantes ?",
                           "Atención");
         ui::backend().waitCursor(true);
         const ImportOutcome out = importRows(ctx, rows, create);
         ui::backend().waitCursor(false);
         std::string message = "Se importaron " + std::to_string(out.imported) + " comprobantes.";
         for (const std::string& f : out.failures) message += "\n" + f;
         if (out.failures.empty()) ui::info(message, "Importar Comprobantes Electrónicos");
         else ui::alert(message, "Importar Comprobantes Electrónicos");
         browse->refresh();
         d.setLabel(172, summary());
         d.refresh(181);
     }).Row(6);
    d.button(240, "Salir").Row(6);
    d.at(240).cancel = true;
    d.initialFocus(184);
    ui::run(d);

    // The first voucher written: of the origin of the first document imported, its lowest number
    // (the numbers are taken in the order of the rows, press after press).
    for (const ImportRow& r : rows) {
        if (!r.imported) continue;
        ++run.imported;
        if (run.firstOrigin.empty()) run.firstOrigin = r.origin;
        if (r.origin == run.firstOrigin && (run.firstNumber == 0 || r.number < run.firstNumber))
            run.firstNumber = r.number;
    }
    return run;
}

}  // namespace vouchers
