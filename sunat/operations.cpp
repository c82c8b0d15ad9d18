#include "sunat/operations.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/company.h"
#include "app/strings.h"
#include "masters/parameters.h"
#include "output/export.h"
#include "platform/files.h"
#include "reports/report.h"
#include "store/dbf.h"
#include "store/store.h"
#include "sunat/books.h"
#include "sunat/check.h"
#include "sunat/exports.h"
#include "sunat/inventory.h"
#include "sunat/legal.h"
#include "sunat/legal_inventory.h"
#include "sunat/outcome.h"
#include "sunat/ple.h"
#include "sunat/proposal.h"
#include "sunat/registers.h"
#include "ui/backend.h"
#include "ui/browse.h"
#include "ui/dialog.h"
#include "ui/text.h"

namespace sunat {

namespace {

// The journals of the months before the settings' month in the company folder, which the
// open balances of book 3 name their entries in.
std::vector<std::string> earlierJournals(const std::string& folder, const BookSettings& s) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::optional<FileName> n = FileName::parse(e.path().filename().string());
        if (n && n->ruc == s.ruc && n->year == s.year && n->month >= 1 && n->month < s.month &&
            (n->book == "050100" || n->book == "050200"))
            out.push_back(e.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

void LIBROE(app::Context& ctx) {
    const int month = ctx.W_MES;
    if (month == 0 || month == 13) {
        ui::info(std::string("El mes ") + (month == 0 ? "00 (apertura)" : "13 (cierre)") +
                     " no es un periodo de los libros electrónicos: sus líneas van en los libros de " +
                     (month == 0 ? "enero, con el correlativo A" : "diciembre, con el correlativo C") +
                     ". Genere los libros desde el mes " + (month == 0 ? "01" : "12") +
                     ". No se escribió ningún archivo.",
                 kBooksTitle);
        return;
    }
    const Taxpayer t = taxpayer(ctx);
    const masters::ElectronicBooks& e = t.books;
    store::WorkArea& var = ctx.store.area("var");
    var.goTop();
    if (!t.problems.empty()) {
        std::string text = "No se generaron los libros electrónicos:";
        for (const std::string& p : t.problems) text += "\n- " + p;
        ui::alert(text, kBooksTitle);
        return;
    }
    BookSettings s;
    s.ruc = e.ruc;
    s.year = t.year;
    s.month = month;
    s.journal = e.journal;
    s.operation = e.operation;
    s.currency = e.currency;

    ui::backend().waitCursor(true);
    std::vector<BookFile> files;
    std::vector<Finding> findings;
    std::vector<std::string> notes;
    try {
        files = writeBooks(ctx, s, app::host(ctx.RUTA));
        // the inventory and balance book of the year-end balance
        if (month == 12) {
            try {
                for (BookFile& f : writeInventory(ctx, s, kYearEnd, app::host(ctx.RUTA), &notes)) files.push_back(f);
            } catch (const reports::ReportError& busy) {
                BookFile f;
                f.book = "030100";
                f.name = "Libro de Inventarios y Balances";
                f.error = busy.what();
                files.push_back(f);
            }
        }
        // the registers of purchases and sales of the company's family
        const Family family = e.registers == '2' ? Family::Ple : Family::Sire;
        std::string company = var.eof() ? std::string() : app::alltrim(var.text("VAR30"));
        if (company.empty() && !var.eof()) company = app::alltrim(var.text("VAR1"));
        try {
            for (BookFile& f : writeRegisters(ctx, s, family, company, app::host(ctx.RUTA))) files.push_back(f);
        } catch (const reports::ReportError& busy) {
            BookFile f;
            f.book = family == Family::Ple ? "080100" : "140400";
            f.name = family == Family::Ple ? "Registros de compras y ventas (PLE)" : "Registros del SIRE";
            f.error = busy.what();
            files.push_back(f);
        }
        std::vector<std::string> written;
        for (const BookFile& f : files)
            if (f.written) written.push_back(f.path);
        if (!written.empty()) {
            CheckOptions options{s.ruc};
            if (month == 12) options.references = earlierJournals(app::host(ctx.RUTA), s);
            findings = checkFiles(written, options);
        }
    } catch (...) {
        ui::backend().waitCursor(false);
        throw;
    }
    ui::backend().waitCursor(false);

    std::vector<OutcomeRow> rows;
    int failed = 0;
    for (const BookFile& f : files) {
        std::string result;
        if (!f.written) {
            ++failed;
            result = "NO SE GENERÓ: " + f.error;
        } else {
            result = f.lines == 0 ? "generado sin información (0 bytes)"
                                  : "generado: " + std::to_string(f.lines) + " registros";
            if (!f.replaced.empty()) result += "; reemplaza a " + f.replaced;
            if (!f.error.empty()) result += "; " + f.error;
        }
        rows.push_back({f.name, result});
        if (!f.archive.empty()) rows.push_back({f.archive, "comprimido para el SIRE (reemplaza la propuesta)"});
    }
    for (const std::string& n : notes) rows.push_back({"Libro de Inventarios y Balances", n});
    for (const Finding& f : findings) {
        std::string where;
        if (f.line) where += "línea " + std::to_string(f.line) + ", ";
        if (f.field) where += "campo " + std::to_string(f.field) + ", ";
        rows.push_back({f.file, (f.error ? "ERROR " : "aviso ") + where + f.rule + ": " + f.text});
    }
    if (findings.empty() && failed < static_cast<int>(files.size()))
        rows.push_back({"", "Validación: sin observaciones"});
    std::string heading = failed == 0 ? "Archivos Generados"
                          : failed == static_cast<int>(files.size())
                              ? "No se generó ningún archivo"
                              : "Archivos Generados; algunos no se pudieron escribir";
    if (hasErrors(findings)) heading += " (con observaciones: corríjalas antes de enviarlos)";
    showOutcome("LIBROSE", kBooksTitle, heading, rows, 38, 90);
}

namespace {

const char* groupName(Difference::Group g) {
    switch (g) {
        case Difference::Group::OnlyProposal:
            return "Solo en la propuesta";
        case Difference::Group::OnlyBooks:
            return "Solo en los libros";
        case Difference::Group::Differs:
            return "En ambos, con diferencias";
    }
    return "";
}

// The work table of the comparison, made in the work folder when it is not there.
void ensureTable(const std::string& path) {
    if (platform::fileExists(path + ".dbf")) return;
    using store::Type;
    store::Store::createTable(path, {{"GRUPO", Type::Char, 34, 0},
                                     {"RUC", Type::Char, 15, 0},
                                     {"TIPO", Type::Char, 2, 0},
                                     {"SERIE", Type::Char, 20, 0},
                                     {"NUMERO", Type::Char, 20, 0},
                                     {"NOMBRE", Type::Char, 60, 0},
                                     {"FECHA", Type::Char, 10, 0},
                                     {"DATO", Type::Char, 16, 0},
                                     {"PROPUESTA", Type::Char, 16, 0},
                                     {"LIBROS", Type::Char, 16, 0}});
}

}  // namespace

void C_SIRE(app::Context& ctx) {
    const int month = ctx.W_MES;
    if (month == 0 || month == 13) {
        ui::info("La propuesta del SIRE es de un mes 01 a 12: cambie el mes de trabajo.", kProposalTitle);
        return;
    }
    const std::optional<store::Value> typed =
        ui::backend().input(kProposalTitle, "Archivo de la propuesta (RVIE o RCE: .txt, .csv o .zip)",
                            store::Value(std::string()), 250, 0, "");
    if (!typed) return;
    const std::string name = app::alltrim(ui::text::fromTable(typed->isText() ? typed->text() : typed->toDisplay()));
    if (name.empty()) return;
    std::string path = name;
    if (name.front() != '/') {
        try {
            path = app::host(name);
        } catch (const std::exception& e) {
            ui::alert(std::string("No se pudo leer la propuesta: ") + e.what(), kProposalTitle);
            return;
        }
    }
    Proposal proposal;
    std::vector<RegisterRow> rows;
    try {
        ui::backend().waitCursor(true);
        proposal = readProposal(path);
        rows = registerRows(ctx, proposal.purchases);
        ui::backend().waitCursor(false);
    } catch (const ProposalError& e) {
        ui::backend().waitCursor(false);
        ui::alert(std::string("No se pudo leer la propuesta: ") + e.what() + ". No se comparó nada.", kProposalTitle);
        return;
    } catch (const reports::ReportError& e) {
        ui::backend().waitCursor(false);
        ui::alert(e.what(), kProposalTitle);
        return;
    }
    store::WorkArea& var = ctx.store.area("var");
    var.goTop();
    const int year = var.eof() ? 0 : std::atoi(app::alltrim(var.text("VAR5")).c_str());
    char period[16];
    std::snprintf(period, sizeof period, "%04d%02d", year % 10000, month);
    for (const ProposalDoc& doc : proposal.docs)
        if (!doc.period.empty() && doc.period != period) {
            ui::alert("La propuesta es del periodo " + doc.period.substr(0, 6) + " y el mes de trabajo es " + period +
                          ": cambie el mes de trabajo o elija la propuesta de ese mes. No se comparó nada.",
                      kProposalTitle);
            return;
        }
    const std::vector<ProposalDoc> books = bookDocs(rows, proposal.purchases);
    auto differences = std::make_shared<std::vector<Difference>>(compareProposal(proposal, books));
    auto problems = std::make_shared<std::vector<std::string>>(proposal.problems);
    const std::size_t inProposal = proposal.docs.size(), inBooks = books.size();

    reports::Declaration d;
    d.caption = kProposalTitle;
    d.workTable = "tmpsire";
    d.bulk = true;
    const std::string register_ = proposal.purchases ? "RCE (COMPRAS)" : "RVIE (VENTAS)";
    d.title = [register_](const reports::Run& r) {
        return "COMPARACION CON LA PROPUESTA SIRE " + register_ + r.periodText();
    };
    d.compute = [differences, problems, inProposal, inBooks](reports::Run& run) {
        reports::WorkRows& out = *run.rows;
        const int grupo = out.field("GRUPO"), ruc = out.field("RUC"), tipo = out.field("TIPO"),
                  serie = out.field("SERIE"), numero = out.field("NUMERO"), nombre = out.field("NOMBRE"),
                  fecha = out.field("FECHA"), dato = out.field("DATO"), propuesta = out.field("PROPUESTA"),
                  libros = out.field("LIBROS");
        auto tableText = [](const std::string& s) { return ui::text::toTable(s); };
        auto row = [&](const std::string& g, const std::string& n, const std::string& da, const std::string& p,
                       const std::string& l) {
            out.start();
            out.text(grupo, tableText(g));
            out.text(nombre, tableText(n));
            out.text(dato, tableText(da));
            out.text(propuesta, p);
            out.text(libros, l);
            out.add();
        };
        row("Resumen",
            "Documentos de la propuesta: " + std::to_string(inProposal) + "; de los libros: " + std::to_string(inBooks),
            "", "", "");
        for (auto g : {Difference::Group::OnlyProposal, Difference::Group::OnlyBooks, Difference::Group::Differs}) {
            store::Decimal sumProposal, sumBooks;
            std::size_t count = 0;
            std::string lastKey;
            for (const Difference& x : *differences) {
                if (x.group != g) continue;
                const std::string key = x.doc.party + "|" + x.doc.type + "|" + x.doc.series + "|" + x.doc.number;
                if (key != lastKey) {
                    ++count;
                    sumProposal += x.proposalTotal;
                    sumBooks += x.booksTotal;
                    lastKey = key;
                }
                out.start();
                out.text(grupo, tableText(groupName(g)));
                out.text(ruc, x.doc.party);
                out.text(tipo, x.doc.type);
                out.text(serie, x.doc.series);
                out.text(numero, x.doc.number);
                out.text(nombre, x.doc.name);
                out.text(fecha, x.doc.date.isEmpty() ? std::string() : x.doc.date.toText());
                if (g == Difference::Group::Differs) {
                    out.text(dato, tableText(x.what));
                    out.text(propuesta, x.proposal);
                    out.text(libros, x.books);
                } else {
                    out.text(dato, "Total");
                    out.text(propuesta, g == Difference::Group::OnlyProposal ? x.doc.total.toFixed(2) : "");
                    out.text(libros, g == Difference::Group::OnlyBooks ? x.doc.total.toFixed(2) : "");
                }
                out.add();
            }
            row(std::string("TOTAL ") + groupName(g), "", std::to_string(count) + " documentos", sumProposal.toFixed(2),
                sumBooks.toFixed(2));
        }
        for (const std::string& p : *problems) row("Observaciones del archivo", p, "", "", "");
    };
    const ui::Align right = ui::Align::Right;
    d.columns = {{"Grupo", "GRUPO"},
                 {"Doc.Ident.", "RUC"},
                 {"Tipo", "TIPO"},
                 {"Serie", "SERIE"},
                 {"Número", "NUMERO"},
                 {"Nombre", "NOMBRE"},
                 {"Fecha", "FECHA"},
                 {"Dato", "DATO"},
                 {"Propuesta", "PROPUESTA", "", right},
                 {"Libros", "LIBROS", "", right}};
    d.templateName = "cosire";
    d.titles = [](const reports::Run& r) { return std::array<std::string, 3>{" ", " ", r.currencyName()}; };
    d.exportFile = "SIRE.xls";
    using output::fieldColumn;
    d.exportColumns = {fieldColumn("GRUPO", "GRUPO", 34),     fieldColumn("DOC.IDENT.", "RUC", 15),
                       fieldColumn("TIPO", "TIPO"),           fieldColumn("SERIE", "SERIE"),
                       fieldColumn("NUMERO", "NUMERO"),       fieldColumn("NOMBRE", "NOMBRE", 40),
                       fieldColumn("FECHA", "FECHA"),         fieldColumn("DATO", "DATO"),
                       fieldColumn("PROPUESTA", "PROPUESTA"), fieldColumn("LIBROS", "LIBROS")};
    reports::Run probe(ctx, reports::Choice{});
    ensureTable(probe.workPath(d.workTable));
    reports::runReport(d, ctx, reports::Choice{});
}

void registerOperations(app::Context& ctx) {
    ctx.operations["LIBROE"] = [](app::Context& c) { LIBROE(c); };
    registerExportOperations(ctx);
    ctx.operations["C_SIRE"] = [](app::Context& c) { C_SIRE(c); };
    registerLegalOperations(ctx);
    // the printed inventory and balance book
    ctx.operations["C_SBT"] = [](app::Context& c) { C_SBT(c); };
    ctx.operations["R_C10"] = [](app::Context& c) { R_C10(c, "10"); };
    ctx.operations["R_C40"] = [](app::Context& c) { R_C10(c, "40"); };
    for (const char* klass : {"12", "13", "14", "16", "19", "41", "42", "43", "46", "47", "49"})
        ctx.operations[std::string("R_C19 ") + klass] = [k = std::string(klass)](app::Context& c) { R_C19(c, k); };
}

}  // namespace sunat
