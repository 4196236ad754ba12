/*
 * Tests for the clipboard. A registered format name gets an identifier of 0xC000 or above, and the
 * same name in any letter case gets the same identifier; an empty name gets 0. Data is stored per
 * format: setting a format again replaces its data, an empty payload still counts as available,
 * format 0 is refused, and EmptyClipboard removes every format.
 */
#include "tessel/platform/Clipboard.h"

#include <gtest/gtest.h>

namespace tessel::platform {
namespace {

TEST(PlatformClipboard, RegisteredNamesGetStableIdentifiers) {
  const uint32_t id = RegisterClipboardFormatA("Tessel Test Format");
  EXPECT_GE(id, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatA("tessel test FORMAT"), id);
  const uint32_t other = RegisterClipboardFormatA("Tessel Other Format");
  EXPECT_GE(other, 0xC000u);
  EXPECT_NE(other, id);
  EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
}

TEST(PlatformClipboard, HoldsDataPerFormatUntilEmptied) {
  // The clipboard is shared by all tests, so the test clears it first.
  EmptyClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_EQ(GetClipboardData(CF_BITMAP), std::nullopt);
  ASSERT_TRUE(SetClipboardData(CF_BITMAP, {1, 2, 3}));
  ASSERT_TRUE(SetClipboardData(CF_PALETTE, {}));
  ASSERT_TRUE(SetClipboardData(CF_BITMAP, {4}));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_PALETTE));
  EXPECT_EQ(GetClipboardData(CF_BITMAP), std::vector<uint8_t>{4});
  // The palette data was set with an empty payload. It is still returned as an empty vector and
  // not as nullopt.
  EXPECT_EQ(GetClipboardData(CF_PALETTE), std::vector<uint8_t>{});
  EXPECT_FALSE(SetClipboardData(0, {1}));
  EmptyClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_PALETTE));
}

}  // namespace
}  // namespace tessel::platform
