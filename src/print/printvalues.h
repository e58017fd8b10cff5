#pragma once
// What a print template fills its items with: single values by item code (case-sensitive keys),
// and one such dictionary per list row.
#include <map>
#include <string>
#include <vector>

namespace kiosk {

using TPrintValues = std::map<std::string, std::string>;
using TPrintRows = std::vector<TPrintValues>;

} // namespace kiosk
