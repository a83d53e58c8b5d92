#include "XlsReader.h"
