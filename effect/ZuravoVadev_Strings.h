// The effect's string table.
#pragma once

#include "platform/host/PF_Effect.h"

enum StrIDType {
    StrID_NONE = 0,
    StrID_Name = 1,
    StrID_Description = 2,
};

enum { kStringTableRows = 12 };

struct TableString {
    A_u_long index;
    char str[256];
};

extern const TableString g_strs[kStringTableRows];

// The text of the row at position strNum (0 to 11); the row's id plays no part in the choice.
const char* GetStringPtr(int strNum);
