/*
 * Makes both directions' schedules from one filled key block, on the path picked at construction;
 * the destructor has that same path forget them, then wipes the block.
 */
#include "aes/prepared_key.h"

#include "aes/aes_transform.h"
#include "common/wipe.h"

namespace sealwort::aes {

PreparedKey::PreparedKey(const unsigned char *key, std::size_t keyLength)
    : path_(CurrentCbcPath()) {
  FillKeyBlock(keyBlock_, key, keyLength);
  path_.preparedEncryption.prepare(encryption_, keyBlock_);
  path_.preparedDecryption.prepare(decryption_, keyBlock_);
}

PreparedKey::~PreparedKey() {
  path_.preparedEncryption.forget(encryption_);
  path_.preparedDecryption.forget(decryption_);
  Wipe(keyBlock_, sizeof keyBlock_);
}

}  // namespace sealwort::aes
