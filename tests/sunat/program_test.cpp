// The menu entry in `qrx2012 --script`, as the user runs it: the DEMO company of the demo set
// (its January vouchers), "Informes SUNAT" > "Libros Electronico", the list of the files
// written into the company folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

TEST(LibroeProgram, TheMenuEntryWritesTheMonthsBooksIntoTheCompanyFolder) {
    testsupport::TempDir dir;
    for (const char* sub : {"reportes", "datos", "datos2", "qrx2012.jpg"})
        fs::copy(std::string(QRX_INSTALL_DATA) + "/" + sub, dir.file(sub), fs::copy_options::recursive);
    testsupport::writeFile(dir.file("taviron1.exe"), "");  // the DEMO company from the demo set
    std::ofstream(dir.file("guion.txt")) << "answer Yes\n"
                                            "menu \"&Informes SUNAT\" \"Libros Electronico\"\n"
                                            "expect dialog LIBROSE\n"
                                            "press 240\n"
                                            "tool \"Salir de QRX2012\"\n";
    std::string out = app_test::run("cd '" + dir.path() +
                                    "' && PATH=/nonexistent QRX_TODAY=2026-01-20 '" QRX2012_PROGRAM
                                    "' --script guion.txt --pdf 'salida/{name}.pdf' 2>&1; echo \"rc=$?\"");
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
    std::vector<std::string> names;
    std::string texts;  // the text files, for the validator
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("LE20601234565202601", 0) == 0) {
            names.push_back(e.path().filename().string());
            if (e.path().extension() == ".txt") texts += " '" + e.path().string() + "'";
        }
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 11u) << out;  // five books, three SIRE registers and their zips
    EXPECT_EQ(names[2].substr(21, 6), "050100");
    EXPECT_EQ(names[3].substr(21, 6), "050300");
    EXPECT_EQ(names[9].substr(21, 6), "140400");
    // the DEMO company's books pass the validator without a finding
    EXPECT_EQ(app_test::run(std::string("'") + QRX_PLE + "' check --ruc 20601234565" + texts + " 2>&1; echo rc=$?"),
              "sin observaciones\nrc=0\n");
}

}  // namespace

namespace {

TEST(ProposalProgram, TheMenuEntryComparesAProposalFromTheScriptFace) {
    testsupport::TempDir dir;
    for (const char* sub : {"reportes", "datos", "datos2", "qrx2012.jpg"})
        fs::copy(std::string(QRX_INSTALL_DATA) + "/" + sub, dir.file(sub), fs::copy_options::recursive);
    testsupport::writeFile(dir.file("taviron1.exe"), "");
    testsupport::writeFile(dir.file("propuesta.txt"),
                           "Ruc|Razon Social|Periodo|Fecha de emision|Tipo CP/Doc.|Serie del CDP|Nro CP o Doc. Nro "
                           "Inicial (Rango)|Nro Doc Identidad|Apellidos Nombres/ Razon Social|BI Gravada|IGV / "
                           "IPM|Total CP|Moneda\r\n"
                           "20601234565|EMPRESA DEMO S.A.C.|202601|15/01/2026|01|F009|00000777|20100070970|CLIENTE "
                           "NUEVO|100.00|18.00|118.00|PEN\r\n");
    std::ofstream(dir.file("guion.txt"))
        << "answer Yes\n"
           "menu \"&Informes SUNAT\" \"Comparar con propuesta SIRE\"\n"
           "expect box input \"PROPUESTA SIRE\"\n"
           "answer \"" +
               dir.file("propuesta.txt") +
               "\"\n"
               "expect dialog IMPRESION\n"
               "expect row 2 of 181 \"Solo en la propuesta|20100070970|01|F009|777|CLIENTE "
               "NUEVO|15/01/2026|Total|118.00|\"\n"
               "press 240\n"
               "tool \"Salir de QRX2012\"\n";
    std::string out = app_test::run("cd '" + dir.path() +
                                    "' && PATH=/nonexistent QRX_TODAY=2026-01-20 '" QRX2012_PROGRAM
                                    "' --script guion.txt --pdf 'salida/{name}.pdf' 2>&1; echo \"rc=$?\"");
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
}

}  // namespace

namespace {

// The legal-format books from the script face: each entry goes straight to its print.
TEST(LegalProgram, TheBooksPrintFromTheScriptFace) {
    testsupport::TempDir dir;
    for (const char* sub : {"reportes", "datos", "datos2", "qrx2012.jpg"})
        fs::copy(std::string(QRX_INSTALL_DATA) + "/" + sub, dir.file(sub), fs::copy_options::recursive);
    testsupport::writeFile(dir.file("taviron1.exe"), "");
    std::ofstream(dir.file("guion.txt")) << "answer Yes\n"
                                            "menu \"&Informes SUNAT\" \"Libro &Diario\"\n"
                                            "menu \"&Informes SUNAT\" \"Libro &Mayor\"\n"
                                            "tool \"Salir de QRX2012\"\n";
    std::string out = app_test::run("cd '" + dir.path() +
                                    "' && PATH=/nonexistent QRX_TODAY=2026-01-20 '" QRX2012_PROGRAM
                                    "' --script guion.txt --pdf 'salida/{name}.pdf' 2>&1; echo \"rc=$?\"");
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
    for (const auto& [file, title] : {std::pair{"sunat diario.pdf", "FORMATO 5.1: LIBRO DIARIO"},
                                      std::pair{"sunat mayor.pdf", "FORMATO 6.1: LIBRO MAYOR"}}) {
        const std::string text = app_test::run("pdftotext -layout '" + dir.file(std::string("salida/") + file) +
                                               "' - 2>&1");
        EXPECT_NE(text.find(title), std::string::npos) << file << "\n" << text << out;
        EXPECT_NE(text.find("TOTALES"), std::string::npos) << file << "\n" << text;
        EXPECT_NE(text.find("PERIODO: ENERO"), std::string::npos) << file << "\n" << text;
    }
}

}  // namespace
