// The accounting reports offered to the main window's menu.
#pragma once

#include "app/context.h"

namespace reports {

// Registers every report built so far under its operation name.
void registerOperations(app::Context& ctx);

}  // namespace reports
