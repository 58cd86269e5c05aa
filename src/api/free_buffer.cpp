// The release function of every result buffer.
#include "api/boundary.h"
#include "common/host_buffer.h"
#include "sealwort.h"

extern "C" SEALWORT_ENTRY void SEALWORT_CALL Sealwort_FreeBuffer(void *pBuffer) {
  // Every result is a HostBuffer's area.
  sealwort::ReleaseHostArea(static_cast<char *>(pBuffer));
}
