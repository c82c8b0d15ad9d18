#include "reports/statement_codes.h"

#include <utility>

#include "app/company.h"
#include "app/strings.h"
#include "store/store.h"
#include "ui/patterns.h"
#include "ui/text.h"

namespace reports {

namespace {
#include "reports/tabla34.inc"  // kStatementCodes: {code, name} pairs from data/sunat/tabla34.csv
}  // namespace

const std::vector<StatementCode>& statementCodes() {
    static const std::vector<StatementCode> all = [] {
        std::vector<StatementCode> v;
        for (const auto& [code, name] : kStatementCodes) v.push_back(StatementCode{code, name});
        return v;
    }();
    return all;
}

std::string statementCodeName(std::string_view code) {
    for (const StatementCode& c : statementCodes())
        if (c.code == code) return c.name;
    return {};
}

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

bool statementCodeKnown(std::string_view v) {
    if (!statementCodeName(v).empty()) return true;
    auto digits = [](std::string_view d) {
        return d.size() == 2 && d[0] >= '0' && d[0] <= '9' && d[1] >= '0' && d[1] <= '9';
    };
    if (v.size() != 6 || v[0] < '1' || v[0] > '5' || v[1] != 'D' || !digits(v.substr(2, 2))) return false;
    for (const StatementCode& c : statementCodes())
        if (c.code[0] == v[0]) return false;
    return digits(v.substr(4)) || v.substr(4) == "ST" || v.substr(4) == "0T";
}

}  // namespace reports
