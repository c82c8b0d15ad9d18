/*
 * Describes the pipe-separated text files of SUNAT's PLE books and SIRE registers, and writes
 * their lines. makeLayouts builds, once, a table of Layouts reached through layouts() and
 * layoutFor(). Each Layout gives, for one book code, its ordered FieldSpecs (kind, maximum and
 * minimum length, mandatory flag) and the 1-based positions of key fields such as period, CUO,
 * account, debit, credit and state, plus a RegisterMap for the purchase and sales registers.
 * FileName builds and parses the 37-character file name, and inTable checks codes against fixed
 * tables. A Record takes values one at a time in layout order and cleans each with fit or the
 * amount, rate and date formatters; line() joins them with '|' once every field is filled.
 */
#include "sunat/ple.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "masters/ruc.h"
#include "sunat/values.h"

namespace sunat {

namespace {

// True only when s has exactly n characters and every one is an ASCII digit. With n 3, "123"
// passes while "12a" and "1234" fail; an empty view passes only for n 0.
bool digits(std::string_view s, std::size_t n) {
    if (s.size() != n) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Accepts what isalpha accepts, plus every byte from 0xC0 up except 0xD7 and 0xF7, so accented
// Latin-1 letters count. fit relies on this to decide which Alnum characters survive.
bool letter(unsigned char c) { return std::isalpha(c) || (c >= 0xC0 && c != 0xD7 && c != 0xF7); }

// Strips only the space character, not tabs or line breaks. A string made only of spaces becomes
// empty.
void trim(std::string& s) {
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) {
        s.clear();
        return;
    }
    // The tail is erased before the head so that a, found on the untouched string, still marks the
    // first character to keep.
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, a);
}

// Truncates to maxLength bytes only when maxLength is positive, so zero or a negative value means
// no limit. It then trims again, because the cut can leave a trailing blank: "ABC DEF" cut to 4
// gives "ABC " and then "ABC".
void cut(std::string& s, int maxLength) {
    if (maxLength > 0 && s.size() > static_cast<std::size_t>(maxLength)) s.resize(static_cast<std::size_t>(maxLength));
    trim(s);
}

// A Windows-1252 character that Latin-1 does not have, as the nearest plain character.
char plain(unsigned char c) {
    // Only bytes 0x80 to 0x9F reach here from fit. Any byte in that range not listed becomes a
    // blank, which fit then merges with neighbouring blanks.
    switch (c) {
        case 0x91:
        case 0x92:
        case 0x82:
            return '\'';
        case 0x93:
        case 0x94:
        case 0x84:
            return '"';
        case 0x96:
        case 0x97:
            return '-';
        default:
            return ' ';
    }
}

// Builds a FieldSpec in member order. minLength defaults to 0; fields with a fixed width pass it
// explicitly, as Periodo does with 8 and 8.
FieldSpec f(const char* name, Kind kind, int maxLength, bool mandatory, int minLength = 0) {
    return FieldSpec{name, kind, maxLength, mandatory, minLength};
}

// The fields every accounting book opens with.
std::vector<FieldSpec> opening() {
    // These become positions 1 to 3 of every book built on this list. makeLayouts recognises such
    // books by the Kind::Period of their first field and sets period, cuo and correlative to 1, 2
    // and 3. The CUO takes 1 to 40 characters and the correlative 2 to 10.
    return {f("Periodo", Kind::Period, 8, true, 8), f("CUO", Kind::Cuo, 40, true, 1),
            f("Correlativo del asiento", Kind::Correlative, 10, true, 2)};
}

// Positions in Layout are 1-based and count the three opening fields. Cuenta contable, the first
// field added here, lands at 4; counting on, Debe and Haber fall at 16 and 17 and Estado at 19.
Layout cashLayout() {
    Layout l{"010100", "Libro Caja y Bancos - movimientos del efectivo", "RS 286-2009/SUNAT Anexo 2, formato 1.1",
             opening()};
    for (const FieldSpec& s :
         {f("Cuenta contable", Kind::Account, 24, true), f("Unidad de operación", Kind::Alnum, 24, false),
          f("Centro de costos", Kind::Alnum, 24, false), f("Moneda", Kind::Currency, 3, true, 3),
          f("Tipo de comprobante", Kind::VoucherType, 2, true, 2), f("Serie", Kind::Alnum, 20, false),
          f("Número", Kind::Alnum, 20, true), f("Fecha contable", Kind::PeriodDate, 10, false),
          f("Fecha de vencimiento", Kind::Date, 10, false), f("Fecha de operación", Kind::PeriodDate, 10, true),
          f("Glosa", Kind::Text, 200, true), f("Glosa referencial", Kind::Text, 200, false),
          f("Debe", Kind::Amount, 16, true), f("Haber", Kind::Amount, 16, true),
          f("Dato estructurado", Kind::Text, 92, false), f("Estado", Kind::State, 1, true, 1)})
        l.fields.push_back(s);
    // Nothing derives these numbers from the field list. Inserting or removing a field above them
    // means changing them by hand.
    l.account = 4, l.debit = 16, l.credit = 17, l.state = 19;
    return l;
}

// Shares the cash book's opening but has no account column. Only debit (13), credit (14) and state
// (15) are set, and account keeps Layout's default.
Layout bankLayout() {
    Layout l{"010200", "Libro Caja y Bancos - movimientos de la cuenta corriente",
             "RS 286-2009/SUNAT Anexo 2, formato 1.2", opening()};
    for (const FieldSpec& s :
         {f("Código de la entidad financiera", Kind::BankCode, 2, true, 2),
          f("Número de la cuenta bancaria", Kind::Alnum, 30, true),
          f("Fecha de la operación", Kind::PeriodDate, 10, true), f("Medio de pago", Kind::PayMethod, 3, true, 3),
          f("Descripción de la operación", Kind::Text, 200, true),
          f("Tipo de documento del girador", Kind::IdType, 1, true, 1),
          f("Número de documento del girador", Kind::IdNumber, 15, true),
          f("Apellidos y nombres o razón social", Kind::Dash, 200, true),
          f("Número de transacción bancaria", Kind::Alnum, 20, true), f("Debe", Kind::Amount, 16, true),
          f("Haber", Kind::Amount, 16, true), f("Estado", Kind::State, 1, true, 1)})
        l.fields.push_back(s);
    l.debit = 13, l.credit = 14, l.state = 15;
    return l;
}

// Serves formats 5.1, 5.2 and 6.1, which differ only in code, title and format number. The
// issuer's identity type and number at 8 and 9 push Debe to 18, Haber to 19 and Estado to 21, two
// places later than in the cash book.
Layout journalLayout(const char* book, const char* title, const char* format) {
    Layout l{book, title, std::string("RS 286-2009/SUNAT Anexo 2, formato ") + format, opening()};
    for (const FieldSpec& s :
         {f("Código de la cuenta contable", Kind::Account, 24, true), f("Unidad de operación", Kind::Alnum, 24, false),
          f("Centro de costos", Kind::Alnum, 24, false), f("Moneda", Kind::Currency, 3, true, 3),
          f("Tipo de documento del emisor", Kind::IdType, 1, false),
          f("Número de documento del emisor", Kind::IdNumber, 15, false),
          f("Tipo de comprobante", Kind::VoucherType, 2, true, 2), f("Serie", Kind::Alnum, 20, false),
          f("Número", Kind::Alnum, 20, true), f("Fecha contable", Kind::Date, 10, false),
          f("Fecha de vencimiento", Kind::Date, 10, false),
          f("Fecha de operación o emisión", Kind::PeriodDate, 10, true), f("Glosa", Kind::Text, 200, true),
          f("Glosa referencial", Kind::Text, 200, false), f("Debe", Kind::Amount, 16, true),
          f("Haber", Kind::Amount, 16, true), f("Dato estructurado", Kind::Text, 92, false),
          f("Estado", Kind::State, 1, true, 1)})
        l.fields.push_back(s);
    l.account = 4, l.debit = 18, l.credit = 19, l.state = 21;
    return l;
}

// The first field is a PeriodDay, not Kind::Period, so makeLayouts leaves this layout alone and
// its positions are given here in aggregate order after the field list. Periodo sits at 1, the
// account code at 2 and Estado at 8, which are the non-zero trailing values. The account code
// needs at least 3 characters.
Layout chartLayout(const char* book, const char* title, const char* format) {
    return Layout{
        book,
        title,
        std::string("RS 286-2009/SUNAT Anexo 2, formato ") + format,
        {f("Periodo", Kind::PeriodDay, 8, true, 8), f("Código de la cuenta contable", Kind::Account, 24, true, 3),
         f("Descripción de la cuenta", Kind::Text, 100, true),
         f("Código del plan de cuentas", Kind::ChartCode, 2, true, 2),
         f("Descripción del plan de cuentas", Kind::Text, 60, false), f("Cuenta corporativa", Kind::Alnum, 24, false),
         f("Descripción de la cuenta corporativa", Kind::Text, 100, false), f("Estado", Kind::State, 1, true, 1)},
        0,
        0,
        2,
        0,
        0,
        8,
        1};
}

// ---- the purchases and sales registers

FieldSpec amount(const char* name) { return f(name, Kind::Amount, 16, true); }

// Inclusive on both ends: range(14, 23) yields the ten positions 14 to 23. It yields an empty
// vector when from exceeds to.
std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

// Appends in the order given, so each new field's 1-based position is the layout's size before the
// call plus its place in the list.
void add(Layout& l, std::initializer_list<FieldSpec> fields) {
    for (const FieldSpec& s : fields) l.fields.push_back(s);
}

// 8.1 (080100), 42 fields with ICBPER (RS 108-2020/SUNAT).
Layout purchasesLayout() {
    Layout l{"080100", "Registro de Compras", "RS 286-2009/SUNAT Anexo 2, formato 8.1 (42 campos, RS 108-2020/SUNAT)",
             opening()};
    add(l, {f("Fecha de emisión", Kind::PeriodDate, 10, true),
            f("Fecha de vencimiento o pago", Kind::Date, 10, false),
            f("Tipo de comprobante", Kind::VoucherType, 2, true, 2),
            f("Serie o código de aduana", Kind::Alnum, 20, false),
            f("Año de la DUA o DSI", Kind::Year, 4, false, 4),
            f("Número", Kind::Alnum, 20, true),
            f("Número final", Kind::Alnum, 20, false),
            f("Tipo de documento del proveedor", Kind::IdType, 1, false),
            f("Número de documento del proveedor", Kind::IdNumber, 15, false),
            f("Apellidos y nombres o razón social del proveedor", Kind::Text, 100, false),
            amount("Base imponible de adquisiciones gravadas destinadas a operaciones gravadas"),
            amount("IGV de adquisiciones destinadas a operaciones gravadas"),
            amount("Base imponible de adquisiciones destinadas a operaciones gravadas y no gravadas"),
            amount("IGV de adquisiciones destinadas a operaciones gravadas y no gravadas"),
            amount("Base imponible de adquisiciones destinadas a operaciones no gravadas"),
            amount("IGV de adquisiciones destinadas a operaciones no gravadas"),
            amount("Valor de las adquisiciones no gravadas"),
            amount("ISC"),
            amount("ICBPER"),
            amount("Otros tributos y cargos"),
            amount("Importe total"),
            f("Moneda", Kind::Currency, 3, false, 3),
            f("Tipo de cambio", Kind::Rate, 5, false, 5),
            f("Fecha del comprobante modificado", Kind::Date, 10, false),
            f("Tipo del comprobante modificado", Kind::VoucherType, 2, false, 2),
            f("Serie del comprobante modificado", Kind::Alnum, 20, false),
            f("Código de la dependencia aduanera", Kind::Alnum, 3, false),
            f("Número del comprobante modificado", Kind::Alnum, 20, false),
            f("Fecha de la constancia de detracción", Kind::Date, 10, false),
            f("Número de la constancia de detracción", Kind::Alnum, 24, false),
            f("Marca de retención", Kind::Alnum, 1, false),
            f("Clasificación de bienes y servicios", Kind::Alnum, 1, false),
            f("Contrato o proyecto", Kind::Alnum, 12, false),
            f("Error tipo 1", Kind::Alnum, 1, false),
            f("Error tipo 2", Kind::Alnum, 1, false),
            f("Error tipo 3", Kind::Alnum, 1, false),
            f("Error tipo 4", Kind::Alnum, 1, false),
            f("Pagado con medio de pago", Kind::Alnum, 1, false),
            f("Estado", Kind::RegisterState, 1, true, 1)});
    // Positions run over all 42 fields. summed covers the ten amounts from the first base at 14 to
    // Otros tributos at 23, that is, every amount before Importe total at 24, and ICBPER at 22 is
    // among them.
    RegisterMap r;
    r.issue = 4, r.type = 6, r.series = 7, r.duaYear = 8, r.number = 9, r.lastNumber = 10, r.idType = 11,
    r.idNumber = 12, r.total = 24, r.currency = 25, r.rate = 26, r.icbper = 22, r.state = 42;
    r.summed = range(14, 23);
    // Each pair is a base column and the IGV column right after it: 14 with 15, 16 with 17, 18
    // with 19.
    r.taxes = {{14, 15}, {16, 17}, {18, 19}};
    // The modified voucher's date (27), type (28) and number (31). Its series at 29 and the
    // customs code at 30 are left out.
    r.modified = {27, 28, 31};
    // One character for each value this register allows in Estado at 42.
    r.states = "01679";
    // Two-character voucher type codes kept in refused. The non-domiciled layouts keep a similar
    // list, with "00" added, in types instead.
    r.refused = {"91", "97", "98"};
    l.reg = r;
    return l;
}

// 8.2 (080200), non-domiciled suppliers, 36 fields.
Layout nonDomiciledLayout() {
    Layout l{"080200", "Registro de Compras - no domiciliados", "RS 286-2009/SUNAT Anexo 2, formato 8.2", opening()};
    add(l, {f("Fecha de emisión", Kind::PeriodDate, 10, true),
            f("Tipo de comprobante", Kind::VoucherType, 2, true, 2),
            f("Serie", Kind::Alnum, 20, false),
            f("Número", Kind::Alnum, 20, true),
            amount("Valor de las adquisiciones"),
            amount("Otros conceptos adicionales"),
            amount("Importe total"),
            f("Tipo del comprobante que sustenta el crédito", Kind::VoucherType, 2, false, 2),
            f("Serie del comprobante que sustenta el crédito", Kind::Alnum, 20, false),
            f("Año de la DUA o DSI", Kind::Year, 4, false, 4),
            f("Número del comprobante que sustenta el crédito", Kind::Alnum, 20, false),
            amount("Monto de retención del IGV"),
            f("Moneda", Kind::Currency, 3, true, 3),
            f("Tipo de cambio", Kind::Rate, 5, false, 5),
            f("País de residencia", Kind::Alnum, 4, false),
            f("Apellidos y nombres o razón social", Kind::Text, 100, true),
            f("Domicilio", Kind::Text, 100, false),
            f("Número de identificación", Kind::Alnum, 15, true),
            f("Identificación fiscal del beneficiario", Kind::Alnum, 15, false),
            f("Razón social del beneficiario", Kind::Text, 100, false),
            f("País del beneficiario", Kind::Alnum, 4, false),
            f("Vínculo", Kind::Alnum, 2, false),
            amount("Renta bruta"),
            amount("Deducción"),
            amount("Renta neta"),
            f("Tasa de retención", Kind::Alnum, 6, false),
            amount("Impuesto retenido"),
            f("Convenio", Kind::Alnum, 2, false),
            f("Exoneración", Kind::Alnum, 1, false),
            f("Tipo de renta", Kind::Alnum, 2, false),
            f("Modalidad del servicio", Kind::Alnum, 1, false),
            f("Artículo 76", Kind::Alnum, 1, false),
            f("Estado", Kind::RegisterState, 1, true, 1)});
    // No identity, ICBPER, tax-pair or modified-voucher positions are mapped for this register.
    // Importe total at 10 follows the two amounts listed in summed, 8 and 9. duaYear points at 13,
    // the year field of the voucher that supports the credit.
    RegisterMap r;
    r.issue = 4, r.type = 5, r.series = 6, r.number = 7, r.total = 10, r.currency = 16, r.rate = 17, r.state = 36,
    r.duaYear = 13;
    r.summed = {8, 9};
    // Estado at 36 accepts only 0 or 9 here.
    r.states = "09";
    r.types = {"00", "91", "97", "98"};
    l.reg = r;
    return l;
}

// 14.1 (140100), 35 fields with ICBPER.
Layout salesLayout() {
    Layout l{"140100", "Registro de Ventas e Ingresos",
             "RS 286-2009/SUNAT Anexo 2, formato 14.1 (35 campos, RS 108-2020/SUNAT)", opening()};
    add(l, {f("Fecha de emisión", Kind::PeriodDate, 10, true),
            f("Fecha de vencimiento o pago", Kind::Date, 10, false),
            f("Tipo de comprobante", Kind::VoucherType, 2, true, 2),
            f("Serie", Kind::Alnum, 20, false),
            f("Número", Kind::Alnum, 20, true),
            f("Número final", Kind::Alnum, 20, false),
            f("Tipo de documento del cliente", Kind::IdType, 1, false),
            f("Número de documento del cliente", Kind::IdNumber, 15, false),
            f("Apellidos y nombres o razón social del cliente", Kind::Text, 100, false),
            amount("Valor facturado de la exportación"),
            amount("Base imponible de la operación gravada"),
            amount("Descuento de la base imponible"),
            amount("IGV"),
            amount("Descuento del IGV"),
            amount("Importe total de la operación exonerada"),
            amount("Importe total de la operación inafecta"),
            amount("ISC"),
            amount("Base imponible IVAP"),
            amount("IVAP"),
            amount("ICBPER"),
            amount("Otros tributos y cargos"),
            amount("Importe total"),
            f("Moneda", Kind::Currency, 3, false, 3),
            f("Tipo de cambio", Kind::Rate, 5, false, 5),
            f("Fecha del comprobante modificado", Kind::Date, 10, false),
            f("Tipo del comprobante modificado", Kind::VoucherType, 2, false, 2),
            f("Serie del comprobante modificado", Kind::Alnum, 20, false),
            f("Número del comprobante modificado", Kind::Alnum, 20, false),
            f("Contrato o proyecto", Kind::Alnum, 12, false),
            f("Error tipo 1", Kind::Alnum, 1, false),
            f("Pagado con medio de pago", Kind::Alnum, 1, false),
            f("Estado", Kind::RegisterState, 1, true, 1)});
    RegisterMap r;
    r.sales = true;
    r.issue = 4, r.type = 6, r.series = 7, r.number = 8, r.lastNumber = 9, r.idType = 10, r.idNumber = 11, r.total = 25,
    r.currency = 26, r.rate = 27, r.icbper = 23, r.state = 35;
    // The twelve amounts from the export value at 13 to Otros tributos at 24, every amount before
    // Importe total at 25, ICBPER at 23 included.
    r.summed = {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    // Each pair is a base and its tax: the taxed base at 14 with IGV at 16, and the IVAP base at
    // 21 with IVAP at 22. The discount columns between them are listed apart in discounts.
    r.taxes = {{14, 16}, {21, 22}};
    r.modified = {28, 29, 31};
    // Discounts on the base (15) and on the IGV (17). They also fall inside summed.
    r.discounts = {15, 17};
    // Estado at 35 accepts these five characters.
    r.states = "01289";
    l.reg = r;
    return l;
}

// The fields every SIRE register opens with: the company, its name and the period.
std::vector<FieldSpec> sireOpening() {
    // The RUC needs exactly 11 characters and the period is a six-character Month. Because the
    // first kind is Ruc, makeLayouts sets no period, cuo or correlative for SIRE layouts, and each
    // builder sets l.period to 3 itself.
    return {f("RUC del generador", Kind::Ruc, 11, true, 11),
            f("Apellidos y nombres o razón social del generador", Kind::Text, 1500, true),
            f("Periodo", Kind::Month, 6, true, 6), f("CAR SUNAT", Kind::Alnum, 27, false)};
}

// RVIE (140400): the replacement file, fields 1 to 33.
Layout rvieLayout() {
    Layout l{"140400", "Registro de Ventas e Ingresos Electrónico (RVIE)", "RS 112-2021/SUNAT Anexo 3 (campos 1 a 33)",
             sireOpening()};
    add(l, {f("Fecha de emisión", Kind::PeriodDate, 10, true),
            f("Fecha de vencimiento o pago", Kind::Date, 10, false),
            f("Tipo de comprobante", Kind::VoucherType, 2, true, 2),
            f("Serie", Kind::Alnum, 20, false),
            f("Número o número inicial", Kind::Alnum, 20, true),
            f("Número final", Kind::Alnum, 20, false),
            f("Tipo de documento del cliente", Kind::IdType, 1, false),
            f("Número de documento del cliente", Kind::IdNumber, 15, false),
            f("Apellidos y nombres o razón social del cliente", Kind::Text, 1500, false),
            amount("Valor facturado de la exportación"),
            amount("Base imponible gravada"),
            amount("Descuento de la base imponible"),
            amount("IGV o IPM"),
            amount("Descuento del IGV o IPM"),
            amount("Importe exonerado"),
            amount("Importe inafecto"),
            amount("ISC"),
            amount("Base imponible IVAP"),
            amount("IVAP"),
            amount("ICBPER"),
            amount("Otros tributos"),
            amount("Importe total"),
            f("Moneda", Kind::Currency, 3, true, 3),
            f("Tipo de cambio", Kind::Rate, 5, false, 5),
            f("Fecha del comprobante modificado", Kind::Date, 10, false),
            f("Tipo del comprobante modificado", Kind::VoucherType, 2, false, 2),
            f("Serie del comprobante modificado", Kind::Alnum, 20, false),
            f("Número del comprobante modificado", Kind::Alnum, 20, false),
            f("ID proyecto operadores atribución", Kind::Alnum, 50, false)});
    RegisterMap r;
    r.sales = true;
    // Every position sits one place later than in the 14.1 sales layout, because this opening has
    // four fields instead of three: Importe total is 26 here against 25 there.
    r.ruc = 1, r.issue = 5, r.type = 7, r.series = 8, r.number = 9, r.lastNumber = 10, r.idType = 11, r.idNumber = 12,
    r.total = 26, r.currency = 27, r.rate = 28, r.icbper = 24;
    // Covers the twelve amounts from the export value at 14 to Otros tributos at 25, before
    // Importe total at 26.
    r.summed = range(14, 25);
    r.taxes = {{15, 17}, {22, 23}};
    // The modified voucher's date (29), type (30) and number (32).
    r.modified = {29, 30, 32};
    r.discounts = {16, 18};
    // No state position is set on this map. makeLayouts later copies r.state, still at its
    // default, into l.state.
    l.reg = r;
    // Periodo is the third field, after the RUC and the name.
    l.period = 3;
    return l;
}

// RCE (080400): the replacement file, fields 1 to 37.
Layout rceLayout() {
    Layout l{"080400", "Registro de Compras Electrónico (RCE)", "RS 040-2022/SUNAT Anexo 11 (campos 1 a 37)",
             sireOpening()};
    add(l, {f("Fecha de emisión", Kind::PeriodDate, 10, true),
            f("Fecha de vencimiento o pago", Kind::Date, 10, false),
            f("Tipo de comprobante", Kind::VoucherType, 2, true, 2),
            f("Serie o código de aduana", Kind::Alnum, 20, false),
            f("Año de la DAM o DSI", Kind::Year, 4, false, 4),
            f("Número o número inicial", Kind::Alnum, 20, true),
            f("Número final", Kind::Alnum, 20, false),
            f("Tipo de documento del proveedor", Kind::IdType, 1, false),
            f("Número de documento del proveedor", Kind::IdNumber, 15, false),
            f("Apellidos y nombres o razón social del proveedor", Kind::Text, 1500, false),
            amount("Base imponible DG"),
            amount("IGV DG"),
            amount("Base imponible DGNG"),
            amount("IGV DGNG"),
            amount("Base imponible DNG"),
            amount("IGV DNG"),
            amount("Valor de las adquisiciones no gravadas"),
            amount("ISC"),
            amount("ICBPER"),
            amount("Otros tributos o cargos"),
            amount("Importe total"),
            f("Moneda", Kind::Currency, 3, true, 3),
            f("Tipo de cambio", Kind::Rate, 5, false, 5),
            f("Fecha del comprobante modificado", Kind::Date, 10, false),
            f("Tipo del comprobante modificado", Kind::VoucherType, 2, false, 2),
            f("Serie del comprobante modificado", Kind::Alnum, 20, false),
            f("Código DAM o DSI", Kind::Alnum, 3, false),
            f("Número del comprobante modificado", Kind::Alnum, 20, false),
            f("Clasificación de bienes y servicios", Kind::Alnum, 1, false),
            f("ID proyecto operadores", Kind::Alnum, 50, false),
            f("Porcentaje de participación", Kind::Alnum, 6, false),
            f("Impuesto a los juegos de casino y máquinas tragamonedas (IMB)", Kind::Amount, 16, false),
            f("CAR del comprobante a modificar", Kind::Alnum, 27, false)});
    RegisterMap r;
    // Mirrors the 8.1 purchases map shifted by one place, so Importe total moves from 24 to 25 and
    // Moneda from 25 to 26, with r.ruc pointing at the generator's RUC.
    r.ruc = 1, r.issue = 5, r.type = 7, r.series = 8, r.duaYear = 9, r.number = 10, r.lastNumber = 11, r.idType = 12,
    r.idNumber = 13, r.total = 25, r.currency = 26, r.rate = 27, r.icbper = 23;
    r.summed = range(15, 24);
    // Three base and IGV pairs: 15 with 16, 17 with 18, 19 with 20. They also head the summed
    // range.
    r.taxes = {{15, 16}, {17, 18}, {19, 20}};
    r.modified = {28, 29, 32};
    r.refused = {"91", "97", "98"};
    l.reg = r;
    l.period = 3;
    return l;
}

// RCE non-domiciled (080500), 35 fields.
Layout rceNonDomiciledLayout() {
    // This register opens with only Periodo and CAR, so every mapped position is one lower than in
    // the 080200 layout: Importe total is 9 here against 10 there.
    Layout l{"080500",
             "Registro de Compras Electrónico - no domiciliados",
             "RS 040-2022/SUNAT Anexo 9",
             {f("Periodo", Kind::Month, 6, true, 6), f("CAR SUNAT", Kind::Alnum, 27, false)}};
    add(l, {f("Fecha de emisión", Kind::PeriodDate, 10, true),
            f("Tipo de comprobante", Kind::VoucherType, 2, true, 2),
            f("Serie", Kind::Alnum, 20, false),
            f("Número", Kind::Alnum, 20, true),
            amount("Valor de las adquisiciones"),
            amount("Otros conceptos adicionales"),
            amount("Importe total"),
            f("Tipo del comprobante que sustenta el crédito", Kind::VoucherType, 2, false, 2),
            f("Serie del comprobante que sustenta el crédito", Kind::Alnum, 20, false),
            f("Año de la DUA o DSI", Kind::Year, 4, false, 4),
            f("Número del comprobante que sustenta el crédito", Kind::Alnum, 20, false),
            amount("Monto de retención del IGV"),
            f("Moneda", Kind::Currency, 3, true, 3),
            f("Tipo de cambio", Kind::Rate, 5, false, 5),
            f("País de residencia", Kind::Alnum, 4, false),
            f("Apellidos y nombres o razón social", Kind::Text, 1500, true),
            f("Domicilio", Kind::Text, 200, false),
            f("Número de identificación", Kind::Alnum, 15, true),
            f("Identificación fiscal del beneficiario", Kind::Alnum, 15, false),
            f("Razón social del beneficiario", Kind::Text, 1500, false),
            f("País del beneficiario", Kind::Alnum, 4, false),
            f("Vínculo", Kind::Alnum, 2, false),
            amount("Renta bruta"),
            amount("Deducción"),
            amount("Renta neta"),
            f("Tasa de retención", Kind::Alnum, 6, false),
            amount("Impuesto retenido"),
            f("Convenio", Kind::Alnum, 2, false),
            f("Exoneración", Kind::Alnum, 1, false),
            f("Tipo de renta", Kind::Alnum, 2, false),
            f("Modalidad del servicio", Kind::Alnum, 1, false),
            f("Artículo 76", Kind::Alnum, 1, false),
            f("CAR original", Kind::Alnum, 27, false)});
    RegisterMap r;
    // summed {7, 8} are the two amounts that precede Importe total at 9. duaYear points at 12, the
    // year of the supporting voucher.
    r.issue = 3, r.type = 4, r.series = 5, r.number = 6, r.total = 9, r.currency = 15, r.rate = 16, r.duaYear = 12;
    r.summed = {7, 8};
    r.types = {"00", "91", "97", "98"};
    l.reg = r;
    // Periodo is a Month at 1, which makeLayouts does not handle, so it is set here.
    l.period = 1;
    return l;
}

// ---- the inventory and balance book (book 3), period AAAAMMDD = the balance date

FieldSpec dayPeriod() { return f("Periodo", Kind::PeriodDay, 8, true, 8); }
// Estado as exactly one mandatory character. It closes every book 3 layout built below.
FieldSpec state() { return f("Estado", Kind::State, 1, true, 1); }

// 3.1, 3.18, 3.20, 3.24, 3.25: one amount per line of a statement.
Layout statementLayout(const char* book, const char* title, const char* format) {
    // Five fields: the day period, catalogue, six-character statement line, that line's balance
    // and Estado, hence period 1 and state 5. inTable checks the catalogue and statement-line
    // codes.
    Layout l{book,
             title,
             std::string("RS 286-2009/SUNAT Anexo 2, formato ") + format,
             {dayPeriod(), f("Código del catálogo", Kind::Catalogue, 2, true, 2),
              f("Código del rubro", Kind::StatementLine, 6, true, 6), amount("Saldo del rubro contable"), state()}};
    l.period = 1, l.state = 5;
    return l;
}

Layout cashBalanceLayout() {
    Layout l{
        "030200",
        "Detalle del saldo de la cuenta 10 Efectivo y equivalentes de efectivo",
        "RS 286-2009/SUNAT Anexo 2, formato 3.2",
        {dayPeriod(), f("Código de la cuenta contable", Kind::Account, 24, true),
         f("Código de la entidad financiera", Kind::BankCode, 2, true, 2),
         f("Número de la cuenta de la entidad financiera", Kind::Alnum, 30, true),
         f("Tipo de moneda", Kind::Currency, 3, true, 3), amount("Saldo deudor"), amount("Saldo acreedor"), state()}};
    // Period 1, account 2, the debit and credit balances at 6 and 7, and Estado at 8.
    l.period = 1, l.account = 2, l.debit = 6, l.credit = 7, l.state = 8;
    return l;
}

// The fields that name the entry of an open balance: period, CUO and correlative.
std::vector<FieldSpec> balanceOpening() {
    // Unlike opening(), the period here is a PeriodDay, so makeLayouts does not fill period, cuo
    // and correlative. Each layout built on this list sets 1, 2 and 3 itself.
    return {dayPeriod(), f("CUO", Kind::Cuo, 40, true, 1),
            f("Correlativo del asiento", Kind::Correlative, 10, true, 2)};
}

// Shared by formats 3.3 to 3.5. amountName only renames the amount at 8, and Estado follows at 9.
Layout partyLayout(const char* book, const char* title, const char* format, const char* amountName) {
    Layout l{book, title, std::string("RS 286-2009/SUNAT Anexo 2, formato ") + format, balanceOpening()};
    add(l, {f("Tipo de documento de identidad", Kind::IdType, 1, true, 1),
            f("Número de documento de identidad", Kind::IdNumber, 15, true),
            f("Apellidos y nombres o razón social", Kind::Text, 100, true),
            f("Fecha de emisión del comprobante", Kind::PeriodDate, 10, true), amount(amountName), state()});
    l.period = 1, l.cuo = 2, l.correlative = 3, l.state = 9;
    return l;
}

Layout doubtfulLayout() {
    Layout l{"030600", "Detalle del saldo de la cuenta 19 Estimación de cuentas de cobranza dudosa",
             "RS 286-2009/SUNAT Anexo 2, formato 3.6", balanceOpening()};
    add(l, {f("Tipo de documento de identidad", Kind::IdType, 1, true, 1),
            f("Número de documento de identidad", Kind::IdNumber, 15, true),
            f("Apellidos y nombres o razón social", Kind::Text, 100, true),
            f("Tipo de comprobante", Kind::VoucherType, 2, true, 2), f("Serie", Kind::Alnum, 20, true),
            f("Número", Kind::Alnum, 20, true), f("Fecha de emisión", Kind::PeriodDate, 10, true),
            amount("Monto de la provisión"), state()});
    // The voucher type, series and number at 7 to 9 push the provision to 11 and Estado to 12.
    l.period = 1, l.cuo = 2, l.correlative = 3, l.state = 12;
    return l;
}

Layout wagesLayout() {
    Layout l{"031100", "Detalle del saldo de la cuenta 41 Remuneraciones y participaciones por pagar",
             "RS 286-2009/SUNAT Anexo 2, formato 3.11", balanceOpening()};
    add(l, {f("Código de la cuenta contable", Kind::Account, 24, true),
            f("Tipo de documento de identidad", Kind::IdType, 1, true, 1),
            f("Número de documento de identidad", Kind::IdNumber, 15, true),
            f("Código del trabajador", Kind::Alnum, 11, false),
            f("Apellidos y nombres del trabajador", Kind::Text, 100, true), amount("Saldo final"), state()});
    // The account code comes right after the opening at 4, and Estado is at 10.
    l.period = 1, l.cuo = 2, l.correlative = 3, l.account = 4, l.state = 10;
    return l;
}

Layout suppliersLayout() {
    Layout l{"031200", "Detalle del saldo de la cuenta 42 Cuentas por pagar comerciales - Terceros",
             "RS 286-2009/SUNAT Anexo 2, formato 3.12", balanceOpening()};
    add(l, {f("Tipo de documento de identidad", Kind::IdType, 1, true, 1),
            f("Número de documento de identidad", Kind::IdNumber, 15, true),
            f("Fecha de emisión del comprobante", Kind::PeriodDate, 10, true),
            f("Apellidos y nombres o razón social", Kind::Text, 100, true), amount("Monto de la cuenta por pagar"),
            state()});
    l.period = 1, l.cuo = 2, l.correlative = 3, l.state = 9;
    return l;
}

Layout sundryPayablesLayout() {
    Layout l{"031300", "Detalle del saldo de la cuenta 46 Cuentas por pagar diversas - Terceros",
             "RS 286-2009/SUNAT Anexo 2, formato 3.13", balanceOpening()};
    add(l, {f("Tipo de documento de identidad", Kind::IdType, 1, true, 1),
            f("Número de documento de identidad", Kind::IdNumber, 15, true),
            f("Fecha de emisión del comprobante", Kind::PeriodDate, 10, true),
            f("Apellidos y nombres o razón social", Kind::Text, 100, true),
            f("Código de la cuenta contable", Kind::Account, 24, true), amount("Monto pendiente de pago"), state()});
    // Here the account code follows the name and sits at 8, with the pending amount at 9 and
    // Estado at 10.
    l.period = 1, l.cuo = 2, l.correlative = 3, l.account = 8, l.state = 10;
    return l;
}

Layout deferredLayout() {
    Layout l{"031500", "Detalle del saldo de las cuentas 37 y 49 Activos y pasivos diferidos",
             "RS 286-2009/SUNAT Anexo 2, formato 3.15", balanceOpening()};
    add(l, {f("Tipo de comprobante", Kind::VoucherType, 2, true, 2), f("Serie", Kind::Alnum, 20, false),
            f("Número", Kind::Alnum, 20, true), f("Código de la cuenta contable", Kind::Account, 24, true),
            f("Concepto o descripción", Kind::Text, 40, true), amount("Saldo final"), amount("Adiciones"),
            amount("Deducciones"), state()});
    // The account code is at 7; the three amounts at 9 to 11 are the final balance, additions and
    // deductions, and Estado is at 12.
    l.period = 1, l.cuo = 2, l.correlative = 3, l.account = 7, l.state = 12;
    return l;
}

Layout trialBalanceLayout() {
    Layout l{"031700",
             "Balance de comprobación",
             "RS 286-2009/SUNAT Anexo 2, formato 3.17",
             {dayPeriod(), f("Código de la cuenta contable", Kind::Account, 24, true)}};
    // Sixteen amounts fill positions 3 to 18; only the last two, Adiciones and Deducciones, are
    // optional. Estado falls at 19, and no debit or credit position is set.
    add(l, {amount("Saldos iniciales - deudor"), amount("Saldos iniciales - acreedor"), amount("Movimientos - debe"),
            amount("Movimientos - haber"), amount("Sumas del mayor - debe"), amount("Sumas del mayor - haber"),
            amount("Saldos - deudor"), amount("Saldos - acreedor"), amount("Transferencias y cancelaciones - debe"),
            amount("Transferencias y cancelaciones - haber"), amount("Cuentas de balance - activo"),
            amount("Cuentas de balance - pasivo"), amount("Resultado por naturaleza - pérdidas"),
            amount("Resultado por naturaleza - ganancias"), f("Adiciones", Kind::Amount, 16, false),
            f("Deducciones", Kind::Amount, 16, false), state()});
    l.period = 1, l.account = 2, l.state = 19;
    return l;
}

Layout equityLayout() {
    Layout l{"031900",
             "Estado de cambios en el patrimonio neto",
             "RS 286-2009/SUNAT Anexo 2, formato 3.19",
             {dayPeriod(), f("Código del catálogo", Kind::Catalogue, 2, true, 2),
              f("Código del rubro", Kind::StatementLine, 6, true, 6)}};
    // Twelve equity components at 4 to 15, with Estado at 16.
    add(l, {amount("Capital"), amount("Acciones de inversión"), amount("Capital adicional"),
            amount("Resultados no realizados"), amount("Reservas legales"), amount("Otras reservas"),
            amount("Resultados acumulados"), amount("Diferencias de conversión"), amount("Ajustes al patrimonio"),
            amount("Resultado neto del ejercicio"), amount("Excedente de revaluación"),
            amount("Resultado del ejercicio"), state()});
    l.period = 1, l.state = 16;
    return l;
}

std::vector<Layout> makeLayouts() {
    // Twenty-seven layouts with distinct book codes, so layoutFor's linear search finds at most
    // one match, whatever the order.
    std::vector<Layout> v = {cashLayout(),
                             bankLayout(),
                             journalLayout("050100", "Libro Diario", "5.1"),
                             journalLayout("050200", "Libro Diario de Formato Simplificado", "5.2"),
                             chartLayout("050300", "Detalle del Plan Contable utilizado (Libro Diario)", "5.3"),
                             chartLayout("050400", "Detalle del Plan Contable utilizado (Diario Simplificado)", "5.4"),
                             journalLayout("060100", "Libro Mayor", "6.1"),
                             purchasesLayout(),
                             nonDomiciledLayout(),
                             salesLayout(),
                             rvieLayout(),
                             rceLayout(),
                             rceNonDomiciledLayout(),
                             statementLayout("030100", "Estado de situación financiera", "3.1"),
                             cashBalanceLayout(),
                             partyLayout("030300", "Detalle del saldo de la cuenta 12 Cuentas por cobrar comerciales",
                                         "3.3", "Monto de la cuenta por cobrar"),
                             partyLayout("030400", "Detalle del saldo de la cuenta 14 Cuentas por cobrar al personal",
                                         "3.4", "Monto de la cuenta por cobrar"),
                             partyLayout("030500", "Detalle del saldo de la cuenta 16 Cuentas por cobrar diversas",
                                         "3.5", "Monto de la cuenta por cobrar"),
                             doubtfulLayout(),
                             wagesLayout(),
                             suppliersLayout(),
                             sundryPayablesLayout(),
                             deferredLayout(),
                             trialBalanceLayout(),
                             statementLayout("031800", "Estado de flujos de efectivo - método directo", "3.18"),
                             equityLayout(),
                             statementLayout("032000", "Estado de resultados", "3.20")};
    for (Layout& l : v) {
        // Only layouts whose first field came from opening() have Kind::Period there. Those
        // starting with PeriodDay, Ruc or Month keep the positions their builders set. Every
        // layout here has fields, so front() is defined.
        if (l.fields.front().kind == Kind::Period) l.period = 1, l.cuo = 2, l.correlative = 3;
        // For registers the state position is held in RegisterMap; copying it keeps l.state and
        // reg->state equal. RVIE and RCE never set it in this code.
        if (l.reg) l.state = l.reg->state;
    }
    return v;
}

}  // namespace

// ---- the file name

std::string FileName::text() const {
    char y[8];
    // year % 10000 keeps the text to four digits, so 12024 gives "2024", and %04d pads, so 987
    // gives "0987".
    std::snprintf(y, sizeof y, "%04d", year % 10000);
    // With an 11-character RUC, 6-character book, 2-character opportunity and four one-character
    // indicators, the name before ".txt" is 33 characters long. This is the layout parse reads
    // back at fixed offsets.
    return "LE" + ruc + y + twoDigits(month) + twoDigits(day) + book + opportunity + operation + content + currency +
           generation + ".txt";
}

// Reads fixed offsets: LE at 0-1, RUC 2-12, year 13-16, month 17-18, day 19-20, book 21-26,
// opportunity 27-28, the four indicators 29-32 and the extension 33-36. On failure it returns
// nullopt and writes the Spanish reason into *why when why is not null; success leaves *why
// untouched.
std::optional<FileName> FileName::parse(std::string_view name, std::string* why) {
    auto fail = [&](const std::string& w) -> std::optional<FileName> {
        if (why) *why = w;
        return std::nullopt;
    };
    // 37 is the 33-character name plus the four characters of ".TXT".
    if (name.size() != 37) return fail("el nombre debe tener 33 caracteres y la extensión .TXT");
    std::string ext(name.substr(33));
    // The extension is compared without regard to case, so text()'s ".txt" passes, while the "LE"
    // prefix must be upper case.
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext != ".TXT") return fail("la extensión debe ser .TXT");
    if (name.substr(0, 2) != "LE") return fail("el nombre debe empezar con LE");
    FileName n;
    n.ruc = std::string(name.substr(2, 11));
    // Only the digit count is checked here; the check digit is left to rucProblem.
    if (!digits(n.ruc, 11)) return fail("el RUC del nombre debe tener 11 dígitos");
    if (!digits(name.substr(13, 4), 4)) return fail("el año del nombre debe tener 4 dígitos");
    n.year = number(name.substr(13, 4));
    // Month 00 passes, and so does anything up to 12.
    if (!digits(name.substr(17, 2), 2) || number(name.substr(17, 2)) > 12)
        return fail("el mes del nombre debe ser 00 a 12");
    n.month = number(name.substr(17, 2));
    // The day is checked only for two digits, so "00" to "99" all pass.
    if (!digits(name.substr(19, 2), 2)) return fail("el día del nombre debe tener 2 dígitos");
    n.day = number(name.substr(19, 2));
    n.book = std::string(name.substr(21, 6));
    // The book code needs six digits but need not be known; knownBook and layoutFor are separate
    // checks.
    if (!digits(n.book, 6)) return fail("el código de libro del nombre debe tener 6 dígitos");
    n.opportunity = std::string(name.substr(27, 2));
    if (!digits(n.opportunity, 2)) return fail("el código de oportunidad debe tener 2 dígitos");
    n.operation = name[29];
    n.content = name[30];
    n.currency = name[31];
    n.generation = name[32];
    if (n.operation < '0' || n.operation > '2') return fail("el indicador de operaciones debe ser 0, 1 o 2");
    if (n.content != '0' && n.content != '1') return fail("el indicador de contenido debe ser 0 o 1");
    if (n.currency != '1' && n.currency != '2') return fail("el indicador de moneda debe ser 1 o 2");
    // The generation indicator must be '2' for the three SIRE codes and '1' for every other book,
    // so book 140100 with '2' fails.
    const bool sire = n.book == "140400" || n.book == "080400" || n.book == "080500";
    if (n.generation != (sire ? '2' : '1'))
        return fail(sire ? "el indicador de generación de un registro del SIRE debe ser 2"
                         : "el indicador de generación debe ser 1 (PLE)");
    return n;
}

