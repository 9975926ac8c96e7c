// The vendor's name and web address as the export banner and the printed
// footer show them (GBK; the address is a plain host name in ASCII).
#pragma once

#include <string_view>

namespace tt {

// 北京维途软件技术有限公司
inline constexpr std::string_view kVendorCompanyName =
    "\xB1\xB1\xBE\xA9\xCE\xAC\xCD\xBE\xC8\xED\xBC\xFE\xBC\xBC\xCA\xF5\xD3\xD0\xCF\xDE\xB9\xAB\xCB\xBE";

inline constexpr std::string_view kVendorWebAddress = "www.wexur.org";

// The banner box of the export files is 32 bytes wide inside; its fixed
// blanks leave exactly 24 bytes for the name and 13 for the address, so a
// different name or address must keep these lengths or the box goes ragged.
static_assert(kVendorCompanyName.size() == 24);
static_assert(kVendorWebAddress.size() == 13);

}  // namespace tt
