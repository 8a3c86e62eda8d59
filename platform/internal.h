// internal.h - what the platform's own files share; not for code above platform/.
#pragma once

namespace dos {

// Records the DOS error code that lastError() reports (0 clears it).
void setLastError(int code);

}  // namespace dos
