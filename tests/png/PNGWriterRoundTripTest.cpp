// The PNG writer against the reader and libpng: every picture the reader loads saves and reads
// back to the same pixels and mask.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "png/PngPixels.h"
#include "support/LibPng.h"
#include "tessel/png/KAUPNG.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel::test {
namespace {

// Writes the whole PNG into a memory stream and copies its bytes out; any exception from
// SaveStream reaches the caller, so the test wraps the call in ASSERT_NO_THROW to fail cleanly.
std::vector<uint8_t> Save(TKAUPNG& png) {
  TMemoryStream stream;
  png.SaveStream(stream);
  return {stream.Memory().begin(), stream.Memory().end()};
}

// The suite files act as a corpus of pictures the reader can produce. Each one is loaded, saved by
// our writer, and then decoded by both our reader and libpng, and the pixels are compared with
// what was first loaded.
TEST(PngWriterRoundTrip, EveryLoadableSuiteFileSavesToTheSamePixelsAndMask) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(PngSuitePath("")))
    if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  int saved = 0;
  int matched = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TKAUPNG original;
    try {
      // Any file our reader rejects is skipped rather than failed, so the broken x files never
      // count here.
      LoadPng(original, ReadFile(PngSuitePath(name)));
    } catch (const Exception&) {
      continue;
    }
    // An empty graphic is not saved, because saving it throws the empty-image error.
    if (original.IsEmpty()) continue;
    const Picture expected = PixelsOf(original);
    std::vector<uint8_t> file;
    ASSERT_NO_THROW(file = Save(original));
    ++saved;
    TKAUPNG ours;
    ASSERT_NO_THROW(LoadPng(ours, file));
    EXPECT_EQ(ours.HasAlpha, original.HasAlpha);
    const bool sameOurs = PixelsOf(ours).pixels == expected.pixels;
    EXPECT_TRUE(sameOurs);
    const auto theirs = DecodeWithLibPng(file);
    ASSERT_TRUE(theirs);
    const bool sameTheirs = theirs->picture.pixels == expected.pixels;
    EXPECT_TRUE(sameTheirs);
    // A file counts as matched only when both readers agree with the original; the printed tally
    // sits beside the per-file EXPECT failures.
    matched += sameOurs && sameTheirs;
  }
  std::cout << "[ PNG writer ] " << matched << " of " << saved
            << " loaded suite files save and read back the same with both readers\n";
}

}  // namespace
}  // namespace tessel::test
