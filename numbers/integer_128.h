// The 128-bit integers of the estimate's arithmetic: the compiler's own where it has them (the
// 64-bit targets of both compilers), and two 64-bit words where it does not (the 32-bit ones),
// with the same bits on every operation. Defining OMNIDIR_TWO_WORD_INTEGERS takes the two words
// everywhere, so that a 64-bit build can hold the two forms against each other.
#pragma once

#include "numbers/two_word_integer.h"

namespace omnidir::extended {

#if defined(__SIZEOF_INT128__) && !defined(OMNIDIR_TWO_WORD_INTEGERS)
// __extension__ keeps the pedantic warning quiet.
__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 i128;
inline constexpr bool k_two_word_integers = false;
#else
using u128 = two_word_unsigned;
using i128 = two_word_signed;
inline constexpr bool k_two_word_integers = true;
#endif

} // namespace omnidir::extended
