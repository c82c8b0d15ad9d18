// Writes the seed corpus of every harness: qrx-fuzz-seeds FOLDER makes
// FOLDER/table, FOLDER/index, FOLDER/edit, FOLDER/expr, FOLDER/formula, FOLDER/template, FOLDER/proposal,
// FOLDER/ubl and FOLDER/check.
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/common.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Uso: qrx-fuzz-seeds CARPETA\n");
        return 2;
    }
    namespace fs = std::filesystem;
    for (const char* harness : {"table", "index", "edit", "expr", "formula", "template", "proposal", "ubl", "check"}) {
        fs::path dir = fs::path(argv[1]) / harness;
        fs::create_directories(dir);
        int n = 0;
        for (const std::string& s : fuzzing::seeds(harness)) {
            std::string file = (dir / ("seed-" + std::to_string(++n))).string();
            fuzzing::writeFile(file, reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
        }
        std::printf("%s: %d semillas\n", harness, n);
    }
    return 0;
}
