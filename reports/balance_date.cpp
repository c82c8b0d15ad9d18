#include "reports/balance_date.h"

#include <tuple>
#include <unordered_map>

#include "app/month.h"
#include "app/strings.h"
#include "reports/lines.h"
#include "reports/pending.h"

namespace reports {

using store::Decimal;

std::vector<OpenDocument> openDocuments(app::Context& ctx, int balanceMonth, const std::vector<std::string>& prefixes,
                                        int currency) {
    Choice choice;
    choice.currency = currency;
    Run run(ctx, choice);
    run.monthNumber = balanceMonth;
    run.month = app::monthCode(balanceMonth);
    VoucherLines lines(run, true);
    const store::FieldInfo &fMesv = lines.info("MESV"), &fMesc = lines.info("MESC"), &fT = lines.info("T"),
                           &fVou = lines.info("VOU");
    const std::string month = run.month;

    auto accept = [&](std::string_view cuenta, std::string_view) {
        for (const std::string& p : prefixes)
            if (cuenta.substr(0, p.size()) == p) return true;
        return false;
    };
    const std::vector<DocumentEntry> entries = documentEntries(
        lines, [&](std::string_view cuenta, std::string_view rut) { return accept(cuenta, rut); },
        [&](const char* rec) { return openAt(VoucherLines::text(fMesc, rec), month); });
    // The position of the listed lines in their vouchers, counted in record order as the
    // journal counts it (every visible line of the months read), in a second pass over the
    // vouchers that hold a listed line. A voucher is keyed by its month, origin and number
    // as stored.
    auto voucherKey = [&](const char* rec) {
        return VoucherLines::key(VoucherLines::text(fMesv, rec), 2) << 48 |
               VoucherLines::key(VoucherLines::text(fT, rec), 2) << 32 |
               VoucherLines::key(VoucherLines::text(fVou, rec), 4);
    };
    std::unordered_map<std::uint64_t, int> counted;   // the vouchers that hold a listed line
    std::unordered_map<std::uint32_t, int> position;  // listed line -> its position
    for (const DocumentEntry& e : entries) {
        counted.emplace(voucherKey(lines.record(e.recno)), 0);
        position.emplace(e.recno, 0);
    }
    lines.forEach([&](std::uint32_t recno, const char* rec) {
        auto it = counted.find(voucherKey(rec));
        if (it == counted.end()) return;
        const int p = ++it->second;
        if (auto at = position.find(recno); at != position.end()) at->second = p;
    });

    const store::FieldInfo &fCuenta = lines.info("CUENTA"), &fRut = lines.info("RUT"), &fDoc = lines.info("DOC"),
                           &fNumero = lines.info("NUMERO"), &fFecha = lines.info("FECHA"),
                           &fFechad = lines.info("FECHAD"), &fFechav = lines.info("FECHAV"),
                           &fGlosa = lines.info("GLOSA");
    std::vector<OpenDocument> out;
    for (std::size_t first = 0; first < entries.size();) {
        std::size_t end = first + 1;
        while (end < entries.size() && entries[end].key == entries[first].key) ++end;
        Decimal balance;
        std::uint32_t named = 0;
        std::tuple<std::string, std::string, long, std::uint32_t> namedOrder;
        for (std::size_t i = first; i < end; ++i) {
            const char* rec = lines.record(entries[i].recno);
            const Amounts a = lines.amounts(rec);
            balance += a.debe - a.haber;
            if (a.debe.isZero() && a.haber.isZero()) continue;
            std::tuple<std::string, std::string, long, std::uint32_t> order{
                std::string(VoucherLines::text(fMesv, rec)), app::rtrim(VoucherLines::text(fT, rec)),
                static_cast<long>(store::fieldcodec::readNum(fVou, rec).toInt()), entries[i].recno};
            if (!named || order < namedOrder) named = entries[i].recno, namedOrder = std::move(order);
        }
        if (!balance.isZero() && named) {
            const char* rec = lines.record(named);
            OpenDocument d;
            d.cuenta = app::rtrim(VoucherLines::text(fCuenta, rec));
            d.rut = app::rtrim(VoucherLines::text(fRut, rec));
            d.doc = app::rtrim(VoucherLines::text(fDoc, rec));
            d.numero = app::rtrim(VoucherLines::text(fNumero, rec));
            const std::string mesv(VoucherLines::text(fMesv, rec));
            d.month = (mesv[0] - '0') * 10 + (mesv[1] - '0');
            d.t = std::get<1>(namedOrder);
            d.vou = std::get<2>(namedOrder);
            d.position = position[named];
            d.fecha = store::fieldcodec::readDate(fFecha, rec);
            d.fechad = store::fieldcodec::readDate(fFechad, rec);
            d.fechav = store::fieldcodec::readDate(fFechav, rec);
            d.glosa = app::alltrim(VoucherLines::text(fGlosa, rec));
            d.balance = balance;
            out.push_back(std::move(d));
        }
        first = end;
    }
    return out;
}

std::vector<TrialRow> trialBalanceRows(app::Context& ctx, int balanceMonth, int currency) {
    store::WorkArea& plan = ctx.store.area("plan");
    const int keepOrder = plan.order();
    const std::uint32_t keepRecord = plan.recno();
    plan.setOrder(1);
    const store::Field cuenta = plan.field("CUENTA"), nombre = plan.field("NOMBRE"), bd = plan.field("BD"),
                       rnf = plan.field("RNF");
    const bool dollars = currency == 2;
    std::vector<store::Field> debe, haber;
    for (int m = 0; m <= balanceMonth; ++m) {
        debe.push_back(plan.field(app::monthField(dollars ? "DEBED" : "DEBE", app::monthCode(m))));
        haber.push_back(plan.field(app::monthField(dollars ? "HABERD" : "HABER", app::monthCode(m))));
    }
    const Decimal zero(0);
    auto split = [&](const Decimal& d, const Decimal& c, Decimal& debit, Decimal& credit) {
        debit = d > c ? d - c : zero;
        credit = c > d ? c - d : zero;
    };
    std::vector<TrialRow> out;
    for (plan.goTop(); !plan.eof(); plan.skip()) {
        if (plan.text(bd) != "3") continue;
        TrialRow r;
        split(plan.num(debe[0]), plan.num(haber[0]), r.openDebit, r.openCredit);
        for (std::size_t m = 1; m < debe.size(); ++m) {
            r.moveDebit += plan.num(debe[m]);
            r.moveCredit += plan.num(haber[m]);
        }
        if (r.openDebit.isZero() && r.openCredit.isZero() && r.moveDebit.isZero() && r.moveCredit.isZero()) continue;
        r.cuenta = app::rtrim(plan.text(cuenta));
        r.nombre = app::alltrim(plan.text(nombre));
        r.type = app::alltrim(plan.text(rnf));
        r.sumDebit = r.openDebit + r.moveDebit;
        r.sumCredit = r.openCredit + r.moveCredit;
        split(r.sumDebit, r.sumCredit, r.balanceDebit, r.balanceCredit);
        const char klass = r.cuenta.empty() ? ' ' : r.cuenta[0];
        if (r.type == "A" || r.type == "P" || (klass >= '1' && klass <= '5')) {
            r.asset = r.balanceDebit;
            r.liability = r.balanceCredit;
        } else if (klass >= '6' && klass <= '8' && r.cuenta.rfind("79", 0) != 0) {
            r.loss = r.balanceDebit;
            r.gain = r.balanceCredit;
        } else {
            r.transferDebit = r.balanceCredit;
            r.transferCredit = r.balanceDebit;
        }
        out.push_back(std::move(r));
    }
    plan.setOrder(keepOrder);
    if (keepRecord > 0 && keepRecord <= plan.recCount()) plan.go(keepRecord);
    return out;
}

}  // namespace reports
