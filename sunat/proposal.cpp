#include "sunat/proposal.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

#include "platform/archive.h"
#include "sunat/registers.h"
#include "sunat/values.h"

namespace sunat {

using store::Decimal;

Proposal readProposal(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) throw ProposalError("no se pudo leer el archivo " + path + ": " + ec.message());
    if (size > kProposalMaxBytes)
        throw ProposalError("el archivo tiene más de " + std::to_string(kProposalMaxBytes >> 20) + " MB");
    std::ifstream in(path, std::ios::binary);
    std::string bytes = readStream(in);
    if (in.bad()) throw ProposalError("no se pudo leer el archivo " + path);
    if (bytes.rfind("PK\x03\x04", 0) != 0) return parseProposal(bytes);

    auto entries = platform::listZip(path);
    if (!entries.ok()) throw ProposalError("el ZIP no se pudo leer: " + entries.message());
    const std::vector<platform::ZipEntry>& list = entries.value();
    std::string chosen;
    std::uint64_t total = 0;
    for (const platform::ZipEntry& e : list) {
        if (e.name.find('/') != std::string::npos || e.name.find('\\') != std::string::npos ||
            e.name.find("..") != std::string::npos)
            throw ProposalError("el ZIP tiene un nombre con carpeta o \"..\" (" + e.name.substr(0, 80) +
                                "): no se extrae");
        total += e.size;
        std::string lower = e.name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool text = lower.size() > 4 && (lower.ends_with(".txt") || lower.ends_with(".csv"));
        if (text && chosen.empty()) chosen = e.name;
    }
    if (chosen.empty()) throw ProposalError("el ZIP no tiene un archivo .txt o .csv");
    if (total > kProposalMaxBytes)
        throw ProposalError("el contenido del ZIP pasa de " + std::to_string(kProposalMaxBytes >> 20) + " MB");
    static std::atomic<unsigned> runs{0};
    const fs::path folder =
        fs::temp_directory_path() / ("qrx-sire-" + std::to_string(::getpid()) + "-" + std::to_string(++runs));
    fs::remove_all(folder, ec);
    if (!fs::create_directory(folder, ec))
        throw ProposalError("no se pudo crear una carpeta temporal: " + ec.message());
    struct Cleanup {
        fs::path p;
        ~Cleanup() {
            std::error_code e;
            fs::remove_all(p, e);
        }
    } cleanup{folder};
    const platform::Status st = platform::extractZip(path, folder.string());
    if (!st.ok()) throw ProposalError("el ZIP no se pudo extraer: " + st.message());
    const fs::path file = folder / chosen;
    if (fs::file_size(file, ec) > kProposalMaxBytes || ec)
        throw ProposalError("el archivo del ZIP no se pudo leer o es demasiado grande");
    std::ifstream inner(file, std::ios::binary);
    const std::string text = readStream(inner);
    return parseProposal(text);
}

