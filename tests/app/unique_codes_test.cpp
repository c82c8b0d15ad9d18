// Codes added from two workstations at once: the form's check when the code field is
// left finds the code free, another station adds the same code before the form is
// accepted, and the form's append, which seeks the code again under the table's lock,
// stores nothing and says so. One case per master table with a unique code.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "masters/chart.h"
#include "masters/counterparties.h"
#include "masters/doctypes.h"
#include "masters/origins.h"
#include "masters/rates.h"
#include "masters/unique.h"
#include "support.h"

using store::Value;

namespace {

struct Master {
    const char* name;
    std::function<void(app::Context&)> screen;
    const char* form;                 // the form's dialog
    const char* file;                 // the table, in the company folder
    std::vector<const char*> orders;  // its index files, in attach order
    const char* codeField;
    Value code;                       // the code both stations add
    const char* shownCode;            // as the message names it
    std::vector<std::string> lines;   // the form's lines up to OK (the screen's Insert included)
};

// The master's name stands for the case in the test's name and its messages.
void PrintTo(const Master& m, std::ostream* os) { *os << m.name; }

// A script backend on which another station adds the code just before the form's OK
// button runs, after every check of the form has passed.
class StationAddsFirst : public ui::ScriptBackend {
public:
    StationAddsFirst(std::string form, std::function<void()> add) : form_(std::move(form)), add_(std::move(add)) {}
    int run(ui::Dialog& d) override {
        if (d.name() == form_) {
            ui::Control& ok = d.at(175);
            ok.action = [add = add_, original = ok.action] {
                add();
                original();
            };
        }
        return ScriptBackend::run(d);
    }

private:
    std::string form_;
    std::function<void()> add_;
};

class UniqueCodes : public ::testing::TestWithParam<Master> {
protected:
    void SetUp() override { ASSERT_TRUE(sf.openDemo()); }

    // How many records of the table (read as a third station) hold the code.
    int holding() {
        const Master& m = GetParam();
        store::Store reader;
        store::WorkArea* a = reader.use(sf.demoFolder() + "/" + m.file, "a", true);
        const store::Field f = a->field(m.codeField);
        const bool isDate = a->info(f).type == store::Type::Date;
        int n = 0;
        a->forEach([&] { n += (isDate ? a->date(f).toText() : app_test::trim(a->text(m.codeField))) == m.shownCode; });
        return n;
    }

    app_test::StartFolder sf;
};

TEST_P(UniqueCodes, TheCodeIsSoughtAgainUnderTheLockOfTheAppend) {
    const Master& m = GetParam();
    ASSERT_EQ(holding(), 0);
    store::Store station;
    auto add = [&] {
        store::WorkArea* a = station.use(sf.demoFolder() + "/" + m.file, "otra", true);
        ASSERT_NE(a, nullptr);
        for (const char* ix : m.orders) a->attachIndex(sf.demoFolder() + "/" + ix);
        ASSERT_TRUE(store::ADD_REC(station, 1));
        a->put(m.codeField, m.code);
        a->unlock();
    };
    auto backend = std::make_shared<StationAddsFirst>(m.form, add);
    std::vector<std::string> lines = m.lines;
    lines.push_back("press 240");
    backend->add(lines);
    sf.use(backend);
    m.screen(sf.ctx);
    backend->finish();
    for (const auto& f : backend->failures()) ADD_FAILURE() << f;
    EXPECT_EQ(holding(), 1);
    const std::string said = masters::codeTakenMessage(m.shownCode);
    bool told = false;
    for (const auto& s : backend->shown()) told = told || s.text == said;
    EXPECT_TRUE(told) << said;
}

const Master kMasters[] = {
    {"Cuenta", masters::A_PLAN, "DatosPlan", "zdr_plan.dbf", {"plan1", "plan2"}, "CUENTA", Value("4299"), "4299",
     {"key Insert on 181", "type 4299 into 173", "focus 177", "type \"LETRAS NUEVAS\" into 177", "press 175"}},
    {"Origen", masters::U_TL, "DatosOrigen", "zdr_to.dbf", {"to1"}, "TOV", Value("77"), "77",
     {"key Insert on 181", "type 77 into 173", "focus 177", "type \"CAJA CHICA\" into 177", "press 175"}},
    {"TipoDeDocumento", masters::A_TD, "DatosTd", "zdr_td.dbf", {"td1"}, "TD", Value("ZX"), "ZX",
     {"key Insert on 181", "type ZX into 173", "focus 177", "type \"NUEVO\" into 177", "press 175"}},
    {"Contraparte", masters::A_PRO, "DatosPc", "zdr_pc.dbf", {"pc1", "pc2"}, "RUT", Value("20999999999"),
     "20999999999",
     {"key Insert on 181", "type 20999999999 into 173", "focus 177", "type \"NUEVO PROVEEDOR\" into 177",
      "press 175"}},
    {"TipoDeCambio", masters::A_TC, "DatosTc", "zdr_tc.dbf", {"tc1"}, "FECHA",
     Value(*store::Date::fromYmd(2026, 1, 16)), "16/01/2026",
     {"key Insert on 181", "type 16/01/2026 into 179", "focus 177", "type 3.701 into 177", "press 175"}},
};

INSTANTIATE_TEST_SUITE_P(Masters, UniqueCodes, ::testing::ValuesIn(kMasters),
                         [](const ::testing::TestParamInfo<Master>& info) { return std::string(info.param.name); });

}  // namespace