std::string rucProblem(const std::string& ruc) {
    // An empty result means the RUC passed. The checks run in order, so only an 11-digit RUC
    // reaches the check-digit test.
    if (ruc.empty()) return "no hay RUC";
    if (!digits(ruc, 11)) return "el RUC \"" + ruc + "\" no tiene 11 dígitos";
    if (!masters::rucCheckDigitOk(ruc)) return "el dígito verificador del RUC " + ruc + " no corresponde";
    return {};
}

// ---- the layouts

const std::vector<Layout>& layouts() {
    // Built on first call; C++ makes this one-time initialisation safe across threads. The vector
    // is never changed afterwards, so pointers into it stay valid for the rest of the program.
    static const std::vector<Layout> all = makeLayouts();
    return all;
}

const Layout* layoutFor(std::string_view book) {
    // Returns the layout whose book equals the code, or nullptr when none does, including for
    // codes knownBook accepts without a layout here, such as 070100.
    for (const Layout& l : layouts())
        if (l.book == book) return &l;
    return nullptr;
}

bool knownBook(std::string_view book) {
    // Wider than the layout table: a true result here does not mean layoutFor will find a layout.
    // std::find compares the text of each entry with book.
    static const char* const kBooks[] = {
        "010100", "010200", "030100", "030200", "030300", "030400", "030500", "030600", "030700", "030800",
        "030900", "031000", "031100", "031200", "031300", "031400", "031500", "031601", "031602", "031700",
        "031800", "031900", "032000", "032300", "032400", "032500", "050100", "050200", "050300", "050400",
        "060100", "070100", "070300", "070400", "080100", "080200", "080300", "090100", "090200", "100100",
        "100200", "100300", "100400", "120100", "130100", "140100", "140200", "140400", "080400", "080500"};
    return std::find(std::begin(kBooks), std::end(kBooks), book) != std::end(kBooks);
}

