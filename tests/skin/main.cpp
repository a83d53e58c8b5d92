/*
 * Builds the skin test program's entry around SkinTest.
 */
#include "SkinTest.h"
#include "TestApplication.h"

LUMORA_TEST_MAIN(SkinTest)
