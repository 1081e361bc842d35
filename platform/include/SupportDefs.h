// Basic types of the kits, as the add-on and the host see them.
#ifndef VANTORA_SUPPORT_DEFS_H
#define VANTORA_SUPPORT_DEFS_H

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef uint32 type_code;

typedef int32 team_id;
typedef int32 thread_id;
typedef int32 area_id;
typedef int32 image_id;
// The kits' device id is 32-bit and signed; the C library's dev_t is not.
typedef int32 device_id;

// Marks what a shared object or an add-on offers to others.
#define _EXPORT __attribute__((visibility("default")))

#include <Errors.h>

#endif