// ---- the code tables

bool inTable(Kind kind, std::string_view v) {
    // Compares text, not pointers, because v is a string_view.
    auto in = [&](std::initializer_list<const char*> list) {
        for (const char* c : list)
            if (v == c) return true;
        return false;
    };
    // Computed once and used for the voucher type, bank code and catalogue.
    const bool twoDigits = v.size() == 2 && digits(v, 2);
    switch (kind) {
        case Kind::Currency:
            return in({"PEN", "USD", "EUR", "GBP", "JPY", "CHF", "CAD", "AUD", "CNY", "BRL", "CLP", "COP", "MXN", "ARS",
                       "BOB", "UYU", "PYG", "VES", "SEK", "NOK", "DKK", "KRW", "INR", "HKD", "SGD", "NZD", "ZAR"});
        case Kind::VoucherType: {
            if (!twoDigits) return false;
            const int n = number(v);
            // For example "00" to "37" pass, "38", "39" and "47" fail, and "91" passes.
            return n <= 37 || (n >= 40 && n <= 46) || n == 48 || n == 49 || (n >= 50 && n <= 56) || n == 87 ||
                   n == 88 || n == 89 || n == 91 || n == 96 || n == 97 || n == 98 || n == 99;
        }
        case Kind::IdType:
            // Single-character codes only, so "01" fails.
            return in({"0", "1", "4", "6", "7", "A", "B", "C", "D", "E"});
        case Kind::BankCode:
            // Any two digits pass, "00" to "99".
            return twoDigits;
        case Kind::PayMethod: {
            // Needs exactly three digits. "001" (1) and "999" pass, while "012" (12) fails.
            if (!digits(v, 3)) return false;
            const int n = number(v);
            return (n >= 1 && n <= 11) || (n >= 101 && n <= 108) || n == 999;
        }
        case Kind::ChartCode:
            return in({"01", "02", "03", "04", "05", "06", "07", "99"});
        case Kind::Catalogue:
            // Both sides have two characters, so text order equals numeric order: "01" to "09"
            // pass, "00" and "10" fail.
            return twoDigits && v >= "01" && v <= "09";
        case Kind::StatementLine:
            return statementCodeKnown(v);
        // Kinds without a table, such as Text or Amount, always report a miss.
        default:
            return false;
    }
}

