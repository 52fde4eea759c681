/*
** Keyed hashes for strings, numbers and pointers (added to Lua 5.1.5 for
** this game; not part of the Lua distribution).
** Lua's own hashes are fixed and sample long strings, so a script could pick
** any number of keys of one chain and make one table resize or one string
** interning walk all of them inside a single instruction. These mix every
** byte with secrets drawn once a process.
*/

#ifndef lhash_h
#define lhash_h

#include <stddef.h>
#include <stdint.h>
#include <string.h>

/* The secrets; valid once luai_hashinit has returned (lua_newstate calls it). */
extern uint64_t luai_hashkey[4];

void luai_hashinit (void);


/* The full 128-bit product of a and b folded to 64 bits. */
static inline uint64_t luai_hashfold (uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__)
  unsigned __int128 p = (unsigned __int128)a * b;
  return (uint64_t)p ^ (uint64_t)(p >> 64);
#else
  uint64_t al = a & 0xFFFFFFFFu, ah = a >> 32;
  uint64_t bl = b & 0xFFFFFFFFu, bh = b >> 32;
  uint64_t lo = al * bl, m1 = ah * bl, m2 = al * bh, hi = ah * bh;
  uint64_t cross = (lo >> 32) + (m1 & 0xFFFFFFFFu) + (m2 & 0xFFFFFFFFu);
  return ((cross << 32) | (lo & 0xFFFFFFFFu)) ^
         (hi + (m1 >> 32) + (m2 >> 32) + (cross >> 32));
#endif
}

static inline unsigned int luai_hashdown (uint64_t h) {
  return (unsigned int)(h ^ (h >> 32));
}

/* Every byte of s counts. */
static inline unsigned int luai_hashbytes (const char *s, size_t l) {
  uint64_t h = luai_hashkey[0] ^ (uint64_t)l;
  size_t at = 0;
  uint64_t w;
  if (l >= 32) {  /* four lanes, so a long string costs little over its copy */
    uint64_t lane[4] = {h, h ^ luai_hashkey[1], h ^ luai_hashkey[2],
                        h ^ luai_hashkey[3]};
    int i;
    for (; at + 32 <= l; at += 32) {
      for (i = 0; i < 4; i++) {
        memcpy(&w, s + at + 8 * i, 8);
        lane[i] = luai_hashfold(w ^ luai_hashkey[(i + 1) & 3],
                                lane[i] ^ luai_hashkey[(i + 2) & 3]);
      }
    }
    h = luai_hashfold(lane[0] ^ luai_hashkey[1], lane[1] ^ luai_hashkey[2]) ^
        luai_hashfold(lane[2] ^ luai_hashkey[3], lane[3] ^ luai_hashkey[0]);
  }
  for (; at + 8 <= l; at += 8) {
    memcpy(&w, s + at, 8);
    h = luai_hashfold(w ^ luai_hashkey[1], h ^ luai_hashkey[2]);
  }
  if (at < l) {
    w = 0;
    memcpy(&w, s + at, l - at);
    h = luai_hashfold(w ^ luai_hashkey[3], h ^ luai_hashkey[2]);
  }
  return luai_hashdown(luai_hashfold(h ^ luai_hashkey[1],
                                     (uint64_t)l ^ luai_hashkey[3]));
}

/* A number's bits, or a pointer's. */
static inline unsigned int luai_hashword (uint64_t w) {
  return luai_hashdown(luai_hashfold(w ^ luai_hashkey[0], luai_hashkey[1]));
}

#endif
