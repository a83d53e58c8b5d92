/*
 * Hands both lessons test fixtures to LUMORA_TEST_MAIN, the program's only top-level code.
 */
#include "LessonNotesWindowTest.h"
#include "TestApplication.h"
#include "TextbookDirectoriesTest.h"

LUMORA_TEST_MAIN(LessonNotesWindowTest, TextbookDirectoriesTest)
