// The range dialog of the voucher printing (LISTVOU) and of the voucher deletion
// (DATOSBORRAR): an origin of the origin list (178, the first origin preselected), "Desde"
// and "Hasta" (picture "9999"; "Hasta" is refused below "Desde"), accept (175) and cancel
// (176).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/context.h"

namespace vouchers {

struct VoucherRange {
    std::string origin;  // the origin code, two characters
    int from = 0, to = 0;
};

// Shows the dialog; `fromId` is the control number of "Desde" (173 or 174). `confirm`, when
// given, is asked on accept and the dialog closes whatever it answers. The range, when the
// user accepted (and confirmed) with an origin other than "Sin Datos" and "Desde" above 0.
std::optional<VoucherRange> askRange(app::Context& ctx, const std::string& dialog, const std::string& caption,
                                     int fromId, const std::function<bool()>& confirm = {});

}  // namespace vouchers
