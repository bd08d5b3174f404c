#pragma once
// SHA-256 of a file's bytes (Nettle's implementation), for telling whether a file is still
// the one a record was made from.
#include <string>
#include <string_view>

// The SHA-256 of Bytes as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view Bytes);
