#pragma once

#include "ui/widget.h"

namespace tallowin::ui {

// A widget made of other widgets: it builds its child tree when it is laid out, once the theme
// and the text engine of the frame are known, and takes the child's size.
class Composite : public SingleChildWidget {
 public:
  Composite() : SingleChildWidget(nullptr) {}
  Size layout(FrameContext& context, const BoxConstraints& constraints) override;

 protected:
  virtual WidgetPtr build(const FrameContext& context) = 0;
};

}  // namespace tallowin::ui
