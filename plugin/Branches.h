// The branches of the counter tree that CDefaultPlugin dispatches to. Each
// appends its nodes, built with `ns` and `path`, to `list`.
#ifndef VANTORA_PLUGIN_BRANCHES_H
#define VANTORA_PLUGIN_BRANCHES_H

#include "framework/Plugin.h"

void enum_root(IPerformanceCounterNamespace* ns, const char* path, BList* list);
void enum_total(IPerformanceCounterNamespace* ns, const char* path, BList* list);
void enum_cpu_usage(IPerformanceCounterNamespace* ns, const char* path, BList* list);
void enum_volumes(IPerformanceCounterNamespace* ns, const char* path, BList* list);
void enum_teams(IPerformanceCounterNamespace* ns, const char* path, BList* list);

#endif
