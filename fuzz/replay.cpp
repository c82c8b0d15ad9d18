// The harnesses without libFuzzer: runs the built-in seeds of the harness, then
// every file named on the command line or found in the folders named there (the
// minimised inputs of past faults). Used as a smoke test of each harness in the
// test suite, where a fault shows as a crash, a sanitizer report or an exception
// other than StoreError.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

#ifndef QRX_FUZZ_HARNESS
#error "QRX_FUZZ_HARNESS names the harness"
#endif

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    auto run = [](const std::string& input) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    };
    int n = 0;
    for (const std::string& seed : fuzzing::seeds(QRX_FUZZ_HARNESS)) {
        run(seed);
        ++n;
    }
    for (int i = 1; i < argc; ++i) {
        fs::path p(argv[i]);
        if (fs::is_directory(p)) {
            for (const auto& e : fs::directory_iterator(p))
                if (e.is_regular_file()) {
                    run(fuzzing::readFile(e.path().string()));
                    ++n;
                }
        } else {
            run(fuzzing::readFile(p.string()));
            ++n;
        }
    }
    std::printf("%s: %d entradas sin fallas\n", QRX_FUZZ_HARNESS, n);
    return n > 0 ? 0 : 1;
}
