#include "reports/statement_codes.h"

#include <utility>

#include "app/company.h"
#include "app/strings.h"
#include "store/store.h"
#include "ui/patterns.h"
#include "ui/text.h"

namespace reports {

bool pickStatementCode(app::Context& ctx, std::string& sbs) {
    const std::string typed = app::alltrim(sbs);
    if (typed.empty() || statementCodeKnown(typed)) return true;
    const std::string path = app::host(app::inFolder(ctx.TMPRUTA, "tmpsbs"));
    store::Store::createTable(path, {{"SBS", store::Type::Char, 6, 0}, {"NOMBRE", store::Type::Char, 120, 0}});
    store::WorkArea* tmp = ctx.store.use(path, "tmpsbs", false);
    if (!tmp) return false;
    const store::Field code = tmp->field("SBS"), name = tmp->field("NOMBRE");
    for (const StatementCode& c : statementCodes()) {
        tmp->appendBlank();
        tmp->put(code, store::Value(c.code));
        tmp->put(name, store::Value(ui::text::toTable(c.name)));
    }
    tmp->createIndex(app::host(app::inFolder(ctx.TMPRUTA, "tmpsbsx")), "SBS");
    tmp->seek(store::Value(typed), true);
    if (tmp->eof()) tmp->goTop();
    ui::Picker p;
    p.caption = "Tabla 34 - Rubros de los estados financieros";
    p.area = tmp;
    p.columns = {{"Código", [tmp, code] { return store::Value(std::string(tmp->text(code))); }},
                 {"Rubro", [tmp, name] { return store::Value(std::string(tmp->text(name))); }}};
    std::string taken;
    p.take = [&] { taken = std::string(tmp->text(code)); };
    const bool ok = ui::runPicker(p) && !taken.empty();
    ctx.store.close("tmpsbs");
    if (!ok) return false;
    taken.resize(sbs.size() < 6 ? 6 : sbs.size(), ' ');
    sbs = taken;
    return true;
}

}  // namespace reports
