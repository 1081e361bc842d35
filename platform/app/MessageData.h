// The fields of a BMessage, shared by its accessors and its flattening.
#ifndef VANTORA_APP_MESSAGE_DATA_H
#define VANTORA_APP_MESSAGE_DATA_H

#include <Message.h>

#include <string>
#include <vector>

struct BMessage::Data {
	struct Field {
		std::string name;
		type_code type;
		std::vector<std::string> values; // raw bytes of each value
	};

	std::vector<Field> fields;

	Field* Find(const char* name);
	const Field* Find(const char* name) const;
};

#endif
