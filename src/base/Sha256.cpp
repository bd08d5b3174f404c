/*
 * Hashes the whole input in one Nettle update and writes each digest byte as two hex digits, high
 * half first, so 0x0A becomes "0a".
 */
#include "base/Sha256.h"

#include <nettle/sha2.h>

#include <cstdint>

std::string Sha256Hex(std::string_view Bytes) {
  sha256_ctx Context;
  sha256_init(&Context);
  sha256_update(&Context, Bytes.size(), reinterpret_cast<const std::uint8_t*>(Bytes.data()));
  std::uint8_t Digest[SHA256_DIGEST_SIZE];
  sha256_digest(&Context, SHA256_DIGEST_SIZE, Digest);
  static const char* Hex = "0123456789abcdef";
  std::string Out;
  Out.reserve(2 * SHA256_DIGEST_SIZE);
  for (std::uint8_t Byte : Digest) {
    Out += Hex[Byte >> 4];
    Out += Hex[Byte & 0xF];
  }
  return Out;
}
