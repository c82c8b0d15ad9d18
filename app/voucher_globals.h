// The globals of the voucher screen: the voucher on screen (number, date, description, totals), the
// state of the screen, the rates proposed for new lines and the document data carried from one line
// to the next and edited by the document dialogs. The line dialog, the purchase and sale assistant
// and the voucher printing read and change them. (The origin list ARRTO and its choice CTO are
// globals of the context itself; the document dates WFECHAD/WFECHAV and the payment method W_MPAGO
// are the lookup globals'.)
#pragma once

#include <array>
#include <string>

#include "store/date.h"
#include "store/decimal.h"

namespace app {

struct VoucherGlobals {
    // ---- the voucher on screen
    store::Decimal VDEBS, VHABS, VDEBD, VHABD, VSALS, VSALD;  // its totals
    int NCOMP = 0;                                            // its number
    int NCOMP2 = 0;                             // the number last proposed for the origin (its counter + 1)
    std::string CGLOSA = std::string(30, ' ');  // description proposed for new lines
    store::Date CFECHA;                         // voucher date
    bool WDATO = true;                          // selection state (origin, number and date open) or editing state

    // ---- currency and rates
    std::string WMONEDA = "S";  // currency of the line being edited, before the edit
    int CMONEDA = 1;            // currency choice of the line dialog: 1 local, 2 dollars
    store::Decimal NTC = 1;     // rate proposed for new lines
    store::Decimal WTC = 1;     // rate of the line being edited, before the edit
    store::Decimal MTC1 = 1,
                   MTC2 = 1;  // sell and buy rate of the last rate lookup

    // ---- document data carried from line to line
    std::string CDOC = std::string(2, ' ');
    std::string CNUMERO = std::string(20, ' ');
    store::Date CFECHAD, CFECHAV;
    std::string CRUT = std::string(11, ' ');
    std::string CTL = " ";  // book type
    store::Decimal CNETO;
    std::array<store::Decimal, 8> CNETOX;  // CNETO2 .. CNETO9 ([0] is CNETO2)
    store::Decimal CIGV;
    std::string CRTDOC = std::string(2, ' ');
    std::string CRNUMERO = std::string(20, ' ');
    store::Date CRFECHA;
    store::Decimal CRMONTO, CRIGV;
    std::string CRDOC = " ", CRCODDES = " ", CRNUMDES = " ", CRCODTASA = std::string(5, ' '), CRINDRET = " ";

    store::Decimal& CNETON(int n) { return n <= 1 ? CNETO : CNETOX[static_cast<std::size_t>(n - 2)]; }
};

}  // namespace app
