// Extension blocks: the classes chosen for them, their data, their errors and writing them back.

#include <gtest/gtest.h>

#include "gif/GIFExtensions.h"
#include "gif/GifLoading.h"

namespace tessel::test {
namespace {

using Strings = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// The 2x2 image's indices; later tests check the image still decodes to these after the extensions
// are read.
const Bytes kIndices = {0, 1, 1, 0};

// The extensions of the one frame of a 2x2 file that has `extensions` before its image.
GifLoad LoadWithExtensions(const std::function<void(GifBuilder&)>& extensions) {
  GifBuilder gif;
  gif.Header(2, 2, TestColors(4));
  extensions(gif);
  // The extensions are written after the header and before the image, so they belong to that
  // image's frame.
  gif.Image(2, 2, kIndices, {.codeSize = 2}).Trailer();
  return LoadGif(gif.Data());
}

TGIFExtensionList& ExtensionsOf(GifLoad& load) {
  return load.picture->FrameList().FrameAt(0).FrameExtensions();
}

template <class T>
T& ExtensionAt(GifLoad& load, int index) {
  // Fetches the extension at index as class T and throws if the loader chose another class.
  T* extension = dynamic_cast<T*>(&ExtensionsOf(load).ExtensionAt(index));
  if (!extension) throw std::runtime_error("unexpected extension class");
  return *extension;
}

Bytes Saved(TGIFItem& item) {
  // Writes the one item alone into a fresh memory stream and returns its bytes.
  TMemoryStream stream;
  item.SaveToStream(stream);
  const auto memory = stream.Memory();
  return {memory.begin(), memory.end()};
}

TEST(GIFExtensions, GraphicControl) {
  // Flags 0x09: bit 0 turns transparency on and bits 2-4 hold disposal 2. The delay is 10 and the
  // transparent index 5.
  GifLoad load = LoadWithExtensions([](GifBuilder& gif) { gif.GraphicControl(0x09, 10, 5); });
  ASSERT_EQ(load.error, "");
  auto& control = ExtensionAt<TGIFGraphicControlExtension>(load, 0);
  EXPECT_TRUE(control.TransparencyOn());
  EXPECT_FALSE(control.UserInputWanted());
  EXPECT_EQ(control.DisposalMethod(), 2);
  EXPECT_EQ(control.DelayTime(), 10);
  EXPECT_EQ(control.TransparentIndex(), 5);
  TGIFSubImage& frame = load.picture->FrameList().FrameAt(0);
  EXPECT_TRUE(frame.HasTransparency());
  EXPECT_EQ(frame.FrameControl(), &control);
  // Written back as 0x21, label 0xF9, block size 4, flags, the delay as two little-endian bytes,
  // the index, and a 0 terminator.
  EXPECT_EQ(Saved(control), (Bytes{0x21, 0xF9, 4, 0x09, 10, 0, 5, 0}));

  control.SetTransparentIndex(9);  // beyond the 4 colours
  // An out-of-range index is replaced by 0, with a warning.
  EXPECT_EQ(control.TransparentIndex(), 0);
  EXPECT_EQ(load.warnings, Strings{"Invalid color index"});
  // Disposal is a three-bit field: 11 is binary 1011, which keeps 011, that is 3, and leaves the
  // transparency bit beside it as it was.
  control.SetDisposalMethod(11);
  EXPECT_EQ(control.DisposalMethod(), 3);
  EXPECT_TRUE(control.TransparencyOn());
  control.SetTransparencyOn(false);
  // The frame's transparency reads through to the control's flag.
  EXPECT_FALSE(frame.HasTransparency());

  ExtensionsOf(load).Delete(0);
  // Deleting the control detaches it from the frame.
  EXPECT_EQ(frame.FrameControl(), nullptr);
}

TEST(GIFExtensions, FirstGraphicControlRulesTheFrame) {
  GifLoad load = LoadWithExtensions(
      [](GifBuilder& gif) { gif.GraphicControl(0x00, 1, 0).GraphicControl(0x01, 2, 3); });
  TGIFSubImage& frame = load.picture->FrameList().FrameAt(0);
  // The first of the two controls is the frame's control.
  EXPECT_EQ(frame.FrameControl(), &ExtensionAt<TGIFGraphicControlExtension>(load, 0));
  // The frame counts as transparent although its own control has transparency off, because the
  // second control has it on.
  EXPECT_TRUE(frame.HasTransparency());
  ExtensionsOf(load).Delete(1);  // the transparent one goes: so does the frame's transparency
  EXPECT_FALSE(frame.HasTransparency());
  EXPECT_NE(frame.FrameControl(), nullptr);
}

TEST(GIFExtensions, GraphicControlCutShortByTheEndOfTheFile) {
  GifBuilder gif;
  // The control's data stops after the flags and the low byte of the delay, and no image follows.
  gif.Header(2, 2).Bytes(Bytes{0x21, 0xF9, 4, 0x01, 7});
  GifLoad load = LoadGif(gif.Data());
  EXPECT_EQ(load.error, "");
  // Running out of data inside an extension is a warning, not a load error.
  EXPECT_EQ(load.warnings, Strings{"Premature end of data"});
  auto& control = ExtensionAt<TGIFGraphicControlExtension>(load, 0);
  // The delay keeps the one byte that arrived, 7.
  EXPECT_EQ(control.DelayTime(), 7);
  // Although flags byte 0x01 arrived, the frame is not treated as transparent.
  EXPECT_FALSE(load.picture->FrameList().FrameAt(0).HasTransparency());
}

TEST(GIFExtensions, CommentLines) {
  GifLoad load = LoadWithExtensions([](GifBuilder& gif) {
    // The second comment carries an embedded NUL, and its line ends there, so it reads as "cut".
    gif.Comment({"first", "second"}).Comment({std::string("cut\0off", 7)});
  });
  // Each sub-block becomes one line.
  EXPECT_EQ(ExtensionAt<TGIFCommentExtension>(load, 0).CommentLines, (Strings{"first", "second"}));
  auto& cut = ExtensionAt<TGIFCommentExtension>(load, 1);
  EXPECT_EQ(cut.CommentLines, Strings{"cut"});
  // Saving splits lines over 255 bytes into sub-blocks and writes nothing for the empty line: 300
  // x's become 255 plus 45, then the 1-byte "y" and the terminator.
  cut.CommentLines = {std::string(300, 'x'), "", "y"};
  Bytes expected = {0x21, 0xFE, 255};
  expected.insert(expected.end(), 255, 'x');
  expected.push_back(45);
  expected.insert(expected.end(), 45, 'x');
  expected.insert(expected.end(), {1, 'y', 0});
  EXPECT_EQ(Saved(cut), expected);
}

TEST(GIFExtensions, PlainText) {
  // Block size 12, grid left 1, top 2, width 30 and height 40 as little-endian words, cells 8 x
  // 16, colours 1 and 2, then one text sub-block "hi" and the terminator.
  const Bytes block = {0x21, 0x01, 12, 1, 0, 2, 0, 30, 0, 40, 0, 8, 16, 1, 2, 2, 'h', 'i', 0};
  GifLoad load = LoadWithExtensions([&](GifBuilder& gif) { gif.Bytes(block); });
  ASSERT_EQ(load.error, "");
  auto& text = ExtensionAt<TGIFTextExtension>(load, 0);
  EXPECT_EQ(text.TextBlock.GridLeft, 1);
  EXPECT_EQ(text.TextBlock.GridTop, 2);
  EXPECT_EQ(text.TextBlock.GridWidth, 30);
  EXPECT_EQ(text.TextBlock.GridHeight, 40);
  EXPECT_EQ(text.TextBlock.CellWidth, 8);
  EXPECT_EQ(text.TextBlock.CellHeight, 16);
  EXPECT_EQ(text.TextBlock.ForegroundIndex, 1);
  EXPECT_EQ(text.TextBlock.BackgroundIndex, 2);
  EXPECT_EQ(text.TextLines, Strings{"hi"});
  // The saved bytes match the input exactly.
  EXPECT_EQ(Saved(text), block);
}

TEST(GIFExtensions, LoopingExtension) {
  struct Case {
    std::string identification;
    Bytes subBlock;
    int loopCount;
  };
  // Sub-block 1 holds a little-endian loop count, so {1,0,1} is 256. ANIMEXTS1.0 maps to the same
  // class, and a three-byte sub-block starting with 9 still yields loop count 2.
  for (const Case& c : {Case{"NETSCAPE2.0", {1, 0, 0}, 0}, Case{"NETSCAPE2.0", {1, 5, 0}, 5},
                        Case{"ANIMEXTS1.0", {1, 0, 1}, 256}, Case{"NETSCAPE2.0", {9, 2, 0}, 2}}) {
    SCOPED_TRACE(c.identification + " " + std::to_string(c.loopCount));
    GifLoad load = LoadWithExtensions(
        [&](GifBuilder& gif) { gif.Application(c.identification, {c.subBlock}); });
    ASSERT_EQ(load.error, "");
    auto& loop = ExtensionAt<TGIFAppExtNSLoop>(load, 0);
    EXPECT_EQ(loop.LoopCount, c.loopCount);
    EXPECT_EQ(std::string(loop.Identification.begin(), loop.Identification.end()),
              c.identification);
  }
  GifLoad buffered = LoadWithExtensions([](GifBuilder& gif) {
    // Sub-block 2 holds a four-byte little-endian buffer size, 0x2010. The unknown sub-block
    // {7,7,7} is not written back on save.
    gif.Application("NETSCAPE2.0", {{1, 3, 0}, {2, 0x10, 0x20, 0, 0}, {7, 7, 7}});
  });
  auto& loop = ExtensionAt<TGIFAppExtNSLoop>(buffered, 0);
  EXPECT_EQ(loop.LoopCount, 3);
  EXPECT_EQ(loop.BufferBytes, 0x2010u);
  Bytes expected = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  expected.insert(expected.end(), {3, 1, 3, 0, 5, 2, 0x10, 0x20, 0, 0, 0});
  EXPECT_EQ(Saved(loop), expected);
}

TEST(GIFExtensions, OtherApplicationsKeepTheirBlocks) {
  // Identification matching is case sensitive, so lower-case netscape2.0 is kept as an unknown
  // application.
  for (const char* identification : {"netscape2.0", "XMP DataXMP"}) {
    SCOPED_TRACE(identification);
    GifBuilder gif;
    // The 200-byte sub-block checks that raw blocks keep their length.
    gif.Application(identification, {{1, 2, 3}, Bytes(200, 9)});
    const Bytes block = gif.Data();
    GifLoad load = LoadWithExtensions([&](GifBuilder& g) { g.Bytes(block); });
    ASSERT_EQ(load.error, "");
    auto& app = ExtensionAt<TGIFUnknownAppExtension>(load, 0);
    ASSERT_EQ(app.RawBlocks.size(), 2u);
    EXPECT_EQ(app.RawBlocks[0]->BlockBytes, (Bytes{1, 2, 3}));
    EXPECT_EQ(app.RawBlocks[1]->BlockLength, 200);
    // Unknown applications are saved back byte for byte.
    EXPECT_EQ(Saved(app), block);
  }
}

// An application block of 10 bytes takes the byte after it into its identification.
TEST(GIFExtensions, TenByteApplicationBlock) {
  GifLoad load = LoadWithExtensions([](GifBuilder& gif) {
    gif.Application("ABCDEFGHIJ", {{4, 5}}, 10);
  });
  ASSERT_EQ(load.error, "");
  auto& app = ExtensionAt<TGIFUnknownAppExtension>(load, 0);
  // The length byte 2 of the first sub-block completes the 11-byte identification, yet that
  // sub-block still reads back as {4,5}.
  EXPECT_EQ(std::string(app.Identification.begin(), app.Identification.end()),
            std::string("ABCDEFGHIJ\x02", 11));
  ASSERT_EQ(app.RawBlocks.size(), 1u);
  EXPECT_EQ(app.RawBlocks[0]->BlockBytes, (Bytes{4, 5}));
}

// A longer block's first 11 bytes are the identification and the rest is passed over.
TEST(GIFExtensions, LongApplicationBlock) {
  GifLoad load = LoadWithExtensions([](GifBuilder& gif) {
    // The 11-byte prefix NETSCAPE2.0 still selects the looping class, and "xyz" is passed over.
    gif.Application(std::string("NETSCAPE2.0xyz"), {{1, 4, 0}}, 14);
    gif.Application(std::string("SOMEAPP1.0\x01xyz", 14), {{6}}, 14);
  });
  ASSERT_EQ(load.error, "");
  EXPECT_EQ(ExtensionAt<TGIFAppExtNSLoop>(load, 0).LoopCount, 4);
  auto& other = ExtensionAt<TGIFUnknownAppExtension>(load, 1);
  ASSERT_EQ(other.RawBlocks.size(), 1u);
  EXPECT_EQ(other.RawBlocks[0]->BlockBytes, Bytes{6});
  // The image after the extensions still decodes, so passing over the extra bytes kept the stream
  // in step.
  EXPECT_EQ(FramePixels(load.picture->FrameList().FrameAt(0)), kIndices);
}

TEST(GIFExtensions, Errors) {
  struct Case {
    const char* name;
    Bytes extension;
    const char* error;
  };
  // In order: label 0x02 has no class, an application block of size 9 is refused, the looping and
  // buffer sub-blocks are too short for their fields, and the comment and text blocks declare more
  // bytes than follow.
  const std::vector<Case> cases = {
      {"unregistered label", {0x21, 0x02, 1, 0, 0}, "Unknown extension type"},
      {"block size 9",
       {0x21, 0xFF, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0},
       "Unsupported Application Extension block size"},
      {"looping sub-block too short",
       {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 1, 1, 0},
       "Invalid GIF data"},
      {"buffer sub-block too short",
       {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 2, 0, 0, 0},
       "Invalid GIF data"},
      {"comment cut short", {0x21, 0xFE, 9, 'a', 'b'}, "Premature end of data"},
      {"text block cut short", {0x21, 0x01, 12, 1, 2}, "Premature end of data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifBuilder gif;
    // The bad extension follows a complete image, so the frame is already in the list when the
    // error occurs.
    gif.Header(2, 2, TestColors(4)).Image(2, 2, kIndices, {.codeSize = 2}).Bytes(c.extension);
    const GifLoad load = LoadGif(gif.Data());
    EXPECT_EQ(load.error, c.error);
    EXPECT_EQ(load.picture->FrameList().Count(), 1);
    // endPosition is expected to be 0 after each failed load.
    EXPECT_EQ(load.endPosition, 0);
  }
}

// A file that ends inside the looping data ends the data between sub-blocks and fails inside one,
// never reading beyond the stream.
TEST(GIFExtensions, LoopingDataAtTheEndOfTheFile) {
  const Bytes head = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  struct Case {
    Bytes tail;
    const char* error;
  };
  // With nothing after the identification the class cannot be told.
  for (const Case& c :
       {Case{{}, "Unknown extension type"}, Case{{3, 1, 2, 0}, ""},
        Case{{3}, "Premature end of data"}, Case{{3, 1, 2}, "Premature end of data"},
        Case{{6, 7, 1}, "Premature end of data"}}) {
    // {3,1,2,0} is one complete sub-block and the terminator, so it loads cleanly. {3} has a
    // length and no data, {3,1,2} has no terminator, and {6,7,1} promises six bytes but gives two.
    GifBuilder gif;
    gif.Header(2, 2).Bytes(head).Bytes(c.tail);
    const GifLoad load = LoadGif(gif.Data());
    EXPECT_EQ(load.error, c.error) << c.tail.size();
    // A clean load gives one frame, which holds the extension although no image follows.
    if (*c.error == 0) {
      ASSERT_EQ(load.picture->FrameList().Count(), 1);
    }
  }
}

TEST(GIFExtensions, RegistriesFindClasses) {
  // Labels map to classes, and an unregistered label gives null.
  EXPECT_EQ(ExtensionRegistry().ClassForLabel(0xF9), &TGIFGraphicControlExtension::StaticClass());
  EXPECT_EQ(ExtensionRegistry().ClassForLabel(0x02), nullptr);
  TGIFIdentification animexts;
  const std::string text = "ANIMEXTS1.0";
  std::copy(text.begin(), text.end(), animexts.begin());
  // ANIMEXTS1.0 shares the looping class with NETSCAPE2.0.
  EXPECT_EQ(AppExtensionRegistry().ClassForIdentification(animexts),
            &TGIFAppExtNSLoop::StaticClass());
  // Freeing the registries does not stop later lookups: the next call finds the comment class
  // again.
  FreeExtensionRegistries();
  EXPECT_EQ(ExtensionRegistry().ClassForLabel(0xFE), &TGIFCommentExtension::StaticClass());
}

}  // namespace
}  // namespace tessel::test
