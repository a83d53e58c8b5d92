#include "TestApplication.h"

#include <gtest/gtest.h>

// The school server's client side: GoogleTest cases (they share the server tests' fixture), some
// of them on real windows, in one headless application.
int main(int argc, char** argv)
{
    const auto application = StartTestApplication(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
