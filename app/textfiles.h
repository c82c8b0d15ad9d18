// The text files of the tax exports, in the open company's folder. An export fills the
// text work table `tmptxt` (opened as "txt", one record per line in LTXT, as wide as the
// longest line of any file) and hands it to one of these writers, which close it.
#pragma once

#include <string>

#include "app/context.h"
#include "platform/status.h"

namespace app {

// The fixed-width file `name` in the company folder (callers may begin the name with a
// backslash, as "\C01.txt"): output::G_TXT over the work area "txt".
platform::Status G_TXT(Context& ctx, const std::string& name);

// The line file: written under `name` in the company folder (the scratch file, "TMPLE.TXT"
// for the electronic books), then copied to ctx.WNOM, a file name in the company folder (or
// a full path). When the file cannot be written nothing is copied and WNOM is left as it was.
platform::Status G_TXT2(Context& ctx, const std::string& name);

}  // namespace app
