/*
 * Implements a dialog as a list of controls addressed by number, each paired with a runtime State
 * (edit buffer, enabled flag, typing marks) kept in a parallel vector keyed by id. The declaration
 * helpers all go through make and add. start loads every bound value through its picture into the
 * buffers, evaluates the WHEN rules and places the focus. The backend then reports what the user
 * did through type, moveFocus, press, choose, key, advance, clickRow and close. Leaving a field
 * goes through take, which parses the buffer back into the binding, runs VALID and re-evaluates
 * WHEN, keeping the focus on refusal; each change bumps revision_.
 */
#include "ui/dialog.h"

#include <algorithm>
#include <stdexcept>

#include "ui/keys.h"
#include "ui/text.h"

namespace ui {
namespace {

// Strips trailing spaces only, so fixed-width blank-padded text compares equal to its shorter
// form, e.g. "AB  " becomes "AB".
std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Compares radio codes: the types must match, text ignores trailing blanks so a width-padded
// binding "1 " matches an option code "1", and other values use Value equality.
bool sameCode(const store::Value& a, const store::Value& b) {
    if (a.type() != b.type()) return false;
    if (a.isText()) return trimRight(a.text()) == trimRight(b.text());
    return a == b;
}

}  // namespace

// ---------------------------------------------------------------- declaration

Control& Dialog::add(Control c) {
    // Every lookup returns the first control with a given id, so a second control with the same
    // number could never be reached.
    if (find(c.id)) throw std::logic_error("control " + std::to_string(c.id) + " declared twice in " + name_);
    controls_.push_back(std::move(c));
    // States grow in step with controls, one per control id. The returned reference points into
    // the vector, so it holds only until the next control is declared.
    states_.push_back({controls_.back().id, State{}});
    return controls_.back();
}

// Label, frame, button and browse controls get a default Binding, which load treats as unbound.
Control& Dialog::make(int id, ControlKind kind, std::string label, Binding value) {
    Control c;
    c.id = id;
    c.kind = kind;
    c.label = std::move(label);
    c.value = std::move(value);
    return add(std::move(c));
}

Control& Dialog::label(int id, std::string text) { return make(id, ControlKind::Label, std::move(text)); }

Control& Dialog::frame(int id, std::string text) { return make(id, ControlKind::Frame, std::move(text)); }

Control& Dialog::edit(int id, std::string label, Binding value, std::string picture) {
    Control& c = make(id, ControlKind::Edit, std::move(label), std::move(value));
    c.picture = std::move(picture);
    return c;
}

// A display is built as an edit and then made read-only, so it shares the picture handling of load
// and text but is never focused or taken.
Control& Dialog::display(int id, std::string label, Binding value, std::string picture) {
    Control& c = edit(id, std::move(label), std::move(value), std::move(picture));
    c.kind = ControlKind::Display;
    c.readOnly = true;
    return c;
}

// min and max are checked only when take reads a typed number back.
Control& Dialog::spinner(int id, std::string label, Binding value, int min, int max, std::string picture) {
    Control& c = edit(id, std::move(label), std::move(value), std::move(picture));
    c.kind = ControlKind::Spinner;
    c.min = min;
    c.max = max;
    return c;
}

// byText decides what the binding holds: the entry text converted by text::toTable, or its 1-based
// position (see choose and selected).
Control& Dialog::combo(int id, std::string label, std::vector<std::string> items, Binding value, bool byText) {
    Control& c = make(id, ControlKind::Combo, std::move(label), std::move(value));
    c.items = std::move(items);
    c.comboByText = byText;
    return c;
}

Control& Dialog::radio(int id, std::string label, std::vector<RadioOption> options, Binding value) {
    Control& c = make(id, ControlKind::Radio, std::move(label), std::move(value));
    c.options = std::move(options);
    return c;
}

Control& Dialog::check(int id, std::string label, Binding value) {
    return make(id, ControlKind::Check, std::move(label), std::move(value));
}

Control& Dialog::button(int id, std::string caption, std::function<void()> action) {
    Control& c = make(id, ControlKind::Button, std::move(caption));
    c.action = std::move(action);
    return c;
}

Control& Dialog::browse(int id, std::shared_ptr<Browse> b) {
    Control& c = make(id, ControlKind::Browse, {});
    c.browse = std::move(b);
    return c;
}

// ---------------------------------------------------------------- lookup

Control* Dialog::find(int id) {
    for (Control& c : controls_)
        if (c.id == id) return &c;
    return nullptr;
}

const Control* Dialog::find(int id) const {
    for (const Control& c : controls_)
        if (c.id == id) return &c;
    return nullptr;
}

// Option ids are not controls; this returns the radio group listing the option, casting back the
// const pointer found by option().
Control* Dialog::owner(int optionId) {
    const Control* group = nullptr;
    return option(optionId, &group) ? const_cast<Control*>(group) : nullptr;
}

// Falls back to the radio group when id names an option, so focus, show, setLabel or refresh on an
// option act on its group.
Control& Dialog::at(int id) {
    if (Control* c = find(id)) return *c;
    if (Control* g = owner(id)) return *g;
    throw std::out_of_range("el diálogo " + name_ + " no tiene el control " + std::to_string(id));
}

// Throws for ids without a State; option ids have none and must be mapped to their group first.
Dialog::State& Dialog::state(int id) {
    for (auto& [k, s] : states_)
        if (k == id) return s;
    throw std::out_of_range("el diálogo " + name_ + " no tiene el control " + std::to_string(id));
}

bool Dialog::edited(int id) const {
    const State* s = stateOf(id);
    return s && s->edited;
}

const Dialog::State* Dialog::stateOf(int id) const {
    for (const auto& [k, s] : states_)
        if (k == id) return &s;
    return nullptr;
}

// ---------------------------------------------------------------- values

void Dialog::load(Control& c) {
    // dirty is cleared because the buffer matches the binding again; edited is kept so it still
    // records typing since start.
    State& s = state(c.id);
    s.dirty = false;
    if (!c.value.bound()) return;
    // Only these kinds keep a text buffer; combos, radios and checks read their binding when
    // asked.
    if (c.kind == ControlKind::Edit || c.kind == ControlKind::Spinner || c.kind == ControlKind::Display) {
        store::Value v = c.value.get();
        std::string shown = Picture::parse(c.picture).display(v, c.value.width, c.value.decimals);
        // Text values pass through text::fromTable so the buffer holds UTF-8; numbers stay as the
        // picture formats them.
        s.buffer = v.isText() ? text::fromTable(shown) : shown;
    }
}

bool Dialog::take(Control& c) {
    // Reset first, so a field taken successfully reports 0 through refusedField.
    refused_ = 0;
    // Other kinds have no buffer and return at once, without running VALID or WHEN.
    if (c.kind != ControlKind::Edit && c.kind != ControlKind::Spinner) return true;
    State& s = state(c.id);
    // Read-only, disabled or unwritable fields skip the write-back but still run their VALID
    // below.
    if (!c.readOnly && c.value.set && enabled(c.id)) {
        Picture pic = Picture::parse(c.picture);
        store::Value v;
        if (c.value.type == store::Type::Char) {
            // Char text is filtered by the picture in table bytes and blank-padded to the binding
            // width, e.g. a filtered "AB" at width 5 is stored as "AB   ".
            std::string bytes = pic.filterText(text::toTable(s.buffer), c.value.width);
            bytes.resize(static_cast<std::size_t>(c.value.width), ' ');
            v = store::Value(bytes);
        } else {
            // A failed parse keeps the focus; its message becomes lastRefusal and revision bumps
            // so the backend shows it.
            Picture::Parsed p = pic.parseInput(s.buffer, c.value.type, c.value.width, c.value.decimals);
            if (!p.value) {
                refusal_ = p.error;
                refused_ = c.id;
                ++revision_;
                return false;
            }
            v = *p.value;
            if (c.kind == ControlKind::Spinner && v.isNum()) {
                // The arrows stop at the bounds; a number typed outside them is refused.
                long long n = v.num().toInt();
                // Example: with range 1 to 12, a typed 13 is refused with the range message, while
                // 12 is stored.
                if (n < c.min || n > c.max) {
                    refusal_ = "El valor debe estar entre " + std::to_string(c.min) + " y " + std::to_string(c.max);
                    refused_ = c.id;
                    ++revision_;
                    return false;
                }
            }
        }
        c.value.set(v);
        // Reloading rewrites the buffer in the picture's format, so the field shows what was
        // actually stored.
        load(c);
    }
    // Cleared before VALID so any text found afterwards came from refuse() during this call.
    refusal_.clear();
    if (c.valid && !c.valid()) {  // the VALID may have said why through refuse()
        refused_ = c.id;
        ++revision_;
        return false;
    }
    // Cleared again on acceptance, then WHEN is re-evaluated because the new value may enable or
    // disable other controls.
    refusal_.clear();
    evaluateWhen();
    return true;
}

// Controls without a WHEN keep their last enabled flag; revision bumps even when nothing changed.
void Dialog::evaluateWhen() {
    for (Control& c : controls_)
        if (c.when) state(c.id).enabled = c.when();
    ++revision_;
}

// Labels, frames and displays never take focus, nor does a read-only edit; a read-only spinner
// still can.
bool Dialog::focusable(const Control& c) const {
    if (!c.visible || !enabled(c.id)) return false;
    switch (c.kind) {
        case ControlKind::Label:
        case ControlKind::Frame:
        case ControlKind::Display: return false;
        default: return !(c.readOnly && c.kind == ControlKind::Edit);
    }
}

// ---------------------------------------------------------------- runtime

void Dialog::start() {
    // Resets the outcome and the refusal, so a dialog can be started again after it ended.
    ended_ = false;
    result_ = 0;
    refusal_.clear();
    refused_ = 0;
    for (Control& c : controls_) load(c);
    evaluateWhen();
    focus_ = 0;
    // The initial focus counts only when it names a focusable control (not an option); otherwise
    // the first focusable control in declaration order gets it, and focus_ stays 0 when none is.
    if (initialFocus_ && find(initialFocus_) && focusable(*find(initialFocus_))) focus_ = initialFocus_;
    for (const Control& c : controls_) {
        if (focus_) break;
        if (focusable(c)) focus_ = c.id;
    }
}

void Dialog::end(int result) {
    ended_ = true;
    result_ = result;
    ++revision_;
}

// Moves the focus without taking the field being left or checking focusability.
void Dialog::focus(int id) {
    Control& c = at(id);
    focus_ = c.id;
    ++revision_;
}

void Dialog::refresh(int id) {
    // Re-reading discards any typing in that field's buffer.
    load(at(id));
    evaluateWhen();
}

void Dialog::refreshAll() {
    for (Control& c : controls_) load(c);
    evaluateWhen();
}

void Dialog::show(int id, bool visible) {
    at(id).visible = visible;
    ++revision_;
}

void Dialog::setLabel(int id, std::string text) {
    at(id).label = std::move(text);
    ++revision_;
}

void Dialog::type(int id, std::string_view utf8) {
    Control& c = at(id);
    if (c.kind != ControlKind::Edit && c.kind != ControlKind::Spinner)
        throw std::logic_error("el control " + std::to_string(id) + " de " + name_ + " no es un campo de edición");
    // The field being left is taken first; it may refuse, or its new value may enable this one
    // through WHEN, which is why enabled is checked only afterwards.
    if (focus_ != c.id && !moveFocus(c.id)) return;  // leaving the previous field may enable this one
    if (!enabled(c.id) || c.readOnly || !c.visible) return;
    State& s = state(c.id);
    std::string t(utf8);
    // Char fields filter the typed text through the picture in table bytes and back to UTF-8;
    // other types keep the raw text until take parses it.
    if (c.value.type == store::Type::Char)
        t = text::fromTable(Picture::parse(c.picture).filterText(text::toTable(t), c.value.width));
    // The whole buffer is replaced, not appended to.
    s.buffer = t;
    s.dirty = true;
    s.edited = true;
    ++revision_;
}

bool Dialog::moveFocus(int id) {
    Control& target = at(id);
    // Moving to the control already focused succeeds without taking it.
    if (focus_ == target.id) return true;
    if (Control* current = find(focus_)) {
        // Marks that the field is left by a move, not by Escape, before its VALID runs.
        keys::setLastEscape(false);
        if (!take(*current)) return false;
    }
    // Judged after the take, so WHEN reflects the new value; if the target cannot take focus, it
    // stays on the field just taken, whose value is already written.
    if (!focusable(target)) return false;
    focus_ = target.id;
    ++revision_;
    return true;
}

// Takes the field being left before a click elsewhere acts: its VALID may refuse, and its
// new value may change what is enabled.
bool Dialog::leaveFor(int id) {
    Control* current = find(focus_);
    // Nothing to take when no control has focus or the target already has it.
    if (!current || current->id == id) return true;
    keys::setLastEscape(false);
    return take(*current);
}

bool Dialog::press(int id) {
    // For an option id: take the field being left, focus the group, store the matching option's
    // code, then run the group's action and re-evaluate WHEN.
    if (Control* group = owner(id)) {
        if (!leaveFor(group->id)) return false;
        if (!enabled(group->id) || !group->visible || !moveFocus(group->id)) return false;
        for (const RadioOption& o : group->options)
            if (o.id == id && group->value.set) group->value.set(o.code);
        if (group->action) group->action();
        evaluateWhen();
        return true;
    }
    Control& c = at(id);
    // Cancel buttons skip leaveFor, so the field being left is neither taken nor validated;
    // without an action they end the dialog with their own id.
    if (c.kind == ControlKind::Button && c.cancel) {
        if (!enabled(c.id) || !c.visible) return false;
        keys::setLastEscape(true);
        if (c.action) c.action();
        else end(c.id);
        return true;
    }
    // Any other press takes the field being left first; on refusal the press does nothing and
    // refusedField tells which field refused.
    if (!leaveFor(c.id)) return false;
    if (!enabled(c.id) || !c.visible) return false;
    switch (c.kind) {
        // A button takes no focus; without an action, pressing it ends the dialog with the button
        // id as result.
        case ControlKind::Button:
            if (c.action) c.action();
            else end(c.id);
            ++revision_;
            return true;
        case ControlKind::Check:
            if (!moveFocus(c.id)) return false;
            // Toggles the logic value read from the binding.
            if (c.value.set) c.value.set(store::Value(!c.value.get().logic()));
            if (c.action) c.action();
            evaluateWhen();
            return true;
        default: return moveFocus(c.id);
    }
}

bool Dialog::choose(int id, int index) {
    Control& c = at(id);
    // index is 0-based and checked before the focus moves; e.g. choose(id, 0) on a positional
    // combo stores 1.
    if (c.kind != ControlKind::Combo || index < 0 || index >= static_cast<int>(c.items.size())) return false;
    if (!moveFocus(c.id)) return false;
    if (c.value.set) {
        if (c.comboByText) c.value.set(store::Value(text::toTable(c.items[static_cast<std::size_t>(index)])));
        else c.value.set(store::Value(index + 1));
    }
    if (c.action) c.action();
    evaluateWhen();
    return true;
}

bool Dialog::key(int browseId, Key k, char32_t ch) {
    // Escape closes the dialog whatever browseId names.
    if (k == Key::Escape) return close();
    Control& c = at(browseId);
    if (c.kind != ControlKind::Browse || !c.browse) return false;
    if (!moveFocus(c.id)) return false;
    Browse& b = *c.browse;
    // The browse's own key handling runs first; only unused keys fall through to the navigation
    // moves.
    bool used = b.key(k, ch);
    if (!used) {
        switch (k) {
            case Key::Up: b.up(); break;
            case Key::Down: b.down(); break;
            case Key::PageUp: b.pageUp(); break;
            case Key::PageDown: b.pageDown(); break;
            case Key::Home: b.home(); break;
            case Key::End: b.end(); break;
            default: break;
        }
    }
    ++revision_;
    return true;
}

bool Dialog::advance(bool forward) {
    std::vector<int> chain;
    // The chain holds every control that could ever take focus, hidden or disabled included, in
    // declaration order; focusability is judged only after the take, so a WHEN changed by the new
    // value counts.
    for (const Control& c : controls_)
        if (c.kind != ControlKind::Label && c.kind != ControlKind::Frame && c.kind != ControlKind::Display)
            chain.push_back(c.id);
    if (chain.empty()) return true;
    if (Control* current = find(focus_)) {
        keys::setLastEscape(false);
        if (!take(*current)) return false;
    }
    const int n = static_cast<int>(chain.size());
    int pos = static_cast<int>(std::find(chain.begin(), chain.end(), focus_) - chain.begin());
    // With the focus outside the chain, the first step lands on the first entry going forward or
    // the last going back.
    if (pos == n) pos = forward ? -1 : n;
    for (int k = 1; k <= n; ++k) {
        // Wraps in both directions: with n = 4, pos = 0 and backward, ((0 - 1) % 4 + 4) % 4 = 3,
        // the last entry. If nothing is focusable, the focus stays and true is still returned.
        int id = chain[static_cast<std::size_t>(((pos + (forward ? k : -k)) % n + n) % n)];
        if (focusable(*find(id))) {
            focus_ = id;
            break;
        }
    }
    ++revision_;
    return true;
}

bool Dialog::clickRow(int browseId, int line) {
    Control& c = at(browseId);
    if (c.kind != ControlKind::Browse || !c.browse || !moveFocus(c.id)) return false;
    c.browse->visibleRows();  // places the current row on its line first
    c.browse->toLine(line);
    ++revision_;
    return true;
}

bool Dialog::close() {
    // Set before canClose runs so its code can tell the dialog is closing by Escape; the focused
    // field is not taken.
    keys::setLastEscape(true);
    if (canClose && !canClose()) return false;
    end(0);
    return true;
}

// ---------------------------------------------------------------- state

const RadioOption* Dialog::option(int id, const Control** group) const {
    // Searches every radio group in declaration order and returns the first option with this id;
    // group may be null when the caller only needs the option.
    for (const Control& c : controls_)
        if (c.kind == ControlKind::Radio)
            for (const RadioOption& o : c.options)
                if (o.id == id) {
                    if (group) *group = &c;
                    return &o;
                }
    return nullptr;
}

// A radio option answers for its group.
bool Dialog::enabled(int id) const {
    // Ids that are neither a control nor an option read as disabled.
    if (const State* s = stateOf(id)) return s->enabled;
    const Control* group = nullptr;
    return option(id, &group) && stateOf(group->id)->enabled;
}

bool Dialog::visible(int id) const {
    if (const Control* c = find(id)) return c->visible;
    const Control* group = nullptr;
    return option(id, &group) && group->visible;
}

std::string Dialog::text(int id) const {
    const Control* c = find(id);
    if (!c) {
        // An option id shows its caption; an unknown id shows an empty string.
        const RadioOption* o = option(id, nullptr);
        return o ? o->caption : std::string();
    }
    switch (c->kind) {
        case ControlKind::Edit:
        // The buffer is returned as typed, even before take reads it back.
        case ControlKind::Spinner: return stateOf(id)->buffer;
        case ControlKind::Display: {
            // An unbound display shows its label as static text; a bound one formats its binding
            // afresh on each call.
            if (!c->value.bound()) return c->label;
            store::Value v = c->value.get();
            std::string shown = Picture::parse(c->picture).display(v, c->value.width, c->value.decimals);
            return v.isText() ? text::fromTable(shown) : shown;
        }
        case ControlKind::Combo: {
            int i = selected(id);
            return i >= 0 ? c->items[static_cast<std::size_t>(i)] : std::string();
        }
        default: return c->label;
    }
}

int Dialog::selected(int id) const {
    const Control* c = find(id);
    if (!c || !c->value.bound()) return -1;
    store::Value v = c->value.get();
    if (c->kind == ControlKind::Combo) {
        if (c->comboByText) {
            // Text combos compare trimmed UTF-8 text, so a padded stored value still finds its
            // entry.
            std::string want = trimRight(text::fromTable(v.text()));
            for (std::size_t i = 0; i < c->items.size(); ++i)
                if (trimRight(c->items[i]) == want) return static_cast<int>(i);
            return -1;
        }
        // Non-numbers count as 0 and give -1; e.g. 3 with five items selects index 2, while 0 or 6
        // give -1.
        long long n = v.isNum() ? v.num().toInt() : 0;
        return n >= 1 && n <= static_cast<long long>(c->items.size()) ? static_cast<int>(n - 1) : -1;
    }
    if (c->kind == ControlKind::Radio) {
        // The first option whose code matches by sameCode wins.
        for (std::size_t i = 0; i < c->options.size(); ++i)
            if (sameCode(c->options[i].code, v)) return static_cast<int>(i);
    }
    return -1;
}

bool Dialog::checked(int id) const {
    const Control* c = find(id);
    return c && c->kind == ControlKind::Check && c->value.bound() && c->value.get().logic();
}

}  // namespace ui
