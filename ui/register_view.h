#pragma once
// The completion page: the completion picture centred at the top and one bold sentence below it.

#include <memory>

#include "engine/install_model.h"
#include "platform/unique_handles.h"
#include "ui/anchor.h"
#include "ui/png_control.h"
#include "ui/sub_view.h"
#include "ui/system_font.h"
#include "ui/wizard_ids.h"

namespace lumivane {

class RegisterView : public QuarnelGui::SubViewImpl {
 public:
  RegisterView(HWND mainWindow, InstallModel& model);

  int OnInitDialog() override;
  void OnDpiChanged() override;

  static constexpr int kCaptionId = WizardIds::kCompletionCaptionId;

 private:
  void UseCaptionFont();

  QuarnelGui::Anchor captionAnchor_;
  QuarnelGui::Anchor pictureAnchor_;
  InstallModel& model_;
  UniqueGdiObject captionFont_;
  std::unique_ptr<QuarnelGui::PngControl> picture_;
};

}  // namespace lumivane
