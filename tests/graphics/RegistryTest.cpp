/*
 * Checks the registry that maps file extensions and clipboard formats to graphic classes. Fake
 * classes, defined only through their class descriptors, are registered beside the system entries
 * for bmp, ico, emf and wmf. They are then looked up by extension, listed in a file-dialog filter
 * string, and unregistered together with their descendants. The fixture frees the registries
 * before each test, so the first lookup sees them freshly built. After each test it shuts the
 * library down and starts it again, to restore what it had registered. The last test loads a
 * TPicture through the registry by file extension.
 */
#include <gtest/gtest.h>

#include "support/StubGraphic.h"
#include "tessel/Tessel.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/FileFormats.h"
#include "tessel/graphics/Icon.h"
#include "tessel/graphics/Metafile.h"
#include "tessel/graphics/Picture.h"
#include "tessel/runtime/Exception.h"

namespace tessel {
namespace {

// Picture classes that stand in for the decoders in registry tests.
class TFakePicture : public test::StubGraphic {
  TESSEL_GRAPHIC_CLASS(TFakePicture)
};
const TGraphicClass& TFakePicture::StaticClass() {
  // A function-local static gives one descriptor per class, so the registry and the expectations
  // can compare descriptors by address.
  static const TGraphicClass c{"TFakePicture", &TGraphic::StaticClass(), nullptr};
  return c;
}
class TFakeDerived : public TFakePicture {
  TESSEL_GRAPHIC_CLASS(TFakeDerived)
};
const TGraphicClass& TFakeDerived::StaticClass() {
  // Its parent is TFakePicture's descriptor, which is what lets
  // UnregisterPictureClass(TFakePicture) take TFakeDerived's entries too.
  static const TGraphicClass c{"TFakeDerived", &TFakePicture::StaticClass(), nullptr};
  return c;
}
// Not a graphic at all: registration needs only the descriptor, here under the name TJPEGImage.
struct TFakeJpeg {
  static const TGraphicClass& StaticClass() {
    static const TGraphicClass c{"TJPEGImage", &TGraphic::StaticClass(), nullptr};
    return c;
  }
};
struct TFakeGif {
  static const TGraphicClass& StaticClass() {
    static const TGraphicClass c{"TGIFPicture", &TGraphic::StaticClass(), nullptr};
    return c;
  }
};

// Each test starts from freshly made registries and leaves them as the library had them.
class RegistryTest : public ::testing::Test {
 protected:
  // Freeing first means each test sees only the system entries, rebuilt on first use.
  void SetUp() override { FreeFormatRegistries(); }
  void TearDown() override {
    // Shutdown and then startup put the library's own registrations back for the next test.
    LibraryShutdown();
    LibraryStartup();
  }
  // Extensions in FileFormats order, which the filter string lists in reverse: wmf, emf, ico, bmp
  // here, and bmp first in the filter.
  static std::vector<std::string> Extensions() {
    std::vector<std::string> out;
    for (const TFileFormat& f : FileFormats()) out.push_back(f.extension);
    return out;
  }
};

TEST_F(RegistryTest, StartsWithTheSystemEntries) {
  EXPECT_EQ(Extensions(), (std::vector<std::string>{"wmf", "emf", "ico", "bmp"}));
  // Lookup ignores case: "BMP" and "Ico" find the lower-case entries.
  EXPECT_EQ(FindByExtension("BMP"), &TBitmap::StaticClass());
  EXPECT_EQ(FindByExtension("emf"), &TMetafile::StaticClass());
  EXPECT_EQ(FindByExtension("Ico"), &TIcon::StaticClass());
  EXPECT_EQ(FindByExtension("gif"), nullptr);
  const auto clipboard = ClipboardFormats();
  ASSERT_EQ(clipboard.size(), 3u);
  EXPECT_EQ(clipboard[0].format, 3);
  EXPECT_EQ(clipboard[1].format, 14);
  EXPECT_EQ(clipboard[2].format, 2);
  // Clipboard format 2 is the last of the three entries and maps to TBitmap.
  EXPECT_EQ(FindByClipboardFormat(2), &TBitmap::StaticClass());
}

TEST_F(RegistryTest, ExtensionsAreStoredLowerAndLaterRegistrationsWin) {
  RegisterPictureFormat("PNG", "PNG Format", TFakePicture::StaticClass());
  for (const char* key : {"png", "PNG", "pNg"})
    EXPECT_EQ(FindByExtension(key), &TFakePicture::StaticClass());
  // A second "png" entry is added beside the first, not in its place. Lookup finds the newer one.
  // TFakePicture's filter lists both, since TFakeDerived descends from it, which gives
  // "*.png;*.png" in the first pair.
  RegisterPictureFormat("png", "Newer", TFakeDerived::StaticClass());
  EXPECT_EQ(FindByExtension("png"), &TFakeDerived::StaticClass());
  EXPECT_EQ(
      PictureFilter(TFakePicture::StaticClass()),
      "すべてのファイル (*.png;*.png)|*.png;*.png|Newer (*.png)|*.png|PNG Format (*.png)|*.png");
}

// One matching format gives its own pair without the all-files pair; a class with no formats gives
// an empty string.
TEST_F(RegistryTest, OneFormatGivesItsPairAlone) {
  EXPECT_EQ(PictureFilter(TBitmap::StaticClass()), "ビットマップ (*.bmp)|*.bmp");
  EXPECT_EQ(PictureFilter(TFakePicture::StaticClass()), "");
}

// Four registrations plus four system entries give eight format pairs after the all-files pair,
// newest first.
TEST_F(RegistryTest, FullRegistrationGivesNineFilterEntries) {
  RegisterPictureFormat("jpeg", "JPEG イメージファイル", TFakeJpeg::StaticClass());
  RegisterPictureFormat("jpg", "JPEG イメージファイル", TFakeJpeg::StaticClass());
  RegisterPictureFormat("PNG", "PNG Format", TFakePicture::StaticClass());
  RegisterPictureFormat("GIF", "GIF Image", TFakeGif::StaticClass());
  EXPECT_EQ(PictureFilter(TGraphic::StaticClass()),
            "すべてのファイル (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|"
            "*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf|"
            "GIF Image (*.gif)|*.gif|PNG Format (*.png)|*.png|"
            "JPEG イメージファイル (*.jpg)|*.jpg|JPEG イメージファイル (*.jpeg)|*.jpeg|"
            "ビットマップ (*.bmp)|*.bmp|アイコン (*.ico)|*.ico|"
            "エンハンス メタファイル (*.emf)|*.emf|メタファイル (*.wmf)|*.wmf");
}

// TFakeDerived's extension and its clipboard entry go with its parent. Unregistering TMetafile
// removes both wmf and emf.
TEST_F(RegistryTest, UnregisterRemovesTheClassAndItsDescendants) {
  RegisterPictureFormat("aaa", "A", TFakePicture::StaticClass());
  RegisterPictureFormat("bbb", "B", TFakeDerived::StaticClass());
  RegisterPictureClipboardFormat(0xC123, TFakeDerived::StaticClass());
  UnregisterPictureClass(TFakePicture::StaticClass());
  EXPECT_EQ(Extensions(), (std::vector<std::string>{"wmf", "emf", "ico", "bmp"}));
  EXPECT_EQ(FindByClipboardFormat(0xC123), nullptr);
  UnregisterPictureClass(TMetafile::StaticClass());
  EXPECT_EQ(Extensions(), (std::vector<std::string>{"ico", "bmp"}));
}

TEST_F(RegistryTest, RemovingBeforeTheRegistriesExistDoesNothing) {
  // After a second free, UnregisterPictureClass finds no registries and removes nothing, so bmp is
  // still listed when they are built again.
  FreeFormatRegistries();
  UnregisterPictureClass(TBitmap::StaticClass());
  EXPECT_EQ(Extensions(), (std::vector<std::string>{"wmf", "emf", "ico", "bmp"}));
}

TEST_F(RegistryTest, PictureLoadsByExtension) {
  TPicture picture;
  try {
    // The message names the extension with its dot.
    picture.LoadFromFile("picture.xyz");
    FAIL() << "loaded an unregistered extension";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "拡張子 .xyz の画像形式は処理できません");
  }
  // A registered extension on a missing path fails with EFOpenError. Neither failure leaves a
  // graphic in the picture.
  EXPECT_THROW(picture.LoadFromFile("/nonexistent/picture.bmp"), EFOpenError);
  EXPECT_EQ(picture.Graphic(), nullptr);
}

}  // namespace
}  // namespace tessel