std::vector<ProposalDoc> bookDocs(const std::vector<RegisterRow>& rows, bool purchases) {
    std::vector<ProposalDoc> out;
    for (const RegisterRow& r : rows) {
        // the RCE proposal holds the domiciled suppliers' documents; the non-domiciled go apart
        if (purchases && (r.doc == "91" || r.doc == "97" || r.doc == "98")) continue;
        ProposalDoc d;
        d.party = keyText(r.rut);
        d.type = keyType(r.doc);
        d.series = keyText(r.serie);
        d.number = keyNumber(r.numero);
        d.name = r.rs;
        d.date = r.fechad;
        if (purchases) {
            d.base = r.neto[0] + r.neto[1] + r.neto[4];
            d.igv = r.iva1 + r.neto[2] + r.neto[3];
            d.currency = r.moneda == "D" ? "USD" : "PEN";
        } else {
            d.base = r.neto[0];
            d.igv = r.iva1;
            d.currency = r.tc.isZero() ? "PEN" : "USD";
        }
        d.total = r.total;
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<Difference> compareProposal(const Proposal& p, const std::vector<ProposalDoc>& books) {
    // both sides as lists sorted by key (a key's documents in their order), each key's group
    // found in the other list by a binary search
    auto less = [](const ProposalDoc* a, const ProposalDoc* b) {
        return std::tie(a->party, a->type, a->series, a->number) < std::tie(b->party, b->type, b->series, b->number);
    };
    auto sorted = [&](const std::vector<ProposalDoc>& docs) {
        std::vector<const ProposalDoc*> v;
        v.reserve(docs.size());
        for (const ProposalDoc& d : docs) v.push_back(&d);
        std::stable_sort(v.begin(), v.end(), less);
        return v;
    };
    const std::vector<const ProposalDoc*> fromProposal = sorted(p.docs), fromBooks = sorted(books);
    using Range =
        std::pair<std::vector<const ProposalDoc*>::const_iterator, std::vector<const ProposalDoc*>::const_iterator>;
    // calls f(group, the other list's group of the same key) for each key of `side`, in key order
    auto eachKey = [&](const std::vector<const ProposalDoc*>& side, const std::vector<const ProposalDoc*>& other,
                       auto f) {
        for (auto at = side.begin(); at != side.end();) {
            const Range group = std::equal_range(at, side.end(), *at, less);
            f(group, std::equal_range(other.begin(), other.end(), *at, less));
            at = group.second;
        }
    };
    std::vector<Difference> only, missing, differs;
    eachKey(fromProposal, fromBooks, [&](const Range& docs, const Range& them) {
        const std::size_t count = static_cast<std::size_t>(docs.second - docs.first);
        const std::size_t paired = std::min(count, static_cast<std::size_t>(them.second - them.first));
        for (std::size_t i = paired; i < count; ++i) {
            const ProposalDoc& d = *docs.first[static_cast<std::ptrdiff_t>(i)];
            only.push_back({Difference::Group::OnlyProposal, d, "", "", "", d.total, Decimal(0)});
        }
        for (std::size_t i = 0; i < paired; ++i) {
            const ProposalDoc &a = *docs.first[static_cast<std::ptrdiff_t>(i)],
                              &b = *them.first[static_cast<std::ptrdiff_t>(i)];
            // a converted document may differ by the cent of its rounding
            const Decimal tolerance = a.currency != "PEN" ? Decimal::of("0.01") : Decimal(0);
            auto amount = [&](const char* what, const Decimal& x, const Decimal& y) {
                if ((x - y).abs() > tolerance)
                    differs.push_back(
                        {Difference::Group::Differs, a, what, x.toFixed(2), y.toFixed(2), a.total, b.total});
            };
            amount("Base imponible", a.base, b.base);
            amount("IGV", a.igv, b.igv);
            amount("Total", a.total, b.total);
            if (!a.date.isEmpty() && a.date != b.date)
                differs.push_back({Difference::Group::Differs, a, "Fecha", a.date.toText(),
                                   b.date.isEmpty() ? std::string() : b.date.toText(), a.total, b.total});
            if (a.currency != b.currency)
                differs.push_back({Difference::Group::Differs, a, "Moneda", a.currency, b.currency, a.total, b.total});
        }
    });
    eachKey(fromBooks, fromProposal, [&](const Range& docs, const Range& them) {
        const std::size_t count = static_cast<std::size_t>(docs.second - docs.first);
        const std::size_t paired = std::min(count, static_cast<std::size_t>(them.second - them.first));
        for (std::size_t i = paired; i < count; ++i) {
            const ProposalDoc& d = *docs.first[static_cast<std::ptrdiff_t>(i)];
            missing.push_back({Difference::Group::OnlyBooks, d, "", "", "", Decimal(0), d.total});
        }
    });
    std::vector<Difference> all = std::move(only);
    all.insert(all.end(), missing.begin(), missing.end());
    all.insert(all.end(), differs.begin(), differs.end());
    return all;
}

}  // namespace sunat