// ---- values

std::string fit(Kind kind, int maxLength, std::string_view value) {
    // Each kind has its own cleaning, then everything is trimmed and cut to maxLength. No branch
    // lets '|' or a line break through, since line() uses '|' as the separator and ends each line
    // with CRLF.
    std::string s;
    s.reserve(value.size());
    switch (kind) {
        case Kind::Text:
        case Kind::Dash:
            for (unsigned char c : value) {
                // Control bytes, DEL and '|' become blanks, slashes become '-', and 0x80-0x9F
                // bytes go through plain(). "A|B\r\nC/D" becomes "A B  C-D" here and "A B C-D"
                // after the merge below.
                if (c < 0x20 || c == 0x7F || c == '|') s += ' ';
                else if (c == '/' || c == '\\') s += '-';
                else if (c >= 0x80 && c < 0xA0) s += plain(c);
                else s += static_cast<char>(c);
            }
            {
                // runs of blanks (a line break among them) become one
                std::string once;
                // A blank is kept only when the last kept character is not a blank. A single
                // leading blank can remain until the trim that follows.
                for (char c : s)
                    if (c != ' ' || once.empty() || once.back() != ' ') once += c;
                s.swap(once);
            }
            break;
        // The input is trimmed first so that outer spaces add no dashes. "F001 / 123" gives
        // "F001-123", and a kept '-' absorbs a following run, so "A- B" gives "A-B".
        case Kind::Alnum: {
            std::string in(value);
            trim(in);
            for (char c : in) {  // each run of other characters becomes one "-"
                const unsigned char u = static_cast<unsigned char>(c);
                if (letter(u) || std::isdigit(u) || std::string_view("(),.-").find(c) != std::string_view::npos) s += c;
                else if (s.empty() || s.back() != '-') s += '-';
            }
        } break;
        default:
            // Other kinds (codes, numbers, periods) lose every blank, control byte, DEL and '|'
            // anywhere in the value, so "20 10" becomes "2010". Bytes above 0x7F are kept.
            for (unsigned char c : value)
                if (c > 0x20 && c != 0x7F && c != '|') s += static_cast<char>(c);
            break;
    }
    trim(s);
    // The limit applies to the cleaned text and counts bytes. A 250-character Glosa keeps its
    // first 200 bytes, then loses any trailing blank.
    cut(s, maxLength);
    return s;
}

