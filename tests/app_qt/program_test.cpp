// `qrx2012 --script` as a user runs it: in a start folder with the installation
// data, its exit code and what it prints when the script fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "store/store.h"
#include "support.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* sub : {"reportes", "datos", "datos2", "qrx2012.jpg"})
            fs::copy(std::string(QRX_INSTALL_DATA) + "/" + sub, dir.file(sub), fs::copy_options::recursive);
    }
    // Runs the program in the folder; returns its output (both streams) and sets rc.
    std::string play(const std::string& script, const std::string& args, int& rc) {
        std::ofstream(dir.file("guion.txt")) << script;
        std::string out = app_test::run("cd '" + dir.path() + "' && QRX_TODAY=2026-12-11 '" QRX2012_PROGRAM "' " +
                                        args + " 2>&1; echo \"rc=$?\"");
        std::size_t at = out.rfind("rc=");
        rc = at == std::string::npos ? -1 : std::stoi(out.substr(at + 3));
        return out.substr(0, at);
    }
    testsupport::TempDir dir;
};

const char* const kTitle = "QRX 2012          EMPRESA NUEVA                     ENERO    ";

TEST_F(Program, AScriptThatHoldsEndsWithZero) {
    int rc = -1;
    std::string out = play(std::string("# la empresa DEMO se crea\nanswer Yes\nexpect title \"") + kTitle +
                               "\"\nmenu \"&Utilitarios\" \"&Acerca de Taviron\"\ntool \"Salir de QRX2012\"\n",
                           "--script guion.txt", rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out.find("línea"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(dir.file("empresa.dbf")));
    EXPECT_TRUE(fs::exists(dir.file("drive_c/QRX2012/zdr_vou.dbf")));
}

TEST_F(Program, AFailingScriptNamesItsLineAndEndsWithOne) {
    int rc = -1;
    std::string out = play("answer Yes\nexpect title \"OTRO\"\n", "--script guion.txt", rc);
    EXPECT_EQ(rc, 1) << out;
    EXPECT_NE(out.find("guion.txt: línea 2: el título es \"" + std::string(kTitle) + "\""), std::string::npos) << out;

    // an entry the menu does not have
    out = play("menu \"&Informes SUNAT\" \"Libro de Nada\"\n", "--script guion.txt qkvqkv", rc);
    EXPECT_EQ(rc, 1) << out;
    EXPECT_NE(out.find("línea 1: no existe esa entrada del menú"), std::string::npos) << out;
}

TEST_F(Program, ReportsAreWrittenWhereThePdfPatternSays) {
    int rc = -1;
    // the same report printed twice: the second file is numbered as the print jobs' are
    std::string out = play(
        "answer Yes\nmenu \"&Utilitarios\" \"Selección y Creación de Empresa\"\n"
        "expect dialog INGRESO\npress 210\npress 210\nclose\n",
        "--script guion.txt --pdf 'salida/{name}.pdf'", rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("informe: salida/utsce.pdf\ninforme: salida/utsce-2.pdf\n"), std::string::npos) << out;
    ASSERT_TRUE(fs::exists(dir.file("salida/utsce.pdf"))) << out;
    ASSERT_TRUE(fs::exists(dir.file("salida/utsce-2.pdf"))) << out;
    EXPECT_FALSE(fs::exists(dir.file("salida/utsce-3.pdf"))) << out;
    std::string text = app_test::run("pdftotext '" + dir.file("salida/utsce.pdf") + "' - 2>&1");
    EXPECT_NE(text.find("DEMO"), std::string::npos) << text;
    EXPECT_NE(text.find("C:\\QRX2012"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(dir.file("reportes-salida")));
}

// Four workstations, four `qrx2012 --script` processes in one start folder, enter vouchers on
// origin 05 of the DEMO company at once: every station waits for the records the others hold
// (origin counter, accounts, the lines' table) and none gives up; the vouchers get distinct
// numbers and every line is stored and posted.
TEST_F(Program, FourStationsEnterVouchersOnOneCompanyAtOnce) {
    constexpr int kStations = 4, kVouchers = 20;
    testsupport::writeFile(dir.file("taviron1.exe"), "");  // the DEMO company from the demo set
    int rc = -1;
    std::string out = play("answer Yes\ntool \"Salir de QRX2012\"\n", "--script guion.txt", rc);
    ASSERT_EQ(rc, 0) << out;
    const std::string company = dir.file("drive_c/QRX2012");
    auto accumulator = [&](const char* account) {
        store::Store st;
        store::WorkArea* plan = st.use(company + "/zdr_plan.dbf", "plan", true);
        for (plan->goTop(); !plan->eof(); plan->skip())
            if (app_test::trim(plan->text("CUENTA")) == account) return plan->num("DEBE01");
        return store::Decimal();
    };
    const store::Decimal before = accumulator("6011");

    std::string all;
    for (int s = 1; s <= kStations; ++s) {
        std::string script =
            "menu \"&Contabilidad\" \"&Voucher\"\nexpect dialog APUNTES\n"
            "choose \"05 DIARIO\" in 179\ntype 15/01/2026 into 178\nfocus 179\n";
        for (int v = 1; v <= kVouchers; ++v) {
            const std::string glosa = "ESTACION " + std::to_string(s) + " VOUCHER " + std::to_string(v);
            script +=
                "press 175\nexpect records 181 0\n"
                "key Insert on 181\ntype 6011 into 178\ntype 100 into 177\ntype \"" +
                glosa +
                "\" into 186\npress 175\nexpect dialog APUNTES\n"
                "key Insert on 181\ntype 5011 into 178\ntype 100 into 179\nfocus 186\npress 175\n"
                "expect dialog APUNTES\nexpect records 181 2\npress 240\nexpect nomessage\n";
        }
        script += "press 176\ntool \"Salir de QRX2012\"\n";
        std::ofstream(dir.file("estacion" + std::to_string(s) + ".txt")) << script;
        const std::string n = std::to_string(s);
        all += "(cd '" + dir.path() + "' && QRX_TODAY=2026-01-20 '" QRX2012_PROGRAM "' --script estacion" + n +
               ".txt > salida" + n + ".txt 2>&1; echo \"rc=$?\" >> salida" + n + ".txt) & ";
    }
    app_test::run(all + "wait");
    for (int s = 1; s <= kStations; ++s) {
        std::ifstream in(dir.file("salida" + std::to_string(s) + ".txt"));
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(said, "rc=0\n") << "station " << s;
    }

    // voucher number -> the descriptions of its lines, for the vouchers entered here
    std::map<std::int64_t, std::vector<std::string>> vouchers;
    store::Store st;
    store::WorkArea* vou = st.use(company + "/zdr_vou.dbf", "vou", true);
    for (vou->goTop(); !vou->eof(); vou->skip())
        if (!vou->deleted() && vou->text("T") == "05" && vou->text("GLOSA").rfind("ESTACION", 0) == 0)
            vouchers[vou->num("VOU").toInt()].push_back(app_test::trim(vou->text("GLOSA")) + " " +
                                                        app_test::trim(vou->text("CUENTA")));
    std::set<std::string> entered;
    for (const auto& [number, lines] : vouchers) {
        ASSERT_EQ(lines.size(), 2u) << "voucher " << number;
        const std::string glosa = lines[0].substr(0, lines[0].rfind(' '));
        EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()),
                  (std::set<std::string>{glosa + " 6011", glosa + " 5011"}))
            << "voucher " << number << " holds the lines of two vouchers";
        EXPECT_TRUE(entered.insert(glosa).second) << glosa << " stored twice";
    }
    EXPECT_EQ(entered.size(), std::size_t(kStations * kVouchers));
    EXPECT_EQ(vouchers.size(), std::size_t(kStations * kVouchers));
    EXPECT_EQ(accumulator("6011"), before + store::Decimal(100 * kStations * kVouchers));
}

