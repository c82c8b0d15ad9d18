/*
 * Builds the shared screens on Dialog and Browse. Each run function declares a dialog with fixed
 * control numbers and a browse over a table work area, wires keys and buttons to the caller's
 * callbacks, moves the area to its first record and blocks in run until the dialog ends. Callbacks
 * that may change the table are followed by a browse refresh so the rows shown match the area. The
 * add helpers only declare controls into a dialog that the caller runs.
 */
#include "ui/patterns.h"

#include "ui/keys.h"
#include "ui/text.h"

namespace ui {
namespace {

std::shared_ptr<Browse> tableBrowse(store::WorkArea& area, std::vector<Column> columns) {
    return std::make_shared<Browse>(std::make_shared<TableSource>(area), std::move(columns));
}

// Reads and writes the referenced int, truncating the stored number through toInt; the int must
// outlive the dialog.
Binding intBinding(int& v) {
    return {store::Type::Num, 1, 0, [&v] { return store::Value(v); },
            [&v](const store::Value& x) { v = static_cast<int>(x.num().toInt()); }};
}

}  // namespace

void runMasterScreen(const MasterScreen& s) {
    Dialog d(s.dialog, s.caption);
    auto b = tableBrowse(*s.area, s.columns);
    Browse* br = b.get();
    // Refreshing after each callback shows the rows it added, changed or removed.
    auto after = [br] { br->refresh(); };
    d.label(172, s.title);
    d.browse(181, b);
    auto editNew = [&] {
        s.edit(true);
        after();
    };
    auto editCurrent = [&] {
        // Editing and removing are skipped on an empty table, so those callbacks are only called
        // with a current row.
        if (br->empty()) return;
        s.edit(false);
        after();
    };
    auto remove = [&] {
        if (br->empty()) return;
        s.remove();
        after();
    };
    // Returning false leaves the key to the browse's default moves; a key whose callback is absent
    // is left to them too.
    b->onKey = [&](Key k, char32_t) {
        switch (k) {
            case Key::Enter:
            case Key::DoubleClick:
                if (!s.edit) return false;
                editCurrent();
                return true;
            case Key::Insert:
                if (!s.edit) return false;
                editNew();
                return true;
            case Key::Delete:
                if (!s.remove) return false;
                remove();
                return true;
            default: return false;
        }
    };
    // An absent callback still gets its button, with a no-op action so pressing it does not end
    // the dialog, and a WHEN that keeps it disabled.
    auto button = [&](int id, const char* caption, std::function<void()> action, bool available) {
        Control& c = d.button(id, caption, available ? std::move(action) : std::function<void()>([] {}));
        c.When([available] { return available; });
    };
    button(170, "Añadir", editNew, static_cast<bool>(s.edit));
    button(171, "Borrar", remove, static_cast<bool>(s.remove));
    button(200, "Busc.", [&] { s.search(); after(); }, static_cast<bool>(s.search));
    button(210, "Impr.", [&] { s.print(); after(); }, static_cast<bool>(s.print));
    d.button(240, "Salir", [&d] { d.end(240); });
    button(127, "Exporta Excel", [&] { s.exportXls(); after(); }, static_cast<bool>(s.exportXls));
    // extend declares after the standard controls, so its ids must differ from theirs or add
    // throws.
    if (s.extend) s.extend(d);
    d.initialFocus(181);
    s.area->goTop();
    run(d);
}

bool searchPrompt(store::Store& st, store::WorkArea& area, const std::string& prompt, int width, bool upper) {
    // The setting is on the store, so later seeks elsewhere are soft as well.
    st.settings().softSeek = true;  // stays on
    std::string blank(static_cast<std::size_t>(width), ' ');
    // The prompt starts blank at the given width; an empty optional means the user cancelled.
    auto typed = backend().input("Buscar por", prompt, store::Value(blank), width, 0, upper ? "@!" : "");
    if (!typed) return false;
    std::string key = typed->isText() ? typed->text() : typed->toDisplay();
    // Padded or cut to width so the key matches the fixed-width index, e.g. "ABC" at width 6
    // becomes "ABC   ".
    key.resize(static_cast<std::size_t>(width), ' ');
    area.seek(store::Value(key));
    return true;
}

bool runPicker(const Picker& p) {
    Dialog d(kPickerDialog, p.caption);
    auto b = tableBrowse(*p.area, p.columns);
    Browse* br = b.get();
    std::string cadena;
    bool taken = false;
    b->onKey = [&](Key k, char32_t ch) {
        if (k == Key::Enter || k == Key::DoubleClick) {
            // Enter on an empty table is consumed without ending the picker.
            if (br->empty()) return true;
            if (p.take) p.take();
            taken = true;
            d.end(1);
            return true;
        }
        if (k == Key::Char) {
            // Each accepted character is upper-cased and appended, and the whole text is sought:
            // typing "a" then "b" seeks "A", then "AB".
            if (ch > 31 && static_cast<int>(ch) <= p.maxSearchKey) {
                cadena += text::upperTable(text::tableChar(ch));
                p.area->seek(store::Value(cadena));  // with the global soft-seek setting
                if (p.area->eof()) p.area->goBottom();  // nothing further: stay on the last row
                br->refresh();
            }
            return true;  // smaller codes, Backspace included, do nothing
        }
        return false;
    };
    d.browse(181, b);
    d.initialFocus(181);
    p.area->goTop();
    run(d);
    return taken;
}

void runConsultation(store::Store& st, const Consultation& s) {
    Dialog d(s.dialog, s.caption);
    auto b = tableBrowse(*s.area, s.columns);
    Browse* br = b.get();
    d.label(172, s.title);
    bool labelTaken = false;
    // A caption numbered 175 stands in for the label, which is then not declared, since add would
    // throw on the duplicate id.
    for (const auto& [id, text] : s.captions) labelTaken = labelTaken || id == 175;
    if (!labelTaken) {
        Control& label = d.label(175, s.label);
        if (s.label.empty()) label.Hidden();
    }
    // Captions paired with their totals, five pairs a row; the others one after another.
    const bool paired = !s.captions.empty() && s.captions.size() == s.totals.size();
    const int firstRow = 100;
    if (paired) {
        for (std::size_t k = 0; k < s.totals.size(); ++k) {
            // Rows start at 100, five pairs each: k = 7 goes on row 101, the second row.
            const int row = firstRow + static_cast<int>(k / 5);
            d.label(s.captions[k].first, s.captions[k].second).Row(row);
            const Total& t = s.totals[k];
            d.display(t.id, "", t.value, t.picture).Row(row);
        }
    } else {
        // Without matching counts no rows are set, so each control follows the previous one.
        for (const auto& [id, text] : s.captions) d.label(id, text);
        for (const Total& t : s.totals) d.display(t.id, "", t.value, t.picture);
    }
    d.browse(181, b);
    if (s.enter) {
        b->onKey = [&](Key k, char32_t) {
            if (k != Key::Enter && k != Key::DoubleClick) return false;
            if (!br->empty()) s.enter();
            // Refreshed even when the table is empty and nothing ran.
            br->refresh();
            return true;
        };
    }
    auto button = [&](int id, const char* caption, const std::function<void()>& action) {
        // A present action is wrapped to refresh the browse afterwards; an absent one gets a no-op
        // and a WHEN that keeps the button disabled.
        d.button(id, caption, action ? std::function<void()>([&, action] { action(); br->refresh(); })
                                     : std::function<void()>([] {}))
            .When([has = static_cast<bool>(action)] { return has; });
    };
    button(127, "Exporta Excel", s.exportXls);
    button(210, "Impr.", s.print);
    d.button(240, "Salir", [&d] { d.end(240); });
    d.initialFocus(181);
    s.area->goTop();
    // Read before the screen runs and used afterwards to close that same area.
    std::string alias = s.area->alias();
    run(d);
    if (s.closeAreaOnExit) st.close(alias);
}

void addCurrency(Dialog& d, int groupId, int localId, int dollarsId, int& currency) {
    // The group stores 1 for local currency and 2 for dollars into the referenced int.
    d.radio(groupId, "Moneda", {{localId, "Local", store::Value(1)}, {dollarsId, "Dólares", store::Value(2)}},
            intBinding(currency))
        .Group("Moneda");
}

void addPeriod(Dialog& d, int groupId, int monthlyId, int cumulativeId, int& ma) {
    d.radio(groupId, "Periodo", {{monthlyId, "Mensual", store::Value(1)}, {cumulativeId, "Acumulado", store::Value(2)}},
            intBinding(ma))
        .Group("Periodo");
}

void addAcceptCancel(Dialog& d, std::function<void()> accept) {
    d.button(175, "OK", [&d, accept = std::move(accept)] {
        if (accept) accept();
        // accept may end the dialog itself; only otherwise does OK end it with 175.
        if (!d.ended()) d.end(175);
    });
    // Marked cancel, so pressing it skips taking the focused field and, having no action, ends the
    // dialog with 176.
    d.button(176, "Cancela").cancel = true;
}

}  // namespace ui