// Rounded to two places by Decimal's own rule before it is written with two decimals.
std::string amountText(const store::Decimal& value) { return value.rounded(2).toFixed(2); }

// Three decimals, to suit the five-character Tipo de cambio fields, for example "3.752".
std::string rateText(const store::Decimal& value) { return value.rounded(3).toFixed(3); }

std::string dateText(const store::Date& value) {
    // An empty Date gives an empty field, which suits the optional date columns.
    if (value.isEmpty()) return {};
    char d[8];  // yyyymmdd, written as dd/mm/yyyy
    value.dtosInto(d);
    // d holds eight characters with no terminator, and only those eight are read. A date stored as
    // 20240131 comes out as "31/01/2024".
    return {d[6], d[7], '/', d[4], d[5], '/', d[0], d[1], d[2], d[3]};
}

// ---- the record writer

const FieldSpec& Record::next() const {
    // values_.size() is both the count already written and the index of the next field, so writers
    // must be called in field order. Once all fields are filled, any further write throws.
    if (values_.size() >= layout_.fields.size())
        throw std::logic_error("registro del libro " + layout_.book + " con más campos que su estructura");
    return layout_.fields[values_.size()];
}

Record& Record::text(std::string_view value) {
    const FieldSpec& s = next();
    // The only writer that uses the spec: the layout's kind and maxLength decide the cleaning.
    values_.push_back(fit(s.kind, s.maxLength, value));
    return *this;
}

