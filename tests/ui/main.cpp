/*
 * Hands the five UI test classes to LUMORA_TEST_MAIN, the entry point of this test program.
 */
#include "BackgroundTaskTest.h"
#include "QtPrompterTest.h"
#include "RevealFileTest.h"
#include "ScriptedModalRunnerTest.h"
#include "ScriptedPrompterTest.h"
#include "TestApplication.h"

LUMORA_TEST_MAIN(BackgroundTaskTest, QtPrompterTest, RevealFileTest, ScriptedPrompterTest, ScriptedModalRunnerTest)
