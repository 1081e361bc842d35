#include "Branches.h"

// Filled in with the system-wide providers.
void enum_total(IPerformanceCounterNamespace*, const char*, BList*)
{
}

void enum_cpu_usage(IPerformanceCounterNamespace*, const char*, BList*)
{
}
