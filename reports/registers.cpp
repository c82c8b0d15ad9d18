/*
 * Builds the purchases, sales and fees registers. Each register is a Declaration (work table,
 * index key, screen columns, captions and totals, print template, export columns) whose compute
 * function fills the work table from the voucher lines of one tax account that carry the
 * register's book type ("C", "V" or "H") in the run's months. The compute functions convert each
 * amount to the report's currency, sign credit notes, look up the counterparty once per code, and
 * add into the context's global totals T_NETO, T_IVA1 and T_TOTAL, which the declarations' total
 * lambdas read back afterwards. Each compute therefore starts by zeroing those totals. The menu
 * entries run a selection dialog, then PANTLC, PANTLV2 or PANTLH, which fill a Choice and hand the
 * declaration to runReport.
 */
#include "reports/registers.h"

#include <array>
#include <unordered_map>

#include "app/strings.h"
#include "masters/doctypes.h"
#include "reports/entry_names.h"
#include "ui/patterns.h"
#include "ui/text.h"

namespace reports {

using store::Decimal;
using store::Value;

namespace {

// Screen picture of the register amounts; the totals use the narrower kTotal so a column sum fits
// under the same caption layout.
const char* const kAmount = "@Z 9999,999,999.99";
const char* const kTotal = "@Z 999,999,999.99";
const char* const kDate = "99/99/99";
// Reference and detraction dates before this day are taken as not entered.
const char* const kFirstDate = "20000101";

// ---- reading the lines of a tax account

// Walks the lines of the register's tax account in the run's months that carry its book
// type, in reading order: order 2 (month, account, origin, voucher) for the working month,
// order 5 (account, document type, number; lines with a document type) accumulated. With
// `prefix` every account that begins with the code counts, otherwise the code alone. A
// blank account lists nothing (it would take every book line of every account, each
// document once per line of its voucher).
template <class F>
void readBook(Run& run, const std::string& account, bool prefix, std::string_view book, F&& each) {
    // Trailing blanks are dropped so the prefix test and the exact-code test below compare only
    // the significant characters of the configured account.
    const std::string code = app::rtrim(account);
    if (code.empty()) return;
    store::WorkArea& vou = run.ctx.store.area("vou");
    const store::Field cuenta = vou.field("CUENTA"), mesv = vou.field("MESV"), tl = vou.field("TL");
    const bool monthly = !run.accumulated();
    // Order 2 begins with the month, so the monthly walk can seek month+account and stop at the
    // first line of another month. Order 5 begins with the account, so the accumulated walk seeks
    // the account alone and must filter later months itself.
    vou.setOrder(monthly ? 2 : 5);
    // The second argument asks for a soft seek, so the cursor lands on the first key at or after
    // the code even when no line has exactly that key.
    vou.seek(Value(monthly ? run.month + code : code), true);
    run.ctx.store.settings().softSeek = false;  // the registers leave soft seek off
    for (; !vou.eof(); vou.skip()) {
        const std::string_view line = vou.text(cuenta);
        // Keys are sorted, so the first line whose account no longer begins with the code ends the
        // range: nothing after it can match.
        if (line.substr(0, code.size()) != code) break;
        // Without `prefix` only the exact account counts. A longer account that shares the prefix
        // sorts after the blank-filled exact code, so reaching one ends the walk.
        if (!prefix && app::rtrim(std::string(line)) != code) break;
        const std::string_view month = vou.text(mesv);
        // Monthly: a different month means the order-2 range of the working month is over, so the
        // loop breaks. Accumulated: lines of months after the run's month are skipped, not ended
        // on, because order 5 mixes months under one account.
        if (monthly ? month != run.month : month > std::string_view(run.month)) {
            if (monthly) break;
            continue;
        }
        // Lines of the account that belong to another book (TL) are skipped, so one tax account
        // can feed several registers.
        if (vou.text(tl) != book) continue;
        each(vou);
    }
}

// The counterparty of a line as the registers show it, each code read once.
struct Party {
    std::string tdoc, codigo, rs, name;  // name: RS, or the person's surnames and first name
};

class Parties {
public:
    explicit Parties(store::Store& st) : st_(st) {}

