// The maintenance of the lines of the statement of changes in equity (U_ECPN): code,
// description, catalogue code and, on the opening lines ("M..."), the eight typed amounts.
//
// Invariants kept here:
// - Only the opening lines' amounts are typed; a line of any other code keeps its stored
//   amounts (zero for the lines the statement computes, which never writes this table).
// - A new code is added under the table's file lock after a second look (masters/unique.h);
//   an edited line is written under its record lock, and only when nobody changed it since
//   the form was opened (otherwise the user is told and nothing is written).
#include "reports/equity_format.h"

#include <array>

#include "app/company.h"
#include "app/strings.h"
#include "masters/unique.h"
#include "output/export.h"
#include "reports/equity.h"
#include "reports/format_line.h"
#include "reports/statement_codes.h"
#include "store/store.h"
#include "ui/backend.h"
#include "ui/binding.h"
#include "ui/dialog.h"
#include "ui/keys.h"
#include "ui/patterns.h"
#include "ui/text.h"

namespace reports {

using store::Decimal;
using store::Value;
using store::WorkArea;

namespace {

const char* const kAmount = "@Z 999,999,999.99";

void backTo(WorkArea& a, std::uint32_t row, ui::Browse* browse) {
    if (row > 0 && row <= a.recCount()) a.go(row);
    else a.goTop();
    if (browse) browse->refresh();
}

struct LineValues {
    std::string codigo, descri, sbs;
    std::array<Decimal, kEquityColumns> amounts{};
    void read(WorkArea& a) {
        codigo = a.text("CODIGO");
        descri = a.text("DESCRI");
        sbs = a.text("SBS");
        for (int c = 0; c < kEquityColumns; ++c) amounts[c] = a.num(kEquityFields[c]);
    }
    bool operator==(const LineValues&) const = default;
};

// The controls of the amounts, in column order, with their labels.
struct AmountControl {
    int id;
    const char* label;
};
const std::array<AmountControl, kEquityColumns> kAmountControls = {{{183, "Capital"},
                                                                    {184, "Acc. de Inversion"},
                                                                    {174, "Capital Adicional"},
                                                                    {185, "Re.no Realizados"},
                                                                    {178, "Reserva Legal"},
                                                                    {180, "Otras Reservas"},
                                                                    {181, "Resultados Acumulados"},
                                                                    {179, "Dif.de Conversion"}}};

}  // namespace

void U_ECPN(app::Context& ctx) {
    WorkArea& t = ctx.store.select("ecpn");
    t.setOrder(1);
    t.goTop();
    ui::MasterScreen s;
    s.title = "ESTADO DE CAMBIO EN EL PATRIMONIO NETO";
    s.area = &t;
    auto field = [&t](const char* name) { return [&t, name] { return Value(t.text(name)); }; };
    s.columns = {{"Código", field("CODIGO")}, {"Cuenta", field("DESCRI")}, {"SBS", field("SBS")}};
    const char* const headings[] = {"Capital", "Acciones",       "Capital Ad.", "Re.no Realizados",
                                    "Reserva", "Otras Reservas", "Resultado",   "Dif.Conversion"};
    for (int c = 0; c < kEquityColumns; ++c)
        s.columns.push_back(
            {headings[c], [&t, f = kEquityFields[c]] { return Value(t.num(f)); }, kAmount, ui::Align::Right});
    s.columns.push_back({"", [] { return Value(std::string()); }});
    s.edit = [&ctx](bool isNew) { EDITECPN(ctx, nullptr, isNew); };
    s.remove = [&ctx] { DELECPN(ctx, nullptr); };
    s.search = [&ctx] { SEEKECPN(ctx, nullptr); };
    s.print = [&ctx] { LISTECPN(ctx, nullptr); };
    s.exportXls = [&ctx] { XLS_ECPN(ctx, nullptr); };
    ui::runMasterScreen(s);
}

void EDITECPN(app::Context& ctx, ui::Browse* browse, bool isNew) {
    WorkArea& a = ctx.store.select("ecpn");
    const std::uint32_t previous = a.recno();
    if (!isNew && a.eof()) return;
    LineValues v, opened;
    if (!isNew) v.read(a);
    opened = v;
    v.codigo.resize(a.info(a.field("CODIGO")).length, ' ');
    v.descri.resize(a.info(a.field("DESCRI")).length, ' ');
    v.sbs.resize(a.info(a.field("SBS")).length, ' ');

    ui::Dialog d("DATOSECPN", "ESTADO DE CAMBIO EN EL PATRIMONIO NETO");
    ui::Control& code = d.edit(173, "Código", ui::bindText(v.codigo, static_cast<int>(v.codigo.size())), "@!");
    if (isNew) {
        code.Valid([&] {
            if (ui::keys::lastEscape()) return true;
            return !store::F_BUSCA(ctx.store, "ecpn", 1, Value(v.codigo));
        });
    } else {
        code.When([] { return false; });
    }
    d.edit(177, "", ui::bindText(v.descri, static_cast<int>(v.descri.size())));
    d.edit(182, "SBS", ui::bindText(v.sbs, static_cast<int>(v.sbs.size())), "@!").Valid([&] {
        return ui::keys::lastEscape() || pickStatementCode(ctx, v.sbs);
    });
    auto typed = [&v] { return !v.codigo.empty() && v.codigo[0] == 'M'; };
    for (int c = 0; c < kEquityColumns; ++c)
        d.edit(kAmountControls[c].id, kAmountControls[c].label, ui::bindNum(v.amounts[c], 17, 2), "999,999,999.99")
            .When(typed);
    bool accepted = false;
    ui::addAcceptCancel(d, [&] { accepted = true; });
    d.initialFocus(isNew ? 173 : 177);
    ui::run(d);

    ctx.store.select("ecpn");
    if (!accepted) return backTo(a, previous, browse);
    if (app::blank(v.codigo)) {
        ui::msg("Debe ingresar una Código para que el registro se valide");
        return backTo(a, previous, browse);
    }
    if (!takeFormatLine(ctx, a, isNew, 1, v.codigo, previous, [&opened](WorkArea& now) {
            LineValues stored;
            stored.read(now);
            return stored == opened;
        }))
        return backTo(a, previous, browse);
    a.put("CODIGO", Value(v.codigo));
    a.put("DESCRI", Value(v.descri));
    a.put("SBS", Value(v.sbs));
    if (typed())
        for (int c = 0; c < kEquityColumns; ++c) a.put(kEquityFields[c], Value(v.amounts[c]));
    a.unlock();
    a.commit();
    if (browse) browse->refresh();
}

void DELECPN(app::Context& ctx, ui::Browse* browse) {
    WorkArea& a = ctx.store.select("ecpn");
    if (a.eof()) return;
    const std::string text = "Atención:\n¿ Está seguro de querer borrar este código ?\n\n" +
                             ui::text::fromTable(app::rtrim(a.text("CODIGO"))) + " " +
                             ui::text::fromTable(app::rtrim(a.text("DESCRI")));
    if (!ui::yesNo(text, " ")) return;
    if (!store::REC_LOCK(ctx.store)) return;
    a.markDeleted();
    a.unlock();
    a.skip(-1);
    if (a.bof()) a.goTop();
    if (browse) browse->refresh();
}

void SEEKECPN(app::Context& ctx, ui::Browse*) {
    WorkArea& t = ctx.store.select("ecpn");
    t.setOrder(1);
    ui::searchPrompt(ctx.store, t, "Código", 4, true);
}

void LISTECPN(app::Context& ctx, ui::Browse* browse) {
    WorkArea& t = ctx.store.select("ecpn");
    const std::uint32_t keep = t.recno();
    ctx.REPORTE("coapn", app::inFolder(ctx.RUTA, "zdr_ecpn"), " ", " ", " ", app::inFolder(ctx.RUTA, "ecpn1"));
    backTo(ctx.store.select("ecpn"), keep, browse);
}

std::vector<output::ExportColumn> equityExportColumns() {
    using output::fieldColumn;
    return {fieldColumn("Codigo", "CODIGO"),
            fieldColumn("Cuenta", "DESCRI", 40),
            fieldColumn("SBS", "SBS"),
            fieldColumn("Capital", "CAPITAL"),
            fieldColumn("Acc. de Inversion", "ACCIONES"),
            fieldColumn("Capital Adicional", "CAPITALA"),
            fieldColumn("Re.no Realizados", "RENORE"),
            fieldColumn("Reserva Legal", "RESERVA"),
            fieldColumn("Otras Reservas", "OTRAS"),
            fieldColumn("Resultados", "RESULTADO"),
            fieldColumn("Dif.de Conversion", "DIFCONVER")};
}

void XLS_ECPN(app::Context& ctx, ui::Browse*) {
    WorkArea& t = ctx.store.select("ecpn");
    const std::uint32_t keep = t.recno();
    platform::Status st = output::exportTable(t, app::host("ECPN.xls"), equityExportColumns(), ctx.openDocument);
    backTo(t, keep, nullptr);
    if (!st) ui::alert(st.message(), "Atención");
}

}  // namespace reports
