// qrx-ple: checks electronic book files (PLE) the way the tax authority's validator
// refuses them: the name, the set of books of a period, every line's fields, and the
// rules across the files given together; the PDB and DAOT files by their own rules.
//
//   qrx-ple check [--ruc RUC] [--avisos] [--referencia FILE]... FILE...
//
// Prints one finding a line ("FILE:LINE:campo N: regla: texto"); exit code 0 when no
// finding is an error, 1 when one is, 64 when the command line is wrong.
#include <iostream>
#include <string>
#include <vector>

#include "sunat/check.h"

namespace {

constexpr int kUsage = 64;

int usage() {
    std::cerr << "Uso: qrx-ple check [--ruc RUC] [--avisos] [--referencia ARCHIVO]... ARCHIVO...\n"
                 "Verifica la estructura de los archivos de los libros electrónicos (PLE):\n"
                 "el nombre, el conjunto de libros del periodo, los campos de cada línea y\n"
                 "las reglas entre los archivos dados juntos. Una observación por línea;\n"
                 "código de salida 1 cuando alguna es un error. --avisos muestra también las\n"
                 "reglas del anexo que la SUNAT no aplica (el cuadre por asiento del libro caja).\n"
                 "--referencia lee un archivo solo para las reglas entre archivos (los libros\n"
                 "diarios de meses anteriores donde el libro 3 nombra sus asientos).\n";
    return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] != "check") return usage();
    sunat::CheckOptions options;
    std::vector<std::string> files;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--ruc") {
            if (i + 1 >= args.size()) return usage();
            options.ruc = args[++i];
        } else if (args[i] == "--referencia") {
            if (i + 1 >= args.size()) return usage();
            options.references.push_back(args[++i]);
        } else if (args[i] == "--avisos") {
            options.remarks = true;
        } else if (args[i] == "--help" || args[i] == "-h") {
            return usage();
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.empty()) return usage();
    const std::vector<sunat::Finding> findings = sunat::checkFiles(files, options);
    for (const sunat::Finding& f : findings) std::cout << sunat::describe(f) << "\n";
    if (findings.empty()) std::cout << "sin observaciones\n";
    return sunat::hasErrors(findings) ? 1 : 0;
}
