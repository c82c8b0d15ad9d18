// A company to post into: the DEMO company made from the template set of a new company,
// open in a test start folder, with helpers that add accounts and counterparties, write
// lines through the posting module and read back what posting keeps.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/context.h"
#include "store/decimal.h"
#include "support.h"
#include "vouchers/posting.h"

namespace vouchers_test {

using store::Decimal;
using store::Value;

inline Decimal D(const char* text) { return Decimal::of(text); }

// One line as the entry screens fill it.
struct Entry {
    std::string mesv = "01", t = "01";
    int vou = 1;
    std::string cuenta;
    Decimal debe, haber;
    std::string moneda = "S";
    Decimal tc;
    std::string rut, doc, numero, glosa;

    vouchers::LineFields fields() const;
};

// What posting keeps, comparable as a whole: every chart accumulator that is not 0, every
// counterparty balance that is not 0, and the cancellation month of every line by its
// voucher, account and description (record numbers change when the maintenance packs the
// table).
struct Kept {
    std::map<std::string, std::string> accumulators;  // "CUENTA FIELD" -> amount
    std::map<std::string, std::string> balances;      // "RUT FIELD" -> amount
    std::map<std::string, std::string> mesc;          // line -> MESC
    friend bool operator==(const Kept&, const Kept&) = default;
};

// Reads the totals of the company folder open in `ctx`.
Kept kept(app::Context& ctx);
// The differences between two snapshots, one per line, for failure messages.
std::string difference(const Kept& a, const Kept& b);

// Adds an account to the chart (level "3" unless given), or a counterparty.
void addAccount(app::Context& ctx, const std::string& code, const std::string& cta = "", const std::string& bd = "3");
void addCounterparty(app::Context& ctx, const std::string& rut);
// An accumulator of the chart ("DEBE05"...) or a counterparty balance ("SALDOS").
Decimal accumulator(app::Context& ctx, const std::string& code, const std::string& field);
Decimal balance(app::Context& ctx, const std::string& rut, const std::string& field);
// Sets an accumulator directly, as a damaged or tampered company would hold it.
void tamper(app::Context& ctx, const std::string& code, const std::string& field, const Decimal& value);
// Appends a line without posting it.
std::uint32_t appendRaw(app::Context& ctx, const Entry& e);
// MESC of a stored line.
std::string mescOf(app::Context& ctx, std::uint32_t recno);
// Sets a field of the parameter record.
void setParameter(app::Context& ctx, const char* field, const Value& value);
// Checks that what posting kept equals what the file maintenance rebuilds from the lines (the
// company is open again afterwards).
void expectRebuildEqual(app::Context& ctx);

class DemoCompany {
public:
    DemoCompany();
    ~DemoCompany();
    bool ok() const { return ok_; }
    app::Context& ctx() { return sf.ctx; }
    std::string folder() const { return sf.demoFolder(); }

    // Stores and posts a line through the posting module; fails the test when it fails.
    std::uint32_t add(const Entry& e);

    app_test::StartFolder sf;

private:
    bool ok_ = false;
};

}  // namespace vouchers_test

namespace store {
// Amounts read as amounts in the tests' failure messages.
inline void PrintTo(const Decimal& d, std::ostream* os) { *os << d.toString(); }
}  // namespace store