Record& Record::amount(const store::Decimal& value) {
    // next() is called only to check that there is room; the field's kind is not compared with the
    // value written.
    next();
    values_.push_back(amountText(value));
    return *this;
}

Record& Record::date(const store::Date& value) {
    next();
    values_.push_back(dateText(value));
    return *this;
}

Record& Record::empty() {
    next();
    // An empty string, which line() writes as nothing between two separators.
    values_.emplace_back();
    return *this;
}

Record& Record::rate(const store::Decimal& value) {
    next();
    // A zero rate leaves the field empty, as for the optional Tipo de cambio; any other value gets
    // three decimals.
    values_.push_back(value.isZero() ? std::string() : rateText(value));
    return *this;
}

std::string Record::line() const {
    // A partial record is refused: writing 18 values into a 19-field layout throws, with both
    // counts in the message.
    if (values_.size() != layout_.fields.size())
        throw std::logic_error("registro del libro " + layout_.book + " con " + std::to_string(values_.size()) +
                               " campos; su estructura tiene " + std::to_string(layout_.fields.size()));
    std::string out;
    // Every value, the last one included, is followed by '|', and the line ends in CRLF. Values
    // "a", "" and "c" give "a||c|\r\n".
    for (const std::string& v : values_) {
        out += v;
        out += '|';
    }
    out += "\r\n";
    return out;
}

}  // namespace sunat
