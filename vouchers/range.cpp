#include "vouchers/range.h"

#include "app/strings.h"
#include "masters/origins.h"
#include "ui/backend.h"
#include "ui/binding.h"
#include "ui/dialog.h"
#include "ui/text.h"

namespace vouchers {

std::optional<VoucherRange> askRange(app::Context& ctx, const std::string& dialog, const std::string& caption,
                                     int fromId, const std::function<bool()>& confirm) {
    // The origin list, the first origin preselected ("Sin Datos" without origins).
    const std::vector<std::string> entries = masters::LLENATO(ctx);
    std::vector<std::string> items;
    for (const std::string& e : entries) items.push_back(ui::text::fromTable(e));
    int chosen = entries.size() > 1 ? 2 : 1;
    VoucherRange r;
    const char* const reversed = "\"Hasta\" no puede ser menor que \"Desde\".";

    ui::Dialog d(dialog, caption);
    d.combo(178, "Origen", items, ui::bindInt(chosen, 3));
    d.edit(fromId, "Desde", ui::bindInt(r.from, 4), "9999");
    d.edit(177, "Hasta", ui::bindInt(r.to, 4), "9999").Valid([&] {
        if (r.to >= r.from) return true;
        d.refuse(reversed);
        return false;
    });
    bool accepted = false;
    d.button(175, "OK", [&] {
        if (r.to < r.from) {
            ui::alert(reversed, "Atención");
            return;
        }
        accepted = !confirm || confirm();
        d.end(1);
    });
    d.button(176, "Cancela").cancel = true;
    d.initialFocus(178);
    ui::run(d);

    r.origin = entries[static_cast<std::size_t>(chosen - 1)].substr(0, 2);
    r.origin.resize(2, ' ');
    if (!accepted || app::alltrim(r.origin).empty() || r.from == 0) return std::nullopt;
    return r;
}

}  // namespace vouchers
