#include "sunat/check_inventory.h"

#include <map>
#include <set>

#include "store/decimal.h"
#include "sunat/values.h"

namespace sunat {

namespace {

using store::Decimal;

bool isAmount(std::string_view v) {
    std::size_t i = !v.empty() && v[0] == '-' ? 1 : 0;
    const std::size_t dot = v.find('.');
    return dot != std::string_view::npos && dot > i && v.size() == dot + 3 && allDigits(v.substr(i, dot - i)) &&
           allDigits(v.substr(dot + 1));
}

Decimal value(std::string_view v) { return isAmount(v) ? Decimal::of(v) : Decimal(0); }

bool inventory(const FileView& f) { return f.frame && f.frame->book.rfind("03", 0) == 0; }

std::string balanceDate(const FileName& n) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d%02d%02d", n.year % 10000, n.month % 100, n.day % 100);
    return b;
}

// The open balances whose total is their classes' balance in 3.17: the book, its amount
// field (1-based), the account classes and the side (1 debit minus credit, -1 credit minus
// debit).
struct ClassTotal {
    const char* book;
    int field;
    std::vector<std::string> classes;
    int sign;
};
const std::vector<ClassTotal>& classTotals() {
    static const std::vector<ClassTotal> all = {
        {"030300", 8, {"12", "13"}, 1},  {"030400", 8, {"14"}, 1},  {"030500", 8, {"16", "17"}, 1},
        {"030600", 11, {"19"}, 1},       {"031100", 9, {"41"}, -1}, {"031200", 8, {"42", "43"}, -1},
        {"031300", 9, {"46", "47"}, -1},
    };
    return all;
}

}  // namespace

void inventoryRecordRules(const FileView& file, const Row& row, const AddFinding& add) {
    if (!inventory(file) || !file.layout) return;
    const std::string& book = file.frame->book;
    const std::vector<std::string_view>& f = row.fields;
    auto bad = [&](int field, const char* rule, const std::string& text) {
        add(file.name, row.line, field, rule, text, true);
    };
    if (file.layout->state && f[file.layout->state - 1] == "1" && allDigits(f[0]) && f[0].size() == 8 &&
        f[0] != balanceDate(*file.frame))
        bad(1, "periodo",
            "el periodo de un libro de inventarios y balances es la fecha del balance del nombre (" +
                balanceDate(*file.frame) + "): " + shown(f[0]));
    if (book == "030200" && (f[2] == "99") != (f[3] == "-"))
        bad(4, "banco", "la entidad 99 (efectivo u otros) va con la cuenta \"-\", y solo ella");
    if (book == "030600" && isAmount(f[10]) && value(f[10]) > Decimal(0))
        bad(11, "signo", "el monto provisionado de la cuenta 19 no es positivo: " + shown(f[10]));
    if (book == "031700") {
        for (int i = 3; i <= 18; ++i)
            if (isAmount(f[i - 1]) && value(f[i - 1]).isNegative())
                bad(i, "signo", "los importes del balance de comprobación no son negativos: " + shown(f[i - 1]));
        for (int i : {3, 9, 11, 13, 15})
            if (!value(f[i - 1]).isZero() && !value(f[i]).isZero())
                bad(i + 1, "debe-haber",
                    std::string(file.layout->fields[i - 1].name) + " y " + file.layout->fields[i].name +
                        " se excluyen: uno de ellos es 0.00");
    }
}

