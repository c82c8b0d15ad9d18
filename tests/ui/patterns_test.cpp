// The shared screen patterns over a real table, played by the script backend.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "ui/patterns.h"
#include "ui/script.h"
#include "ui/text.h"

using namespace ui;

namespace {

// Each test gets a temporary directory holding a table of six accounts, indexed on cuenta, and a
// fresh script backend that the pattern screens play against.
class Patterns : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X's in place, so the template must be a writable array.
        char tmpl[] = "/tmp/qrx-ui-XXXXXX";
        dir = mkdtemp(tmpl);
        store::Store::createTable(dir + "/zdr_plan", {{"CUENTA", store::Type::Char, 10, 0},
                                                      {"NOMBRE", store::Type::Char, 30, 0},
                                                      {"DEBE01", store::Type::Num, 17, 2}});
        plan = st.use(dir + "/zdr_plan", "plan", true);
        // The accounts are added out of order. The cuenta index orders them as text: 10, 1041,
        // 104101, 12, 42, 4212.
        for (const char* c : {"42", "10", "1041", "104101", "12", "4212"}) {
            // A new record is filled and then unlocked before the next one is added.
            ASSERT_TRUE(store::ADD_REC(st, 0));
            plan->put("cuenta", store::Value(c));
            plan->put("nombre", store::Value(std::string("CUENTA ") + c));
            // With the Debe picture, 1234.5 shows as 1,234.50.
            plan->put("debe01", store::Value(store::Decimal::of("1234.5")));
            plan->unlock();
        }
        plan->createIndex(dir + "/plan1", "cuenta");
        script = std::make_shared<ScriptBackend>();
        // Once installed, the screens' dialogs run against the script instead of a real display.
        install(script);
    }
    void TearDown() override {
        // Tables are closed before their files are removed.
        st.closeAll();
        std::filesystem::remove_all(dir);
    }
    std::vector<Column> columns() {
        store::Field cuenta = plan->field("cuenta"), nombre = plan->field("nombre"), debe = plan->field("debe01");
        // Each getter reads the current record when called, so a row shows whatever record the
        // browse has moved to.
        return {{"Cuenta", [this, cuenta] { return plan->get(cuenta); }, ""},
                {"Nombre de la Cuenta", [this, nombre] { return plan->get(nombre); }, ""},
                {"Debe", [this, debe] { return plan->get(debe); }, "@Z 999,999,999.99"}};
    }
    void expectOk() {
        // finish() ends the script. Each recorded failure becomes a test failure, and any step
        // left unplayed is reported by the pending count.
        script->finish();
        for (const auto& f : script->failures()) ADD_FAILURE() << f;
        EXPECT_EQ(script->pending(), 0u);
    }

    std::string dir;
    store::Store st;
    store::WorkArea* plan = nullptr;
    std::shared_ptr<ScriptBackend> script;
};

TEST_F(Patterns, MasterScreenKeysButtonsAndSearch) {
    std::vector<std::string> edits;
    MasterScreen m;
    m.title = "PLAN DE CUENTAS";
    m.area = plan;
    m.columns = columns();
    // Edits of existing records log the padded account so the test can see which record was
    // current.
    m.edit = [&](bool isNew) { edits.push_back(isNew ? "new" : std::string(plan->text(plan->field("cuenta")))); };
    m.remove = [&] {
        if (!yesNo("Atención:\n¿ Está seguro de querer borrar esta cuenta ?", "", true)) return;
        ASSERT_TRUE(plan->recLock());
        plan->markDeleted();
        plan->unlock();
    };
    m.search = [&] { searchPrompt(st, *plan, "Cuenta", 10); };
    // Row 1 is 10, first in index order, so Down then Enter edits 1041. Insert and button 170 both
    // ask for a new record. Deleting hides a record, leaving 5 rows, and searching 11 lands on 12.
    script->add({
        "expect dialog Archivos",
        "expect caption \"MANTENIMIENTO DE ARCHIVOS\"",
        "expect 172 holds \"PLAN DE CUENTAS\"",
        "expect 210 disabled",  // no listing given
        "expect 170 enabled",
        "expect row 1 of 181 \"10|CUENTA 10|1,234.50\"",
        "expect rows 181 6",
        "key Down",
        "key Enter",
        "key Insert",
        "press 170",
        "key Delete",
        "expect message \"Atención:\\n¿ Está seguro de querer borrar esta cuenta ?\"",
        "answer Yes",
        "expect rows 181 5",
        "press 200",
        "answer 42",
        "expect current 181 \"42|CUENTA 42|1,234.50\"",
        "press 200",
        "answer 11",  // soft seek: the next greater account
        "expect current 181 \"12|CUENTA 12|1,234.50\"",
        "press 240",
        "expect closed",
    });
    runMasterScreen(m);
    expectOk();
    // The two "new" entries come from Insert and from button 170.
    EXPECT_EQ(edits, (std::vector<std::string>{"1041      ", "new", "new"}));
    EXPECT_TRUE(st.settings().softSeek);  // the search prompt leaves it on
}

