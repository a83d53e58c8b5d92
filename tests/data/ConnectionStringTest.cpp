#include "ConnectionString.h"

#include <gtest/gtest.h>

TEST(ConnectionString, Placeholder) { EXPECT_EQ(ConnectionString::PathExtension("a.mdb"), "mdb"); }
