#include "XlsWriter.h"
