#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "store/store.h"
#include "support/files.h"

namespace testing_support {

using testsupport::TempDir;


std::vector<unsigned char> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes);

// A table shaped like the chart of accounts, with a few accounts.
void makeAccounts(const std::string& path, const std::vector<std::pair<std::string, std::string>>& rows);

// The entries of an index, as (key, record number), in order.
using IndexModel = std::set<std::pair<std::string, std::uint32_t>>;
// Checks the index's tree and that it holds exactly the model's entries, in order.
void expectSameEntries(store::NtxIndex& ix, const IndexModel& model);

}  // namespace testing_support
