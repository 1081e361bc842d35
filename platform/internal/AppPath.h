// Where the running program's executable lives, so that a program can find
// the files installed beside it wherever its installation was moved.
#ifndef VANTORA_APP_PATH_H
#define VANTORA_APP_PATH_H

#include <Path.h>
#include <SupportDefs.h>

// The executable file of the running program, links resolved. B_OK, or the
// status of the failed query with `path` left uninitialised.
status_t get_app_path(BPath* path);

#endif