TEST_F(Program, DecliningTheDemoFolderEndsSilently) {
    int rc = -1;
    std::string out = play("answer No\n", "--script guion.txt", rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_FALSE(fs::exists(dir.file("drive_c/QRX2012/zdr_vou.dbf")));
    EXPECT_FALSE(fs::exists(dir.file("Error.log")));
}

TEST_F(Program, AMissingScriptOrAWrongCommandLineIsRefused) {
    std::string out = app_test::run("cd '" + dir.path() + "' && '" QRX2012_PROGRAM "' --script no-existe.txt 2>&1; echo \"rc=$?\"");
    EXPECT_NE(out.find("no-existe.txt: no se puede leer el guion"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=1"), std::string::npos) << out;
    out = app_test::run("cd '" + dir.path() + "' && '" QRX2012_PROGRAM "' uno dos 2>&1; echo \"rc=$?\"");
    EXPECT_NE(out.find("Uso: qrx2012"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=64"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir.file("empresa.dbf")));
}

}  // namespace

namespace {

// Without a display and without a script the program says what it needs in one line.
TEST(ProgramWithoutDisplay, SaysSoInOneLine) {
    testsupport::TempDir dir;
    std::string out = app_test::run("cd '" + dir.path() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '"
                                    QRX2012_PROGRAM "' 2>&1; echo \"rc=$?\"");
    EXPECT_NE(out.find("qrx2012 necesita una pantalla"), std::string::npos) << out;
    EXPECT_NE(out.find("--script"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;  // the line and the exit code
    EXPECT_NE(out.find("rc=64"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir.file("empresa.dbf")));  // nothing was started
}

}  // namespace
