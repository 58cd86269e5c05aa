# The 64-bit Sealwort.dll, for 64-bit hosts; Wine runs its tests with its
# 64-bit loader.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(_triplet x86_64-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/mingw.cmake")
