// flags.cpp - the DOS verify and break-checking flags and the last DOS error code.
#include "platform/dos.h"
#include "platform/internal.h"

namespace dos {
namespace {
bool verifyOn = false;
bool breakCheckOn = true;
int lastErrorCode = 0;
}  // namespace

int lastError() { return lastErrorCode; }
void setLastError(int code) { lastErrorCode = code; }

bool getVerify() { return verifyOn; }
void setVerify(bool on) { verifyOn = on; }

bool getBreakCheck() { return breakCheckOn; }
void setBreakCheck(bool on) { breakCheckOn = on; }

}  // namespace dos
