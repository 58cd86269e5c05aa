// Planted: a front end that includes past the internal interface.
#include "aes/cbc.h"
#include "aes/aes_stream.h"
