/*
 * Builds a fresh child on every layout, so nothing from an earlier child carries over.
 */
#include "ui/composite.h"

namespace tallowin::ui {

Size Composite::layout(FrameContext& context, const BoxConstraints& constraints) {
  child_ = build(context);
  childOffset_ = {0, 0};
  size_ = constraints.constrain(child_ ? child_->layout(context, constraints) : Size{});
  return size_;
}

}  // namespace tallowin::ui
