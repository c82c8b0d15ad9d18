#include "app/textfiles.h"

#include "app/company.h"
#include "output/text_writers.h"
#include "store/error.h"

namespace app {

namespace {

// A file of the company folder named as the exports name it.
std::string companyFile(const Context& ctx, const std::string& name) {
    std::size_t first = name.find_first_not_of("\\/");
    return inFolder(ctx.RUTA, first == std::string::npos ? std::string() : name.substr(first));
}

// A path that names its own folder: a drive ("C:..."), a root ("\..." or "/...").
bool fullPath(const std::string& p) {
    return (p.size() >= 2 && p[1] == ':') || (!p.empty() && (p[0] == '\\' || p[0] == '/'));
}

}  // namespace

platform::Status G_TXT(Context& ctx, const std::string& name) {
    try {
        return output::G_TXT(ctx.store, host(companyFile(ctx, name)));
    } catch (const store::StoreError& e) {
        ctx.store.close("txt");
        return platform::Status::failure(e.what());
    }
}

platform::Status G_TXT2(Context& ctx, const std::string& name) {
    try {
        const std::string target = fullPath(ctx.WNOM) ? ctx.WNOM : companyFile(ctx, ctx.WNOM);
        return output::G_TXT2(ctx.store, host(companyFile(ctx, name)), target);
    } catch (const store::StoreError& e) {
        ctx.store.close("txt");
        return platform::Status::failure(e.what());
    }
}

}  // namespace app
