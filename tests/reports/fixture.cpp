#include "fixture.h"

#include <QImage>

#include "app/company.h"
#include "app/month.h"
#include "ui/text.h"

namespace reports_test {

using store::Decimal;
using store::Value;

namespace {

store::Date date(const char* dtos) {
    if (!*dtos) return store::Date();
    auto d = store::Date::fromDtos(dtos);
    if (!d) throw std::runtime_error(std::string("fecha inválida en la línea: ") + dtos);
    return *d;
}

}  // namespace

void addLines(app::Context& ctx, const std::vector<Line>& lines) {
    store::WorkArea& vou = ctx.store.select("vou");
    for (const Line& l : lines) {
        if (!store::ADD_REC(ctx.store, 0)) throw std::runtime_error("no se pudo agregar la línea");
        vou.put("MESV", Value(l.mesv));
        vou.put("T", Value(l.t));
        vou.put("VOU", Value(l.vou));
        vou.put("FECHA", Value(date(l.fecha)));
        vou.put("CUENTA", Value(l.cuenta));
        vou.put("DEBE", Value(Decimal::of(l.debe)));
        vou.put("HABER", Value(Decimal::of(l.haber)));
        vou.put("MONEDA", Value(l.moneda));
        vou.put("TC", Value(Decimal::of(l.tc)));
        vou.put("GLOSA", Value(l.glosa));
        vou.put("RUT", Value(l.rut));
        vou.put("DOC", Value(l.doc));
        vou.put("NUMERO", Value(l.numero));
        vou.put("FECHAD", Value(date(l.fechad)));
        vou.put("FECHAV", Value(date(l.fechav)));
        vou.put("FE", Value(l.fe));
        vou.put("RTDOC", Value(l.rtdoc));
        vou.put("RNUMERO", Value(l.rnumero));
        vou.put("RFECHA", Value(date(l.rfecha)));
        vou.unlock();
    }
    vou.commit();
}

void addCounterparty(app::Context& ctx, const std::string& rut, const std::string& rs) {
    store::WorkArea& pc = ctx.store.select("pc");
    if (!store::ADD_REC(ctx.store, 0)) throw std::runtime_error("no se pudo agregar el cliente");
    pc.put("RUT", Value(rut));
    pc.put("RS", Value(rs));
    pc.unlock();
    pc.commit();
}

const std::vector<Line>& journalLines() {
    static const std::vector<Line> lines = {
        {"00", "05", 1, "20260101", "104101", "5000.00", "0", "S", "3.50000", "ASIENTO DE APERTURA"},
        {"00", "05", 1, "20260101", "5011", "0", "5000.00", "S", "3.50000", "ASIENTO DE APERTURA"},
        {"01", "01", 1, "20260105", "6011", "1000.00", "0", "S", "3.36500", "COMPRA DE MERCADERIAS"},
        {"01", "01", 1, "20260105", "421201", "0", "1000.00", "S", "3.36500", "COMPRA DE MERCADERIAS",
         "20509876542", "01", "F001-00001234", "20260104", "20260203", "F101", "07", "F001-00000999", "20251220"},
        {"01", "02", 1, "20260112", "104102", "100.00", "0", "D", "3.37400", "VENTA EN DOLARES"},
        {"01", "02", 1, "20260112", "7011", "0", "337.40", "S", "3.37400", "VENTA EN DOLARES"},
        {"01", "05", 1, "20260120", "6011", "10.01", "0", "D", "2.85500", "GASTO EN DOLARES"},
        {"01", "05", 1, "20260120", "104101", "0", "28.58", "S", "2.85500", "GASTO EN DOLARES"},
        {"02", "01", 1, "20260203", "6011", "200.00", "0", "S", "0", "AJUSTE SIN CAMBIO"},
        {"02", "01", 1, "20260203", "421201", "0", "200.00", "S", "0", "AJUSTE SIN CAMBIO", "20509876542", "01",
         "F001-00001300"},
        {"02", "77", 1, "20260210", "9999", "50.00", "0", "X", "3.00000", "OTRA MONEDA"},
        {"02", "77", 1, "20260210", "104101", "0", "50.00", "X", "3.00000", "OTRA MONEDA", "99999999999"},
        {"03", "01", 1, "20260302", "6011", "70.00", "0", "S", "3.40000", "FUERA DEL PERIODO"},
        {"03", "01", 1, "20260302", "421201", "0", "70.00", "S", "3.40000", "FUERA DEL PERIODO"},
        // stored last, read with its voucher: equal keys keep the order they were stored in
        {"01", "05", 1, "20260120", "6011", "1.00", "0", "S", "2.85500", "GASTO EN DOLARES"},
        {"01", "05", 1, "20260120", "104101", "0", "1.00", "S", "2.85500", "GASTO EN DOLARES"},
    };
    return lines;
}

bool openJournalCompany(app_test::StartFolder& sf) {
    if (!sf.openDemo()) return false;
    addLines(sf.ctx, journalLines());
    addCounterparty(sf.ctx, "20509876542", "DISTRIBUIDORA ANDINA S.A.C.");
    app::setWorkingMonth(sf.ctx, 2);
    return true;
}

std::vector<std::string> rows(store::WorkArea& table, const std::vector<std::string>& names) {
    std::vector<store::Field> fields;
    if (names.empty())
        for (std::size_t i = 0; i < table.fields().size(); ++i) fields.push_back({static_cast<int>(i)});
    else
        for (const std::string& n : names) fields.push_back(table.field(n));
    std::vector<std::string> out;
    for (table.goTop(); !table.eof(); table.skip()) {
        std::string r;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i) r += "|";
            const store::FieldInfo& info = table.info(fields[i]);
            switch (info.type) {
                case store::Type::Num: r += table.num(fields[i]).toFixed(info.decimals); break;
                case store::Type::Date: {
                    std::string d = table.date(fields[i]).dtos();
                    r += d.find_first_not_of(' ') == std::string::npos ? "" : d;
                    break;
                }
                default: {
                    std::string s(table.text(fields[i]));
                    s.erase(s.find_last_not_of(' ') + 1);
                    r += ui::text::fromTable(s);
                }
            }
        }
        out.push_back(r);
    }
    return out;
}

std::vector<std::string> workTable(app::Context& ctx, const std::string& name, const std::vector<std::string>& fields,
                                   const std::string& index) {
    store::Store reader;
    store::WorkArea* t = reader.use(app::host(app::inFolder(ctx.TMPRUTA, name)), "gold", true);
    if (!t) return {"(en uso)"};
    if (!index.empty()) {
        t->attachIndex(app::host(app::inFolder(ctx.TMPRUTA, index)));
        t->setOrder(1);
    }
    return rows(*t, fields);
}

bool drawn(const std::string& png, int minWidth) {
    QImage image(QString::fromStdString(png));
    if (image.isNull() || image.width() <= minWidth) return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first) return true;
    return false;
}

}  // namespace reports_test
