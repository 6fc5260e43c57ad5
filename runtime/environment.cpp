// Environment switches.
#include "runtime/environment.h"

#include "platform/process.h"

namespace omnidir {

// Reads on/off switches from the environment, checking a number digit by digit without converting
// it, so that a value of any length cannot overflow.
bool switch_value_set(const char* value) {
    if (value == nullptr || value[0] == '\0')
        return false;
    const char c = value[0];
    if (c == 't' || c == 'T' || c == 'y' || c == 'Y')
        return true;
    bool non_zero = false;
    for (const char* p = value; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        // 000 stays false and 010 turns true.
        non_zero = non_zero || *p != '0';
    }
    return non_zero;
}

bool for_check_env_name(const char* name) {
    if (name == nullptr)
        return false;
    return switch_value_set(platform::environment(name));
}

} // namespace omnidir
