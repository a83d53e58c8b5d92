#include "QtPrompterTest.h"
#include "RevealFileTest.h"
#include "ScriptedModalRunnerTest.h"
#include "ScriptedPrompterTest.h"
#include "TestApplication.h"

LUMORA_TEST_MAIN(QtPrompterTest, RevealFileTest, ScriptedPrompterTest, ScriptedModalRunnerTest)