void inventoryFileRules(const std::vector<FileView>& files, const CheckOptions& options, const AddFinding& add) {
    // the files of one balance date
    std::map<std::string, std::vector<const FileView*>> dates;
    for (const FileView& f : files)
        if (inventory(f) && !f.reference)
            dates[f.frame->ruc + balanceDate(*f.frame) + f.frame->opportunity].push_back(&f);
    for (auto& [key, set] : dates) {
        auto find = [&](const char* book) -> const FileView* {
            for (const FileView* f : set)
                if (f->frame->book == book && f->readable && f->layout && f->rows) return f;
            return nullptr;
        };
        const FileView* trial = find("031700");
        if (!trial) continue;
        // 3.17: the balance-sheet result equals the result by nature
        Decimal asset, liability, loss, gain;
        std::map<std::string, std::pair<Decimal, Decimal>> balances;  // account -> (debit, credit)
        for (const Row& r : *trial->rows) {
            if (r.fields.size() != trial->layout->fields.size()) continue;
            asset += value(r.fields[12]);
            liability += value(r.fields[13]);
            loss += value(r.fields[14]);
            gain += value(r.fields[15]);
            auto& b = balances[std::string(r.fields[1])];
            b.first += value(r.fields[8]);
            b.second += value(r.fields[9]);
        }
        if (asset - liability != gain - loss)
            add(trial->name, 0, 0, "identidad",
                "activo menos pasivo (" + (asset - liability).toFixed(2) + ") no es ganancias menos pérdidas (" +
                    (gain - loss).toFixed(2) + ")",
                true);
        // 3.2: the balances of class 10 in 3.17
        if (const FileView* cash = find("030200")) {
            std::set<std::string> listed;
            for (const Row& r : *cash->rows) {
                if (r.fields.size() != cash->layout->fields.size()) continue;
                const std::string account(r.fields[1]);
                listed.insert(account);
                auto it = balances.find(account);
                const Decimal d = value(r.fields[5]), c = value(r.fields[6]);
                if (it == balances.end() || it->second.first != d || it->second.second != c)
                    add(cash->name, r.line, 6, "saldo-3.17",
                        "el saldo de la cuenta " + account + " no es el del balance de comprobación (031700)", true);
            }
            for (const auto& [account, b] : balances)
                if (account.rfind("10", 0) == 0 && !(b.first.isZero() && b.second.isZero()) && !listed.count(account))
                    add(cash->name, 0, 0, "saldo-3.17",
                        "la cuenta " + account + " tiene saldo en el balance de comprobación (031700) y no está aquí",
                        true);
        }
        // the open balances: their total is their classes' balance
        for (const ClassTotal& t : classTotals()) {
            const FileView* f = find(t.book);
            if (!f) continue;
            Decimal total, expected;
            for (const Row& r : *f->rows)
                if (r.fields.size() == f->layout->fields.size()) total += value(r.fields[t.field - 1]);
            for (const auto& [account, b] : balances)
                for (const std::string& c : t.classes)
                    if (account.rfind(c, 0) == 0) expected += t.sign > 0 ? b.first - b.second : b.second - b.first;
            if (total != expected) {
                std::string classes;
                for (const std::string& c : t.classes) classes += (classes.empty() ? "" : ", ") + c;
                add(f->name, 0, 0, "total-3.17",
                    "el total (" + total.toFixed(2) + ") no es el saldo de las cuentas " + classes +
                        " en el balance de comprobación (" + expected.toFixed(2) + ")",
                    true);
            }
        }
    }
    // every CUO and correlative in the journals of the year, when all the months up to the
    // balance date are given
    std::map<std::string, std::set<std::pair<std::string_view, std::string_view>>> entries;  // ruc + year
    std::map<std::string, std::set<int>> months;
    for (const FileView& f : files) {
        if (!f.frame || !f.layout || !f.rows || (f.frame->book != "050100" && f.frame->book != "050200")) continue;
        const std::string key = f.frame->ruc + std::to_string(f.frame->year);
        months[key].insert(f.frame->month);
        for (const Row& r : *f.rows)
            if (r.fields.size() == f.layout->fields.size()) entries[key].insert({r.fields[1], r.fields[2]});
    }
    for (const FileView& f : files) {
        if (!inventory(f) || f.reference || !f.layout || !f.rows || !f.layout->cuo || f.rows->empty()) continue;
        const std::string key = f.frame->ruc + std::to_string(f.frame->year);
        std::string missing;
        for (int m = 1; m <= f.frame->month; ++m)
            if (!months[key].count(m)) missing += (missing.empty() ? "" : ", ") + twoDigits(m);
        if (!missing.empty()) {
            if (options.remarks || months.count(key))
                add(f.name, 0, 0, "cuo-en-diario",
                    "no se verificaron los CUO: faltan los libros diarios de los meses " + missing + " del año", false);
            continue;
        }
        for (const Row& r : *f.rows) {
            if (r.fields.size() != f.layout->fields.size()) continue;
            const std::string_view cuo = r.fields[f.layout->cuo - 1], corr = r.fields[f.layout->correlative - 1];
            if (!entries[key].count({cuo, corr}))
                add(f.name, r.line, f.layout->cuo, "cuo-en-diario",
                    "el CUO " + std::string(cuo) + " con el correlativo " + std::string(corr) +
                        " no está en los libros diarios del año",
                    true);
        }
    }
}

}  // namespace sunat
