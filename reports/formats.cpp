#include "reports/formats.h"

#include "app/company.h"
#include "app/strings.h"
#include "masters/chart.h"
#include "masters/lookups.h"
#include "masters/unique.h"
#include "output/export.h"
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

namespace reports {

using store::Value;
using store::WorkArea;

namespace {

const char* formatTable(int format) { return format == 1 ? "zdr_fb" : "zdr_fb2"; }
const char* formatIndex(int format) { return format == 1 ? "fb1" : "fb12"; }
const char* linkField(int format) { return format == 1 ? "BG" : "BG2"; }

// The area at its own row again (or at the top when that row is gone), the browse redrawn.
void backTo(WorkArea& a, std::uint32_t row, ui::Browse* browse) {
    if (row > 0 && row <= a.recCount()) a.go(row);
    else a.goTop();
    if (browse) browse->refresh();
}

// What the line form edits, as text of the fields' widths.
struct LineValues {
    std::string cuenta, nombre, cta3, sbs;
    void read(WorkArea& a) {
        cuenta = a.text("CUENTA");
        nombre = a.text("NOMBRE");
        cta3 = a.text("CTA3");
        sbs = a.text("SBS");
    }
    bool operator==(const LineValues&) const = default;
};

}  // namespace

std::string lineType(const std::string& code) {
    const char c = code.empty() ? ' ' : code[0];
    if (c == 'A' || c == 'P') return "B";
    if (c == 'N' || c == 'F') return "R";
    return "S";
}

int chooseFormat() { return ui::choice("Tipo de Formato", "Seleccionar", {"UNO", "DOS"}) == 1 ? 1 : 2; }

const char* formatAlias(int format) { return format == 1 ? "fb" : "fb2"; }

std::string formatLineName(app::Context& ctx, int format, const std::string& code) {
    if (app::rtrim(code).empty()) return {};
    WorkArea& fb = ctx.store.area(formatAlias(format));
    const WorkArea::Cursor keep = fb.cursor();
    fb.setOrder(1);
    const std::string wanted = app::rtrim(code);
    const bool found = fb.seek(Value(wanted), false) && app::rtrim(fb.text("CUENTA")) == wanted;
    const std::string name = found ? app::rtrim(fb.text("NOMBRE")) : std::string();
    fb.restore(keep, false);
    return name;
}

// ---- the format maintenance

void U_FB(app::Context& ctx) {
    const int format = chooseFormat();
    WorkArea& fb = ctx.store.select(formatAlias(format));
    fb.setOrder(1);
    fb.goTop();
    ui::MasterScreen s;
    s.title = "FORMATO DE BALANCE";
    s.area = &fb;
    auto field = [&fb](const char* name) { return [&fb, name] { return Value(fb.text(name)); }; };
    s.columns = {
        {"Código", field("CUENTA")}, {"Nombre", field("NOMBRE")}, {"SBS", field("SBS")}, {"Fórmula", field("CTA3")}};
    s.edit = [&ctx, format](bool isNew) { EDITFB(ctx, nullptr, isNew, format); };
    s.remove = [&ctx, format] { DELFB(ctx, nullptr, format); };
    s.search = [&ctx, format] { SEEKFB(ctx, nullptr, format); };
    s.print = [&ctx, format] { LISTFB(ctx, nullptr, format); };
    s.exportXls = [&ctx, format] { XLS_FB(ctx, nullptr, format); };
    ui::runMasterScreen(s);
}

void EDITFB(app::Context& ctx, ui::Browse* browse, bool isNew, int format) {
    const char* alias = formatAlias(format);
    WorkArea& a = ctx.store.select(alias);
    const std::uint32_t previous = a.recno();
    if (!isNew && a.eof()) return;
    LineValues v, opened;
    if (!isNew) v.read(a);
    opened = v;
    v.cuenta.resize(a.info(a.field("CUENTA")).length, ' ');
    v.nombre.resize(a.info(a.field("NOMBRE")).length, ' ');
    v.cta3.resize(a.info(a.field("CTA3")).length, ' ');
    v.sbs.resize(a.info(a.field("SBS")).length, ' ');

    ui::Dialog d("DATOSFE", "MANTENIMIENTO DEL FORMATO");
    auto hasCode = [&v] { return !app::blank(v.cuenta); };
    ui::Control& code = d.edit(121, "Código", ui::bindText(v.cuenta, static_cast<int>(v.cuenta.size())), "@!");
    if (isNew) {
        code.Valid([&] {
            if (ui::keys::lastEscape()) return true;
            return !store::F_BUSCA(ctx.store, alias, 1, Value(v.cuenta));
        });
    } else {
        code.When([] { return false; });
    }
    d.edit(177, "", ui::bindText(v.nombre, static_cast<int>(v.nombre.size()))).When(hasCode);
    d.edit(174, "Fórmula", ui::bindText(v.cta3, static_cast<int>(v.cta3.size()))).When(hasCode).Valid([&] {
        if (app::blank(v.cta3)) return true;
        // the lines it names are checked when the statements are computed
        const formula::Result r = formula::evaluate(v.cta3, [](char, std::string_view) { return store::Decimal(0); });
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

    ctx.store.select(alias);
    if (!accepted) return backTo(a, previous, browse);
    if (app::blank(v.cuenta)) {
        ui::msg("Debe ingresar una Código para que el registro se valide");
        return backTo(a, previous, browse);
    }
    if (!takeFormatLine(ctx, a, isNew, 1, v.cuenta, previous, [&opened](WorkArea& now) {
            LineValues stored;
            stored.read(now);
            return stored == opened;
        }))
        return backTo(a, previous, browse);
    a.put("CUENTA", Value(v.cuenta));
    a.put("NOMBRE", Value(v.nombre));
    a.put("TC", Value(lineType(v.cuenta)));
    a.put("CTA3", Value(v.cta3));
    a.put("SBS", Value(v.sbs));
    a.unlock();
    a.commit();
    if (browse) browse->refresh();
}

void DELFB(app::Context& ctx, ui::Browse* browse, int format) {
    WorkArea& a = ctx.store.select(formatAlias(format));
    if (a.eof()) return;
    const std::string text = "Atención:\n¿ Está seguro de querer borrar este código ?\n\n" +
                             ui::text::fromTable(app::rtrim(a.text("CUENTA"))) + " " +
                             ui::text::fromTable(app::rtrim(a.text("NOMBRE")));
    if (!ui::yesNo(text, " ")) return;
    if (!store::REC_LOCK(ctx.store)) return;
    a.markDeleted();  // accounts linked to it then add to no line
    a.unlock();
    a.skip(-1);
    if (a.bof()) a.goTop();
    if (browse) browse->refresh();
}

void SEEKFB(app::Context& ctx, ui::Browse*, int format) {
    WorkArea& fb = ctx.store.select(formatAlias(format));
    fb.setOrder(1);
    ui::searchPrompt(ctx.store, fb, "Código", 4, true);
}

void LISTFB(app::Context& ctx, ui::Browse* browse, int format) {
    WorkArea& fb = ctx.store.select(formatAlias(format));
    const std::uint32_t keep = fb.recno();
    ctx.REPORTE("icfba", app::inFolder(ctx.RUTA, formatTable(format)), " ", " ", " ",
                app::inFolder(ctx.RUTA, formatIndex(format)));
    backTo(ctx.store.select(formatAlias(format)), keep, browse);
}

void XLS_FB(app::Context& ctx, ui::Browse*, int format) {
    WorkArea& fb = ctx.store.select(formatAlias(format));
    const int order = fb.order();
    fb.setOrder(0);  // the lines in the order they were added
    const std::vector<output::ExportColumn> cols = {
        output::fieldColumn("Codigo", "CUENTA"), output::fieldColumn("Nombre", "NOMBRE", 40),
        output::fieldColumn("formula", "CTA3"), output::fieldColumn("SBS", "SBS")};
    platform::Status st = output::exportTable(fb, app::host("FORMATO.xls"), cols, ctx.openDocument);
    fb.setOrder(order);
    if (!st) ui::alert(st.message(), "Atención");
}

// ---- the links of the chart

void A_PFB1(app::Context& ctx) {
    const int format = chooseFormat();
    WorkArea& plan = ctx.store.select("plan");
    plan.setOrder(1);
    plan.goTop();
    ui::MasterScreen s;
    s.dialog = "ARCHIVOI";
    s.caption = "INFORME";
    s.title = "ENLACE CON EL PLAN DE CUENTAS";
    s.area = &plan;
    const char* link = linkField(format);
    auto field = [&plan](const char* name) { return [&plan, name] { return Value(plan.text(name)); }; };
    s.columns = {
        {"Cuenta", field("CUENTA")},
        {"Nombre de la Cuenta", field("NOMBRE")},
        {"N", [&plan] { return Value(masters::levelLetter(plan.text("BD"))); }},
        {"T", field("RNF")},
        {"Formato", field(link)},
        {"Descripción", [&ctx, &plan, format, link] { return Value(formatLineName(ctx, format, plan.text(link))); }}};
    s.edit = [&ctx, format](bool) { EDITPFB1(ctx, nullptr, format); };
    s.search = [&ctx] { masters::SEEKPLAN(ctx, nullptr); };  // the chart's own search
    s.print = [&ctx, format] { LISTPFB1(ctx, nullptr, format); };
    s.exportXls = [&ctx, format] { XLS_EFB(ctx, nullptr, format); };
    ui::runMasterScreen(s);
}

void EDITPFB1(app::Context& ctx, ui::Browse* browse, int format) {
    WorkArea& plan = ctx.store.select("plan");
    if (plan.eof() || plan.text("BD") != "3") return;  // only movement accounts are linked
    const std::uint32_t row = plan.recno();
    const char* link = linkField(format);
    const std::string opened = plan.text(link);
    const std::string account = ui::text::fromTable(app::rtrim(plan.text("CUENTA")));
    std::string code = opened;
    code.resize(4, ' ');
    masters::LookupGlobals& g = masters::lookupGlobals(ctx);
    g.P_FB = formatLineName(ctx, format, code);

    ui::Dialog d("SELEIMP14", "ENLACE FORMATO");
    d.edit(178, "Código", ui::bindText(code, 4), "@!").Valid([&] {
        if (app::blank(code)) {
            d.setLabel(179, "");
            return true;
        }
        return masters::HELPFB(ctx, code, masters::LookupView{&d, 178, 179}, format == 1 ? "1" : "2");
    });
    d.label(179, ui::text::fromTable(g.P_FB));
    const char* const help[] = {"A = Activos",
                                "P = Pasivos y Patrimonio",
                                "N = Naturaleza",
                                "F = Función",
                                "R = Naturaleza y Funcion",
                                "El prefijo \"R\" se utiliza como un comodín para cuentas que se presentan en el "
                                "estado de resultado por Naturaleza y por Función"};
    for (int i = 0; i < 6; ++i) d.label(180 + i, help[i]);
    bool accepted = false;
    d.button(175, "OK", [&] {
        accepted = true;
        d.end(1);
    });
    d.initialFocus(178);
    ui::run(d);

    ctx.store.select("plan");
    if (!accepted) return backTo(plan, row, browse);
    plan.go(row);
    if (!store::REC_LOCK(ctx.store)) {
        ui::alert(
            "No se pudo bloquear la cuenta " + account + ": otra estación la está usando. El enlace no se guardó.",
            "Atención");
        return backTo(plan, row, browse);
    }
    if (plan.text(link) != opened) {
        plan.unlock();
        ui::alert("Otra estación cambió el enlace de la cuenta " + account +
                      " mientras se editaba. El enlace no se guardó; vuelva a abrirlo.",
                  "Atención");
        return backTo(plan, row, browse);
    }
    plan.put(link, Value(code));
    plan.unlock();
    plan.commit();
    backTo(plan, row, browse);
}

void LISTPFB1(app::Context& ctx, ui::Browse* browse, int format) {
    WorkArea& plan = ctx.store.select("plan");
    const std::uint32_t keep = plan.recno();
    ctx.REPORTE("icepc", app::inFolder(ctx.RUTA, "zdr_plan"), " ", " ", format == 1 ? "Formato Uno" : "Formato Dos",
                app::inFolder(ctx.RUTA, "plan1"));
    backTo(ctx.store.select("plan"), keep, browse);
}

void XLS_EFB(app::Context& ctx, ui::Browse*, int format) {
    WorkArea& plan = ctx.store.select("plan");
    const char* link = linkField(format);
    using output::ExportColumn;
    const std::vector<ExportColumn> cols = {
        output::fieldColumn("Cuenta", "CUENTA", 12),
        ExportColumn{"Nombre", 40, "",
                     [](WorkArea& a) -> std::optional<Value> {
                         const std::string bd = a.text("BD");
                         const std::string indent = bd == "2" ? "    " : bd == "3" ? "        " : "";
                         return Value(indent + app::rtrim(a.text("NOMBRE")));
                     }},
        ExportColumn{"N", 5, "",
                     [](WorkArea& a) -> std::optional<Value> { return Value(masters::levelLetter(a.text("BD"))); }},
        output::fieldColumn("T", "RNF", 5),
        output::fieldColumn("Formato", link, 5),
        ExportColumn{"Descripcion", 40, "", [&ctx, format, link](WorkArea& a) -> std::optional<Value> {
                         return Value(formatLineName(ctx, format, a.text(link)));
                     }}};
    platform::Status st = output::exportTable(plan, app::host("ENLACE.xls"), cols, ctx.openDocument);
    if (!st) ui::alert(st.message(), "Atención");
}

}  // namespace reports
