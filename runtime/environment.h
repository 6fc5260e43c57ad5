// Configuration by environment variables and the command line.
#pragma once

namespace omnidir {

// A switch counts as set when its value begins with t, T, y or Y, or is a non-zero decimal
// number (digits only). Unset, empty, 0, no, false and 1a are not set.
bool for_check_env_name(const char* name);
bool switch_value_set(const char* value);

} // namespace omnidir
