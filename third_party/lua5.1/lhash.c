/*
** Keyed hashes' secrets (added to Lua 5.1.5 for this game; not part of the
** Lua distribution). Lua is built as C++ here.
*/

#include <random>

#include "lhash.h"

uint64_t luai_hashkey[4];

void luai_hashinit (void) {
  /* Drawn once a process; a thread that sees a state made after this call
     sees the secrets too. */
  static const bool drawn = [] {
    std::random_device device;
    for (uint64_t &key : luai_hashkey)
      key = ((uint64_t)device() << 32 ^ device()) | 1u;
    return true;
  }();
  (void)drawn;
}
