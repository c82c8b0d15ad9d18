/*
 * Adds generated purchase vouchers to one month of the company's voucher table until the month
 * holds a target number of purchase documents. It first counts the month's IGV lines marked "C"
 * through order 2. It then picks an expense account, a payable account and the counterparties from
 * the chart and the counterparty table. Each missing document becomes three generated rows, which
 * are written field by field through ADD_REC and also returned to the caller.
 */
#include "bench/purchases.h"

#include <cstdio>
#include <stdexcept>

#include "app/strings.h"
#include "store/store.h"

namespace bench {

namespace {

// Two-digit text for 0 to 99, e.g. 6 gives "06".
std::string two(int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); }

// The purchase documents added to the month, as generated rows: the expense line, the IGV
// line with the register data and the payable line of each.
std::vector<Row> extraDocuments(int month, int count, const std::vector<std::string>& ruts, const std::string& expense,
                                const std::string& payable) {
    std::vector<Row> rows;
    // Reserving every row up front keeps the reference that line returns valid while the IGV row
    // is filled in.
    rows.reserve(static_cast<std::size_t>(count) * 3);
    const std::string mesv = two(month);
    for (int k = 0; k < count; ++k) {
        // Each origin holds at most 9999 vouchers, e.g. k = 10000 gives origin 12, voucher 2, day
        // 11.
        const int origin = 11 + k / 9999, vou = k % 9999 + 1, day = 1 + k % 30;
        const bool dollars = k % 7 == 0, credit = k % 20 == 19;
        // Base runs from 1000 to 500999 cents. The 18% tax is rounded half up, e.g. base 1055
        // gives (18990 + 50) / 100 = 190.
        const std::int64_t base = 1000 + (static_cast<std::int64_t>(k) * 7919) % 500000;  // cents
        const std::int64_t tax = (base * 18 + 50) / 100;
        const std::string fecha = "2026" + mesv + two(day);
        const std::string doc = credit ? "07" : "01";
        char numero[21];
        // The series cycles through 37 values, e.g. k = 0 gives "F001-00100000".
        std::snprintf(numero, sizeof numero, "F%03d-%08d", 1 + k % 37, 100000 + k);
        Row head;
        head.clear();
        head.text[MESV] = mesv;
        head.text[T] = two(origin);
        head.units[VOU] = vou;
        head.text[FECHA] = fecha;
        head.text[MONEDA] = dollars ? "D" : "S";
        head.units[TC] = 260000 + (day * 37 % 151) * 100;
        head.text[GLOSA] = "COMPRA ";
        head.text[GLOSA] += numero;
        head.text[ECAR] = "1";
        // A credit note swaps the sides, so its expense and IGV go to HABER and its payable to
        // DEBE.
        auto line = [&](const std::string& cuenta, std::int64_t debe, std::int64_t haber) -> Row& {
            Row r = head;
            r.text[CUENTA] = cuenta;
            r.units[credit ? HABER : DEBE] = debe;
            r.units[credit ? DEBE : HABER] = haber;
            rows.push_back(std::move(r));
            return rows.back();
        };
        auto document = [&](Row& r) {
            r.text[RUT] = ruts[static_cast<std::size_t>(k) % ruts.size()];
            r.text[DOC] = doc;
            r.text[NUMERO] = numero;
            r.text[FECHAD] = fecha;
            r.text[FECHAV] = "2026" + two(month + 1) + two(day);
        };
        line(expense, base, 0);
        // Only the IGV line carries the register data that the count at the top of
        // addPurchaseDocuments looks for.
        Row& igv = line(kIgvAccount, tax, 0);
        document(igv);
        igv.text[TL] = "C";
        igv.units[NETO] = base;
        igv.units[IGV] = tax;
        if (credit) {
            igv.text[RTDOC] = "01";
            igv.text[RNUMERO] = std::string("F001-") + std::to_string(10000000 + k);
            igv.text[RFECHA] = "2026" + two(month) + "01";
        }
        document(line(payable, 0, base + tax));
    }
    return rows;
}

}  // namespace

std::vector<Row> addPurchaseDocuments(app::Context& ctx, int month, int documents) {
    store::WorkArea& vou = ctx.store.select("vou");
    const std::string mesv = two(month);
    int present = 0;
    // Order 2 starts with month and account. The soft seek lands on the first key at or after that
    // pair, and the loop stops once either part changes.
    vou.setOrder(2);
    for (vou.seek(store::Value(mesv + kIgvAccount), true);
         !vou.eof() && vou.text("MESV") == mesv && app::rtrim(std::string(vou.text("CUENTA"))) == kIgvAccount;
         vou.skip())
        if (vou.text("TL") == "C") ++present;
    std::vector<std::string> ruts;
    store::WorkArea& pc = ctx.store.select("pc");
    for (pc.goTop(); !pc.eof(); pc.skip()) ruts.push_back(app::rtrim(std::string(pc.text("RUT"))));
    std::string expense, payable;
    store::WorkArea& plan = ctx.store.select("plan");
    for (plan.goTop(); !plan.eof(); plan.skip()) {
        const std::string code = app::rtrim(std::string(plan.text("CUENTA")));
        if (plan.text("BD") != "3") continue;
        // The first account in table order that starts with "60" or "42" wins; the payable account
        // also needs CTA "S".
        if (expense.empty() && code.rfind("60", 0) == 0) expense = code;
        if (payable.empty() && code.rfind("42", 0) == 0 && plan.text("CTA") == "S") payable = code;
    }
    if (ruts.empty() || expense.empty() || payable.empty()) throw std::runtime_error("company without accounts");
    // Only the shortfall is generated, e.g. 4,000 present for 20,000 gives 16,000 documents and
    // 48,000 rows; no rows are generated when the month already holds enough.
    const std::vector<Row> rows = extraDocuments(month, std::max(0, documents - present), ruts, expense, payable);
    ctx.store.select("vou");  // the area ADD_REC appends to
    std::vector<store::Field> fields;
    // Fields are resolved once. Index i matches kColumns and the text and units arrays of each
    // Row.
    for (const Column& c : kColumns) fields.push_back(vou.field(c.name));
    for (const Row& r : rows) {
        if (!store::ADD_REC(ctx.store, 5)) throw std::runtime_error("ADD_REC failed");
        for (int i = 0; i < kFieldCount; ++i) {
            const Column& c = kColumns[static_cast<std::size_t>(i)];
            const std::string& t = r.text[static_cast<std::size_t>(i)];
            // Empty date text becomes an empty Date, and numeric columns turn integer units into a
            // decimal with the column's places.
            store::Value v =
                c.type == 'C' ? store::Value(t)
                : c.type == 'D'
                    ? store::Value(t.empty() ? store::Date() : *store::Date::fromDtos(t))
                    : store::Value(store::Decimal::fromUnits(r.units[static_cast<std::size_t>(i)], c.decimals));
            vou.put(fields[static_cast<std::size_t>(i)], v);
        }
        vou.unlock();
    }
    return rows;
}

}  // namespace bench
