// Checking tax files: the input is one or more files, each its name, a line feed and its bytes,
// separated by the byte 0x1E (fuzzing::checkFiles). Whatever the names and bytes, the validator
// returns its findings (never a crash, a hang or an exception), each naming one of the files
// given, with a rule and a text.
#include "sunat/check.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz/common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> paths = fuzzing::checkFiles(data, size);
    std::set<std::string> names;
    for (const std::string& p : paths) names.insert(p.substr(p.rfind('/') + 1));
    sunat::CheckOptions options;
    options.ruc = "20601234565";
    options.remarks = true;
    const std::vector<sunat::Finding> findings = sunat::checkFiles(paths, options);
    for (const sunat::Finding& f : findings) {
        if (!names.count(f.file) || f.line < 0 || f.field < 0 || f.rule.empty() || f.text.empty()) std::abort();
        if (sunat::describe(f).rfind(f.file, 0) != 0) std::abort();
    }
    (void)sunat::hasErrors(findings);
    return 0;
}
