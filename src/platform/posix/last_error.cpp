// The calling thread's last-error value, as kernel32 keeps it.
#include "platform/platform.h"

namespace sealwort::platform {

namespace {
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

}  // namespace sealwort::platform
