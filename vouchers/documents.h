// The document dialogs of a voucher line: the document (DATOSDOC), the counterparty prompt
// (DATORUT), the cancellation picker over the open documents of a counterparty (CANCELA, work table
// tmpldg) and the book data of the purchases, sales, fees and retentions registers (DATOSLIBRO).
// Each works on the carried document data of the voucher globals (ctx.voucher) and changes them
// only when the user accepts.
//
// On a document account (analysis "S") the document and book dialogs require a counterparty: a line
// without one would belong to no document group and move no balance.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/context.h"
#include "vouchers/posting.h"

namespace vouchers {

// The document dialog for a line of account `cuenta`; true when accepted. On a bank account the
// voucher date is proposed as document date and due date.
bool PDD(app::Context& ctx, const std::string& cuenta);

// Asks for an existing counterparty; nothing when the prompt was closed.
std::optional<std::string> DRUT(app::Context& ctx);

// The cancellation picker of a document account: asks for the counterparty, lists each line of its
// open documents on the account as a row of tmpldg, and a chosen row gives the document type,
// number, dates and counterparty. True when a row was chosen.
bool PDP(app::Context& ctx, const std::string& cuenta);

// The book data dialog. kind: 'C' purchases tax account, 'V' sales tax account, 'H' fees accounts,
// 'R' retentions account; tl: the book type the line has; editing: the record of the line being
// edited (0 for a new line), which the duplicate check passes over. True when accepted.
bool PDL(app::Context& ctx, char kind, const std::string& tl, const std::string& cuenta, std::uint32_t editing = 0);

// The duplicate check of the books: true when a line of the document is already in a book (its
// book type is not blank), the line `passOver` apart (0: none). The lines are walked in order 6
// from the key while account, counterparty and number match, and with `sameType` the document
// type too. The caller warns with "DOCUMENTO DUPLICADO EN LIBROS"; nothing is refused.
bool inBooks(app::Context& ctx, const DocumentKey& key, std::uint32_t passOver, bool sameType);

}  // namespace vouchers
