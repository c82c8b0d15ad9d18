// The screens of the opening entry (NUEVOA) and of the bank reconciliation (DATOSCONCI,
// DATOSCON): they gather what the user chose and tell the outcome; the work is done by
// processes/opening.cpp and processes/reconciliation.cpp.
#include <cstdio>
#include <memory>
#include <optional>

#include "app/company.h"
#include "app/strings.h"
#include "masters/lookups.h"
#include "output/export.h"
#include "output/report/handover.h"
#include "processes/opening.h"
#include "processes/reconciliation.h"
#include "ui/backend.h"
#include "ui/browse.h"
#include "ui/dialog.h"
#include "ui/patterns.h"
#include "ui/text.h"

namespace processes {

namespace {

// A folder path as long as a user may type.
constexpr int kFolderWidth = 200;

}  // namespace

void U_CIERRE(app::Context& ctx) {
    const char* const title = "ASIENTO DE APERTURA";
    if (ctx.W_MMES != "00") {
        ui::alert("Este proceso solo se realiza en el mes 00 Apertura", "ALERTA");
        return;
    }
    std::string folder(kFolderWidth, ' ');
    bool accepted = false;
    ui::Dialog d("NUEVOA", "ASIENTO DE APERTURA ");
    d.label(101,
            "ANTES DE PROCEDER CON ESTA RUTINA VERIFIQUE QUE NO SE ENCUENTRA OTRO USUARIO TRABAJANDO CON EL "
            "SISTEMA");
    d.edit(174, "Ruta", ui::bindText(folder, kFolderWidth), "@S40");
    d.label(102, "PARA QUE SE ACTUALICE EL BALANCE PROCEDA A REALIZAR MANTENIMIENTO DE ARCHIVOS");
    ui::addAcceptCancel(d, [&] { accepted = true; });
    ui::run(d);
    if (!accepted) return;
    // "Si" (1) goes on; "No" and a box closed with Escape stop.
    if (ui::choice("PROCEDE CON APERTURA", " ", {"Si", "No"}) != 1) return;
    if (app::rtrim(folder).empty()) return;

    ui::backend().waitCursor(true);
    auto done = runOpening(ctx, app::alltrim(folder));
    ui::backend().waitCursor(false);
    if (!done) {
        ui::stop(done.message(), title);
        return;
    }
    const OpeningDone& r = done.value();
    std::string text = "Se generó el asiento de apertura " + app::rtrim(ctx.VTOA) + "-" + std::to_string(r.number) +
                       " del mes 00 con " + std::to_string(r.written) + " líneas.";
    if (r.replaced > 0)
        text += " Se reemplazaron " + std::to_string(r.replaced) + " líneas anteriores del mes 00, guardadas en " +
                app::inFolder(ctx.RUTA, kOpeningRemovedFile) + ".";
    text += "\nPARA QUE SE ACTUALICE EL BALANCE PROCEDA A REALIZAR MANTENIMIENTO DE ARCHIVOS";
    ui::info(text, title);
}

namespace {

// The reconciliation month dialog DATOSCON; the new month, or nothing when cancelled.
std::optional<std::string> askMonth(const Movement& row) {
    std::string mesc = row.mesc;
    bool accepted = false;
    ui::Dialog d("DATOSCON", "MES DE CONCILIACION");
    d.edit(174, "Mes de Conciliación", ui::bindText(mesc, 2), "!!").Valid([&d, &mesc, &row] {
        if (validReconciliationMonth(mesc, row.mesv)) return true;
        d.refuse("El mes de conciliación debe quedar en blanco o ser de 00 a 13, no anterior al mes del movimiento (" +
                 row.mesv + ").");
        return false;
    });
    ui::addAcceptCancel(d, [&] { accepted = true; });
    ui::run(d);
    if (!accepted) return std::nullopt;
    return mesc;
}

std::string voucherText(const Movement& m) {
    char number[8];
    std::snprintf(number, sizeof number, "%4d", m.vou);
    return m.t + "/" + std::string(number).substr(0, 4);
}

// The export "BANCOS.xls" of the list in tmplma.
platform::Status exportList(app::Context& ctx) {
    store::WorkArea* w = nullptr;
    try {
        w = ctx.store.use(app::host(app::inFolder(ctx.TMPRUTA, "tmplma")), "tmplma", false);
    } catch (const store::StoreError& e) {
        return platform::Status::failure(e.what());
    }
    if (!w) return platform::Status::failure("la tabla de trabajo tmplma está en uso");
    using output::fieldColumn;
    const std::vector<output::ExportColumn> columns = {fieldColumn("Fecha", "FECHAD"),
                                                       fieldColumn("Doc", "DOC", 5),
                                                       fieldColumn("Numero", "NUMERO"),
                                                       fieldColumn("M", "MONEDA", 5),
                                                       fieldColumn("Debe", "DEBE", 0, "#,##0.00"),
                                                       fieldColumn("Haber", "HABER", 0, "#,##0.00"),
                                                       fieldColumn("Razón Social", "RS", 30),
                                                       fieldColumn("M/C", "MESC", 5),
                                                       fieldColumn("T.", "T", 5),
                                                       fieldColumn("Voucher", "VOU", 40),
                                                       fieldColumn("Glosa", "GLOSA")};
    platform::Status st = output::exportTable(*w, app::host("BANCOS.xls"), columns, ctx.openDocument);
    ctx.store.close("tmplma");
    return st;
}

}  // namespace

void P_CONCI(app::Context& ctx) {
    const char* const title = "CONCILIACION BANCARIA";
    if (app::rtrim(ctx.FLAGMES) != "N" && !app::rtrim(ctx.FLAGMES).empty()) return;
    app::LookupGlobals& g = masters::lookupGlobals(ctx);
    std::string& cuenta = g.W_PLAN[0];
    cuenta = std::string(10, ' ');
    int order = 1;
    std::vector<Movement> list;
    bool loaded = false;

    auto source = std::make_shared<ui::ArraySource>([&list] { return list.size(); });
    auto row = [&list, source]() -> const Movement* {
        return source->index() < list.size() ? &list[source->index()] : nullptr;
    };
    auto text = [row](std::function<std::string(const Movement&)> f) {
        return [row, f] { return store::Value(row() ? f(*row()) : std::string()); };
    };
    auto amount = [row](bool debit) {
        return [row, debit] {
            return store::Value(row() ? (debit ? row()->line.debe : row()->line.haber) : store::Decimal());
        };
    };
    const std::string picture = ctx.CDIGITO13.empty() ? "@Z 999,999,999.99" : ctx.CDIGITO13;
    auto browse = std::make_shared<ui::Browse>(
        source, std::vector<ui::Column>{
                    {"Fecha", [row] { return row() ? store::Value(row()->fecha) : store::Value(store::Date()); }},
                    {"Documento", text([](const Movement& m) { return m.doc + " " + m.numero; })},
                    {"M", text([](const Movement& m) { return m.line.moneda; })},
                    {"Debe", amount(true), picture, ui::Align::Right},
                    {"Haber", amount(false), picture, ui::Align::Right},
                    {"Razón Social", text([](const Movement& m) { return m.rs; })},
                    {"M/C", text([](const Movement& m) { return m.mesc; })},
                    {"Voucher", text([](const Movement& m) { return voucherText(m); })},
                    {"Glosa", text([](const Movement& m) { return m.glosa; })}});

    ui::Dialog d("DATOSCONCI", title);
    auto load = [&] {
        if (app::rtrim(cuenta).empty()) return;
        list = movements(ctx, app::rtrim(cuenta), static_cast<ListOrder>(order));
        if (platform::Status s = writeList(ctx, list); !s) ui::stop(s.message(), title);
        loaded = true;
        source->goTop();
        browse->refresh();
        d.refresh(181);
    };
    d.edit(128, "Cuenta", ui::bindText(cuenta, 10)).Valid([&ctx, &d, &cuenta] {
        return masters::HELPPLAN(ctx, cuenta, masters::LookupView{&d, 128, 129}, '4', '0');
    });
    d.label(129, "");
    d.radio(175, "Ordenado por :",
            {{176, "Fecha", store::Value(1)}, {177, "Documento", store::Value(2)}, {178, "Código", store::Value(3)}},
            ui::bindInt(order, 1));
    d.button(200, "Cargar", load);
    d.browse(181, browse);
    browse->onKey = [&](ui::Key k, char32_t) {
        if (k != ui::Key::Enter && k != ui::Key::DoubleClick) return false;
        const Movement* m = row();
        if (!m) return true;
        std::optional<std::string> month = askMonth(*m);
        if (!month) return true;
        if (platform::Status s = reconcile(ctx, *m, *month); !s) {
            ui::stop(s.message(), title);
        } else {
            // Every line the mark reached: the movement's voucher lines with its number.
            const std::vector<std::size_t> reached = markedInList(list, *m, *month);
            if (platform::Status w = updateList(ctx, list, reached); !w) ui::stop(w.message(), title);
        }
        browse->refresh();
        d.refresh(181);
        return true;
    };
    d.button(127, "Exporta Excel", [&] {
        if (!loaded) return;
        if (platform::Status s = exportList(ctx); !s) ui::stop("No se pudo exportar la lista: " + s.message(), title);
    });
    d.button(210, "Impr.", [&] {
        if (app::rtrim(cuenta).empty()) return;
        const Statement s = statement(ctx, app::rtrim(cuenta));
        if (platform::Status w = writeStatement(ctx, s); !w) {
            ui::stop(w.message(), title);
            return;
        }
        report::HandOverContext hc = ctx.reportContext();
        report::REPORTE(hc, "iccba", app::inFolder(ctx.TMPRUTA, "tmpcb"),
                        app::rtrim(cuenta) + " " + ui::text::fromTable(app::rtrim(g.P_TEXTO[0])), " ", " ",
                        app::inFolder(ctx.TMPRUTA, "tmpcb"));
    });
    d.button(240, "Salir", [&d] { d.end(0); }).cancel = true;
    ui::run(d);
}

}  // namespace processes
