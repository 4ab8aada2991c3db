#pragma once

#include <string>

namespace platform_detail {

// The platform to ask the toolkit for when the user asked for none, or ""
// to leave the choice to it.
std::string PreferredPlatform();

}  // namespace platform_detail
