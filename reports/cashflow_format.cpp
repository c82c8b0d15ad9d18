// The screens of the cash flow format (U_FE) and of the concept assignment (P_MFE).
//
// Invariants kept here:
// - A line's ORDEN is derived from its code whenever it is saved (cashSection).
// - A new code is added under the table's file lock after a second look (masters/unique.h);
//   an edited line or voucher line is written under its record lock, and only when nobody
//   changed it since the form was opened (otherwise the user is told and nothing is written).
// - The concept a voucher line keeps goes through vouchers::storedConcept.
#include "reports/cashflow_format.h"

#include "app/company.h"
#include "app/strings.h"
#include "masters/lookups.h"
#include "masters/unique.h"
#include "output/export.h"
#include "reports/cashflow.h"
#include "reports/format_line.h"
#include "reports/formula.h"
#include "reports/statement_codes.h"
#include "store/store.h"
#include "ui/backend.h"
#include "ui/binding.h"
#include "ui/dialog.h"
#include "ui/keys.h"
#include "ui/patterns.h"
#include "ui/text.h"
#include "vouchers/concept_code.h"

namespace reports {

using store::Value;
using store::WorkArea;

namespace {

void backTo(WorkArea& a, std::uint32_t row, ui::Browse* browse) {
    if (row > 0 && row <= a.recCount()) a.go(row);
    else a.goTop();
    if (browse) browse->refresh();
}

struct ConceptValues {
    std::string cuenta, nombre, cta, sbs;
    void read(WorkArea& a) {
        cuenta = a.text("CUENTA");
        nombre = a.text("NOMBRE");
        cta = a.text("CTA");
        sbs = a.text("SBS");
    }
    bool operator==(const ConceptValues&) const = default;
};

std::string counterpartyName(app::Context& ctx, const std::string& rut) {
    if (app::rtrim(rut).empty()) return {};
    WorkArea* pc = ctx.store.find("pc");
    if (!pc) return {};
    const WorkArea::Cursor keep = pc->cursor();
    pc->clearScopes();
    pc->setOrder(1);
    std::string name;
    if (pc->seek(Value(rut), false)) name = app::rtrim(std::string(pc->text("RS")));
    pc->restore(keep, false);
    return name;
}

std::string number4(const Value& v) {
    std::string n = std::to_string(v.isNum() ? v.num().toInt() : 0);
    return std::string(n.size() < 4 ? 4 - n.size() : 0, ' ') + n;
}

}  // namespace

// ---- the format

void U_FE(app::Context& ctx) {
    WorkArea& fe = ctx.store.select("fe");
    fe.setOrder(1);
    fe.goTop();
    ui::MasterScreen s;
    s.title = "FORMATO DEL FLUJO DE EFECTIVO";
    s.area = &fe;
    auto field = [&fe](const char* name) { return [&fe, name] { return Value(fe.text(name)); }; };
    s.columns = {
        {"Código", field("CUENTA")}, {"Nombre", field("NOMBRE")}, {"SBS", field("SBS")}, {"Fórmula", field("CTA")}};
    s.edit = [&ctx](bool isNew) { EDITFE(ctx, nullptr, isNew); };
    s.remove = [&ctx] { DELFE(ctx, nullptr); };
    s.search = [&ctx] { SEEKFE(ctx, nullptr); };
    s.print = [&ctx] { LISTFE(ctx, nullptr); };
    s.exportXls = [&ctx] { XLS_FE(ctx, nullptr); };
    ui::runMasterScreen(s);
}

void EDITFE(app::Context& ctx, ui::Browse* browse, bool isNew) {
    WorkArea& a = ctx.store.select("fe");
    const std::uint32_t previous = a.recno();
    if (!isNew && a.eof()) return;
    ConceptValues v, opened;
    if (!isNew) v.read(a);
    opened = v;
    v.cuenta.resize(a.info(a.field("CUENTA")).length, ' ');
    v.nombre.resize(a.info(a.field("NOMBRE")).length, ' ');
    v.cta.resize(a.info(a.field("CTA")).length, ' ');
    v.sbs.resize(a.info(a.field("SBS")).length, ' ');

    ui::Dialog d("DATOSFE", "MANTENIMIENTO DEL FORMATO");
    auto hasCode = [&v] { return !app::blank(v.cuenta); };
    ui::Control& code = d.edit(121, "Código", ui::bindText(v.cuenta, static_cast<int>(v.cuenta.size())), "@!");
    if (isNew) {
        code.Valid([&] {
            if (ui::keys::lastEscape()) return true;
            if (app::blank(v.cuenta)) return true;
            return cashCodeAllowed(app::alltrim(v.cuenta)) && !store::F_BUSCA(ctx.store, "fe", 2, Value(v.cuenta));
        });
    } else {
        code.When([] { return false; });
    }
    d.edit(177, "", ui::bindText(v.nombre, static_cast<int>(v.nombre.size()))).When(hasCode);
    d.edit(174, "Fórmula", ui::bindText(v.cta, static_cast<int>(v.cta.size()))).When(hasCode).Valid([&] {
        if (app::blank(v.cta)) return true;
        // the accounts it names are looked up when the statement is computed
        const formula::Result r = formula::evaluate(
            app::rtrim(v.cta), [](char, std::string_view) { return store::Decimal(0); }, "CA", 10);
        if (r.ok()) return true;
        d.refuse("Fórmula inválida, posición " + std::to_string(r.error->position) + ": " + r.error->message);
        return false;
    });
    d.edit(122, "SBS", ui::bindText(v.sbs, static_cast<int>(v.sbs.size())), "@!").When(hasCode).Valid([&] {
        return ui::keys::lastEscape() || pickStatementCode(ctx, v.sbs);
    });
    bool accepted = false;
    ui::addAcceptCancel(d, [&] { accepted = true; });
    d.initialFocus(isNew ? 121 : 177);
    ui::run(d);

    ctx.store.select("fe");
    if (!accepted) return backTo(a, previous, browse);
    if (app::blank(v.cuenta)) {
        ui::msg("Debe ingresar una Código para que el registro se valide");
        return backTo(a, previous, browse);
    }
    if (isNew && !cashCodeAllowed(app::alltrim(v.cuenta))) return backTo(a, previous, browse);
    if (!takeFormatLine(ctx, a, isNew, 2, v.cuenta, previous, [&opened](WorkArea& now) {
            ConceptValues stored;
            stored.read(now);
            return stored == opened;
        }))
        return backTo(a, previous, browse);
    a.put("CUENTA", Value(v.cuenta));
    a.put("NOMBRE", Value(v.nombre));
    a.put("CTA", Value(v.cta));
    a.put("ORDEN", Value(cashSection(app::alltrim(v.cuenta))));
    a.put("SBS", Value(v.sbs));
    a.unlock();
    a.commit();
    if (browse) browse->refresh();
}

void DELFE(app::Context& ctx, ui::Browse* browse) {
    WorkArea& a = ctx.store.select("fe");
    if (a.eof()) return;
    const std::string text = "Atención:\n¿ Está seguro de querer borrar este código ?\n\n" +
                             ui::text::fromTable(app::rtrim(a.text("CUENTA"))) + " " +
                             ui::text::fromTable(app::rtrim(a.text("NOMBRE")));
    if (!ui::yesNo(text, " ")) return;
    if (!store::REC_LOCK(ctx.store)) return;
    a.markDeleted();  // voucher lines with its code then add to no line
    a.unlock();
    a.skip(-1);
    if (a.bof()) a.goTop();
    if (browse) browse->refresh();
}

void SEEKFE(app::Context& ctx, ui::Browse*) {
    WorkArea& fe = ctx.store.select("fe");
    fe.setOrder(2);
    const bool found = ui::searchPrompt(ctx.store, fe, "Código", 4, true);
    // back to the section order, on the line found
    const std::uint32_t at = fe.eof() ? 0 : fe.recno();
    fe.setOrder(1);
    if (found && at > 0) fe.go(at);
}

void LISTFE(app::Context& ctx, ui::Browse* browse) {
    WorkArea& fe = ctx.store.select("fe");
    const std::uint32_t keep = fe.recno();
    ctx.REPORTE("icffe", app::inFolder(ctx.RUTA, "zdr_fe"), " ", " ", " ", app::inFolder(ctx.RUTA, "fe1"));
    backTo(ctx.store.select("fe"), keep, browse);
}

void XLS_FE(app::Context& ctx, ui::Browse*) {
    WorkArea& fe = ctx.store.select("fe");
    const std::uint32_t keep = fe.recno();
    const std::vector<output::ExportColumn> cols = {
        output::fieldColumn("Codigo", "CUENTA"), output::fieldColumn("Nombre", "NOMBRE", 40),
        output::fieldColumn("Formula", "CTA"), output::fieldColumn("SBS", "SBS")};
    platform::Status st = output::exportTable(fe, app::host("FLUJO.xls"), cols, ctx.openDocument);
    backTo(fe, keep, nullptr);
    if (!st) ui::alert(st.message(), "Atención");
}

// ---- the concept assignment

void P_MFE(app::Context& ctx) {
    WorkArea& vou = ctx.store.select("vou");
    vou.clearScopes();
    vou.setOrder(2);
    vou.setFilter([&vou] { return vou.text("CUENTA").compare(0, 2, "10") == 0; });
    vou.goTop();
    auto text = [&vou](const char* name) { return [&vou, name] { return Value(vou.text(name)); }; };
    ui::Consultation s;
    s.dialog = "LISTADOMFE";
    s.caption = "";
    s.title = "MANTENIMIENTO DEL FLUJO DE EFECTIVO";
    s.area = &vou;
    s.closeAreaOnExit = false;
    s.columns = {
        {"Fecha", [&vou] { return vou.get("FECHA"); }},
        {"Documento", [&vou] { return Value(std::string(vou.text("DOC")) + " " + std::string(vou.text("NUMERO"))); }},
        {"M", text("MONEDA")},
        {"Monto", [&vou] { return Value((vou.num("DEBE") - vou.num("HABER")).abs()); }, "@Z 999,999,999.99",
         ui::Align::Right},
        {"Razon Social", [&ctx, &vou] { return Value(counterpartyName(ctx, std::string(vou.text("RUT")))); }},
        {"F.E.", text("FE")},
        {"Voucher", [&vou] { return Value(std::string(vou.text("T")) + "/" + number4(vou.get("VOU"))); }},
        {"Glosa", text("GLOSA")}};
    s.enter = [&ctx] { MODMFE(ctx, nullptr); };
    s.exportXls = [&ctx] { XLS_MFE(ctx, nullptr); };
    ui::runConsultation(ctx.store, s);
    WorkArea& after = ctx.store.select("vou");
    after.clearFilter();
    after.setOrder(2);
}

void MODMFE(app::Context& ctx, ui::Browse* browse) {
    WorkArea& vou = ctx.store.select("vou");
    if (vou.eof()) return;
    const std::uint32_t row = vou.recno();
    const std::string account = app::rtrim(std::string(vou.text("CUENTA")));
    const std::string opened = vou.text("FE");
    std::string fe = opened;
    fe.resize(4, ' ');
    ui::Dialog d("DATOSMFE", "");
    d.edit(174, "F.E.:", ui::bindText(fe, 4), "!!!!").Valid([&] {
        if (app::blank(fe)) {
            d.setLabel(192, "");
            return true;
        }
        return masters::HELPFE(ctx, fe, masters::LookupView{&d, 174, 192});
    });
    d.label(192, vouchers::conceptName(ctx, account, fe));
    bool accepted = false;
    ui::addAcceptCancel(d, [&] { accepted = true; });
    d.initialFocus(174);
    ui::run(d);
    WorkArea& a = ctx.store.select("vou");
    a.go(row);
    if (!accepted) return;
    if (!store::REC_LOCK(ctx.store)) {
        ui::alert("No se pudo bloquear la línea: otra estación la está usando. El código no se guardó.", "Atención");
        return;
    }
    if (std::string(a.text("FE")) != opened || a.deleted() || app::rtrim(std::string(a.text("CUENTA"))) != account) {
        a.unlock();
        ui::alert(
            "Otra estación cambió o borró la línea mientras se editaba. El código no se guardó; vuelva a "
            "abrirla.",
            "Atención");
        return;
    }
    a.put("FE", Value(vouchers::storedConcept(account, fe)));
    a.unlock();
    a.commit();
    if (browse) browse->refresh();
}

void XLS_MFE(app::Context& ctx, ui::Browse*) {
    WorkArea& vou = ctx.store.select("vou");
    const std::uint32_t keep = vou.recno();
    using output::fieldColumn;
    output::ExportColumn amount{
        "Monto", 0, {}, [](WorkArea& w) -> std::optional<Value> { return Value(w.num("DEBE") - w.num("HABER")); }};
    output::ExportColumn name{"Razon Social", 40, {}, [&ctx](WorkArea& w) -> std::optional<Value> {
                                  return Value(counterpartyName(ctx, std::string(w.text("RUT"))));
                              }};
    const std::vector<output::ExportColumn> cols = {fieldColumn("Fecha", "FECHA", 9),
                                                    fieldColumn("Doc", "DOC", 6),
                                                    fieldColumn("Numero", "NUMERO"),
                                                    fieldColumn("M", "MONEDA", 4),
                                                    amount,
                                                    name,
                                                    fieldColumn("F/E", "FE", 4),
                                                    fieldColumn("O.", "T", 4),
                                                    fieldColumn("Voucher", "VOU"),
                                                    fieldColumn("Mes", "MESV", 4),
                                                    fieldColumn("Glosa", "GLOSA", 40)};
    platform::Status st = output::exportTable(vou, app::host("MFE.xls"), cols, ctx.openDocument);
    if (keep > 0 && keep <= vou.recCount()) vou.go(keep);
    if (!st) ui::alert(st.message(), "Atención");
}

}  // namespace reports
