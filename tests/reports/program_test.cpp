// The journal books in `qrx2012 --script`, run as a user runs it: the DEMO company of the
// demo set (its January vouchers), the menu entries, the consultation, the PDF the print
// writes and the spreadsheets of both journals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support.h"
#include "support/files.h"
#include "support/readers.h"

namespace fs = std::filesystem;

namespace {

TEST(JournalProgram, BothJournalsRunFromTheMenusOfTheProgram) {
    testsupport::TempDir dir;
    for (const char* sub : {"reportes", "datos", "datos2", "qrx2012.jpg"})
        fs::copy(std::string(QRX_INSTALL_DATA) + "/" + sub, dir.file(sub), fs::copy_options::recursive);
    testsupport::writeFile(dir.file("taviron1.exe"), "");  // the DEMO company from the demo set
    std::ofstream(dir.file("guion.txt")) << "answer Yes\n"
                                            "menu \"&Informes Contables\" \"Libro &Diario\"\n"
                                            "expect dialog SELEIMP3\n"
                                            "press 175\n"
                                            "expect caption CONSULTA\n"
                                            "expect 172 holds \"LIBRO DIARIO SOLES DEL MES DE ENERO\"\n"
                                            "expect 173 holds 16,720.00\n"
                                            "press 210\n"
                                            "press 127\n"
                                            "press 240\n"
                                            "menu \"&Informes SUNAT\" \"Libro &Diario Simplificado\"\n"
                                            "tool \"Salir de QRX2012\"\n";
    // no program opens the spreadsheets here
    std::string out = app_test::run("cd '" + dir.path() + "' && PATH=/nonexistent QRX_TODAY=2026-01-20 '" QRX2012_PROGRAM
                                    "' --script guion.txt --pdf 'salida/{name}.pdf' 2>&1; echo \"rc=$?\"");
    EXPECT_NE(out.find("informe: salida/icdan.pdf"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
    std::string pdf = testsupport::pdfText(dir.file("salida/icdan.pdf"));
    EXPECT_NE(pdf.find("LIBRO DIARIO DEL MES DE ENERO"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("EMPRESA DEMO S.A.C."), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("APORTE DE CAPITAL"), std::string::npos) << pdf;
    std::string xls = testsupport::readXls(dir.file("DIARIO_A.xls"));
    EXPECT_NE(xls.find("2,11 text 'COMPRA DE MERCADERIAS"), std::string::npos) << xls;
    std::string simplified = testsupport::readXls(dir.file("DIARIO_s.xls"));
    EXPECT_NE(simplified.find("6,3 text 'Operacion' Arial/B10"), std::string::npos) << simplified;
    EXPECT_NE(simplified.find("7,1 text '01   1'"), std::string::npos) << simplified;
}

}  // namespace