    // The lookup takes the line's text as a string_view through the transparent hash, so a code
    // already read builds no string. Only a new code is copied into the map key.
    const Party& of(std::string_view code) {
        auto it = cache_.find(code);
        if (it != cache_.end()) return it->second;
        const std::string rut(code);
        Party p;
        // A blank code or a code not found in `pc` caches an empty Party, so the same missing code
        // is not searched again and the row gets blank document type, number and name.
        if (rut.find_first_not_of(' ') != std::string::npos && store::F_BUSCA(st_, "pc", 1, Value(rut))) {
            store::WorkArea& pc = st_.area("pc");
            p.tdoc = pc.text("TDOC");
            p.codigo = pc.text("CODIGO");
            p.rs = pc.text("RS");
            p.name = p.rs;
            const std::string nom1 = app::alltrim(pc.text("NOM1"));
            // With a first name (NOM1) the party is a person: the name becomes APE1, APE2 and NOM1
            // joined by single spaces, each part skipped when blank. Otherwise the business name
            // RS stands.
            if (!nom1.empty()) {
                p.name.clear();
                for (const std::string& part : {app::alltrim(pc.text("APE1")), app::alltrim(pc.text("APE2")), nom1})
                    if (!part.empty()) p.name += (p.name.empty() ? "" : " ") + part;
            }
        }
        // The cache owns every Party, and an unordered_map keeps references to its elements valid
        // across later inserts, so callers may hold the returned reference while other codes are
        // added.
        return cache_.emplace(rut, std::move(p)).first->second;
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    store::Store& st_;
    std::unordered_map<std::string, Party, Hash, std::equal_to<>> cache_;  // looked up by the line's text
};

// An amount of a line in the report's currency: local, a dollar line's amount times its
// rate; dollars, a local line's amount divided by its rate (0 for rate 0); rounded to the
// cent after the sign is applied.
Decimal converted(const Decimal& x, int sign, int currency, std::string_view moneda, const Decimal& tc) {
    // The sign is applied before conversion and rounding. For example, a credit note of 100
    // dollars at rate 3.5 in a local report becomes -100 * 3.5 = -350.00.
    const Decimal signedX = sign < 0 ? -x : x;
    // Currency 2 is the dollar report: only local ("S") lines are divided by their rate, and
    // dollar lines pass through unchanged.
    if (currency == 2) return moneda == "S" ? (signedX / tc).rounded(2) : signedX;
    // In the local report only dollar ("D") lines are multiplied by their rate. Any other currency
    // code is taken as already local.
    return moneda == "D" ? (signedX * tc).rounded(2) : signedX;
}

std::string registerTitle(const Run& run, const char* book) {
    // Dollar reports name the currency as "DOLARES"; local ones take the run's local currency
    // name. The period text follows either way.
    if (run.dollars()) return std::string(book) + "DOLARES" + run.periodText();
    return book + run.localCurrency() + run.periodText();
}

std::array<std::string, 3> printTitles(const Run& r) { return {" ", " ", r.currencyName()}; }

// `n` is 1-based: total(ctx, 5) is T_NETO[4], the total of work-table field NETO5.
Decimal& total(app::Context& ctx, int n) { return ctx.T_NETO[static_cast<std::size_t>(n - 1)]; }

// Every compute function and the sales menu entry start here, because the totals are global and
// would otherwise carry over from the previous register shown.
void resetTotals(app::Context& ctx) {
    for (Decimal& t : ctx.T_NETO) t = Decimal(0);
    ctx.T_IVA1 = Decimal(0);
    ctx.T_TOTAL = Decimal(0);
}

// A date column of an export written only when later than 01/01/2000.
output::ExportColumn laterDate(std::string heading, std::string field) {
    output::ExportColumn c;
    c.heading = std::move(heading);
    c.value = [field = std::move(field)](store::WorkArea& w) -> std::optional<Value> {
        const store::Date d = w.date(field);
        // Empty dates and dates on or before 01/01/2000 write nothing, so the export cell stays
        // empty instead of showing a placeholder date.
        if (d.isEmpty() || d.dtos() <= std::string(kFirstDate)) return std::nullopt;
        return Value(d);
    };
    return c;
}

// ---- the purchases and sales registers

// The book fields of a register row, from the line field to the work-table field.
struct Amount {
    const char* line;
    const char* row;
};

// The line field NETO goes to row field NETO1. The other NETOn keep their number, and IGV goes to
// IVA1. The sales list omits NETO3, NETO4 and NETO9, so those row fields stay empty there.
const std::array<Amount, 10> kPurchaseAmounts = {{{"NETO", "NETO1"},
                                                  {"NETO2", "NETO2"},
                                                  {"NETO3", "NETO3"},
                                                  {"NETO4", "NETO4"},
                                                  {"NETO5", "NETO5"},
                                                  {"NETO6", "NETO6"},
                                                  {"NETO7", "NETO7"},
                                                  {"NETO8", "NETO8"},
                                                  {"NETO9", "NETO9"},
                                                  {"IGV", "IVA1"}}};

const std::array<Amount, 7> kSaleAmounts = {{{"NETO", "NETO1"},
                                             {"NETO2", "NETO2"},
                                             {"NETO5", "NETO5"},
                                             {"NETO6", "NETO6"},
                                             {"NETO7", "NETO7"},
                                             {"NETO8", "NETO8"},
                                             {"IGV", "IVA1"}}};

// Fills tmplc or tmplv from the lines of the tax account.
template <std::size_t N>
void fillBook(Run& run, bool purchases, const std::array<Amount, N>& amounts, bool legal = false) {
    // One row per line that readBook visits. Column amounts go to their own totals, and each row's
    // TOTAL sums every moved amount of the line.
    app::Context& ctx = run.ctx;
    // The legal-format books name every row by its tax line's entry and keep the dates as
    // entered.
    std::unordered_map<std::uint32_t, EntryName> entries;
    // The entry names are keyed by the tax line's record number and read once before the walk; the
    // lambda below finds each line's entry by `recno()`.
    if (legal) entries = entryNames(run);
    resetTotals(ctx);
    WorkRows& out = *run.rows;
    store::WorkArea& vou = ctx.store.area("vou");
    struct Move {
        store::Field from;
        int to;
        Decimal* total;
    };
    std::vector<Move> moves;
    for (const Amount& a : amounts) {
        const std::string row = a.row;
        // The total of a row field is chosen by its last digit, e.g. "NETO7" to T_NETO[6]. IVA1
        // goes to T_IVA1, and NETO9 gets no column total but still counts in the row's TOTAL and
        // so in T_TOTAL.
        Decimal* t = row == "IVA1" ? &ctx.T_IVA1 : row == "NETO9" ? nullptr : &total(ctx, row.back() - '0');
        moves.push_back({vou.field(a.line), out.field(a.row), t});
    }
    const store::Field moneda = vou.field("MONEDA"), tc = vou.field("TC"), doc = vou.field("DOC"),
                       numero = vou.field("NUMERO"), rut = vou.field("RUT"), rtdoc = vou.field("RTDOC"),
                       rnumero = vou.field("RNUMERO"), rfecha = vou.field("RFECHA");
    std::vector<std::pair<store::Field, int>> copies;
    for (const char* f : {"T", "VOU", "FECHAD", "FECHAV", "DOC", "RTDOC", "GLOSA"})
        copies.push_back({vou.field(f), out.field(f)});
    // CUO and CORREL exist only in the legal-format work table. The -1 indices are never written,
    // because the only use below is under `legal`.
    const int oNomdoc = out.field("NOMDOC"), oSerie = out.field("SERIE"), oNumero = out.field("NUMERO"),
              oRfecha = out.field("RFECHA"), oRserie = out.field("RSERIE"), oRnumero = out.field("RNUMERO"),
              oTdoc = out.field("TDOC"), oRut = out.field("RUT"), oRs = out.field("RS"), oTotal = out.field("TOTAL"),
              oSnumero = out.field("SNUMERO"), oSfecha = out.field("SFECHA"), oMoneda = out.field("MONEDA"),
              oTc = out.field("TC"), oCorr = out.field("CORR"), oCuo = legal ? out.field("CUO") : -1,
              oCorrel = legal ? out.field("CORREL") : -1;
    Names names(ctx.store);
    Parties parties(ctx.store);
    int corr = 0;
    // Outside the legal format, a reference date whose text sorts before 20000101 is written as
    // empty, which also blanks dates never entered.
    auto dateFrom = [legal](std::string_view d) {
        return legal || d >= std::string_view(kFirstDate) ? d : std::string_view();
    };
    readBook(run, purchases ? ctx.VALIVAC : ctx.VALIVAV, true, purchases ? "C" : "V", [&](store::WorkArea& line) {
        const std::string type(line.text(doc));
        // Credit notes (as masters::isCreditNote decides) give -1, so they subtract from every
        // amount and total of the register.
        const int sign = documentSign(type);
        const std::string_view currency = line.text(moneda);
        const Decimal rate = line.num(tc);
        // `start` opens a new row that `add` at the end of the lambda appends. Every field written
        // in between belongs to this line's row.
        out.start();
        for (const auto& [from, to] : copies) out.copy(to, line, from);
        Decimal rowTotal;
        for (const Move& m : moves) {
            const Decimal v = converted(line.num(m.from), sign, run.choice.currency, currency, rate);
            out.number(m.to, v);
            rowTotal += v;
            if (m.total) *m.total += v;
        }
        out.number(oTotal, rowTotal);
        ctx.T_TOTAL += rowTotal;
        out.text(oNomdoc, names.documentType(type));
        const auto [serie, number] = splitNumber(line.text(numero));
        out.text(oSerie, serie);
        out.text(oNumero, number);
        const std::string_view refType = line.text(rtdoc);
        const bool hasRefType = app::rtrim(std::string(refType)).size() > 0;
        const std::string_view refDate = line.text(rfecha);
        if (purchases) {
            // Purchases show the reference date when a reference type is entered, or for types
            // "NC" and "07" even without one.
            if (hasRefType || type == "NC" || type == "07") out.text(oRfecha, dateFrom(refDate));
            // Only types 07, 08, 87 and 88 split the reference number into series and number;
            // other purchase types leave RSERIE and RNUMERO empty.
            if (type == "07" || type == "08" || type == "87" || type == "88") {
                const auto [rserie, rnumber] = splitNumber(line.text(rnumero));
                out.text(oRserie, rserie);
                out.text(oRnumero, rnumber);
            }
            // Without a reference type, the line's RNUMERO and RFECHA are shown as the detraction
            // number and date (SNUMERO, SFECHA), not as a reference.
            if (!hasRefType) {
                out.text(oSnumero, line.text(rnumero));
                out.text(oSfecha, dateFrom(refDate));
            }
            // Only the local-currency purchases register marks dollar lines with "D" and their
            // rate. Local lines and the dollar register leave MONEDA and TC empty.
            if (!run.dollars() && currency == "D") {
                out.text(oMoneda, "D");
                out.number(oTc, rate);
            }
        } else {
            if (hasRefType) out.text(oRfecha, dateFrom(refDate));
            const auto [rserie, rnumber] = splitNumber(line.text(rnumero));
            out.text(oRserie, rserie);
            out.text(oRnumero, rnumber);
            // Sales write the rate for every line not in local currency, in both report
            // currencies, and number the rows 1, 2, 3… in reading order in CORR.
            if (currency != "S") out.number(oTc, rate);
            out.number(oCorr, Decimal(++corr));
        }
        const Party& p = parties.of(line.text(rut));
        out.text(oTdoc, p.tdoc);
        out.text(oRut, p.codigo);
        out.text(oRs, p.name);
        if (legal)
            if (auto it = entries.find(line.recno()); it != entries.end()) {
                out.text(oCuo, it->second.cuo);
                out.text(oCorrel, it->second.correlative);
            }
        out.add();
    });
}

// Work-table index keys, the first for the document order and the second for the voucher order,
// chosen through orderIndex.
const char* const kPurchaseKeys[] = {"doc+dtos(fechad)+serie+numero", "t+str(vou,4)"};
const char* const kSaleKeys[] = {"doc+SERIE+numero", "t+str(vou,4)"};

// Any order other than by-voucher falls back to the document key.
int orderIndex(int order) { return order == kRegisterByVoucher ? 1 : 0; }

// "R.Número" of the purchases screen: the reference series and number joined by "-".
Value referenceNumber(store::WorkArea& w) {
    // For example, series "F001" and number "45" give "F001-45". Both blank give "-".
    return Value(app::alltrim(w.text("RSERIE")) + "-" + app::alltrim(w.text("RNUMERO")));
}

Declaration makePurchases(int order) {
    Declaration d;
    d.caption = "REGISTRO DE COMPRAS";
    d.workTable = "tmplc";
    d.index = "TMPLC";
    d.indexKey = kPurchaseKeys[orderIndex(order)];
    d.compute = CALLC;
    d.bulk = true;
    d.screenDialog = "IMPLIBRO";
    d.title = [](const Run& r) { return registerTitle(r, "REGISTRO DE COMPRAS "); };
    const ui::Align right = ui::Align::Right;
    d.columns = {{"O.", "T"},
                 {"Vou", "VOU", "@Z 9999", right},
                 {"Fecha", "FECHAD", kDate},
                 {"Doc", "DOC"},
                 {"Serie", "SERIE"},
                 {"Número", "NUMERO"},
                 {"R.Fecha", "RFECHA", kDate},
                 {"R.Doc", "RTDOC"},
                 {"R.Número", "", "", ui::Align::Auto, referenceNumber},
                 {"Doc", "TDOC"},
                 {"Numero", "RUT"},
                 {"Razón Social", "RS"},
                 {"B.I. A", "NETO1", kAmount, right},
                 {"B.I. B", "NETO2", kAmount, right},
                 {"B.I. C", "NETO5", kAmount, right},
                 {"A.no.G.", "NETO6", kAmount, right},
                 {"I.S.C.", "NETO8", kAmount, right},
                 {"I.G.V. A", "IVA1", kAmount, right},
                 {"I.G.V. B", "NETO3", kAmount, right},
                 {"I.G.V. C", "NETO4", kAmount, right},
                 {"OTROS T.", "NETO7", kAmount, right},
                 {"Total", "TOTAL", kAmount, right},
                 {"M", "MONEDA", "", right},
                 {"T/C", "TC", "@Z 99.999", right},
                 {"D. Fecha", "SFECHA", kDate},
                 {"D. Numero", "SNUMERO"},
                 {"Fecha Ven.", "FECHAV", kDate},
                 {"Glosa", "GLOSA"}};
    // Caption ids pair with the total ids below in the same order: caption 176 heads total 177,
    // caption 128 total 137, and so on up to 136 and 145.
    d.captions = {{176, "B.I. A"},   {128, "B.I. B"},   {129, "B.I. C"},   {130, "A.no.G."},  {131, "I.S.C."},
                  {132, "I.G.V. A"}, {133, "I.G.V. B"}, {134, "I.G.V. C"}, {135, "OTROS T."}, {136, "Total"}};
    auto neto = [](int n) { return [n](const Run& r) { return r.ctx.T_NETO[static_cast<std::size_t>(n - 1)]; }; };
    d.totals = {{177, neto(1)}, {137, neto(2)},
                {138, neto(5)}, {139, neto(6)},
                {140, neto(8)}, {141, [](const Run& r) { return r.ctx.T_IVA1; }},
                {142, neto(3)}, {143, neto(4)},
                {144, neto(7)}, {145, [](const Run& r) { return r.ctx.T_TOTAL; }}};
    d.totalsPicture = kTotal;
    d.templateName = order == kRegisterByVoucher ? "iccom2" : "iccom";
    d.titles = printTitles;
    d.exportFile = "LIBROC.xls";
    using output::fieldColumn;
    output::ExportColumn vou;
    vou.heading = "VOU";
    // The voucher number is left-padded with blanks to four characters, e.g. 7 becomes "   7".
    // Longer numbers are written as they are.
    vou.value = [](store::WorkArea& w) -> std::optional<Value> {
        std::string n = w.num("VOU").toFixed(0);
        return Value(std::string(n.size() < 4 ? 4 - n.size() : 0, ' ') + n);
    };
    d.exportColumns = {fieldColumn("O.", "T"),
                       vou,
                       fieldColumn("Fecha", "FECHAD"),
                       fieldColumn("TIPO DE DOC.", "DOC"),
                       fieldColumn("SERIE", "SERIE"),
                       fieldColumn("NUMERO", "NUMERO"),
                       laterDate("R.FECHA", "RFECHA"),
                       fieldColumn("R.TIPO DE DOC.", "RTDOC"),
                       fieldColumn("R.SERIE", "RSERIE"),
                       fieldColumn("R.NUMERO", "RNUMERO", 30),
                       fieldColumn("Doc", "TDOC"),
                       fieldColumn("NUMERO", "RUT"),
                       fieldColumn("R.SOCIAL", "RS"),
                       fieldColumn("B.I.O.G y E. (A)", "NETO1"),
                       fieldColumn("B.I.O.G.y E. y NO GRA. (B)", "NETO2"),
                       fieldColumn("B.I.O.G.sin DER.CRED.FISCAL (C)", "NETO5"),
                       fieldColumn("ADQUISICIONES NO GRAV.", "NETO6"),
                       fieldColumn("I.S.C.", "NETO8"),
                       fieldColumn("IGV (A)", "IVA1"),
                       fieldColumn("IGV (B)", "NETO3"),
                       fieldColumn("IGV (C)", "NETO4"),
                       fieldColumn("OTRSO TRIBUTOS", "NETO7"),
                       fieldColumn("TOTAL", "TOTAL"),
                       fieldColumn("D. FECHA", "SFECHA"),
                       fieldColumn("D. NUMERO", "SNUMERO"),
                       fieldColumn("FECHA VE.", "FECHAV"),
                       fieldColumn("MONEDA", "MONEDA"),
                       fieldColumn("TC", "TC"),
                       fieldColumn("GLOSA", "GLOSA")};
    return d;
}

Declaration makeSales(int order) {
    Declaration d;
    d.caption = "REGISTRO DE VENTAS";
    d.workTable = "tmplv";
    d.index = "TMPLv";
    d.indexKey = kSaleKeys[orderIndex(order)];
    d.compute = CALLV2;
    d.bulk = true;
    d.screenDialog = "IMPLIBRO";
    d.title = [](const Run& r) { return registerTitle(r, "REGISTRO DE VENTAS "); };
    const ui::Align right = ui::Align::Right;
    d.columns = {{"O.", "T"},
                 {"Vou", "VOU", "@Z 9999"},
                 {"Fecha D.", "FECHAD", kDate},
                 {"Fecha V.", "FECHAV", kDate},
                 {"Doc", "DOC"},
                 {"Serie", "SERIE"},
                 {"Número", "NUMERO"},
                 {"R.Fecha", "RFECHA"},
                 {"R.Doc", "RTDOC"},
                 {"R.Número", "RNUMERO"},
                 {"Doc", "TDOC"},
                 {"Numero", "RUT"},
                 {"Razón Social", "RS"},
                 {"Valor Exp.", "NETO2", kTotal, right},
                 {"B.Imp.", "NETO1", kTotal, right},
                 {"Inafecto", "NETO6", kTotal, right},
                 {"I.S.C.", "NETO8", kTotal, right},
                 {"I.G.V.", "IVA1", kTotal, right},
                 {"Otros", "NETO7", kTotal, right},
                 {"Exonerado", "NETO5", kTotal, right},
                 {"Total", "TOTAL", kTotal, right},
                 {"T/C", "TC", "99.999", right},
                 {"Glosa", "GLOSA"}};
    // The sales captions follow the screen's column order, which is why the first total (177) is
    // NETO2, the export value, rather than NETO1.
    d.captions = {{176, "Valor Exp."}, {128, "B.Imp.Op.G."}, {129, "Inafecto"},   {130, "I.S.C."},
                  {131, "I.G.V."},     {132, "Otros"},       {133, "Exonerados"}, {134, "Total"}};
    auto neto = [](int n) { return [n](const Run& r) { return r.ctx.T_NETO[static_cast<std::size_t>(n - 1)]; }; };
    d.totals = {{177, neto(2)},
                {137, neto(1)},
                {138, neto(6)},
                {139, neto(8)},
                {140, [](const Run& r) { return r.ctx.T_IVA1; }},
                {141, neto(7)},
                {142, neto(5)},
                {143, [](const Run& r) { return r.ctx.T_TOTAL; }}};
    d.totalsPicture = kTotal;
    d.templateName = order == kRegisterByVoucher ? "icvta2" : "icvta";
    d.titles = printTitles;
    d.exportFile = "VENTAS.xls";
    using output::fieldColumn;
    // Each amount under the heading of what it is: "Exonerado" the exempt amount (NETO5),
    // "Inafecto" the unaffected one (NETO6), as the screen heads them.
    d.exportColumns = {fieldColumn("O.", "T", 5),
                       fieldColumn("Vou.", "VOU", 7),
                       fieldColumn("Fecha D.", "FECHAD"),
                       fieldColumn("Fecha V.", "FECHAV"),
                       fieldColumn("Doc", "DOC"),
                       fieldColumn("Serie", "SERIE"),
                       fieldColumn("Numero", "NUMERO"),
                       laterDate("R.FECHA", "RFECHA"),
                       fieldColumn("R.TIPO DE DOC.", "RTDOC"),
                       fieldColumn("R.SERIE", "RSERIE"),
                       fieldColumn("R.NUMERO", "RNUMERO"),
                       fieldColumn("DOC", "TDOC"),
                       fieldColumn("NUMERO", "RUT"),
                       fieldColumn("Razon Social", "RS", 30),
                       fieldColumn("Valor Exp.", "NETO2"),
                       fieldColumn("B.Imp.", "NETO1"),
                       fieldColumn("Exonerado", "NETO5"),
                       fieldColumn("I.S.C.", "NETO8"),
                       fieldColumn("I.G.V.", "IVA1"),
                       fieldColumn("Otros", "NETO7"),
                       fieldColumn("Inafecto", "NETO6"),
                       fieldColumn("Total", "TOTAL"),
                       fieldColumn("TC", "TC"),
                       fieldColumn("Glosa", "GLOSA")};
    return d;
}

// ---- the fees register

// A text parameter of the company as the table holds it (trailing blanks dropped).
std::string parameter(app::Context& ctx, const char* name) {
    // A missing `var` table or field gives an empty text, not an error. The value is read from the
    // table's first record, and the call leaves `var` positioned there.
    store::WorkArea* var = ctx.store.find("var");
    if (!var || !var->findField(name)) return {};
    var->goTop();
    return var->eof() ? std::string() : app::rtrim(std::string(var->text(name)));
}

// Its first ten characters, as a screen text.
std::string first10(const std::string& table) { return ui::text::fromTable(app::rtrim(table.substr(0, 10))); }

// The withholding rate as a percentage, "8.00%".
std::string withholdingRate(app::Context& ctx) {
    // PIMP4 holds a fraction: 0.08 becomes 8 and is written "8.00%". Without the table, the field
    // or a record, the rate is 0 and the text "0.00%".
    store::WorkArea* var = ctx.store.find("var");
    Decimal rate;
    if (var && var->findField("PIMP4")) {
        var->goTop();
        if (!var->eof()) rate = var->num("PIMP4");
    }
    return (rate * Decimal(100)).rounded(2).toFixed(2) + "%";
}

}  // namespace

std::pair<std::string, std::string> splitNumber(std::string_view numero) {
    // Only the first 20 characters are searched for the dash. For example, "F001-123" gives
    // {"F001", "123"}, and a number without a dash gives series " " and the whole text.
    const std::string_view head = numero.substr(0, 20);
    const std::size_t p = head.find('-');
    if (p == std::string_view::npos) return {" ", std::string(numero)};
    // When a dash is found, the number part is taken from the first 20 characters only, so any
    // text past them is dropped.
    return {std::string(head.substr(0, p)), std::string(head.substr(p + 1))};
}

int documentSign(std::string_view doc) { return masters::isCreditNote(doc) ? -1 : 1; }

const Declaration& purchasesRegister(int order) {
    // Each order's declaration is built once, on the first call, and then shared. C++ guarantees
    // one initialisation of a function-local static even with concurrent first calls.
    static const Declaration byDocument = makePurchases(kRegisterByDocument);
    static const Declaration byVoucher = makePurchases(kRegisterByVoucher);
    return order == kRegisterByVoucher ? byVoucher : byDocument;
}

const Declaration& salesRegister(int order) {
    static const Declaration byDocument = makeSales(kRegisterByDocument);
    static const Declaration byVoucher = makeSales(kRegisterByVoucher);
    return order == kRegisterByVoucher ? byVoucher : byDocument;
}

// Built on every call, unlike the purchases and sales declarations, because its headings come from
// the company parameters VAR3, VAR2 and PIMP4 as they are when the register is opened.
Declaration feesRegister(app::Context& ctx) {
    const std::string secondTable = parameter(ctx, "VAR3"), furtherTable = parameter(ctx, "VAR2");
    const std::string second = ui::text::fromTable(secondTable), further = ui::text::fromTable(furtherTable);
    const std::string rate = withholdingRate(ctx);
    Declaration d;
    d.caption = "LIBRO DE HONORARIOS";
    d.workTable = "tmplr";
    d.compute = CALLH;
    d.bulk = true;
    d.title = [](const Run& r) { return registerTitle(r, "LIBRO DE HONORARIOS "); };
    const ui::Align right = ui::Align::Right;
    d.columns = {{"O.", "T"},
                 {"Vou", "VOU", "@Z 9999"},
                 {"Fecha", "FECHAD", kDate},
                 {"Número", "NUMERO"},
                 {"R.U.C.", "RUT"},
                 {"Beneficiario", "RS"},
                 {"Pago", "NETO1", kTotal, right},
                 {first10(secondTable), "NETO2", kTotal, right},
                 {"Ret. " + rate, "IH", kTotal, right},
                 {first10(furtherTable), "IT", kTotal},
                 {"Total", "TOTAL", kTotal},
                 {"Glosa", "GLOSA"}};
    d.captions = {{176, "PAGO"}, {175, second}, {173, "Ret. " + rate}, {174, further}, {183, "Total"}};
    // Total 177 is the paid amount and 178 the second withholding. 179 (T_NETO[2]) is the
    // withholding at the rate, and 180 (T_IVA1) the further amount, as CALLH stores them at its
    // end.
    d.totals = {{177, [](const Run& r) { return r.ctx.T_NETO[0]; }, kAmount},
                {178, [](const Run& r) { return r.ctx.T_NETO[1]; }, kTotal},
                {179, [](const Run& r) { return r.ctx.T_NETO[2]; }, kTotal},
                {180, [](const Run& r) { return r.ctx.T_IVA1; }, kTotal},
                {182, [](const Run& r) { return r.ctx.T_TOTAL; }, kAmount}};
    d.templateName = "ichon";
    d.titles = printTitles;
    // The headings of the amounts the company names, for the template.
    d.headerValues = [c2 = first10(secondTable), c4 = first10(furtherTable), rate](const Run&) {
        return std::vector<std::pair<std::string, std::string>>{{"HRET2", c2}, {"HOTRO", c4}, {"HRET", "Ret. " + rate}};
    };
    d.exportFile = "HONORARI.xls";
    using output::fieldColumn;
    d.exportColumns = {fieldColumn("O.", "T", 5),
                       fieldColumn("Vou.", "VOU", 7),
                       fieldColumn("Fecha", "FECHAD"),
                       fieldColumn("Doc", "DOC"),
                       fieldColumn("Numero", "NUMERO"),
                       fieldColumn("R.U.C.", "RUT"),
                       fieldColumn("Beneficiario", "RS", 30),
                       fieldColumn("Pago", "NETO1"),
                       fieldColumn(first10(secondTable), "NETO2"),
                       fieldColumn(rate, "IH"),
                       fieldColumn(first10(furtherTable), "IT"),
                       fieldColumn("Total", "TOTAL"),
                       fieldColumn("Glosa", "GLOSA", 40)};
    return d;
}

void CALLC(Run& run) { fillBook(run, true, kPurchaseAmounts); }

void CALLV2(Run& run) { fillBook(run, false, kSaleAmounts); }

void CALLC5(Run& run) { fillBook(run, true, kPurchaseAmounts, true); }

void CALLV5(Run& run) { fillBook(run, false, kSaleAmounts, true); }

// The fees register takes only lines of the exact account VALIH (no prefix) with book type "H".
// Amounts are converted with sign 1, so credit notes are not negated here.
void CALLH(Run& run) {
    app::Context& ctx = run.ctx;
    resetTotals(ctx);
    // The withheld and further amounts are summed locally and stored into T_NETO[2] and T_IVA1
    // only after the walk, overwriting whatever those totals held.
    Decimal ih, it;
    WorkRows& out = *run.rows;
    store::WorkArea& vou = ctx.store.area("vou");
    const store::Field neto = vou.field("NETO"), neto2 = vou.field("NETO2"), neto3 = vou.field("NETO3"),
                       igv = vou.field("IGV"), moneda = vou.field("MONEDA"), tc = vou.field("TC"),
                       rut = vou.field("RUT");
    std::vector<std::pair<store::Field, int>> copies;
    for (const char* f : {"T", "VOU", "FECHAD", "NUMERO", "GLOSA"}) copies.push_back({vou.field(f), out.field(f)});
    const int oNeto1 = out.field("NETO1"), oNeto2 = out.field("NETO2"), oIh = out.field("IH"), oIt = out.field("IT"),
              oTotal = out.field("TOTAL"), oRut = out.field("RUT"), oRs = out.field("RS"), oCorr = out.field("CORR");
    Parties parties(ctx.store);
    int corr = 0;
    readBook(run, ctx.VALIH, false, "H", [&](store::WorkArea& line) {
        const std::string_view currency = line.text(moneda);
        const Decimal rate = line.num(tc);
        auto amount = [&](store::Field f) { return converted(line.num(f), 1, run.choice.currency, currency, rate); };
        const Decimal paid = amount(neto), second = amount(neto2), withheld = amount(neto3), further = amount(igv);
        // The row total adds back the withheld and further amounts to the paid amount and the
        // second withholding. For example, paid 920, withheld 80 and nothing else gives 1000.
        const Decimal gross = paid + withheld + further + second;
        out.start();
        for (const auto& [from, to] : copies) out.copy(to, line, from);
        out.number(oCorr, Decimal(++corr));
        out.number(oNeto1, paid);
        out.number(oNeto2, second);
        out.number(oIh, withheld);
        out.number(oIt, further);
        out.number(oTotal, gross);
        const Party& p = parties.of(line.text(rut));
        out.text(oRut, p.codigo);
        // The fees register shows the business name RS, not the person's name built from surnames
        // that the purchases and sales registers show.
        out.text(oRs, p.rs);
        out.add();
        ctx.T_NETO[0] += paid;
        ctx.T_NETO[1] += second;
        ih += withheld;
        it += further;
        ctx.T_TOTAL += gross;
    });
    ctx.T_NETO[2] = ih;
    ctx.T_IVA1 = it;
}

void PANTLC(app::Context& ctx, int currency, int period, int order) {
    Choice c;
    c.form = order;
    c.currency = currency;
    c.period = period;
    // The order is passed both as the Choice's form and as the choice of declaration, so the index
    // key and template match the rows' order.
    runReport(purchasesRegister(order), ctx, c);
}

void PANTLV2(app::Context& ctx, int currency, int period, int order) {
    Choice c;
    c.form = order;
    c.currency = currency;
    c.period = period;
    runReport(salesRegister(order), ctx, c);
}

void PANTLH(app::Context& ctx, int currency, int period) {
    Choice c;
    c.currency = currency;
    c.period = period;
    // Kept by value for the run because feesRegister returns a new declaration each time.
    const Declaration d = feesRegister(ctx);
    runReport(d, ctx, c);
}

namespace {

// SELEIMP99: currency, period (MA, set to 1 first) and the order of the rows.
std::optional<Choice> selectRegister(app::Context& ctx) {
    // MA is set to 1 before the dialog opens; the dialog's own global period selection decides the
    // value from there.
    ctx.MA = 1;
    Selection s;
    s.dialog = "SELEIMP99";
    s.caption = "SELECCION DE IMPRESION";
    s.period = Selection::PeriodUse::Global;
    // Adds the order radio (181) with "Fecha Doc" (182) for the document order and "Voucher" (183)
    // for the voucher order, stored into the Choice's form.
    s.extend = [](ui::Dialog& d, Choice& c) {
        d.radio(181, "Orden Doc +",
                {{182, "Fecha Doc", Value(kRegisterByDocument)}, {183, "Voucher", Value(kRegisterByVoucher)}},
                ui::bindInt(c.form, 1))
            .Group("Orden Doc +");
    };
    return select(ctx, s);
}

}  // namespace

void R_LC2(app::Context& ctx) {
    if (std::optional<Choice> c = selectRegister(ctx)) PANTLC(ctx, c->currency, c->period, c->form);
}

void R_LV2(app::Context& ctx) {
    // The global totals are zeroed before the dialog, so they are zero even when the dialog is
    // cancelled.
    resetTotals(ctx);
    if (std::optional<Choice> c = selectRegister(ctx)) PANTLV2(ctx, c->currency, c->period, c->form);
}

void R_LH(app::Context& ctx) {
    Selection s;
    s.dialog = "SELEIMP8";
    s.caption = "SELECCION DE IMPRESION";
    s.period = Selection::PeriodUse::Own;
    std::optional<Choice> c = select(ctx, s);
    if (!c) return;
    // The fees dialog keeps its own period, copied into MA only after the dialog is confirmed and
    // before the register runs.
    ctx.MA = c->period;
    PANTLH(ctx, c->currency, c->period);
}

}  // namespace reports
