#ifndef VANTORA_TYPE_CONSTANTS_H
#define VANTORA_TYPE_CONSTANTS_H

#include <SupportDefs.h>

// The four characters of each code, written as numbers so that the header
// compiles without multi-character warnings.
enum : type_code {
	B_ANY_TYPE = 0x414e5954, // 'ANYT'
	B_BOOL_TYPE = 0x424f4f4c, // 'BOOL'
	B_DOUBLE_TYPE = 0x44424c45, // 'DBLE'
	B_FLOAT_TYPE = 0x464c4f54, // 'FLOT'
	B_INT32_TYPE = 0x4c4f4e47, // 'LONG'
	B_INT64_TYPE = 0x4c4c4e47, // 'LLNG'
	B_MESSAGE_TYPE = 0x4d534747, // 'MSGG'
	B_RAW_TYPE = 0x52415754, // 'RAWT'
	B_STRING_TYPE = 0x43535452 // 'CSTR'
};

#endif
