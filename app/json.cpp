#include "app/json.h"

namespace tallowin::app {

std::string encodeCompact(const Json& value) {
  // No indentation: no white space between tokens. ensure_ascii off: UTF-8 written as itself.
  // Invalid UTF-8 in a string is replaced rather than failing the whole save.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tallowin::app
