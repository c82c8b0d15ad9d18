#include "vouchers/operations.h"

#include "vouchers/entry.h"
#include "vouchers/maintenance.h"

namespace vouchers {

void registerOperations(app::Context& ctx) {
    ctx.operations["P_VOU"] = [](app::Context& c) { P_VOU(c); };
    // The file maintenance ends the program when it ran to the end.
    ctx.operations["U_MANT"] = [](app::Context& c) {
        if (U_MANT(c) && c.mainWindow) c.mainWindow->close();
    };
}

}  // namespace vouchers
