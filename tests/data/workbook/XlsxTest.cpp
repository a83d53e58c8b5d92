#include "Workbook.h"

#include <gtest/gtest.h>
