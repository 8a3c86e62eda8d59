// version.h - the version texts of MORVANTA Plus.
#pragma once

namespace shell {

// The version shown on the title row, in the banner and in the usage text.
inline constexpr const char* ProductVersion = "1.01";

}  // namespace shell
