#include "StudentTemplate.h"
