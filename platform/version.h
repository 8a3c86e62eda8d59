// version.h - the version of MORVANTA Plus, one text for every program.
#pragma once

namespace dos {

// The version shown on tarnwick's title row and banner and in every usage text.
inline constexpr const char* ProductVersion = "1.01";

}  // namespace dos
