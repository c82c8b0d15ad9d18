// A workstation that starts vouchers, for the multi-user tests: opens a company as the program does
// and reserves new voucher numbers of one origin in the working month "01", one after another,
// printing each number taken on a line of its own. After each reservation it stores a line under
// the number, as the user entering that voucher would.
//
//   vouchers_reserver START_FOLDER COMPANY ORIGIN COUNT
//
// Exit status 0 when every number was taken and its line stored, 3 when the company could not be
// opened, 4 when a reservation or a line failed (its message on standard error).
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/company.h"
#include "app/context.h"
#include "platform/paths.h"
#include "store/store.h"
#include "vouchers/entry.h"
#include "vouchers/posting.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "uso: vouchers_reserver CARPETA_INICIO EMPRESA ORIGEN CANTIDAD\n";
        return 64;
    }
    platform::setStartFolder(argv[1]);
    const std::string origin = argv[3];
    const long count = std::strtol(argv[4], nullptr, 10);
    app::Context ctx;
    ctx.RUTA = argv[2];
    if (platform::Status s = app::openCompany(ctx); !s) {
        std::cerr << s.message() << "\n";
        return 3;
    }
    for (long n = 0; n < count; ++n) {
        platform::Result<int> taken = vouchers::reserveNumber(ctx, origin);
        if (!taken) {
            std::cerr << taken.message() << "\n";
            return 4;
        }
        std::cout << taken.value() << std::endl;
        auto line = vouchers::addLine(ctx, {{"MESV", store::Value("01")},
                                            {"T", store::Value(origin)},
                                            {"VOU", store::Value(taken.value())},
                                            {"CUENTA", store::Value("6011")},
                                            {"DEBE", store::Value(store::Decimal(1))},
                                            {"MONEDA", store::Value("S")},
                                            {"GLOSA", store::Value("RESERVA " + std::to_string(taken.value()))}});
        if (!line.ok()) {
            std::cerr << line.message() << "\n";
            return 4;
        }
    }
    ctx.store.closeAll();
    return 0;
}
