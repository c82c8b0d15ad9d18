// The check digit of a RUC (the tax authority's taxpayer number), alone so that the readers
// of the tax files can be built without the counterparties' screens.
#pragma once

#include <string>

namespace masters {

// True when the 11 characters are digits whose last is the SUNAT check digit of the ten before.
bool rucCheckDigitOk(const std::string& ruc);

}  // namespace masters
