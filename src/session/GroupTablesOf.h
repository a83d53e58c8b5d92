#pragma once

#include "GroupPermissionTables.h"

class ProgramState;
struct SemesterStore;

// The files the permission tables of the user groups are given from when that semester is
// prepared: the run's accounts and semester list, and each semester's directory under ePack.
GroupTableFiles GroupTablesOf(const ProgramState& state, const SemesterStore& semester);
