// flags.cpp - the DOS verify and break-checking flags, the last DOS error code, whether
// standard output is a terminal, and the count of host calls.
#include <unistd.h>

#include "platform/dos.h"
#include "platform/host.h"
#include "platform/internal.h"

namespace dos {
namespace {
bool verifyOn = false;
bool breakCheckOn = true;
int lastErrorCode = 0;
}  // namespace

int lastError() { return lastErrorCode; }
HostCalls hostCalls() { return {host::calls, host::dataCalls}; }
bool outputIsTerminal() { return host::isatty(STDOUT_FILENO) != 0; }
void setLastError(int code) { lastErrorCode = code; }

const char* errorText(int code) {
    switch (code) {
        case ErrFileNotFound: return "File Not Found";
        case ErrPathNotFound: return "Path Not Found";
        case ErrAccessDenied: return "Access Denied";
        case ErrInvalidHandle: return "Invalid Handle";
        case ErrInvalidDrive: return "Invalid Drive";
        case ErrWriteProtect: return "Disk Is Write Protected";
        case ErrNotReady: return "Drive Not Ready";
        case ErrFileExists: return "File Exists";
        default: return "Device Error";
    }
}

bool getVerify() { return verifyOn; }
void setVerify(bool on) { verifyOn = on; }

bool getBreakCheck() { return breakCheckOn; }
void setBreakCheck(bool on) { breakCheckOn = on; }

}  // namespace dos
