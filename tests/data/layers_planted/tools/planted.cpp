// Planted: a front end that includes past the internal interface.
#include "aes/aes_stream.h"
#include "aes/cbc.h"
