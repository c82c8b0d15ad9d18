#include "vouchers/entry.h"

#include <functional>
#include <memory>

#include "app/month.h"
#include "app/strings.h"
#include "masters/origins.h"
#include "store/store.h"
#include "ui/backend.h"
#include "ui/binding.h"
#include "ui/browse.h"
#include "ui/text.h"
#include "vouchers/assistant.h"
#include "vouchers/import.h"
#include "vouchers/line_dialog.h"
#include "vouchers/posting.h"
#include "vouchers/printing.h"

namespace vouchers {

namespace {

using app::blank;

using platform::Status;
using store::Decimal;
using store::Value;
using store::WorkArea;

// The key no line has: the browse of the selection state is empty.
const char* const kNoVoucher = "00000000";


std::string ratePicture(const app::Context& ctx) { return ctx.CDIGITO7.empty() ? "99.999" : ctx.CDIGITO7; }

// A text of the parameter record (blank when it is not open).
std::string parameter(app::Context& ctx, const char* field) {
    WorkArea* var = ctx.store.find("var");
    if (!var || !var->findField(field)) return {};
    if (var->eof()) var->goTop();
    return var->text(field);
}

// Restricts order 1 of the voucher lines to one key and goes to its first line.
void restrictTo(WorkArea& vou, const std::string& key) {
    vou.setOrder(kOrderVoucher);
    vou.setScopeTop(Value(key));
    vou.setScopeBottom(Value(key));
    vou.goTop();
}

std::string monthName(const app::Context& ctx) { return app::alltrim(ctx.MES); }

}  // namespace

std::string chosenOrigin(const app::Context& ctx) {
    if (ctx.CTO < 1 || ctx.CTO > static_cast<int>(ctx.ARRTO.size())) return "  ";
    std::string code = ctx.ARRTO[static_cast<std::size_t>(ctx.CTO - 1)].substr(0, 2);
    code.resize(2, ' ');
    return code;
}

bool voucherHasLines(app::Context& ctx, const std::string& key) {
    return ctx.store.in("vou", [&](WorkArea& vou) {
        KeepCursor keep(vou);
        vou.clearScopes();
        vou.setOrder(kOrderVoucher);
        return vou.seek(Value(key), false) && !vou.eof();
    });
}

bool CUALNUM(app::Context& ctx, const std::string& origin, ui::Dialog* dialog, int field) {
    app::VoucherGlobals& g = ctx.voucher;
    int counter = -1;
    if (!blank(origin)) {
        counter = ctx.store.in("to", [&](WorkArea& to) {
            KeepCursor keep(to);
            to.clearScopes();
            to.setOrder(1);
            if (!to.seek(Value(origin), false)) return -1;
            return static_cast<int>(to.num(app::workingField(ctx, "NUMERO")).toInt());
        });
    }
    if (counter < 0) {
        g.NCOMP = g.NCOMP2 = 0;  // no origin: no number to propose
    } else if (counter >= kLastVoucherNumber) {
        g.NCOMP = g.NCOMP2 = 0;
        ui::alert("El origen " + ui::text::fromTable(app::alltrim(origin)) + " ya usó el último número (" +
                      std::to_string(kLastVoucherNumber) + ") del mes de " + monthName(ctx) +
                      ". Solo puede abrir un voucher existente escribiendo su número.",
                  "Atención");
    } else {
        g.NCOMP = g.NCOMP2 = counter + 1;
    }
    if (dialog && field) {
        dialog->refresh(field);
        dialog->focus(field);
    }
    return true;
}

bool VOUCHER(app::Context& ctx, int number) {
    app::VoucherGlobals& g = ctx.voucher;
    const std::string key = voucherKey(ctx.W_MMES, chosenOrigin(ctx), number);
    WorkArea& vou = ctx.store.area("vou");
    restrictTo(vou, key);
    setTotals(g, VoucherTotals{});
    if (!vou.eof()) {
        g.CFECHA = vou.date("FECHA");
        g.CGLOSA = vou.text("GLOSA");
        setTotals(g, voucherTotals(ctx, key));
    }
    vou.goTop();
    return true;
}

store::Decimal TCAMBIO(app::Context& ctx, const store::Date& date) {
    app::VoucherGlobals& g = ctx.voucher;
    g.NTC = g.MTC1 = g.MTC2 = Decimal(1);
    if (!ctx.store.find("tc")) return g.NTC;
    ctx.store.in("tc", [&](WorkArea& tc) {
        KeepCursor keep(tc);
        tc.clearScopes();
        tc.setOrder(1);
        if (!tc.seek(Value(date), false)) return;
        g.NTC = g.MTC1 = tc.num("TV");
        g.MTC2 = tc.num("TC");
    });
    if (ctx.store.find("vou")) ctx.store.select("vou");  // the voucher lines stay the current table
    return g.NTC;
}

bool TCAMBIO2(app::Context& ctx, const store::Date& date) {
    TCAMBIO(ctx, date);
    return true;
}

bool dateFitsMonth(const app::Context& ctx, const store::Date& date) {
    if (date.isEmpty()) return false;
    int wanted = ctx.W_MMES == "00" ? 1 : ctx.W_MMES == "13" ? 12 : std::stoi(ctx.W_MMES);
    return date.month() == wanted;
}

bool dateFits(const app::Context& ctx, const store::Date& date) {
    return dateFitsMonth(ctx, date) && std::to_string(date.year()) == app::alltrim(ctx.NOMCIA4);
}

platform::Result<int> reserveNumber(app::Context& ctx, const std::string& origin,
                                    const std::function<Status(int)>& underLock) {
    const std::string field = app::workingField(ctx, "NUMERO");
    const std::string shown = ui::text::fromTable(app::alltrim(origin));
    return ctx.store.in("to", [&](WorkArea& to) -> platform::Result<int> {
        KeepCursor keep(to);
        to.clearScopes();
        to.setOrder(1);
        if (blank(origin) || !to.seek(Value(origin), false))
            return Status::failure("El origen " + shown + " no existe: no se tomó un número de voucher.");
        // The screen's waiting form: the user may stop waiting for another workstation.
        if (!store::REC_LOCK(ctx.store))
            return Status::failure("No se pudo bloquear el origen " + shown +
                                   ": no se tomó un número de voucher. Intente nuevamente.");
        keep.wrote(to.recno());
        // Under the lock the counter is the one every workstation sees. A number above it that
        // already has lines (typed by someone) is passed over, never joined.
        int number = static_cast<int>(to.num(field).toInt()) + 1;
        while (number <= kLastVoucherNumber && voucherHasLines(ctx, voucherKey(ctx.W_MMES, origin, number))) ++number;
        if (number > kLastVoucherNumber) {
            to.unlock();
            return Status::failure("El origen " + shown + " ya usó el último número (" +
                                   std::to_string(kLastVoucherNumber) + ") del mes de " + monthName(ctx) +
                                   ": no se tomó un número de voucher.");
        }
        if (underLock) {
            // A failure stores no counter: a voucher it left with lines is passed over by the
            // next reservation all the same.
            if (Status s = underLock(number); !s) {
                to.unlock();
                return s;
            }
        }
        try {
            to.put(field, Value(number));
            to.unlock();
        } catch (const store::StoreError& e) {
            try {
                to.unlock();  // the refused write is dropped: only the lock is let go
            } catch (const store::StoreError&) {
            }
            return Status::failure("No se pudo guardar el número del origen " + shown + ": " + e.what());
        }
        return number;
    });
}

void P_VOU(app::Context& ctx) {
    app::VoucherGlobals& g = ctx.voucher;
    // The screen's globals start afresh (the rates of today are proposed by the selection state
    // below), and so do the document dates and payment method the lookups share with it.
    g = app::VoucherGlobals{};
    g.CFECHA = app::today();
    ctx.lookups.WFECHAD = ctx.lookups.WFECHAV = app::today();
    ctx.lookups.W_MPAGO = std::string(3, ' ');

    // The origin list, the first origin preselected ("Sin Datos" when there is none).
    WorkArea& to = ctx.store.area("to");
    to.clearScopes();
    to.setOrder(1);
    masters::LLENATO(ctx);
    ctx.CTO = 1;
    if (!to.eof()) {
        const std::string first = to.text("TOV");
        for (std::size_t i = 1; i < ctx.ARRTO.size(); ++i)
            if (ctx.ARRTO[i].compare(0, first.size(), first) == 0) {
                ctx.CTO = static_cast<int>(i) + 1;
                break;
            }
    }
    std::vector<std::string> origins;
    for (const std::string& o : ctx.ARRTO) origins.push_back(ui::text::fromTable(o));
    const std::string assisted[] = {parameter(ctx, "ORIGEN1"), parameter(ctx, "ORIGEN2"), parameter(ctx, "ORIGEN3"),
                                    "50"};
    // The origins the import of electronic documents writes: the purchases and the sales one.
    const std::string imported[] = {parameter(ctx, "ORIGEN1"), parameter(ctx, "ORIGEN2")};

    ctx.store.area("plan").setOrder(1);
    ctx.store.area("pc").setOrder(1);
    WorkArea& plan = ctx.store.area("plan");
    WorkArea& pc = ctx.store.area("pc");
    WorkArea& vou = ctx.store.select("vou");
    vou.clearScopes();
    vou.setOrder(kOrderVoucher);
    vou.setRelation("plan", "cuenta");
    vou.setRelation("pc", "rut");

    const std::string amounts = amountPicture(ctx);
    auto num = [&vou](const char* f) { return [&vou, f] { return Value(vou.num(f)); }; };
    auto text = [&vou](const char* f) { return [&vou, f] { return Value(vou.text(f)); }; };
    std::vector<ui::Column> columns = {
        {"Cuenta", text("CUENTA")},
        {"Nombre", [&plan] { return Value(plan.eof() ? std::string() : plan.text("NOMBRE")); }},
        {"Debe", num("DEBE"), amounts, ui::Align::Right},
        {"Haber", num("HABER"), amounts, ui::Align::Right},
        {"M", text("MONEDA")},
        {"T.Cambio", num("TC"), ratePicture(ctx), ui::Align::Right},
        {"Equivalente",
         [&vou] { return Value(equivalent(vou.num("DEBE"), vou.num("HABER"), vou.text("MONEDA"), vou.num("TC"))); },
         amounts, ui::Align::Right},
        {"Doc", text("DOC")},
        {"Número", text("NUMERO")},
        {"Código", text("RUT")},
        {"Razón Social", [&pc] { return Value(pc.eof() ? std::string() : pc.text("RS")); }},
        {"F.E.", text("FE")},
        {"Glosa", text("GLOSA")},
    };
    auto browse = std::make_shared<ui::Browse>(std::make_shared<ui::TableSource>(vou), columns);

    ui::Dialog d("APUNTES", "INGRESO DE VOUCHER");
    auto redisplay = [&] {
        browse->source().goTop();
        browse->refresh();
        d.refreshAll();
    };
    auto keyOnScreen = [&] { return voucherKey(ctx.W_MMES, chosenOrigin(ctx), g.NCOMP); };
    auto originChosen = [&] { return !blank(chosenOrigin(ctx)); };

    // HABILITAR: the selection state (origin, number and date open) or the editing state (the lines
    // of the voucher key). Every switch commits the open tables first.
    auto selectionState = [&] {
        commitTold(ctx);
        restrictTo(vou, kNoVoucher);
        for (int id : {210, 240, 185, 186}) d.show(id, false);
        for (int id : {176, 175}) d.show(id, true);
        g.WDATO = true;
        g.CNUMERO = std::string(20, ' ');
        g.CDOC = std::string(2, ' ');
        g.CFECHAD = g.CFECHAV = app::today();
        g.CRUT = std::string(11, ' ');
        g.WMONEDA = "S";
        g.CMONEDA = 1;
        TCAMBIO(ctx, app::today());
        g.WTC = 1;
    };
    auto editingState = [&] {
        commitTold(ctx);
        const std::string origin = chosenOrigin(ctx);
        if (g.NCOMP == g.NCOMP2) {
            platform::Result<int> taken = reserveNumber(ctx, origin);
            if (!taken) {
                ui::alert(taken.message(), "Atención");
                CUALNUM(ctx, origin, &d, 177);
                VOUCHER(ctx, g.NCOMP);
                redisplay();
                return;
            }
            g.NCOMP = g.NCOMP2 = taken.value();
        }
        VOUCHER(ctx, g.NCOMP);
        d.show(210, true);
        d.show(240, true);
        bool assistant = false;
        for (const std::string& a : assisted) assistant = assistant || (!blank(a) && a.substr(0, 2) == origin);
        d.show(185, assistant);
        bool importable = false;
        for (const std::string& a : imported) importable = importable || (!blank(a) && a.substr(0, 2) == origin);
        d.show(186, importable);
        d.show(175, false);
        d.show(176, false);
        g.WDATO = false;
        TCAMBIO(ctx, g.CFECHA);
        redisplay();
        d.focus(181);
    };
    // The totals of what is stored now: another workstation may have changed the lines.
    auto storedBalance = [&] {
        VoucherTotals t = voucherTotals(ctx, keyOnScreen());
        setTotals(g, t);
        d.refreshAll();
        return t.balanced();
    };
    const std::string currency = ui::text::fromTable(app::alltrim(parameter(ctx, "MONEDAD")));
    const std::string unbalanced = "El Voucher se Encuentra Descuadrado en " + currency;

    d.combo(179, "Origen :", origins, ui::bindInt(ctx.CTO, 3)).Row(0).When([&] { return g.WDATO; }).Action([&] {
        CUALNUM(ctx, chosenOrigin(ctx), &d, 177);
    });
    d.spinner(177, "Número:", ui::bindInt(g.NCOMP, 4), 0, kLastVoucherNumber, "9999")
        .Row(0)
        .When([&] { return g.WDATO && originChosen(); })
        .Valid([&] {
            VOUCHER(ctx, g.NCOMP);
            redisplay();
            return true;
        });
    d.edit(178, "Fecha:", ui::bindDate(g.CFECHA)).Row(0).When([&] { return g.WDATO && originChosen(); }).Valid([&] {
        if (dateFits(ctx, g.CFECHA)) return true;
        d.refuse("La fecha debe estar en el mes de trabajo (" + monthName(ctx) + ") del año " +
                 app::alltrim(ctx.NOMCIA4) + ".");
        return false;
    });
    auto total = [](store::Decimal& v) { return ui::show(store::Type::Num, 17, 2, [&v] { return Value(v); }); };
    d.display(171, "Debe", total(g.VDEBS), amounts).Row(1).Group("Totales Moneda Local");
    d.display(172, "Haber", total(g.VHABS), amounts).Row(1).Group("Totales Moneda Local");
    d.display(180, "Saldo", total(g.VSALS), amounts).Row(1).Group("Totales Moneda Local");
    d.display(173, "Debe", total(g.VDEBD), amounts).Row(1).Group("Totales Dólares");
    d.display(174, "Haber", total(g.VHABD), amounts).Row(1).Group("Totales Dólares");
    d.display(182, "Saldo", total(g.VSALD), amounts).Row(1).Group("Totales Dólares");
    d.browse(181, browse).Row(2).When([&] { return !g.WDATO; });
    d.button(210, "Impr.", [&] { IMPVOU2(ctx); }).Row(3).Hidden();
    d.button(240, "Salir",
             [&] {
                 if (!storedBalance()) {
                     ui::alert(unbalanced, "Alerta");
                     return;
                 }
                 selectionState();
                 CUALNUM(ctx, chosenOrigin(ctx), &d, 177);
                 VOUCHER(ctx, g.NCOMP);
                 redisplay();
             })
        .Row(3)
        .Hidden();
    // The purchase and sale assistant writes a whole document into the voucher; the voucher is
    // shown again from its stored lines.
    d.button(185, "Mago",
             [&] {
                 if (!ASISTENTE(ctx)) return;
                 VOUCHER(ctx, g.NCOMP);
                 redisplay();
                 d.focus(181);
             })
        .Row(3)
        .Hidden();
    // The import of electronic documents writes new vouchers of the screen's origin (the
    // documents of the other origin are kept out); the first one written is shown, else the
    // voucher that was.
    d.button(186, "Importar",
             [&] {
                 const ImportRun run = importElectronicDocuments(ctx, chosenOrigin(ctx));
                 if (run.firstNumber > 0) g.NCOMP = g.NCOMP2 = run.firstNumber;
                 VOUCHER(ctx, g.NCOMP);
                 TCAMBIO(ctx, g.CFECHA);
                 redisplay();
                 d.focus(181);
             })
        .Row(3)
        .Hidden();
    d.button(175, "OK", editingState).Row(3).When([&] {
        return g.WDATO && originChosen() && g.NCOMP > 0 && dateFits(ctx, g.CFECHA);
    });
    d.button(176, "Cancela").Row(3);
    d.at(176).cancel = true;

    // Insert adds a line, Enter or a double click changes the current one, Delete deletes it (the
    // line dialog); the browse and the totals are shown again with the focus on the browse. End
    // closes the screen.
    browse->onKey = [&](ui::Key k, char32_t) {
        if (k == ui::Key::End) {
            d.close();
            return true;
        }
        if (k != ui::Key::Enter && k != ui::Key::Insert && k != ui::Key::Delete && k != ui::Key::DoubleClick)
            return false;
        // A new line is the last of its voucher; after a deletion the browse moves one row up.
        if (k == ui::Key::Delete) {
            if (BORRAAPUNTE(ctx)) browse->up();
        } else if (ENTRAAPUNTE(ctx, k == ui::Key::Insert) && k == ui::Key::Insert) {
            browse->end();
        }
        browse->refresh();
        d.refreshAll();
        d.focus(181);
        return true;
    };
    // Leaving an unbalanced voucher through the close control or End is asked first.
    d.canClose = [&] {
        if (g.WDATO || storedBalance()) return true;
        return ui::yesNo(unbalanced + ".\n¿ Desea salir de todos modos ?", "Alerta", false);
    };

    selectionState();
    CUALNUM(ctx, chosenOrigin(ctx));
    d.initialFocus(179);
    ui::run(d);

    WorkArea& lines = ctx.store.area("vou");
    lines.clearRelations();
    lines.clearScopes();
    lines.setOrder(kOrderVoucher);
    commitTold(ctx);
}

void commitTold(app::Context& ctx) {
    try {
        ctx.store.commitAll();
    } catch (const store::StoreError& e) {
        ui::alert(std::string("No se pudo asegurar en disco lo grabado: ") + e.what() +
                      ". Libere espacio en el disco antes de seguir.",
                  "Atención");
    }
}

std::string amountPicture(const app::Context& ctx) {
    return ctx.CDIGITO13.empty() ? "@Z 999,999,999.99" : ctx.CDIGITO13;
}

VoucherTotals shownTotals(const app::VoucherGlobals& g) { return {g.VDEBS, g.VHABS, g.VDEBD, g.VHABD}; }

void setTotals(app::VoucherGlobals& g, const VoucherTotals& t) {
    g.VDEBS = t.VDEBS;
    g.VHABS = t.VHABS;
    g.VDEBD = t.VDEBD;
    g.VHABD = t.VHABD;
    g.VSALS = t.VSALS();
    g.VSALD = t.VSALD();
}

}  // namespace vouchers
