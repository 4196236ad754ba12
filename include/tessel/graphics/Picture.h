#pragma once
// The picture holder: loads a named file into a new picture of the class registered for its
// extension.

#include <memory>
#include <string>

#include "tessel/Export.h"
#include "tessel/graphics/Graphic.h"

namespace tessel {

class TESSEL_API TPicture : public TPersistent {
 public:
  TPicture();
  ~TPicture() override;
  const char* ClassName() const noexcept override { return "TPicture"; }

  // EInvalidGraphic "拡張子 .%s の画像形式は処理できません" for an unregistered extension; on a
  // failed load the previous picture stays.
  void LoadFromFile(const std::string& fileName);
  TGraphic* Graphic() const { return graphic_.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> graphic);

  TNotifyEvent OnChange;
  TProgressEvent OnProgress;

 private:
  void Changed(TPersistent* sender);
  std::unique_ptr<TGraphic> graphic_;
};

}  // namespace tessel
