#include "vouchers/operations.h"

#include "vouchers/maintenance.h"

namespace vouchers {

void registerOperations(app::Context& ctx) {
    // The file maintenance ends the program when it ran to the end.
    ctx.operations["U_MANT"] = [](app::Context& c) {
        if (U_MANT(c) && c.mainWindow) c.mainWindow->close();
    };
}

}  // namespace vouchers
