#include "vouchers/documents.h"

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/company.h"
#include "app/strings.h"
#include "masters/lookups.h"
#include "store/keep_current.h"
#include "store/store.h"
#include "ui/backend.h"
#include "ui/binding.h"
#include "ui/browse.h"
#include "ui/dialog.h"
#include "ui/keys.h"
#include "ui/text.h"
#include "vouchers/entry.h"
#include "vouchers/posting.h"

namespace vouchers {

namespace {

using app::blank;

using store::Decimal;
using store::Value;
using store::WorkArea;

// The document data both dialogs edit, taken from the carried data and given back on accept.
struct Document {
    std::string doc, numero, rut, rtdoc, rnumero;
    store::Date fechad, fechav, rfecha;

    static Document carried(const app::VoucherGlobals& g) {
        return {app::padded(g.CDOC, 2),
                app::padded(g.CNUMERO, 20),
                app::padded(g.CRUT, 11),
                app::padded(g.CRTDOC, 2),
                app::padded(g.CRNUMERO, 20),
                g.CFECHAD,
                g.CFECHAV,
                g.CRFECHA};
    }
    void carry(app::VoucherGlobals& g) const {
        g.CDOC = doc;
        g.CNUMERO = numero;
        g.CFECHAD = fechad;
        g.CFECHAV = fechav;
        g.CRUT = rut;
        g.CRTDOC = rtdoc;
        g.CRNUMERO = rnumero;
        g.CRFECHA = rfecha;
    }
};

// The business name of a counterparty, for the name label 202 (blank when it is not found).
std::string counterpartyName(app::Context& ctx, const std::string& rut) {
    if (blank(rut) || !ctx.store.find("pc")) return {};
    return ctx.store.in("pc", [&](WorkArea& pc) -> std::string {
        KeepCursor keep(pc);
        pc.clearScopes();
        pc.setOrder(1);
        return pc.seek(Value(app::padded(rut, 11)), false) ? ui::text::fromTable(app::alltrim(pc.text("RS")))
                                                           : std::string();
    });
}

// On accepting: a document account's line needs its counterparty (said, the focus on it).
bool counterpartyGiven(ui::Dialog& d, bool required, const std::string& rut, const std::string& cuenta) {
    if (!required || !blank(rut)) return true;
    ui::alert("Debe ingresar el código del proveedor / cliente: la cuenta " +
                  ui::text::fromTable(app::alltrim(cuenta)) + " se controla por documentos.",
              "Atención");
    d.focus(116);
    return false;
}

// The counterparty field 116 with its name in 202: blank (refused on a document account) or a
// counterparty the lookup accepts, "*" adding a new one.
void counterpartyField(app::Context& ctx, ui::Dialog& d, std::string& rut, bool required) {
    d.edit(116, "Código:", ui::bindText(rut, 11)).Valid([&ctx, &d, &rut, required] {
        if (blank(rut)) {
            d.setLabel(202, "");
            if (!required || ui::keys::lastEscape()) return true;
            d.refuse("Debe ingresar el código del proveedor / cliente");
            return false;
        }
        return masters::HELPRUCN(ctx, rut, masters::LookupView{&d, 116, 202});
    });
    d.label(202, counterpartyName(ctx, rut));
}

// The document type field: a type the lookup accepts.
void documentTypeField(app::Context& ctx, ui::Dialog& d, int id, const std::string& label, std::string& doc) {
    d.edit(id, label, ui::bindText(doc, 2), "!!").Valid([&ctx, &d, &doc, id] {
        if (ui::keys::lastEscape()) return true;
        return masters::HELPTD2(ctx, doc, masters::LookupView{&d, id, 0});
    });
}

// Accept 175 and cancel 176; accept closes only when `check` holds (it tells why not).
void acceptCancel(ui::Dialog& d, bool& accepted, std::function<bool()> check) {
    d.button(175, "OK", [&d, &accepted, check = std::move(check)] {
        if (!check()) return;
        accepted = true;
        d.end(175);
    });
    d.button(176, "Cancela");
    d.at(176).cancel = true;
}

// The open work table tmpldg of the picker, emptied; nullptr (said) when another session of the
// program holds it.
WorkArea* openPickerTable(app::Context& ctx) {
    const std::string path = app::host(app::inFolder(ctx.TMPRUTA, "tmpldg"));
    WorkArea* t = nullptr;
    try {
        t = ctx.store.use(path, "tmpldg", false);
    } catch (const store::StoreError& e) {
        ui::alert(std::string("No se pudo abrir la tabla de trabajo tmpldg: ") + e.what(), "Atención");
        return nullptr;
    }
    if (!t) {
        ui::alert(
            "La tabla de trabajo tmpldg está en uso por otra sesión del "
            "programa en este equipo. Intente "
            "nuevamente cuando esa sesión la deje.",
            "Atención");
        return nullptr;
    }
    t->zap();
    return t;
}

}  // namespace

bool PDD(app::Context& ctx, const std::string& cuenta) {
    store::KeepCurrent current(ctx.store);
    app::VoucherGlobals& g = ctx.voucher;
    const std::string kind = accountKind(ctx, cuenta);
    Document v = Document::carried(g);
    if (kind == "B") v.fechad = v.fechav = g.CFECHA;

    ui::Dialog d("DATOSDOC", "DOCUMENTO");
    documentTypeField(ctx, d, 180, "Documento", v.doc);
    d.at(180).Row(0);
    d.edit(179, "Serie-Número", ui::bindText(v.numero, 20)).Row(1);
    d.edit(177, "Fecha del Documento", ui::bindDate(v.fechad)).Row(2);
    d.edit(181, "Fecha de Vencimiento", ui::bindDate(v.fechav)).Row(3);
    counterpartyField(ctx, d, v.rut, kind == "S");
    d.at(116).Row(4);
    d.at(202).Row(4);
    d.edit(119, "TDoc:", ui::bindText(v.rtdoc, 2)).Row(5).Group("Referencia");
    d.edit(121, "Número:", ui::bindText(v.rnumero, 20)).Row(5).Group("Referencia");
    d.edit(133, "Fecha:", ui::bindDate(v.rfecha)).Row(5).Group("Referencia");
    bool accepted = false;
    acceptCancel(d, accepted, [&] { return counterpartyGiven(d, kind == "S", v.rut, cuenta); });
    d.at(175).Row(6);
    d.at(176).Row(6);
    ui::run(d);
    if (!accepted) return false;
    v.carry(g);
    return true;
}

std::optional<std::string> DRUT(app::Context& ctx) {
    store::KeepCurrent current(ctx.store);
    std::string rut(11, ' ');
    ui::Dialog d("DATORUT", "PROVEEDOR / CLIENTE");
    d.edit(116, "Código", ui::bindText(rut, 11)).Row(0).Valid([&] {
        if (ui::keys::lastEscape()) return true;
        if (blank(rut)) {
            d.setLabel(202, "");
            d.refuse("Debe ingresar el código del proveedor / cliente");
            return false;
        }
        return masters::HELPRUC(ctx, rut, masters::LookupView{&d, 116, 202});
    });
    d.label(202, "").Row(0);
    bool taken = false;
    d.button(175, "OK", [&] {
         taken = true;  // the field was taken and accepted before the press
         d.end(175);
     }).Row(1);
    ui::run(d);
    if (!taken) return std::nullopt;
    return rut;
}

bool PDP(app::Context& ctx, const std::string& cuenta) {
    store::KeepCurrent current(ctx.store);
    app::VoucherGlobals& g = ctx.voucher;
    WorkArea* ldg = openPickerTable(ctx);
    if (!ldg) return false;
    struct CloseTable {
        store::Store& s;
        ~CloseTable() {
            if (s.find("tmpldg")) s.close("tmpldg");
        }
    } closing{ctx.store};

    std::optional<std::string> rut = DRUT(ctx);
    if (!rut) return false;

    // Each line of the counterparty's open documents on the account, in the order's key order.
    const std::string account = app::padded(cuenta, 10), who = app::padded(*rut, 11);
    ctx.store.in("vou", [&](WorkArea& vou) {
        KeepCursor keep(vou);
        vou.clearScopes();
        vou.setOrder(kOrderOpen);
        for (vou.seek(Value(account + who), true); !vou.eof(); vou.skip()) {
            if (vou.text("CUENTA") != account || vou.text("RUT") != who) break;
            ldg->appendBlank();
            for (const char* f : {"MESV", "FECHAV", "FECHAD", "RUT", "DOC", "NUMERO", "DEBE", "HABER", "MONEDA"})
                ldg->put(f, vou.get(f));
        }
    });
    ldg->commit();
    ldg->goTop();

    WorkArea& t = *ldg;
    auto text = [&t](const char* f) { return [&t, f] { return Value(t.text(f)); }; };
    std::vector<ui::Column> columns = {
        {"Mes", text("MESV")},
        {"Venc.", [&t] { return Value(t.date("FECHAV")); }, "99/99/9999"},
        {"Doc", text("DOC")},
        {"Número", text("NUMERO")},
        {"Monto", [&t] { return Value(t.num("DEBE") - t.num("HABER")); }, amountPicture(ctx), ui::Align::Right},
        {"M", text("MONEDA")},
        {"F.Doc", [&t] { return Value(t.date("FECHAD")); }, "99/99/9999"},
    };
    auto browse = std::make_shared<ui::Browse>(std::make_shared<ui::TableSource>(t), columns);
    ui::Dialog d("CANCELA", "CANCELACION DE DOCUMENTOS");
    d.label(202, counterpartyName(ctx, *rut)).Row(0);
    d.browse(181, browse).Row(1);
    bool chosen = false;
    browse->onKey = [&](ui::Key k, char32_t) {
        if (k != ui::Key::Enter && k != ui::Key::DoubleClick) return false;
        if (t.eof()) return true;
        g.CDOC = t.text("DOC");
        g.CNUMERO = t.text("NUMERO");
        g.CFECHAD = t.date("FECHAD");
        g.CFECHAV = t.date("FECHAV");
        g.CRUT = t.text("RUT");
        chosen = true;
        d.end(181);
        return true;
    };
    d.initialFocus(181);
    ui::run(d);
    return chosen;
}

bool PDL(app::Context& ctx, char kind, const std::string& tl, const std::string& cuenta, std::uint32_t editing) {
    store::KeepCurrent current(ctx.store);
    app::VoucherGlobals& g = ctx.voucher;
    const bool documentAccount = accountKind(ctx, cuenta) == "S";
    const std::string t = app::padded(tl, 1);

    // The values the dialog edits, taken from the carried data.
    Document v = Document::carried(g);
    std::array<Decimal, 9> neto;  // NETO .. NETO9
    for (int n = 1; n <= 9; ++n) neto[static_cast<std::size_t>(n - 1)] = g.CNETON(n);
    Decimal igv = g.CIGV, rmonto = g.CRMONTO, rigv = g.CRIGV;

    const std::vector<std::string> books = {"  Sin Libro", "C Libro Compras", "V Libro Ventas", "H Libro Honorarios",
                                            "R Libro de Retenciones"};
    int book = 1;
    for (std::size_t i = 0; i < books.size(); ++i)
        if (books[i][0] == t[0]) {
            book = static_cast<int>(i) + 1;
            break;
        }

    // The labels by book kind.
    std::string var2, var3;
    Decimal pimp4;
    if (WorkArea* var = ctx.store.find("var")) {
        if (var->eof()) var->goTop();
        var2 = ui::text::fromTable(var->text("VAR2"));
        var3 = ui::text::fromTable(var->text("VAR3"));
        pimp4 = var->num("PIMP4");
    }
    char rate[8];
    std::snprintf(rate, sizeof rate, "%2lld", static_cast<long long>((pimp4 * 100).rounded(0).toInt()));
    auto by = [kind](const char* purchases, const char* sales, const char* fees,
                     const char* retentions) -> std::string {
        switch (kind) {
            case 'C':
                return purchases;
            case 'V':
                return sales;
            case 'H':
                return fees;
            case 'R':
                return retentions;
            default:
                return "";
        }
    };
    const bool notR = kind != 'R', notHR = kind != 'H' && kind != 'R', notV = t != "V";
    auto when = [](bool on) { return [on] { return on; }; };

    ui::Dialog d("DATOSLIBRO", "DATOS DEL DOCUMENTO PARA LOS LIBROS");
    d.combo(178, "Libro", books, ui::bindInt(book, 1)).Row(0);
    documentTypeField(ctx, d, 180, "T.Doc", v.doc);
    d.at(180).Row(1);
    d.edit(118, "Serie-Número", ui::bindText(v.numero, 20)).Row(1);
    d.edit(177, "Fecha Doc. :", ui::bindDate(v.fechad)).Row(2);
    d.edit(117, "Fecha Venc.:", ui::bindDate(v.fechav)).Row(2);
    counterpartyField(ctx, d, v.rut, documentAccount);
    d.at(116).Row(3);
    d.at(202).Row(3);
    const std::string amounts = amountPicture(ctx);
    struct Amount {
        int label, field;
        std::string caption;
        Decimal* value;
        bool enabled;
    };
    const Amount fields[] = {
        {186, 181, by("B.I.O.G. y de Expor.", "B.I.O.G.", "Pago", "PAGO"), &neto[0], true},
        {189, 184, kind == 'H' ? var3 : by("B.I.O.G de Exp. o no Grav.", "Valor de Expor. ", "", ""), &neto[1], notR},
        {188, 183, kind == 'H' ? std::string("Ret.") + rate + "%" : by("I.G.V.", "", "", ""), &neto[2], notR && notV},
        {205, 185, by("I.G.V.", "", "", ""), &neto[3], notHR && notV},
        {129, 130, by("A.G. sin Der. a Credito Fiscal", "", "", ""), &neto[4], notHR && notV},
        {124, 126, by("Adqui.no Gravadas", "Imp. Exo. e Inafecto", "", ""), &neto[5], notHR},
        {127, 128, by("Otros Tributos", "Otros Tributos", "", ""), &neto[6], notHR},
        {123, 125, by("I.S.C.", "I.S.C.", "", ""), &neto[7], notHR},
        {187, 182, kind == 'H' ? var2 : by("I.G.V.", "I.G.V.", "", "IMP.RET."), &igv, true},
    };
    int row = 4;
    for (const Amount& a : fields) {
        d.label(a.label, a.caption).Row(row);
        d.edit(a.field, "", ui::bindNum(*a.value, 17, 2), amounts).Row(row).When(when(a.enabled));
        ++row;
    }
    d.edit(119, "TDoc:", ui::bindText(v.rtdoc, 2)).Row(row).Group("Doc. Ref / SPOT");
    d.edit(121, "Número:", ui::bindText(v.rnumero, 20)).Row(row).Group("Doc. Ref / SPOT");
    d.edit(133, "Fecha:", ui::bindDate(v.rfecha)).Row(row).Group("Doc. Ref / SPOT");
    ++row;
    d.edit(132, "Monto 1:", ui::bindNum(rmonto, 17, 2), amounts).Row(row).Group("Doc. Ref / SPOT");
    d.edit(122, "Monto 2:", ui::bindNum(rigv, 17, 2), amounts).Row(row).Group("Doc. Ref / SPOT");
    bool accepted = false;
    acceptCancel(d, accepted, [&] { return counterpartyGiven(d, documentAccount, v.rut, cuenta); });
    d.at(175).Row(row + 1);
    d.at(176).Row(row + 1);
    d.initialFocus(178);
    ui::run(d);
    if (!accepted) return false;

    v.carry(g);
    for (int n = 1; n <= 8; ++n) g.CNETON(n) = neto[static_cast<std::size_t>(n - 1)];  // NETO9 passes through
    g.CIGV = igv;
    g.CRMONTO = rmonto;
    g.CRIGV = rigv;
    g.CTL = books[static_cast<std::size_t>(book >= 1 && book <= 5 ? book - 1 : 0)].substr(0, 1);

    // A document of this account, counterparty and number already in a book is warned about; the
    // line being edited is not a duplicate of itself.
    if (inBooks(ctx, DocumentKey{cuenta, v.rut, v.doc, v.numero}, editing, false))
        ui::choice("DOCUMENTO DUPLICADO EN LIBROS", "Attention", {"OK"});
    return true;
}

bool inBooks(app::Context& ctx, const DocumentKey& key, std::uint32_t passOver, bool sameType) {
    return ctx.store.in("vou", [&](WorkArea& vou) {
        KeepCursor keep(vou);
        vou.clearScopes();
        vou.setOrder(kOrderGroup);
        for (vou.seek(Value(key.text()), true); !vou.eof(); vou.skip()) {
            const DocumentKey at = DocumentKey::of(vou);
            if (app::padded(at.cuenta, 10) != app::padded(key.cuenta, 10) ||
                app::padded(at.rut, 11) != app::padded(key.rut, 11) ||
                app::padded(at.numero, 20) != app::padded(key.numero, 20) ||
                (sameType && app::padded(at.doc, 2) != app::padded(key.doc, 2)))
                break;
            if (vou.recno() != passOver && !blank(vou.text("TL"))) return true;
        }
        return false;
    });
}

}  // namespace vouchers
