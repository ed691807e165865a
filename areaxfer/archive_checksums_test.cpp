#include "areaxfer/archive_checksums.h"

#include <gtest/gtest.h>

#include <string_view>

namespace areaxfer {
namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The check values of both CRCs, and a CRC continued over two blocks.
TEST(ArchiveChecksumsTest, CheckValuesAndContinuation) {
  EXPECT_EQ(Crc32(Bytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(Crc16(Bytes("123456789")), 0xBB3Du);
  EXPECT_EQ(Crc32(Bytes("56789"), Crc32(Bytes("1234"))), 0xCBF43926u);
  EXPECT_EQ(Crc16(Bytes("56789"), Crc16(Bytes("1234"))), 0xBB3Du);
  EXPECT_EQ(Crc32(Bytes("")), 0u);
}

}  // namespace
}  // namespace areaxfer
