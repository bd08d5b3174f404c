#pragma once
// The table of data compiled into the program (written by the build's kesan-packres tool).
#include <cstddef>

struct TEmbeddedResource {
  int Number;                // resource number the program asks for
  bool Packed;               // true: a zlib stream; false: the bytes as they are
  const unsigned char* Data; // bytes as stored in the program
  std::size_t Size;          // bytes
};

extern const TEmbeddedResource EmbeddedResources[];
extern const std::size_t EmbeddedResourceCount;
