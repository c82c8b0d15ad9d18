// Posting: the conversions, the accumulators of the account and its two-digit account,
// counterparty balances, reversal, document groups and their cancellation month, voucher
// totals, the line writers with another workstation in the way, and the screens' cursor.
#include <gtest/gtest.h>

#include <ostream>

#include "app/company.h"
#include "fixture.h"
#include "store/store.h"
#include "vouchers/posting.h"

namespace vouchers_test {
namespace {

using vouchers::Amounts;
using vouchers::Line;

// ---------------------------------------------------------------- conversions

struct ConversionCase {
    const char* name;
    const char* debe;
    const char* moneda;
    const char* tc;
    const char* local;
    const char* dollar;
};

// The case's name stands for it in the test's name.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, LocalAndDollarAmountsAreRoundedHalfAwayFromZero) {
    const ConversionCase& c = GetParam();
    Line l{"6011", D(c.debe), Decimal(), c.moneda, vouchers::roundRate(D(c.tc)), ""};
    Amounts a = Amounts::of(l);
    EXPECT_EQ(a.ld.toFixed(2), c.local);
    EXPECT_EQ(a.dd.toFixed(2), c.dollar);
    EXPECT_TRUE(a.lc.isZero() && a.dc.isZero());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Conversion,
    ::testing::Values(ConversionCase{"DollarLine", "10.01", "D", "2.855", "28.58", "10.01"},
                      ConversionCase{"LocalLine", "28.58", "S", "2.855", "28.58", "10.01"},
                      ConversionCase{"DollarAtThreeDecimals", "100.00", "D", "3.456", "345.60", "100.00"},
                      ConversionCase{"LocalAtRateZero", "100.00", "S", "0", "100.00", "0.00"},
                      ConversionCase{"DollarAtRateZero", "25.00", "D", "0", "0.00", "25.00"},
                      ConversionCase{"HalfCentUp", "0.05", "D", "0.1", "0.01", "0.05"},
                      // A rate typed with more decimals than stored is posted as stored.
                      ConversionCase{"RateRoundedToFive", "1000.00", "D", "3.4567851", "3456.79", "1000.00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Conversions, EquivalentAndRateRoundingAndMonthCodes) {
    EXPECT_EQ(vouchers::roundRate(D("3.4567851")).toFixed(5), "3.45679");
    EXPECT_EQ(vouchers::equivalent(D("0"), D("28.58"), "S", D("2.855")).rounded(4).toFixed(4), "10.0105");
    EXPECT_EQ(vouchers::equivalent(D("10.01"), D("0"), "D", D("2.855")).toFixed(5), "28.57855");
    EXPECT_TRUE(vouchers::equivalent(D("5"), D("0"), "S", D("0")).isZero());
    for (const char* good : {"00", "01", "09", "10", "13"}) EXPECT_TRUE(vouchers::validMonth(good)) << good;
    for (const char* bad : {"14", "19", "20", "  ", "1 ", "0A", "-1", "1"}) EXPECT_FALSE(vouchers::validMonth(bad)) << bad;
    EXPECT_EQ(vouchers::voucherKey("05", "02", 7), "0502   7");
    EXPECT_EQ(vouchers::voucherKey("13", "1", 1234), "131 1234");
    EXPECT_EQ(vouchers::twoDigitAccount("6011"), "60        ");
}

// ---------------------------------------------------------------- accumulators

class Posting : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(co.ok()); }
    app::Context& ctx() { return co.ctx(); }
    Decimal acc(const std::string& code, const std::string& field) { return accumulator(ctx(), code, field); }
    DemoCompany co;
};

TEST_F(Posting, ALineAddsToItsAccountAndItsTwoDigitAccountOnly) {
    co.add({.cuenta = "6011", .debe = D("10.01"), .moneda = "D", .tc = D("2.855"), .glosa = "a"});
    co.add({.cuenta = "6011", .haber = D("28.58"), .moneda = "S", .tc = D("2.855"), .glosa = "b"});
    for (const char* code : {"6011", "60"}) {
        EXPECT_EQ(acc(code, "DEBE01"), D("28.58")) << code;
        EXPECT_EQ(acc(code, "DEBED01"), D("10.01")) << code;
        EXPECT_EQ(acc(code, "HABER01"), D("28.58")) << code;
        EXPECT_EQ(acc(code, "HABERD01"), D("10.01")) << code;
        EXPECT_TRUE(acc(code, "DEBE02").isZero()) << code;
    }
    EXPECT_TRUE(acc("601", "DEBE01").isZero());  // an intermediate account keeps zeros
}

TEST_F(Posting, MissingTwoDigitAccountAndTwoCharacterMovementAccount) {
    addAccount(ctx(), "9911");
    addAccount(ctx(), "98");
    co.add({.cuenta = "9911", .debe = D("50.00"), .tc = D("3.5"), .glosa = "a"});
    co.add({.cuenta = "98", .debe = D("70.00"), .tc = D("3.5"), .glosa = "b"});
    EXPECT_EQ(acc("9911", "DEBE01"), D("50.00"));
    EXPECT_EQ(acc("98", "DEBE01"), D("70.00"));  // once, not twice
    EXPECT_EQ(acc("98", "DEBED01"), D("20.00"));
}

TEST_F(Posting, AReversalTakesBackExactlyWhatThePostingAdded) {
    Line l{"6011", D("10.01"), D("0"), "D", D("2.855"), ""};
    ASSERT_TRUE(vouchers::post(ctx(), l, "07"));
    ASSERT_TRUE(vouchers::post(ctx(), l, "07"));
    ASSERT_TRUE(vouchers::reverse(ctx(), l, "07"));
    EXPECT_EQ(acc("60", "DEBE07"), D("28.58"));
    ASSERT_TRUE(vouchers::reverse(ctx(), l, "07"));
    for (const char* f : {"DEBE07", "DEBED07", "HABER07", "HABERD07"}) EXPECT_TRUE(acc("60", f).isZero()) << f;
}

TEST_F(Posting, AMonthThatIsNotAMonthCodeChangesNothing) {
    Line l{"6011", D("10.00"), D("0"), "S", D("3"), ""};
    Kept before = kept(ctx());
    platform::Status s = vouchers::post(ctx(), l, "14");
    EXPECT_FALSE(s);
    EXPECT_NE(s.message().find("14"), std::string::npos);
    EXPECT_EQ(before, kept(ctx()));
}

TEST_F(Posting, CounterpartyBalancesMoveOnDocumentAccountsWithARate) {
    addCounterparty(ctx(), "20100070970");
    co.add({.cuenta = "1211", .debe = D("118.00"), .tc = D("3.5"), .rut = "20100070970", .doc = "01", .numero = "F001-1", .glosa = "a"});
    co.add({.cuenta = "1211", .debe = D("40.00"), .moneda = "D", .tc = D("3.5"), .rut = "20100070970", .doc = "01", .numero = "F001-2", .glosa = "b"});
    // A local line with rate 0 and a line of an account without documents leave it alone.
    co.add({.cuenta = "1211", .haber = D("5.00"), .tc = D("0"), .rut = "20100070970", .doc = "01", .numero = "F001-3", .glosa = "c"});
    co.add({.cuenta = "6011", .debe = D("9.00"), .tc = D("3.5"), .rut = "20100070970", .glosa = "d"});
    EXPECT_EQ(balance(ctx(), "20100070970", "SALDOS"), D("118.00"));
    EXPECT_EQ(balance(ctx(), "20100070970", "SALDOD"), D("40.00"));
}

// Many lines at once (the generating processes) keep exactly what the same lines stored one by
// one keep: accumulators of accounts and two-digit accounts (an account moved by several
// lines, debits and credits that cancel, dollars and rate 0), counterparty balances (lines
// with and without a rate), and the cancellation month of every line of the groups they
// join (a group paid within the batch, one paid by a batch line in a later month, one left
// open); a line of a month that is no month code is stored, not posted, and said.
TEST(ManyLines, KeepWhatTheSameLinesAddedOneByOneKeep) {
    const char* const rut = "20100070970";
    auto earlier = [&](DemoCompany& co) {
        co.add({.mesv = "02",
                .cuenta = "1211",
                .debe = D("300.00"),
                .tc = D("3.4"),
                .rut = rut,
                .doc = "01",
                .numero = "F001-1",
                .glosa = "factura anterior"});
    };
    std::vector<Entry> batch = {
        {.mesv = "03",
         .t = "09",
         .cuenta = "1211",
         .haber = D("300.00"),
         .tc = D("3.5"),
         .rut = rut,
         .doc = "01",
         .numero = "F001-1",
         .glosa = "cobro"},
        {.mesv = "03",
         .t = "09",
         .cuenta = "1211",
         .debe = D("118.00"),
         .tc = D("3.5"),
         .rut = rut,
         .doc = "01",
         .numero = "F001-2",
         .glosa = "factura"},
        {.mesv = "03",
         .t = "09",
         .cuenta = "1211",
         .haber = D("118.00"),
         .tc = D("3.5"),
         .rut = rut,
         .doc = "01",
         .numero = "F001-2",
         .glosa = "pago en el lote"},
        {.mesv = "03",
         .t = "09",
         .cuenta = "121202",
         .debe = D("40.00"),
         .moneda = "D",
         .tc = D("3.512"),
         .rut = rut,
         .doc = "01",
         .numero = "F001-3",
         .glosa = "factura dolares"},
        {.mesv = "03",
         .t = "09",
         .cuenta = "121202",
         .debe = D("7.25"),
         .tc = D("0"),
         .rut = rut,
         .doc = "01",
         .numero = "F001-3",
         .glosa = "diferencia"},
        {.mesv = "03", .t = "09", .cuenta = "6011", .debe = D("10.01"), .moneda = "D", .tc = D("2.855"), .glosa = "a"},
        {.mesv = "03", .t = "09", .cuenta = "6011", .haber = D("28.58"), .tc = D("2.855"), .glosa = "b"},
        {.mesv = "03", .t = "09", .cuenta = "6011", .debe = D("5.00"), .tc = D("0"), .glosa = "c"},
        {.mesv = "14", .t = "09", .cuenta = "6011", .debe = D("1.00"), .tc = D("3"), .glosa = "mes errado"},
        {.mesv = "04", .t = "09", .cuenta = "7011", .haber = D("99.99"), .moneda = "D", .tc = D("0"), .glosa = "d"},
    };
    Kept oneByOne, atOnce;
    {
        DemoCompany co;
        ASSERT_TRUE(co.ok());
        addCounterparty(co.ctx(), rut);
        earlier(co);
        for (const Entry& e : batch) {
            auto r = vouchers::addLine(co.ctx(), e.fields());
            EXPECT_EQ(r.ok(), e.mesv != "14") << e.glosa;
        }
        oneByOne = kept(co.ctx());
    }
    {
        DemoCompany co;
        ASSERT_TRUE(co.ok());
        addCounterparty(co.ctx(), rut);
        earlier(co);
        std::vector<vouchers::LineFields> lines;
        for (const Entry& e : batch) lines.push_back(e.fields());
        const vouchers::AddedLines added = vouchers::addLines(co.ctx(), lines);
        EXPECT_EQ(added.stored, batch.size());
        EXPECT_FALSE(added.status);
        EXPECT_NE(added.status.message().find("14"), std::string::npos) << added.status.message();
        atOnce = kept(co.ctx());
    }
    EXPECT_EQ(atOnce, oneByOne) << difference(oneByOne, atOnce);
    EXPECT_EQ(oneByOne.mesc.size(), batch.size() + 1);
}

// ---------------------------------------------------------------- document groups

class Groups : public Posting {
protected:
    void SetUp() override {
        Posting::SetUp();
        addCounterparty(ctx(), "20100070970");
    }
    Entry doc(const char* month, const char* debe, const char* haber, const char* tc, const char* glosa,
              const char* numero = "F001-10") {
        return {.mesv = month, .cuenta = "1211", .debe = D(debe), .haber = D(haber), .tc = D(tc),
                .rut = "20100070970", .doc = "01", .numero = numero, .glosa = glosa};
    }
    // The lines that order 7 (open documents) lists.
    std::vector<std::string> open() {
        std::vector<std::string> r;
        store::WorkArea& vou = ctx().store.area("vou");
        vou.setOrder(vouchers::kOrderOpen);
        vou.forEach([&] { r.push_back(app_test::trim(vou.text("GLOSA"))); });
        vou.setOrder(1);
        return r;
    }
};

TEST_F(Groups, AGroupCancelledInALaterMonthTakesThatMonthAndLeavesTheOpenOrder) {
    std::uint32_t invoice = co.add(doc("03", "100.00", "0", "3.5", "factura"));
    EXPECT_EQ(mescOf(ctx(), invoice), "  ");
    EXPECT_EQ(open(), std::vector<std::string>({"factura"}));
    std::uint32_t payment = co.add(doc("05", "0", "100.00", "3.6", "pago"));
    // The table stands on the new line and shows the month its group just took.
    EXPECT_EQ(ctx().store.area("vou").recno(), payment);
    EXPECT_EQ(ctx().store.area("vou").text("MESC"), "05");
    EXPECT_EQ(mescOf(ctx(), invoice), "05");
    EXPECT_EQ(mescOf(ctx(), payment), "05");
    EXPECT_TRUE(open().empty());

    store::WorkArea& vou = ctx().store.area("vou");
    vou.go(payment);
    ASSERT_TRUE(vouchers::deleteLine(ctx(), payment, vouchers::ShownLine::read(vou)));
    EXPECT_EQ(mescOf(ctx(), invoice), "  ");
    EXPECT_EQ(open(), std::vector<std::string>({"factura"}));
}

TEST_F(Groups, DeletingADuplicatePaymentLeavesABalancedGroupCancelled) {
    std::uint32_t invoice = co.add(doc("02", "100.00", "0", "3.5", "factura"));
    co.add(doc("02", "0", "100.00", "3.5", "pago"));
    std::uint32_t twice = co.add(doc("04", "0", "100.00", "3.5", "pago repetido"));
    EXPECT_EQ(mescOf(ctx(), invoice), "  ");
    store::WorkArea& vou = ctx().store.area("vou");
    vou.go(twice);
    ASSERT_TRUE(vouchers::deleteLine(ctx(), twice, vouchers::ShownLine::read(vou)));
    EXPECT_EQ(mescOf(ctx(), invoice), "02");
}

TEST_F(Groups, LinesWithoutARateAreLeftOutAndAGroupOfThemIsNeverCancelled) {
    std::uint32_t a = co.add(doc("01", "100.00", "0", "0", "sin tc 1", "F001-20"));
    co.add(doc("01", "0", "100.00", "0", "sin tc 2", "F001-20"));
    EXPECT_EQ(mescOf(ctx(), a), "  ");
    // One line of rate 0 beside balanced lines with a rate does not keep the group open.
    std::uint32_t b = co.add(doc("01", "50.00", "0", "3", "con tc 1", "F001-21"));
    co.add(doc("02", "0", "50.00", "3", "con tc 2", "F001-21"));
    co.add(doc("03", "7.00", "0", "0", "diferencia", "F001-21"));
    EXPECT_EQ(mescOf(ctx(), b), "03");
}

TEST_F(Groups, TheReconciliationMonthOfBankLinesIsNotTheGroupsConcern) {
    std::uint32_t bank = co.add({.cuenta = "104101", .debe = D("10.00"), .tc = D("3"), .rut = "20100070970",
                                 .doc = "01", .numero = "X-1", .glosa = "banco"});
    store::WorkArea& vou = ctx().store.area("vou");
    vou.go(bank);
    ASSERT_TRUE(store::REC_LOCK(ctx().store, -1) || !vou.shared());
    ctx().store.in("vou", [&](store::WorkArea& v) {
        ASSERT_TRUE(store::REC_LOCK(ctx().store, -1));
        v.put("MESC", Value("01"));
        v.unlock();
    });
    co.add({.cuenta = "104101", .haber = D("10.00"), .tc = D("3"), .rut = "20100070970", .doc = "01",
            .numero = "X-1", .glosa = "banco 2"});
    EXPECT_EQ(mescOf(ctx(), bank), "01");
}

TEST_F(Groups, MovingALineToAnotherAccountReevaluatesBothGroups) {
    addAccount(ctx(), "1219", "S");
    std::uint32_t invoice = co.add(doc("01", "100.00", "0", "3", "factura"));
    std::uint32_t payment = co.add(doc("01", "0", "100.00", "3", "pago"));
    ASSERT_EQ(mescOf(ctx(), invoice), "01");
    store::WorkArea& vou = ctx().store.area("vou");
    vou.go(payment);
    ASSERT_TRUE(vouchers::changeLine(ctx(), payment, vouchers::ShownLine::read(vou), {{"CUENTA", Value("1219")}}));
    EXPECT_EQ(mescOf(ctx(), invoice), "  ");
    EXPECT_EQ(mescOf(ctx(), payment), "  ");
    EXPECT_EQ(accumulator(ctx(), "1211", "HABER01"), Decimal());
    EXPECT_EQ(accumulator(ctx(), "1219", "HABER01"), D("100.00"));
    EXPECT_EQ(accumulator(ctx(), "12", "HABER01"), D("100.00"));
}

// ---------------------------------------------------------------- voucher totals

TEST_F(Posting, VoucherTotalsAddBothCurrenciesAndTellWhetherTheVoucherBalances) {
    co.add({.vou = 3, .cuenta = "6011", .debe = D("10.01"), .moneda = "D", .tc = D("2.855"), .glosa = "a"});
    co.add({.vou = 3, .cuenta = "4212", .haber = D("28.58"), .tc = D("2.855"), .glosa = "b"});
    co.add({.vou = 4, .cuenta = "4212", .haber = D("1.00"), .tc = D("2.855"), .glosa = "otro"});
    vouchers::VoucherTotals t = vouchers::voucherTotals(ctx(), vouchers::voucherKey("01", "01", 3));
    EXPECT_EQ(t.VDEBS, D("28.58"));
    EXPECT_EQ(t.VHABS, D("28.58"));
    EXPECT_EQ(t.VDEBD, D("10.01"));
    EXPECT_EQ(t.VHABD, D("10.01"));
    EXPECT_TRUE(t.balanced());
    EXPECT_TRUE(t.VSALS().isZero());

    // Lines of rate 0 only: no dollars, still balanced when the local totals agree.
    co.add({.vou = 5, .cuenta = "6011", .debe = D("5.00"), .tc = D("0"), .glosa = "c"});
    co.add({.vou = 5, .cuenta = "4212", .haber = D("5.00"), .tc = D("0"), .glosa = "d"});
    t = vouchers::voucherTotals(ctx(), vouchers::voucherKey("01", "01", 5));
    EXPECT_TRUE(t.VDEBD.isZero() && t.VHABD.isZero());
    EXPECT_TRUE(t.balanced());

    // The totals kept line by line equal a fresh computation.
    vouchers::VoucherTotals running;
    running.add(Line{"6011", D("10.01"), D("0"), "D", D("2.855"), ""});
    running.add(Line{"4212", D("0"), D("28.58"), "S", D("2.855"), ""});
    running.add(Line{"4212", D("0"), D("3.00"), "S", D("2.855"), ""});
    running.remove(Line{"4212", D("0"), D("3.00"), "S", D("2.855"), ""});
    EXPECT_EQ(running.VDEBS, t.VDEBS + D("28.58") - D("5.00"));
    EXPECT_TRUE(running.balanced());
}

TEST_F(Posting, WalksOfTheSharedTablesPutBackTheScreensCursor) {
    addCounterparty(ctx(), "20100070970");
    co.add({.vou = 1, .cuenta = "6011", .debe = D("1.00"), .tc = D("3"), .glosa = "v1a"});
    co.add({.vou = 1, .cuenta = "4212", .haber = D("1.00"), .tc = D("3"), .glosa = "v1b"});
    co.add({.vou = 2, .cuenta = "1211", .debe = D("1.00"), .tc = D("3"), .rut = "20100070970", .doc = "01",
            .numero = "1", .glosa = "v2"});
    store::WorkArea& vou = ctx().store.area("vou");
    vou.setOrder(1);
    const std::string key = vouchers::voucherKey("01", "01", 1);
    vou.setScopeTop(Value(key));
    vou.setScopeBottom(Value(key));
    vou.goTop();
    vou.skip();
    const std::uint32_t second = vou.recno();
    ctx().store.select("plan");

    (void)vouchers::voucherTotals(ctx(), vouchers::voucherKey("01", "01", 2));
    ASSERT_TRUE(vouchers::recomputeGroup(ctx(), {"1211", "20100070970", "01", "1"}));
    ASSERT_TRUE(vouchers::post(ctx(), Line{"6011", D("1"), D("0"), "S", D("3"), ""}, "01"));

    EXPECT_EQ(ctx().store.current().alias(), "plan");
    EXPECT_EQ(vou.order(), 1);
    EXPECT_EQ(vou.recno(), second);
    vou.skip();
    EXPECT_TRUE(vou.eof());  // still inside voucher 1
    vou.goTop();
    EXPECT_EQ(app_test::trim(vou.text("GLOSA")), "v1a");
    vou.clearScopes();
}

// ---------------------------------------------------------------- writers and workstations

TEST_F(Posting, AValueThatDoesNotFitStoresNothing) {
    Kept before = kept(ctx());
    store::WorkArea& vou = ctx().store.area("vou");
    const std::uint32_t count = vou.recCount();
    Entry e{.cuenta = "6011", .debe = D("100000000000000000"), .tc = D("3"), .glosa = "enorme"};
    auto r = vouchers::addLine(ctx(), e.fields());
    EXPECT_FALSE(r.ok());
    vou.setOrder(1);
    vou.goTop();
    EXPECT_TRUE(vou.eof());  // the appended record is not a line
    EXPECT_LE(vou.recCount(), count + 1);
    EXPECT_EQ(before, kept(ctx()));
}

class TwoStations : public Posting {
protected:
    void SetUp() override {
        Posting::SetUp();
        other.RUTA = ctx().RUTA;
        ASSERT_TRUE(app::openCompany(other));
    }
    void TearDown() override { other.store.closeAll(); }
    app::Context other;
};

TEST_F(TwoStations, ALineChangedOrDeletedElsewhereIsNeitherReversedNorOverwritten) {
    std::uint32_t r = co.add({.cuenta = "6011", .debe = D("10.00"), .tc = D("3"), .glosa = "x"});
    store::WorkArea& vou = ctx().store.area("vou");
    vou.go(r);
    const vouchers::ShownLine shown = vouchers::ShownLine::read(vou);

    store::WorkArea& theirs = other.store.area("vou");
    theirs.go(r);
    ASSERT_TRUE(vouchers::changeLine(other, r, vouchers::ShownLine::read(theirs), {{"DEBE", Value(D("12.00"))}}));
    EXPECT_EQ(acc("6011", "DEBE01"), D("12.00"));

    platform::Status s = vouchers::changeLine(ctx(), r, shown, {{"DEBE", Value(D("15.00"))}});
    EXPECT_FALSE(s);
    EXPECT_NE(s.message().find("otra estación"), std::string::npos);
    EXPECT_EQ(acc("6011", "DEBE01"), D("12.00"));

    theirs.go(r);
    ASSERT_TRUE(vouchers::deleteLine(other, r, vouchers::ShownLine::read(theirs)));
    vou.go(r);
    EXPECT_FALSE(vouchers::deleteLine(ctx(), r, vouchers::ShownLine::read(vou)));
    EXPECT_TRUE(acc("6011", "DEBE01").isZero());  // reversed once, not twice
}

// Any value of the line another station changed while it was shown, not only what posting
// reads, keeps the line from being changed or deleted: nothing shown is written back over it.
// Its cancellation month, which storing any line of its group rewrites, does not.
struct ElsewhereCase {
    const char* name;
    const char* field;
    Value value;
    bool refused;
};

void PrintTo(const ElsewhereCase& c, std::ostream* os) { *os << c.name; }

class ChangedElsewhere : public TwoStations, public ::testing::WithParamInterface<ElsewhereCase> {};

TEST_P(ChangedElsewhere, KeepsTheLineFromBeingOverwritten) {
    const ElsewhereCase& c = GetParam();
    store::WorkArea& vou = ctx().store.area("vou");
    for (bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "deleting" : "changing");
        const std::uint32_t r = co.add({.cuenta = "6011",
                                        .debe = D("10.00"),
                                        .tc = D("3"),
                                        .rut = "20100070970",
                                        .doc = "01",
                                        .numero = "F001-7",
                                        .glosa = "x"});
        const Decimal posted = acc("6011", "DEBE01");
        vou.go(r);
        const vouchers::ShownLine shown = vouchers::ShownLine::read(vou);
        Value stored;  // as the other station stored it
        other.store.in("vou", [&](store::WorkArea& theirs) {
            theirs.go(r);
            ASSERT_TRUE(store::REC_LOCK(other.store, -1));
            theirs.put(c.field, c.value);
            stored = theirs.get(c.field);
            theirs.unlock();
        });
        platform::Status s = deleting ? vouchers::deleteLine(ctx(), r, shown)
                                      : vouchers::changeLine(ctx(), r, shown, {{"GLOSA", Value("mine")}});
        EXPECT_EQ(!s.ok(), c.refused) << s.message();
        if (!c.refused) continue;
        EXPECT_NE(s.message().find("otra estación"), std::string::npos);
        vou.go(r);
        EXPECT_FALSE(vou.deleted());
        EXPECT_EQ(vou.get(c.field), stored);
        if (std::string(c.field) != "GLOSA") {
            EXPECT_EQ(app_test::trim(vou.text("GLOSA")), "x");
        }
        EXPECT_EQ(acc("6011", "DEBE01"), posted);
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, ChangedElsewhere,
                         ::testing::Values(ElsewhereCase{"Description", "GLOSA", Value("theirs"), true},
                                           ElsewhereCase{"DocumentNumber", "NUMERO", Value("F001-8"), true},
                                           ElsewhereCase{"DocumentType", "DOC", Value("03"), true},
                                           ElsewhereCase{"DocumentDate", "FECHAD",
                                                         Value(store::Date::fromText("02/01/2026")), true},
                                           ElsewhereCase{"RegisterAmount", "NETO", Value(D("5.00")), true},
                                           ElsewhereCase{"Reference", "RNUMERO", Value("R-1"), true},
                                           ElsewhereCase{"CashFlowCode", "FE", Value("A1"), true},
                                           ElsewhereCase{"CancellationMonth", "MESC", Value("01"), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TwoStations, PostingWaitsForAnAccountHeldElsewhereAndSaysItIsWaiting) {
    store::WorkArea& plan = other.store.area("plan");
    std::string code = "6011";
    code.resize(10, ' ');
    ASSERT_TRUE(plan.seek(Value(code), false));
    ASSERT_TRUE(other.store.in("plan", [&](store::WorkArea&) { return store::REC_LOCK(other.store, -1); }));
    int pauses = 0;
    ctx().store.pause = [&](double, bool cancellable) {
        EXPECT_FALSE(cancellable);  // posting cannot be abandoned half-way
        if (++pauses == 2) plan.unlock();
        return true;
    };
    ASSERT_TRUE(vouchers::post(ctx(), Line{"6011", D("3.00"), D("0"), "S", D("3"), ""}, "01"));
    EXPECT_GE(pauses, 2);
    EXPECT_EQ(acc("6011", "DEBE01"), D("3.00"));
}

TEST_F(TwoStations, ALockTheUserStopsWaitingForIsReported) {
    store::WorkArea& plan = other.store.area("plan");
    std::string code = "6011";
    code.resize(10, ' ');
    ASSERT_TRUE(plan.seek(Value(code), false));
    ASSERT_TRUE(other.store.in("plan", [&](store::WorkArea&) { return store::REC_LOCK(other.store, -1); }));
    ctx().store.pause = [](double, bool) { return false; };
    platform::Status s = vouchers::post(ctx(), Line{"6011", D("3.00"), D("0"), "S", D("3"), ""}, "01");
    EXPECT_FALSE(s);
    EXPECT_NE(s.message().find("6011"), std::string::npos);
    EXPECT_NE(s.message().find("Mantenimiento de Archivos"), std::string::npos);
    plan.unlock();
}

}  // namespace
}  // namespace vouchers_test
