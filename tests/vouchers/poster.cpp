// A second workstation for the multi-user tests: opens a company as the program does and
// stores lines through the posting module, as fast as it can.
//
//   vouchers_poster START_FOLDER COMPANY SEED LINES
//
// LINES 0 posts until the process is killed. Exit status 0 when every line was stored and
// posted, 3 when the company could not be opened, 4 when a line failed (its message on
// standard error).
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include "app/company.h"
#include "app/context.h"
#include "platform/paths.h"
#include "store/store.h"
#include "vouchers/posting.h"

namespace {

using store::Decimal;
using store::Value;

vouchers::LineFields randomLine(std::mt19937& rng, unsigned seed, long n) {
    auto pick = [&rng](int k) { return std::uniform_int_distribution<int>(0, k - 1)(rng); };
    static const char* const accounts[] = {"1211", "6011", "4211", "98"};
    static const char* const ruts[] = {"20100070970", "20512345678", ""};
    static const char* const rates[] = {"0", "3.5", "2.855"};
    const Decimal amount = Decimal::fromUnits(1 + pick(100000), 2);
    const bool debit = pick(2) == 0;
    return {{"MESV", Value(pick(2) ? "01" : "02")},
            {"T", Value("01")},
            {"VOU", Value(1 + pick(3))},
            {"CUENTA", Value(accounts[pick(4)])},
            {"DEBE", Value(debit ? amount : Decimal())},
            {"HABER", Value(debit ? Decimal() : amount)},
            {"MONEDA", Value(pick(3) ? "S" : "D")},
            {"TC", Value(Decimal::of(rates[pick(3)]))},
            {"RUT", Value(ruts[pick(3)])},
            {"DOC", Value("01")},
            {"NUMERO", Value(pick(2) ? "F001-1" : "F001-2")},
            {"GLOSA", Value("P" + std::to_string(seed) + "-" + std::to_string(n))}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "uso: vouchers_poster CARPETA_INICIO EMPRESA SEMILLA LINEAS\n";
        return 64;
    }
    platform::setStartFolder(argv[1]);
    const unsigned seed = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    const long lines = std::strtol(argv[4], nullptr, 10);
    app::Context ctx;
    ctx.RUTA = argv[2];
    if (platform::Status s = app::openCompany(ctx); !s) {
        std::cerr << s.message() << "\n";
        return 3;
    }
    std::mt19937 rng(seed);
    for (long n = 1; lines == 0 || n <= lines; ++n) {
        auto r = vouchers::addLine(ctx, randomLine(rng, seed, n));
        if (!r.ok()) {
            std::cerr << r.message() << "\n";
            return 4;
        }
    }
    ctx.store.closeAll();
    return 0;
}
