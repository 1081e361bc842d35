// The system add-on's signature, which its build writes into the add-on
// itself, for its providers compiled into this suite.
#include <DataProvider.h>

const char* const ADD_ON_SIGNATURE = "application/x-vnd.vantora-system";
