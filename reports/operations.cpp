#include "reports/operations.h"

#include "reports/journal.h"

namespace reports {

void registerOperations(app::Context& ctx) {
    ctx.operations["R_LDT"] = [](app::Context& c) { R_LDT(c); };
    ctx.operations["R_LDS2"] = [](app::Context& c) { R_LDS2(c); };
}

}  // namespace reports
