// Writes the C++ classes of a schema. messages/proto_message.h describes what they offer.

#pragma once

#include <string>

#include "messages/generator/schema.h"

namespace tyxlab::generator {

// `stem` is the schema's file name without its folder and extension.
std::string EmitHeader(const Schema& schema, const std::string& stem);
std::string EmitSource(const Schema& schema, const std::string& stem);

}  // namespace tyxlab::generator
