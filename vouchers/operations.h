// The voucher screens and processes offered to the main window's menu.
#pragma once

#include "app/context.h"

namespace vouchers {

// Registers every voucher operation built so far under its operation name.
void registerOperations(app::Context& ctx);

}  // namespace vouchers
