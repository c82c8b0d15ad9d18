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

// Plays the script in a new start folder (the installation data, the DEMO company from the
// demo set, "today" in January 2026) with `qrx2012 --script`, PDFs to salida/; its output
// and exit code.
std::string runProgram(const testsupport::TempDir& dir, const std::string& script) {
    // Each of the four entries is copied recursively from the installation data into the new
    // folder. fs::copy without an error_code throws on failure, so a missing entry ends the test
    // right there.
    for (const char* sub : {"reportes", "datos", "datos2", "qrx2012.jpg"})
        fs::copy(std::string(QRX_INSTALL_DATA) + "/" + sub, dir.file(sub), fs::copy_options::recursive);
    testsupport::writeFile(dir.file("taviron1.exe"), "");  // the DEMO company from the demo set
    // The script always opens with "answer Yes" and always closes with the "Salir de QRX2012"
    // tool, so each test's script holds only the steps between them.
    std::ofstream(dir.file("guion.txt")) << "answer Yes\n" << script << "tool \"Salir de QRX2012\"\n";
    // no program opens the spreadsheets here
    return app_test::run("cd '" + dir.path() +
                         "' && PATH=/nonexistent QRX_TODAY=2026-01-20 '" QRX2012_PROGRAM
                         "' --script guion.txt --pdf 'salida/{name}.pdf' 2>&1; echo \"rc=$?\"");
}

// Opens the Libro Diario from the accounting menu and checks its consultation screen: the caption,
// the January title and the total 16,720.00. It then presses 210, 127 and 240 as a user does,
// which must leave the print behind, and finally opens the simplified journal from the SUNAT menu.
TEST(JournalProgram, BothJournalsRunFromTheMenusOfTheProgram) {
    testsupport::TempDir dir;
    std::string out = runProgram(dir,
                                 "menu \"&Informes Contables\" \"Libro &Diario\"\n"
                                 "expect dialog SELEIMP3\n"
                                 "press 175\n"
                                 "expect caption CONSULTA\n"
                                 "expect 172 holds \"LIBRO DIARIO SOLES DEL MES DE ENERO\"\n"
                                 "expect 173 holds 16,720.00\n"
                                 "press 210\n"
                                 "press 127\n"
                                 "press 240\n"
                                 "menu \"&Informes SUNAT\" \"Libro &Diario Simplificado\"\n");
    // The program reports each print it writes. The path is the --pdf pattern with {name}
    // replaced, here by icdan.
    EXPECT_NE(out.find("informe: salida/icdan.pdf"), std::string::npos) << out;
    // The shell echoes the rc= line after the program ends, so this checks the program's own exit
    // code. Stderr is folded into the same output.
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
    std::string pdf = testsupport::pdfText(dir.file("salida/icdan.pdf"));
    EXPECT_NE(pdf.find("LIBRO DIARIO DEL MES DE ENERO"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("EMPRESA DEMO S.A.C."), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("APORTE DE CAPITAL"), std::string::npos) << pdf;
    // The journal spreadsheets land in the start folder itself, not in salida/. readXls gives one
    // "row,column kind value" line per cell, as the expected texts show.
    std::string xls = testsupport::readXls(dir.file("DIARIO_A.xls"));
    EXPECT_NE(xls.find("2,11 text 'COMPRA DE MERCADERIAS"), std::string::npos) << xls;
    std::string simplified = testsupport::readXls(dir.file("DIARIO_s.xls"));
    EXPECT_NE(simplified.find("6,3 text 'Operacion' Arial/B10"), std::string::npos) << simplified;
    EXPECT_NE(simplified.find("7,1 text '01   1'"), std::string::npos) << simplified;
}

// Runs the ledger for account 104101 alone, typed into both 181 and 185, and then the cash and
// bank book. Each screen's figures are checked before the prints are read back.
TEST(LedgerProgram, TheLedgerAndTheCashBookRunFromTheMenuOfTheProgram) {
    testsupport::TempDir dir;
    std::string out = runProgram(dir,
                                 "menu \"&Informes Contables\" \"Libro &Mayor\"\n"
                                 "expect dialog SELEIMP1\n"
                                 "type 104101 into 181\n"
                                 "type 104101 into 185\n"
                                 "press 175\n"
                                 "expect 172 holds \"LIBRO MAYOR SOLES DEL MES DE ENERO\"\n"
                                 "expect records 181 2\n"
                                 "press 210\n"
                                 "press 127\n"
                                 "press 240\n"
                                 "menu \"&Informes Contables\" \"&Libro Caja Banco\"\n"
                                 "expect dialog SELEIMP8\n"
                                 "press 175\n"
                                 "expect 173 holds 10,000.00\n"
                                 "expect 174 holds 1,180.00\n"
                                 "expect records 181 3\n"
                                 "press 210\n"
                                 "press 240\n");
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
    std::string pdf = testsupport::pdfText(dir.file("salida/icman.pdf"));
    EXPECT_NE(pdf.find("EMPRESA DEMO S.A.C."), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("PAGO A DISTRIBUIDORA ANDINA"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("8,820.00"), std::string::npos) << pdf;
    // The ledger export holds 8,820.00 as a number cell, not as text.
    EXPECT_NE(testsupport::readXls(dir.file("MAYORA.xls")).find("3,7 number 8820.0"), std::string::npos);
    // The same variable now holds the cash book's print, whose file name differs from the
    // ledger's.
    pdf = testsupport::pdfText(dir.file("salida/iccyb.pdf"));
    EXPECT_NE(pdf.find("Saldo Inicial"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("8,820.00"), std::string::npos) << pdf;
}

}  // namespace