TEST_F(Patterns, PickerSearchesIncrementally) {
    std::string picked;
    Picker p;
    p.area = plan;
    p.columns = columns();
    p.maxSearchKey = 122;
    p.take = [&] { picked = plan->text("cuenta"); };
    // Search text accumulates: "4" finds 42, "421" finds 4212, and with "42129" nothing is found,
    // so the list stays where it was.
    script->add({
        "expect caption \"Selecion de Registros\"",
        "search \"4\"",
        "expect current 181 \"42|CUENTA 42|1,234.50\"",
        "search \"21\"",
        "expect current 181 \"4212|CUENTA 4212|1,234.50\"",
        "search \"9\"",  // nothing further: soft seek off, the list stays at its end
        "expect current 181 \"4212|CUENTA 4212|1,234.50\"",
        "key Enter",
        "expect closed",
    });
    EXPECT_TRUE(runPicker(p));
    expectOk();
    // The stored account is blank-padded to the field's 10 characters.
    EXPECT_EQ(picked, "4212      ");

    // The same picker runs again with a fresh script.
    script->add({"search \"1\"", "key Escape"});
    picked.clear();
    EXPECT_FALSE(runPicker(p));  // Escape takes nothing
    EXPECT_TRUE(picked.empty());
    expectOk();
}

// The picker has the name and browse number of every screen, and its search upper-cases
// accented letters by the rule of an upper() order.
TEST_F(Patterns, PickerSearchesAccentedNamesByTheirUpperCase) {
    store::Store::createTable(dir + "/zdr_pc", {{"RS", store::Type::Char, 20, 0}});
    store::WorkArea* pc = st.use(dir + "/zdr_pc", "pc", true);
    for (const char* rs : {"zapata", "éxito", "ñuñez", "último"}) {
        ASSERT_TRUE(store::ADD_REC(st, 0));
        // The names go through toTable before being stored, so the search must match the stored
        // form.
        pc->put("rs", store::Value(text::toTable(rs)));
        pc->unlock();
    }
    // The index is on upper(rs), so lower-case and accented input must be upper-cased by the same
    // rule to find a key.
    pc->createIndex(dir + "/pc2", "upper(rs)");
    Picker p;
    p.area = pc;
    store::Field rs = pc->field("rs");
    p.columns = {{"Nombre", [pc, rs] { return pc->get(rs); }, ""}};
    script->add({"expect dialog Seleccion", "search ñu", "expect current 181 ñuñez", "key Escape"});
    EXPECT_FALSE(runPicker(p));
    expectOk();
    script->add({"search é", "expect current 181 éxito", "key Enter on 181"});
    EXPECT_TRUE(runPicker(p));
    expectOk();
}

TEST_F(Patterns, ConsultationShowsTotalsAndClosesItsTable) {
    // 7407 is the sum of the six DEBE01 values, 6 × 1234.5.
    store::Decimal total = store::Decimal::of("7407");
    Consultation c;
    c.title = "BALANCE";
    c.label = "TOTALES";
    c.area = plan;
    c.columns = columns();
    // The total is bound with width 17 and 2 decimals and shown with the picture, giving 7,407.00.
    c.totals = {{173, bindNum(total, 17, 2), "@Z 9999,999,999.99"}};
    int printed = 0;
    c.print = [&] { ++printed; };
    script->add({
        "expect dialog IMPRESION",
        "expect caption CONSULTA",
        "expect 175 holds TOTALES",
        "expect 173 holds \"7,407.00\"",
        "expect 127 disabled",
        "press 210",
        "press 240",
    });
    runConsultation(st, c);
    expectOk();
    EXPECT_EQ(printed, 1);
    // The screen closes its area, so the fixture pointer is cleared to keep it from naming a
    // closed area.
    EXPECT_EQ(st.find("plan"), nullptr);  // closing the screen closes the work table
    plan = nullptr;
}

TEST_F(Patterns, SelectionDialogPieces) {
    int currency = 1, ma = 1;
    bool ran = false;
    Dialog d("SELEIMP8", "SELECCION DE IMPRESION");
    addCurrency(d, 173, 173, 177, currency);
    addPeriod(d, 179, 179, 180, ma);
    addAcceptCancel(d, [&] { ran = true; });
    // Pressing the other button of each group switches both values from 1 to 2.
    script->add({"expect 173 checked", "press 177", "press 180", "expect 180 checked", "press 175"});
    // run returns the button that closed the dialog. The accept callback runs for 175 and not for
    // 176.
    EXPECT_EQ(run(d), 175);
    EXPECT_TRUE(ran);
    EXPECT_EQ(currency, 2);
    EXPECT_EQ(ma, 2);
    expectOk();
    ran = false;
    script->add({"press 176"});
    EXPECT_EQ(run(d), 176);
    EXPECT_FALSE(ran);
    expectOk();
}

}  // namespace
