/*
 * Allocates the 8009 slots; Reset sets every bit to one, which marks each slot empty.
 */
#include "gif/codec/lzw_hash_table.h"

#include <cstring>

namespace zazav {

THashTable::THashTable() : slots_(new uint32_t[kSlotCount]) {
  Reset();
}

void THashTable::Reset() {
  std::memset(slots_.get(), 0xFF, sizeof(uint32_t) * kSlotCount);
}

}  // namespace zazav
