// The release function of every result buffer.
#include "api/host_buffer.h"

#include "api/boundary.h"
#include "sealwort.h"

extern "C" SEALWORT_ENTRY void SEALWORT_CALL Sealwort_FreeBuffer(void *pBuffer) {
  // Every result is a HostBuffer, made with new char[].
  delete[] static_cast<char *>(pBuffer);
}
