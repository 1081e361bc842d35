#include "Branches.h"

// Filled in with the team providers.
void enum_teams(IPerformanceCounterNamespace*, const char*, BList*)
{
}
