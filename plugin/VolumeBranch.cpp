#include "Branches.h"

// Filled in with the volume providers.
void enum_volumes(IPerformanceCounterNamespace*, const char*, BList*)
{
}
