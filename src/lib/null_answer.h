#pragma once
// The answer of a command whose body yields nothing: null, or the body's error text.
#include "lib/dispatcher.h"

namespace vardik_lib {

inline Answer null_or_error(const Status& status) {
  if (!status) return fail(status.error());
  return OrderedJson(nullptr);
}

}  // namespace vardik_lib
