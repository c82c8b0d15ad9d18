// A workstation that imports electronic documents, for the multi-user tests: opens a company as
// the program does (its globals loaded), reads and checks the documents of a folder (purchases on 6011, sales on
// 7011), tells it is ready by creating READY_FILE, waits for GO_FILE (so that two stations have
// both checked their documents before either writes), and imports them, creating the missing
// counterparties. It prints one line per document:
//
//   importado FILE ORIGIN NUMBER      the document written into that voucher
//   falla FILE: WHY                   a document not written at the last step
//   fuera FILE: WHY                   a document kept out by the check
//
//   vouchers_importer START_FOLDER COMPANY FOLDER READY_FILE GO_FILE
//
// Exit status 0 when it ran to its end, 3 when the company could not be opened, 4 when the
// folder could not be read or the go file never came.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "app/company.h"
#include "app/context.h"
#include "platform/paths.h"
#include "store/store.h"
#include "vouchers/import.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "uso: vouchers_importer CARPETA_INICIO EMPRESA CARPETA LISTO SIGA\n";
        return 64;
    }
    platform::setStartFolder(argv[1]);
    app::Context ctx;
    ctx.RUTA = argv[2];
    if (platform::Status s = app::openCompany(ctx); !s) {
        std::cerr << s.message() << "\n";
        return 3;
    }
    app::loadCompanyGlobals(ctx);  // the year, the tax accounts: what the selection of the company loads
    auto read = vouchers::readDocuments(argv[3]);
    if (!read) {
        std::cerr << read.message() << "\n";
        return 4;
    }
    std::vector<vouchers::ImportRow> rows =
        vouchers::checkDocuments(ctx, read.value(), vouchers::ImportAccounts{"6011", "7011", ""});
    std::ofstream(argv[4]).put('\n');
    bool go = false;
    for (int i = 0; i < 3000 && !go; ++i) {
        go = std::filesystem::exists(argv[5]);
        if (!go) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!go) {
        std::cerr << "no llegó " << argv[5] << "\n";
        return 4;
    }
    for (const vouchers::ImportRow& r : rows)
        if (!r.importable()) std::cout << "fuera " << r.read.file << ": " << r.state() << "\n";
    const vouchers::ImportOutcome out = vouchers::importRows(ctx, rows, true);
    for (const vouchers::ImportRow& r : rows)
        if (r.imported) std::cout << "importado " << r.read.file << " " << r.origin << " " << r.number << "\n";
    for (const std::string& f : out.failures) std::cout << "falla " << f << "\n";
    ctx.store.closeAll();
    return 0;
}
