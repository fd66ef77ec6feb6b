#include "editor/ConfigRecord.h"

#include <cstring>

void ClearRecord(ConfigRecord& record) { std::memset(&record, 0, sizeof record); }
